// A program run as a person uses it: a client program opens the project
// built by the toolkit (PROG), whose first window shows; keys and clicks
// are posted as input; the button's code changes a field on screen; the
// close box ends the window and the program. Two programs at once.
#include <cstdlib>
#include <string>

#include "display/png.h"
#include "gdi/surface.h"
#include "vz.h"
#include "win/cursor.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/resource.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

class Programme : public ::testing::Test {
 protected:
  void SetUp() override { vz::Application(); }
};

// The text of a window.
std::string Texte(win::HWND h) {
  char t[64] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

win::POINT Centre(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return {static_cast<std::int16_t>((r.left + r.right) / 2), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
}

void Clic(win::HWND h) {
  win::POINT p = Centre(h);
  win::inject::Click(p.x, p.y);
}

void Touche(win::UINT vk, bool shift = false) {
  if (shift) win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
  if (shift) win::inject::Key(win::VK_SHIFT, 0, false);
}

// The window's close box: a double click on its system menu box.
void FermeParLaCase(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  int frame = win::GetSystemMetrics(win::SM_CXDLGFRAME) + win::GetSystemMetrics(win::SM_CXBORDER);
  win::inject::DoubleClick(r.left + frame + win::GetSystemMetrics(win::SM_CXSIZE) / 2,
                           r.top + frame + win::GetSystemMetrics(win::SM_CYSIZE) / 2);
}

// Alt+F4 on the window a click made active.
void FermeAuClavier(win::HWND field) {
  Clic(field);
  vz::Attend([&] { return win::GetFocus() == field; });
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
}

TEST_F(Programme, TheFirstWindowShowsTakesInputRunsItsCodeAndCloses) {
  // Under an X server (vazovar_x11) the screen is shown there.
  const char* display = std::getenv("KV_DISPLAY");
  if (display && std::string(display) == "x11") {
    EXPECT_EQ(win::display::CurrentMode(), win::display::Mode::x11);
  }
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  win::HWND ok = vz::Handle(prog.Key(), "FICHE.OK");
  ASSERT_TRUE(nom && ville && ok);
  // The first field takes the focus.
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_VZ_GOLDEN_DIR) + "/fiche.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  // Tab and Shift+Tab move between the fields, a click puts the focus where it is.
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == ville; }));
  Touche(win::VK_TAB, true);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == nom; }));
  win::inject::Type("Dupont");
  EXPECT_TRUE(vz::Attend([&] { return Texte(nom) == "Dupont"; }));
  Clic(ville);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == ville; }));
  // The button's click code assigns the field, which the screen shows: what
  // the field shows is what a repaint from scratch draws.
  Clic(ok);
  EXPECT_TRUE(vz::Attend([&] { return Texte(nom) == "Bonjour"; }));
  EXPECT_EQ(vz::Perime(nom), "");
  FermeParLaCase(fiche);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
  EXPECT_FALSE(win::IsWindow(fiche));
  ASSERT_EQ(prog.Answers().size(), 1u);
  EXPECT_EQ(prog.Answers()[0].code, 3);
}

// The program's start and its first window's opening show the hourglass
// while no window is active yet; both end with the arrow back and the mouse
// free, the pointer unmoved.
TEST_F(Programme, TheHourglassOfTheStartAndTheFirstWindowGoesAway) {
  const win::HCURSOR arrow = win::LoadCursor(0, win::IDC_ARROW);
  win::SetCursor(arrow);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND nom = 0;
  ASSERT_TRUE(vz::Attend([&] { return (nom = vz::Handle(prog.Key(), "FICHE.NOM")) && win::GetFocus() == nom; }));
  EXPECT_EQ(win::GetCursor(), arrow);
  EXPECT_EQ(win::GetCapture(), 0);
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

TEST_F(Programme, TwoClientsRunTheirWindowsAtOnce) {
  vz::Programme a({"PROG,APP.KVP"}), b({"PROG,APP.KVP"});
  win::HWND fa = 0, fb = 0;
  ASSERT_TRUE(vz::Attend([&] {
    fa = vz::Handle(a.Key(), "FICHE");
    fb = vz::Handle(b.Key(), "FICHE");
    return fa && fb && win::IsWindowVisible(fa) && win::IsWindowVisible(fb);
  }));
  EXPECT_NE(fa, fb);
  // The second window lies over the first: its button is the one clicked.
  Clic(vz::Handle(b.Key(), "FICHE.OK"));
  EXPECT_TRUE(vz::Attend([&] { return Texte(vz::Handle(b.Key(), "FICHE.NOM")) == "Bonjour"; }));
  EXPECT_EQ(Texte(vz::Handle(a.Key(), "FICHE.NOM")), "");
  FermeAuClavier(vz::Handle(b.Key(), "FICHE.VILLE"));
  ASSERT_TRUE(vz::Attend([&] { return b.Done(); }));
  EXPECT_FALSE(win::IsWindow(fb));
  EXPECT_FALSE(a.Done());
  FermeAuClavier(vz::Handle(a.Key(), "FICHE.VILLE"));
  ASSERT_TRUE(vz::Attend([&] { return a.Done(); }));
}

}  // namespace
