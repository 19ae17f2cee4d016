// A Korvan program serving DDE whose own code is running, held in a box
// the person has not answered yet: an outside client's request waits, the
// program's event procedure does not run inside the running code, and
// once the box is answered the request is served and the client goes on.
#include <fstream>
#include <sstream>
#include <string>

#include "dde_fenetre.h"
#include "vz.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/session.h"

namespace {

using namespace ddetest;

// SRV registers EVT's code for requests and pokes; it answers a request
// with "pour " and the item (refusing the item "Refus"), puts a poke's data
// into NOM and counts its runs in TOURS. BOITE asks a question and writes the answer into VILLE.
const char kServeur[] = R"(window FICHE
title "Attente"
size 320 120
field NOM 60 10 240 -1 "" length 80
field VILLE 60 40 240 -1 ""
field TOURS 60 70 60 -1 ""
button SRV 10 90 50 20 "Serveur"
button BOITE 70 90 50 20 "Boite"
button EVT 130 90 50 20 "Evt"
sarbo
module SRV.SOR
code
 PUSHSTR "FICHE.EVT..SOR"
 PUSHI16 19
 CALLBI 0x1D5 2
 RET
end
module EVT.SOR
var NOM none flags=ext
var TOURS none flags=ext
var _DDE.CHAINE none flags=ext
var _DDE.CR none flags=ext
var _DDE.EVENEMENT none flags=ext
code
 PUSHREF TOURS
 PUSHVAL TOURS
 PUSHSTR "x"
 ADD
 ASSIGN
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
module BOITE.SOR
var VILLE none flags=ext
code
 PUSHREF VILLE
 PUSHSTR ""
 PUSHSTR "Continuer ?"
 CALLBI 0x30D 1
 PUSHRES
 ADD
 ASSIGN
 RET
end
endsarbo
)";

std::string Lit(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DdeAttente, ARequestArrivingWhileCodeRunsWaitsForItsEnd) {
  vz::Application(kServeur);
  win::MsgBoxOnScreen(true);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND f = 0;
  ASSERT_TRUE(Attend([&] { return (f = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(f); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  win::HWND tours = vz::Handle(prog.Key(), "FICHE.TOURS");
  Clic(vz::Handle(prog.Key(), "FICHE.SRV"));
  ASSERT_TRUE(ServeurPret(Service().c_str(), "Commandes"));
  win::HWND box = 0;
  Clic(vz::Handle(prog.Key(), "FICHE.BOITE"));
  ASSERT_TRUE(Attend([&] { return (box = win::GetActiveWindow()) && box != f; }));

  const std::string out = win::session::Root() + "/attente.txt";
  kvtest::PeerProcess client("ddeclient", {Service(), "Commandes", "Prix", "Dupont", out});
  // The box stays up: the request is held, no event procedure has run.
  EXPECT_FALSE(kvtest::YieldUntil([&] { return client.Ended() || Texte(tours) != ""; }, 1500)) << Texte(tours);
  EXPECT_EQ(Lit(out), "");
  EXPECT_TRUE(win::IsWindow(box));

  vz::Touche(win::VK_RETURN);
  EXPECT_TRUE(Attend([&] { return Texte(ville) == "1"; })) << Texte(ville);
  EXPECT_EQ(AttendFin(client), 0);
  EXPECT_EQ(Lit(out), "pour Prix");
  EXPECT_TRUE(Attend([&] { return Texte(nom) == "Dupont"; })) << Texte(nom);
  // The request, the poke and the refused request, each run once.
  EXPECT_EQ(Texte(tours), "xxx");
  win::PostMessage(f, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(Attend([&] { return prog.Done(); }));
  win::MsgBoxOnScreen(false);
}

}  // namespace
