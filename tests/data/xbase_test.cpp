// xBase files through the database statements: files described, created,
// written, indexed by each kind of the driver, browsed, searched and
// locked, with their memos, and the glue's errors with their numbers.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "data/xb.h"
#include "kv/kvdb.h"
#include "qftest.h"
#include "sb/sb.h"
#include "support.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace qfdt {
namespace {

using kv::H;
using kv::TYP_CHF;
using kv::TYP_DYN;
using kv::TYP_NUMTEXTE;

// Statement indexes.
enum : std::uint8_t {
  AJOUTE = 1, ECRIT = 4, FERME = 5, INFOGENE = 9, LIT = 10, LITDERNIER = 11, LITPRECEDENT = 13, LITPREMIER = 15,
  LITRECHERCHE = 17, LITSUIVANT = 19, MODIFIE = 22, RAYE = 25, REPLACE = 26, POSTE = 64, VALCLE = 31,
  BLOQUEFICHIER = 49, DEBLOQUEFICHIER = 50, LITSUIVANTBLOQUE = 47, MODEAUTO = 56, MODEPERSO = 58,
  DBOUVRE = 74, DBINDEX = 75, CHARGEKVDB = 86, SAUVE = 95, RETOUR = 96, DBDECRIT = 101, DBRUBRIQUE = 102,
  DBDECRITINDEX = 103, DBCREATION = 104, FILTRE = 105, CHANGECLE = 111,
};

class XbTest : public QfTest {
 public:
  void SetUp() override {
    QfTest::SetUp();
    win::dos::MakeDir("C:\\XB");
  }
  // The driver's entry, for the other program of the lock tests and the
  // fixtures the statements cannot make.
  template <class F>
  F Entree(const char* name) {
    if (!pilote_) pilote_ = win::LoadLibrary("KVDB416.DLL");
    return reinterpret_cast<F>(win::GetProcAddress(pilote_, name));
  }
  void TearDown() override {
    QfTest::TearDown();
    if (pilote_ >= 32) win::FreeLibrary(pilote_);
  }
  // CLIENTS (prefix CL) with a code, a name, a birth date, a flag and a
  // memo, indexed on NOM by `nomIndex` and on CODE by `codeIndex`.
  void Cree(const std::string& nomIndex = "C:\\XB\\NOM.NDX", const std::string& codeIndex = "C:\\XB\\CODE.NTX") {
    Ok(DBDECRIT, {T("CLIENTS"), T(pre_), T("C:\\XB\\CLIENTS.DBF")});
    for (const char* f : {"CODE,N,6", "NOM,C,20", "NE,D", "ACTIF,L", "NOTE,M"}) Ok(DBRUBRIQUE, {T(f)});
    Ok(DBDECRITINDEX, {T(nomIndex), T("NOM"), T("")});
    Ok(DBDECRITINDEX, {T(codeIndex), T("CODE"), T("")});
    Ok(DBCREATION);
  }
  void Champ(const char* field, const std::string& v, bool right = false) {
    kv::WR_RefVariable ref{};
    ASSERT_EQ(kv::nQF_ResoutRubrique(pre_.c_str(), field, &ref), 0) << field;
    std::size_t n = ref.bType == TYP_NUMTEXTE ? ref.wLongueur >> 8 : ref.wLongueur;
    auto* p = static_cast<char*>(win::PtrFromFar(ref.pAdresse, static_cast<std::uint32_t>(n)));
    std::string s = v.substr(0, n);
    std::string pad(n - s.size(), ' ');
    std::string all = right ? pad + s : s + pad;
    std::memcpy(p, all.data(), n);
  }
  std::string Valeur(const char* field) {
    kv::WR_RefVariable ref{};
    if (kv::nQF_ResoutRubrique(pre_.c_str(), field, &ref)) return "<none>";
    if (ref.bType == TYP_DYN) {
      std::uint16_t h;
      std::memcpy(&h, win::PtrFromFar(ref.pAdresse, 2), 2);
      return h ? std::string(kv::pWrTexteChaine(h), kv::wWrLongueurChaine(h)) : "";
    }
    std::size_t n = ref.bType == TYP_NUMTEXTE ? ref.wLongueur >> 8 : ref.wLongueur;
    std::string s(static_cast<const char*>(win::PtrFromFar(ref.pAdresse, static_cast<std::uint32_t>(n))), n);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  void Memo(const std::string& text) {
    kv::WR_RefVariable ref{};
    ASSERT_EQ(kv::nQF_ResoutRubrique(pre_.c_str(), "NOTE", &ref), 0);
    auto* h = static_cast<std::uint16_t*>(win::PtrFromFar(ref.pAdresse, 2));
    if (*h) kv::vWrLibereChaine(*h);
    *h = text.empty() ? 0 : kv::hWrNouvelleChaine(text.data(), static_cast<std::uint16_t>(text.size()), 0);
    if (*h) kv::vWrAdopteChaine(*h);
  }
  void Client(int code, const std::string& nom, const std::string& note = "") {
    Champ("CODE", std::to_string(code), true);
    Champ("NOM", nom);
    Champ("NE", "19700101");
    Champ("ACTIF", "T");
    Memo(note);
    Ok(AJOUTE, {T("CLIENTS")});
  }
  // The names met browsing a key from first to last.
  std::vector<std::string> Parcours(const char* key) {
    std::vector<std::string> out;
    for (Ok(LITPREMIER, {T("CLIENTS"), T(key)}); H().Erreur == 0; Ok(LITSUIVANT, {T("CLIENTS"), T(key)}))
      out.push_back(Valeur("NOM"));
    return out;
  }
  std::int32_t Nombre() {
    Ok(INFOGENE, {T("CLIENTS")});
    return H().NbEnr;
  }
  void Trois() {
    Cree();
    Client(3, "DURAND", "premier client");
    Client(1, "MARTIN");
    Client(2, "DUPONT", "note de Dupont");
  }
  win::HINSTANCE pilote_ = 0;
  std::string pre_ = "CL";
};

TEST_F(XbTest, AProjectWithoutAnalysisWorksOnXBaseFilesOnly) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  EXPECT_EQ(Nombre(), 3);
  EXPECT_GE(kv::pstXB_Courant()->wNumero, 1000);
  // A statement that is not an xBase one names the missing engine.
  Reponse r = Appel(LIT, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 1000);
  EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find("XBASE"), std::string::npos) << kv::pszQF_TexteErreur();
}

