// The Win32 runtime's own object spaces: registered clients of the Win32
// form keep their host, window-table, string and project spaces in the
// per-process table, each client its own, freed at its end; projects
// written by the fixture toolkit (the 16-bit manager) open and their
// procedures build their strings there; misuse across clients is the
// fatal box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/dynapi.h"
#include "core/loc.h"
#include "core/prj.h"
#include "sb/cpl_lien.h"
#include "sb/etat.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "support.h"
#include "tests/core/client.h"
#include "win/journal.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/session.h"
#include "win32/dyn.h"

namespace {

using kvtest::Client;

void Echo() { setenv("KV_MSGBOX_ECHO", "1", 1); }

// Tag -> number of live spaces with it, over the whole per-process table.
std::map<std::string, int> Tags() {
  std::map<std::string, int> t;
  for (kv::w32::DYN_Espace e = 1; const kv::w32::DYN_Entree* x = kv::w32::pDynEntree(e); ++e)
    if (kv::w32::bDynEspaceValide(e)) ++t[std::string(x->szNom, strnlen(x->szNom, 4))];
  return t;
}

// The spaces a client's start makes: host strings, the window table, the
// interpreter's strings.
struct Espaces {
  kv::dyn::Espace hote, fenetres, chaines;
};
Espaces DuClient() {
  kv::DYN_HandleObjet root = 0;
  return {kv::pstINS_EspaceHote(), kv::pstPRJ_TableFenetres(&root), kv::E().pChaines};
}

std::string Nom(kv::dyn::Espace e) {
  const char* tag = kv::w32::pDynEntree(e)->szNom;
  return std::string(tag, strnlen(tag, 4));
}

std::uint32_t Long(const std::uint8_t* p, std::uint32_t off) {
  std::uint32_t v;
  std::memcpy(&v, p + off, 4);
  return v;
}

class Clients32 : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::EndAllClients();
    root_ = kvtest::FreshSession("[Drives]\r\nC=drive_c\r\n[Windows]\r\nDirectory=C:\\WINDOWS\r\n");
    std::filesystem::create_directories(root_ + "/drive_c/APPS");
    ASSERT_TRUE(Tags().empty()) << "no space is left from an earlier test";
  }
  void TearDown() override { kvtest::EndAllClients(); }

  // Runs the fixture toolkit, a program of the 16-bit form, in the session.
  void Kvfix(const std::string& args) {
    std::string cmd = std::string("'") + KVFIX + "' " + args + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // `file` is below drive C:.
  void Projet(const std::string& description, const std::string& file) {
    std::string desc = root_ + "/desc.txt";
    ASSERT_TRUE(kvtest::WriteFile(desc, description));
    Kvfix("project '" + desc + "' '" + root_ + "/drive_c/" + file + "'");
  }
  // Registers the client, gives it an interpreter context and opens the project.
  static void Ouvre(Client& c, const char* project) {
    ASSERT_EQ(c.Register(), 1);
    ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
    ASSERT_NE(kv::pstWrCreeContexte(nullptr, false), nullptr);
    ASSERT_EQ(kv::nPRJ_OuvreProjet(project, 1, nullptr), 0);
  }
  // Runs a procedure of the project without arguments: the interpreter's
  // answer (0xFFFF: no such procedure), its result in `result`.
  static std::uint16_t Execute(const char* name, kv::WR_EntreePile* result) {
    void* m = kv::pWrChercheModule(name);
    if (!m) return 0xFFFF;
    std::int16_t n = 0;
    kv::PilEmpiler(&n, kv::TYP_ENTIER);
    std::uint16_t status = 0;
    std::uint16_t err = kv::nWrExecuteTraitement(m, 1, 1, false, &status);
    *result = *kv::pWrResultat();
    kv::pWrResultat()->t = {};
    return err;
  }
  std::string root_;
};

