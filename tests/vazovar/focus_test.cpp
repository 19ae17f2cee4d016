// The focus machine as a person drives it: Tab and clicks between input
// fields run the exit code of the field left, then the entry code of the
// field reached, each code recording itself in a hidden field; a mandatory
// field left empty refuses the move and keeps the focus; the management
// timer closes its own program's idle box and no other.
#include <string>

#include "core/ins.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "vazovar/run_timer.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/scheduler.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// Each procedure appends its own mark to TRACE.
std::string Fenetre() {
  std::string w = R"(window FICHE
title "Ordre"
size 280 150
field A 60 10 150 -1 ""
field B 60 40 150 -1 "" mandatory
field C 60 70 150 -1 ""
field TRACE 60 100 150 -1 "" hidden length 80
sarbo
)";
  for (const char* m : {"A.ENT", "A.SOR", "B.ENT", "B.SOR", "C.ENT", "C.SOR"}) {
    std::string mark = std::string(1, m[2] == 'E' ? 'e' : 's') + m[0] + ",";
    w += std::string("module ") + m + "\nvar TRACE none flags=ext\nconst T \"" + mark +
         "\"\ncode\n  PUSHREF TRACE\n  PUSHVAL TRACE\n  PUSHSTR T\n  ADD\n  ASSIGN\n  RET\nend\n";
  }
  return w + "endsarbo\n";
}

// Boxes are shown on the screen, for the person to answer.
class Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    win::MsgBoxOnScreen(true);
    win::MsgBoxClearJournal();
  }
  void TearDown() override { win::MsgBoxOnScreen(false); }
};

std::string Texte(win::HWND h) {
  char t[128] = {};
  win::GetWindowText(h, t, sizeof t);
  return t;
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

// Tab pressed on a field whose move is refused: the box shown, answered
// by Return; its text ("" when no box came and went).
std::string BoiteDuRefus(win::HWND fiche) {
  Touche(win::VK_TAB);
  win::HWND box = 0;
  if (!vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; })) return "";
  Touche(win::VK_RETURN);
  if (!vz::Attend([&] { return !win::IsWindow(box); }) || win::MsgBoxJournal().empty()) return "";
  return win::MsgBoxJournal().back().text;
}

void Clic(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST_F(Focus, ExitThenEntryCodeInOrderAndAMandatoryFieldKeepsTheFocus) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND a = vz::Handle(prog.Key(), "FICHE.A"), b = vz::Handle(prog.Key(), "FICHE.B");
  win::HWND c = vz::Handle(prog.Key(), "FICHE.C"), trace = vz::Handle(prog.Key(), "FICHE.TRACE");
  ASSERT_TRUE(a && b && c && trace);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  EXPECT_TRUE(vz::Attend([&] { return Texte(trace) == "eA,"; })) << Texte(trace);
  win::inject::Type("x");
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  EXPECT_EQ(Texte(trace), "eA,sA,eB,");
  // B is empty: the move is refused with a box, no exit code runs, B keeps the focus.
  EXPECT_EQ(BoiteDuRefus(fiche), "Saisie obligatoire");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  EXPECT_EQ(Texte(trace), "eA,sA,eB,");
  // Filled, it lets the focus go on; a click goes back to A.
  win::inject::Type("y");
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == c; }));
  Clic(a);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  EXPECT_TRUE(vz::Attend([&] { return Texte(trace) == "eA,sA,eB,sB,eC,sC,eA,"; })) << Texte(trace);
  win::inject::Key(win::VK_MENU, 0, true);
  Touche(win::VK_F4);
  win::inject::Key(win::VK_MENU, 0, false);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// A mandatory combo box with an edit part refuses the move while its edit
// text is empty, as a mandatory field does; typed into, it lets it go on.
TEST_F(Focus, AMandatoryComboBoxKeepsTheFocusUntilItsEditPartHoldsAText) {
  vz::Application(R"(window FICHE
title "Combo"
size 280 120
field A 60 10 150 -1 ""
combo VILLE 60 40 150 -1 "" edit items "Lyon,Paris" mandatory
field C 60 70 150 -1 ""
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND a = vz::Handle(prog.Key(), "FICHE.A"), c = vz::Handle(prog.Key(), "FICHE.C");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  Touche(win::VK_TAB);
  win::HWND edit = 0;
  ASSERT_TRUE(vz::Attend([&] { return (edit = win::GetFocus()) && edit != a; }));
  EXPECT_EQ(BoiteDuRefus(fiche), "Saisie obligatoire");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == edit; }));
  win::inject::Type("Nice");
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == c; }));
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// The management timer closes the client's idle box after the delay its
// code set; the focus stays where the refused move left it.
TEST_F(Focus, TheManagementTimerClosesAnIdleBox) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  {
    win::SegmentGuard guard(KvSegment());
    ASSERT_TRUE(kv::bINS_SelectionneClient(prog.Key()));
    kv::vRUN_FixeFermetureAuto(1, 400);
  }
  win::HWND b = vz::Handle(prog.Key(), "FICHE.B");
  Clic(b);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  Touche(win::VK_TAB);
  win::HWND box = 0;
  ASSERT_TRUE(vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; }));
  // Nothing is pressed: the box goes by itself once the delay has passed.
  std::uint32_t shown = win::GetTickCount();
  while (win::IsWindow(box) && win::GetTickCount() - shown < 5000) win::Yield();
  EXPECT_FALSE(win::IsWindow(box));
  EXPECT_GE(win::GetTickCount() - shown, 200u);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// Two programs of one application: the management timer of the first, set
