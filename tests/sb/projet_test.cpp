// Projects built from assembled modules: a registered client opens the
// project, finds its procedures by name and runs them through the
// interpreter; the modules stay sound while their object space moves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dyn.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "lib/project.h"
#include "lib/component.h"
#include "lib/container.h"
#include "sb/composants.h"
#include "sb/cpl_lien.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "support.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/task.h"

namespace {

using namespace kv;

// CALCUL (global) calls DOUBLE (module file) and VIEUX (older header);
// BOUGE moves its own space through a built-in, then calls CALCUL.
constexpr const char* kAppli = R"(window ACCUEIL
sarbo
module CALCUL.PRO version=2
var N int flags=param
var DOUBLE none flags=ext
var VIEUX none flags=ext
code
.line 1
  MARKNEW
  PUSHVAL_I N
  CALL DOUBLE 1
  MARKNEW
  CALL VIEUX 0
  ADD_I
  SETRES
  RET
end
module VIEUX old
code
  PUSHI16 7
  SETRES
  RET
end
module BOUGE
var N int flags=param
var CALCUL none flags=ext
code
  CALLBI 0x101 0
  MARKNEW
  PUSHVAL_I N
  CALL CALCUL 1
  PUSHVAL_I N
  ADD_I
  SETRES
  RET
end
endsarbo
sarbo PROCS.KVW
module DOUBLE
var N int flags=param
code
  PUSHVAL_I N
  PUSHVAL_I N
  ADD_I
  SETRES
  RET
end
endsarbo
)";

// A project whose CALCUL answers `value`.
std::string Constante(int value) {
  return "sarbo\nmodule CALCUL.PRO\ncode\n PUSHI16 " + std::to_string(value) + "\n SETRES\n RET\nend\nendsarbo\n";
}

// Moves every object of the space: a large object grows the data block,
// the list (the first object) is moved to the end, and the space is
// compacted, so that the objects after the list slide down.
void Bouscule(DYN_Espace* e, DYN_HandleObjet list) {
  DYN_HandleObjet big = hDynAjoute(e, 30000);
  DYN_HandleObjet copy = hDynDuplique(e, list);
  bDynDeplaceObjet(e, list, copy);
  bDynLibere(e, big);
  bDynCompacteEspace(e, 0);
}

// What the built-in of BOUGE saw: BOUGE's object before and after the move.
const void* gAvant = nullptr;
const void* gApres = nullptr;

std::int16_t BousculeProjet(LIB_Appel*) {
  DYN_HandleObjet list = 0, h = 0;
  DYN_Espace* e = pstPRJ_EspaceProcedures(&list);
  DYN_Espace* where = nullptr;
  gAvant = pstLOC_ChercheProcedure("BOUGE", nullptr, &where, &h);
  Bouscule(e, list);
  gApres = pDynObjet(where, h);
  return 0;
}

// JEU in two versions: the first replaces itself by the second through a
// built-in, then calls JEU again (the second, nested) and adds 10.
constexpr const char* kJeu = R"(module JEU
var N int flags=param
var JEU none flags=ext
code
  PUSHVAL_I N
  PUSHI16 0
  GT_I
  JF fin
  CALLBI 0x101 0
  MARKNEW
  PUSHI16 0
  CALL JEU 1
  PUSHI16 10
  ADD_I
  SETRES
  RET
fin:
  PUSHI16 1
  SETRES
  RET
end
module JEU
var N int flags=param
code
  PUSHI16 2
  SETRES
  RET
end
)";

std::vector<kvfix::SbModule> gJeu;

std::int16_t RemplaceJeu(LIB_Appel*) {
  const auto& b = gJeu[1].image;
  bPRJ_AjouteProcedures("JEU", b.data(), static_cast<std::uint16_t>(b.size()));
  return 0;
}

class ProjetTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = kvtest::FreshSession();
    std::filesystem::create_directories(root_ + "/drive_c/APPS");
  }
  void TearDown() override {
    if (!data_) return;
    vWrLibereContexte();
    FININSTANCE(data_);
    win::TaskEnd(task_);
  }
  void Construit(const std::string& dos, const std::string& description) {
    kvfix::ProjectDescription desc;
    ASSERT_EQ(kvfix::ParseProjectDescription(description, &desc), "");
    ASSERT_EQ(kvfix::MakeProject(dos, desc), "");
  }
  // Registers the client (which starts the interpreter) and gives it a
  // context to run in.
  void Demarre() {
    task_ = win::TaskStart("APP", 1024);
    data_ = win::TaskData(task_);
    win::TaskSwitch(task_);
    ASSERT_EQ(KVINITINSTANCE(data_), 1);
    ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
  }
  void Ouvre(const char* name) {
    PRJ_Analyse out{};
    ASSERT_EQ(nPRJ_OuvreProjet(name, 1, &out), 0);
  }
  // Runs the module as a function of its integer arguments; the integer
  // result, or -1000 - the error id.
  int Execute(void* module, std::vector<std::int16_t> args) {
    for (std::int16_t a : args) {
      WR_EntreePile p{};
      p.t.cType = TYP_ENTIER;
      p.v.n = a;
      vWrEmpile(&p.v, &p.t);
    }
    auto n = static_cast<std::int16_t>(args.size());
    PilEmpiler(&n, TYP_ENTIER);
    std::uint16_t status = 0;
    std::uint16_t err = nWrExecuteTraitement(module, 1, 1, false, &status);
    WR_EntreePile r = *pWrResultat();
    pWrResultat()->t = {};
    if (err) return -1000 - err;
    EXPECT_EQ(r.t.cType, TYP_ENTIER);
    return r.v.n;
  }
  int Appelle(const char* name, std::vector<std::int16_t> args) {
    void* m = pWrChercheModule(name);
    EXPECT_NE(m, nullptr) << name;
    return m ? Execute(m, std::move(args)) : -1;
  }
  std::string root_;
  win::HTASK task_ = 0;
  void* data_ = nullptr;
};