TEST_F(Clients32, EachClientKeepsItsOwnSpacesInTheProcessTableUntilItsEnd) {
  Client c1("APP1"), c2("APP2");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  Espaces a = DuClient();
  EXPECT_EQ(Nom(a.hote), "DFP1");
  EXPECT_EQ(Nom(a.fenetres), "FENS");
  EXPECT_EQ(Nom(a.chaines), "ECD");
  std::uint16_t s1 = kv::hWrNouvelleChaine("bonjour", 7, 0);
  ASSERT_NE(s1, 0);
  EXPECT_EQ(kv::pWrTexteChaine(s1), kv::w32::pDynObjet(a.chaines, s1)) << "the string is the object's own block";
  EXPECT_EQ(kv::w32::nDynTaille(a.chaines, s1), 7u);

  ASSERT_EQ(c2.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c2.key));
  Espaces b = DuClient();
  for (kv::dyn::Espace x : {a.hote, a.fenetres, a.chaines})
    for (kv::dyn::Espace y : {b.hote, b.fenetres, b.chaines}) EXPECT_NE(x, y);
  EXPECT_EQ(Tags(), (std::map<std::string, int>{{"DFP1", 2}, {"FENS", 2}, {"ECD", 2}, {"CMPS", 2}}));
  // Past the 8,192 slots a 16-bit space holds: the Win32 string space takes them.
  std::uint16_t first = kv::hWrNouvelleChaine("x", 1, 0);
  for (int i = 1; i < 10000; ++i) ASSERT_NE(kv::hWrNouvelleChaine("x", 1, 0), 0) << i;
  EXPECT_EQ(kv::wWrNbChaines(), 10000);
  EXPECT_GE(kv::w32::nDynNbSlots(b.chaines), 10002);
  for (std::uint16_t h = first; h < first + 10000; ++h) kv::vWrLibereChaine(h);
  EXPECT_EQ(kv::wWrNbChaines(), 0);

  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  EXPECT_STREQ(kv::pWrTexteChaine(s1), "bonjour") << "the other client's strings left it alone";
  EXPECT_EQ(kv::wWrNbChaines(), 1);
  kv::vWrLibereChaine(s1);

  ASSERT_EQ(kv::bINS_FinInstance(c1.key, 0), 1);
  for (kv::dyn::Espace x : {a.hote, a.fenetres, a.chaines}) EXPECT_FALSE(kv::w32::bDynEspaceValide(x));
  for (kv::dyn::Espace y : {b.hote, b.fenetres, b.chaines}) EXPECT_TRUE(kv::w32::bDynEspaceValide(y));
  ASSERT_EQ(kv::bINS_FinInstance(c2.key, 0), 1);
  EXPECT_TRUE(Tags().empty());
}