// Each index kind the driver offers browses and searches the same way.
TEST_F(XbTest, EachIndexKindBrowsesAndSearches) {
  for (const char* ext : {"NDX", "NTX", "IDX"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(Ouvre(""), 0);
    std::string nom = std::string("C:\\XB\\NOM.") + ext, code = std::string("C:\\XB\\CODE.") + ext;
    Cree(nom, code);
    Client(3, "DURAND");
    Client(1, "MARTIN");
    Client(2, "DUPONT");
    Client(4, "DUPUIS");
    EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"DUPONT", "DUPUIS", "DURAND", "MARTIN"}));
    EXPECT_EQ(Parcours("CODE"), (std::vector<std::string>{"MARTIN", "DUPONT", "DURAND", "DUPUIS"}));
    // A first and a last that read a record succeed as on the QF path.
    Ok(LITDERNIER, {T("CLIENTS"), T("NOM")});
    EXPECT_EQ(H().Erreur, 0);
    EXPECT_EQ(H().Trouve, 1);
    EXPECT_EQ(Valeur("NOM"), "MARTIN");
    Ok(LITPRECEDENT, {T("CLIENTS"), T("NOM")});
    EXPECT_EQ(Valeur("NOM"), "DURAND");
    // A search by the start of a text key, then on while the keys begin
    // with it.
    Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("DUP")});
    EXPECT_EQ(H().Trouve, 1);
    EXPECT_EQ(Valeur("NOM"), "DUPONT");
    Ok(LITSUIVANT, {T("CLIENTS"), T("NOM")});
    EXPECT_EQ(H().Trouve, 1);
    EXPECT_EQ(Valeur("NOM"), "DUPUIS");
    Ok(LITSUIVANT, {T("CLIENTS"), T("NOM")});
    EXPECT_EQ(H().Trouve, 0);
    EXPECT_EQ(H().Erreur, 1);
    EXPECT_EQ(Valeur("NOM"), "DURAND");
    // A numeric key searched by a number, and by a text.
    Ok(LITRECHERCHE, {T("CLIENTS"), T("CODE"), I32(2)});
    EXPECT_EQ(H().Trouve, 1);
    EXPECT_EQ(Valeur("NOM"), "DUPONT");
    Ok(LITRECHERCHE, {T("CLIENTS"), T("CODE"), T("4")});
    EXPECT_EQ(Valeur("NOM"), "DUPUIS");
    // A filter on the numeric key bounds it in the numbers' order (not
    // their bytes').
    Client(12, "DOUZE");
    Ok(FILTRE, {T("CLIENTS"), T("CODE"), I32(1), I32(3)});
    EXPECT_EQ(Parcours("CODE"), (std::vector<std::string>{"MARTIN", "DUPONT", "DURAND"}));
    Ok(LITDERNIER, {T("CLIENTS"), T("CODE")});
    EXPECT_EQ(Valeur("NOM"), "DURAND");
    Ok(107, {T("CLIENTS")});
    // A value above every key: nothing found.
    Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("ZORRO")});
    EXPECT_EQ(H().Erreur, 2);
    EXPECT_EQ(H().EnDehors, 1);
    Ok(FERME, {T("")});
    kv::vQF_Termine();
  }
}

