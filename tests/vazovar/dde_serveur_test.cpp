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
#include "lib/project.h"
#include "lib/window.h"
#include "vz.h"

namespace {

using ddetest::Attend;
using ddetest::Clic;
using ddetest::Texte;

// SRV: starts the server named by the command line in NOM and makes the
// hand-shake, asks "bonjour" and puts the answer into NOM, then waits for a
// message the server never sends; both statuses into VILLE.
// SEUL: the client hand-shake with no other program; ABSENT: the server
// hand-shake with the program in NOM; the status into VILLE.
// LIEN: over DDEML with the program COTES (service KVHOST, topic Prix): a
// hot link on Cours (EVT puts its data into NOM), an execute, a request, a
// poke and the unlink; the answer and the two statuses into VILLE.
// TIEDE: a warm link on Cours (the conversation into CONV) and an execute;
// AVIS, told of the change, puts the item and the data it got into NOM.
// LIRE: requests Cours on the conversation in CONV, unlinks, disconnects;
// the answer and the status into VILLE.
// TEMPS: requests Lent, which the server answers after two seconds or
// more, within one second, then Cours without a limit; the statuses and the
// answer into VILLE.
const char kPoste[] = R"(window FICHE
title "Poste"
size 320 180
field NOM 60 10 240 -1 "" length 80
field VILLE 60 40 240 -1 ""
field CONV 60 140 100 -1 ""
button SRV 10 80 50 24 "Serveur"
button SEUL 70 80 50 24 "Seul"
button ABSENT 130 80 50 24 "Absent"
button LIEN 190 80 50 24 "Lien"
button EVT 250 80 50 24 "Evt"
button TIEDE 10 110 50 24 "Tiede"
button AVIS 70 110 50 24 "Avis"
button LIRE 130 110 50 24 "Lire"
button TEMPS 190 110 50 24 "Temps"
sarbo
module SRV.SOR
var NOM none flags=ext
var VILLE none flags=ext
var S dyn
code
 PUSHVAL NOM
 PUSHI16 0
 CALLBI 0x10A 2
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 PUSHSTR "KVHOST"
 PUSHSTR "Question"
 PUSHSTR "bonjour"
 CALLBI 0x10D 3
 PUSHSTR "KVHOST"
 PUSHSTR "Reponse"
 CALLBI 0x10E 2
 PUSHREF NOM
 CALLBI 0x113 0
 PUSHRES
 ASSIGN
 PUSHSTR "KVHOST"
 PUSHSTR "Fin"
 CALLBI 0x10E 2
 PUSHREF VILLE
 PUSHVAL S
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module SEUL.SOR
var VILLE none flags=ext
code
 PUSHI16 0
 CALLBI 0x10B 1
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module ABSENT.SOR
var NOM none flags=ext
var VILLE none flags=ext
code
 PUSHVAL NOM
 CALLBI 0x10A 1
 PUSHREF VILLE
 CALLBI 0x10F 0
 PUSHRES
 ASSIGN
 RET
end
module LIEN.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1D7 3
 PUSHVAL C
 PUSHSTR "maj"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHSTR "7"
 PUSHI16 5
 CALLBI 0x10D 4
 PUSHREF S
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHREF S
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
module EVT.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
code
 PUSHREF NOM
 PUSHVAL _DDE.CHAINE
 ASSIGN
 RET
end
module TIEDE.SOR
var VILLE none flags=ext
var CONV none flags=ext
var C long
var S dyn
code
 PUSHSTR "FICHE.AVIS..SOR"
 PUSHI16 16
 CALLBI 0x1D5 2
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHREF CONV
 PUSHVAL C
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DA 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "maj"
 PUSHI16 5
 CALLBI 0x1D6 3
 PUSHREF VILLE
 PUSHVAL S
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 RET
end
module AVIS.SOR
var NOM none flags=ext
var _DDE.CHAINE none flags=ext
code
 PUSHREF NOM
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "["
 ADD
 PUSHVAL _DDE.CHAINE
 ADD
 PUSHSTR "]"
 ADD
 ASSIGN
 RET
end
module LIRE.SOR
var VILLE none flags=ext
var CONV none flags=ext
var C long
var S dyn
code
 PUSHREF C
 PUSHVAL CONV
 CALLBI 0x106 1
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x113 0
 PUSHRES
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 PUSHI16 5
 CALLBI 0x1DD 3
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
module TEMPS.SOR
var VILLE none flags=ext
var C long
var S dyn
code
 PUSHREF C
 PUSHSTR "KVHOST"
 PUSHSTR "Prix"
 CALLBI 0x1DB 2
 PUSHRES
 ASSIGN
 PUSHVAL C
 PUSHSTR "Lent"
 PUSHI16 1
 CALLBI 0x10E 3
 PUSHREF S
 CALLBI 0x10F 0
 PUSHRES
 PUSHSTR "/"
 ADD
 ASSIGN
 PUSHVAL C
 PUSHSTR "Cours"
 CALLBI 0x10E 2
 PUSHREF S
 PUSHVAL S
 CALLBI 0x113 0
 PUSHRES
 ADD
 PUSHSTR "/"
 ADD
 CALLBI 0x10F 0
 PUSHRES
 ADD
 ASSIGN
 PUSHVAL C
 CALLBI 0x1DC 1
 PUSHREF VILLE
 PUSHVAL S
 ASSIGN
 RET
end
endsarbo
)";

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

