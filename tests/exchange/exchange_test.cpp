// The message exchange: registrations, the queue and the verbs, between
// tasks of this process and with real programs started as processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/xch.h"
#include "exchange/xch_segment.h"
#include "support.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/session.h"
#include "win/task.h"

namespace {

using namespace kv::xch;

// A registered program: a task with its fixed buffers and result variables.
struct Prog {
  win::HTASK task = 0;
  std::uint16_t h = 0;
  char emet[9] = {}, nom[9] = {}, sujet[31] = {}, donnees[101] = {};
  char* vEmet = nullptr;
  char* vNom = nullptr;
  char* vSujet = nullptr;
  char* vDonnees = nullptr;

  std::int16_t Init() {
    win::TaskSwitch(task);
    return nXCH_InitDde(&h, emet, nom, sujet, donnees, &vEmet, &vNom, &vSujet, &vDonnees);
  }
  // Runs a command as this task, then lets the task that ran before go on.
  std::int16_t Cmd(const std::string& c) {
    win::HTASK avant = win::GetCurrentTask();
    win::TaskSwitch(task);
    std::int16_t code = nXCH_ExecCommande(c.c_str(), &h, nullptr, nullptr, nullptr, nullptr);
    win::TaskSwitch(avant);
    return code;
  }
  static win::HTASK Premiere() {
    win::TASKENTRY te{};
    te.dwSize = sizeof te;
    win::TaskFirst(&te);
    return te.hTask;
  }
};

// The other tasks run while the waiting one pumps (never from inside a
// pump, as the commands they run pump too).
std::function<void()> g_pompe;
void Pompe() {
  static bool dedans = false;
  if (!g_pompe || dedans) return;
  dedans = true;
  g_pompe();
  dedans = false;
}

class Exchange : public testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    vXCH_FixePompe(Pompe);
  }
  void TearDown() override {
    g_pompe = nullptr;
    vXCH_FixePompe(nullptr);
    for (auto& p : progs_)
      if (win::IsTask(p->task)) win::TaskEnd(p->task);
  }
  // A task of that program name, registered.
  Prog& P(const char* name) {
    progs_.push_back(std::make_unique<Prog>());
    Prog& p = *progs_.back();
    p.task = win::TaskStart(name, 4096);
    EXPECT_EQ(p.Init(), XCH_OK);
    win::TaskSwitch(Prog::Premiere());
    return p;
  }
  static std::vector<std::string> Noms() {
    std::vector<std::string> v;
    for (auto& i : ListeInstances()) v.push_back(i.nom);
    return v;
  }
  static std::vector<std::string> Sujets() {
    std::vector<std::string> v;
    for (auto& m : ListeMessages()) v.push_back(m.sujet);
    return v;
  }
  std::vector<std::unique_ptr<Prog>> progs_;
};

using Textes = std::vector<std::string>;

TEST_F(Exchange, ProgramsRegisterLeaveAndAreSweptWhenTheirTaskDies) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  EXPECT_NE(a.h, 0);
  EXPECT_NE(a.h, b.h);
  EXPECT_EQ(Noms(), (Textes{"APPA", "APPB"}));

  // INIT through the command entry: "ini" is no verb, "initialise" is INIT.
  progs_.push_back(std::make_unique<Prog>());
  Prog& c = *progs_.back();
  c.task = win::TaskStart("APPC", 4096);
  EXPECT_EQ(nXCH_ExecCommande("ini", &c.h, c.emet, c.nom, c.sujet, c.donnees), XCH_SYNTAXE);
  EXPECT_EQ(nXCH_ExecCommande("initialise", &c.h, c.emet, c.nom, c.sujet, c.donnees), XCH_OK);
  EXPECT_NE(c.h, 0);
  EXPECT_EQ(Noms(), (Textes{"APPA", "APPB", "APPC"}));

  // TERM writes 0; the handle is then unknown.
  std::uint16_t ancien = b.h;
  EXPECT_EQ(b.Cmd("TERMINE"), XCH_OK);
  EXPECT_EQ(b.h, 0);
  b.h = ancien;
  EXPECT_EQ(b.Cmd("FILT"), XCH_HANDLE);
  EXPECT_EQ(Noms(), (Textes{"APPA", "APPC"}));

  // A task that dies without TERM is dropped with the messages queued for it;
  // what it sent stays queued.
  EXPECT_EQ(c.Cmd("ENVOI,APPA,DE C,x"), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,APPC,POUR C,x"), XCH_OK);
  win::TaskEnd(c.task);
  Prog& d = P("APPD");
  EXPECT_EQ(Noms(), (Textes{"APPA", "APPD"}));
  EXPECT_EQ(Sujets(), (Textes{"DE C"}));
  EXPECT_EQ(d.Cmd("ENVOI,APPC,T,x"), XCH_ABSENT);
}