TEST_F(XbTest, PastTheEndAndBackAndTheDeletedRecordsPassedOver) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  Ok(LITDERNIER, {T("CLIENTS"), T("CODE")});
  Ok(LITSUIVANT, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().Erreur, 2);
  EXPECT_EQ(H().EnDehors, 1);
  EXPECT_EQ(H().Trouve, 0);
  EXPECT_EQ(H().NumEnr, 0);
  Ok(LITSUIVANT, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().Erreur, 2);
  Ok(LITPRECEDENT, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().Erreur, 0);
  EXPECT_EQ(Valeur("NOM"), "DURAND");
  // The first in CODE order (MARTIN, record 2) crossed out.
  Ok(LIT, {T("CLIENTS"), I32(2)});
  Ok(RAYE, {T("CLIENTS")});
  Ok(LITPREMIER, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(Valeur("NOM"), "DUPONT");
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"DUPONT", "DURAND"}));
  // Read by its number it is read, as deleted.
  Ok(LIT, {T("CLIENTS"), I32(2)});
  EXPECT_EQ(H().Sup, 1);
  EXPECT_EQ(H().Actif, 0);
  EXPECT_EQ(Valeur("NOM"), "MARTIN");
  // Counted, the file keeps its three records, one of them marked; the
  // record read stays in the buffer.
  EXPECT_EQ(Nombre(), 3);
  EXPECT_EQ(H().NbSup, 1);
  EXPECT_EQ(Valeur("NOM"), "MARTIN");
}

TEST_F(XbTest, MemosAreWrittenReadAndReplaced) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  Ok(LIT, {T("CLIENTS"), I32(3)});
  EXPECT_EQ(Valeur("NOTE"), "note de Dupont");
  Ok(LIT, {T("CLIENTS"), I32(2)});
  EXPECT_EQ(Valeur("NOTE"), "");
  // A longer text over a memo, and accented text kept through the OEM file.
  Ok(LIT, {T("CLIENTS"), I32(1)});
  std::string longue(1500, 'x');
  Memo("\xE9t\xE9 " + longue);
  Ok(MODIFIE, {T("CLIENTS")});
  Ok(LIT, {T("CLIENTS"), I32(2)});
  Ok(LIT, {T("CLIENTS"), I32(1)});
  EXPECT_EQ(Valeur("NOTE"), "\xE9t\xE9 " + longue);
  // Memo handling off: memos read as empty.
  Ok(85);
  Ok(LIT, {T("CLIENTS"), I32(3)});
  EXPECT_EQ(Valeur("NOTE"), "");
}

TEST_F(XbTest, ADuplicateOnAUniqueIndexAppendsNothing) {
  ASSERT_EQ(Ouvre(""), 0);
  Cree();
  Client(1, "MARTIN");
  Ok(FERME, {T("CLIENTS")});
  // The code index made unique by the driver, then opened again.
  auto create = Entree<decltype(&SCDNCREATE)>("SCDNCREATE");
  ASSERT_NE(create, nullptr);
  ASSERT_EQ(create("C:\\XB\\UNIQUE.NDX", "CODE", 'N', 8, 1), 0);
  Ok(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  Ok(DBINDEX, {T("CLIENTS"), T("C:\\XB\\NOM.NDX"), T("NOM")});
  Ok(DBINDEX, {T("CLIENTS"), T("C:\\XB\\UNIQUE.NDX"), T("CODE")});
  Client(7, "DUPONT");
  Client(7, "DURAND", "lost");
  EXPECT_EQ(H().Doublon, 1);
  EXPECT_EQ(H().Erreur, 0);
  Ok(88);  // HDoublon: tested
  EXPECT_EQ(Nombre(), 2);
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"DUPONT", "MARTIN"}));
  // HEcrit of another record onto the same unique code is refused too.
  Ok(LIT, {T("CLIENTS"), I32(1)});
  Champ("CODE", "7", true);
  Ok(ECRIT, {T("CLIENTS"), I32(1)});
  EXPECT_EQ(H().Doublon, 1);
  Ok(88);
  Ok(LIT, {T("CLIENTS"), I32(1)});
  EXPECT_EQ(Valeur("CODE"), "1");
}

