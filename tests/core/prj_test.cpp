// Project loading through a registered client: a project built by the
// fixture toolkit, its modules and procedures found by name, the failure
// codes and messages, damaged files, and the language of the messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client.h"
#include "controls/masque/msq_format.h"
#include "lib/container.h"
#include "core/dosprim.h"
#include "core/loc.h"
#include "core/msg.h"
#include "core/prj.h"
#include "lib/msglib.h"
#include "lib/project.h"
#include "lib/style.h"
#include "vazovar/sty.h"
#include "support.h"
#include "win/dos.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace {

using kvtest::Client;

// Builds project and module files on a simulated C: drive, opens them through a registered client
// and checks what the runtime then holds: the project record, the sorted procedure lists, the
// messages, the style sheet and the source references. The fixture makes a fresh session for each
// test, a test writes its files with Projet, and Demarre then registers the client and moves to
// another drive. From there the tests open, load, look up, unload and close, and compare the
// return codes, the profile keys and the message box journal. Several of them also check that the
// current folder is given back, on failure as on success.
std::string Courant() {
  char d[261] = {};
  kv::bDOS_GetCurDir(0, d, sizeof d);
  return d;
}

// A missing key reads as an empty string, so a test that expects a file name also proves that the
// key was written.
std::string Profil(const char* key) {
  char v[261];
  win::GetProfileString("KORVAN", key, "", v, sizeof v);
  return v;
}

const char* Texte(const std::uint8_t* p, std::uint32_t off) { return reinterpret_cast<const char*>(p + off); }

// Copied byte by byte because a word in the record may lie at an odd offset, where a direct read
// through a cast pointer would not be valid.
std::uint16_t Mot(const std::uint8_t* p, std::uint32_t off) {
  std::uint16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}

// Fixtures are written before the client registers (the builder starts the
// file and object services for itself).
class Projets : public testing::Test {
 protected:
  // Clients of an earlier test are ended before the session is replaced, and the journal is
  // emptied last, so that a later check for no message box counts only the boxes of this test.
  void SetUp() override {
    kvtest::EndAllClients();
    root_ = kvtest::FreshSession("[Drives]\r\nC=drive_c\r\nD=drive_d\r\n[Windows]\r\nDirectory=C:\\WINDOWS\r\n");
    for (const char* d : {"APPS", "LIB", "WORK"}) std::filesystem::create_directories(root_ + "/drive_c/" + d);
    std::filesystem::create_directories(root_ + "/drive_d/WORK");
    win::MsgBoxClearJournal();
  }
  void TearDown() override { kvtest::EndAllClients(); }

  // A failed ASSERT leaves only this helper, not the test that called it; the test would go on and
  // fail later at the opening.
  void Projet(const std::string& dos, const std::string& description) {
    kvfix::ProjectDescription desc;
    ASSERT_EQ(kvfix::ParseProjectDescription(description, &desc), "");
    ASSERT_EQ(kvfix::MakeProject(dos, desc), "");
  }
  // Registers the client and makes D:\WORK current (projects are on C:).
  void Demarre() {
    // Call this after the project files are written. Starting on D: while the projects lie on C:
    // means that an opening has to give back both a drive and a folder, which Courant then shows.
    client_ = std::make_unique<Client>("APP");
    ASSERT_EQ(client_->Register(), 1);
    ASSERT_TRUE(kv::bFIC_ChangeRepertoire(TRAVAIL));
  }
  static constexpr const char* TRAVAIL = "D:\\WORK";
  std::string root_;
  std::unique_ptr<Client> client_;
};

// CALCUL exists twice, in the project with two code bytes and in the module MAIN with none, so the
// size of what a lookup finds tells which one was chosen. Total is in mixed case to exercise the
// search by name.
constexpr const char* APPLI =
    "window ACCUEIL\n"
    "analysis GESTION\n"
    "lock 1\n"
    "integrity 1\n"
    "message Bonjour\n"
    "procedure CALCUL 01 02\n"
    "procedure Total\n"
    "module MAIN.KVW OUVRIR FERMER CALCUL\n";

