// The SQL statements through the interpreter's family-4 dispatcher and from
// assembled programs, against the SQLite driver behind the real driver
// manager: the session's default data source KVLOCAL, a database file of the
// session, read back with the sqlite3 library.
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "data/sql.h"
#include "sqltest.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "support.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/session.h"

// What the driver manager and the drivers keep until the process ends is
// theirs, not a leak of the statements (suppressed in tests/support); the
// full stacks of allocations let the leak check tell them apart.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace qfdt {
namespace {

using namespace kv;

class Sql : public SqlTest {
 public:
  void TearDown() override {
    unsetenv("KV_ODBC");
    SqlTest::TearDown();
  }
  void Exec(const std::string& q, const std::string& name = "") {
    std::vector<Arg> a{T(q)};
    if (!name.empty()) a.push_back(T(name));
    ASSERT_EQ(N(47, a), 1) << q << ": " << S(18);
  }
  void* Var(const char* name) {
    WR_RefVariable ref{};
    if (!nSQL_ResoutVariable("SQL", name, &ref)) return nullptr;
    return win::PtrFromFar(ref.pAdresse, 1);
  }
  std::int32_t VarLong(const char* name) {
    std::int32_t v = 0;
    std::memcpy(&v, Var(name), 4);
    return v;
  }
  std::string VarTexte(const char* name, int element = 0) {
    WR_RefVariable ref{};
    if (!nSQL_ResoutVariable("SQL", name, &ref)) return "<none>";
    return static_cast<const char*>(win::PtrFromFar(ref.pAdresse + element * ref.wLongueur, ref.wLongueur));
  }
  std::string Db() { return root_ + "/kvlocal.db"; }
};

constexpr std::uint8_t CONNECTE = 49, DECONNECTE = 50, TABLE = 51, EXEC = 47, FERME = 48, PREMIER = 52, DERNIER = 53,
                       SUIVANT = 54, PRECEDENT = 55, POSITIONNE = 56, INFO = 57, MODIFIE = 58, COL = 59,
                       LISTETABLE = 60, LISTESOURCE = 61;

TEST_F(Sql, ARequestIsRetrievedAndBrowsed) {
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1) << S(18);
  Exec("CREATE TABLE client(id INTEGER, nom TEXT)");
  Exec("INSERT INTO client VALUES (1, 'D\xE9sir\xE9'), (2, 'Martin'), (3, 'No\xEBl')");
  // The name is cut at 20 characters and upper-cased.
  Exec("SELECT id, nom FROM client ORDER BY id", "lecture_des_clients_par_code");
  const std::string req = "LECTURE_DES_CLIENTS_";
  struct Cas {
    std::uint8_t index;
    std::int32_t arg;
    std::int16_t ok;
    std::int32_t encours;
    std::uint8_t dehors;
  } cas[] = {
      {PREMIER, 0, 1, 1, 0},   {SUIVANT, 0, 1, 2, 0},    {SUIVANT, 0, 1, 3, 0},
      {SUIVANT, 0, 0, 3, 1},   {PRECEDENT, 0, 1, 2, 0},  {POSITIONNE, 1, 1, 1, 0},
      {PRECEDENT, 0, 0, 1, 1}, {POSITIONNE, 4, 0, 1, 1}, {DERNIER, 0, 1, 3, 0},
  };
  for (const Cas& c : cas) {
    std::vector<Arg> a{T("lecture_des_clients_")};
    if (c.index == POSITIONNE) a.push_back(I32(c.arg));
    EXPECT_EQ(N(c.index, a), c.ok) << int(c.index);
    EXPECT_EQ(VarLong("Encours"), c.encours) << int(c.index);
    EXPECT_EQ(*static_cast<std::uint8_t*>(Var("Endehors")), c.dehors) << int(c.index);
  }
  EXPECT_EQ(S(COL, {T(req), I16(2)}), "No\xEBl");
  EXPECT_EQ(S(COL, {T(req), I16(3)}), "");
  ASSERT_EQ(N(MODIFIE, {T(req), I32(3), T("3\tNouveau")}), 1);
  EXPECT_EQ(S(COL, {T(req), I16(2)}), "Nouveau");
  ASSERT_EQ(N(INFO, {T(req)}), 1);
  EXPECT_EQ(VarLong("NbLig"), 3);
  EXPECT_EQ(*static_cast<std::uint16_t*>(Var("NbCol")), 2);
  EXPECT_EQ(VarTexte("TitreCol", 0), "id");
  EXPECT_EQ(VarTexte("TitleCol", 1), "nom");
  EXPECT_NE(VarLong("Connexion"), 0);
  EXPECT_NE(VarLong("Query"), 0);
  EXPECT_NE(VarLong("Environnement"), 0);
  ASSERT_EQ(N(FERME, {T(req)}), 1);
  EXPECT_TRUE(Boites().empty());
  // The texts went in as UTF-8: another reader of the file sees them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT nom FROM client WHERE id = 1", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "D\xC3\xA9sir\xC3\xA9");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(Sql, ErrorsAreReportedAndKeptForTheProgram) {
  // No connection yet.
  EXPECT_EQ(N(EXEC, {T("SELECT 1"), T("R")}), 0);
  EXPECT_EQ(N(INFO), 0);
  ASSERT_EQ(Boites().size(), 2u);
  EXPECT_NE(Boites()[0].find("Il n'y a pas de connexion en cours."), std::string::npos) << Boites()[0];
  win::MsgBoxClearJournal();
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  // A query the driver refuses: its state and text after SQLInfoGene.
  EXPECT_EQ(N(EXEC, {T("SELECT * FROM absente"), T("R")}), 0);
  ASSERT_EQ(N(INFO), 1);
  EXPECT_EQ(VarTexte("Erreur").size(), 5u);
  EXPECT_NE(VarTexte("MesErreur").find("absente"), std::string::npos) << VarTexte("MesErreur");
  EXPECT_EQ(S(17).size(), 5u);
  EXPECT_TRUE(Boites().empty());
  // The failed request is known by its name, and keeps its state after a
  // call that succeeds.
  Exec("SELECT 1");
  ASSERT_EQ(N(INFO, {T("R")}), 1);
  EXPECT_TRUE(Boites().empty());
  EXPECT_EQ(VarTexte("Erreur").size(), 5u);
  EXPECT_NE(VarTexte("MesErreur").find("absente"), std::string::npos) << VarTexte("MesErreur");
  EXPECT_EQ(N(PREMIER, {T("R")}), 0);
  EXPECT_TRUE(Boites().empty());
  // The next call that does not fail clears it.
  Exec("SELECT 1");
  ASSERT_EQ(N(INFO), 1);
  EXPECT_EQ(VarTexte("Erreur"), "");
  EXPECT_EQ(VarTexte("MesErreur"), "");
  // Requests the program names wrongly, rows that do not exist.
  Exec("SELECT 1", "R");
  EXPECT_EQ(N(PREMIER, {T("AUTRE")}), 0);
  EXPECT_EQ(N(MODIFIE, {T("R"), I32(1), T("x")}), 0);  // not retrieved yet
  ASSERT_EQ(N(DERNIER, {T("R")}), 1);
  EXPECT_EQ(N(MODIFIE, {T("R"), I32(2), T("x")}), 0);
  // SQLTable: a request already retrieved, a control no window holds.
  EXPECT_EQ(N(TABLE, {T("R"), T("TAB")}), 0);
  Exec("SELECT 2", "R2");
  EXPECT_EQ(N(TABLE, {T("R2"), T("TAB")}), 0);
  ASSERT_EQ(Boites().size(), 5u);
  EXPECT_NE(Boites()[3].find("d\xE9j\xE0 \xE9t\xE9 r\xE9" "cup\xE9r\xE9" "e. (R)"), std::string::npos) << Boites()[3];
  EXPECT_NE(Boites()[4].find("Champ inconnu. (TAB)"), std::string::npos) << Boites()[4];
  EXPECT_NE(Boites()[0].find("Requ\xEAte SQL inconnue. (AUTRE)"), std::string::npos) << Boites()[0];
  EXPECT_NE(Boites()[0].find("SQLPremier/SQLFirst"), std::string::npos) << Boites()[0];
  EXPECT_NE(Boites()[1].find("r\xE9" "cup\xE9r\xE9" "e"), std::string::npos) << Boites()[1];
  EXPECT_NE(Boites()[2].find("Num\xE9ro de ligne incorrect."), std::string::npos) << Boites()[2];
  // Argument counts and types end the statement with the interpreter's
  // errors, naming it.
  win::MsgBoxClearJournal();
  EXPECT_TRUE(F(CONNECTE, {T("KVLOCAL")}).trap);
  EXPECT_TRUE(F(PREMIER, {T("R"), T("R")}).trap);
  EXPECT_TRUE(F(COL, {T("R"), T("1")}).trap);
  ASSERT_EQ(Boites().size(), 3u);
  EXPECT_NE(Boites()[2].find("SQLCol, param\xE8tre 2"), std::string::npos) << Boites()[2];
}