TEST_F(Exchange, AProgramActsOnlyThroughItsOwnRegistration) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  EXPECT_EQ(a.Cmd("ENVOI,APPB,SECRET,pour b"), XCH_OK);
  // Task A passing B's handle can neither read nor drop B's registration.
  win::TaskSwitch(a.task);
  std::uint16_t vole = b.h;
  EXPECT_EQ(nXCH_ExecCommande("RECUP,*,*,0", &vole, nullptr, nullptr, nullptr, nullptr), XCH_HANDLE);
  EXPECT_EQ(nXCH_ExecCommande("TERMINE", &vole, nullptr, nullptr, nullptr, nullptr), XCH_HANDLE);
  EXPECT_EQ(Sujets(), (Textes{"SECRET"}));
  // A second registration of a task keeps its handle and its queue.
  std::uint16_t h = b.h;
  EXPECT_EQ(b.Init(), XCH_OK);
  EXPECT_EQ(b.h, h);
  EXPECT_EQ(Noms(), (Textes{"APPA", "APPB"}));
  EXPECT_EQ(b.Cmd("RECUP,APPA,SECRET,0"), XCH_OK);
  EXPECT_STREQ(b.donnees, "pour b");
}

TEST_F(Exchange, MessagesArriveInOrderWithTheirSenderCutIntoTheFixedBuffers) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  Prog& c = P("APPC");
  std::string longSujet(40, 'S');
  EXPECT_EQ(a.Cmd("envoi,appb,un,premier"), XCH_OK);
  EXPECT_EQ(c.Cmd("ENVOI,APPB,deux,de c, avec, virgules"), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,APPB," + longSujet + "," + std::string(150, 'd')), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,APPB,quatre,dernier"), XCH_OK);

  // A chosen sender and topic first, then the oldest of the rest.
  EXPECT_EQ(b.Cmd("RECUP,appc,DEUX,0"), XCH_OK);
  EXPECT_STREQ(b.emet, "APPC");
  EXPECT_STREQ(b.nom, "APPB");
  EXPECT_STREQ(b.sujet, "DEUX");
  EXPECT_STREQ(b.donnees, "de c, avec, virgules");
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_OK);
  EXPECT_STREQ(b.sujet, "UN");
  EXPECT_STREQ(b.vDonnees, "premier");
  EXPECT_EQ(b.Cmd("RECUP,*,*"), XCH_OK);
  EXPECT_EQ(std::string(b.sujet), longSujet.substr(0, 30));
  EXPECT_EQ(std::string(b.vSujet), longSujet);
  EXPECT_EQ(std::string(b.donnees), std::string(100, 'd'));
  EXPECT_EQ(std::string(b.vDonnees), std::string(150, 'd'));
  EXPECT_EQ(b.Cmd("RECUP,APPA,*,0"), XCH_OK);
  EXPECT_STREQ(b.vSujet, "QUATRE");
  EXPECT_STREQ(b.vEmet, "APPA");
  EXPECT_STREQ(b.vNom, "APPB");

  // Nothing left: time 0 tries once, a negative time too, 1 waits a second.
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_RIEN);
  EXPECT_EQ(b.Cmd("RECUP,*,*,-5"), XCH_RIEN);
  EXPECT_EQ(b.Cmd("RECUP,APPA,*,1"), XCH_RIEN);
  EXPECT_STREQ(b.emet, "");  // emptied by every command
  EXPECT_STREQ(b.vDonnees, "");
  // Messages for another program are not taken.
  EXPECT_EQ(a.Cmd("ENVOI,APPC,X,y"), XCH_OK);
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_RIEN);
  EXPECT_EQ(c.Cmd("RECUP,*,*,0"), XCH_OK);
  // An empty topic is a topic like another.
  EXPECT_EQ(a.Cmd("ENVOI,APPB,,vide"), XCH_OK);
  EXPECT_EQ(b.Cmd("RECUP,APPA,X,0"), XCH_RIEN);
  EXPECT_EQ(b.Cmd("RECUP,APPA,,0"), XCH_OK);
  EXPECT_STREQ(b.donnees, "vide");
}