TEST_F(Projets, ABuiltProjectLoadsAndItsProceduresAreFoundByName) {
  Projet("C:\\APPS\\APPLI.KVP", APPLI);
  ASSERT_EQ(kvfix::MakeModuleFile("C:\\LIB\\PROCS.KVW", {"CALC1", "CALC2"}), "");
  Demarre();
  kv::PRJ_Analyse out{};
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, &out), 0);
  EXPECT_EQ(Courant(), TRAVAIL);  // the drive and folder are given back
  EXPECT_STREQ(out.szNom, "GESTION");
  EXPECT_EQ(out.wBlocage, 2);  // personal
  EXPECT_EQ(out.bIntegrite, 1);
  EXPECT_EQ(out.bDoublons, 0);
  const std::uint8_t* p = kv::pstPRJ_Projet();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(Texte(p, kv::PRJ::NOM), "APPLI");
  EXPECT_STREQ(Texte(p, kv::PRJ::REPERTOIRE), "C:\\APPS");
  EXPECT_STREQ(Texte(p, kv::PRJ::CHEMIN), "C:\\APPS\\APPLI.KVP");
  char fenetre[8];
  ASSERT_TRUE(kv::bPRJ_NomFenetreDepart(fenetre, sizeof fenetre));
  EXPECT_STREQ(fenetre, "ACCUEIL");
  // Four bytes hold three letters and the closing zero; the call still reports success when it
  // cuts the name.
  char court[4];
  ASSERT_TRUE(kv::bPRJ_NomFenetreDepart(court, sizeof court));
  EXPECT_STREQ(court, "ACC");  // cut inside the buffer

  // The global procedures through the sorted list, in any letter case.
  std::uint32_t taille = 0;
  auto* calcul = static_cast<const std::uint8_t*>(kv::pstLOC_ChercheProcedure("calcul", &taille));
  ASSERT_NE(calcul, nullptr);
  EXPECT_EQ(taille, 48u + 2);  // the header, the skipped word and two code bytes
  EXPECT_STREQ(Texte(calcul, 1), "CALCUL");
  EXPECT_EQ(calcul[48], 1);  // its code bytes
  EXPECT_NE(kv::pstLOC_ChercheProcedure("TOTAL"), nullptr);
  EXPECT_EQ(kv::pstLOC_ChercheProcedure("OUVRIR"), nullptr);  // not loaded yet
  kv::DYN_HandleObjet liste = 0, h = 0;
  kv::DYN_Espace* procs = kv::pstPRJ_EspaceProcedures(&liste);
  // The result is a position counted from 1: CALCUL.PRO comes first and TOTAL.PRO second. A name
  // that is not in the list gives -1.
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("total.pro", procs, liste, &h), 2);
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("ZZZ.PRO", procs, liste, &h), -1);

  // A module in the project's folder by name, another one by path.
  ASSERT_TRUE(kv::bFIC_ChangeRepertoire("C:\\APPS"));
  ASSERT_EQ(kv::nPRJ_ChargeModule("MAIN"), 0);
  ASSERT_TRUE(kv::bFIC_ChangeRepertoire(TRAVAIL));
  ASSERT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\PROCS.KVW"), 0);
  EXPECT_EQ(Courant(), TRAVAIL);
  p = kv::pstPRJ_Projet();
  EXPECT_EQ(Mot(p, kv::PRJ::NB_MODULES), 2);
  // Each module has a slot of 261 bytes in the name table and in the path table, so adding 261
  // reaches the second module.
  EXPECT_STREQ(Texte(p, kv::PRJ::MOD_NOM + 261), "PROCS");
  EXPECT_STREQ(Texte(p, kv::PRJ::MOD_CHEMIN + 261), "C:\\LIB\\PROCS.KVW");
  ASSERT_NE(kv::pstLOC_ChercheProcedure("CALCUL", &taille), nullptr);
  // 48 is the header alone, since the module's CALCUL has no code bytes; the project's own would
  // have given 50.
  EXPECT_EQ(taille, 48u);  // a module's procedure comes before the project's
  auto* calc2 = kv::pstLOC_ChercheProcedure("CALC2");
  ASSERT_NE(calc2, nullptr);
  EXPECT_NE(kv::pstLOC_ChercheProcedure("Fermer"), nullptr);

  // The code address names its element.
  EXPECT_STREQ(kv::pszLOC_NomElementCode(calc2), "CALC2.PRO");
  char description[261], source[261];
  ASSERT_TRUE(kv::bLOC_TexteLocalisation(calc2, description, source));
  EXPECT_STREQ(description, "Proc\xE9" "dure CALC2");
  // An address on the test's stack lies in no loaded element, so no name comes back.
  EXPECT_EQ(kv::pszLOC_NomElementCode(description), nullptr);

  EXPECT_EQ(kv::nPRJ_DechargeModule("C:\\LIB\\PROCS.KVW"), 0);
  // The codes differ by what remains loaded: 3 here, because MAIN is still there but PROCS is not,
  // and 2 below, once no module is left at all.
  EXPECT_EQ(kv::nPRJ_DechargeModule("procs"), 3);
  EXPECT_EQ(kv::pstLOC_ChercheProcedure("CALC2"), nullptr);
  EXPECT_EQ(kv::nPRJ_DechargeModule("main"), 0);
  EXPECT_EQ(kv::nPRJ_DechargeModule("main"), 2);
  // A module file built while the client runs leaves the client's spaces.
  ASSERT_EQ(kvfix::MakeModuleFile("C:\\LIB\\TARD.KVW", {"TARDIF"}), "");
  ASSERT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\TARD.KVW"), 0);
  EXPECT_NE(kv::pstLOC_ChercheProcedure("TARDIF"), nullptr);
  // Checks that building a file in the middle of a session has not disturbed the project that the
  // client already had open.
  EXPECT_NE(kv::pstLOC_ChercheProcedure("TOTAL"), nullptr);
  EXPECT_EQ(kv::nPRJ_DechargeModule("TARD"), 0);

  // A procedure set compiled twice under one name replaces the first.
  const char v1[] = "one", v2[] = "second";
  // Spaces around the name are dropped and letter case is ignored, so " dyn " and "DYN" are one
  // set, and the module count below stays at 1.
  ASSERT_TRUE(kv::bPRJ_AjouteProcedures(" dyn ", v1, sizeof v1));
  ASSERT_TRUE(kv::bPRJ_AjouteProcedures("DYN", v2, sizeof v2));
  EXPECT_EQ(Mot(kv::pstPRJ_Projet(), kv::PRJ::NB_MODULES), 1);
  auto* dyn = static_cast<const char*>(kv::pstLOC_ChercheProcedure("dyn"));
  ASSERT_NE(dyn, nullptr);
  EXPECT_STREQ(dyn, "second");
  // This name has 22 characters and is refused as too long, rather than cut to a name that could
  // match another set.
  EXPECT_FALSE(kv::bPRJ_AjouteProcedures("A23456789012345678901X", v1, sizeof v1));

  EXPECT_EQ(kv::nPRJ_OuvreProjet("", 1, &out), 0);  // an empty name closes it
  // Closing drops the global procedures with the project, so a name found earlier is no longer
  // found.
  EXPECT_FALSE(kv::bPRJ_ProjetCharge());
  EXPECT_EQ(kv::pstLOC_ChercheProcedure("CALCUL"), nullptr);
}

