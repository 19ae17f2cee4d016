// A push button clicked as a person clicks it, with Sarbo procedures bound
// by the window's opening code to the button's own messages: the one bound
// before the runtime and the one bound after it both run on the release,
// then the button's click code; a procedure that answers the press takes
// it from the button, whose click code then never runs.
#include <functional>
#include <string>

#include "display/png.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/window.h"

namespace {

// AV, AP and RF are the bound procedures (their buttons' click codes): each
// adds its letter to NOM, as the click codes of OK and NON do; RF also
// answers the message it is bound to.
std::string Ajoute(const char* module, const char* letter, const std::string& vars = {},
                   const std::string& code = {}) {
  return std::string("module ") + module + "\nvar NOM none flags=ext\n" + vars + "code\n  PUSHREF NOM\n  PUSHVAL NOM\n" +
         "  PUSHSTR \"" + letter + "\"\n  ADD\n  ASSIGN\n" + code + "  RET\nend\n";
}

std::string Fenetre() {
  return std::string(R"(window FICHE
title "Liaisons"
size 260 120
field NOM 10 10 150 -1 ""
field IDS 10 40 150 -1 ""
button OK 10 80 60 24 "OK"
button NON 80 80 60 24 "Non"
button AV 150 80 30 24 "AV"
button AP 185 80 30 24 "AP"
button RF 220 80 30 24 "RF"
sarbo
module FENETRE.INF
var IDS none flags=ext
code
  PUSHREF IDS
  PUSHSTR ""
  PUSHSTR "FICHE.AV..CLIC"
  PUSHSTR "FICHE.OK"
  PUSHI16 514
  CALLBI 0x377 3
  PUSHRES
  ADD
  PUSHSTR "FICHE.AP..CLIC"
  PUSHSTR "FICHE.OK"
  PUSHI16 514
  PUSHI16 1
  CALLBI 0x377 4
  PUSHRES
  ADD
  PUSHSTR "FICHE.RF..CLIC"
  PUSHSTR "FICHE.NON"
  PUSHI16 513
  CALLBI 0x377 3
  PUSHRES
  ADD
  ASSIGN
  RET
end
)") + Ajoute("OK.SOR", "C") + Ajoute("NON.SOR", "N") + Ajoute("AV.SOR", "A") + Ajoute("AP.SOR", "B") +
         Ajoute("RF.SOR", "R", "var _EVE.RETOUR chz len=11 flags=ext\n", "  PUSHREF _EVE.RETOUR\n  PUSHSTR \"1\"\n  ASSIGN\n") +
         "endsarbo\n";
}

void Clique(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(Bouton, AClickRunsTheBindingsOfBothPassesThenItsCodeAndAnAnsweredPressNone) {
  vz::Application(Fenetre());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM");
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(vz::Handle(prog.Key(), "FICHE.IDS")) == "123"; }))
      << vz::Texte(vz::Handle(prog.Key(), "FICHE.IDS"));
  Clique(vz::Handle(prog.Key(), "FICHE.OK"));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABC"; })) << vz::Texte(nom);
  Clique(vz::Handle(prog.Key(), "FICHE.NON"));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABCR"; })) << vz::Texte(nom);
  vz::Attend([] { return false; });
  EXPECT_EQ(vz::Texte(nom), "ABCR") << "the answered press clicked nothing";
  // Nothing was left pressed or captured: the next click on OK runs again.
  Clique(vz::Handle(prog.Key(), "FICHE.OK"));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(nom) == "ABCRABC"; })) << vz::Texte(nom);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A press or a release draws the pressed state over the frame the last
// drawing left while that frame is still the one to show (the validation
// button's two pixels while no other push button has the focus, one when
// another has it): in every state the screen is what painting it afresh
// gives.
TEST(Bouton, APressedStateOverTheFrameLeftLooksAsPaintedAfresh) {
  vz::Application(R"(window FICHE
title "Cadres"
size 260 120
field NOM 10 10 150 -1 ""
button OK 10 80 60 24 "OK" role validation
button NON 80 80 60 24 "Non"
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ok = vz::Handle(prog.Key(), "FICHE.OK"),
            non = vz::Handle(prog.Key(), "FICHE.NON");
  const auto state = [](win::HWND button, bool pushed) {
    win::SendMessage(button, win::BM_SETSTATE, pushed, 0);
    vz::Pompe();
  };
  const auto focus = [](win::HWND h) {
    win::SetFocus(h);
    vz::Pompe();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"OK pressed from the field", [&] { state(ok, true); }},
      {"OK released", [&] { state(ok, false); }},
      {"the focus on NON, OK pressed without its default frame", [&] { focus(non), state(ok, true); }},
      {"OK released", [&] { state(ok, false); }},
      {"the focus back in the field, OK pressed with it", [&] { focus(nom), state(ok, true); }},
      {"OK released", [&] { state(ok, false); }},
      {"NON pressed and released from the field", [&] { focus(nom), state(non, true), state(non, false); }},
      {"OK clicked", [&] { Clique(ok); }},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(vz::Perime(fiche), "") << s.what;
  }
  // Pressed at once when the focus comes back to the field, before the
  // validation button is painted again: the press draws its default frame.
  focus(non);
  EXPECT_EQ(vz::Perime(fiche), "");
  focus(nom);
  state(ok, true);
  const win::gfx::Surface pressed = vz::Capture(ok);
  EXPECT_EQ(vz::Perime(fiche), "");
  EXPECT_EQ(win::gfx::png::Compare(pressed, vz::Capture(ok), 0).pixels, 0);
  state(ok, false);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