TEST_F(Exchange, BadVerbsAndFieldsAreRefusedAndLoseNothing) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  EXPECT_EQ(a.Cmd("ENVOI,APPB,T1,un"), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,APPB,T2,deux"), XCH_OK);
  struct Cas {
    const char* com;
    std::int16_t code;
  } cas[] = {
      {"", XCH_SYNTAXE},         {"RE", XCH_SYNTAXE},          {"XXXX,1", XCH_SYNTAXE},
      {"RECU", XCH_SYNTAXE},     {"RECUP,APPA", XCH_SYNTAXE},  {"RECUP,*,*,x", XCH_SYNTAXE},
      {"RECUP,*,*,", XCH_SYNTAXE}, {"RECUP,*,*, 0", XCH_SYNTAXE}, {"ENVOI,APPA,T", XCH_SYNTAXE},
      {"ENVOI", XCH_SYNTAXE},    {"LANCE/MAX", XCH_SYNTAXE},   {"SERVEUR/MAX", XCH_SYNTAXE},
      {"ENVOI,NULLEPART,T,x", XCH_ABSENT}, {"FILTRE,n'importe quoi", XCH_OK}, {"TRACE", XCH_OK},
      {"DENY", XCH_OK},
  };
  for (const Cas& c : cas) EXPECT_EQ(b.Cmd(c.com), c.code) << c.com;
  std::uint16_t aucun = 0;
  EXPECT_EQ(nXCH_ExecCommande("FILT", &aucun, nullptr, nullptr, nullptr, nullptr), XCH_HANDLE);
  EXPECT_EQ(nXCH_ExecCommande("FILT", nullptr, nullptr, nullptr, nullptr, nullptr), XCH_HANDLE);
  EXPECT_EQ(Sujets(), (Textes{"T1", "T2"}));
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_OK);
  EXPECT_STREQ(b.donnees, "un");
  EXPECT_EQ(b.Cmd("RECUP,*,*,00"), XCH_OK);
  EXPECT_STREQ(b.donnees, "deux");
  EXPECT_EQ(nXCH_Trace(), 0);
}

TEST_F(Exchange, AFullQueueRefusesWholeMessagesAndAFailedRegistrationLeavesNoHandle) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  // A command, like each text, is at most a 65,520-byte block.
  EXPECT_EQ(a.Cmd("ENVOI,APPB,TROP," + std::string(XCH_MAX_BLOC, 't')), XCH_MEMOIRE);
  EXPECT_TRUE(ListeMessages().empty());
  std::string gros(65000, 'g');
  auto remplit = [&] {
    int n = 0;
    while (a.Cmd("ENVOI,APPB,GROS," + gros) == XCH_OK) ++n;
    return n;
  };
  int gros1 = remplit();
  int petits = 0;
  while (a.Cmd("ENVOI,APPB,P,") == XCH_OK) ++petits;
  ASSERT_GT(gros1, 10);
  ASSERT_GT(petits, 0);
  EXPECT_EQ(ListeMessages().size(), static_cast<std::size_t>(gros1 + petits));
  EXPECT_EQ(a.Cmd("ENVOI,APPB,P,"), XCH_MEMOIRE);

  // No room for a record: the registration fails, the handle word is 0, and
  // the task registers once there is room again.
  progs_.push_back(std::make_unique<Prog>());
  Prog& c = *progs_.back();
  c.task = win::TaskStart("APPC", 4096);
  c.h = 77;
  EXPECT_EQ(c.Init(), XCH_MEM_INSTANCE);
  EXPECT_EQ(c.h, 0);
  EXPECT_EQ(b.Cmd("RECUP,*,GROS,0"), XCH_OK);
  EXPECT_EQ(std::string(b.vDonnees), gros);
  EXPECT_EQ(c.Init(), XCH_OK);
  EXPECT_NE(c.h, 0);
  EXPECT_EQ(c.Cmd("TERMINE"), XCH_OK);

  // Everything drains in order, and the freed room is whole again.
  int recus = 1;
  std::string dernier;
  for (; b.Cmd("RECUP,*,*,0") == XCH_OK; ++recus) dernier = b.sujet;
  EXPECT_EQ(recus, gros1 + petits);
  EXPECT_EQ(dernier, "P");
  EXPECT_EQ(remplit(), gros1);
}