TEST_F(ProjetTest, AssembledProceduresOfAProjectAndItsModuleFileRunByName) {
  Construit("C:\\APPS\\APPLI.KVP", kAppli);
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  ASSERT_EQ(nPRJ_ChargeModule("C:\\APPS\\PROCS.KVW"), 0);
  struct {
    const char* name;
    std::vector<std::int16_t> args;
    int result;
    const char* shown;
  } cases[] = {
      {"CALCUL", {5}, 17, "CALCUL.PRO"},  // 2 x 5 + 7, through both other procedures
      {"double", {4}, 8, "DOUBLE.PRO"},   // from the module file
      {"VIEUX", {}, 7, "VIEUX.PRO"},      // older header format
  };
  for (const auto& c : cases) {
    // Before anything runs, the module is the image as it was placed.
    std::uint32_t size = 0;
    const void* object = pstLOC_ChercheProcedure(c.name, &size);
    ASSERT_NE(object, nullptr) << c.name;
    void* m = pWrChercheModule(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(std::memcmp(m, object, size), 0) << c.name;
  }
  for (const auto& c : cases) {
    void* m = pWrChercheModule(c.name);
    EXPECT_EQ(Execute(m, c.args), c.result) << c.name;
    EXPECT_STREQ(pszWrNomAffiche(m), c.shown);
  }
  EXPECT_EQ(pWrChercheModule("ABSENT"), nullptr);
}

TEST_F(ProjetTest, AnErrorInAProjectProcedureNamesItAsTheProjectListsIt) {
  Construit("C:\\APPS\\APPLI.KVP", "sarbo\nmodule FAUTE\nvar ABSENT none flags=ext\ncode\n.line 3\n"
                                    " MARKNEW\n CALL ABSENT 0\n RET\nend\nendsarbo\n");
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  win::MsgBoxClearJournal();
  EXPECT_EQ(Appelle("FAUTE", {}), -1000 - 2701);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  const std::string& box = win::MsgBoxJournal()[0].text;
  EXPECT_NE(box.find("ligne n\xB0 3 de la proc\xE9" "dure 'FAUTE.PRO'"), std::string::npos) << box;
}

TEST_F(ProjetTest, ADeclaredModuleStaysWhereItIsWhileItsSpaceMoves) {
  Construit("C:\\APPS\\APPLI.KVP", kAppli);
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  ASSERT_EQ(nPRJ_ChargeModule("C:\\APPS\\PROCS.KVW"), 0);
  void* m = pWrChercheModule("CALCUL");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(Execute(m, {1}), 9);
  DYN_Espace* space = nullptr;
  DYN_HandleObjet h = 0, list = 0;
  const void* before = pstLOC_ChercheProcedure("CALCUL", nullptr, &space, &h);
  ASSERT_EQ(space, pstPRJ_EspaceProcedures(&list));
  Bouscule(space, list);
  ASSERT_NE(pDynObjet(space, h), before);  // the object did move
  EXPECT_EQ(pWrChercheModule("CALCUL"), m);  // same bytes: the same declared module
  EXPECT_EQ(Execute(m, {5}), 17);
  EXPECT_EQ(nWrLigneDeCode(m, 0), 1);
}

TEST_F(ProjetTest, AModuleRunsOnWhileItsSpaceMovesUnderIt) {
  Construit("C:\\APPS\\APPLI.KVP", kAppli);
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  ASSERT_EQ(nPRJ_ChargeModule("C:\\APPS\\PROCS.KVW"), 0);
  vWrEnregistreFamille(1, BousculeProjet);
  gAvant = gApres = nullptr;
  EXPECT_EQ(Appelle("BOUGE", {5}), 22);  // CALCUL(5) + 5, after the move
  ASSERT_NE(gAvant, nullptr);
  EXPECT_NE(gApres, gAvant);
}

TEST_F(ProjetTest, AProcedureReplacedWhileItRunsFinishesItsOwnCode) {
  Construit("C:\\APPS\\UN.KVP", Constante(1));
  Demarre();
  Ouvre("C:\\APPS\\UN");
  std::string err;
  gJeu = kvfix::SbAssemble(kJeu, &err);
  ASSERT_EQ(err, "");
  const auto& a = gJeu[0].image;
  ASSERT_TRUE(bPRJ_AjouteProcedures("JEU", a.data(), static_cast<std::uint16_t>(a.size())));
  vWrEnregistreFamille(1, RemplaceJeu);
  EXPECT_EQ(Appelle("JEU", {1}), 12);  // the first version to its end, around the second
  EXPECT_EQ(Appelle("JEU", {1}), 2);   // from now on the second
}

TEST_F(ProjetTest, AnotherProjectUnderTheSameNamesRunsItsOwnCode) {
  Construit("C:\\APPS\\UN.KVP", Constante(1));
  Construit("C:\\APPS\\DEUX.KVP", Constante(2));
  Demarre();
  Ouvre("C:\\APPS\\UN");
  EXPECT_EQ(Appelle("CALCUL", {}), 1);
  Ouvre("");
  // A closed project's procedures are no longer found.
  EXPECT_EQ(pWrChercheModule("CALCUL"), nullptr);
  Ouvre("C:\\APPS\\DEUX");
  EXPECT_EQ(Appelle("CALCUL", {}), 2);
  Ouvre("");
  Ouvre("C:\\APPS\\UN");
  EXPECT_EQ(Appelle("CALCUL", {}), 1);
}

// APPEL, declared in place, calls the project's CALCUL twice around a
// built-in and answers 10 * first + second.
constexpr const char* kAppel = R"(module APPEL
var CALCUL none flags=ext
code
  MARKNEW
  CALL CALCUL 0
  PUSHI16 10
  MUL_I
  CALLBI 0x101 0
  MARKNEW
  CALL CALCUL 0
  ADD_I
  SETRES
  RET
end
module CALCUL.PRO
code
  PUSHI16 3
  SETRES
  RET
end
)";

