// DDE between separate programs of one session, used as a person uses the
// windows: a Korvan program whose buttons are clicked holds DDEML
// conversations with a server process of the tests (connect, poke,
// request, a request that times out, execute, hot and warm links,
// disconnect), serves its own service to an outside C client whose
// requests and pokes its event procedure answers, and reports each
// failure by its status.
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../platform/dde/peer_process.h"
#include "lib/project.h"
#include "lib/window.h"
#include "vz.h"
#include "win/ddeml.h"
#include "win/inject.h"
#include "win/session.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// CLI: connect to KVSERV/DATA, poke Value, request it into NOM, request
// "Never" with a time of 1 second, its status into VILLE, disconnect.
// LIENS: a hot and a warm link on Value, an execute that changes the value
// (the server advises it), the hot link's data into NOM by the event
// procedure, the statuses of the unlinks into VILLE.
// SANS: a connection to the service named in NOM; the name and the status
// into VILLE.
// ENV: sends "du test" on the topic "Bonjour" to the program KVHOST through
// the message exchange library (again while KVHOST is not registered yet,
// 1,000 times at most), waits for its answer, puts the answer's
// data into NOM and its topic into VILLE.
// LANCE: starts the program line in NOM and waits for its end, the status
// into VILLE.
// SRV: registers EVT for requests, pokes and advise data. EVT answers a
// request with "pour " and the item, refuses the item "Refus" (CR 0), and
// puts a poke's or an advise's data into NOM.
const char* kFenetre = R"(window FICHE
title "DDE"
size 320 180
field NOM 60 10 240 -1 "" length 80
field VILLE 60 40 240 -1 ""
button CLI 10 80 50 24 "Client"
button LIENS 70 80 50 24 "Liens"
button SANS 130 80 50 24 "Sans"
button SRV 190 80 50 24 "Serveur"
button EVT 250 80 50 24 "Evt"
button ENV 10 115 50 24 "Envoi"
button LANCE 70 115 50 24 "Lance"
sarbo
module LANCE.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 PUSHI16 1
 PUSHI16 1
 CALLBI 0x10C 3
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module ENV.SOR
var NOM none flags=ext
var VILLE none flags=ext
var K int
code
 PUSHREF_I K
 PUSHI16 0
 ASSIGN_I
envoi:
 PUSHREF_I K
 INC_I
 PUSHSTR "KVHOST"
 PUSHSTR "Bonjour"
 PUSHSTR "du test"
 CALLBI 0x10D 3
 PUSHRES
 JF encore
 JMP attend
encore:
 PUSHVAL_I K
 PUSHI16 1000
 LT_I
 JF attend
 JMP envoi
attend:
 PUSHSTR "*"
 PUSHSTR "*"
 PUSHI16 10
 CALLBI 0x10E 3
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHREF VILLE
 CALLBI 0x110 0
 PUSHRES
 ASSIGN
 RET
end
module CLI.SOR
var NOM none flags=ext
var VILLE none flags=ext
var C long
code
 PUSHREF C
 PUSHSTR "KVSERV"
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHSTR "du client"
 PUSHI16 5
 CALLBI 0x10D 4
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Never"
 PUSHI16 1
 CALLBI 0x10E 3
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 RET
end
module LIENS.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVSERV"
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1D7 3
 PUSHVAL C
 PUSHSTR "[set:par avis]"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DA 3
 PUSHVAL C
 PUSHSTR "Value"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF VILLE
 PUSHVAL S
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 RET
end
module SANS.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 PUSHSTR "DATA"
 CALLBI 0x1DB 2
 PUSHREF VILLE
 PUSHVAL NOM
 PUSHSTR ":"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module SRV.SOR
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 19
 CALLBI 0x1D5 2
 RET
end
module EVT.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
var _DDE.CR none flags=ext
var _DDE.EVENEMENT none flags=ext
code
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 1
 EQ
 JF donnees
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "Refus"
 EQ
 JF repond
 PUSHREF _DDE.CR
 PUSHI16 0
 ASSIGN
 RET