TEST_F(XbTest, WritingAndModifyingKeepEveryIndexInStep) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  // HEcrit over record 2 (MARTIN) with another name and code.
  Ok(LIT, {T("CLIENTS"), I32(2)});
  Champ("NOM", "BERNARD");
  Champ("CODE", "9", true);
  Ok(ECRIT, {T("CLIENTS"), I32(2)});
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"BERNARD", "DUPONT", "DURAND"}));
  EXPECT_EQ(Parcours("CODE"), (std::vector<std::string>{"DUPONT", "DURAND", "BERNARD"}));
  // At count + 1 HEcrit appends, indexed; at count + 2 it is refused.
  Champ("NOM", "AUBERT");
  Champ("CODE", "5", true);
  Ok(ECRIT, {T("CLIENTS"), I32(4)});
  EXPECT_EQ(Parcours("NOM").front(), "AUBERT");
  Reponse r = Appel(ECRIT, {T("CLIENTS"), I32(6)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 1012);
  EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find("FIN DU FICHIER"), std::string::npos) << kv::pszQF_TexteErreur();
  // HModifie of the current record moves its key.
  Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("DURAND")});
  Champ("NOM", "ZOLA");
  Ok(MODIFIE, {T("CLIENTS")});
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"AUBERT", "BERNARD", "DUPONT", "ZOLA"}));
  EXPECT_EQ(Nombre(), 4);
  // The browse goes on from where the modified record's entry was.
  Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("BERNARD")});
  Champ("NOM", "ALLARD");
  Ok(MODIFIE, {T("CLIENTS")});
  Ok(LITSUIVANT, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "DUPONT");
  Ok(LITPRECEDENT, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "AUBERT");
  Ok(LITPRECEDENT, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "ALLARD");
}

