// DDE between separate programs of one session, used as a person uses the
// windows: a Korvan program whose buttons are clicked holds DDEML
// conversations with a server process of the tests (connect, poke,
// request, a request that times out, execute, hot and warm links,
// disconnect), serves its own service to an outside C client whose
// requests and pokes its event procedure answers, and reports each
// failure by its status.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dde_fenetre.h"
#include "lib/project.h"
#include "lib/window.h"
#include "vz.h"
#include "win/session.h"

namespace {

using namespace ddetest;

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

// The program's window, shown.
win::HWND Fiche(const vz::Programme& prog) {
  win::HWND f = 0;
  EXPECT_TRUE(Attend([&] { return (f = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(f); }));
  return f;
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