// The Win32 runtime's manager writes its records in its own order (here
// from the highest handle down) with its own header flags: the 16-bit
// runtime reads the project and its module all the same.
TEST_F(Projets, AProjectSavedByTheWin32ManagerOpensInThe16BitRuntime) {
  // The added first line changes only who writes the file; the contents are those of the first
  // test, so the same sizes and names are expected.
  Projet("C:\\APPS\\APPLI.KVP", std::string("writer win32\n") + APPLI);
  Demarre();
  kv::PRJ_Analyse out{};
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, &out), 0);
  EXPECT_STREQ(out.szNom, "GESTION");
  std::uint32_t taille = 0;
  auto* calcul = static_cast<const std::uint8_t*>(kv::pstLOC_ChercheProcedure("calcul", &taille));
  ASSERT_NE(calcul, nullptr);
  EXPECT_EQ(taille, 48u + 2);
  EXPECT_EQ(calcul[48], 1);
  EXPECT_NE(kv::pstLOC_ChercheProcedure("TOTAL"), nullptr);
  kv::DYN_HandleObjet racine = 0;
  kv::DYN_Espace* messages = kv::pstPRJ_EspaceMessages(&racine);
  ASSERT_NE(messages, nullptr);
  kv::DYN_HandleObjet texte;
  // The root object begins with the two-byte handle of the first message text, which is then
  // looked up in the same space.
  std::memcpy(&texte, kv::pDynObjet(messages, racine), 2);
  EXPECT_STREQ(static_cast<const char*>(kv::pDynObjet(messages, texte)), "Bonjour");
  ASSERT_TRUE(kv::bFIC_ChangeRepertoire("C:\\APPS"));
  ASSERT_EQ(kv::nPRJ_ChargeModule("MAIN"), 0);
  // Reset so that the 48 checked below can only come from this lookup and not from the 50 of the
  // one before.
  taille = 0;
  ASSERT_NE(kv::pstLOC_ChercheProcedure("CALCUL", &taille), nullptr);
  EXPECT_EQ(taille, 48u) << "the module's procedure";
  EXPECT_NE(kv::pstLOC_ChercheProcedure("OUVRIR"), nullptr);
}

TEST_F(Projets, QuietFailureCodesAndTheKeysTheyWrite) {
  Projet("C:\\APPS\\APPLI.KVP", APPLI);
  // The two files sit on either side of the accepted version: 24 opens and 25 is refused with code
  // 4.
  Projet("C:\\APPS\\NEUF.KVP", "version 25\n");
  Projet("C:\\APPS\\EGAL.KVP", "version 24\n");
  // A well-formed container with no members: the file is found but holds no project, which gives
  // code 2 rather than the 1 of an absent file.
  ASSERT_EQ(kvfix::PackFiles({}, root_ + "/drive_c/APPS/BIB.KVP", 0), "");
  ASSERT_EQ(kvfix::MakeModuleFile("C:\\LIB\\VIDE.KVW", {}), "");
  // The file H really exists in the current folder, so the refusal below comes from the name and
  // not from a missing file.
  ASSERT_EQ(kvfix::MakeModuleFile("D:\\WORK\\H", {"P"}), "");
  ASSERT_EQ(kvfix::MakeModuleFile("C:\\LIB\\M.KVW", {"P"}), "");
  Demarre();
  kv::PRJ_Analyse out{};
  EXPECT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\VIDE.KVW"), 1);  // no project
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\ABSENT", 1, &out), 1);
  // The failing code is part of the key, ERRORP1 for code 1, and the value is the file name with
  // its extension but without its folder.
  EXPECT_EQ(Profil("ERRORP1"), "ABSENT.KVP");
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\BIB", 1, &out), 2);
  EXPECT_EQ(Profil("ERRORP2"), "BIB.KVP");
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\NEUF", 1, &out), 4);  // needs a newer runtime
  EXPECT_FALSE(kv::bPRJ_ProjetCharge());
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\EGAL", 1, &out), 0);
  // EGAL is still open at this point, and a second project is refused until the first is closed.
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, &out), 3);
  EXPECT_EQ(Profil("ERRORP3"), "APPLI.KVP");
  EXPECT_EQ(Courant(), TRAVAIL);
  EXPECT_TRUE(win::MsgBoxJournal().empty());

  EXPECT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\ABSENT.KVW"), 3);
  EXPECT_EQ(kv::nPRJ_ChargeModule("H"), 4);  // a drive's name
  EXPECT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\VIDE.KVW"), 5);
  // None of the refused loads may leave a slot counted, or the limit tested below would be reached
  // too early.
  EXPECT_EQ(Mot(kv::pstPRJ_Projet(), kv::PRJ::NB_MODULES), 0);
  EXPECT_EQ(kv::nPRJ_DechargeModule("VIDE"), 2);
  // The same module may be loaded again and again, each time in a new slot; only the number of
  // slots, 50, stops it.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\M.KVW"), 0) << i;
  EXPECT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\M.KVW"), 2);  // the 51st
  EXPECT_EQ(Courant(), TRAVAIL);
}

