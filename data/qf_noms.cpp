// Names of the database statements: 111 pairs (French, English) in index
// order, read by the interpreter to name a statement.
#include "data/qf_noms.h"

#include "data/noms.h"

namespace kv {
namespace {

constexpr const char* kNoms[2 * QF_NB_FONCTIONS] = {
    "HAjoute", "HAdd",  // 1
    "HAssigne", "HAssign",  // 2
    "HCreation", "HCreation",  // 3
    "HEcrit", "HWrite",  // 4
    "HFerme", "HClose",  // 5
    "HFinQfr", "HEndQfr",  // 6
    "QfTermine", "QfDone",  // 7
    "HInit", "HInit",  // 8
    "HInfogene", "HInfogene",  // 9
    "HLit", "HRead",  // 10
    "HLitDernier", "HReadLast",  // 11
    "HDernier", "HLast",  // 12
    "HLitPrecedent", "HReadPrevious",  // 13
    "HPrecedent", "HPrevious",  // 14
    "HLitPremier", "HReadFirst",  // 15
    "HPremier", "HFirst",  // 16
    "HLitRecherche", "HReadSeek",  // 17
    "HRecherche", "HSeek",  // 18
    "HLitSuivant", "HReadNext",  // 19
    "HSuivant", "HNext",  // 20
    "HLibere", "HFree",  // 21
    "HModifie", "HModify",  // 22
    "HOuvre", "HOpen",  // 23
    "HOuvreSansBloquer", "HOpenNoLocking",  // 24
    "HRaye", "HCross",  // 25
    "HReplace", "HReplace",  // 26
    "HSecurite", "HSecurity",  // 27
    "HSubstRep", "HSubstDir",  // 28
    "HSubstNom", "HSubstName",  // 29
    "HSupprime", "HDelete",  // 30
    "HValCle", "HValKey",  // 31
    "HConvertE", "HConvertE",  // 32
    "HConvertU", "HConvertU",  // 33
    "HConvertC", "HConvertC",  // 34
    "HConvertV", "HConvertV",  // 35
    "HConvertL", "HConvertL",  // 36
    "HConvertR", "HConvertR",  // 37
    "HConvertD", "HConvertD",  // 38
    "HConvertP", "HConvertP",  // 39
    "HLitBloque", "HReadLock",  // 40
    "HLitDernierBloque", "HReadLastLock",  // 41
    "HLitPrecedentBloque", "HReadPreviousLock",  // 42
    "HLitPrecedentBloqueSiTrouve", "HReadPreviousIfFoundLock",  // 43
    "HLitPremierBloque", "HReadFirstLock",  // 44
    "HLitRechercheBloque", "HReadSeekLock",  // 45
    "HLitRechercheBloqueSiTrouve", "HReadSeekIfFoundLock",  // 46
    "HLitSuivantBloque", "HReadNextLock",  // 47
    "HLitSuivantBloqueSiTrouve", "HReadNextIfFoundLock",  // 48
    "HBloqueFichier", "HLockFile",  // 49
    "HDebloqueFichier", "HUnlockFile",  // 50
    "HBloqueTotalFichier", "HLockEntireFile",  // 51
    "HDebloqueTotalFichier", "HUnlockEntireFile",  // 52
    "HDebloqueNumenr", "HUnlockRecord",  // 53
    "HInterditModif", "HNoModif",  // 54
    "HFinInterditModif", "HEndNoModif",  // 55
    "HModeAuto", "HAutoMode",  // 56
    "HModeSemiPerso", "HSemiCustomMode",  // 57
    "HModePerso", "HCustomMode",  // 58
    "HDejaBloque", "HIsLocked",  // 59
    "HJournalRecree", "HLogRecreate",  // 60
    "HJournalRedemarre", "HLogRestart",  // 61
    "HJournalStop", "HLogStop",  // 62
    "HJournalInfo", "HLogInfo",  // 63
    "HPoste", "HPost",  // 64
    "HTransactionDebut", "HTransactionStart",  // 65
    "HTransactionFin", "HTransactionEnd",  // 66
    "HTransactionAnnule", "HTransactionCancel",  // 67
    "HGereJnlOui", "HSetLogOn",  // 68
    "HGereJnlNon", "HSetLogOff",  // 69
    "HGereTrsOui", "HSetTrsOn",  // 70
    "HGereTrsNon", "HSetTrsOff",  // 71
    "HGereRepOui", "HSetDirOn",  // 72
    "HGereRepNon", "HSetDirOff",  // 73
    "HDBOuvre", "HDBOpen",  // 74
    "HDBIndex", "HDBIndex",  // 75
    "HDebutVerrou", "HStartLock",  // 76
    "HFinVerrou", "HEndLock",  // 77
    "HLitSansBloquer", "HReadNoLock",  // 78
    "HLitDernierSansBloquer", "HReadLastNoLock",  // 79
    "HLitPrecedentSansBloquer", "HReadPreviousNoLock",  // 80
    "HLitPremierSansBloquer", "HReadFirstNoLock",  // 81
    "HLitRechercheSansBloquer", "HReadSeekNoLock",  // 82
    "HLitSuivantSansBloquer", "HReadNextNoLock",  // 83
    "HGereMemoOui", "HSetMemoOn",  // 84
    "HGereMemoNon", "HSetMemoOff",  // 85
    "HChargeKVDB", "HLoadKVDB",  // 86
    "HDBOuvreSansBloquer", "HDBOpenNoLock",  // 87
    "HDoublon", "HDoublet",  // 88
    "HTestDoublon", "HTestDoublet",  // 89
    "HTestBloque", "HTestLock",  // 90
    "HGereDoublonOui", "HSetDoubletOn",  // 91
    "HGereDoublonNon", "HSetDoubletOff",  // 92
    "HCreationSiInexistant", "HCreationIfNotFound",  // 93
    "HVersion", "HVersion",  // 94
    "HSauvePosition", "HSavePosition",  // 95
    "HRetourPosition", "HRestorePosition",  // 96
    "HDecritFichier", "HDescribeFile",  // 97
    "HDecritRubrique", "HDescribeField",  // 98
    "HDecritCle", "HDescribeKey",  // 99
    "HConvertM", "HConvertM",  // 100
    "HDBDecritFichier", "HDBDescribeFile",  // 101
    "HDBDecritRubrique", "HDBDescribeField",  // 102
    "HDBDecritIndex", "HDBDescribeIndex",  // 103
    "HDBCreation", "HDBCreation",  // 104
    "HFiltre", "HFilter",  // 105
    "HActiveFiltre", "HActivateFilter",  // 106
    "HDesactiveFiltre", "HDeactivateFilter",  // 107
    "HGereIntegriteOui", "HSetIntegrityOn",  // 108
    "HGereIntegriteNon", "HSetIntegrityOff",  // 109
    "HErrIntegrite", "HErrIntegrity",  // 110
    "HChangeCle", "HChangeKey",  // 111
};

static_assert(bNomsComplets(kNoms));

}  // namespace

const char* pszQF_NomFonction(std::int16_t i) { return pszNomDe(kNoms, i); }

}  // namespace kv
