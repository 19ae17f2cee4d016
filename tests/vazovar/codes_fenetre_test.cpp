// A window's own codes as a person sets them off: two windows of one
// program side by side, a click on the one behind runs its gaining code and
// the other's losing code; dragging a window's frame runs its resize code;
// Alt+F4 runs its closing code, whose question is answered before the
// window goes.
#include <memory>
#include <string>
#include <vector>

#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

// Each code appends its letter to TRACE: g gained, p lost, m resized; the
// closing code asks a question.
std::string Fenetre() {
  std::string d = R"(window FICHE
title "Codes"
frame sizeable
maximise on
size 240 100
field NOM 10 10 150 -1 ""
field TRACE 10 40 200 -1 "" hidden length 80
button OUVRE 170 10 50 20 "Ouvre"
sarbo
module OUVRE.SOR
code
  PUSHSTR "AUTRE=FICHE.KVW"
  CALLBI 0x367 1
  RET
end
module FENETRE.FEF
code
  PUSHSTR "Fermer ?"
  CALLBI 0x30D 1
  RET
end
)";
  for (const char* c : {"PRF g", "PEF p", "MOD m"})
    d += std::string("module FENETRE.") + std::string(c, 3) + "\nvar TRACE none flags=ext\ncode\n  PUSHREF TRACE\n"
         "  PUSHVAL TRACE\n  PUSHSTR \"" + (c + 4) + ",\"\n  ADD\n  ASSIGN\n  RET\nend\n";
  return d + "endsarbo\n";
}

win::RECT Rect(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return r;
}

// What was appended to `text` since it was `before` ("?" when it no longer
// starts with it).
std::string Ajout(const std::string& text, const std::string& before) {
  return text.compare(0, before.size(), before) == 0 ? text.substr(before.size()) : "?" + text;
}

// Alt+F4 on the active window: its closing code's question is shown while
// the window is still there; answered, the window goes.
void FermeEnRepondant(win::HWND w) {
  win::inject::Key(win::VK_MENU, 0, true);
  vz::Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  win::HWND box = 0;
  ASSERT_TRUE(vz::Attend([&] { return (box = win::GetActiveWindow()) && box != w; }));
  EXPECT_TRUE(win::IsWindow(w));
  vz::Touche(win::VK_RETURN);
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(w); }));
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_EQ(win::MsgBoxJournal().back().text.compare(0, 8, "Fermer ?"), 0) << win::MsgBoxJournal().back().text;
}

TEST(CodesFenetre, GainingLosingResizingAndClosingRunTheWindowsCodes) {
  vz::Application(Fenetre());
  win::MsgBoxOnScreen(true);
  win::MsgBoxClearJournal();
  vz::Programme prog({"PROG,APP.KVP"});
  const win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  // A window it opens on a click, set beside it.
  const win::RECT rs = Rect(vz::Handle(prog.Key(), "FICHE.OUVRE"));
  win::inject::Click((rs.left + rs.right) / 2, (rs.top + rs.bottom) / 2);
  win::HWND autre = 0;
  ASSERT_TRUE(vz::Attend([&] { return (autre = vz::Handle(prog.Key(), "AUTRE")) && win::IsWindowVisible(autre); }));
  win::SetWindowPos(fiche, 0, 20, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::SetWindowPos(autre, 0, 300, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  ASSERT_TRUE(vz::Attend([&] { return win::GetActiveWindow() == autre; }));
  vz::Attend([] { return false; });
  const win::HWND tf = vz::Handle(prog.Key(), "FICHE.TRACE"), ta = vz::Handle(prog.Key(), "AUTRE.TRACE");
  ASSERT_TRUE(tf && ta);
  const std::string avantF = vz::Texte(tf), avantA = vz::Texte(ta);

  // A click on FICHE's field: FICHE gains, AUTRE loses.
  const win::RECT rf = Rect(fiche);
  const win::RECT rn = Rect(vz::Handle(prog.Key(), "FICHE.NOM"));
  win::inject::Click((rn.left + rn.right) / 2, (rn.top + rn.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return win::GetActiveWindow() == fiche; }));
  EXPECT_TRUE(vz::Attend([&] { return Ajout(vz::Texte(tf), avantF) == "g," && Ajout(vz::Texte(ta), avantA) == "p,"; }))
      << vz::Texte(tf) << " / " << vz::Texte(ta);

  // FICHE's right edge dragged 40 pixels in (a window with a maximise box
  // may be sized): its resize code runs, AUTRE's codes do not.
  const std::string resizeF = vz::Texte(tf), resizeA = vz::Texte(ta);
  const int y = (rf.top + rf.bottom) / 2;
  win::inject::MouseMove(rf.right - 2, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  vz::Attend([] { return win::GetCapture() != 0; });
  win::inject::MouseMove(rf.right - 42, y);
  vz::Attend([] { return false; });
  win::inject::MouseButton(win::inject::Button::left, false);
  EXPECT_TRUE(vz::Attend([&] { return Rect(fiche).right == rf.right - 40; })) << Rect(fiche).right - rf.right;
  EXPECT_TRUE(vz::Attend([&] { return Ajout(vz::Texte(tf), resizeF).find("m,") != std::string::npos; }))
      << vz::Texte(tf);
  EXPECT_EQ(vz::Texte(ta), resizeA);

  // Each window closed by Alt+F4 runs its closing code first.
  FermeEnRepondant(autre);
  win::inject::Click((rn.left + rn.right) / 2, (rn.top + rn.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return win::GetActiveWindow() == fiche; }));
  FermeEnRepondant(fiche);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
  win::MsgBoxOnScreen(false);
}

}  // namespace