TEST_F(Sql, TransactionsCommitAndRollBack) {
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  Exec("CREATE TABLE t(x INTEGER)");
  Exec("BEGIN");
  Exec("INSERT INTO t VALUES (1)");
  Exec("ROLLBACK");
  Exec("BEGIN");
  Exec("INSERT INTO t VALUES (2)");
  Exec("COMMIT");
  // A second connection sees what was committed only.
  std::int32_t h = N(12, {T("KVLOCAL"), T(""), T("")});
  ASSERT_NE(h, 0);
  std::int32_t st = N(13, {I32(h), T("SELECT group_concat(x) FROM t")});
  ASSERT_NE(st, 0);
  ASSERT_EQ(N(14, {I32(st)}), 0);
  EXPECT_EQ(S(16, {I32(st), I16(1)}), "2");
}

TEST_F(Sql, TheHandleStatements) {
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  Exec("CREATE TABLE produit(code INTEGER NOT NULL, libelle VARCHAR(40), prix DOUBLE, jour DATE)");
  Exec("INSERT INTO produit VALUES (7, 'Vis', 0.5, '2024-01-31'), (8, NULL, 2, NULL)");
  std::int32_t h = N(12, {T("KVLOCAL"), T(""), T(""), I16(1)});  // through the connection string
  ASSERT_NE(h, 0) << S(18);
  std::int32_t st = N(13, {I32(h), T("SELECT code, libelle FROM produit ORDER BY code")});
  ASSERT_NE(st, 0);
  EXPECT_EQ(N(21, {I32(st)}), 2);
  EXPECT_EQ(S(25, {I32(st), I16(2)}), "libelle");
  EXPECT_EQ(N(26, {I32(st), I16(1)}), 4);  // SQL_INTEGER
  ASSERT_EQ(N(14, {I32(st)}), 0);
  EXPECT_EQ(S(16, {I32(st), I16(2)}), "Vis");
  EXPECT_EQ(S(20, {I32(st)}), "7\tVis");
  ASSERT_EQ(N(14, {I32(st)}), 0);
  EXPECT_EQ(S(20, {I32(st)}), "8\t");
  EXPECT_EQ(N(14, {I32(st)}), 1);  // after the last row
  EXPECT_EQ(N(14, {I32(st)}), 1);
  N(15, {I32(st)});
  EXPECT_EQ(N(14, {I32(st)}), 1);  // a dropped statement
  // Lists: sources, tables, columns.
  EXPECT_NE(("\r\n" + S(LISTESOURCE) + "\r\n").find("\r\nKVLOCAL\r\n"), std::string::npos);
  EXPECT_EQ(S(23, {I32(h), I16(0)}), "produit");
  EXPECT_EQ(S(LISTETABLE, {I16(1), I16(1)}).substr(0, 8), "produit\t");
  EXPECT_EQ(S(24, {I32(h), T("produit"), I16(0)}), "code\r\nlibelle\r\nprix\r\njour");
  std::string cols = S(64, {I32(h), T("produit"), I16(1), I16(1)});
  std::vector<std::string> lignes;
  for (std::size_t at = 0, e; at <= cols.size(); at = e + 2) {
    e = cols.find("\r\n", at);
    if (e == std::string::npos) e = cols.size();
    lignes.push_back(cols.substr(at, e - at));
  }
  ASSERT_EQ(lignes.size(), 4u) << cols;
  // name padded to 30, kind, type + 8 padded to 15, length padded to 15,
  // type name, radix, precision, scale (numbers only), 1 when not null.
  EXPECT_EQ(lignes[0].substr(0, 49), "code                          \tN\t12             \t");
  EXPECT_EQ(lignes[0].substr(lignes[0].size() - 2), "\t1");
  EXPECT_EQ(lignes[1].substr(0, 49), "libelle                       \tT\t20             \t");
  EXPECT_NE(lignes[1].find("\tVARCHAR(40)\t"), std::string::npos) << lignes[1];
  EXPECT_EQ(lignes[1].substr(lignes[1].size() - 3), "\t\t2");
  EXPECT_EQ(lignes[2].substr(0, 33), "prix                          \tN\t");
  // ODBC 2 behaviour: a date is type 9, not 91.
  EXPECT_EQ(lignes[3].substr(0, 49), "jour                          \tT\t17             \t");
  // odDisconnect drops that connection alone.
  EXPECT_EQ(N(19, {I32(h)}), 1);
  EXPECT_EQ(N(13, {I32(h), T("SELECT 1")}), 0);
  Exec("SELECT 1", "R");
}