TEST_F(Projets, TheProjectsStyleSheetReplacesTheStyleFileAtOpening) {
  ASSERT_EQ(kvfix::MakeStyleSheet("C:\\APPS\\APPLI.KVS", "label 2 ROUGE\ntext 255 0 0\n"), "");
  Projet("C:\\APPS\\AVEC.KVP", "style APPLI.KVS\n");
  Projet("C:\\APPS\\ABSENT.KVP", "style NULLE.KVS\n");
  Demarre();
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\ABSENT", 1, nullptr), 0);
  EXPECT_TRUE(kv::bSTY_ACharger());  // nothing found: the first window reads KV.STY
  // A style sheet that cannot be found does not make the opening fail and shows no message.
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  // A null name closes the open project, as an empty one does; without this the next opening would
  // return 3.
  ASSERT_EQ(kv::nPRJ_OuvreProjet(nullptr, 1, nullptr), 0);
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\AVEC", 1, nullptr), 0);
  EXPECT_FALSE(kv::bSTY_ACharger());
  EXPECT_GE(kv::nSTY_ChercheStyle(2, 2), 0);  // the sheet's label style 2
  EXPECT_EQ(Courant(), TRAVAIL);
}

TEST_F(Projets, OlderLayoutIsConvertedAndAnalysisSettingsMapped) {
  Projet("C:\\APPS\\VIEUX.KVP", "layout older\nwindow ANCIEN\nstyle OLD.KVS\n");
  Projet("C:\\APPS\\SANS.KVP", "layout older\n");
  // Each pair is the lock value in the file and the value expected in wBlocage. 1 and 2 change
  // places and 3 becomes 0. The value 7 is unknown and leaves the field alone, so the 9 put there
  // before the call is still found.
  const std::uint16_t modes[][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {7, 9}};
  for (const auto& m : modes)
    Projet("C:\\APPS\\L" + std::to_string(m[0]) + ".KVP", "lock " + std::to_string(m[0]) + "\nduplicates 1\n");
  Demarre();
  kv::PRJ_Analyse out{};
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\VIEUX", 1, &out), 0);
  const std::uint8_t* p = kv::pstPRJ_Projet();
  EXPECT_STREQ(Texte(p, kv::PRJ::FENETRE), "ANCIEN");
  EXPECT_STREQ(Texte(p, kv::PRJ::STYLE), "OLD.KVS");
  // The conversion takes place in the loaded record: the mark becomes '+', the first window moves
  // to its present field and the old field is emptied.
  EXPECT_EQ(p[kv::PRJ::MARQUE], '+');
  EXPECT_EQ(p[kv::PRJ::FENETRE_ANCIEN], 0);
  EXPECT_STREQ(out.szNom, "");  // "<": no analysis
  ASSERT_EQ(kv::nPRJ_OuvreProjet(nullptr, 1, &out), 0);
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\SANS", 1, &out), 0);
  char f[32];
  EXPECT_FALSE(kv::bPRJ_NomFenetreDepart(f, sizeof f));  // '-': no first window
  for (const auto& m : modes) {
    ASSERT_EQ(kv::nPRJ_OuvreProjet(nullptr, 1, &out), 0);
    // A value outside the mapping, put here so that a field left untouched can be told from one
    // set to 0.
    out.wBlocage = 9;
    ASSERT_EQ(kv::nPRJ_OuvreProjet(("C:\\APPS\\L" + std::to_string(m[0])).c_str(), 1, &out), 0);
    EXPECT_EQ(out.wBlocage, m[1]) << m[0];
    EXPECT_EQ(out.bDoublons, 1);
  }
}