TEST_F(Exchange, ClientHandShakeAnswersTheProgramWhoseInitItTook) {
  Prog& a = P("APPA");
  EXPECT_EQ(a.Cmd("CLIENT,5"), XCH_RIEN);  // alone
  Prog& b = P("APPB");
  int pompes = 0;
  g_pompe = [&] {
    if (++pompes == 3) b.Cmd("ENVOI,APPA,INIT,bonjour");
  };
  EXPECT_EQ(a.Cmd("CLIENT,5"), XCH_OK);
  EXPECT_GE(pompes, 3);
  EXPECT_STREQ(a.donnees, "bonjour");
  g_pompe = nullptr;
  EXPECT_EQ(b.Cmd("RECUP,APPA,INIT,0"), XCH_OK);
  EXPECT_STREQ(b.donnees, "!");
  EXPECT_EQ(a.Cmd("CLIENT,0"), XCH_RIEN);
}

TEST_F(Exchange, ServerHandShakeWithARegisteredServer) {
  Prog& a = P("APPA");
  Prog& srv = P("SRV");
  for (const char* reponse : {"!", "?"}) {
    g_pompe = [&] {
      if (srv.Cmd("RECUP,APPA,INIT,0") == XCH_OK) srv.Cmd(std::string("ENVOI,APPA,INIT,") + reponse);
    };
    // Registered already: nothing is started (C:\NOWHERE does not exist).
    EXPECT_EQ(a.Cmd("SERVEUR/MAX,C:\\NOWHERE\\srv.exe /x"), *reponse == '!' ? XCH_OK : XCH_LANCE_REFUS)
        << reponse;
  }
  g_pompe = nullptr;
  EXPECT_EQ(a.Cmd("SERVEUR,C:\\NOWHERE\\ABSENT.EXE"), XCH_LANCE_FICHIER);
  EXPECT_TRUE(ListeMessages().empty());
}

TEST_F(Exchange, SendingFinToKvexecWaitsUntilKvexecLetsGo) {
  Prog& a = P("APPA");
  EXPECT_EQ(a.Cmd("ENVOI,KVEXEC,FIN,x"), XCH_ABSENT);  // none: at once
  EXPECT_EQ(nXCH_FinKvexec(), 1);
  Prog& kv = P("KVEXEC");
  Prog& autre = P("AUTRE");
  int pompes = 0;
  // KVEXEC lets go, and another program's DENY writes the flag back to 0
  // right after: the waiter still sees KVEXEC's release.
  g_pompe = [&] {
    if (++pompes == 4) {
      kv.Cmd("DENY");
      autre.Cmd("DENY");
    }
  };
  EXPECT_EQ(a.Cmd("ENVOI,KVEXEC,FIN,x"), XCH_OK);
  EXPECT_GE(pompes, 4);
  EXPECT_EQ(nXCH_FinKvexec(), 0);
  // KVEXEC ending (TERM) ends the wait too.
  pompes = 0;
  g_pompe = [&] {
    if (++pompes == 2) kv.Cmd("TERM");
  };
  EXPECT_EQ(a.Cmd("ENVOI,KVEXEC,FIN,y"), XCH_OK);
  EXPECT_EQ(nXCH_FinKvexec(), 1);
  EXPECT_EQ(Noms(), (Textes{"APPA", "AUTRE"}));
}

