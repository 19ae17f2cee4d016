// The SQL statements on an analysis: queries through the SQL library
// KVSQL416 (built beside the test program) over QF files written by the
// database statements, and the analysis query statements of the family.
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <set>

#include "core/names.h"
#include "data/sql.h"
#include "sqltest.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sb/sb.h"
#include "support.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/session.h"
#include "win/msgbox.h"

namespace qfdt {
namespace {

using namespace kv;

const char* kStock = R"(
analysis STOCK language 2 ident AB12
file ARTICLE prefix AR label "Articles"
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
item QTE type 3 size 2 dup
item PRIX type 7 size 8
item FAM type 5 size 4 dup
item NOTES type 3 size 2 count 5
file FAMILLE prefix FA label "Familles"
item NUM type 5 size 4 unique
item LIBELLE type 2 size 21
)";

constexpr std::uint8_t OD_CONNECT = 12, OD_EXEC = 13, OD_FETCH = 14, OD_VALCHAR = 16, OD_VALLINE = 20,
                       OD_TABLE = 23, OD_COLUMN = 24, OD_COLNAME = 25, CONNECTE = 49, EXEC = 47, PREMIER = 52,
                       SUIVANT = 54, INFO = 57, COL = 59, LISTESOURCE = 61;

class SqlAnalyse : public SqlTest {
 public:

  std::string VarTexte(const char* name) {
    WR_RefVariable ref{};
    if (!nSQL_ResoutVariable("SQL", name, &ref)) return "<none>";
    return static_cast<const char*>(win::PtrFromFar(ref.pAdresse, ref.wLongueur));
  }

  // STOCK in C:\QSF with both files created; n articles in 10 families.
  void Stock(int n) {
    Analyse("C:\\QSF\\STOCK.KVD", kStock);
    ASSERT_EQ(Ouvre("STOCK"), 0);
    Ok(3, {T("ARTICLE")});
    Ok(3, {T("FAMILLE")});
    for (int f = 1; f <= 10; ++f) {
      FixeLong("FA", "NUM", f);
      FixeTexte("FA", "LIBELLE", "Famille " + std::to_string(f));
      Ok(1, {T("FAMILLE")});
    }
    for (int i = 1; i <= n; ++i) {
      // Codes in a shuffled order, so that record numbers and key order differ.
      std::int32_t code = static_cast<std::int32_t>((i * 7919L) % n) + 1;
      FixeLong("AR", "CODE", code);
      FixeTexte("AR", "NOM", "Article " + std::to_string(code % 500) + (code % 3 ? "" : " \xE9t\xE9"));
      std::int16_t qte = static_cast<std::int16_t>(code % 1000 - 500);
      std::memcpy(Donnee("AR", "QTE"), &qte, 2);
      double prix = code * 0.25;
      std::memcpy(Donnee("AR", "PRIX"), &prix, 8);
      FixeLong("AR", "FAM", code % 10 + 1);
      std::int16_t notes[5] = {static_cast<std::int16_t>(code % 7), 0, static_cast<std::int16_t>(-code % 11), 3, 4};
      std::memcpy(Donnee("AR", "NOTES"), notes, sizeof notes);
      Ok(1, {T("ARTICLE")});
    }
  }

  // Runs a query on the analysis connection: every row as its TAB-joined line.
  std::vector<std::string> Lignes(const std::string& q) {
    std::int32_t stmt = N(OD_EXEC, {I32(-1), T(q)});
    EXPECT_NE(stmt, 0) << q << ": " << S(18);
    std::vector<std::string> out;
    while (stmt && N(OD_FETCH, {I32(stmt)}) == 0) out.push_back(S(OD_VALLINE, {I32(stmt)}));
    if (stmt) F(15, {I32(stmt)});
    return out;
  }
  std::int64_t Lectures() {
    auto l = Lignes("SELECT qf_lectures()");
    return l.empty() ? -1 : std::atoll(l[0].c_str());
  }
  void Connecte() { ASSERT_EQ(N(OD_CONNECT, {T("C:STOCK"), T(""), T("")}), -1) << S(18); }
};

std::vector<std::string> Coupe(const std::string& s, char sep = '\t') {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t t = s.find(sep, at);
    out.push_back(s.substr(at, t == std::string::npos ? std::string::npos : t - at));
    if (t == std::string::npos) return out;
    at = t + 1;
  }
}