// A DDEML server program: its opening code sets Cours to 10 and registers
// EVT for requests, pokes, executes and advise starts (a poke is taken as
// it comes). EVT answers a request with the value of Cours, or with "lent"
// for the item Lent after the clock's second changed three times (two
// seconds or more), and an execute by changing Cours to 42 (DDEModifie),
// which its advise links bring to their clients; DDEModifie sets the
// status, so the execute is accepted by DDEModifie's result.
const char kCotes[] = R"(window COTES
title "Cotes"
size 200 80
field COURS 10 40 100 -1 ""
button EVT 10 10 50 24 "Evt"
sarbo
module FENETRE.INF
var COURS none flags=ext
code
 PUSHREF COURS
 PUSHSTR "10"
 ASSIGN
 PUSHSTR "COTES.EVT..SOR"
 PUSHI16 15
 CALLBI 0x1D5 2
 RET
end
module EVT.SOR
var COURS none flags=ext
var _DDE.CHAINE none flags=ext
var _DDE.CR none flags=ext
var _DDE.EVENEMENT none flags=ext
var T dyn
var K int
code
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 1
 EQ
 JF autre
 CALLBI 0x1D9 0
 PUSHRES
 PUSHSTR "Lent"
 EQ
 JF valeur
 PUSHREF_I K
 PUSHI16 0
 ASSIGN_I
 PUSHREF T
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 ASSIGN
seconde:
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 PUSHVAL T
 EQ
 JF change
 JMP seconde
change:
 PUSHREF T
 CALLBI 0x109 0
 PUSHRES
 PUSHI16 6
 CALLBI 0x116 2
 PUSHRES
 ASSIGN
 PUSHREF_I K
 INC_I
 PUSHVAL_I K
 PUSHI16 3
 LT_I
 JF lent
 JMP seconde
lent:
 PUSHREF _DDE.CHAINE
 PUSHSTR "lent"
 ASSIGN
 RET
valeur:
 PUSHREF _DDE.CHAINE
 PUSHVAL COURS
 ASSIGN
 RET
autre:
 PUSHVAL _DDE.EVENEMENT
 PUSHI16 4
 EQ
 JF fin
 PUSHREF COURS
 PUSHSTR "42"
 ASSIGN
 PUSHREF _DDE.CR
 PUSHSTR "Prix"
 PUSHSTR "Cours"
 PUSHVAL COURS
 CALLBI 0x1D8 3
 PUSHRES
 ASSIGN
fin:
 RET
end
endsarbo
)";

constexpr char kLigneServeur[] = "KVHOST.EXE C:\\APP\\SERVEUR.KVP";

// A project of one window in C:\APP.
void Projet(const std::string& nom, const char* fenetre) {
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\" + nom + ".KVW", fenetre), "");
  kvfix::ProjectDescription p;
  ASSERT_EQ(kvfix::ParseProjectDescription("window " + nom + ".KVW\n", &p), "");
  ASSERT_EQ(kvfix::MakeProject("C:\\APP\\" + nom + ".KVP", p), "");
}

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
  Poste poste;
  ASSERT_TRUE(poste.fiche);
  kvtest::PeerProcess cotes("kvhost", {"C:\\APP\\COTES.KVP"});
  ASSERT_TRUE(ddetest::ServeurPret("KVHOST", "Prix"));
  poste.Clique("LIEN", "");
  EXPECT_EQ(poste.Ville(), "42/0/0");
  EXPECT_EQ(Texte(poste.Champ("NOM")), "42");
  EXPECT_TRUE(poste.Ferme());
}

// A warm link tells the client that the item changed without its value
// (AVIS gets no data); the client then asks for it and gets the new value.
TEST_F(DdeServeur, AWarmLinkTellsTheChangeAndARequestBringsTheNewValue) {
  Poste poste;
  ASSERT_TRUE(poste.fiche);
  kvtest::PeerProcess cotes("kvhost", {"C:\\APP\\COTES.KVP"});
  ASSERT_TRUE(ddetest::ServeurPret("KVHOST", "Prix"));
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
  Poste poste;
  ASSERT_TRUE(poste.fiche);
  kvtest::PeerProcess cotes("kvhost", {"C:\\APP\\COTES.KVP"});
  ASSERT_TRUE(ddetest::ServeurPret("KVHOST", "Prix"));
  poste.Clique("TEMPS", "");
  EXPECT_EQ(poste.Ville(), "15/10/0");
  EXPECT_TRUE(poste.Ferme());
}

}  // namespace
