// DDE in the Win32 runtime (DDEML linked in), used as a person uses the
// window: a Korvan program whose buttons are clicked connects to the DDEML
// server process of the tests, pokes, requests (one request timing out),
// runs an execute and holds hot and warm links whose advise reaches its
// event procedure; and it serves its own service to an outside C client.
// Two programs of the Win32 runtime also hold a DDEML conversation.
#include <fstream>
#include <sstream>

#include "../vazovar/dde_fenetre.h"
#include "../vazovar/dde_programmes.h"
#include "programme32.h"
#include "win/session.h"

namespace {

struct Champs {
  std::string nom, ville;
};

class Dde32 : public ::testing::Test {
 protected:
  void SetUp() override { w32test::Application(ddetest::kFenetre); }

  // The program's window once it shows, its fields NOM and VILLE.
  bool Ouvre() {
    if (!ddetest::Attend([&] { return (f_ = win::FindWindow(nullptr, "DDE")) && win::IsWindowVisible(f_); }))
      return false;
    std::vector<win::HWND> champs = w32test::Enfants(f_, "EDIT");
    if (champs.size() != 2) return false;
    nom_ = champs[0], ville_ = champs[1];
    return true;
  }
  bool Clique(const char* bouton) {
    std::vector<win::HWND> b = w32test::Enfants(f_, "BUTTON", bouton);
    if (b.size() != 1) return false;
    ddetest::Clic(b[0]);
    return true;
  }
  void Ferme(const w32test::Programme& prog) {
    win::PostMessage(f_, win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(ddetest::Attend([&] { return prog.Fini(); }));
  }
  // Clicks `bouton` with the DDEML server process running; NOM and VILLE
  // once VILLE has a text.
  Champs AvecServeur(const char* bouton) {
    w32test::Programme prog;
    if (!Ouvre()) return {"no window", ""};
    kvtest::PeerProcess serveur("ddemlsrv");  // once this process is in the session
    if (!ddetest::ServeurPret()) return {"no server", ""};
    if (!Clique(bouton)) return {"no button", ""};
    ddetest::Attend([&] { return ddetest::Texte(ville_) != ""; });
    Champs c{ddetest::Texte(nom_), ddetest::Texte(ville_)};
    Ferme(prog);
    return c;
  }
  win::HWND f_ = 0, nom_ = 0, ville_ = 0;
};

TEST_F(Dde32, AKorvanProgramPokesRequestsAndTimesOut) {
  Champs c = AvecServeur("Client");
  // The poked value came back by the request; the request the server never
  // answers ended after its second: 15.
  EXPECT_EQ(c.nom, "du client");
  EXPECT_EQ(c.ville, "15");
}

TEST_F(Dde32, AnExecuteChangesTheValueAndTheHotLinkBringsIt) {
  Champs c = AvecServeur("Liens");
  EXPECT_EQ(c.ville, "0/0");
  EXPECT_EQ(c.nom, "par avis");
}

TEST_F(Dde32, AnOutsideClientIsServedByTheEventProcedure) {
  w32test::Programme prog;
  ASSERT_TRUE(Ouvre());
  ASSERT_TRUE(Clique("Serveur"));
  std::string out = win::session::Root() + "/reponse.txt";
  kvtest::PeerProcess client("ddeclient", {ddetest::Service(), "Commandes", "Prix", "Dupont", out});
  EXPECT_EQ(ddetest::AttendFin(client), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "pour Prix");
  EXPECT_TRUE(ddetest::Attend([&] { return ddetest::Texte(nom_) == "Dupont"; })) << ddetest::Texte(nom_);
  Ferme(prog);
}

// The server COTES run by kvhost in the Win32 runtime; the client's button
// LIEN: a hot link, an execute whose DDEModifie the link brings into NOM, a
// request, a poke and the unlink; the answer and both statuses into VILLE.
TEST(Dde32Programmes, TwoProgramsLinkExecuteRequestAndPokeOverDdeml) {
  w32test::Application(ddetest::kPoste);
  ddetest::Projet("COTES", ddetest::kCotes);
  w32test::Programme prog;
  win::HWND f = 0;
  ASSERT_TRUE(ddetest::Attend([&] { return (f = win::FindWindow(nullptr, "Poste")) && win::IsWindowVisible(f); }));
  kvtest::PeerProcess cotes("kvhost", {"--win32", "C:\\APP\\COTES.KVP"});
  ASSERT_TRUE(ddetest::ServeurPret("KVHOST", "Prix"));
  std::vector<win::HWND> champs = w32test::Enfants(f, "EDIT"), lien = w32test::Enfants(f, "BUTTON", "Lien");
  ASSERT_EQ(champs.size(), 3u);
  ASSERT_EQ(lien.size(), 1u);
  ddetest::Clic(lien[0]);
  ddetest::Attend([&] { return ddetest::Texte(champs[1]) != ""; });
  EXPECT_EQ(ddetest::Texte(champs[1]), "42/0/0");
  EXPECT_EQ(ddetest::Texte(champs[0]), "42");
  win::PostMessage(f, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(ddetest::Attend([&] { return prog.Fini(); }));
}

}  // namespace