TEST_F(SqlAnalyse, AQueryGivesTheRowsOfARecordByRecordRead) {
  constexpr int kN = 10000;
  Stock(kN);
  Connecte();
  auto lignes = Lignes("SELECT rowid, CODE, NOM, QTE, PRIX, FAM, NOTES_1, NOTES_2, NOTES_3, NOTES_4, NOTES_5 FROM ARTICLE");
  ASSERT_EQ(lignes.size(), static_cast<std::size_t>(kN));
  // The same file read record by record through the statements.
  for (int n = 1; n <= kN; ++n) {
    Ok(10, {T("ARTICLE"), I32(n)});
    auto c = Coupe(lignes[static_cast<std::size_t>(n - 1)]);
    ASSERT_EQ(c.size(), 11u) << lignes[static_cast<std::size_t>(n - 1)];
    std::int16_t qte, notes[5];
    double prix;
    std::memcpy(&qte, Donnee("AR", "QTE"), 2);
    std::memcpy(&prix, Donnee("AR", "PRIX"), 8);
    std::memcpy(notes, Donnee("AR", "NOTES"), sizeof notes);
    ASSERT_EQ(c[0], std::to_string(n));
    ASSERT_EQ(c[1], std::to_string(Long("AR", "CODE")));
    ASSERT_EQ(c[2], Texte("AR", "NOM"));
    ASSERT_EQ(c[3], std::to_string(qte));
    ASSERT_EQ(std::strtod(c[4].c_str(), nullptr), prix);
    ASSERT_EQ(c[5], std::to_string(Long("AR", "FAM")));
    for (int e = 0; e < 5; ++e) ASSERT_EQ(c[6 + e], std::to_string(notes[e])) << "element " << e + 1;
  }
}