std::vector<kvfix::SbModule> gAppel;
bool gRemplace = false;

std::int16_t RemplaceCalcul(LIB_Appel*) {
  if (!gRemplace) return 0;
  const auto& b = gAppel[1].image;
  bPRJ_AjouteProcedures("CALCUL", b.data(), static_cast<std::uint16_t>(b.size()));
  return 0;
}

// A call site keeps the procedure it found only while the project's
// procedures stay as they were: another project, or procedures replaced by
// a built-in in the middle of the run, are found again.
TEST_F(ProjetTest, ACallSiteFindsTheProcedureAgainWhenTheProjectChanges) {
  Construit("C:\\APPS\\UN.KVP", Constante(1));
  Construit("C:\\APPS\\DEUX.KVP", Constante(2));
  Demarre();
  std::string err;
  gAppel = kvfix::SbAssemble(kAppel, &err);
  ASSERT_EQ(err, "");
  auto& appel = gAppel[0].image;
  ASSERT_TRUE(bWrDeclareModule(appel.data(), static_cast<std::uint32_t>(appel.size())));
  vWrEnregistreFamille(1, RemplaceCalcul);
  gRemplace = false;
  Ouvre("C:\\APPS\\UN");
  EXPECT_EQ(Execute(appel.data(), {}), 11);
  Ouvre("");
  Ouvre("C:\\APPS\\DEUX");
  EXPECT_EQ(Execute(appel.data(), {}), 22);
  gRemplace = true;
  EXPECT_EQ(Execute(appel.data(), {}), 23);
  vWrRetireModule(appel.data());
}

TEST(ProjetDescription, SarboBlocksAreCheckedWhenTheProjectIsBuilt) {
  kvtest::FreshSession();
  struct {
    const char* text;
    const char* error;  // start of the error, empty: accepted
  } cases[] = {
      {"sarbo\nmodule A\ncode\n RET\nend\n", "line 1: sarbo without endsarbo"},
      {"window W\nsarbo\nmodule A\ncode\n NOSUCH\nend\nendsarbo\n", "line 5: unknown mnemonic NOSUCH"},
      {"sarbo M.KVW\nmodule A\ncode\n RET\nend\nendsarbo\nmodule M.KVW B\n", ""},
  };
  for (const auto& c : cases) {
    kvfix::ProjectDescription desc;
    std::string err = kvfix::ParseProjectDescription(c.text, &desc);
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.text << " -> " << err;
    if (!*c.error) {
      // One module file holds both the assembled A and the named B.
      ASSERT_EQ(desc.modules.size(), 1u);
      EXPECT_EQ(desc.modules[0].assembled.size(), 1u);
      EXPECT_EQ(desc.modules[0].procedures, std::vector<std::string>{"B"});
    }
  }
  // A procedure's row holds 25 characters, ".PRO" included.
  for (std::size_t n : {21u, 22u}) {
    kvfix::ProjectDescription desc;
    std::string name(n, 'N');
    ASSERT_EQ(kvfix::ParseProjectDescription("sarbo\nmodule " + name + "\ncode\n RET\nend\nendsarbo\n", &desc), "");
    EXPECT_EQ(kvfix::MakeProject("C:\\LONG.KVP", desc),
              n == 21 ? "" : "procedure name " + name + ".PRO longer than 25 characters");
  }
}

// ESSAI compiles DYN at run time, checks that Compile answered the empty
// text and calls the new procedure: DYN(N) = N + 40. FAUX compiles a
// faulty DYN: 1 when Compile answered the compiler's text for line 3.
constexpr const char* kCompile = R"(window ACCUEIL
sarbo
module ESSAI
var DYN none flags=ext
code
  PUSHSTR "DYN"
  PUSHSTR "module DYN\x0avar N int flags=param\x0acode\x0a PUSHVAL_I N\x0a PUSHI16 40\x0a ADD_I\x0a SETRES\x0a RET\x0aend"
  CALLBI 0x1BA 2
  PUSHRES
  CALLBI 0x104 1
  PUSHRES
  PUSHI16 0
  EQ_I
  JF echec
  MARKNEW
  PUSHI16 2
  CALL DYN 1
  SETRES
  RET
