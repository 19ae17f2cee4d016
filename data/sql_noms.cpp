// Names of the SQL statements: 66 pairs (French, English) in index order;
// the English name is the French one except where the language differs.
#include "data/sql_noms.h"

#include "data/noms.h"

namespace kv {
namespace {

// Maps a text number to the French or English name of an SQL statement, through one flat constant
// table that a single lookup function reads. Position alone ties a name to its statement:
// statement k fills zero-based entries 2k - 2 (French) and 2k - 1 (English), so statement 31 has
// entries 60 and 61. A pair inserted or removed in the middle renumbers all the statements after
// it, and a name that is the same in both languages must still be written twice.
constexpr const char* kNoms[2 * SQL_NB_FONCTIONS] = {
    "OLDqeConnect", "OLDqeConnect",  // 1
    "OLDqeExecSQL", "OLDqeExecSQL",  // 2
    "OLDqeFetchNext", "OLDqeFetchNext",  // 3
    "OLDqeEndSQL", "OLDqeEndSQL",  // 4
    "OLDqeValChar", "OLDqeValChar",  // 5
    "OLDqeErr", "OLDqeErr",  // 6
    "OLDqeErrMsg", "OLDqeErrMsg",  // 7
    "OLDqeDisconnect", "OLDqeDisconnect",  // 8
    "OLDqeValLine", "OLDqeValLine",  // 9
    "OLDqeNumCol", "OLDqeNumCol",  // 10
    "OLDqeDBErr", "OLDqeDBErr",  // 11
    "odConnect", "odConnect",  // 12
    "odExecSQL", "odExecSQL",  // 13
    "odFetchNext", "odFetchNext",  // 14
    "odEndSQL", "odEndSQL",  // 15
    "odValChar", "odValChar",  // 16
    "odErr", "odErr",  // 17
    "odErrMsg", "odErrMsg",  // 18
    "odDisconnect", "odDisconnect",  // 19
    "odValLine", "odValLine",  // 20
    "odNumCol", "odNumCol",  // 21
    "odDataSource", "odDataSource",  // 22
    "odTable", "odTable",  // 23
    "odColumn", "odColumn",  // 24
    "odColName", "odColName",  // 25
    "odColType", "odColType",  // 26
    "odColSize", "odColSize",  // 27
    "OLDqeColName", "OLDqeColName",  // 28
    "OLDqeColType", "OLDqeColType",  // 29
    "OLDqeColSize", "OLDqeColSize",  // 30
    "HOuvreAnalyse", "HOpenAnalysis",  // 31
    "HLitEnr", "HReadRec",  // 32
    "HFetchNext", "HFetchNext",  // 33
    "HEndSQL", "HEndSQL",  // 34
    "HRecupereRubrique", "HRetrieveField",  // 35
    "HErr", "HErr",  // 36
    "HErrMsg", "HErrMsg",  // 37
    "HFermeAnalyse", "hCloseAnalysis",  // 38
    "HRecupereRubriqueTout", "HRetrieveAllField",  // 39
    "HNumCols", "HNumCols",  // 40
    "HListeAnalyse", "HListAnalysis",  // 41
    "HListeFichier", "HListFile",  // 42
    "HListeRubrique", "HListField",  // 43
    "HListeCle", "hListKey",  // 44
    "HVersRubrique", "HToField",  // 45
    "HColChar", "HColChar",  // 46
    "SQLExec", "SQLExec",  // 47
    "SQLFerme", "SQLClose",  // 48
    "SQLConnecte", "SQLConnect",  // 49
    "SQLDeconnecte", "SQLDisconnect",  // 50
    "SQLTable", "SQLTable",  // 51
    "SQLPremier", "SQLFirst",  // 52
    "SQLDernier", "SQLLast",  // 53
    "SQLSuivant", "SQLNext",  // 54
    "SQLPrecedent", "SQlPrevious",  // 55
    "SQLPositionne", "SQLSeek",  // 56
    "SQLInfoGene", "SQLInfo",  // 57
    "SQLModifie", "SQLModify",  // 58
    "SQLCol", "SQLCol",  // 59
    "SQLListeTable", "SQLListTable",  // 60
    "SQLListeSource", "SQLListSource",  // 61
    "odTables", "odTables",  // 62
    "odDataSources", "odDataSources",  // 63
    "odColumns", "odColumns",  // 64
    "odNumCols", "odNumCols",  // 65
    "qeNumCols", "qeNumCols",  // 66
};

// The array bound rejects a 133rd string but accepts a short list, whose tail becomes null
// pointers. A forgotten comma has that effect too: the two neighbouring literals join into one,
// and the later names move down by one entry.
static_assert(bNomsComplets(kNoms));

}  // namespace

// The argument counts texts, not statements: for statement 48 a caller passes 95 to get "SQLFerme"
// and 96 to get "SQLClose", while 48 itself gives the English name of statement 24.
const char* pszSQL_NomFonction(std::int16_t i) { return pszNomDe(kNoms, i); }

}  // namespace kv