TEST_F(SqlAnalyse, AConditionOnAKeyIsAnsweredThroughTheKey) {
  constexpr int kN = 10000;
  Stock(kN);
  Connecte();
  struct Cas {
    const char* where;  // on the key; with '+' before the item, SQLite cannot hand it to the table
    std::int64_t lectures;  // at most, through the key (the entry past the range included)
  };
  const Cas cas[] = {
      {"CODE = 5000", 2},
      {"CODE = 5000.5", 0},
      {"CODE BETWEEN 100 AND 199", 101},
      {"CODE > 9990", 10},
      {"CODE IN (3, 17, 9999)", 6},
      {"QTE >= 490", 100},
      {"QTE < -498", 21},
      {"NOM = 'Article 17 \xE9t\xE9'", 20},
      {"rowid = 1234", 1},
  };
  for (const Cas& c : cas) {
    std::string cle = c.where, plein = c.where;
    for (const char* item : {"CODE", "QTE", "NOM", "rowid"})
      if (std::size_t at = plein.find(item); at != std::string::npos) plein.insert(at, "+");
    std::int64_t avant = Lectures();
    auto parCle = Lignes(std::string("SELECT CODE, NOM, QTE FROM ARTICLE WHERE ") + cle + " ORDER BY CODE");
    std::int64_t lues = Lectures() - avant;
    avant = Lectures();
    auto parTout = Lignes(std::string("SELECT CODE, NOM, QTE FROM ARTICLE WHERE ") + plein + " ORDER BY CODE");
    EXPECT_EQ(Lectures() - avant, kN) << plein;
    EXPECT_EQ(parCle, parTout) << cle;
    EXPECT_LE(lues, c.lectures) << cle;
    EXPECT_GE(lues, static_cast<std::int64_t>(parCle.size())) << cle;
    EXPECT_EQ(parCle.empty(), std::string(c.where) == "CODE = 5000.5") << cle;
  }
  // The key's order serves an ORDER BY on it: a walk of the key, no sort.
  auto plan = Lignes("EXPLAIN QUERY PLAN SELECT CODE FROM ARTICLE ORDER BY CODE");
  ASSERT_FALSE(plan.empty());
  for (const auto& l : plan) EXPECT_EQ(l.find("ORDER BY"), std::string::npos) << l;
  auto ordre = Lignes("SELECT CODE FROM ARTICLE ORDER BY CODE LIMIT 3");
  EXPECT_EQ(ordre, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(SqlAnalyse, ACompositeKeyServesItsFirstPart) {
  Analyse("C:\\QSF\\CMD.KVD",
          "analysis CMD\nfile LIGNE prefix LI\nitem CMD type 5 size 4\nitem NUM type 3 size 2\n"
          "item REF type 2 size 11\nitem LIB type 2 size 11\nkey CMDNUM parts CMD,NUM unique\nkey REFLIB parts REF,LIB dup\n");
  ASSERT_EQ(Ouvre("CMD"), 0);
  Ok(3, {T("LIGNE")});
  for (int i = 0; i < 1000; ++i) {
    FixeLong("LI", "CMD", (i * 37) % 100);
    std::int16_t num = static_cast<std::int16_t>(i);
    std::memcpy(Donnee("LI", "NUM"), &num, 2);
    FixeTexte("LI", "REF", "R" + std::to_string(i % 50));
    FixeTexte("LI", "LIB", "L" + std::to_string(i));
    Ok(1, {T("LIGNE")});
  }
  ASSERT_EQ(N(OD_CONNECT, {T("C:CMD"), T(""), T("")}), -1) << S(18);
  for (const char* where : {"CMD = 7", "CMD BETWEEN 10 AND 12", "REF = 'R7'"}) {
    std::string plein = std::string("+") + where;
    std::int64_t avant = Lectures();
    auto parCle = Lignes(std::string("SELECT NUM FROM LIGNE WHERE ") + where + " ORDER BY NUM");
    std::int64_t lues = Lectures() - avant;
    auto parTout = Lignes("SELECT NUM FROM LIGNE WHERE " + plein + " ORDER BY NUM");
    EXPECT_EQ(parCle, parTout) << where;
    EXPECT_FALSE(parCle.empty()) << where;
    // The rows and the entries the walk passes before it stops (at most the
    // prefixes "R7x" of a text part, and one entry past the range).
    EXPECT_LE(lues, static_cast<std::int64_t>(parCle.size()) + 21) << where;
  }
}

TEST_F(SqlAnalyse, JoinsAndAggregatesAreSqlitesOwn) {
  Stock(300);
  Connecte();
  // Expected by hand: code c in family c % 10 + 1, quantity c % 1000 - 500.
  std::map<int, std::pair<int, long>> attendu;
  for (int c = 1; c <= 300; ++c) {
    auto& a = attendu[c % 10 + 1];
    ++a.first;
    a.second += c % 1000 - 500;
  }
  auto l = Lignes(
      "SELECT F.NUM, F.LIBELLE, COUNT(*), SUM(A.QTE) FROM ARTICLE A JOIN FAMILLE F ON F.NUM = A.FAM "
      "GROUP BY F.NUM ORDER BY F.NUM");
  ASSERT_EQ(l.size(), 10u);
  for (const auto& line : l) {
    auto c = Coupe(line);
    int f = std::atoi(c[0].c_str());
    EXPECT_EQ(c[1], "Famille " + c[0]);
    EXPECT_EQ(std::atoi(c[2].c_str()), attendu[f].first) << line;
    EXPECT_EQ(std::atol(c[3].c_str()), attendu[f].second) << line;
  }
  // Two cursors on one file do not share the engine's position.
  EXPECT_EQ(Lignes("SELECT COUNT(*) FROM FAMILLE a, FAMILLE b WHERE a.NUM < b.NUM"), (std::vector<std::string>{"45"}));
  EXPECT_EQ(Lignes("SELECT COUNT(*) FROM ARTICLE a JOIN ARTICLE b ON b.CODE = a.CODE + 1"),
            (std::vector<std::string>{"299"}));
  EXPECT_EQ(Lignes("SELECT MIN(PRIX), MAX(PRIX), COUNT(DISTINCT FAM) FROM ARTICLE"),
            (std::vector<std::string>{"0.25\t75.0\t10"}));
}

TEST_F(SqlAnalyse, AMemoItemIsItsText) {
  Prepare();
  auto note = [&](const std::string& t) {
    std::uint16_t old = 0;
    std::memcpy(&old, Donnee("CL", "NOTE"), 2);
    if (old) vWrLibereChaine(old);
    std::uint16_t h = hWrNouvelleChaine(t.data(), static_cast<std::uint16_t>(t.size()), 0);
    vWrAdopteChaine(h);
    std::memcpy(Donnee("CL", "NOTE"), &h, 2);
  };
  note("bon client");
  Client(1, "MARTIN");
  note("");
  Client(2, "DUPONT");
  note(std::string(3000, 'x'));
  Client(3, "DURAND");
  ASSERT_EQ(N(OD_CONNECT, {T("C:GESTION"), T(""), T("")}), -1) << S(18);
  EXPECT_EQ(Lignes("SELECT CODE, NOM, NOTE FROM CLIENT ORDER BY CODE"),
            (std::vector<std::string>{"1\tMARTIN\tbon client", "2\tDUPONT\t", "3\tDURAND\t" + std::string(3000, 'x')}));
  // The same item of the current record, as a text and set from one.
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(S(35, {T("CLIENT"), I16(3)}), "bon client");
  EXPECT_EQ(N(45, {T("CLIENT"), I16(3), T("tr\xE8s bon client")}), 1);
  Ok(4, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Lignes("SELECT NOTE FROM CLIENT WHERE CODE = 1"), (std::vector<std::string>{"tr\xE8s bon client"}));
}

TEST_F(SqlAnalyse, RequestsByNameAndTheirColumns) {
  Stock(20);
  ASSERT_EQ(N(CONNECTE, {T("C:STOCK"), T(""), T("")}), 1) << VarTexte("MesErreur");
  ASSERT_EQ(N(EXEC, {T("SELECT NUM, LIBELLE FROM FAMILLE WHERE NUM > 7 ORDER BY NUM"), T("fam")}), 1);
  ASSERT_EQ(N(PREMIER, {T("fam")}), 1);
  EXPECT_EQ(S(COL, {T("fam"), I32(2)}), "Famille 8");
  ASSERT_EQ(N(SUIVANT, {T("fam")}), 1);
  EXPECT_EQ(S(COL, {T("fam"), I32(1)}), "9");
  ASSERT_EQ(N(INFO, {T("fam")}), 1);
  WR_RefVariable ref{};
  ASSERT_EQ(nSQL_ResoutVariable("SQL", "NbLig", &ref), 1);
  std::int32_t nb = 0;
  std::memcpy(&nb, win::PtrFromFar(ref.pAdresse, 4), 4);
  EXPECT_EQ(nb, 3);
  ASSERT_EQ(nSQL_ResoutVariable("SQL", "TitreCol", &ref), 1);
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(ref.pAdresse + ref.wLongueur, ref.wLongueur)), "LIBELLE");
  std::int32_t stmt = N(OD_EXEC, {I32(-1), T("SELECT LIBELLE, NUM FROM FAMILLE WHERE NUM = 4")});
  EXPECT_EQ(S(OD_COLNAME, {I32(stmt), I32(2)}), "NUM");
  ASSERT_EQ(N(OD_FETCH, {I32(stmt)}), 0);
  EXPECT_EQ(S(OD_VALCHAR, {I32(stmt), I32(1)}), "Famille 4");
  EXPECT_EQ(N(OD_FETCH, {I32(stmt)}), 1);
  // The lists of an analysis connection: its files and a file's items.
  EXPECT_EQ(S(OD_TABLE, {I32(-1), I16(0)}), "AR\r\nFA");
  EXPECT_EQ(S(OD_TABLE, {I32(-1)}), "AR\t\t\t\r\nFA\t\t\t");
  EXPECT_EQ(S(OD_COLUMN, {I32(-1), T("FAMILLE"), I16(0)}), "NUM\r\nLIBELLE");
  EXPECT_EQ(S(OD_COLUMN, {I32(-1), T("FAMILLE")}), "NUM\tN\t12\t4\t\r\nLIBELLE\tT\t9\t21\t");
}