repond:
 PUSHREF _DDE.CHAINE
 PUSHSTR "pour "
 CALLBI 0x1D9 0
 PUSHRES
 ADD
 ASSIGN
 RET
donnees:
 PUSHREF NOM
 PUSHVAL _DDE.CHAINE
 ASSIGN
 RET
end
endsarbo
)";

// The program of another process: its window's opening code waits for a
// message, then answers its sender on the topic "Retour" with the data and
// "!".
const char* kAutre = R"(window AUTRE
title "Autre"
size 200 80
field NOM 10 10 150 -1 ""
sarbo
module FENETRE.INF
var S dyn
code
 PUSHSTR "*"
 PUSHSTR "*"
 PUSHI16 20
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "!"
 ADD
 ASSIGN
 CALLBI 0x111 0
 PUSHRES
 PUSHSTR "Retour"
 PUSHVAL S
 CALLBI 0x10D 3
 RET
end
endsarbo
)";

class Dde : public ::testing::Test {
 protected:
  void SetUp() override { vz::Application(kFenetre); }
};

// Lets the other tasks run until `ready` or 10 seconds pass: a transaction
// waits for another process, or for its time-out.
bool Attend(const std::function<bool()>& ready) {
  const win::DWORD debut = win::GetTickCount();
  while (!ready()) {
    if (win::GetTickCount() - debut > 10000) return false;
    win::Yield();
    usleep(1000);
  }
  return true;
}

std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