TEST_F(Sql, DisconnectingTheCurrentConnectionKeepsTheOthers) {
  std::int32_t h = N(12, {T("KVLOCAL"), T(""), T("")});
  ASSERT_NE(h, 0);
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  Exec("SELECT 1", "R");
  ASSERT_EQ(N(PREMIER, {T("R")}), 1);
  ASSERT_EQ(N(DECONNECTE), 1);
  EXPECT_EQ(VarLong("Encours"), 0);
  EXPECT_EQ(N(PREMIER, {T("R")}), 0);  // its requests went with it
  std::int32_t st = N(13, {I32(h), T("SELECT 5")});
  ASSERT_NE(st, 0);
  ASSERT_EQ(N(14, {I32(st)}), 0);
  EXPECT_EQ(S(16, {I32(st), I16(1)}), "5");
}

TEST_F(Sql, ConnectionStringValuesCannotAddAttributes) {
  std::string autre = root_ + "/injecte.db";
  struct Cas {
    const char *uid, *pwd;
  } cas[] = {
      {"u;DATABASE=INJ", "p"},
      {"u", "p;DATABASE=INJ"},
      {"{u;DATABASE=INJ}", "p"},
      {"u", "se}cret"},
  };
  for (const Cas& c : cas) {
    std::string uid = c.uid, pwd = c.pwd;
    if (auto at = uid.find("INJ"); at != std::string::npos) uid.replace(at, 3, autre);
    if (auto at = pwd.find("INJ"); at != std::string::npos) pwd.replace(at, 3, autre);
    EXPECT_EQ(N(CONNECTE, {T("KVLOCAL"), T(uid), T(pwd), T("")}), 0) << uid;
    EXPECT_EQ(S(17), "01S00");
    EXPECT_EQ(S(18).find(pwd), std::string::npos);  // the password is never echoed
    EXPECT_NE(access(autre.c_str(), F_OK), 0) << uid;
  }
  // A plain fourth argument names the database.
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T("u"), T("p"), T(autre)}), 1) << S(18);
  Exec("CREATE TABLE ici(x)");
  EXPECT_EQ(access(autre.c_str(), F_OK), 0);
}