TEST_F(SqlAnalyse, ErrorsCarryTheirStateAndText) {
  Stock(5);
  ASSERT_EQ(N(CONNECTE, {T("C:STOCK"), T(""), T("")}), 1);
  struct Cas {
    const char* requete;
    const char* etat;
    const char* texte;
  };
  const Cas cas[] = {
      {"SELEKT * FROM ARTICLE", "42000", "syntax error"},
      {"SELECT * FROM CLIENT", "42S02", "no such table: CLIENT"},
      {"SELECT PRENOM FROM ARTICLE", "42S22", "no such column: PRENOM"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(N(EXEC, {T(c.requete), T("r")}), 0) << c.requete;
    ASSERT_EQ(N(INFO), 1);
    EXPECT_EQ(VarTexte("Erreur"), c.etat) << c.requete;
    EXPECT_NE(VarTexte("MesErreur").find(c.texte), std::string::npos) << VarTexte("MesErreur");
    EXPECT_EQ(S(17), c.etat);
  }
  // No query makes or writes a file beside the analysis.
  const std::string fichier = root_ + "/drive_c/copie.db";
  for (std::string q : {"ATTACH DATABASE '" + fichier + "' AS copie", "VACUUM INTO '" + fichier + "'"}) {
    EXPECT_EQ(N(EXEC, {T(q)}), 0) << q;
    EXPECT_FALSE(std::filesystem::exists(fichier)) << q;
  }
  // A good query clears the error.
  EXPECT_EQ(N(EXEC, {T("SELECT COUNT(*) FROM ARTICLE"), T("r")}), 1);
  EXPECT_EQ(S(17), "");
  // An analysis that is not there: the connection fails with the opening's text.
  EXPECT_EQ(N(CONNECTE, {T("C:ABSENTE"), T(""), T("")}), 0);
  EXPECT_EQ(S(17), "08001");
  EXPECT_NE(S(18).find("KVD n'a pas \xE9t\xE9 trouv\xE9"), std::string::npos) << S(18);
  EXPECT_EQ(N(OD_CONNECT, {T("C:ABSENTE"), T(""), T("")}), 0);
}

TEST_F(SqlAnalyse, AFileNotCreatedIsAnErrorOfTheQuery) {
  Analyse("C:\\QSF\\STOCK.KVD", kStock);
  ASSERT_EQ(N(CONNECTE, {T("C:STOCK"), T(""), T("")}), 1) << S(18);
  EXPECT_EQ(N(EXEC, {T("SELECT COUNT(*) FROM ARTICLE")}), 0);
  EXPECT_EQ(S(17), "HY000");
  EXPECT_NE(S(18).find("ARTICLE"), std::string::npos) << S(18);
  // Created, it is held locked by the program until it is closed; then the
  // same table reads it.
  Ok(3, {T("ARTICLE")});
  EXPECT_EQ(N(EXEC, {T("SELECT COUNT(*) FROM ARTICLE")}), 0);
  std::string bloque = S(18);
  Ok(5, {T("ARTICLE")});
  EXPECT_EQ(Lignes("SELECT COUNT(*) FROM ARTICLE"), (std::vector<std::string>{"0"})) << bloque;
}

TEST_F(SqlAnalyse, TheAnalysisPasswordReachesTheLibraryQuoted) {
  // A quote in the password stays inside the library's literal.
  Analyse("C:\\QSF\\PRIVEE.KVD",
          "analysis PRIVEE password \"l'as\"\nfile SECRET prefix SE\nitem NUM type 5 size 4 unique\n");
  EXPECT_EQ(N(CONNECTE, {T("C:PRIVEE"), T(""), T("faux")}), 0);
  ASSERT_EQ(N(CONNECTE, {T("C:PRIVEE"), T(""), T("l'as")}), 1) << S(18);
  // The library read the analysis: its file is a table.
  ASSERT_EQ(N(EXEC, {T("SELECT name FROM sqlite_temp_master WHERE type = 'table'"), T("r")}), 1) << S(18);
  ASSERT_EQ(N(PREMIER, {T("r")}), 1);
  EXPECT_EQ(S(COL, {T("r"), I32(1)}), "SECRET");
}

TEST_F(SqlAnalyse, AMissingSqlLibraryIsReportedOnce) {
  Stock(1);
  // The client's module table names a library that is not there.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, sizeof(INS_TableVersions) + 4 * sizeof(INS_LigneVersion));
  auto* t = static_cast<INS_TableVersions*>(win::GlobalLock(h));
  auto* rows = reinterpret_cast<INS_LigneVersion*>(t + 1);
  const char* noms[4] = {"KVEXE416.DLL", "KVQF416.DLL", "KVDB416.DLL", "KVSQLXX.DLL"};
  for (int i = 0; i < 4; ++i) std::strcpy(rows[i].szNom, noms[i]);
  t->lpLignes = win::FarFromPtr(rows);
  t->nMax = 3;
  vINS_FixeTableVersions(t);
  std::size_t boites = Boites().size();
  // The report is a run-time error, which ends the statement; the next
  // connection fails without a new report.
  EXPECT_TRUE(F(CONNECTE, {T("C:STOCK"), T(""), T("")}).trap);
  Res r = F(OD_CONNECT, {T("C:STOCK"), T(""), T("")});
  EXPECT_FALSE(r.trap);
  EXPECT_EQ(r.n, 0);
  EXPECT_EQ(S(17), "IM003");
  ASSERT_EQ(Boites().size(), boites + 1);
  EXPECT_NE(Boites().back().find("Le fichier KVSQL4xx.DLL n'a pas \xE9t\xE9 trouv\xE9"), std::string::npos)
      << Boites().back();
  vINS_FixeTableVersions(nullptr);
  win::GlobalFree(h);
}

TEST_F(SqlAnalyse, AProgramQueriesAnAnalysis) {
  Stock(50);
  std::uint16_t err = Programme(R"(
module PROG
var SQL.NbLig long flags=ext
code
 PUSHSTR "C:STOCK"
 PUSHSTR ""
 PUSHSTR ""
 CALLBI 0x431 3
 PUSHSTR "SELECT CODE FROM ARTICLE WHERE FAM = 3"
 PUSHSTR "r"
 CALLBI 0x42F 2
 PUSHSTR "R"
 CALLBI 0x435 1
 PUSHVAL SQL.NbLig
 SETRES
 RET
end
)");
  ASSERT_EQ(err, 0);
  EXPECT_EQ(pWrResultat()->v.l, 5);
}

// ---- the analysis query statements ----

constexpr std::uint8_t OUVRE = 31, FERME = 38, LISTEANALYSE = 41, LISTEFICHIER = 42, LISTERUBRIQUE = 43,
                       LISTECLE = 44, RECUPERE = 35, RECUPERETOUT = 39, VERS = 45;

TEST_F(SqlAnalyse, TheStatementsOpenListAndClose) {
  // A second drive, D.
  ASSERT_TRUE(kvtest::WriteFile(root_ + "/session.ini", "[Drives]\nC=drive_c\nD=drive_d\n"));
  std::filesystem::create_directories(root_ + "/drive_d");
  win::session::Open(root_.c_str());
  Analyse("C:\\QSF\\STOCK.KVD", kStock);
  Analyse("C:\\QSF\\VIEILLE.KVD", "analysis VIEILLE version 2\nfile A prefix AA\nitem X type 5 size 4\n");
  Analyse("D:\\QSF\\AUTRE.KVD", "analysis AUTRE\nfile B prefix BB\nitem Y type 5 size 4\n");
  // Without an open analysis: a temporary binding, the context's absence kept.
  EXPECT_EQ(S(LISTEFICHIER, {T("STOCK"), I16(0)}), "AR\r\nFA");
  EXPECT_EQ(S(LISTEFICHIER, {T("C:STOCK")}), "AR\tARTICLE\tArticles\t\t\r\nFA\tFAMILLE\tFamilles\t\t");
  EXPECT_EQ(S(LISTERUBRIQUE, {T("FAMILLE"), T("STOCK"), I16(0)}), "NUM\r\nLIBELLE");
  EXPECT_EQ(Ctx(), nullptr);
  // The analyses of the drives, the current drive first; version 2 left out.
  EXPECT_EQ(S(LISTEANALYSE), "C:STOCK\r\nD:AUTRE");
  ASSERT_EQ(win::dos::SetCurrentDrive(3), 0);
  EXPECT_EQ(S(LISTEANALYSE), "D:AUTRE\r\nC:STOCK");
  EXPECT_NE(S(LISTESOURCE).find("D:AUTRE\r\nC:STOCK"), std::string::npos);
  ASSERT_EQ(win::dos::SetCurrentDrive(2), 0);
  // Opening: a name too long, one not found, then STOCK.
  EXPECT_EQ(N(OUVRE, {T("C:ABCDEFGHIJ")}), 1);
  EXPECT_EQ(N(OUVRE, {T("C:ABSENTE")}), 4);
  ASSERT_EQ(N(OUVRE, {T("C:STOCK"), T("")}), 0);
  EXPECT_EQ(S(LISTERUBRIQUE, {T("ARTICLE")}),
            "CODE\tN\t5\t4\t1\t\r\nNOM\tT\t2\t21\t1\t\r\nQTE\tN\t3\t2\t1\t\r\nPRIX\tN\t7\t8\t1\t\r\n"
            "FAM\tN\t5\t4\t1\t\r\nNOTES\tN\t3\t2\t5\t");
  EXPECT_EQ(S(LISTECLE, {T("ARTICLE"), I16(0)}), "CODE\r\nNOM\r\nQTE\r\nFAM");
  const std::string cles = "CODE\tN\t4\tCODE\t1\t\r\nNOM\tT\t20\tNOM\t0\t\r\n";
  EXPECT_EQ(S(LISTECLE, {T("ARTICLE")}).substr(0, cles.size()), cles);
  ASSERT_NE(Ctx(), nullptr);
  EXPECT_EQ(N(FERME), 1);
  EXPECT_EQ(Ctx(), nullptr);
}

TEST_F(SqlAnalyse, ItemsOfTheCurrentRecordAsTexts) {
  Stock(3);
  Ok(10, {T("ARTICLE"), I32(2)});
  std::int32_t code = Long("AR", "CODE");
  EXPECT_EQ(S(RECUPERE, {T("ARTICLE"), I16(1)}), std::to_string(code));
  EXPECT_EQ(S(RECUPERE, {T("ARTICLE"), I16(2)}), Texte("AR", "NOM"));
  // Beyond the items: nothing.
  EXPECT_EQ(S(RECUPERE, {T("ARTICLE"), I16(7)}), "");
  // Five elements, two pieces: two set, three cleared.
  EXPECT_EQ(N(VERS, {T("ARTICLE"), I16(6), T("12\t-3")}), 1);
  std::int16_t notes[5];
  std::memcpy(notes, Donnee("AR", "NOTES"), sizeof notes);
  EXPECT_EQ(std::vector<std::int16_t>(notes, notes + 5), (std::vector<std::int16_t>{12, -3, 0, 0, 0}));
  EXPECT_EQ(S(RECUPERE, {T("ARTICLE"), I16(6)}), "12\t-3\t0\t0\t0");
  EXPECT_EQ(N(VERS, {T("ARTICLE"), I16(2), T("Nouveau nom")}), 1);
  EXPECT_EQ(Texte("AR", "NOM"), "Nouveau nom");
  auto tout = Coupe(S(RECUPERETOUT, {T("ARTICLE")}));
  ASSERT_EQ(tout.size(), 10u);
  EXPECT_EQ(tout[1], "Nouveau nom");
  EXPECT_EQ(tout[5], "12");
  // The older statements beep and answer a fixed value.
  win::DWORD bips = win::MessageBeepCount();
  EXPECT_EQ(N(33, {T("x")}), 1);
  EXPECT_EQ(N(40), 0);
  EXPECT_EQ(S(46, {I16(1)}), "");
  EXPECT_EQ(win::MessageBeepCount(), bips + 3);
}

}  // namespace
}  // namespace qfdt