TEST_F(Exchange, TraceCountsItsSwitchesAndWritesEachCommand) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  EXPECT_EQ(a.Cmd("TRACE,O"), XCH_OK);
  EXPECT_EQ(a.Cmd("TRACE,O"), XCH_OK);
  EXPECT_EQ(a.Cmd("TRACE,o"), XCH_OK);  // only an upper-case O switches on
  EXPECT_EQ(nXCH_Trace(), 1);
  EXPECT_EQ(a.Cmd("ENVOI,APPB,SUJET,texte"), XCH_OK);
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_OK);
  EXPECT_EQ(a.Cmd("TRACE,N"), XCH_OK);
  EXPECT_EQ(nXCH_Trace(), 0);
  EXPECT_EQ(a.Cmd("FILT"), XCH_OK);  // not written any more

  std::string chemin;
  win::TaskSwitch(a.task);
  ASSERT_EQ(win::dos::LinuxPath("tracedde", &chemin), 0);
  std::string h = std::to_string(a.h);
  h.resize(5, ' ');
  std::string hb = std::to_string(b.h);
  hb.resize(5, ' ');
  auto ligne = [](std::string app, std::string hdl, std::string com, std::string reste) {
    app.resize(8, ' ');
    com.resize(std::max<std::size_t>(30, com.size()), ' ');
    return "App:" + app + " Hdl:" + hdl + " Com:" + com + reste + "\r\n";
  };
  std::string attendu = ligne("APPA", h, "TRACE,O", "") + ligne("APPA", h, "TRACE,O", " CR:0  Emet:         info:") +
                        ligne("APPA", h, "TRACE,O", "") + ligne("APPA", h, "TRACE,O", " CR:0  Emet:         info:") +
                        ligne("APPA", h, "TRACE,o", "") + ligne("APPA", h, "TRACE,o", " CR:0  Emet:         info:") +
                        ligne("APPA", h, "ENVOI,APPB,SUJET,texte", "") +
                        ligne("APPA", h, "ENVOI,APPB,SUJET,texte", " CR:0  Emet:         info:") +
                        ligne("APPB", hb, "RECUP,*,*,0", "") +
                        ligne("APPB", hb, "RECUP,*,*,0", " CR:0  Emet:APPA     info:texte") +
                        ligne("APPA", h, "TRACE,N", "");
  EXPECT_EQ(kvtest::ReadFile(chemin), attendu);
}

TEST_F(Exchange, StartingProgramsChoosesTheShowModeAndMapsFailures) {
  struct Cas {
    const char* options;
    int mode;
  } cas[] = {{"LANC", SW_SHOWNORMAL},        {"LANCE/ico", SW_SHOWMINNOACTIVE},
             {"LANCE/MAX/ICO", SW_SHOWMAXIMIZED}, {"LANCE/MAX/NAC", SW_SHOWNOACTIVATE},
             {"LANC/DEF", SW_SHOWNORMAL}};
  for (const Cas& c : cas) EXPECT_EQ(nXCH_ModeAffichage(c.options), c.mode) << c.options;
  Prog& a = P("APPA");
  EXPECT_EQ(a.Cmd("LANCE,C:\\NOWHERE\\PROG.EXE"), XCH_LANCE_FICHIER);
  EXPECT_EQ(a.Cmd("LANCE,"), XCH_LANCE_FICHIER);
  ASSERT_TRUE(kvtest::WriteFile(kvtest::FreshSession() + "/drive_c/pasexe.txt", "texte"));
  Prog& b = P("APPB");
  EXPECT_EQ(b.Cmd("LANCE,C:\\PASEXE.TXT ; rm -rf /"), XCH_LANCE_AUTRE);  // found, not a program
}