TEST_F(Sql, LargeResultsKeepTheirCountsAndValues) {
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  // More rows than 16 bits count.
  Exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 70000) SELECT x FROM c", "N");
  ASSERT_EQ(N(DERNIER, {T("N")}), 1);
  EXPECT_EQ(VarLong("NbLig"), 70000);
  EXPECT_EQ(VarLong("Encours"), 70000);
  EXPECT_EQ(S(COL, {T("N"), I16(1)}), "70000");
  ASSERT_EQ(N(POSITIONNE, {T("N"), I32(65537)}), 1);
  EXPECT_EQ(S(COL, {T("N"), I16(1)}), "65537");
  // A value longer than the driver's piece is read whole.
  Exec("SELECT hex(zeroblob(20000)) || 'FIN'", "L");
  ASSERT_EQ(N(PREMIER, {T("L")}), 1);
  std::string v = S(COL, {T("L"), I16(1)});
  EXPECT_EQ(v.size(), 40003u);
  EXPECT_EQ(v.substr(v.size() - 3), "FIN");
  EXPECT_EQ(S(17), "");
  // Past what a result can hold, the value is cut and that is said.
  Exec("SELECT hex(zeroblob(35000))", "T");
  ASSERT_EQ(N(PREMIER, {T("T")}), 1);
  EXPECT_EQ(S(COL, {T("T"), I16(1)}).size(), 65000u);
  EXPECT_EQ(S(17), "01004");
  // Titles stop at the variable's 90 entries.
  std::string q = "SELECT 1 AS c1";
  for (int i = 2; i <= 95; ++i) q += ", " + std::to_string(i) + " AS c" + std::to_string(i);
  Exec(q, "C");
  ASSERT_EQ(N(INFO, {T("C")}), 1);
  EXPECT_EQ(*static_cast<std::uint16_t*>(Var("NbCol")), 95);
  EXPECT_EQ(VarTexte("TitreCol", 89), "c90");
}