// to close idle boxes, leaves the second program's box alone; that program
// gone, the first one's own box closes by itself.
TEST_F(Focus, TheManagementTimerClosesOnlyItsOwnClientsBox) {
  vz::Programme a({"PROG,APP.KVP"}), b({"PROG,APP.KVP"});
  win::HWND fa = 0, fb = 0;
  ASSERT_TRUE(vz::Attend([&] {
    fa = vz::Handle(a.Key(), "FICHE");
    fb = vz::Handle(b.Key(), "FICHE");
    return fa && fb && win::IsWindowVisible(fa) && win::IsWindowVisible(fb);
  }));
  {
    win::SegmentGuard guard(KvSegment());
    ASSERT_TRUE(kv::bINS_SelectionneClient(a.Key()));
    kv::vRUN_FixeFermetureAuto(1, 300);
  }
  // A refused move shows its box; nothing is pressed.
  auto Boite = [&](const vz::Programme& p, win::HWND fiche) {
    win::HWND field = vz::Handle(p.Key(), "FICHE.B");
    Clic(field);
    EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == field; }));
    Touche(win::VK_TAB);
    win::HWND box = 0;
    EXPECT_TRUE(vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche && box != fa && box != fb; }));
    return box;
  };
  // The second program's window lies over the first's.
  win::HWND other = Boite(b, fb);
  ASSERT_NE(other, 0);
  std::uint32_t shown = win::GetTickCount();
  while (win::GetTickCount() - shown < 1200) win::Yield();
  EXPECT_TRUE(win::IsWindow(other)) << "the other program's box closed";
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(other); }));
  win::PostMessage(fb, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return b.Done(); }));
  win::HWND own = Boite(a, fa);
  ASSERT_NE(own, 0);
  shown = win::GetTickCount();
  while (win::IsWindow(own) && win::GetTickCount() - shown < 5000) win::Yield();
  EXPECT_FALSE(win::IsWindow(own));
  win::PostMessage(fa, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return a.Done(); }));
}

// A language timer runs its procedure in its window every period while the
// program waits for input, and stops once ended.
TEST_F(Focus, ALanguageTimerRunsItsProcedureUntilEnded) {
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND trace = vz::Handle(prog.Key(), "FICHE.TRACE");
  ASSERT_TRUE(vz::Attend([&] { return Texte(trace) == "eA,"; }));
  auto client = [&](auto f) {
    win::SegmentGuard guard(KvSegment());
    ASSERT_TRUE(kv::bINS_SelectionneClient(prog.Key()));
    f();
  };
  std::int16_t number = 0;
  client([&] {
    kv::FEN_Contexte* w = kv::pstFEN_ChercheFenetre("FICHE");
    ASSERT_NE(w, nullptr);
    kv::RUN_TimerCode t{};
    t.nValeur = -1;
    t.dwPeriode = 50;
    t.lpCode = kv::lpEVE_CodeFenetre(w, 5);  // C.ENT, fifth of the sorted procedures
    t.pFenetre = w;
    number = kv::nRUN_AjouteTimer(&t);
  });
  EXPECT_EQ(number, 1);
  auto marks = [&] {
    std::string t = Texte(trace);
    std::size_t n = 0;
    for (std::size_t at = t.find("eC,"); at != std::string::npos; at = t.find("eC,", at + 1)) ++n;
    return n;
  };
  std::uint32_t start = win::GetTickCount();
  while (marks() < 3 && win::GetTickCount() - start < 5000) win::Yield();
  EXPECT_GE(marks(), 3u);
  EXPECT_GE(win::GetTickCount() - start, 100u);  // one run a period, not one a pass
  client([&] { EXPECT_EQ(kv::nRUN_FinTimer(number), number); });
  start = win::GetTickCount();
  while (win::GetTickCount() - start < 200) win::Yield();
  std::size_t ended = marks();
  start = win::GetTickCount();
  while (win::GetTickCount() - start < 300) win::Yield();
  EXPECT_EQ(marks(), ended);
  EXPECT_EQ(vz::Handle(prog.Key(), "FICHE.A"), win::GetFocus());
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

}  // namespace

namespace {

std::string Procedure(const char* name) { return std::string("module ") + name + "\ncode\n  RET\nend\n"; }

}  // namespace