echec:
  PUSHI16 -1
  SETRES
  RET
end
module FAUX
code
  PUSHSTR "DYN"
  PUSHSTR "module DYN\x0acode\x0a NOSUCH 1\x0a RET\x0aend"
  CALLBI 0x1BA 2
  PUSHRES
  PUSHI16 7
  CALLBI 0x116 2
  PUSHRES
  PUSHSTR "line 3:"
  EQ
  SETRES
  RET
end
endsarbo
)";

std::string Compile(const char* name, const std::string& source) {
  char out[1001];
  vCPL_Compile(name, source.c_str(), out);
  return out;
}

TEST_F(ProjetTest, CompileAtRunTimeRegistersTheSetAndAnswersTheCompilersMessage) {
  Construit("C:\\APPS\\APPLI.KVP", kCompile);
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  EXPECT_EQ(Appelle("ESSAI", {}), 42);
  EXPECT_EQ(Appelle("FAUX", {}), 1);
  EXPECT_EQ(Appelle("DYN", {3}), 43);  // the good set kept
  // the same set compiled again replaces the first
  EXPECT_EQ(Compile("DYN", "module DYN\nvar N int flags=param\ncode\n PUSHVAL_I N\n SETRES\n RET\nend"), "");
  EXPECT_EQ(Appelle("DYN", {5}), 5);
  struct {
    const char* source;
    const char* message;  // its beginning
  } cases[] = {
      {"module DYN\ncode\n NOSUCH 1\n RET\nend", "line 3:"},
      {"module A\ncode\n RET\nend\nmodule B\ncode\n RET\nend", "line 1: one module expected"},
      {"", "line 1: one module expected"},
  };
  for (const auto& c : cases) {
    std::string r = Compile("DYN", c.source);
    EXPECT_EQ(r.rfind(c.message, 0), 0u) << c.source << " -> " << r;
  }
  // a failed compilation leaves the last good set in place
  EXPECT_EQ(Appelle("DYN", {6}), 6);
}

TEST_F(ProjetTest, TheCompilerLinkNeedsEveryEntryOfTheLibrary) {
  Demarre();
  EXPECT_EQ(hCPL_Ouvre("NOCPL416.DLL"), 0u);
  EXPECT_EQ(bCPL_Lie("SBTCIBLE.DLL"), 0);  // a library without the compiler's entries
  EXPECT_EQ(nCPL_Ferme(7), 1);              // nothing bound
  std::uint32_t h = hCPL_Ouvre("KVCPL416.DLL");
  EXPECT_NE(h, 0u);
  EXPECT_EQ(nCPL_Ferme(h), 1);
  EXPECT_EQ(nCPL_Ferme(h), 1);  // the library is gone: nothing to delete
  // without a project, a compiled set has nowhere to go
  EXPECT_EQ(Compile("DYN", "module DYN\ncode\n RET\nend"), "ERR");
}

// A component COMPTE: its constructor sets the public MONTANT to 42, its
// method SOLDE answers it; TEXTE compares its first message with a text.
constexpr const char* kCompte = R"(class COMPTE
set CONSTRUCTOR 1
set SOLDE 2
set TEXTE 3
message "Solde du compte"
sarbo
module COMPTE.INF
class COMPTE
  member MONTANT int public
endclass
code
 RET
end
module CONSTRUCTOR.PRO flags=1
var COMPTE class flags=ext
var MONTANT int
code
  CTORPARTS COMPTE
  PUSHTHIS
  MEMBER MONTANT 1
  PUSHI16 42
  ASSIGN
  RET
end
module SOLDE.PRO flags=1
var MONTANT int
code
  PUSHTHIS
  MEMBER MONTANT 0
  SETRES
  RET