TEST_F(Sql, AMissingDriverManagerIsReportedOnce) {
  setenv("KV_ODBC", "libabsent-odbc.so.9", 1);
  EXPECT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 0);
  EXPECT_EQ(N(12, {T("KVLOCAL"), T(""), T("")}), 0);
  EXPECT_EQ(S(LISTESOURCE), "");
  ASSERT_EQ(Boites().size(), 1u);
  EXPECT_NE(Boites()[0].find("libabsent-odbc.so.9"), std::string::npos) << Boites()[0];
  // The older statements are accepted and do nothing.
  EXPECT_FALSE(F(1, {T("x")}).trap);
  EXPECT_EQ(Boites().size(), 1u);
}

TEST_F(Sql, AProgramReadsTheSqlVariables) {
  std::uint16_t err = Programme(R"(
module PROG
var SQL.NbLig long flags=ext
var SQL.Erreur chz len=6 flags=ext
code
 PUSHSTR "KVLOCAL"
 PUSHSTR ""
 PUSHSTR ""
 CALLBI 0x431 3
 PUSHSTR "SELECT 1 UNION SELECT 2"
 PUSHSTR "deux"
 CALLBI 0x42F 2
 PUSHSTR "DEUX"
 CALLBI 0x435 1
 PUSHVAL SQL.NbLig
 SETRES
 RET
end
)");
  ASSERT_EQ(err, 0);
  WR_EntreePile r = *pWrResultat();
  EXPECT_EQ(r.v.l, 2);
}

TEST_F(Sql, VariablesBoundToARequestReceiveItsRows) {
  // The request opcode binds ID, NOM and PRIX to the columns; a value in
  // place of a variable takes its column but receives nothing.
  std::uint16_t err = Programme(R"P(
module PROG
var ID long
var NOM dyn
var PRIX real8
var CODE chz len=4
var TOTAL real8
code
 PUSHSTR "KVLOCAL"
 PUSHSTR ""
 PUSHSTR ""
 CALLBI 0x431 3
 PUSHSTR "CREATE TABLE p(id INTEGER, nom TEXT, prix REAL, code TEXT)"
 CALLBI 0x42F 1
 PUSHSTR "INSERT INTO p VALUES (1, 'Vis', 0.25, 'ABCDEF'), (2, 'Boulon', 1.5, 'XY')"
 CALLBI 0x42F 1
 PUSHSTR "SELECT id, nom, prix, id, code FROM p ORDER BY id"
 PUSHSTR "r"
 CALLBI 0x42F 2
 MARKNONE
 PUSHSTR "R"
 PUSHREF ID
 PUSHREF NOM
 PUSHREF PRIX
 PUSHI16 9
 PUSHREF CODE
 SQL 6
 PUSHSTR "R"
 CALLBI 0x434 1
 PUSHREF TOTAL
 PUSHVAL PRIX
 ASSIGN
 PUSHSTR "R"
 CALLBI 0x436 1
 PUSHREF TOTAL
 PUSHVAL TOTAL
 PUSHVAL PRIX
 ADD
 ASSIGN
 PUSHVAL NOM
 PUSHVAL CODE
 ADD
 PUSHVAL ID
 ADD
 PUSHVAL TOTAL
 ADD
 SETRES
 RET
end
)P");
  ASSERT_EQ(err, 0) << (Boites().empty() ? "" : Boites()[0]);
  WR_EntreePile r = *pWrResultat();
  ASSERT_EQ(TypeCode(r.t), TYP_DYN);
  EXPECT_EQ(std::string(pWrTexteChaine(r.v.w), wWrLongueurChaine(r.v.w)), "BoulonXY21.75");
}

