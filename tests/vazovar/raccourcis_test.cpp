// A shortcut pressed in a child window climbs to the window it was opened
// from, unless the child is modal: a person opens each kind of child by a
// click and presses the parent's button's Alt key in it.
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "lib/window.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/window.h"

namespace {

// COMPTE adds an x to RES; FILLE opens ENF as a child (OuvreFille), MODALE
// as a modal child (Ouvre).
const char kFiche[] =
    "window FICHE\ntitle \"Fiche\"\nsize 300 120\n"
    "field RES 60 10 150 -1 \"Res\"\n"
    "button COMPTE 10 40 80 18 \"&Compter\"\nbutton FILLE 100 40 80 18 \"Fille\"\n"
    "button MODALE 190 40 80 18 \"Modale\"\n"
    "sarbo\n"
    "module COMPTE.SOR\nvar RES none flags=ext\ncode\n"
    "  PUSHREF RES\n  PUSHVAL RES\n  PUSHSTR \"x\"\n  ADD\n  ASSIGN\n  RET\nend\n"
    "module FILLE.SOR\ncode\n  PUSHSTR \"ENF\"\n  CALLBI 0x367 1\n  RET\nend\n"
    "module MODALE.SOR\ncode\n  PUSHSTR \"ENF\"\n  CALLBI 0x30E 1\n  RET\nend\n"
    "endsarbo\n";

const char kEnfant[] =
    "window ENF\ntitle \"Enfant\"\nposition 40 60\nsize 200 60\nfield ZONE 10 10 150 -1 \"\"\n";

class Raccourcis : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFiche);
    ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\ENF.KVW", kEnfant), "");
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
  }
  void TearDown() override {
    vz::FermeAuClavier(*prog);
    prog.reset();
  }
  void Clic(const char* name) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), name), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void AltC() {
    win::inject::Key(win::VK_MENU, 0, true);
    vz::Touche('C');
    win::inject::Key(win::VK_MENU, 0, false);
  }
  std::string Res() {
    return vz::Texte(vz::DansClient(vz::Handle(prog->Key(), "FICHE.RES"),
                                    [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; }));
  }
  // The child opened by a click on `button`, active; 0 when it did not show.
  win::HWND Ouvre(const char* button) {
    Clic(button);
    win::HWND child = vz::Montre(*prog, "ENF");
    return child && vz::Attend([&] { return win::GetActiveWindow() == child; }) ? child : 0;
  }
  void Ferme(win::HWND child) {
    win::inject::Key(win::VK_MENU, 0, true);
    vz::Touche(win::VK_F4);
    win::inject::Key(win::VK_MENU, 0, false);
    ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(child); }));
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
};

TEST_F(Raccourcis, AChildPassesTheParentsShortcutUpAModalChildDoesNot) {
  AltC();
  ASSERT_TRUE(vz::Attend([&] { return Res() == "x"; }));
  win::HWND child = Ouvre("FICHE.MODALE");
  ASSERT_NE(child, 0);
  AltC();
  EXPECT_FALSE(vz::Attend([&] { return Res() != "x"; })) << "a modal window keeps its keys";
  Ferme(child);
  ASSERT_TRUE(vz::Attend([&] { return win::GetActiveWindow() == fiche; }));
  child = Ouvre("FICHE.FILLE");
  ASSERT_NE(child, 0);
  AltC();
  EXPECT_TRUE(vz::Attend([&] { return Res() == "xx"; })) << "a child's key climbs to its parent";
  Ferme(child);
}

}  // namespace