TEST_F(Clients32, AProjectWrittenByThe16BitManagerOpensAndItsSpacesGoWithTheClient) {
  Projet("message Bonjour\nprocedure CALCUL 01 02\nprocedure TOTAL\nmodule MAIN.KVW OUVRIR\n",
         "APPS/APPLI.KVP");
  Client c("APP");
  ASSERT_EQ(c.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
  ASSERT_TRUE(kv::bFIC_ChangeRepertoire("C:\\APPS"));
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\APPLI", 1, nullptr), 0);
  ASSERT_EQ(kv::nPRJ_ChargeModule("MAIN"), 0);
  // Loaded spaces are named from their member.
  EXPECT_EQ(Tags(), (std::map<std::string, int>{{"DFP1", 1},
                                                {"FENS", 1},
                                                {"ECD", 1},
                                                {"CMPS", 1},
                                                {"PROG", 1},
                                                {"SOUR", 1},
                                                {"PCOD", 2},
                                                {"MESS", 1}}));

  std::uint32_t size = 0;
  kv::dyn::Espace where{};
  kv::DYN_HandleObjet h = 0;
  auto* calcul = static_cast<const std::uint8_t*>(kv::pstLOC_ChercheProcedure("CALCUL", &size, &where, &h));
  ASSERT_NE(calcul, nullptr);
  EXPECT_EQ(size, 48u + 2);
  EXPECT_EQ(calcul[48], 1);
  EXPECT_EQ(calcul, kv::w32::pDynObjet(where, h));
  EXPECT_EQ(Nom(where), "PCOD");
  EXPECT_NE(kv::pstLOC_ChercheProcedure("OUVRIR"), nullptr);
  // The module table keeps the space's table index in its 32-bit field.
  kv::DYN_HandleObjet liste = 0;
  kv::dyn::Espace module = kv::pstPRJ_EspaceModule(0, &liste);
  EXPECT_EQ(Long(kv::pstPRJ_Projet(), kv::PRJ::MOD_ESPACE), module);
  EXPECT_TRUE(kv::dyn::bDynObjetValide(module, liste));
  EXPECT_FALSE(kv::dyn::bDynObjetValide(module, 900));

  ASSERT_EQ(kv::nPRJ_DechargeModule("MAIN"), 0);
  EXPECT_FALSE(kv::w32::bDynEspaceValide(module));
  ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
  EXPECT_TRUE(Tags().empty());
}

// A procedure of the project builds a string: the interpreter's strings are
// objects of the client's space in the process table.
TEST_F(Clients32, AProjectProcedureBuildsItsStringInTheClientsSpace) {
  Projet("sarbo\nmodule SALUT\nvar A dyn\ncode\n PUSHREF A\n PUSHSTR \"bonjour\"\n ASSIGN\n"
         " PUSHVAL A\n PUSHSTR \" monde\"\n ADD\n SETRES\n RET\nend\nendsarbo\n",
         "APPS/SALUT.KVP");
  Client c("APP");
  ASSERT_EQ(c.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
  ASSERT_NE(kv::pstWrCreeContexte(nullptr, false), nullptr);
  ASSERT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\SALUT", 1, nullptr), 0);
  void* m = kv::pWrChercheModule("SALUT");
  ASSERT_NE(m, nullptr);
  std::int16_t n = 0;
  kv::PilEmpiler(&n, kv::TYP_ENTIER);
  std::uint16_t status = 0;
  ASSERT_EQ(kv::nWrExecuteTraitement(m, 1, 1, false, &status), 0);
  kv::WR_EntreePile r = *kv::pWrResultat();
  kv::pWrResultat()->t = {};
  ASSERT_EQ(r.t.cType, kv::TYP_DYN);
  kv::dyn::Espace chaines = kv::E().pChaines;
  EXPECT_EQ(Nom(chaines), "ECD");
  ASSERT_TRUE(kv::w32::bDynObjetValide(chaines, r.v.w));
  EXPECT_EQ(std::string(static_cast<const char*>(kv::w32::pDynObjet(chaines, r.v.w)),
                        kv::w32::nDynTaille(chaines, r.v.w)),
            "bonjour monde");
  EXPECT_EQ(kv::wWrNbChaines(), 1) << "the local variable's string went with the call";
  kv::vWrLibereTemporaire(r.v.w);
  EXPECT_EQ(kv::wWrNbChaines(), 0);
  kv::vWrLibereContexte();
  ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
  EXPECT_TRUE(Tags().empty());
}

// A compiled component of the project's test list gives its class to the
// Win32 runtime's interpreter: constructed, then its method called.
TEST_F(Clients32, AComponentOfTheTestListGivesItsClass) {
  std::string desc = root_ + "/compte.txt";
  ASSERT_TRUE(kvtest::WriteFile(desc, "class COMPTE\nset SOLDE 1\nsarbo\nmodule COMPTE.INF\nclass COMPTE\n"
                                      "endclass\ncode\n RET\nend\nmodule SOLDE.PRO flags=1\ncode\n PUSHI16 42\n"
                                      " SETRES\n RET\nend\nendsarbo\n"));
  Kvfix("component '" + desc + "' '" + root_ + "/drive_c/APPS/COMPTE.KVC'");
  Projet("testlist .\\COMPTE.KVC\nsarbo\nmodule OUVRE\nvar COMPTE class flags=ext\nvar OB obj stock=0xFFFF len=1\n"
         "var SOLDE none\ncode\n CTOR OB COMPTE\n PUSHVAL OB\n MARKTOP\n PREPMETH SOLDE\n CALLMETH 1\n DTOR OB\n"
         " SETRES\n RET\nend\nendsarbo\n",
         "APPS/COMPTE.KVP");
  win::WriteProfileString("KORVAN", "DllModeTest", "OUI");
  win::WriteProfileString("KORVAN", "REP", "C:\\APPS");
  Client c("APP");
  ASSERT_NO_FATAL_FAILURE(Ouvre(c, "C:\\APPS\\COMPTE"));
  kv::WR_EntreePile r{};
  EXPECT_EQ(Execute("OUVRE", &r), 0);
  EXPECT_EQ(r.t.cType, kv::TYP_ENTIER);
  EXPECT_EQ(r.v.n, 42);
  kv::vWrLibereContexte();
  ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
  win::WriteProfileString("KORVAN", "DllModeTest", nullptr);
  win::WriteProfileString("KORVAN", "REP", nullptr);
  EXPECT_TRUE(Tags().empty());
}

// Compile in the Win32 runtime: the compiled set registered in the
// project and called by name, from the program that compiled it (ESSAI:
// DYN(2) = 2 + 40 when Compile answered the empty text, else -1) and from
// the host; a faulty source answers the compiler's text (FAUX: 1 when it
// names line 3).
TEST_F(Clients32, CompileRegistersASetTheProgramThenCalls) {
  Projet("sarbo\nmodule ESSAI\nvar DYN none flags=ext\ncode\n PUSHSTR \"DYN\"\n"
         " PUSHSTR \"module DYN\\x0avar N int flags=param\\x0acode\\x0a PUSHVAL_I N\\x0a PUSHI16 40\\x0a ADD_I\\x0a"
         " SETRES\\x0a RET\\x0aend\"\n CALLBI 0x1BA 2\n PUSHRES\n CALLBI 0x104 1\n PUSHRES\n PUSHI16 0\n EQ_I\n"
         " JF echec\n MARKNEW\n PUSHI16 2\n CALL DYN 1\n SETRES\n RET\nechec:\n PUSHI16 -1\n SETRES\n RET\nend\n"
         "module FAUX\ncode\n PUSHSTR \"DYN\"\n PUSHSTR \"module DYN\\x0acode\\x0a NOSUCH 1\\x0a RET\\x0aend\"\n"
         " CALLBI 0x1BA 2\n PUSHRES\n PUSHI16 7\n CALLBI 0x116 2\n PUSHRES\n PUSHSTR \"line 3:\"\n EQ\n SETRES\n"
         " RET\nend\n"
         "endsarbo\n",
         "APPS/DYN.KVP");
  Client c("APP");
  ASSERT_NO_FATAL_FAILURE(Ouvre(c, "C:\\APPS\\DYN"));
  kv::WR_EntreePile e{};
  EXPECT_EQ(Execute("ESSAI", &e), 0);
  EXPECT_EQ(e.v.n, 42);
  EXPECT_EQ(Execute("FAUX", &e), 0);
  EXPECT_EQ(e.v.n, 1) << "the compiler's text for line 3";
  char out[1001];
  kv::vCPL_Compile("DYN", "module DYN\ncode\n PUSHI16 7\n SETRES\n RET\nend", out);
  EXPECT_STREQ(out, "");
  kv::WR_EntreePile r{};
  EXPECT_EQ(Execute("DYN", &r), 0);
  EXPECT_EQ(r.v.n, 7);
  kv::vCPL_Compile("DYN", "module DYN\ncode\n NOSUCH 1\n RET\nend", out);
  EXPECT_EQ(std::string(out).rfind("line 3:", 0), 0u) << out;
  kv::vWrLibereContexte();
  ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
}

// The system functions in the Win32 runtime: identifiers counted from 1,
// Transfert between the program's own blocks (and refusing another
// address).
TEST_F(Clients32, SystemFunctionsAnswerInTheWin32Runtime) {
  Projet("sarbo\n"
         "module ID\ncode\n CALLBI 0x1D0 0\n PUSHRES\n SETRES\n RET\nend\n"
         "module COPIE\nvar I int\nvar C int\ncode\n PUSHREF I\n PUSHI16 0x4241\n ASSIGN\n PUSHREF C\n ADDR2INT\n"
         " PUSHREF I\n ADDR2INT\n PUSHI16 2\n CALLBI 0x1D4 3\n PUSHVAL C\n SETRES\n RET\nend\n"
         "module AILLEURS\nvar I int\ncode\n PUSHI32 0x12340000\n PUSHREF I\n ADDR2INT\n PUSHI16 2\n"
         " CALLBI 0x1D4 3\n RET\nend\n"
         "module VERSION\ncode\n CALLBI 0x1E9 0\n PUSHRES\n CALLBI 0x104 1\n PUSHRES\n SETRES\n RET\nend\n"
         "module AIDE\ncode\n PUSHSTR \"APP.HLP\"\n PUSHI16 12\n CALLBI 0x12A 2\n PUSHSTR \"APP.HLP\"\n"
         " PUSHSTR \"Clie\"\n CALLBI 0x12A 2\n CALLBI 0x12A 0\n PUSHI16 0\n SETRES\n RET\nend\n"
         "endsarbo\n",
         "APPS/SYS.KVP");
  Client c("APP");
  ASSERT_NO_FATAL_FAILURE(Ouvre(c, "C:\\APPS\\SYS"));
  auto run = [](const char* name, std::int32_t* result) {
    kv::WR_EntreePile r{};
    std::uint16_t err = Execute(name, &r);
    *result = r.t.cType == kv::TYP_LONG ? r.v.l : r.v.n;
    return err;
  };
  std::int32_t v = 0;
  for (std::int32_t expected : {1, 2, 3}) {
    EXPECT_EQ(run("ID", &v), 0);
    EXPECT_EQ(v, expected);
  }
  EXPECT_EQ(run("COPIE", &v), 0);
  EXPECT_EQ(v, 0x4241);
  win::MsgBoxClearJournal();
  EXPECT_EQ(run("AILLEURS", &v), 4315);  // not an address of the program's
  EXPECT_EQ(run("VERSION", &v), 0);
  EXPECT_EQ(v, 2);  // "16": the platform is Windows 3.1 in both forms
  std::size_t before = win::journal::Read("WinHelp").size();
  EXPECT_EQ(run("AIDE", &v), 0);
  std::vector<std::string> help;
  std::vector<win::journal::Event> events = win::journal::Read("WinHelp");
  for (std::size_t i = before; i < events.size(); ++i) help.push_back(events[i].line);
  EXPECT_EQ(help, (std::vector<std::string>{"APP.HLP\tcontext\t12", "APP.HLP\tpartialkey\tClie",
                                            win::session::WindowsDirDos() + "\\Winhelp.hlp\thelponhelp\t"}));
  kv::vWrLibereContexte();
  ASSERT_EQ(kv::bINS_FinInstance(c.key, 0), 1);
}

TEST_F(Clients32, ADamagedProjectMemberFailsTheOpenQuietlyAndLeavesNothing) {
  std::string dir = root_ + "/membres";
  std::filesystem::create_directories(dir);
  for (const char* m : {"PROG", "SOURPRG", "PCODEPRG"})
    ASSERT_TRUE(kvtest::WriteFile(dir + "/" + m, "DYN V01.00 but not quite"));
  Kvfix("container pack 14 '" + dir + "' '" + root_ + "/drive_c/APPS/ABIME.KVP'");
  Client c("APP");
  ASSERT_EQ(c.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
  std::map<std::string, int> before = Tags();
  EXPECT_EQ(kv::nPRJ_OuvreProjet("C:\\APPS\\ABIME", 1, nullptr), 2);
  EXPECT_EQ(Tags(), before);
  EXPECT_EQ(kv::dyn::bDynSilencieux(), 0) << "the quiet mode of the load is given back";
}

// The runtime's calls keep the 16-bit contract on the Win32 spaces: a full
// space is a shortage (quiet: 0 and the failure flag, cleared by the next
// call; else the box), an object above 65,520 bytes the box.
TEST_F(Clients32, AFullSpaceIsAShortageAndABigObjectTheBox) {
  Client c("APP");
  ASSERT_EQ(c.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c.key));
  kv::dyn::Espace e = kv::dyn::pstDynCreeEspace(100);
  for (int i = 0; i < kv::w32::DYN_CAPACITE_MAX; ++i) ASSERT_NE(kv::dyn::hDynAjoute(e, 1), 0) << i;
  EXPECT_EXIT((Echo(), kv::dyn::hDynAjoute(e, 1)), ::testing::ExitedWithCode(3), "Trop d'objets dans cet espace");
  kv::dyn::vDynFixeSilencieux(1);
  EXPECT_EQ(kv::dyn::hDynAjoute(e, 1), 0);
  EXPECT_EQ(kv::dyn::bDynEchec(), 1);
  EXPECT_EQ(kv::dyn::hDynDuplique(e, 2), 0);
  EXPECT_EQ(kv::dyn::bDynEchec(), 1);
  kv::dyn::vDynRedimensionne(e, 2, kv::DYN_TAILLE_MAX);
  EXPECT_EQ(kv::dyn::bDynEchec(), 0);
  EXPECT_EQ(kv::dyn::nDynTaille(e, 2), kv::DYN_TAILLE_MAX);
  kv::dyn::vDynFixeSilencieux(0);
  kv::dyn::bDynLibere(e, 3);
  EXPECT_EXIT((Echo(), kv::dyn::hDynAjoute(e, kv::DYN_TAILLE_MAX + 1u)), ::testing::ExitedWithCode(3),
              "Taille d'objet trop grande");
  EXPECT_EXIT((Echo(), kv::dyn::vDynRedimensionne(e, 2, 70000)), ::testing::ExitedWithCode(3),
              "Taille d'objet trop grande");
  EXPECT_EQ(kv::dyn::hDynAjoute(e, 0), 3) << "the freed slot";
  kv::dyn::vDynLibereEspace(e);
}

TEST_F(Clients32, ASpaceOfAnotherClientOrNoneIsTheFatalBox) {
  Client c1("APP1"), c2("APP2");
  ASSERT_EQ(c1.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c1.key));
  Espaces a = DuClient();
  ASSERT_EQ(c2.Register(), 1);
  ASSERT_TRUE(kv::bINS_SelectionneClient(c2.key));
  EXPECT_EXIT((Echo(), kv::dyn::hDynAjoute(a.fenetres, 4)), ::testing::ExitedWithCode(3),
              "ne correspond pas .* un espace connu\n\nNom de l'espace:  FENS");
  EXPECT_EXIT((Echo(), kv::dyn::nDynTaille(900, 2)), ::testing::ExitedWithCode(3),
              "ne correspond pas .* un espace connu\n\nNom de l'espace:  num.*ro >900<");
  // A client's end with a space it still holds.
  EXPECT_EXIT(
      {
        Echo();
        kv::dyn::vDynNommeEspace(kv::dyn::pstDynCreeEspace(100), "RES");
        kv::bINS_FinInstance(c2.key, 0);
      },
      ::testing::ExitedWithCode(3), "Espace pas lib.*r.*\n\nNom de l'espace:  RES");
}

}  // namespace