// Test mode reads the modules' sources and names them in code locations.
TEST_F(Projets, TestModeGivesSourceReferences) {
  Projet("C:\\APPS\\APPLI.KVP", APPLI);
  ASSERT_EQ(kvfix::MakeModuleFile("C:\\LIB\\PROCS.KVW", {"CALC1", "CALC2"}), "");
  // Both keys are written before the client registers, so they are in place for everything it
  // reads.
  win::WriteProfileString("KORVAN", "DllModeTest", "OUI");
  win::WriteProfileString("KORVAN", "REP", "C:\\SOURCES");
  Demarre();
  kv::PRJ_Analyse out{};
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, &out), 0);
  // The REP key takes the place of the folder the project was opened from, which would have been
  // C:\APPS.
  EXPECT_STREQ(Texte(kv::pstPRJ_Projet(), kv::PRJ::REPERTOIRE), "C:\\SOURCES");
  ASSERT_EQ(kv::nPRJ_ChargeModule("C:\\LIB\\PROCS.KVW"), 0);
  kv::DYN_Espace* src = kv::pstPRJ_EspaceModule(0, nullptr);
  ASSERT_NE(src, nullptr);
  const void* calc2 = kv::pstLOC_ChercheProcedure("CALC2");
  ASSERT_NE(kv::pszLOC_NomElementCode(calc2), nullptr);
  // This record is filled by pszLOC_NomElementCode, and the same pointer shows the new values
  // after the next call. Check or copy its fields before asking about another address.
  const kv::LOC_Localisation* l = kv::pstLOC_Localisation();
  EXPECT_STREQ(l->szFichier, "C:\\LIB\\PROCS.KVW");
  EXPECT_STREQ(l->szMembre, "SOURCEIN");
  ASSERT_NE(l->hSource, 0);
  char description[261], source[261];
  ASSERT_TRUE(kv::bLOC_TexteLocalisation(calc2, description, source));
  // The source text is made of the file, the member and the object handle, separated by commas.
  EXPECT_EQ(std::string(source), "C:\\LIB\\PROCS.KVW,SOURCEIN," + std::to_string(l->hSource));
  const void* calcul = kv::pstLOC_ChercheProcedure("CALCUL");
  ASSERT_NE(kv::pszLOC_NomElementCode(calcul), nullptr);
  // Code from a module is traced to SOURCEIN in the module's file, code from the project to
  // SOURPRG in the project's file.
  EXPECT_STREQ(l->szMembre, "SOURPRG");
  EXPECT_STREQ(l->szFichier, "C:\\APPS\\APPLI.KVP");
  kv::DYN_HandleObjet sl = 0;
  kv::DYN_Espace* s = kv::pstPRJ_EspaceSources(&sl);
  // The handle in the location is valid in the project's source space, where it leads to the text
  // of the procedure.
  EXPECT_STREQ(static_cast<const char*>(kv::pDynObjet(s, l->hSource)), "' source of CALCUL");
  // A null value deletes the key, so test mode does not stay switched on in the profile.
  win::WriteProfileString("KORVAN", "DllModeTest", nullptr);
  win::WriteProfileString("KORVAN", "REP", nullptr);
}

TEST_F(Projets, TheLoudFormShowsItsMessage) {
  ASSERT_EQ(kvfix::PackFiles({}, root_ + "/drive_c/APPS/BIB.KVP", 0), "");
  Demarre();
  kv::PRJ_Analyse out{};
  // The second argument 0 asks for the loud form: the code is still 2, as in the quiet form, but a
  // box is shown and the error number is kept.
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\BIB", 0, &out), 2);
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_NE(win::MsgBoxJournal().back().text.find("CHARGE : Ce m\xE9ta fichier n'est pas une fen\xEAtre"),
            std::string::npos);
  EXPECT_EQ(kv::wMSG_DerniereErreur(), 1106);
}

TEST_F(Projets, AMissingProjectInTheLoudFormEndsTheProgram) {
  Demarre();
  kv::PRJ_Analyse out{};
  // The call ends the process, so it is run in a child process; the test expects exit code 3 and
  // accepts any error output.
  EXPECT_EXIT(kv::nPRJ_OuvreProjet("C:\\APPS\\ABSENT", 0, &out), testing::ExitedWithCode(3), "");
}

// Damaged project files are refused as no project, never followed.
TEST_F(Projets, DamagedProjectsAreRefused) {
  const std::string apps = root_ + "/drive_c/APPS/";
  // Members that are no saved spaces.
  for (const char* m : {"PROG", "SOURPRG", "PCODEPRG"}) kvtest::WriteFile(apps + m, "DYN V01.00 garbage");
  ASSERT_EQ(kvfix::PackFiles({apps + "PROG", apps + "SOURPRG", apps + "PCODEPRG"}, apps + "BAD1.KVP", 14), "");
  // A saved space whose root handle names no object, and counts past the end.
  std::string dyn("DYN V01.00\0\x1A\0\0\0", 15);
  dyn += std::string("\x04\0\0\0", 4) + std::string("\xFF\xFF\0\0", 4) + std::string("\x42\0", 2) +
         std::string("\x00\x01\0\0", 4) + std::string("\x30\x00", 2) + std::string("\x02\0\xFF\xFF\x80\x03", 6);
  kvtest::WriteFile(apps + "PROG", dyn);
  ASSERT_EQ(kvfix::PackFiles({apps + "PROG", apps + "SOURPRG", apps + "PCODEPRG"}, apps + "BAD2.KVP", 14), "");
  // A project with no PROG member at all.
  ASSERT_EQ(kvfix::PackFiles({apps + "SOURPRG"}, apps + "BAD3.KVP", 14), "");
  Demarre();
  kv::PRJ_Analyse out{};
  for (const char* n : {"C:\\APPS\\BAD1", "C:\\APPS\\BAD2", "C:\\APPS\\BAD3"}) {
    // The three kinds of damage give the same code, and each must leave no project open and the
    // folder unchanged, ready for the next turn of the loop.
    EXPECT_EQ(kv::nPRJ_OuvreProjet(n, 1, &out), 2) << n;
    EXPECT_FALSE(kv::bPRJ_ProjetCharge()) << n;
    EXPECT_EQ(Courant(), TRAVAIL) << n;
  }
}