TEST_F(Exchange, TheLibraryExportsItsEntriesUnderBothSpellings) {
  win::HINSTANCE lib = win::LoadLibrary("KVDE.DLL");
  ASSERT_GE(lib, 32);
  for (const char* nom :
       {"LIBMAIN", "INITDDE", "InitDDE", "EXECCOMMANDEDDE", "ExecCommandeDDE", "WEP", "ENTREE", "VERSIONDLL"})
    EXPECT_NE(win::GetProcAddress(lib, nom), nullptr) << nom;
  auto version = reinterpret_cast<const char* (*)()>(win::GetProcAddress(lib, "VERSIONDLL"));
  EXPECT_STREQ(version(), " 4.00A");

  // The 32-bit callers' entry: kind 0 registers, 1 runs a command, any other
  // kind does nothing.
  auto entree = reinterpret_cast<std::int32_t (*)(void* const*, std::uint32_t)>(win::GetProcAddress(lib, "ENTREE"));
  win::TaskStart("APP32", 4096);
  std::uint16_t h = 0;
  char emet[9], nom[9], sujet[31], donnees[101];
  char* vSujet = nullptr;
  void* init[9] = {&h, emet, nom, sujet, donnees, nullptr, nullptr, &vSujet, nullptr};
  EXPECT_EQ(entree(init, 0), 0);
  EXPECT_NE(h, 0);
  EXPECT_EQ(Noms(), (Textes{"APP32"}));
  void* envoi[6] = {const_cast<char*>("ENVOI,APP32,A SOI,x"), &h, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(entree(envoi, 1), 0);
  void* recu[6] = {const_cast<char*>("RECUP,APP32,*,0"), &h, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(entree(recu, 0x10001), 0);
  EXPECT_EQ(ListeMessages().size(), 1u);
  EXPECT_EQ(entree(recu, 1), 0);
  EXPECT_STREQ(vSujet, "A SOI");
  void* mauvais[6] = {const_cast<char*>("XX"), &h, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(entree(mauvais, 1), -1);  // sign-extended
  win::TaskEnd(win::GetCurrentTask());
}

// --- with real programs ---

TEST_F(Exchange, ServerHandShakeAndEchoWithAnotherProcess) {
  Prog& a = P("EXCHANGE");
  EXPECT_EQ(a.Cmd("SERVEUR/MAX,XCHPEER.EXE echo  \"deux mots\""), XCH_OK);
  EXPECT_EQ(Noms(), (Textes{"EXCHANGE", "XCHPEER"}));
  EXPECT_NE(ListeInstances()[1].pid, ListeInstances()[0].pid);
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,SUJET,un,deux"), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,MODE,"), XCH_OK);
  EXPECT_EQ(a.Cmd("RECUP,XCHPEER,SUJET,10"), XCH_OK);
  EXPECT_STREQ(a.vDonnees, "ECHO:un,deux");
  EXPECT_EQ(a.Cmd("RECUP,XCHPEER,*,10"), XCH_OK);
  EXPECT_STREQ(a.vDonnees, "3");  // started maximised
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,QUEUE,"), XCH_OK);
  EXPECT_EQ(a.Cmd("RECUP,XCHPEER,QUEUE,10"), XCH_OK);
  EXPECT_STREQ(a.vDonnees, " echo  \"deux mots\"");  // its line as given, blanks and quotes kept
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,FIN,"), XCH_OK);
  // It TERMs and ends.
  for (int k = 0; k < 500 && Noms().size() > 1; ++k) usleep(10000);
  EXPECT_EQ(Noms(), (Textes{"EXCHANGE"}));
}

TEST_F(Exchange, ServerThatRefusesAnswersTen) {
  Prog& a = P("EXCHANGE");
  char prog[260];
  ASSERT_GT(win::GetModuleFileName(0, prog, sizeof prog), 0);
  std::string dossier(prog);
  dossier.erase(dossier.find_last_of('\\') + 1);
  EXPECT_EQ(a.Cmd("SERV," + dossier + "XCHPEER.EXE refuse"), XCH_LANCE_REFUS);
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,FIN,"), XCH_OK);
}

TEST_F(Exchange, AWaitEndsWhenTheOtherProcessDiesWithoutTerm) {
  Prog& a = P("EXCHANGE");
  EXPECT_EQ(a.Cmd("LANCE/ICO,XCHPEER abandonne EXCHANGE"), XCH_OK);
  EXPECT_EQ(a.Cmd("RECUP,XCHPEER,PRET,10"), XCH_OK);
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,QUESTION,x"), XCH_OK);
  // No time given: the wait would be endless, but the program it waits for
  // dies; it is swept with the message queued for it.
  EXPECT_EQ(a.Cmd("RECUP,XCHPEER,REPONSE"), XCH_RIEN);
  EXPECT_EQ(Noms(), (Textes{"EXCHANGE"}));
  EXPECT_TRUE(ListeMessages().empty());
  EXPECT_EQ(a.Cmd("ENVOI,XCHPEER,QUESTION,x"), XCH_ABSENT);
}

}  // namespace

namespace {

std::string CheminSegment() { return win::session::Root() + "/kvde.xch"; }

std::uint32_t Lit32(const std::string& image, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, image.data() + off, sizeof v);
  return v;
}