TEST_F(XbTest, PositionsKeysAndFilters) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  Client(4, "DUPUIS");
  // HValCle gives the current key; HChangeCle browses on by another key.
  Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("DUPONT")});
  Reponse v = Appel(VALCLE, {T("CLIENTS"), T("")});
  ASSERT_EQ(v.sorties.size(), 1u);
  EXPECT_EQ(v.sorties[0].substr(0, 6), "DUPONT");
  Ok(CHANGECLE, {T("CLIENTS"), T("CODE")});
  Ok(LITSUIVANT, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(Valeur("NOM"), "DURAND");
  // A saved position comes back by the file's name; not by a handle.
  Reponse s = Appel(SAUVE, {T("CLIENTS")});
  Ok(LITPREMIER, {T("CLIENTS"), T("CODE")});
  Ok(RETOUR, {T("CLIENTS")});
  EXPECT_EQ(Valeur("NOM"), "DURAND");
  Ok(LITSUIVANT, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(Valeur("NOM"), "DUPUIS");
  Reponse r = Appel(RETOUR, {I16(s.resultat)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(H().Erreur, 1023);
  // A next move on another key than the file is positioned on.
  r = Appel(LITSUIVANT, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(H().Erreur, 1013);
  // HReplace puts the file on an entry; a filter bounds the browse.
  Ok(REPLACE, {T("CLIENTS"), T("NOM"), T("DUPONT"), I32(3)});
  Ok(LITSUIVANT, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "DUPUIS");
  Ok(FILTRE, {T("CLIENTS"), T("NOM"), T("DUP"), T("DUQ")});
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"DUPONT", "DUPUIS"}));
  Ok(LITDERNIER, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "DUPUIS");
  Ok(107, {T("CLIENTS")});
  EXPECT_EQ(Parcours("NOM").size(), 4u);
}

TEST_F(XbTest, GlueErrorsCarryTheirNumbersAndMessages) {
  Analyse("C:\\QSF\\GESTION.KVD");
  ASSERT_EQ(Ouvre(), 0);
  pre_ = "XC";  // CL is the prefix of the analysis's CLIENT
  Trois();
  // A DBF with a memo field whose DBT is gone.
  Ok(FERME, {T("CLIENTS")});
  std::string dbt;
  ASSERT_EQ(win::dos::LinuxPath("C:\\XB\\CLIENTS.DBT", &dbt), 0);
  std::string copie = dbt + ".keep";
  ASSERT_EQ(std::rename(dbt.c_str(), copie.c_str()), 0);
  Reponse m = Appel(DBOUVRE, {T("CLIENTS"), T("XC"), T("C:\\XB\\CLIENTS.DBF")});
  EXPECT_EQ(m.kind, 7);
  EXPECT_EQ(H().Erreur, 1015);
  ASSERT_EQ(std::rename(copie.c_str(), dbt.c_str()), 0);
  Ok(DBOUVRE, {T("CLIENTS"), T("XC"), T("C:\\XB\\CLIENTS.DBF")});
  Ok(DBINDEX, {T("CLIENTS"), T("C:\\XB\\NOM.NDX"), T("NOM")});
  struct Cas {
    std::uint8_t index;
    std::vector<Arg> args;
    std::int16_t erreur;
    const char* texte;  // in the error text
  } cas[] = {
      // The analysis's files, used or not yet, keep their names and prefixes.
      {DBOUVRE, {T("CLIENT"), T("XX"), T("C:\\XB\\CLIENTS.DBF")}, 1001, "CLIENT"},
      {DBOUVRE, {T("AUTRE"), T("CO"), T("C:\\XB\\CLIENTS.DBF")}, 1002, "CO"},
      {DBOUVRE, {T("CLIENTS"), T("XY"), T("C:\\XB\\CLIENTS.DBF")}, 1003, "CLIENTS"},
      {DBOUVRE, {T("AUTRE"), T("XC"), T("C:\\XB\\CLIENTS.DBF")}, 1004, "XC"},
      {DBOUVRE, {T("NOMTROPLONG"), T("XX"), T("C:\\XB\\A.DBF")}, 1009, "NOM LOGIQUE"},
      {DBOUVRE, {T("A"), T("X"), T("C:\\XB\\A.DBF")}, 1009, "PREFIXE"},
      {DBOUVRE, {T("ABSENT"), T("AB"), T("C:\\XB\\ABSENT.DBF")}, 1005, "ABSENT.DBF"},
      {DBINDEX, {T("INCONNU"), T("C:\\XB\\NOM.NDX"), T("NOM")}, 1006, "INCONNU"},
      {DBINDEX, {T("CLIENTS"), T("C:\\XB\\NOM.CDX"), T("NOM")}, 1007, "NOM.CDX"},
      {DBINDEX, {T("CLIENTS"), T("C:\\XB\\NOM.MDX"), T("")}, 1007, "NOM.MDX"},
      {DBINDEX, {T("CLIENTS"), T("C:\\XB\\CODE.NTX"), T("")}, 1007, "CODE.NTX"},
      {LIT, {T("CLIENTS"), I32(0)}, 1011, "NUL"},
      {ECRIT, {T("CLIENTS"), I32(0)}, 1012, "NUL"},
      {RETOUR, {T("CLIENTS")}, 1022, "CLIENTS"},
      {LITSUIVANT, {T("CLIENTS"), T("NOM")}, 1013, "NOM"},
      {LITPREMIER, {T("CLIENTS"), T("PRENOM")}, 1010, "PRENOM"},
      {DBRUBRIQUE, {T("X,C,255")}, 1009, "X,C,255"},
  };
  for (const Cas& c : cas) {
    Reponse r = Appel(c.index, c.args);
    EXPECT_EQ(r.kind, 7) << int(c.index) << " " << c.texte;
    EXPECT_EQ(H().Erreur, c.erreur) << int(c.index) << " " << c.texte;
    EXPECT_NE(std::string(kv::pszQF_TexteErreur()).find(c.texte), std::string::npos) << kv::pszQF_TexteErreur();
  }
  // A program's box shows the glue's text after the statement's name.
  struct Boite {
    const char* code;
    const char* texte;
  } boites[] = {
      {" PUSHSTR \"CLIENTS\"\n PUSHI32 0\n CALLBI 0x20A 2", "HLit:\nERR1011: Erreur de lecture: NUM"},
      {" PUSHSTR \"CLIENTS\"\n PUSHSTR \"NOM\"\n CALLBI 0x213 2", "HLitSuivant:\nERR1013: Recherche non amorc\xE9" "e pour la cl\xE9: NOM"},
  };
  for (const Boite& b : boites) {
    win::MsgBoxClearJournal();
    EXPECT_NE(Programme(std::string("module PX\ncode\n") + b.code + "\n RET\nend\n"), 0);
    auto vues = Boites();
    ASSERT_FALSE(vues.empty()) << b.code;
    EXPECT_NE(vues.back().find(b.texte), std::string::npos) << vues.back();
  }
  // The QF files are still there for their statements.
  Ok(3, {T("CLIENT")});
}

TEST_F(XbTest, ARecordLockedByAnotherProgramEndsTheMoveAsLocked) {
  ASSERT_EQ(Ouvre(""), 0);
  Ok(MODEPERSO, {I16(1)});
  Trois();
  H().NbEssais = 1;
  // The other program: the driver on its own handle.
  auto open = Entree<decltype(&SCDDOPENX)>("SCDDOPENX");
  auto rlock = Entree<decltype(&SCDDRLOCK)>("SCDDRLOCK");
  auto lock = Entree<decltype(&SCDDLOCK)>("SCDDLOCK");
  auto close = Entree<decltype(&SCDDCLOSE)>("SCDDCLOSE");
  std::int16_t other = 0;
  ASSERT_EQ(open(&other, "C:\\XB\\CLIENTS.DBF", 1), 0);
  // CODE order: MARTIN (2), DUPONT (3), DURAND (1): DUPONT's record locked.
  ASSERT_EQ(rlock(other, 3, 5), 0);
  Ok(LITPREMIER, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(Valeur("NOM"), "MARTIN");
  Ok(LITSUIVANTBLOQUE, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().Erreur, 100);
  EXPECT_EQ(H().Bloque, 1);
  EXPECT_EQ(H().NumEnr, 3);
  Ok(59);  // HDejaBloque: tested
  // The next attempt meets the same record, then reads it once it is free.
  Ok(LITSUIVANTBLOQUE, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().NumEnr, 3);
  EXPECT_EQ(H().Erreur, 100);
  Ok(59);
  ASSERT_EQ(rlock(other, 3, 6), 0);
  Ok(LITSUIVANTBLOQUE, {T("CLIENTS"), T("CODE")});
  EXPECT_EQ(H().Erreur, 0);
  EXPECT_EQ(Valeur("NOM"), "DUPONT");
  // A file lock of this program refuses the other's.
  Ok(BLOQUEFICHIER, {T("CLIENTS")});
  EXPECT_EQ(lock(other, 3), KVDB_LOCKED);
  Ok(DEBLOQUEFICHIER, {T("CLIENTS")});
  EXPECT_EQ(lock(other, 3), 0);
  close(other);
}

TEST_F(XbTest, FileLocksTheLockPeriodAndTheAutomaticMode) {
  ASSERT_EQ(Ouvre(""), 0);
  Ok(MODEPERSO, {I16(1)});
  Trois();
  H().NbEssais = 1;
  auto open = Entree<decltype(&SCDDOPENX)>("SCDDOPENX");
  auto rlock = Entree<decltype(&SCDDRLOCK)>("SCDDRLOCK");
  auto lock = Entree<decltype(&SCDDLOCK)>("SCDDLOCK");
  auto unlock = Entree<decltype(&SCDDUNLOCK)>("SCDDUNLOCK");
  auto close = Entree<decltype(&SCDDCLOSE)>("SCDDCLOSE");
  std::int16_t other = 0;
  ASSERT_EQ(open(&other, "C:\\XB\\CLIENTS.DBF", 1), 0);
  // Each file lock of this program, and what it refuses the other.
  struct Cas {
    std::uint8_t lock, unlock;
    std::int16_t theirs;  // a file lock mode of the other program
  } cas[] = {{51, 52, 4}, {49, 50, 3}, {54, 55, 5}};
  for (const Cas& c : cas) {
    Ok(c.lock, {T("CLIENTS")});
    EXPECT_EQ(lock(other, c.theirs), KVDB_LOCKED) << int(c.lock);
    Ok(c.unlock, {T("CLIENTS")});
    EXPECT_EQ(lock(other, c.theirs), 0) << int(c.lock);
    unlock(other, c.theirs);
  }
  // Under its own no-modification lock this program cannot add either.
  Ok(54, {T("CLIENTS")});
  Client(9, "REFUSE");
  EXPECT_EQ(H().Erreur, 100);
  Ok(59);
  Ok(55, {T("CLIENTS")});
  EXPECT_EQ(Nombre(), 3);
  // A lock period keeps the records read locked until it ends.
  Ok(76);
  Ok(LIT, {T("CLIENTS"), I32(1)});
  EXPECT_EQ(rlock(other, 1, 5), KVDB_LOCKED);
  Ok(77);
  EXPECT_EQ(rlock(other, 1, 5), 0);
  rlock(other, 1, 6);
  // In the mode 'C' a plain read locks the record of a file opened to lock
  // on reading, until HDebloqueNumenr.
  Ok(FERME, {T("")});
  Ok(MODEAUTO, {I16(0)});
  Ok(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  Ok(LIT, {T("CLIENTS"), I32(2)});
  EXPECT_EQ(rlock(other, 2, 5), KVDB_LOCKED);
  Ok(53, {T("CLIENTS"), I32(2)});
  EXPECT_EQ(rlock(other, 2, 5), 0);
  rlock(other, 2, 6);
  // In the automatic mode an opening locks the whole file, unless it is
  // the opening without locking; a file locked whole by another program
  // cannot be opened: the box, and the program is abandoned.
  Ok(FERME, {T("")});
  Ok(MODEAUTO, {I16(1)});
  Ok(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  EXPECT_EQ(lock(other, 3), KVDB_LOCKED);
  Ok(FERME, {T("CLIENTS")});
  Ok(87, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  EXPECT_EQ(lock(other, 2), 0);
  Ok(FERME, {T("CLIENTS")});
  Reponse r = Appel(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.status, 32);
  ASSERT_FALSE(Boites().empty());
  EXPECT_NE(Boites().back().find("CLIENTS"), std::string::npos) << Boites().back();
  close(other);
}

TEST_F(XbTest, TheUnlockDelayWaitsOnlyForValuesInItsRange) {
  ASSERT_EQ(Ouvre(""), 0);
  Ok(MODEPERSO, {I16(1)});
  Trois();
  auto temps = [&] {
    auto t0 = std::chrono::steady_clock::now();
    Ok(LIT, {T("CLIENTS"), I32(1)});
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  };
  Ok(POSTE, {I16(30003)});
  EXPECT_GE(temps(), 300);
  for (int v : {29999, 30011}) {
    Ok(POSTE, {I16(static_cast<std::int16_t>(v))});
    EXPECT_GE(temps(), 300) << v;
  }
  Ok(POSTE, {I16(30000)});
  EXPECT_LT(temps(), 300);
}

TEST_F(XbTest, FieldsAreItemsOfTheProgramAndTheFileTables) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  // Enumeration: the fields in their order, typed as the program sees them.
  kv::WR_RefVariable ref{};
  std::vector<int> types;
  for (std::int16_t r = kv::nQF_PremiereRubrique("CLIENTS", &ref); r == 0; r = kv::nQF_RubriqueSuivante(&ref))
    types.push_back(ref.bType);
  EXPECT_EQ(types, (std::vector<int>{TYP_NUMTEXTE, TYP_CHF, TYP_CHF, TYP_CHF, TYP_DYN}));
  Ok(LITRECHERCHE, {T("CLIENTS"), T("NOM"), T("MARTIN")});
  EXPECT_EQ(kv::lQF_NumEnrCourant("CLIENTS"), 2);
  EXPECT_EQ(kv::bQF_EnDehors("CLIENTS"), 0);
  char key[11];
  EXPECT_EQ(kv::nQF_NomCleCourante("CLIENTS", key), 0);
  EXPECT_STREQ(key, "NOM");
  // An assembled program opens the file again and searches it by its items.
  Ok(FERME, {T("")});
  std::uint16_t err = Programme(R"(
module PROG
var CL.NOM chf len=20 flags=ext
var h.Trouve int flags=ext
code
 PUSHSTR "CLIENTS"
 PUSHSTR "CL"
 PUSHSTR "C:\\XB\\CLIENTS.DBF"
 CALLBI 0x24A 3
 PUSHSTR "CLIENTS"
 PUSHSTR "C:\\XB\\NOM.NDX"
 PUSHSTR "NOM"
 CALLBI 0x24B 3
 PUSHSTR "CLIENTS"
 PUSHSTR "NOM"
 PUSHSTR "DUR"
 CALLBI 0x211 3
 PUSHREF CL.NOM
 PUSHSTR "BLANC"
 ASSIGN
 PUSHSTR "CLIENTS"
 CALLBI 0x201 1
 RET
end
)");
  EXPECT_EQ(err, 0) << (Boites().empty() ? "" : Boites().back());
  EXPECT_EQ(H().NumEnr, 4);
  EXPECT_EQ(Parcours("NOM"), (std::vector<std::string>{"BLANC", "DUPONT", "DURAND", "MARTIN"}));
}

TEST_F(XbTest, OpeningAgainUnderTheSamePrefix) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  // The same path: nothing happens, the indexes stay open.
  Ok(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\CLIENTS.DBF")});
  Ok(LITPREMIER, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(Valeur("NOM"), "DUPONT");
  // Another path: the first file is closed, the other one opened.
  auto create = Entree<decltype(&SCDDCREATE)>("SCDDCREATE");
  KVDB_FIELD f{"NOM", 'C', 20, 0};
  ASSERT_EQ(create("C:\\XB\\VIDE.DBF", 1, &f, 1), 0);
  Ok(DBOUVRE, {T("CLIENTS"), T("CL"), T("C:\\XB\\VIDE.DBF")});
  EXPECT_EQ(Nombre(), 0);
  Reponse r = Appel(LITPREMIER, {T("CLIENTS"), T("NOM")});
  EXPECT_EQ(H().Erreur, 1010);
  kv::WR_RefVariable ref{};
  EXPECT_EQ(kv::nQF_ResoutRubrique("CL", "CODE", &ref), 5);
}

TEST_F(XbTest, DescriptionsAreCheckedPartByPart) {
  ASSERT_EQ(Ouvre(""), 0);
  Reponse r = Appel(DBCREATION);
  EXPECT_EQ(H().Erreur, 1009);
  Ok(DBDECRIT, {T("ARTICLES"), T("AR"), T("C:\\XB\\ARTICLES.DBF")});
  r = Appel(DBDECRITINDEX, {T("C:\\XB\\REF.NDX"), T("REF"), T("")});
  EXPECT_EQ(H().Erreur, 1009) << "an index before any field";
  struct Cas {
    const char* texte;
    bool ok;
  } champs[] = {
      {"REF,C,20", true}, {"X,C,255", false},   {"X,C,0", false},      {"PRIX,N,12,2", true},
      {"X,N,20", false},   {"X,N,5,16", false},  {"REF,C,5", false},    {"NOMBEAUCOUPTROPLONG,C,5", false},
      {"X,Z", false},      {"X", false},         {"VU,D", true},        {"NOTE,M", true},
  };
  for (const Cas& c : champs) {
    r = Appel(DBRUBRIQUE, {T(c.texte)});
    EXPECT_EQ(r.kind, c.ok ? 0 : 7) << c.texte;
    if (!c.ok) {
      EXPECT_EQ(H().Erreur, 1009) << c.texte;
    }
  }
  // 1 + 20 + 12 + 8 + 10 = 51 bytes so far: fields up to 4000 bytes.
  for (int i = 0; i < 15; ++i) Ok(DBRUBRIQUE, {T("C" + std::to_string(i) + ",C,254")});
  r = Appel(DBRUBRIQUE, {T("TROP,C,140")});
  EXPECT_EQ(H().Erreur, 1009) << "past 4000 bytes";
  Ok(DBRUBRIQUE, {T("DERNIER,C,139")});
  struct Idx {
    const char *cle, *expr;
    bool ok;
  } index[] = {
      {"REF", "", true},         {"NOTE", "", false},         {"INCONNU", "", false},
      {"P,N", "PRIX", true},     {"CLETROPLONGUE", "", false}, {"K,C,10", "UPPER(REF)", true},
  };
  int n = 0;
  for (const Idx& x : index) {
    std::string path = "C:\\XB\\I" + std::to_string(n++) + ".NDX";
    r = Appel(DBDECRITINDEX, {T(path), T(x.cle), T(x.expr)});
    EXPECT_EQ(r.kind, x.ok ? 0 : 7) << x.cle;
  }
  Ok(DBCREATION);
  Ok(INFOGENE, {T("ARTICLES")});
  EXPECT_EQ(H().Lenr, 4000);
  EXPECT_EQ(H().Typ, 2);
  // The typed key with its expression indexes the upper-cased reference.
  kv::WR_RefVariable ref{};
  ASSERT_EQ(kv::nQF_ResoutRubrique("AR", "REF", &ref), 0);
  std::memcpy(win::PtrFromFar(ref.pAdresse, 20), std::string(20, ' ').replace(0, 3, "abc").data(), 20);
  Ok(AJOUTE, {T("ARTICLES")});
  Ok(LITRECHERCHE, {T("ARTICLES"), T("K"), T("ABC")});
  EXPECT_EQ(H().Trouve, 1);
  EXPECT_EQ(H().NumEnr, 1);
}

TEST_F(XbTest, LoadingTheDriverTwiceLoadsItOnce) {
  Prepare();
  Ok(CHARGEKVDB);
  Ok(CHARGEKVDB);
  win::HINSTANCE h = win::LoadLibrary("KVDB416.DLL");
  EXPECT_EQ(win::GetModuleUsage(h), 2);  // the glue's load and this one
  win::FreeLibrary(h);
}

std::string Lance(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  return out;
}

// The files the statements wrote, read by independent tools: the data and
// memos by python3-dbf, the name index walked by the Perl XBase reader.
TEST_F(XbTest, FilesWrittenByTheStatementsAreReadByOtherTools) {
  ASSERT_EQ(Ouvre(""), 0);
  Trois();
  Ok(LIT, {T("CLIENTS"), I32(2)});
  Ok(RAYE, {T("CLIENTS")});
  Ok(LIT, {T("CLIENTS"), I32(1)});
  Champ("NOM", "DUBOIS");
  Ok(MODIFIE, {T("CLIENTS")});
  Ok(FERME, {T("")});
  std::string dbf, ndx;
  ASSERT_EQ(win::dos::LinuxPath("C:\\XB\\CLIENTS.DBF", &dbf), 0);
  ASSERT_EQ(win::dos::LinuxPath("C:\\XB\\NOM.NDX", &ndx), 0);
  std::string py = root_ + "/lit.py";
  std::ofstream(py) << "import dbf\n"
                       "t = dbf.Table('" << dbf << "')\n"
                       "t.open(dbf.READ_ONLY)\n"
                       "for r in t:\n"
                       "    print(int(r.code), r.nom.strip(), r.ne, r.actif, repr(r.note), dbf.is_deleted(r))\n";
  EXPECT_EQ(Lance("/usr/bin/python3 " + py + " 2>&1"),
            "3 DUBOIS 1970-01-01 True 'premier client' False\n"
            "1 MARTIN 1970-01-01 True '' True\n"
            "2 DUPONT 1970-01-01 True 'note de Dupont' False\n");
  std::string pl = root_ + "/parcours.pl";
  std::ofstream(pl) << "use XBase::Index;\n"
                       "my $i = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;\n"
                       "$i->prepare_select;\n"
                       "while (my @d = $i->fetch) { $d[0] =~ s/\\s+$//; print \"$d[0] $d[1]\\n\" }\n";
  // The crossed-out record keeps its entry; the modified one moved.
  EXPECT_EQ(Lance("perl " + pl + " " + ndx + " 2>&1"), "DUBOIS 1\nDUPONT 3\nMARTIN 2\n");
}

}  // namespace
}  // namespace qfdt