// A project whose root is damaged but whose other members load leaves none
// of them behind (the client's end would name a space still allocated).
TEST_F(Projets, AFailedOpenGivesBackTheMembersItRead) {
  Projet("C:\\APPS\\APPLI.KVP", APPLI);
  const std::string apps = root_ + "/drive_c/APPS/";
  // These members are taken from a valid project so that they load properly; only PROG is spoiled,
  // which makes the opening fail with the other spaces already in memory.
  for (const char* m : {"SOURPRG", "PCODEPRG", "MESSAGE"})
    ASSERT_EQ(kvfix::ExtractMember(apps + "APPLI.KVP", m, apps + m), "");
  kvtest::WriteFile(apps + "PROG", "DYN V01.00 garbage");
  ASSERT_EQ(kvfix::PackFiles({apps + "PROG", apps + "SOURPRG", apps + "PCODEPRG", apps + "MESSAGE"},
                             apps + "BADROOT.KVP", 14),
            "");
  Demarre();
  kv::PRJ_Analyse out{};
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\BADROOT", 1, &out), 2);
  EXPECT_FALSE(kv::bPRJ_ProjetCharge());
  // The valid MESSAGE member must not stay reachable after the failed opening.
  EXPECT_EQ(kv::pstPRJ_EspaceMessages(nullptr), nullptr);
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, &out), 0) << "the next open starts clean";
  EXPECT_EQ(kv::nPRJ_OuvreProjet("", 1, &out), 0);
  EXPECT_EQ(FININSTANCE(client_->data), 1) << "no space is left at the client's end";
}

TEST_F(Projets, NamesAreCompletedAndExtensionsRecognised) {
  // One input with the names expected for a project and for a window. APPLI.TXT has an extension
  // that is not recognised, so .KVP or .KVW is added after it; APPLI.KVW keeps its own in both
  // columns and only loses the spaces around it.
  struct Cas {
    const char* in;
    const char* projet;
    const char* fenetre;
  } cas[] = {
      {"APPLI", "APPLI.KVP", "APPLI.KVW"},
      {"  APPLI.KVW ", "APPLI.KVW", "APPLI.KVW"},
      {"APPLI.TXT", "APPLI.TXT.KVP", "APPLI.TXT.KVW"},
      {"c:\\x\\appli.kv#", "c:\\x\\appli.kv#", "c:\\x\\appli.kv#"},
  };
  for (const auto& c : cas) {
    char a[261], b[261], out[261];
    // The functions take a buffer they may modify, so each one gets its own copy of the input.
    std::strcpy(a, c.in);
    std::strcpy(b, c.in);
    kv::vPRJ_NomFichierProjet(a, out);
    EXPECT_STREQ(out, c.projet) << c.in;
    kv::vPRJ_NomFichierFenetre(b, out);
    EXPECT_STREQ(out, c.fenetre) << c.in;
  }
  // The result is negative in sense: false means that the extension is known. Case does not
  // matter, and .KVS is not among the known ones.
  EXPECT_FALSE(kv::bPRJ_ExtensionNonReconnue(".bke"));
  EXPECT_TRUE(kv::bPRJ_ExtensionNonReconnue(".KVS"));
  EXPECT_TRUE(kv::bPRJ_CheminLecteurSeul("C:"));
  // A single letter counts as a drive even without its colon, which is why a module cannot be
  // called H.
  EXPECT_TRUE(kv::bPRJ_CheminLecteurSeul("h"));
  EXPECT_FALSE(kv::bPRJ_CheminLecteurSeul("HH.KVW"));
  EXPECT_TRUE(kv::bPRJ_SansBarreFinale("C:\\APPS"));
  EXPECT_FALSE(kv::bPRJ_SansBarreFinale("C:\\APPS\\"));
}