end
module TEXTE.PRO flags=1
var N int flags=param
code
  PUSHVAL_I N
  CALLBI 0x1BB 1
  PUSHRES
  PUSHSTR "Solde du compte"
  EQ
  SETRES
  RET
end
endsarbo
)";

// The project's test list names the component in a folder under the
// project's, a line that is no component and a component that is missing.
constexpr const char* kClient = R"(testlist .\classes\compte.kvc
testlist NOTES.TXT
testlist C:\APPS\ABSENT.KVC
sarbo
module OUVRE
var COMPTE class flags=ext
var OB obj stock=0xFFFF len=1
var SOLDE none
code
  CTOR OB COMPTE
  PUSHVAL OB
  MARKTOP
  PREPMETH SOLDE
  CALLMETH 1
  DTOR OB
  SETRES
  RET
end
module MESSAGE
var N int flags=param
var COMPTE class flags=ext
var OB obj stock=0xFFFF len=1
var TEXTE none
code
  CTOR OB COMPTE
  PUSHVAL OB
  MARKTOP
  PREPMETH TEXTE
  PUSHVAL_I N
  CALLMETH 2
  DTOR OB
  SETRES
  RET
end
endsarbo
)";

TEST_F(ProjetTest, TheComponentsOfTheTestListGiveTheirClassesInTestMode) {
  std::filesystem::create_directories(root_ + "/drive_c/APPS/CLASSES");
  ASSERT_EQ(kvfix::MakeComponent("C:\\APPS\\CLASSES\\COMPTE.KVC", kCompte), "");
  Construit("C:\\APPS\\APPLI.KVP", kClient);
  win::WriteProfileString("KORVAN", "DllModeTest", "OUI");
  win::WriteProfileString("KORVAN", "REP", "C:\\APPS");
  Demarre();
  win::MsgBoxClearJournal();
  Ouvre("C:\\APPS\\APPLI");
  dyn::Espace space = nullptr;
  DYN_HandleObjet root = 0;
  ASSERT_TRUE(bCMP_ComposantSuivant(&space, &root, true));
  EXPECT_FALSE(bCMP_ComposantSuivant(&space, &root, false));  // the missing one was skipped
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);                  // ... and said
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("C:\\APPS\\ABSENT.KVC"), std::string::npos);
  auto* r = static_cast<const char*>(dyn::pDynObjet(space, root));
  EXPECT_STREQ(r + CMP::NOM, "COMPTE");
  EXPECT_STREQ(r + CMP::CHEMIN, "C:\\APPS\\CLASSES\\COMPTE.KVC");
  std::vector<std::pair<std::string, int>> sets;
  void* code = nullptr;
  void* solde = nullptr;
  for (bool first = true; bCMP_ProceduresSuivantes(space, root, first, &code); first = false) {
    sets.push_back({pszCMP_NomEnsemble(), nCMP_NumeroEnsemble()});
    EXPECT_NE(code, nullptr);
    if (sets.back().first == "SOLDE") solde = code;
  }
  EXPECT_EQ(sets, (std::vector<std::pair<std::string, int>>{{"CONSTRUCTOR", 1}, {"SOLDE", 2}, {"TEXTE", 3}}));
  void *opening = nullptr, *closing = nullptr;
  bCMP_CodesFenetre(space, root, &opening, &closing);
  EXPECT_NE(opening, nullptr);
  EXPECT_EQ(closing, nullptr);
  char description[261], source[261];
  ASSERT_TRUE(bLOC_TexteLocalisation(solde, description, source));
  EXPECT_STREQ(pstLOC_Localisation()->szElement, "SOLDE.CLA");
  EXPECT_STREQ(description, "M\xE9thode");
  EXPECT_STREQ(source, "C:\\APPS\\CLASSES\\COMPTE.KVC,SOURCE,2");
  ASSERT_TRUE(bLOC_TexteLocalisation(opening, description, source));
  EXPECT_STREQ(description, "Initialisation");

  EXPECT_EQ(Appelle("OUVRE", {}), 42);  // constructed, then its method called
  EXPECT_EQ(Appelle("MESSAGE", {5000}), 1);  // the component's first message, from its method
  EXPECT_EQ(Appelle("MESSAGE", {5001}), -1000 - 3713);
  ASSERT_EQ(nPRJ_OuvreProjet(nullptr, 1, nullptr), 0);
  EXPECT_FALSE(bCMP_ComposantSuivant(&space, &root, true));  // gone with the project
  win::WriteProfileString("KORVAN", "DllModeTest", nullptr);
  win::WriteProfileString("KORVAN", "REP", nullptr);
}

