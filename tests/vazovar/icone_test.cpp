// A window minimised by its caption's button hides the window its code
// opened as a child; restored from its icon by a double click, it shows
// the child again.
#include <string>

#include "lib/window.h"
#include "vz.h"
#include "win/inject.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

TEST(Icone, AMinimisedWindowTakesItsChildAlongAndBringsItBack) {
  vz::Application(R"(window FICHE
title "Parent"
frame thin
minimise on
size 240 120
sarbo
module FENETRE.INF
code
  PUSHSTR "ENFANT=DOC.KVW"
  CALLBI 0x367 1
  RET
end
endsarbo
)");
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\DOC.KVW", "window DOC\ntitle \"Enfant\"\nposition 300 200\nsize 160 80\n"), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0, enfant = 0;
  ASSERT_TRUE(vz::Attend([&] {
    fiche = vz::Handle(prog.Key(), "FICHE");
    enfant = vz::Handle(prog.Key(), "ENFANT");
    return fiche && enfant && win::IsWindowVisible(fiche) && win::IsWindowVisible(enfant);
  }));
  // The minimise button at the caption's right end.
  win::RECT r;
  win::GetWindowRect(fiche, &r);
  int border = win::GetSystemMetrics(win::SM_CXBORDER), size = win::GetSystemMetrics(win::SM_CYSIZE);
  win::inject::Click(r.right - border - size / 2, r.top + border + size / 2);
  ASSERT_TRUE(vz::Attend([&] { return win::IsIconic(fiche); }));
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindowVisible(enfant); }));
  win::GetWindowRect(fiche, &r);
  win::inject::DoubleClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return !win::IsIconic(fiche); }));
  EXPECT_TRUE(vz::Attend([&] { return win::IsWindowVisible(enfant); }));
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

}  // namespace
