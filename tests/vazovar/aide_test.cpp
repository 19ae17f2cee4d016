// Help boxes as a person asks for them: F1 in a field, and a help button
// clicked; each box is answered from the keyboard.
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "display/png.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// VILLE's help is given by its initialisation code; the help button's only
// when SETB is clicked.
const char kFenetre[] =
    "window FICHE\ntitle \"Fiche\"\nsize 300 120\n"
    "field NOM 60 10 150 -1 \"Nom\"\nfield VILLE 60 30 150 -1 \"Ville\"\n"
    "button SETB 10 70 60 18 \"Aide ?\"\nbutton AIDEB 80 70 60 18 \"Aide\" role help\n"
    "sarbo\n"
    "module VILLE.INI\nvar VILLE none flags=ext\ncode\n"
    "  SETPROP 2\n  PUSHREF VILLE\n  PUSHSTR \"Ville du client\"\n  ASSIGN\n  RET\nend\n"
    "module SETB.SOR\nvar AIDEB none flags=ext\ncode\n"
    "  SETPROP 2\n  PUSHREF AIDEB\n  PUSHSTR \"Saisissez la fiche\"\n  ASSIGN\n  RET\nend\n"
    "endsarbo\n";

class Aide : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(kFenetre);
    win::MsgBoxOnScreen(true);
    win::MsgBoxClearJournal();
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
  }
  void TearDown() override {
    if (fiche) vz::FermeAuClavier(*prog);
    prog.reset();
    win::MsgBoxOnScreen(false);
  }
  win::HWND Zone(const char* name) {
    return vz::DansClient(vz::Handle(prog->Key(), name),
                          [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  }
  void Clic(const char* name) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), name), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Entre(const char* field) {
    win::HWND zone = Zone(field);
    Clic(field);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == zone; }));
  }
  // The box that shows, 0 none within the wait.
  win::HWND Boite() {
    win::HWND box = 0;
    vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; });
    return box != fiche ? box : 0;
  }
  void Ferme(win::HWND box) {
    vz::Touche(win::VK_RETURN);
    ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(box); }));
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
};

// F1 in a field shows its help in an information box titled by the
// window's caption; the field keeps the focus.
TEST_F(Aide, F1ShowsTheFieldsHelpUnderTheWindowsCaption) {
  Entre("FICHE.VILLE");
  vz::Touche(win::VK_F1);
  win::HWND box = Boite();
  ASSERT_NE(box, 0);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(box), std::string(KV_VZ_GOLDEN_DIR) + "/aide_f1.png", 0, 0);
  EXPECT_EQ(why, "");
  Ferme(box);
  const auto& j = win::MsgBoxJournal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].text, "Ville du client");
  EXPECT_EQ(j[0].caption, "Fiche");
  EXPECT_NE(j[0].style & win::MB_ICONASTERISK, 0u);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == Zone("FICHE.VILLE"); }));
}

// A field without help: F1 shows nothing while the help button has no text
// either, then the help button's text once it has one; a click on the
// help button shows the same.
TEST_F(Aide, AFieldWithoutHelpTakesTheHelpButtons) {
  Entre("FICHE.NOM");
  vz::Touche(win::VK_F1);
  EXPECT_EQ(Boite(), 0);
  EXPECT_TRUE(win::MsgBoxJournal().empty());
  EXPECT_EQ(win::GetFocus(), Zone("FICHE.NOM"));
  Clic("FICHE.SETB");
  Entre("FICHE.NOM");
  vz::Touche(win::VK_F1);
  win::HWND box = Boite();
  ASSERT_NE(box, 0);
  Ferme(box);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == Zone("FICHE.NOM"); }));
  Clic("FICHE.AIDEB");
  box = Boite();
  ASSERT_NE(box, 0);
  Ferme(box);
  const auto& j = win::MsgBoxJournal();
  ASSERT_EQ(j.size(), 2u);
  for (const auto& b : j) {
    EXPECT_EQ(b.text, "Saisissez la fiche");
    EXPECT_EQ(b.caption, "Fiche");
  }
}

}  // namespace