// A component file that cannot be read, whatever the reason, is skipped and
// said by its name; the good component after it still loads.
TEST_F(ProjetTest, AComponentThatCannotBeReadIsSkippedAndSaid) {
  const std::string apps = root_ + "/drive_c/APPS";
  std::filesystem::create_directories(apps + "/ABIME");
  ASSERT_TRUE(kvtest::WriteFile(apps + "/TEXTE.KVC", "not a container at all"));
  Construit("C:\\APPS\\PROJET.KVC", "sarbo\nmodule M\ncode\n RET\nend\nendsarbo\n");  // another kind
  for (const char* m : {"SOURCE", "PCODE"}) ASSERT_TRUE(kvtest::WriteFile(apps + "/ABIME/" + m, "damaged"));
  ASSERT_EQ(kvfix::PackFolder(apps + "/ABIME", apps + "/ABIME.KVC", 16), "");
  ASSERT_EQ(kvfix::MakeComponent("C:\\APPS\\COMPTE.KVC", kCompte), "");
  Construit("C:\\APPS\\APPLI.KVP",
            "testlist .\\TEXTE.KVC\ntestlist .\\PROJET.KVC\ntestlist .\\ABIME.KVC\ntestlist .\\COMPTE.KVC\n"
            "sarbo\nmodule M\ncode\n RET\nend\nendsarbo\n");
  win::WriteProfileString("KORVAN", "DllModeTest", "OUI");
  win::WriteProfileString("KORVAN", "REP", "C:\\APPS");
  Demarre();
  win::MsgBoxClearJournal();
  Ouvre("C:\\APPS\\APPLI");
  std::vector<std::string> said;
  for (const auto& box : win::MsgBoxJournal()) said.push_back(box.text);
  ASSERT_EQ(said.size(), 3u);
  const char* names[] = {"C:\\APPS\\TEXTE.KVC", "C:\\APPS\\PROJET.KVC", "C:\\APPS\\ABIME.KVC"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(said[i].find(names[i]), std::string::npos) << said[i];
  dyn::Espace space = nullptr;
  DYN_HandleObjet root = 0;
  ASSERT_TRUE(bCMP_ComposantSuivant(&space, &root, true));
  EXPECT_STREQ(static_cast<const char*>(dyn::pDynObjet(space, root)) + CMP::NOM, "COMPTE");
  EXPECT_FALSE(bCMP_ComposantSuivant(&space, &root, false));
  win::WriteProfileString("KORVAN", "DllModeTest", nullptr);
  win::WriteProfileString("KORVAN", "REP", nullptr);
}

TEST_F(ProjetTest, OutsideTestModeTheTestListLoadsNothing) {
  std::filesystem::create_directories(root_ + "/drive_c/APPS/CLASSES");
  ASSERT_EQ(kvfix::MakeComponent("C:\\APPS\\CLASSES\\COMPTE.KVC", kCompte), "");
  Construit("C:\\APPS\\APPLI.KVP", kClient);
  Demarre();
  Ouvre("C:\\APPS\\APPLI");
  char line[261];
  ASSERT_TRUE(bPRJ_LigneTest(line, sizeof line, true));
  EXPECT_STREQ(line, ".\\classes\\compte.kvc");
  dyn::Espace space = nullptr;
  DYN_HandleObjet root = 0;
  EXPECT_FALSE(bCMP_ComposantSuivant(&space, &root, true));
}

}  // namespace