void Clic(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The program's window, shown.
win::HWND Fiche(const vz::Programme& prog) {
  win::HWND f = 0;
  EXPECT_TRUE(Attend([&] { return (f = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(f); }));
  return f;
}

win::HDDEDATA Rien(win::UINT, win::UINT, win::HCONV, win::HSZ, win::HSZ, win::HDDEDATA, win::DWORD, win::DWORD) {
  return 0;
}

// Until a program serves the service and topic.
bool ServeurPret(const char* service = "KVSERV", const char* topic = "DATA") {
  win::DWORD inst = 0;
  if (win::DdeInitialize(&inst, Rien, win::APPCMD_CLIENTONLY, 0) != win::DMLERR_NO_ERROR) return false;
  win::HSZ s = win::DdeCreateStringHandle(inst, service, win::CP_WINANSI);
  win::HSZ t = win::DdeCreateStringHandle(inst, topic, win::CP_WINANSI);
  bool ok = Attend([&] {
    win::HCONV c = win::DdeConnect(inst, s, t, nullptr);
    if (c) win::DdeDisconnect(c);
    return c != 0;
  });
  win::DdeUninitialize(inst);
  return ok;
}

// The service a Korvan program of this process serves: its program's file
// name without folder or extension.
std::string Service() {
  char chemin[260] = {};
  win::GetModuleFileName(0, chemin, sizeof chemin);
  std::string nom = chemin;
  nom.erase(0, nom.find_last_of("\\/:") + 1);
  return nom.substr(0, nom.find('.'));
}

// Lets the programs run while the peer process works; its exit status.
int AttendFin(kvtest::PeerProcess& p) {
  EXPECT_TRUE(Attend([&] { return p.Ended(); }));
  return p.Reap();
}

struct Champs {
  std::string nom, ville;
};

// Clicks `button` once in a program of its own, with `nom` put in NOM first
// (when given) and the DDEML server process running (when `serveur`); NOM
// and VILLE once VILLE has a text.
Champs Clique(const char* button, const char* nom = nullptr, bool serveur = false) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND f = Fiche(prog);
  if (!f) return {"no window", ""};
  // Started once this process is in the session: a program of the session
  // alone, waiting for messages, ends as hung.
  std::unique_ptr<kvtest::PeerProcess> p;
  if (serveur) p = std::make_unique<kvtest::PeerProcess>("ddemlsrv");
  if (serveur && !ServeurPret()) return {"no server", ""};
  win::HWND n = vz::Handle(prog.Key(), "FICHE.NOM"), v = vz::Handle(prog.Key(), "FICHE.VILLE");
  if (nom) win::SetWindowText(n, nom);
  Clic(vz::Handle(prog.Key(), (std::string("FICHE.") + button).c_str()));
  Attend([&] { return Texte(v) != ""; });
  Champs c{Texte(n), Texte(v)};
  win::PostMessage(f, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(Attend([&] { return prog.Done(); }));
  return c;
}

TEST_F(Dde, AKorvanProgramConnectsPokesRequestsTimesOutAndDisconnects) {
  Champs c = Clique("CLI", nullptr, true);
  // The poked value came back by the request; the request that the server
  // never answers ended after its second: 15.
  EXPECT_EQ(c.nom, "du client");
  EXPECT_EQ(c.ville, "15");
}

TEST_F(Dde, HotAndWarmLinksBringTheServersChangesToTheEventProcedure) {
  Champs c = Clique("LIENS", nullptr, true);
  // Both links were made and ended; the execute changed the value, and the
  // hot link brought it to EVT.
  EXPECT_EQ(c.ville, "0/0");
  EXPECT_EQ(c.nom, "par avis");
}

TEST_F(Dde, DdeLanceStartsAProgramAndWaitsForItsEnd) {
  // The C client finds no service: it tries for 5 seconds, then ends.
  const win::DWORD debut = win::GetTickCount();
  EXPECT_EQ(Clique("LANCE", "DDECLIENT.EXE PERSONNE T I V C:\\APP\\R.TXT").ville, "0");
  EXPECT_GE(win::GetTickCount() - debut, 4500u);
  // No such program: 9.
  EXPECT_EQ(Clique("LANCE", "ABSENT.EXE").ville, "9");
}

TEST_F(Dde, FailuresGiveTheirStatus) {
  // No server of that name: 14.
  EXPECT_EQ(Clique("SANS", "PERSONNE").ville, "PERSONNE:14");
  // A server that has died leaves no service behind: 14.
  {
    kvtest::PeerProcess serveur("ddemlsrv");
    ASSERT_TRUE(ServeurPret());
    serveur.Stop();
  }
  EXPECT_EQ(Clique("SANS", "KVSERV").ville, "KVSERV:14");
}

TEST_F(Dde, TwoProgramsExchangeMessagesThroughTheExchangeLibrary) {
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\AUTRE.KVW", kAutre), "");
  kvfix::ProjectDescription p;
  ASSERT_EQ(kvfix::ParseProjectDescription("window AUTRE.KVW\n", &p), "");
  ASSERT_EQ(kvfix::MakeProject("C:\\APP\\AUTRE.KVP", p), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND f = Fiche(prog);
  ASSERT_TRUE(f);
  kvtest::PeerProcess autre("kvhost", {"C:\\APP\\AUTRE.KVP"});
  ASSERT_TRUE(Attend([] { return win::FindWindow(nullptr, "Autre") != 0; }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  Clic(vz::Handle(prog.Key(), "FICHE.ENV"));
  EXPECT_TRUE(Attend([&] { return Texte(nom) == "du test!"; })) << Texte(nom);
  EXPECT_EQ(Texte(ville), "RETOUR");  // the library keeps topics in capitals
  win::PostMessage(f, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(Attend([&] { return prog.Done(); }));
}

TEST_F(Dde, AnOutsideClientIsServedByTheEventProcedure) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND f = Fiche(prog);
  ASSERT_TRUE(f);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM");
  Clic(vz::Handle(prog.Key(), "FICHE.SRV"));
  std::string out = win::session::Root() + "/reponse.txt";
  kvtest::PeerProcess client("ddeclient", {Service(), "Commandes", "Prix", "Dupont", out});
  EXPECT_EQ(AttendFin(client), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "pour Prix");
  EXPECT_TRUE(Attend([&] { return Texte(nom) == "Dupont"; })) << Texte(nom);
  win::PostMessage(f, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(Attend([&] { return prog.Done(); }));
}

}  // namespace