TEST_F(Projets, SortedListsKeepInsertionOrderForEqualNames) {
  Demarre();
  kv::DYN_Espace* e = kv::pstDynCreeEspace(1000);
  kv::DYN_HandleObjet l = kv::hDynAjoute(e, 0), h = 0;
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("A", e, l, &h), -1);  // empty list
  kv::nCHG_InsereNomTrie(e, l, "b.pro", 11, 1);
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("B.PRO", e, l, &h), 1);  // one row
  EXPECT_EQ(h, 11);
  kv::nCHG_InsereNomTrie(e, l, "a.pro", 12, 2);
  // The name is trimmed and put in capitals, which makes it equal to the first B.PRO; the row goes
  // after it.
  kv::nCHG_InsereNomTrie(e, l, " B.PRO ", 13, 3);
  kv::nCHG_InsereNomTrie(e, l, "C.PRO", 14, 4);
  kv::nCHG_InsereNomTrie(e, l, "A_VERY_LONG_PROCEDURE_NAME.PRO", 15, 5);
  auto* rows = static_cast<const kv::CHG_LigneNom*>(kv::pDynObjet(e, l));
  // A row takes 30 bytes: 26 for the name with its zero, then two words.
  ASSERT_EQ(kv::nDynTaille(e, l), 5 * 30);
  EXPECT_STREQ(rows[0].szNom, "A.PRO");
  EXPECT_STREQ(rows[1].szNom, "A_VERY_LONG_PROCEDURE_NAM");  // cut to keep its zero
  std::uint16_t h2 = rows[2].hObjet, h3 = rows[3].hObjet;
  EXPECT_EQ(h2, 11);
  EXPECT_EQ(h3, 13);  // after the equal name
  // The two equal names are in rows 3 and 4, and the search gives the first of them.
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("b.pro", e, l, &h), 3);
  // The last row found remains available after a search, here the one inserted with handle 11 and
  // word 1, so read it before searching again.
  std::uint16_t mot = kv::pstCHG_DerniereLigne()->wMot;
  EXPECT_EQ(mot, 1);
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("C.PRO", e, l, &h), 5);
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("B.PRO", nullptr, l, &h), -1);
  kv::vDynLibereEspace(e);
}

// In quiet mode a list that cannot grow refuses the row and stays whole:
// 2,183 rows are the most an object holds.
TEST_F(Projets, ARowThatFindsNoRoomIsRefusedInQuietMode) {
  Demarre();
  kv::DYN_Espace* e = kv::pstDynCreeEspace(65520);
  kv::DYN_HandleObjet l = kv::hDynAjoute(e, 0), h = 0;
  // Grows the list in one step to 65,460 bytes instead of inserting 2,182 rows. The empty names
  // sort before B.PRO, so the list is in order for the insertion that follows.
  kv::vDynRedimensionne(e, l, 2182 * 30);  // rows with empty names
  kv::nCHG_InsereNomTrie(e, l, "B.PRO", 11, 1);
  ASSERT_EQ(kv::nDynTaille(e, l), 2183 * 30);
  kv::vDynFixeSilencieux(1);
  // In quiet mode the refusal shows in two ways: the insertion returns 0 and bDynEchec becomes
  // true. The size and the search below prove that no partial row was left.
  EXPECT_EQ(kv::nCHG_InsereNomTrie(e, l, "A.PRO", 12, 2), 0);
  EXPECT_TRUE(kv::bDynEchec());
  // Quiet mode is a switch that stays on until it is put back, so it is cleared before anything
  // else can run under it.
  kv::vDynFixeSilencieux(0);
  EXPECT_EQ(kv::nDynTaille(e, l), 2183 * 30);
  EXPECT_EQ(kv::nCHG_ChercheNomTrie("A.PRO", e, l, &h), -1);
  kv::vDynLibereEspace(e);
}

TEST_F(Projets, TheContextIsCutIntoItsRecordsWithTheExpectedSizes) {
  Demarre();
  auto* base = static_cast<std::uint8_t*>(kv::pPRJ_Travail(1));
  ASSERT_NE(base, nullptr);
  // The records are numbered from 1 to 16 and lie in one block, so their distances from the first
  // check the sizes of those in between. Number 17 is out of range and gives null.
  EXPECT_EQ(static_cast<std::uint8_t*>(kv::pPRJ_Travail(11)) - base, 3397);
  EXPECT_EQ(static_cast<std::uint8_t*>(kv::pPRJ_Travail(16)) - base, 7683 - 160);
  EXPECT_EQ(kv::pPRJ_Travail(17), nullptr);
  std::uint16_t copie[24];
  std::memcpy(copie, kv::pPRJ_Travail(kv::PRJ_TAILLES_PROJET), 8);
  EXPECT_EQ(copie[3], 35070);  // the context's record holds the table too
  std::memcpy(copie, kv::pPRJ_Travail(kv::PRJ_TAILLES_FENETRE), 48);
  EXPECT_EQ(copie[23], 244);
  const std::uint16_t* t = kv::pwPRJ_TaillesProjet();
  // The first word is the number of sizes that follow, 3 here and 23 in the window table, so the
  // last size is at that same index.
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t[1], 1811);
  EXPECT_EQ(t[3], 35070);
  kv::DYN_HandleObjet racine = 0;
  kv::DYN_Espace* fenetres = kv::pstPRJ_TableFenetres(&racine);
  ASSERT_NE(fenetres, nullptr);
  ASSERT_EQ(kv::nDynTaille(fenetres, racine), 6);
  std::uint16_t mots[3];
  // The root holds three words: a zero, then the handles of two objects that exist but are still
  // empty.
  std::memcpy(mots, kv::pDynObjet(fenetres, racine), 6);
  EXPECT_EQ(mots[0], 0);
  EXPECT_EQ(kv::nDynTaille(fenetres, mots[1]), 0);
  EXPECT_EQ(kv::nDynTaille(fenetres, mots[2]), 0);
  const std::uint16_t* w = kv::pwPRJ_TaillesFenetre();
  EXPECT_EQ(w[0], 23);
  EXPECT_EQ(w[1], 295);
  EXPECT_EQ(w[23], 244);
}

