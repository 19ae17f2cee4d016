// The exchange library's hand-shakes between two Korvan programs: a program
// whose button is clicked starts its server program (run by kvhost) with
// DDEServeur, the server answers with DDEClient, and the two exchange a
// question and its answer; the server then dies while the client waits for
// it, and the client's wait ends with "nothing received" instead of hanging.
// Two Korvan programs also hold DDEML conversations: hot and warm links
// whose advise the server makes by DDEModifie, and a request the server
// answers too late.
#include <signal.h>

#include <string>

#include "../support/processes.h"
#include "dde_fenetre.h"
#include "dde_programmes.h"
#include "lib/project.h"
#include "lib/window.h"
#include "vz.h"

namespace {

using ddetest::Attend;
using ddetest::Clic;
using ddetest::kCotes;
using ddetest::kPoste;
using ddetest::Projet;
using ddetest::Texte;

// The server: its opening code answers the client's hand-shake, answers the
// first question with its text and "!", then waits for anything more.
const char kServeur[] = R"(window SERVEUR
title "Serveur"
size 200 80
field NOM 10 10 150 -1 ""
sarbo
module FENETRE.INF
var S dyn
code
 PUSHI16 30
 CALLBI 0x10B 1
 PUSHSTR "*"
 PUSHSTR "Question"
 CALLBI 0x10E 2
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "!"
 ADD
 ASSIGN
 CALLBI 0x111 0
 PUSHRES
 PUSHSTR "Reponse"
 PUSHVAL S
 CALLBI 0x10D 3
 PUSHSTR "*"
 PUSHSTR "*"
 CALLBI 0x10E 2
 RET
end
endsarbo
)";

constexpr char kLigneServeur[] = "KVHOST.EXE C:\\APP\\SERVEUR.KVP";


class DdeServeur : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kPoste);
    Projet("SERVEUR", kServeur);
    Projet("COTES", kCotes);
  }
  void TearDown() override {
    for (pid_t p : kvtest::ChildProcesses("kvhost")) kill(p, SIGKILL);
  }
};

struct Poste {
  vz::Programme prog{{"PROG,APP.KVP"}};
  win::HWND fiche = vz::Montre(prog, "FICHE");
  win::HWND Champ(const char* nom) const { return vz::Handle(prog.Key(), (std::string("FICHE.") + nom).c_str()); }
  // NOM set to `nom`, the button clicked; VILLE once it has a text.
  void Clique(const char* bouton, const char* nom) {
    win::SetWindowText(Champ("VILLE"), "");
    win::SetWindowText(Champ("NOM"), nom);
    Clic(Champ(bouton));
  }
  std::string Ville() const {
    Attend([&] { return Texte(Champ("VILLE")) != ""; });
    return Texte(Champ("VILLE"));
  }
  bool Ferme() {
    win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
    return Attend([&] { return prog.Done(); });
  }
};

// The client's window, then the DDEML server program COTES (once this
// process is in the session).
struct AvecCotes {
  Poste poste;
  kvtest::PeerProcess cotes{"kvhost", {"C:\\APP\\COTES.KVP"}};
  bool Pret() const { return poste.fiche && ddetest::ServeurPret("KVHOST", "Prix"); }
};

// Twice in one program: a registration the dead server left would keep the
// second DDEServeur from starting a new server and fail its hand-shake.
TEST_F(DdeServeur, AServerDyingMidConversationEndsTheClientsWaitWithItsStatus) {
  Poste poste;
  ASSERT_TRUE(poste.fiche);
  for (int tour = 0; tour < 2; ++tour) {
    SCOPED_TRACE(tour);
    poste.Clique("SRV", kLigneServeur);
    ASSERT_TRUE(Attend([&] { return Texte(poste.Champ("NOM")) == "bonjour!"; })) << Texte(poste.Champ("NOM"));
    std::vector<pid_t> serveurs = kvtest::ChildProcesses("kvhost");
    ASSERT_EQ(serveurs.size(), 1u);
    EXPECT_EQ(Texte(poste.Champ("VILLE")), "");  // still waiting for the server
    kill(serveurs[0], SIGKILL);
    // The hand-shake succeeded; the wait ended with "nothing received".
    EXPECT_EQ(poste.Ville(), "0/7");
  }
  EXPECT_TRUE(poste.Ferme());
}

TEST_F(DdeServeur, HandShakesWithoutTheirPartnerGiveTheirStatus) {
  Poste poste;
  ASSERT_TRUE(poste.fiche);
  struct Cas {
    const char* bouton;
    const char* nom;
    const char* cr;
  } cas[] = {
      {"SEUL", "", "7"},            // the only program registered
      {"ABSENT", "ABSENT.EXE", "9"},  // no such program to start
  };
  for (const Cas& c : cas) {
    poste.Clique(c.bouton, c.nom);
    EXPECT_EQ(poste.Ville(), c.cr) << c.bouton;
  }
  EXPECT_TRUE(kvtest::ChildProcesses("kvhost").empty());
  EXPECT_TRUE(poste.Ferme());
}

// Two Korvan programs over DDEML: a hot link, an execute whose DDEModifie
// the link brings to the client's event procedure, a request, a poke, the
// unlink and the disconnect; the answer and both statuses into VILLE.
TEST_F(DdeServeur, TwoProgramsLinkExecuteRequestAndPokeOverDdeml) {
  AvecCotes c;
  ASSERT_TRUE(c.Pret());
  Poste& poste = c.poste;
  poste.Clique("LIEN", "");
  EXPECT_EQ(poste.Ville(), "42/0/0");
  EXPECT_EQ(Texte(poste.Champ("NOM")), "42");
  EXPECT_TRUE(poste.Ferme());
}

// A warm link tells the client that the item changed without its value
// (AVIS gets no data); the client then asks for it and gets the new value.
TEST_F(DdeServeur, AWarmLinkTellsTheChangeAndARequestBringsTheNewValue) {
  AvecCotes c;
  ASSERT_TRUE(c.Pret());
  Poste& poste = c.poste;
  poste.Clique("TIEDE", "");
  EXPECT_EQ(poste.Ville(), "0/0");
  EXPECT_TRUE(Attend([&] { return Texte(poste.Champ("NOM")) == "Cours[]"; })) << Texte(poste.Champ("NOM"));
  poste.Clique("LIRE", "");
  EXPECT_EQ(poste.Ville(), "42/0");
  EXPECT_TRUE(poste.Ferme());
}

// A server busy past the request's time: the request ends with status 15,
// and the next request on the same conversation gets its own answer, not
// the late one.
TEST_F(DdeServeur, ARequestTheServerAnswersTooLateTimesOutAndTheNextOneWorks) {
  AvecCotes c;
  ASSERT_TRUE(c.Pret());
  Poste& poste = c.poste;
  poste.Clique("TEMPS", "");
  EXPECT_EQ(poste.Ville(), "15/10/0");
  EXPECT_TRUE(poste.Ferme());
}

}  // namespace