// A task of that name that registers only when asked.
Prog& SansInscription(std::vector<std::unique_ptr<Prog>>& progs, const char* name) {
  progs.push_back(std::make_unique<Prog>());
  progs.back()->task = win::TaskStart(name, 4096);
  return *progs.back();
}

}  // namespace

TEST_F(Exchange, ADamagedOrCutSegmentIsMadeAnewAndNeverFollowed) {
  Prog& a = P("APPA");
  P("APPB");
  ASSERT_EQ(a.Cmd("ENVOI,APPB,SUJET,donnees"), XCH_OK);
  const std::string image = kvtest::ReadFile(CheminSegment());
  ASSERT_EQ(image.size(), XCH_TAILLE_SEGMENT);
  const std::uint32_t inst = Lit32(image, 12), msg = Lit32(image, 20), libre = Lit32(image, 28);
  struct Cas {
    const char* quoi;
    std::size_t off;  // 0: the image is cut at `valeur` bytes
    std::uint32_t valeur;
    bool garde;  // the segment holds together and is kept
  };
  const Cas cas[] = {
      {"untouched", 0, XCH_TAILLE_SEGMENT, true},
      {"first instance past the end", 12, 0x7FFFFFF0, false},
      {"first instance on a free block", 12, libre + 8, false},
      {"instance list in a loop", inst + 104, inst, false},
      {"message count", 34, 5, false},
      {"message topic past the end", msg + 8, 0x7FFFFFF0, false},
      {"free block larger than the segment", libre, 0x7FFFFFF0, false},
      {"cut after the header", 0, 200, false},
      {"empty", 0, 0, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    kvtest::FreshSession();
    std::string abime = image.substr(0, c.off ? image.size() : c.valeur);
    if (c.off) std::memcpy(abime.data() + c.off, &c.valeur, c.off == 34 ? 2 : 4);
    ASSERT_TRUE(kvtest::WriteFile(CheminSegment(), abime));
    Prog& n = SansInscription(progs_, "APPN");
    EXPECT_EQ(n.Init(), XCH_OK);
    win::TaskSwitch(Prog::Premiere());
    EXPECT_EQ(Noms(), c.garde ? (Textes{"APPA", "APPB", "APPN"}) : (Textes{"APPN"}));
    EXPECT_EQ(Sujets(), c.garde ? Textes{"SUJET"} : Textes{});
    EXPECT_EQ(kvtest::ReadFile(CheminSegment()).size(), XCH_TAILLE_SEGMENT);
  }
}

TEST_F(Exchange, ASegmentThatAnotherUserOwnsOrMayWriteIsRefused) {
  kvtest::TempDir ailleurs;
  const std::string victime = ailleurs.path() + "/victime";
  ASSERT_TRUE(kvtest::WriteFile(victime, "intact"));
  struct Cas {
    const char* quoi;
    std::function<bool()> fait;
  };
  const Cas cas[] = {
      {"writable by all", [] { return kvtest::WriteFile(CheminSegment(), "") && chmod(CheminSegment().c_str(), 0666) == 0; }},
      {"writable by the group", [] { return kvtest::WriteFile(CheminSegment(), "") && chmod(CheminSegment().c_str(), 0620) == 0; }},
      {"a link", [&] { return symlink(victime.c_str(), CheminSegment().c_str()) == 0; }},
      {"another user's", [] {
         return kvtest::WriteFile(CheminSegment(), "") && chmod(CheminSegment().c_str(), 0600) == 0 &&
                (geteuid() != 0 || chown(CheminSegment().c_str(), 65534, 65534) == 0);
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    if (std::string(c.quoi) == "another user's" && geteuid() != 0) continue;  // needs root to give it away
    kvtest::FreshSession();
    ASSERT_TRUE(c.fait());
    Prog& n = SansInscription(progs_, "APPN");
    n.h = 77;
    EXPECT_EQ(n.Init(), XCH_MEM_INSTANCE);
    EXPECT_EQ(n.h, 0);
    EXPECT_EQ(kvtest::ReadFile(victime), "intact");
    // Once the file is gone the session's segment is made as usual.
    ASSERT_EQ(unlink(CheminSegment().c_str()), 0);
    kvtest::FreshSession();
    EXPECT_EQ(n.Init(), XCH_OK);
    win::TaskSwitch(Prog::Premiere());
  }
}

TEST_F(Exchange, AProcessThatDiesHoldingTheLockLeavesNoTrap) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  // Another process takes the lock and dies holding it, having changed the
  // lists halfway (`casse`) or not at all.
  auto meurt = [](bool casse) {
    pid_t pid = fork();
    if (pid == 0) {
      std::byte* seg = pXCH_SegmentOuvert();
      new XCH_Verrou(seg);  // never released
      if (casse) Entete(seg)->premierMessage = 0x7FFFFFF0;
      _exit(0);
    }
    int etat = 0;
    waitpid(pid, &etat, 0);
  };
  ASSERT_EQ(a.Cmd("ENVOI,APPB,UN,x"), XCH_OK);
  meurt(false);
  EXPECT_EQ(b.Cmd("RECUP,APPA,UN,0"), XCH_OK);
  EXPECT_EQ(std::string(b.donnees), "x");

  ASSERT_EQ(a.Cmd("ENVOI,APPB,DEUX,y"), XCH_OK);
  meurt(true);
  // The lists are emptied rather than followed: the registrations are gone.
  EXPECT_EQ(b.Cmd("RECUP,*,*,0"), XCH_HANDLE);
  EXPECT_TRUE(ListeInstances().empty());
  EXPECT_TRUE(ListeMessages().empty());
  EXPECT_EQ(a.Init(), XCH_OK);
  EXPECT_EQ(b.Init(), XCH_OK);
  win::TaskSwitch(Prog::Premiere());
  EXPECT_EQ(a.Cmd("ENVOI,APPB,TROIS,z"), XCH_OK);
  EXPECT_EQ(b.Cmd("RECUP,APPA,TROIS,0"), XCH_OK);
}

TEST_F(Exchange, ARecordOfAnEndedProcessWithThisPidIsNotTakenForThisOne) {
  Prog& a = P("APPA");
  Prog& b = P("APPB");
  ASSERT_EQ(b.Cmd("ENVOI,APPA,POUR A,x"), XCH_OK);
  {
    // APPA's record as an ended process of the same pid would have left it.
    std::byte* seg = pXCH_SegmentOuvert();
    XCH_Verrou verrou(seg);
    At<XCH_Instance>(seg, Entete(seg)->premiereInstance)->debut += 1;
  }
  EXPECT_EQ(a.Cmd("FILT"), XCH_HANDLE);
  EXPECT_EQ(Noms(), (Textes{"APPB"}));
  EXPECT_TRUE(ListeMessages().empty());
  // The task itself registers anew and gets nothing of the old record.
  EXPECT_EQ(a.Init(), XCH_OK);
  win::TaskSwitch(Prog::Premiere());
  EXPECT_EQ(a.Cmd("RECUP,*,*,0"), XCH_RIEN);
}

namespace {

// Children of this process that have ended and were not reaped.
// The children of this process in the state `etat` ('Z' zombies), or in
// any other state when `etat` is 0.
int Enfants(char etat) {
  int n = 0;
  for (const auto& entree : std::filesystem::directory_iterator("/proc")) {
    std::string stat = kvtest::ReadFile(entree.path().string() + "/stat");
    std::size_t fin = stat.rfind(')');
    if (fin == std::string::npos) continue;
    char e = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + fin + 1, " %c %d", &e, &parent) == 2 && parent == getpid() &&
        (etat ? e == etat : e != 'Z'))
      ++n;
  }
  return n;
}

}  // namespace

TEST_F(Exchange, ProgramsStartedAndEndedAreNotLeftAsZombies) {
  Prog& a = P("APPA");
  // Started without a part to play, the peer ends at once.
  for (int k = 0; k < 70; ++k) {
    ASSERT_EQ(a.Cmd("LANCE,XCHPEER"), XCH_OK);
    usleep(2000);
  }
  // However slow the machine, every peer ends before the last start, which
  // reaps them; only that last one may be left a zombie when it ends.
  for (int attente = 0; attente < 400 && Enfants(0) > 0; ++attente) usleep(50000);
  ASSERT_EQ(Enfants(0), 0);
  ASSERT_EQ(a.Cmd("LANCE,XCHPEER"), XCH_OK);
  EXPECT_LE(Enfants('Z'), 1);
}
