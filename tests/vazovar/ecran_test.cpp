// A host program's window as a person answers it: titled by the host
// before it opens, a label showing a value the host gives, and the
// screen's input ("ECRAN,SAISIE") ended by Escape with a cancel button
// without code, or by Enter in a list (the default button's answer).
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "display/png.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/window.h"

namespace {

const char kFenetre[] =
    "window FICHE\ntitle \"Fiche\"\nsize 300 190\n"
    "label ETI 10 10 200 16 \"Avant\"\n"
    "list LISTE1 10 30 200 100 \"\" scroll\n"
    "button OK 10 140 80 24 \"OK\" default\n"
    "button ANNULER 100 140 80 24 \"Annuler\" role cancel\n"
    "sarbo\nmodule OK.SOR\ncode\n  PUSHSTR \"RET\"\n  CALLBI 0x31D 1\n  RET\nend\nendsarbo\n";

using vz::Pompe;

// The host titles the window before opening it, then shows a value in a
// label of the window on the screen.
TEST(EcranHote, TheHostsTitleNamesTheNextWindowAndALabelShowsItsNewValue) {
  vz::Application(kFenetre);
  vz::Client client;
  ASSERT_EQ(client.Send("WINDOWS,TITRE,Liste des fichiers").code, 3);
  ASSERT_EQ(client.Send("OUVRE,FICHE.KVW").code, 3);
  win::HWND fiche = vz::Handle(client.Key(), "FICHE");
  ASSERT_NE(fiche, 0);
  EXPECT_EQ(vz::Texte(fiche), "Liste des fichiers");
  Pompe();
  ASSERT_EQ(client.Send("AFFICHE,ETI=Nouveau").code, 3);
  Pompe();
  // The label shows "Nouveau", not "Avant".
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/ecran_hote.png", 0, 0);
  EXPECT_EQ(why, "");
  client.Send("FERME");
}

// Escape with a cancel button that has no code ends the screen's input
// with ESC.
TEST(EcranHote, EscapeWithACancelButtonWithoutCodeAnswersEsc) {
  vz::Application(kFenetre);
  vz::Programme prog({"OUVRE,FICHE.KVW", "ECRAN,SAISIE", "FERME"});
  ASSERT_NE(vz::Montre(prog, "FICHE"), 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 1; }));
  vz::Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_EQ(prog.Answers()[1].key, "ESC");
}

// Enter with the focus in the list presses the default button (drawn with
// its thicker frame), whose code answers RET.
TEST(EcranHote, EnterInAListPressesTheDefaultButton) {
  vz::Application(kFenetre);
  vz::Programme prog({"OUVRE,FICHE.KVW", "LISTE,AJOUTE,LISTE1=un", "ECRAN,SAISIE", "FERME"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 2; }));
  win::HWND list = vz::DansClient(vz::Handle(prog.Key(), "FICHE.LISTE1"),
                                  [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  win::RECT r;
  win::GetWindowRect(list, &r);
  win::inject::Click(r.left + 20, r.top + 6);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == list; }));
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/ecran_defaut.png", 0, 0);
  EXPECT_EQ(why, "");
  vz::Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_EQ(prog.Answers()[2].key, "RET");
}

// After the OK button's code sent the host back (RetourHote), the next
// input waits for the user again: it neither runs the code once more nor
// answers at once.
TEST(EcranHote, TheInputAfterRetourHoteWaitsForTheUser) {
  vz::Application(kFenetre);
  vz::Programme prog({"OUVRE,FICHE.KVW", "ECRAN,SAISIE", "ECRAN,SAISIE", "FERME"});
  ASSERT_NE(vz::Montre(prog, "FICHE"), 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 1; }));
  win::HWND ok = vz::Handle(prog.Key(), "FICHE.OK");
  ASSERT_NE(ok, 0);
  win::RECT r;
  win::GetWindowRect(ok, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 2; }));
  EXPECT_EQ(prog.Answers()[1].key, "RET");
  for (int i = 0; i < 300; ++i) win::Yield();
  EXPECT_EQ(prog.Answers().size(), 2u) << "the second input answered " << prog.Answers().back().key;
  vz::Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  ASSERT_GE(prog.Answers().size(), 3u);
  EXPECT_EQ(prog.Answers()[2].key, "ESC");
}

// An exit key ends the input with its name before the list sees it; it
// belongs to the window it was given for, and goes with it.
TEST(EcranHote, ExitKeysEndTheInputOfTheirWindowOnly) {
  vz::Application(kFenetre);
  vz::Programme prog({"OUVRE,FICHE.KVW", "LISTE,AJOUTE,LISTE1=un", "LISTE,AJOUTE,LISTE1=deux", "SORTIE,FLB=A,TF2=V",
                      "ECRAN,PREMIER,LISTE1", "ECRAN,SAISIE", "LISTE,SELECT,?,LISTE1", "FERME", "OUVRE,FICHE.KVW",
                      "LISTE,AJOUTE,LISTE1=un", "LISTE,AJOUTE,LISTE1=deux", "ECRAN,PREMIER,LISTE1", "ECRAN,SAISIE",
                      "FERME"});
  auto liste = [&] {
    win::HWND h = vz::Handle(prog.Key(), "FICHE.LISTE1");
    return h ? vz::DansClient(h, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; }) : win::HWND{0};
  };
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 5 && liste() && win::GetFocus() == liste(); }));
  vz::Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 7; }));
  EXPECT_EQ(prog.Answers()[5].key, "FLB");
  EXPECT_EQ(prog.Answers()[6].text, "-1");  // the list did not move
  ASSERT_TRUE(vz::Attend([&] { return prog.Answers().size() >= 12 && liste() && win::GetFocus() == liste(); }));
  vz::Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return win::SendMessage(liste(), win::LB_GETCURSEL, 0, 0) >= 0; }));
  EXPECT_EQ(prog.Answers().size(), 12u);
  vz::Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_EQ(prog.Answers()[12].key, "ESC");
}

}  // namespace
