// A program's window on an X server, used through the server itself: the
// clicks and keys are the server's own (XTest), arriving through the
// display as a person's would, and what the server shows is the window the
// headless screen shows (its golden). Runs under vazovar_x11 only.
#include <cstdlib>
#include <functional>
#include <string>

#include "display/png.h"
#include "gdi/surface.h"
#include "vz.h"
#include "win/display.h"
#include "win/input.h"
#include "win/window.h"

// After the test framework, whose names Xlib's macros (None, Bool) would
// take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "../support/x11_nomme.h"

namespace {

class X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* mode = std::getenv("KV_DISPLAY");
    if (!mode || std::string(mode) != "x11" || win::display::CurrentMode() != win::display::Mode::x11)
      GTEST_SKIP() << "not on an X server";
    d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(Attend([&] { return (ecran = kvtest::XWindowNamed(d, DefaultRootWindow(d), "Korvan")) != 0; }));
    ::Window child = 0;
    XTranslateCoordinates(d, ecran, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    XSetInputFocus(d, ecran, RevertToPointerRoot, CurrentTime);
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }
  // The tasks run, the display takes the server's events, until `ready`.
  bool Attend(const std::function<bool()>& ready) {
    return vz::Attend([&] {
      win::display::Flush();
      if (d) XSync(d, False);
      win::display::PumpEvents();
      return ready();
    });
  }
  void Clic(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    XTestFakeMotionEvent(d, DefaultScreen(d), ox + (r.left + r.right) / 2, oy + (r.top + r.bottom) / 2, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  }
  void Frappe(KeySym sym, KeySym modifier = 0) {
    if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, 0);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, 0);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, 0);
    if (modifier) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, 0);
    XSync(d, False);
  }
  // What the X server shows over a window, frame included.
  win::gfx::Surface Montre(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    win::gfx::Surface out = win::gfx::MakeSurface(width, height, 24, 0);
    XImage* img = XGetImage(d, ecran, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.Row(y)[x] = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
  Display* d = nullptr;
  ::Window ecran = 0;
  int ox = 0, oy = 0;
};

// The window as opened shows on the server as in its golden; a click moves
// the focus, typed keys fill the field, Tab goes on to the button, a
// click on the button runs its code, and Alt+F4 ends the program.
TEST_F(X11, AWindowIsUsedThroughTheServersOwnClicksAndKeys) {
  vz::Application();
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND nom = vz::Handle(prog.Key(), "FICHE.NOM"), ville = vz::Handle(prog.Key(), "FICHE.VILLE");
  win::HWND ok = vz::Handle(prog.Key(), "FICHE.OK");
  ASSERT_TRUE(Attend([&] { return win::GetFocus() == nom; }));
  const std::string golden = std::string(KV_VZ_GOLDEN_DIR) + "/fiche.png";
  win::gfx::Surface expected;
  ASSERT_TRUE(win::gfx::png::Load(golden, &expected));
  // The caret blinks: some picture of it is the golden's.
  bool same = Attend([&] {
    win::gfx::Surface shown = Montre(fiche);
    return shown.width == expected.width && shown.height == expected.height &&
           win::gfx::png::Compare(shown, expected, 0).pixels == 0;
  });
  EXPECT_TRUE(same) << win::gfx::png::CheckGolden(Montre(fiche), golden, 0, 0);

  Clic(ville);
  EXPECT_TRUE(Attend([&] { return win::GetFocus() == ville; }));
  Frappe(XK_p);
  Frappe(XK_a, XK_Shift_L);
  EXPECT_TRUE(Attend([&] { return vz::Texte(ville) == "pA"; })) << vz::Texte(ville);
  Frappe(XK_Tab);
  EXPECT_TRUE(Attend([&] { return win::GetFocus() == ok; }));
  Clic(ok);
  EXPECT_TRUE(Attend([&] { return vz::Texte(nom) == "Bonjour"; })) << vz::Texte(nom);
  Frappe(XK_F4, XK_Alt_L);
  EXPECT_TRUE(Attend([&] { return prog.Done(); }));
}

}  // namespace
