// A mother's daughters arranged by the codes its icons' code gives, each
// icon clicked as a person does: tiled, minimised, their icons lined up
// again, restored, and all closed, the mother left open.
#include <memory>
#include <string>
#include <vector>

#include "lib/window.h"
#include "vz.h"
#include "win/inject.h"
#include "win/message.h"
#include "win/window.h"

namespace {

// Each icon runs the arrangement with its code.
std::string Mere() {
  std::string d = R"(window FICHE
title "Gestion"
frame sizeable
mdi mother
size 460 300
label PDIBARICON 0 0 460 28 ""
)";
  // Each row gives a button's name, which is also its caption and its module's prefix, then the
  // code its click passes. The codes mix full words with upper, lower and mixed case.
  const char* codes[][2] = {{"TIL", "tile"}, {"MIN", "MINIMISE"}, {"ARR", "Arrange"}, {"RES", "restaure"},
                            {"FER", "FERMER"}};
  // Buttons 40 wide step by 44, leaving 4 between them: they start at 4, 48, 92, 136 and 180, so
  // the last ends at 220, well inside the 460 of the bar.
  int x = 4;
  for (const auto& c : codes) {
    d += std::string("button ") + c[0] + " " + std::to_string(x) + " 3 40 22 \"" + c[0] + "\"\n";
    x += 44;
  }
  // Both daughters come from one window file, so only the names D1 and D2 tell them apart when the
  // test looks up their handles.
  d += "sarbo\nmodule FENETRE.INF\ncode\n  PUSHSTR \"D1=FILLE.KVW\"\n  CALLBI 0x367 1\n"
       "  PUSHSTR \"D2=FILLE.KVW\"\n  CALLBI 0x367 1\n  RET\nend\n";
  for (const auto& c : codes)
    d += std::string("module ") + c[0] + ".SOR\ncode\n  PUSHSTR \"" + c[1] + "\"\n  CALLBI 0x370 1\n  RET\nend\n";
  return d + "endsarbo\n";
}

const char kFille[] = R"(window FILLE
title "Fille"
frame sizeable
mdi daughter FICHE
size 200 110
field NOM 50 10 120 -1 ""
)";

win::RECT Rect(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return r;
}

// Strict comparisons, as a RECT's right and bottom lie just outside it: spans 0 to 100 and 100 to
// 200 touch without overlapping, which tiled neighbours may do.
bool Chevauchent(const win::RECT& a, const win::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(MdiCodes, IconsArrangeMinimiseLineUpRestoreAndCloseTheDaughters) {
  vz::Application(Mere());
  // The daughters' file has to be there before the program starts, since the mother's opening code
  // opens it.
  ASSERT_EQ(kvfix::MakeWindowFile("C:\\APP\\FILLE.KVW", kFille), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND mere = 0, d1 = 0, d2 = 0;
  ASSERT_TRUE(vz::Attend([&] {
    mere = vz::Handle(prog.Key(), "FICHE");
    d1 = vz::Handle(prog.Key(), "D1");
    d2 = vz::Handle(prog.Key(), "D2");
    return mere && d1 && d2 && win::IsWindowVisible(mere) && win::IsWindowVisible(d2);
  }));
  auto clic = [&](const char* icon) {
    const win::RECT r = Rect(vz::Handle(prog.Key(), (std::string("FICHE.") + icon).c_str()));
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Opened one over the other, they overlap until tiled.
  win::SetWindowPos(d2, 0, 10, 10, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  win::SetWindowPos(d1, 0, 20, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  ASSERT_TRUE(Chevauchent(Rect(d1), Rect(d2)));
  clic("TIL");
  EXPECT_TRUE(vz::Attend([&] { return !Chevauchent(Rect(d1), Rect(d2)); }));

  clic("MIN");
  ASSERT_TRUE(vz::Attend([&] { return win::IsIconic(d1) && win::IsIconic(d2); }));
  // An icon dragged away comes back to the row of icons.
  const win::RECT row = Rect(d2);
  win::POINT away{static_cast<std::int16_t>(row.left + 100), static_cast<std::int16_t>(row.top - 120)};
  // Rect gives screen coordinates, but SetWindowPos places a child relative to its parent's client
  // area.
  win::ScreenToClient(win::GetParent(d1), &away);
  win::SetWindowPos(d1, 0, away.x, away.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  // Without this check the wait after ARR could pass with the icon never having moved.
  ASSERT_NE(Rect(d1).top, row.top);
  clic("ARR");
  EXPECT_TRUE(vz::Attend([&] { return Rect(d1).top == Rect(d2).top; }));
  // Equal tops alone would also hold for two icons stacked on the same spot.
  EXPECT_FALSE(Chevauchent(Rect(d1), Rect(d2)));

  clic("RES");
  EXPECT_TRUE(vz::Attend([&] { return !win::IsIconic(d1) && !win::IsIconic(d2); }));

  clic("FER");
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindow(d1) && !win::IsWindow(d2); }));
  EXPECT_TRUE(win::IsWindowVisible(mere));
  // Checked before WM_CLOSE is posted, so that the end of the program is put down to the mother's
  // closing and not to FER.
  EXPECT_FALSE(prog.Done());
  win::PostMessage(mere, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

}  // namespace
