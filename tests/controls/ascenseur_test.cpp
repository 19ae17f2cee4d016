// A scroll-bar field used as a person uses it: clicks on its arrow and its
// track move it by a line and by a page within its range, each move runs
// its modification code (which copies its value into a field through
// Sarbo), and a position given by code moves it without running that code.
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

const char kFenetre[] = R"(window FICHE
title "Ascenseur"
size 220 140
scrollbar ASC 20 10 -1 100 range 0 10 page 4
field VAL 90 10 100 -1 "Valeur :"
button FIXE 90 60 70 24 "Fixe"
sarbo
module ASC.ACC
var VAL none flags=ext
var ASC none flags=ext
code
  PUSHREF VAL
  PUSHVAL ASC
  ASSIGN
  RET
end
module FIXE.SOR
var ASC none flags=ext
code
  PUSHREF ASC
  PUSHI16 7
  ASSIGN
  RET
end
endsarbo
)";

std::string Texte(win::HWND h) {
  char t[64] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

TEST(Ascenseur, ClicksMoveTheBarAndRunItsModificationCode) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  win::HWND asc = vz::Handle(prog.Key(), "FICHE.ASC"), val = vz::Handle(prog.Key(), "FICHE.VAL");
  win::HWND fixe = vz::Handle(prog.Key(), "FICHE.FIXE");
  ASSERT_TRUE(asc && val && fixe);
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(asc));
  ASSERT_TRUE(o && o->hControle);
  win::HWND bar = o->hControle;
  win::RECT r;
  win::GetWindowRect(bar, &r);
  // The width of -1 took the system's thickness.
  EXPECT_EQ(r.right - r.left, win::GetSystemMetrics(win::SM_CXVSCROLL));
  int x = (r.left + r.right) / 2;
  auto position = [&] { return win::GetScrollPos(bar, win::SB_CTL); };
  EXPECT_EQ(position(), 0);

  // The down arrow: one line; the track under the thumb: one page.
  win::inject::Click(x, r.bottom - 4);
  EXPECT_TRUE(vz::Attend([&] { return Texte(val) == "1"; })) << Texte(val);
  win::inject::Click(x, r.bottom - 24);
  EXPECT_TRUE(vz::Attend([&] { return Texte(val) == "5"; })) << Texte(val);
  EXPECT_EQ(position(), 5);

  // Set by code: the bar moves, its modification code does not run.
  win::RECT b;
  win::GetWindowRect(fixe, &b);
  win::inject::Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return position() == 7; })) << position();
  EXPECT_EQ(Texte(val), "5");

  // The up arrow goes on from there; pages stop at the maximum.
  win::inject::Click(x, r.top + 4);
  EXPECT_TRUE(vz::Attend([&] { return Texte(val) == "6"; })) << Texte(val);
  win::inject::Click(x, r.bottom - 24);
  EXPECT_TRUE(vz::Attend([&] { return Texte(val) == "10"; })) << Texte(val);
  EXPECT_EQ(+kv::pCHP_Description<kv::CHP_DescAscenseur>(o)->nPosition, 10);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/ascenseur.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;

  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
