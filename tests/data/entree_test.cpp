// The entry: statements without analysis, argument errors, the analysis
// opening by each search path, and the h. variables.
#include "qftest.h"

#include "core/fic.h"
#include "core/mtf.h"
#include "lib/container.h"

#include "support.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/profile.h"

namespace qfdt {
namespace {

using kv::H;

TEST_F(QfTest, WithoutAnAnalysisEveryStatementIsRefused) {
  Reponse r = Appel(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.status, 32);
}

TEST_F(QfTest, ArgumentErrors) {
  Prepare();
  struct Cas {
    std::uint8_t index;
    std::vector<Arg> args;
    std::int16_t kind;
  } cas[] = {
      {0, {}, 4},
      {112, {}, 4},
      {10, {T("CLIENT")}, 5},                      // HLit wants a record number
      {10, {T("CLIENT"), T("1")}, 6},              // ... of a numeric type
      {10, {I16(3), I32(1)}, 6},                   // a file is a text
      {7, {T("X")}, 5},                            // QfTermine takes nothing
      {17, {T("CLIENT"), T("CODE")}, 5},           // a search wants its value
      {17, {T("CLIENT"), T("CODE"), T(std::string(101, 'x'))}, 6},  // at most 101 bytes
      {23, {T("CLIENT"), T(std::string(21, 'p'))}, 6},  // password of 20 at most
      {56, {I16(1), I16(1)}, 5},
      {27, {T("1")}, 6},
      {99, {T("F")}, 5},
      {99, {T("F"), T("K"), T(""), T("1")}, 6},     // the duplicates flag is a number
      {98, {T("F"), T("X,E"), T("2")}, 6},
      {26, {T("CLIENT"), T("NOM"), T("X")}, 5},      // HReplace wants a record number
      {26, {T("CLIENT"), T("NOM"), T("X"), T("1")}, 6},
      {26, {T("CLIENT"), T("NOM"), T("X"), I32(1), T(std::string(101, 'y'))}, 6},
      {26, {T("CLIENT"), T("NOM"), T("X"), R8(4.0e17)}, 6},  // beyond a long
      {10, {T("CLIENT"), R8(-3.0e9)}, 6},
      {31, {T("CLIENT")}, 5},                        // HValCle wants its answer's place
      {32, {I16(1), I16(1)}, 6},                     // a conversion answers in a text
      {105, {T("CLIENT"), T("CODE")}, 5},            // a filter wants its bounds
      {65, {}, 5},
      {59, {I16(1)}, 5},
  };
  for (const Cas& c : cas) {
    Reponse r = Appel(c.index, c.args);
    EXPECT_EQ(r.kind, c.kind) << int(c.index);
    EXPECT_EQ(r.status, 0) << int(c.index);
  }
}

TEST_F(QfTest, RecordNumbersOfEveryNumericTypeAreConverted) {
  Prepare();
  Client(7, "DUPONT");
  Client(8, "DURAND");
  for (const Arg& n : {I16(2), I32(2), R8(2.0)}) {
    FixeTexte("CL", "NOM", "");
    Ok(10, {T("CLIENT"), n});
    EXPECT_EQ(Texte("CL", "NOM"), "DURAND");
    EXPECT_EQ(H().NumEnr, 2);
  }
}

TEST_F(QfTest, TheAnalysisIsFoundByEachSearchPath) {
  struct Cas {
    const char* path;   // where the analysis lies
    const char* name;   // as the project names it
    std::int16_t result;
    const char* version = "";  // the analysis's format, when not the current one
  } cas[] = {
      // The older formats are refused (the project start shows 3893).
      {"C:\\QSF\\GESTION.KVD", "GESTION", 5, " version 1"},
      {"C:\\QSF\\GESTION.KVD", "GESTION", 5, " version 2"},
      {"C:\\QSF\\GESTION.KVD", "GESTION", 0, " version 3"},
      {"C:\\GESTION.KVD", "GESTION", 0},       // the current folder
      {"C:\\QSF\\GESTION.KVD", "GESTION", 0},  // QSF on the current drive
      {"D:\\QSF\\GESTION.KVD", "GESTION", 0},  // QSF on the next drive that holds it
      {"D:\\QSF\\GESTION.KVD", "D:GESTION", 0},
      {"C:\\GESTION.KVD", "D:GESTION", 4},     // a drive letter skips the current folder
      {"C:\\QSF\\AUTRE.KVD", "GESTION", 4},
  };
  for (const Cas& c : cas) {
    kvtest::FreshSession("[Drives]\nC=drive_c\nD=drive_d\n");
    kv::vQF_InitGlue();
    std::string text = kGestion;
    text.insert(text.find('\n', 1), c.version);
    Analyse(c.path, text);
    EXPECT_EQ(Ouvre(c.name), c.result) << c.path << " " << c.name << c.version;
    if (c.result == 5) {
      EXPECT_EQ(kv::Ctx(), nullptr);
    }
    if (c.result == 0) {
      EXPECT_EQ(std::string(kv::Ctx()->stReference.szChemin), c.path);
    }
    kv::vQF_Termine();
  }
}

TEST_F(QfTest, AnOpenAnalysisStaysOpenForItsOwnNameAndABadName) {
  Analyse("C:\\QSF\\GESTION.KVD");
  ASSERT_EQ(Ouvre(), 0);
  Ok(3, {T("CLIENT")});
  Client(1, "MARTIN");
  kv::QF_Contexte* c = kv::Ctx();
  EXPECT_EQ(Ouvre("gestion"), 0);
  EXPECT_EQ(kv::Ctx(), c);
  // A name too long is refused before anything is closed.
  EXPECT_EQ(Ouvre("BEAUCOUPTROPLONG"), 1);
  ASSERT_EQ(kv::Ctx(), c);
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_EQ(Texte("CL", "NOM"), "MARTIN");
  EXPECT_EQ(Ouvre("ABSENTE"), 4);
  EXPECT_EQ(kv::Ctx(), nullptr);
  // No second engine is ever bound: the older formats are refused.
  EXPECT_EQ(kv::bQF_SecondMoteur(), 0);
}

TEST(HNames, TheTableOfTheSixtyFourNamesAndItsLookUp) {
  EXPECT_STREQ(kv::pszQF_NomVariableH(1), "h.NbSup");
  EXPECT_STREQ(kv::pszQF_NomVariableH(2), "h.NbDel");
  EXPECT_STREQ(kv::pszQF_NomVariableH(33), "h.Erreur");
  EXPECT_STREQ(kv::pszQF_NomVariableH(64), "h.FileName");
  EXPECT_EQ(kv::pszQF_NomVariableH(0), nullptr);
  EXPECT_EQ(kv::pszQF_NomVariableH(65), nullptr);
  for (std::int16_t i = 1; i <= 64; ++i) {
    std::string n = kv::pszQF_NomVariableH(i);
    // A name both languages spell alike is found as the French one.
    std::int16_t attendu = i % 2 == 0 && n == kv::pszQF_NomVariableH(i - 1) ? std::int16_t(i - 1) : i;
    EXPECT_EQ(kv::nQF_IndiceVariableH(n.c_str()), attendu) << n;
  }
  EXPECT_EQ(kv::nQF_IndiceVariableH("H.INTEGRIT\xC9"), 59);
  EXPECT_EQ(kv::nQF_IndiceVariableH("H.error"), 34);
  for (const char* faux : {"h.", "Erreur", "x.Erreur", "h.Inconnu", "hErreur", ""})
    EXPECT_EQ(kv::nQF_IndiceVariableH(faux), 0) << faux;
}

TEST_F(QfTest, HVariablesResolveByEitherNameAndAccentsFold) {
  Prepare();
  void* erreur = Donnee("h", "Erreur");
  ASSERT_NE(erreur, nullptr);
  EXPECT_EQ(Donnee("H", "ERROR"), erreur);
  EXPECT_EQ(Donnee("h", "erreur"), erreur);
  EXPECT_EQ(Donnee("h", "Integrit\xE9"), Donnee("H", "INTEGRITE"));
  EXPECT_EQ(Donnee("h", "INTEGRIT\xC9"), Donnee("H", "INTEGRITE"));
  EXPECT_NE(Donnee("HCL", "PASSE"), nullptr);
  EXPECT_EQ(Donnee("CL", "NOMTROPLONGX"), nullptr);
  EXPECT_EQ(Donnee("CL", "INCONNU"), nullptr);
  EXPECT_EQ(Donnee("CLIENT", "NOM"), Donnee("CL", "NOM"));
}

TEST_F(QfTest, AGraveErrorIsNamedByTheFrenchNameOfTheStatement) {
  Prepare();
  // An unknown file: the statement fails with the engine's text.
  Reponse r = Appel(10, {T("NULLE"), I32(1)});
  EXPECT_EQ(r.kind, 7);
  EXPECT_EQ(r.status, 32);
  EXPECT_EQ(H().Erreur, 18);
  EXPECT_NE(std::string(kv::pszQF_TexteErreur()), "");
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

using kv::H;

TEST_F(QfTest, TextsOfAnExchangeFileFollowTheSignificantBlanks) {
  // Zero-terminated texts (language 2) in a file with an exchange size;
  // the text's zero lies on the byte after it.
  Analyse("C:\\QSF\\ECH.KVD", "analysis ECH language 2\nfile TEXTE prefix TX exchange 28\n"
          "item CODE type 5 size 4 unique\nitem NOM type 10 size 20 dup\nitem FIN type 4 size 1\n");
  ASSERT_EQ(Ouvre("ECH"), 0);
  EXPECT_EQ(kv::bQF_EspaceSignificatif(), 1);
  Ok(3, {T("TEXTE")});
  FixeLong("TX", "CODE", 1);
  FixeTexte("TX", "NOM", "AB");
  Ok(1, {T("TEXTE")});
  EXPECT_EQ(Texte("TX", "NOM"), "AB" + std::string(18, ' '));  // padded to its length
  kv::vQF_FixeEspaceSignificatif(0);
  Ok(10, {T("TEXTE"), I32(1)});
  EXPECT_EQ(Texte("TX", "NOM"), "AB");
  kv::vQF_FixeEspaceSignificatif(1);
  Ok(10, {T("TEXTE"), I32(1)});
  EXPECT_EQ(Texte("TX", "NOM"), "AB" + std::string(18, ' '));
}

TEST_F(QfTest, TheFileTablesReadTheStateOfAFile) {
  Prepare();
  Client(1, "MARTIN");
  Ok(15, {T("CLIENT"), T("NOM")});
  EXPECT_EQ(kv::bQF_EnDehors("CLIENT"), 0);
  EXPECT_EQ(kv::lQF_NumEnrCourant("CLIENT"), 1);
  char key[11];
  EXPECT_EQ(kv::nQF_NomCleCourante("CLIENT", key), 0);
  EXPECT_STREQ(key, "NOM");
  win::FARPTR buffer = 0;
  std::uint16_t size = 0;
  EXPECT_TRUE(kv::bQF_BufferEnregistrement("CLIENT", &buffer, &size));
  EXPECT_EQ(win::PtrFromFar(buffer, size), Donnee("CL", "CODE") ? static_cast<char*>(Donnee("CL", "CODE")) - 1 : nullptr);
  EXPECT_EQ(kv::bQF_EnDehors("AUCUN"), 1);
  kv::WR_RefVariable r{};
  std::vector<std::string> items;
  for (std::int16_t k = kv::nQF_PremiereRubrique("CLIENT", &r); k == 0; k = kv::nQF_RubriqueSuivante(&r))
    items.push_back(std::to_string(r.bType));
  EXPECT_EQ(items, (std::vector<std::string>{"5", "15", "12"}));
  EXPECT_EQ(kv::nQF_PremiereRubrique("AUCUN", &r), 4);
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

TEST_F(QfTest, AnAnalysisInTheDefaultLibraryComesBeforeTheCurrentFolder) {
  Analyse("C:\\LIB\\GESTION.KVD");
  // Another analysis of that name in the current folder, with other files.
  Analyse("C:\\GESTION.KVD", "analysis GESTION\nfile AUTRE prefix AU\nitem X type 5 size 4 unique\n");
  ASSERT_EQ(kvfix::PackFiles({root_ + "/drive_c/LIB/GESTION.KVD"}, root_ + "/drive_c/APPLI.KVB", 0), "");
  kv::bMTF_InitFichiers("KVEXE416");
  kv::FIC_Handle lib = -1;
  ASSERT_TRUE(kv::bMTF_OuvreExistant("C:\\APPLI.KVB", &lib, 0));
  ASSERT_EQ(Ouvre(), 0);
  EXPECT_EQ(std::string(kv::Ctx()->stReference.szChemin), "C:\\APPLI.KVB");
  const std::uint32_t base = kv::Ctx()->stReference.dwBase;  // a packed field
  EXPECT_NE(base, 0u);
  Ok(3, {T("CLIENT")});
  EXPECT_EQ(Appel(3, {T("AUTRE")}).kind, 7);  // not a file of the library's analysis
  kv::vQF_Termine();
  kv::bMTF_Ferme(lib);
  kv::vMTF_FinFichiers();
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

TEST_F(QfTest, YieldingDuringLockRetriesFollowsWinIni) {
  Analyse("C:\\QSF\\GESTION.KVD");
  struct Cas {
    const char* value;
    bool on;
  } cas[] = {{nullptr, false}, {"NO", false}, {"Non", false}, {"OUI", true}, {"YES", true}, {"1", true}, {"non", true}};
  for (const Cas& c : cas) {
    win::WriteProfileString("DURAREDAZ", "YIELDOK", c.value);
    ASSERT_EQ(Ouvre(), 0);
    EXPECT_EQ(kv::G().bCede != 0, c.on) << (c.value ? c.value : "(none)");
    kv::vQF_Termine();
  }
}

}  // namespace
}  // namespace qfdt

namespace qfdt {
namespace {

TEST_F(QfTest, AnAnalysisWithAPasswordOpensOnlyWithIt) {
  Analyse("C:\\QSF\\CLOS.KVD", "analysis CLOS password SESAME\nfile F prefix FF\nitem K type 5 size 4 unique\n");
  EXPECT_EQ(kv::nQF_OuvreAnalyse("CLOS", "FAUX"), 4);
  EXPECT_EQ(kv::Ctx(), nullptr);
  EXPECT_EQ(kv::nQF_OuvreAnalyse("CLOS", "SESAME"), 0);
}

}  // namespace
}  // namespace qfdt