TEST_F(Sql, TheRequestOpcodeChecksItsName) {
  ASSERT_EQ(N(CONNECTE, {T("KVLOCAL"), T(""), T("")}), 1);
  // A reported error ends the program.
  struct Cas {
    const char* nom;
    std::uint16_t err;
    const char* texte;
  } cas[] = {
      {"PUSHSTR \"INCONNUE\"", 3920, "Requ\xEAte SQL inconnue. (INCONNUE)"},
      {"PUSHI16 1", 2719, "SQL, param\xE8tre 1"},
  };
  for (const Cas& c : cas) {
    win::MsgBoxClearJournal();
    std::uint16_t err = Programme(std::string("module P") + std::to_string(c.err) +
                                  "\nvar X long\ncode\n MARKNONE\n " + c.nom + "\n PUSHREF X\n SQL 2\n RET\nend\n");
    EXPECT_EQ(err, c.err);
    ASSERT_EQ(Boites().size(), 1u);
    EXPECT_NE(Boites()[0].find(c.texte), std::string::npos) << Boites()[0];
  }
}

// Through a stand-in driver manager whose driver does not take connection
// strings and answers "still executing" first.
TEST_F(Sql, AStandInDriverManagerShowsTheFallbacks) {
  setenv("KV_ODBC", FAUX_ODBC, 1);
  void* lib = dlopen(FAUX_ODBC, RTLD_NOW | RTLD_NOLOAD);
  // The statements load it themselves on first use.
  EXPECT_EQ(lib, nullptr);
  ASSERT_EQ(N(CONNECTE, {T("SRC"), T("moi"), T("secret"), T("base")}), 1);
  ASSERT_EQ(N(CONNECTE, {T("SRC"), T("moi"), T("secret"), T("")}), 1);
  ASSERT_EQ(N(CONNECTE, {T("SRC"), T("moi"), T("secret")}), 1);
  Exec("SELECT C", "R");
  ASSERT_EQ(N(DERNIER, {T("R")}), 1);
  EXPECT_EQ(VarLong("NbLig"), 2);
  EXPECT_EQ(S(COL, {T("R"), I16(1)}), "deux");
  lib = dlopen(FAUX_ODBC, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto journal = reinterpret_cast<const char* (*)()>(dlsym(lib, "FauxJournal"));
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(std::string(journal()),
            "SQLDriverConnect DSN=SRC;UID=moi;PWD=secret;DATABASE=base\n"
            "SQLConnect SRC moi\n"
            "SQLDriverConnect DSN=SRC;UID=moi;PWD=secret\n"
            "SQLConnect SRC moi\n"
            "SQLConnect SRC moi\n"
            "SQLExecDirect 2\n"
            "SQLExecDirect SELECT C\n"
            "SQLFetch 2\n"
            "SQLFetch 2\n");
  dlclose(lib);
  EXPECT_TRUE(Boites().empty());
  // A library that lacks an entry is no driver manager: said once, naming
  // the entry.
  nSQL_Fin();
  vSQL_Init();
  setenv("KV_ODBC", FAUX_ODBC_INCOMPLET, 1);
  EXPECT_EQ(N(CONNECTE, {T("SRC"), T("moi"), T("secret")}), 0);
  EXPECT_EQ(N(CONNECTE, {T("SRC"), T("moi"), T("secret")}), 0);
  ASSERT_EQ(Boites().size(), 1u);
  EXPECT_NE(Boites()[0].find("ODBC.DLL non trouv\xE9" "e ou mauvaise version (SQLProcedures)"), std::string::npos)
      << Boites()[0];
}

// Against a PostgreSQL server that tests/data/pg_serveur.sh starts (its port
// in KV_PG_PORT); skipped otherwise.
class SqlServeur : public Sql {
 public:
  void SetUp() override {
    const char* port = std::getenv("KV_PG_PORT");
    if (!port) GTEST_SKIP() << "no PostgreSQL server (run through pg_serveur.sh)";
    Sql::SetUp();
    std::ofstream(win::session::WindowsDirLinux() + "/odbc.ini")
        << "[KVPG]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=" << port << "\nDatabase=postgres\n";
  }
};

TEST_F(SqlServeur, StatementsAgainstTheServer) {
  ASSERT_EQ(N(CONNECTE, {T("KVPG"), T("kv"), T("")}), 1) << S(18);
  Exec("DROP TABLE IF EXISTS client");
  Exec("CREATE TABLE client(id INTEGER NOT NULL, nom VARCHAR(30))");
  Exec("INSERT INTO client VALUES (1, 'D\xE9sir\xE9'), (2, 'Martin')");
  // Transactions: what is rolled back is gone, what is committed stays.
  Exec("BEGIN");
  Exec("INSERT INTO client VALUES (3, 'Annul\xE9')");
  Exec("ROLLBACK");
  Exec("BEGIN");
  Exec("INSERT INTO client VALUES (4, 'Gard\xE9')");
  Exec("COMMIT");
  Exec("SELECT id, nom FROM client ORDER BY id", "R");
  ASSERT_EQ(N(DERNIER, {T("R")}), 1);
  EXPECT_EQ(VarLong("NbLig"), 3);
  EXPECT_EQ(S(COL, {T("R"), I16(2)}), "Gard\xE9");
  ASSERT_EQ(N(PREMIER, {T("R")}), 1);
  EXPECT_EQ(S(COL, {T("R"), I16(2)}), "D\xE9sir\xE9");
  ASSERT_EQ(N(INFO, {T("R")}), 1);
  EXPECT_EQ(VarTexte("TitreCol", 1), "nom");
  // Fetching and column information on the handle statements, through the
  // connection string.
  std::int32_t h = N(12, {T("KVPG"), T("kv"), T(""), I16(1)});
  ASSERT_NE(h, 0) << S(18);
  std::int32_t st = N(13, {I32(h), T("SELECT nom, id FROM client WHERE id = 2")});
  ASSERT_NE(st, 0) << S(18);
  EXPECT_EQ(N(21, {I32(st)}), 2);
  EXPECT_EQ(S(25, {I32(st), I16(2)}), "id");
  ASSERT_EQ(N(14, {I32(st)}), 0);
  EXPECT_EQ(S(20, {I32(st)}), "Martin\t2");
  EXPECT_EQ(N(14, {I32(st)}), 1);
  std::string cols = S(64, {I32(h), T("client"), I16(1)});
  EXPECT_EQ(cols.substr(0, 33), "id                            \tN\t") << cols;
  EXPECT_NE(cols.find("\r\nnom                           \tT\t20"), std::string::npos) << cols;
  EXPECT_NE(("\r\n" + S(23, {I32(h), I16(0), I16(1)}) + "\r\n").find("\r\nclient\r\n"), std::string::npos);
  // An error of the server: its state and message.
  EXPECT_EQ(N(EXEC, {T("SELECT * FROM absente"), T("E")}), 0);
  ASSERT_EQ(N(INFO), 1);
  EXPECT_STREQ(VarTexte("Erreur").c_str(), "42P01");
  EXPECT_NE(VarTexte("MesErreur").find("absente"), std::string::npos) << VarTexte("MesErreur");
  Exec("DROP TABLE client");
  EXPECT_TRUE(Boites().empty());
}

}  // namespace
}  // namespace qfdt
