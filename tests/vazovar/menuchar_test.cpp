// A letter typed in an open menu that none of its options takes: when it
// is a push button's mnemonic the menu closes and the button's click code
// runs; any other letter leaves the menu open.
#include <string>

#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Menus"
frame thin
size 220 90
field RES 10 10 120 -1 ""
button VAL 10 40 70 24 "&Valider"
menu 0 "&Fichier" number 1
menu 1 "&Ouvrir" number 2
sarbo
module VAL.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "valide"
  ASSIGN
  RET
end
endsarbo
)";

// The menu's drop-down is shown.
bool PopupOuvert() {
  win::HWND h = win::FindWindow("#32768", nullptr);
  return h && win::IsWindowVisible(h);
}

TEST(MenuChar, AButtonsMnemonicTypedInAnOpenMenuClosesItAndClicksTheButton) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND res = vz::Handle(prog.Key(), "FICHE.RES");
  auto Alt = [](win::UINT letter) {
    win::inject::Key(win::VK_MENU, 0, true);
    vz::Touche(letter);
    win::inject::Key(win::VK_MENU, 0, false);
  };
  Alt('F');
  ASSERT_TRUE(vz::Attend(PopupOuvert));
  // Z is nobody's: the menu stays open.
  vz::Touche('Z');
  vz::Attend([] { return false; });
  EXPECT_TRUE(PopupOuvert());
  EXPECT_EQ(vz::Texte(res), "");
  vz::Touche('V');
  EXPECT_TRUE(vz::Attend([] { return !PopupOuvert(); }));
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "valide"; })) << vz::Texte(res);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