TEST_F(Projets, LanguageVariants) {
  Demarre();
  const std::string t = std::string("Bonjour\x1A\x05Hello\x1A\x02", 16);
  EXPECT_STREQ(kv::pszPRJ_TexteLangue(t.c_str()), "Bonjour");
  kv::vLOC_FixeLangue(2);
  EXPECT_STREQ(kv::pszPRJ_TexteLangue(t.c_str()), "Hello");
  kv::vLOC_FixeLangue(3);
  // A language with no variant in the text gives an empty string. This differs from a variant that
  // is present but empty, which falls back to the first text.
  EXPECT_STREQ(kv::pszPRJ_TexteLangue(t.c_str()), "");
  kv::vLOC_FixeLangue(2);
  EXPECT_STREQ(kv::pszPRJ_TexteLangue("Oui\x1A\x05\x1A\x02"), "Oui");  // an empty variant: the first
  EXPECT_STREQ(kv::pszPRJ_TexteLangue("Sans variante"), "Sans variante");
  kv::vLOC_FixeLangue(-4);
  // A negative language is not kept; it becomes 1.
  EXPECT_EQ(kv::nLOC_Langue(), 1);
  std::string longue(5000, 'x');
  EXPECT_EQ(std::strlen(kv::pszPRJ_TexteLangue(longue.c_str())), 4096u);  // cut, never past the buffer
  // The result is the position in the list counted from 1, whatever the letter case, and 0 when
  // the code is absent.
  EXPECT_EQ(kv::nLOC_CodeDansListe("INF\nFEF\nPRF\n", "fef"), 2);
  EXPECT_EQ(kv::nLOC_CodeDansListe("INF\nFEF\n", "XYZ"), 0);
}

// LANGUAGE beginning with 'U' opens the English library beside the runtime.
TEST_F(Projets, EnglishMessagesWhenTheLibraryIsBesideTheRuntime) {
  char dir[261];
  kv::pszPRJ_CheminRuntime(dir, sizeof dir);
  // The folder comes back with its final separator, so the file name is added directly.
  std::string lib = std::string(dir) + "KV-PROG.DLL";
  ASSERT_EQ(kvfix::MakeMessageLibrary(lib, {{3064, "7Procedure %s"}}), "");
  win::WriteProfileString("KORVAN", "LANGUAGE", "FRENCH");
  Demarre();
  // The literal is split after \xE9 because the following d would otherwise be read as a third
  // hexadecimal digit. The library is already on disk here, so the French text comes from the
  // LANGUAGE key.
  EXPECT_STREQ(kv::pszMSG_TexteBrut(3064), "7Proc\xE9" "dure %s");
  // The old client is ended and released before the key changes, so that the next registration
  // starts with the new language.
  kvtest::EndAllClients();
  client_.reset();
  win::WriteProfileString("KORVAN", "LANGUAGE", "US");
  Demarre();
  EXPECT_STREQ(kv::pszMSG_TexteBrut(3064), "7Procedure %s");
  kvtest::EndAllClients();
  client_.reset();
  std::string linux;
  ASSERT_EQ(win::dos::LinuxPath(lib.c_str(), &linux), 0);
  std::filesystem::remove(linux);
  // LANGUAGE still says US; only the library has gone, which isolates the fallback to French.
  Demarre();
  EXPECT_STREQ(kv::pszMSG_TexteBrut(3064), "7Proc\xE9" "dure %s");  // no library: French
  win::WriteProfileString("KORVAN", "LANGUAGE", nullptr);
}

// A client's data starts as a copy of the first client's: the display
// formatting switch that the first one set must not reach the second.
TEST_F(Projets, EachClientsProjectContextStartsWithMasksShown) {
  Demarre();
  kv::vMSQ_FixeSansFormat(true);
  Client second("SECOND");
  ASSERT_EQ(second.Register(), 1);
  // The switch belongs to the selected client, so each one must be selected before its value is
  // read. Going back to the first shows that its own setting was kept.
  ASSERT_TRUE(kv::bINS_SelectionneClient(second.key));
  EXPECT_FALSE(kv::bMSQ_SansFormat());
  ASSERT_TRUE(kv::bINS_SelectionneClient(client_->key));
  EXPECT_TRUE(kv::bMSQ_SansFormat());
  kv::vMSQ_FixeSansFormat(false);
}

}  // namespace