// Unloading a module ends the bindings and the timers that run its
// procedures: A's entry code loads PROCS, binds its MARQUE to a message of
// the window and starts a timer on its TIC; B's entry code unloads it; the
// bound message and the timer's ticks then find nothing to run.
TEST_F(Focus, UnloadingAModuleEndsItsBindingsAndTimers) {
  vz::Application(R"(window FICHE
title "Module"
size 280 120
field A 60 10 150 -1 ""
field B 60 40 150 -1 ""
sarbo
module A.ENT
code
  PUSHSTR "PROCS"
  CALLBI 0x362 1
  PUSHSTR "MARQUE"
  PUSHSTR "FICHE"
  PUSHI16 1124
  PUSHI16 0
  CALLBI 0x377 4
  PUSHSTR "TIC"
  PUSHI16 5
  CALLBI 0x355 2
  RET
end
module B.ENT
code
  PUSHSTR "PROCS"
  CALLBI 0x363 1
  RET
end
endsarbo
)",
                  "window FICHE.KVW\nsarbo PROCS.KVW\n" + Procedure("MARQUE") + Procedure("TIC") + "endsarbo\n");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND a = vz::Handle(prog.Key(), "FICHE.A"), b = vz::Handle(prog.Key(), "FICHE.B");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  auto client = [&](auto f) {
    win::SegmentGuard guard(KvSegment());
    EXPECT_TRUE(kv::bINS_SelectionneClient(prog.Key()));
    return f();
  };
  auto bindings = [] { return +kv::pstEVE_TableLiaisons()->wNombre; };
  std::uint32_t held = 0;  // in every list of the process
  client([&] {
    EXPECT_GE(kv::nPRJ_SlotModule("PROCS"), 0);
    EXPECT_EQ(bindings(), 1);
    EXPECT_TRUE(kv::bRUN_TimersEnAttente());
    held = kv::nEVE_NbLiaisons();
  });
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  client([&] {
    EXPECT_EQ(kv::nPRJ_SlotModule("PROCS"), -1);
    EXPECT_EQ(bindings(), 0);
    EXPECT_EQ(kv::nEVE_NbLiaisons(), held - 1);
  });
  // The ended timer leaves the ring at the end of the next ticks' step.
  std::uint32_t start = win::GetTickCount();
  while (client([] { return kv::bRUN_TimersEnAttente(); }) && win::GetTickCount() - start < 3000) win::Yield();
  EXPECT_FALSE(client([] { return kv::bRUN_TimersEnAttente(); }));
  win::PostMessage(fiche, win::WM_USER + 100, 0, 0);
  start = win::GetTickCount();
  while (win::GetTickCount() - start < 200) win::Yield();
  EXPECT_EQ(win::GetFocus(), b);
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

// A procedure set compiled again under its name frees the first set's
// code: the bindings and timers on it end first. A's entry code compiles
// TIC, binds it to a message of the window and starts a timer on it; B's
// entry code compiles TIC again and shows Compile's answer in C ("ok":
// none). The bound message and the ticks then run nothing of the freed set.
TEST_F(Focus, ASetCompiledAgainEndsTheBindingsAndTimersOfTheFirst) {
  vz::Application(R"(window FICHE
title "Module"
size 280 120
field A 60 10 150 -1 ""
field B 60 40 150 -1 ""
field C 60 70 150 -1 ""
sarbo
module A.ENT
code
  PUSHSTR "TIC"
  PUSHSTR "module TIC\x0acode\x0a RET\x0aend"
  CALLBI 0x1BA 2
  PUSHSTR "TIC"
  PUSHSTR "FICHE"
  PUSHI16 1124
  PUSHI16 0
  CALLBI 0x377 4
  PUSHSTR "TIC"
  PUSHI16 5
  CALLBI 0x355 2
  RET
end
module B.ENT
var C none flags=ext
code
  PUSHREF C
  PUSHSTR "TIC"
  PUSHSTR "module TIC\x0acode\x0a RET\x0aend"
  CALLBI 0x1BA 2
  PUSHRES
  PUSHSTR "ok"
  ADD
  ASSIGN
  RET
end
endsarbo
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND a = vz::Handle(prog.Key(), "FICHE.A"), b = vz::Handle(prog.Key(), "FICHE.B");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  auto client = [&](auto f) {
    win::SegmentGuard guard(KvSegment());
    EXPECT_TRUE(kv::bINS_SelectionneClient(prog.Key()));
    return f();
  };
  auto bindings = [] { return +kv::pstEVE_TableLiaisons()->wNombre; };
  client([&] {
    EXPECT_EQ(bindings(), 1);
    EXPECT_TRUE(kv::bRUN_TimersEnAttente());
  });
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == b; }));
  EXPECT_EQ(Texte(vz::Handle(prog.Key(), "FICHE.C")), "ok");
  client([&] { EXPECT_EQ(bindings(), 0); });
  std::uint32_t start = win::GetTickCount();
  while (client([] { return kv::bRUN_TimersEnAttente(); }) && win::GetTickCount() - start < 3000) win::Yield();
  EXPECT_FALSE(client([] { return kv::bRUN_TimersEnAttente(); }));
  win::PostMessage(fiche, win::WM_USER + 100, 0, 0);
  start = win::GetTickCount();
  while (win::GetTickCount() - start < 200) win::Yield();
  EXPECT_EQ(win::GetFocus(), b);
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}
