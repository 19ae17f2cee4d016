// Classes and windows: creation and destruction in Windows' order, the
// tree, z-order, show states, enabling, geometry, words and text; the
// palette messages of activation.
#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "gdi/gdi_color.h"
#include "support.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/palette.h"
#include "win/memory.h"
#include "win/task.h"

using namespace win;
using namespace usertest;

namespace {

class Windows : public UserTest {};

HWND Top(const char* cls, DWORD style, int x = 10, int y = 10, int cx = 200, int cy = 150, HWND owner = 0) {
  return CreateWindow(cls, "Top", style, x, y, cx, cy, owner, 0, kInst, nullptr);
}

HWND Child(const char* cls, HWND parent, int id, int x = 5, int y = 5, int cx = 40, int cy = 30,
           DWORD style = WS_VISIBLE) {
  return CreateWindow(cls, "", WS_CHILD | style, x, y, cx, cy, parent, static_cast<HMENU>(id), kInst, nullptr);
}

}  // namespace

TEST_F(Windows, CreationSendsItsMessagesInWindowsOrder) {
  Class16("RecTop");
  HWND h = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(h, 0);
  EXPECT_MSGS(Got(h), WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
              WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_NCPAINT,
              WM_ERASEBKGND, WM_WINDOWPOSCHANGED);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);

  // A child: no WM_GETMINMAXINFO, the parent told after the child's WM_MOVE, no activation.
  Log().clear();
  HWND c = Child("RecTop", h, 7);
  ASSERT_NE(c, 0);
  EXPECT_MSGS(Got(), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW,
              WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED);
  EXPECT_EQ(Log()[5].hwnd, h);
  EXPECT_EQ(Log()[5].wParam, WM_CREATE);  // the 16-bit packing: child and id in lParam
  EXPECT_EQ(Log()[5].lParam, static_cast<LPARAM>(MAKELONG(c, 7)));
  EXPECT_EQ(GetWindowWord(c, GWW_ID), 7);
  EXPECT_EQ(GetParent(c), h);
}

TEST_F(Windows, WmCreateAnswersDecideWhetherTheWindowLives) {
  static int answer;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_NCCREATE && answer == 0) return 0;
      if (m == WM_CREATE && answer == -1) return -1;
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("Refuses", P::Proc));
  answer = 0;  // WM_NCCREATE says no: WM_NCDESTROY alone follows
  EXPECT_EQ(CreateWindow("Refuses", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr), 0);
  EXPECT_MSGS(Got(0, {WM_GETMINMAXINFO}), WM_NCCREATE, WM_NCDESTROY);
  Log().clear();
  answer = -1;  // WM_CREATE says -1: destroyed
  EXPECT_EQ(CreateWindow("Refuses", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr), 0);
  EXPECT_MSGS(Got(0, {WM_GETMINMAXINFO}), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY);
  EXPECT_EQ(UnregisterClass("Refuses", kInst), 1);  // no window of it is left
}

TEST_F(Windows, DestructionSendsDestroyToTheWholeTreeBeforeAnyNcDestroy) {
  // c3 checks in its WM_DESTROY that its sibling c1 is still a window.
  static HWND c1;
  static bool siblingThere;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_DESTROY) siblingThere = IsWindow(c1);
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("Sibling", P::Proc));
  Class16("RecTop");
  HWND owner = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND h = Top("RecTop", WS_POPUP | WS_VISIBLE, 20, 20, 100, 100, owner);
  HWND owned = Top("RecTop", WS_POPUP, 30, 30, 50, 50, h);
  c1 = Child("RecTop", h, 1);
  HWND c2 = Child("RecTop", c1, 2);
  HWND c3 = Child("Sibling", h, 3);
  Pump();
  Log().clear();
  ASSERT_TRUE(DestroyWindow(h));
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& s : Log())
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
  std::vector<std::pair<HWND, UINT>> want = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY},  // the owned windows go first, whole
      {h, WM_DESTROY},     {c1, WM_DESTROY},       {c2, WM_DESTROY},  {c3, WM_DESTROY},
      {c2, WM_NCDESTROY},  {c1, WM_NCDESTROY},     {c3, WM_NCDESTROY}, {h, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_TRUE(siblingThere);
  for (HWND x : {h, owned, c1, c2, c3}) EXPECT_FALSE(IsWindow(x));
  EXPECT_EQ(GetActiveWindow(), owner);  // activation went back to the owner
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));

  // A focused child: its parent hears first, then it is hidden as
  // ShowWindow hides it, and the focus goes to the parent.
  HWND k = Child("RecTop", owner, 4);
  SetFocus(k);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(k));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const auto& s : Log())
    if (s.msg != WM_PAINT && s.msg != WM_NCPAINT && s.msg != WM_ERASEBKGND) seen.push_back({s.hwnd, s.msg});
  want = {{owner, WM_PARENTNOTIFY}, {k, WM_SHOWWINDOW}, {k, WM_WINDOWPOSCHANGING}, {k, WM_WINDOWPOSCHANGED},
          {k, WM_KILLFOCUS},        {owner, WM_SETFOCUS}, {k, WM_DESTROY},         {k, WM_NCDESTROY}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Log()[1].wParam, 0u);  // WM_SHOWWINDOW(FALSE)
  EXPECT_TRUE(UnregisterClass("Sibling", kInst));
}

TEST_F(Windows, HidingOrDestroyingTheActiveWindowDeactivatesItBeforeTheFocusGoes) {
  // What the window sees: the focus when it is deactivated, the flags of the hide.
  static HWND focusAtInactive;
  static UINT hideFlags;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_ACTIVATE && w == WA_INACTIVE) focusAtInactive = GetFocus();
      if (m == WM_WINDOWPOSCHANGING) hideFlags = reinterpret_cast<const WINDOWPOS*>(l)->flags;
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("Keeps", P::Proc));
  Class16("RecTop");
  const std::vector<UINT> skip = {WM_GETTEXT, WM_PARENTNOTIFY};
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    HWND h = Top("Keeps", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND field = Child("RecTop", h, 1);
    SetFocus(field);
    Pump();
    Log().clear();
    focusAtInactive = 0;
    if (destroy) DestroyWindow(h);
    else ShowWindow(h, SW_HIDE);
    // The only window: nothing else becomes active.
    std::vector<UINT> want = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE,
                              WM_ACTIVATEAPP};
    if (!destroy) want.insert(want.begin(), WM_SHOWWINDOW);
    std::vector<UINT> got = Quiet(h, skip);
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(Names(got), Names(want));
    std::vector<UINT> fieldWant = {WM_KILLFOCUS};
    if (destroy) fieldWant.insert(fieldWant.end(), {WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(Names(Quiet(field, skip)), Names(fieldWant));
    EXPECT_EQ(focusAtInactive, field);  // it can still save its focused control
    EXPECT_FALSE(hideFlags & SWP_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
    if (!destroy) DestroyWindow(h);
  }

  // With another window to take over: it is activated and takes the focus.
  HWND other = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 10);
  HWND h = Top("Keeps", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND field = Child("RecTop", h, 1);
  SetFocus(field);
  Pump();
  Log().clear();
  ShowWindow(h, SW_HIDE);
  std::vector<std::pair<HWND, UINT>> seen;
  for (const auto& s : Log())
    if (s.msg == WM_NCACTIVATE || s.msg == WM_ACTIVATE || s.msg == WM_KILLFOCUS || s.msg == WM_SETFOCUS)
      seen.push_back({s.hwnd, s.msg});
  std::vector<std::pair<HWND, UINT>> want = {{h, WM_NCACTIVATE},     {h, WM_ACTIVATE},   {other, WM_NCACTIVATE},
                                             {other, WM_ACTIVATE}, {field, WM_KILLFOCUS}, {other, WM_SETFOCUS}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(focusAtInactive, field);
  EXPECT_EQ(GetActiveWindow(), other);
  DestroyWindow(h);
  DestroyWindow(other);
  EXPECT_TRUE(UnregisterClass("Keeps", kInst));
}

TEST_F(Windows, SizesAreHeldToTheTrackSizesAndNcCalcSizeCarriesTheMove) {
  static WPARAM calcForm;
  static NCCALCSIZE_PARAMS calc;
  static WINDOWPOS calcPos;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_GETMINMAXINFO) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
        mmi->ptMinTrackSize = {160, 120};
        mmi->ptMaxTrackSize = {300, 250};
      }
      if (m == WM_NCCALCSIZE) {
        calcForm = w;
        if (w) {
          calc = *reinterpret_cast<const NCCALCSIZE_PARAMS*>(l);
          calcPos = *calc.lppos;
        }
      }
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("Tracked", P::Proc));
  HWND h = CreateWindow("Tracked", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, 0, 0, kInst, nullptr);
  EXPECT_EQ(calcForm, 0u);  // created: the RECT form
  RECT before, client;
  GetWindowRect(h, &before);
  GetClientRect(h, &client);
  struct Case {
    int cx, cy, wantCx, wantCy;
  } cases[] = {{50, 40, 160, 120}, {1000, 900, 300, 250}, {220, 180, 220, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    Log().clear();
    MoveWindow(h, 20, 30, c.cx, c.cy, TRUE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, c.wantCx);
    EXPECT_EQ(r.bottom - r.top, c.wantCy);
    std::vector<UINT> got = Got(h);
    EXPECT_NE(std::find(got.begin(), got.end(), WM_GETMINMAXINFO), got.end());
  }
  SetWindowPos(h, 0, 0, 0, 90, 90, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 160);
  // A window that moves: the NCCALCSIZE_PARAMS form with the old rectangles.
  MoveWindow(h, 40, 50, 250, 200, TRUE);
  EXPECT_EQ(calcForm, 1u);
  EXPECT_EQ(calc.rgrc[0].left, 40);
  EXPECT_EQ(calc.rgrc[0].right, 290);
  EXPECT_EQ(calc.rgrc[1].left, 20);  // the window before
  EXPECT_EQ(calc.rgrc[1].right, 180);
  EXPECT_EQ(calcPos.hwnd, h);
  EXPECT_EQ(calcPos.cx, 250);
  GetClientRect(h, &client);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  EXPECT_EQ(client.right, 250 - (frame.right - frame.left));
  // Maximised: the NCCALCSIZE_PARAMS form too.
  calcForm = 0;
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_EQ(calcForm, 1u);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("Tracked", kInst));
}

TEST_F(Windows, ClassesAreFoundByInstanceThenGlobalAndKeepTheirWords) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Rec16;
  wc.hInstance = kInst;
  wc.cbClsExtra = 4;
  wc.cbWndExtra = 6;
  wc.hIcon = 0x2222;
  wc.lpszClassName = "Words";
  ASSERT_NE(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(&wc), 0);           // same instance, same name
  wc.hInstance = kInst + 8;
  EXPECT_NE(RegisterClass(&wc), 0);           // another instance may
  wc.style = CS_GLOBALCLASS;
  wc.hInstance = kInst + 16;
  wc.lpszClassName = "GlobalOne";
  ASSERT_NE(RegisterClass(&wc), 0);
  WNDCLASS got{};
  EXPECT_TRUE(GetClassInfo(kInst, "globalone", &got));  // any instance, without case
  EXPECT_EQ(got.hInstance, kInst + 16);
  EXPECT_FALSE(GetClassInfo(kInst + 24, "Words", &got));  // local to its instances

  HWND h = CreateWindow("words", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr);
  ASSERT_NE(h, 0);
  char name[16];
  EXPECT_EQ(GetClassName(h, name, sizeof name), 5);
  EXPECT_STREQ(name, "Words");
  EXPECT_EQ(GetClassName(h, name, 3), 2);
  EXPECT_STREQ(name, "Wo");
  EXPECT_EQ(GetClassWord(h, GCW_HICON), 0x2222);
  EXPECT_EQ(SetClassWord(h, GCW_HICON, 0x3333), 0x2222);
  EXPECT_EQ(GetClassWord(h, GCW_CBWNDEXTRA), 6);
  EXPECT_EQ(SetClassLong(h, 0, 0x12345678), 0);
  EXPECT_EQ(GetClassLong(h, 0), 0x12345678);
  EXPECT_EQ(GetClassLong(h, 2), 0);  // past the class bytes
  // Window words: extra bytes start zeroed, the last word fits, past them nothing.
  EXPECT_EQ(GetWindowWord(h, 4), 0);
  EXPECT_EQ(SetWindowWord(h, 4, 0xBEEF), 0);
  EXPECT_EQ(GetWindowWord(h, 4), 0xBEEF);
  EXPECT_EQ(SetWindowLong(h, 0, 0x11223344), 0);
  EXPECT_EQ(GetWindowLong(h, 0), 0x11223344);
  EXPECT_EQ(SetWindowLong(h, 4, 1), 0);  // would pass the end
  EXPECT_EQ(GetWindowWord(h, 4), 0xBEEF);
  EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), kInst);
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & WS_POPUP, static_cast<LONG>(WS_POPUP));
  EXPECT_FALSE(UnregisterClass("Words", kInst));  // a window of it lives
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("Words", kInst));
  EXPECT_TRUE(UnregisterClass("Words", kInst + 8));
  EXPECT_TRUE(UnregisterClass("GlobalOne", kInst + 16));
  EXPECT_EQ(CreateWindow("Words", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr), 0);
}

// An application class belongs to the module that registered it: any
// instance of that module finds it, such as a block its task allocated
// (a control's own data segment), and another program's blocks do not.
TEST_F(Windows, AnApplicationClassIsFoundThroughAnyHandleOfItsModule) {
  const HTASK a = TaskStart("OWNERA", 256);
  const HINSTANCE instA = TaskInstance(a);
  WNDCLASS wc{};
  wc.lpfnWndProc = Rec16;
  wc.hInstance = instA;
  wc.lpszClassName = "Owned";
  ASSERT_NE(RegisterClass(&wc), 0);
  const HGLOBAL blockA = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 64);
  EXPECT_EQ(ModuleOfHandle(blockA), ModuleOfHandle(instA));
  wc.hInstance = blockA;
  EXPECT_EQ(RegisterClass(&wc), 0);  // the same module has it already
  HWND h = CreateWindow("Owned", "", WS_POPUP, 0, 0, 10, 10, 0, 0, blockA, nullptr);
  ASSERT_NE(h, 0);
  EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), blockA);  // the window keeps the handle it was given

  const HTASK b = TaskStart("OWNERB", 256);
  const HGLOBAL blockB = GlobalAlloc(GMEM_MOVEABLE, 64);
  EXPECT_NE(ModuleOfHandle(blockB), ModuleOfHandle(instA));
  EXPECT_EQ(CreateWindow("Owned", "", WS_POPUP, 0, 0, 10, 10, 0, 0, blockB, nullptr), 0);
  wc.hInstance = TaskInstance(b);
  EXPECT_NE(RegisterClass(&wc), 0);  // another program's class of the same name
  EXPECT_TRUE(UnregisterClass("Owned", blockB));
  GlobalFree(blockB);
  TaskEnd(b);

  TaskSwitch(a);
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClass("Owned", blockA));
  EXPECT_EQ(ModuleOfHandle(0x7FF7), 0);  // no block, no task
  GlobalFree(blockA);
  TaskEnd(a);
}

TEST_F(Windows, ZOrderKeepsTheTopmostBandAbove) {
  Class16("RecTop");
  HWND a = Top("RecTop", WS_POPUP | WS_VISIBLE);
  HWND b = Top("RecTop", WS_POPUP | WS_VISIBLE);
  HWND c = Top("RecTop", WS_POPUP | WS_VISIBLE);
  auto order = [] {
    std::vector<HWND> v;
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // top of its band only
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  SetWindowPos(b, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // after c
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
  EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
  // A window created topmost stays above the others.
  HWND t = CreateWindowEx(WS_EX_TOPMOST, "RecTop", "", WS_POPUP | WS_VISIBLE, 0, 0, 5, 5, 0, 0, kInst, nullptr);
  HWND d = Top("RecTop", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(order(), (std::vector<HWND>{t, d, c, b, a}));
  // Children: in creation order, GW_CHILD the first.
  HWND k1 = Child("RecTop", a, 1), k2 = Child("RecTop", a, 2);
  EXPECT_EQ(GetWindow(a, GW_CHILD), k1);
  EXPECT_EQ(GetWindow(k1, GW_HWNDNEXT), k2);
  EXPECT_EQ(GetWindow(k2, GW_HWNDPREV), k1);
  EXPECT_EQ(GetWindow(k1, GW_HWNDLAST), k2);
}

TEST_F(Windows, WindowPosChangingMayChangeTheMoveAndDefWindowProcReportsIt) {
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 77;  // holds the width
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("HoldsWidth", P::Proc));
  HWND h = CreateWindow("HoldsWidth", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, kInst, nullptr);
  Log().clear();
  MoveWindow(h, 10, 20, 300, 40, 1);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 77);
  EXPECT_EQ(r.bottom - r.top, 40);
  EXPECT_MSGS(Got(h, {WM_NCPAINT, WM_ERASEBKGND}), WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED,
              WM_MOVE, WM_SIZE);
  // Nothing changes: no WM_MOVE, no WM_SIZE.
  Log().clear();
  SetWindowPos(h, 0, 10, 20, 77, 40, SWP_NOZORDER);
  EXPECT_MSGS(Got(h, {WM_NCPAINT, WM_ERASEBKGND}), WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED);
  DestroyWindow(h);
  UnregisterClass("HoldsWidth", kInst);
}

TEST_F(Windows, ShowWindowFormsSetStateVisibilityAndActivation) {
  Class16("RecTop");
  HWND other = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300);
  HWND h = Top("RecTop", WS_OVERLAPPEDWINDOW, 40, 50, 200, 150);
  struct Case {
    int cmd;
    bool visible, iconic, zoomed, active;
  };
  // Each step from the state the last one left.
  const Case cases[] = {
      {SW_SHOWNOACTIVATE, true, false, false, false},
      {SW_SHOWMINNOACTIVE, true, true, false, false},
      {SW_SHOWMAXIMIZED, true, false, true, true},
      {SW_RESTORE, true, false, false, true},
      {SW_MINIMIZE, true, true, false, false},  // activation goes to the next window
      {SW_SHOWNORMAL, true, false, false, true},
      {SW_HIDE, false, false, false, false},
      {SW_SHOWNA, true, false, false, false},
      {SW_SHOW, true, false, false, true},
      {SW_SHOWMINIMIZED, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    ShowWindow(h, c.cmd);
    EXPECT_EQ(IsWindowVisible(h) != 0, c.visible);
    EXPECT_EQ(IsIconic(h) != 0, c.iconic);
    EXPECT_EQ(IsZoomed(h) != 0, c.zoomed);
    EXPECT_EQ(GetActiveWindow() == h, c.active);
    if (!c.active) {
      EXPECT_EQ(GetActiveWindow(), other);
    }
  }
  // Restoring gives back the normal place; maximised covers the screen and its frame.
  ShowWindow(h, SW_RESTORE);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right - r.left, 200);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  GetWindowRect(h, &r);
  RECT scr;
  GetWindowRect(GetDesktopWindow(), &scr);
  EXPECT_LT(r.left, 0);
  EXPECT_GT(r.right, scr.right);
  Log().clear();
  ShowWindow(h, SW_SHOWMINIMIZED);  // an icon along the bottom of the screen
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_GT(r.top, scr.bottom - 80);
  bool sawMinimized = false;
  for (const auto& s : Log())
    if (s.hwnd == h && s.msg == WM_SIZE && s.wParam == SIZE_MINIMIZED) sawMinimized = true;
  EXPECT_TRUE(sawMinimized);
  // A second icon takes the next place.
  ShowWindow(other, SW_MINIMIZE);
  RECT r2;
  GetWindowRect(other, &r2);
  EXPECT_NE(r2.left, r.left);
  EXPECT_EQ(r2.top, r.top);
  // WM_SHOWWINDOW only when the visibility changes.
  Log().clear();
  ShowWindow(h, SW_SHOW);
  ShowWindow(h, SW_HIDE);
  ShowWindow(h, SW_HIDE);
  std::vector<UINT> got = Got(h);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_SHOWWINDOW), 1);
}

TEST_F(Windows, EnablingAndModalDisablingOfAnOwner) {
  Class16("RecTop");
  HWND owner = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND c = Child("RecTop", owner, 1);
  SetFocus(c);
  Log().clear();
  EXPECT_EQ(EnableWindow(owner, 0), 0);  // it was enabled
  EXPECT_MSGS(Got(owner), WM_CANCELMODE, WM_ENABLE);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_MSGS(Got(c));  // no WM_KILLFOCUS: a field's exit code does not run
  EXPECT_EQ(GetFocus(), c);  // the focus stays on a child of a disabled window
  EXPECT_EQ(EnableWindow(owner, 0), 1);  // already disabled: nothing sent
  // A modal popup over the disabled owner: a click on the owner beeps and
  // brings the popup forward; nothing reaches the owner's client.
  HWND popup = Top("RecTop", WS_POPUP | WS_CAPTION | WS_VISIBLE, 400, 400, 100, 80, owner);
  HWND other = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 100, 100, 100);
  EXPECT_EQ(GetActiveWindow(), other);
  Log().clear();
  inject::Click(60, 60);
  Pump();
  EXPECT_EQ(GetActiveWindow(), popup);
  for (const auto& s : Log()) EXPECT_FALSE(s.hwnd == owner && (s.msg == WM_LBUTTONDOWN || s.msg == WM_LBUTTONUP));
  EXPECT_EQ(EnableWindow(owner, 1), 1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The window that has the focus loses it when disabled.
  SetFocus(c);
  Log().clear();
  EnableWindow(c, 0);
  EXPECT_MSGS(Got(c), WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE);
  EXPECT_EQ(GetFocus(), 0);
}

TEST_F(Windows, GeometryConvertsBetweenClientScreenAndWindows) {
  Class16("RecTop");
  HWND h = Top("RecTop", WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 50, 200, 100);
  HWND c = Child("RecTop", h, 1, 10, 20, 50, 40, WS_VISIBLE | WS_BORDER);
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 198);  // less the one-pixel border
  EXPECT_EQ(r.bottom, 98);
  GetWindowRect(c, &r);
  EXPECT_EQ(r.left, 111);  // 100 + border + 10
  EXPECT_EQ(r.top, 71);
  POINT p{0, 0};
  ClientToScreen(c, &p);
  EXPECT_EQ(p.x, 112);
  EXPECT_EQ(p.y, 72);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 21);
  POINT pts[2] = {{0, 0}, {5, 5}};
  MapWindowPoints(c, h, pts, 2);
  EXPECT_EQ(pts[1].x, 16);
  EXPECT_EQ(pts[1].y, 26);
  EXPECT_EQ(WindowFromPoint({115, 75}), c);
  EXPECT_EQ(WindowFromPoint({105, 60}), h);
  EXPECT_EQ(WindowFromPoint({5, 5}), GetDesktopWindow());
  EXPECT_EQ(ChildWindowFromPoint(h, {12, 22}), c);
  EXPECT_EQ(ChildWindowFromPoint(h, {2, 2}), h);
  EXPECT_EQ(ChildWindowFromPoint(h, {500, 2}), 0);
  EnableWindow(c, 0);
  EXPECT_EQ(WindowFromPoint({115, 75}), h);          // a disabled child is passed over
  EXPECT_EQ(ChildWindowFromPoint(h, {12, 22}), c);   // but not here
  ShowWindow(c, SW_HIDE);
  EXPECT_EQ(ChildWindowFromPoint(h, {12, 22}), c);
}

TEST_F(Windows, AdjustWindowRectMatchesTheClientAreaOfEachFrame) {
  Class16("RecTop");
  const DWORD styles[] = {WS_OVERLAPPEDWINDOW, WS_POPUP | WS_BORDER, WS_POPUP | WS_DLGFRAME, WS_POPUP | WS_CAPTION,
                          WS_POPUP | WS_THICKFRAME, WS_POPUP};
  for (DWORD style : styles) {
    for (DWORD ex : {DWORD{0}, WS_EX_DLGMODALFRAME}) {
      SCOPED_TRACE(style);
      RECT want{100, 100, 300, 250};
      RECT r = want;
      AdjustWindowRectEx(&r, style, 0, ex);
      HWND h = CreateWindowEx(ex, "RecTop", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0,
                              kInst, nullptr);
      RECT c;
      GetClientRect(h, &c);
      POINT o{0, 0};
      ClientToScreen(h, &o);
      EXPECT_EQ(o.x, want.left);
      EXPECT_EQ(o.y, want.top);
      EXPECT_EQ(c.right, want.right - want.left);
      EXPECT_EQ(c.bottom, want.bottom - want.top);
      DestroyWindow(h);
    }
  }
}

TEST_F(Windows, TextGoesThroughItsMessages) {
  Class16("RecTop");
  HWND h = Top("RecTop", WS_POPUP);
  char buf[8];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "Top");  // from CREATESTRUCT, by DefWindowProc's WM_NCCREATE
  Log().clear();
  EXPECT_TRUE(SetWindowText(h, "a longer title"));
  EXPECT_EQ(GetWindowTextLength(h), 14);
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 7);  // cut to the buffer, NUL-ended
  EXPECT_STREQ(buf, "a longe");
  EXPECT_MSGS(Got(h), WM_SETTEXT, 0x000E, WM_GETTEXT);
}

TEST_F(Windows, WalksAndLookUps) {
  Class16("RecTop");
  Class16("Other");
  HWND a = Top("RecTop", WS_POPUP);
  HWND b = CreateWindow("Other", "Second", WS_POPUP, 0, 0, 5, 5, 0, 0, kInst, nullptr);
  HWND c1 = Child("RecTop", a, 1), c2 = Child("RecTop", c1, 2), c3 = Child("RecTop", a, 3);
  EXPECT_EQ(FindWindow("other", nullptr), b);
  EXPECT_EQ(FindWindow(nullptr, "second"), b);
  EXPECT_EQ(FindWindow("RecTop", "Second"), 0);
  std::vector<HWND> seen;
  auto collect = [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return 1;
  };
  EnumChildWindows(a, collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{c1, c2, c3}));  // depth first
  seen.clear();
  EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{b, a}));
  seen.clear();
  auto stop = [](HWND h, LPARAM l) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return 0;
  };
  EXPECT_FALSE(EnumWindows(stop, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(IsChild(a, c2));
  EXPECT_FALSE(IsChild(c3, c2));
  EXPECT_EQ(SetParent(c2, c3), c1);
  EXPECT_TRUE(IsChild(c3, c2));
  EXPECT_EQ(SetParent(c3, c2), 0);  // not under its own child
  // Handles are even, from 0x1000, below 65,000.
  for (HWND h : {a, b, c1, c2, c3}) {
    EXPECT_GE(h, 0x1000);
    EXPECT_LT(h, 65000);
    EXPECT_EQ(h % 2, 0);
  }
}

TEST_F(Windows, OwnedPopupsStayAboveTheirOwnerAndHideWhileItIsAnIcon) {
  Class16("RecTop");
  HWND owner = Top("RecTop", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND popup = Top("RecTop", WS_POPUP | WS_VISIBLE, 20, 20, 50, 50, owner);
  HWND other = Top("RecTop", WS_POPUP | WS_VISIBLE, 300, 300, 50, 50);
  auto order = [] {
    std::vector<HWND> v;
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{other, popup, owner}));
  BringWindowToTop(owner);  // the owner comes up with its popup above it
  EXPECT_EQ(order(), (std::vector<HWND>{popup, owner, other}));
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  EXPECT_EQ(order(), (std::vector<HWND>{owner, popup, other}));
  Log().clear();
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(popup));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(popup));
  std::vector<LPARAM> reasons;
  for (const auto& s : Log())
    if (s.hwnd == popup && s.msg == WM_SHOWWINDOW) reasons.push_back(s.lParam);
  EXPECT_EQ(reasons, (std::vector<LPARAM>{SW_PARENTCLOSING, SW_PARENTOPENING}));
}

namespace {

// A window with a palette of its own, realized as Windows asks: in the
// foreground when it is activated, in the background when another window
// changed the system palette.
HPALETTE g_palettes[2];
UINT g_realized = 0;  // what WM_QUERYNEWPALETTE's realization answered
LRESULT Colourful(HWND h, UINT m, WPARAM w, LPARAM l) {
  Log().push_back({h, m, w, l});
  if (m == WM_QUERYNEWPALETTE || (m == WM_PALETTECHANGED && static_cast<HWND>(w) != h)) {
    HDC dc = GetDC(h);
    HPALETTE old = SelectPalette(dc, g_palettes[GetWindowWord(h, 0)], m == WM_PALETTECHANGED);
    UINT n = RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(h, dc);
    if (m == WM_QUERYNEWPALETTE) g_realized = n;
    return n != 0;
  }
  return DefWindowProc(h, m, w, l);
}

HPALETTE Palette(BYTE red) {
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  for (int i = 0; i < 3; ++i) lp->palPalEntry[i] = {red, static_cast<BYTE>(40 * i + 1), 77, 0};
  return CreatePalette(lp);
}

}  // namespace

TEST_F(Windows, ActivationAsksForItsPaletteAndEveryWindowHearsTheSystemPaletteChange) {
  kvtest::FreshSession("[Display]\nBits=8\n");
  gfx::ResetScreen();
  gdi::ResetSystemPalette();
  ASSERT_TRUE(Register("Colourful", Colourful, 2));
  g_palettes[0] = Palette(11);
  g_palettes[1] = Palette(222);
  HWND a = Top("Colourful", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND b = Top("Colourful", WS_OVERLAPPEDWINDOW);
  SetWindowWord(b, 0, 1);
  ShowWindow(b, SW_SHOW);
  Pump();
  Log().clear();
  SetActiveWindow(a);
  // Brought up, asked for its colours, then activated.
  EXPECT_MSGS(Got(a, {WM_PALETTECHANGED, WM_GETTEXT, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), WM_WINDOWPOSCHANGING,
              WM_WINDOWPOSCHANGED, WM_QUERYNEWPALETTE, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS);
  EXPECT_GT(g_realized, 0u);
  // Both hear that a changed the system palette; b then fills free entries
  // with its own colours, which both hear too; a has nothing to change.
  std::vector<std::pair<HWND, WPARAM32>> changes;
  for (const auto& s : Log())
    if (s.msg == WM_PALETTECHANGED) changes.push_back({s.hwnd, s.wParam});
  std::vector<std::pair<HWND, WPARAM32>> want = {{b, a}, {b, b}, {a, b}, {a, a}};
  std::sort(changes.begin(), changes.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(changes, want);
  // Realized again, a palette that changes nothing answers 0 and tells nobody.
  Log().clear();
  HDC dc = GetDC(a);
  HPALETTE old = SelectPalette(dc, g_palettes[0], FALSE);
  EXPECT_EQ(RealizePalette(dc), 0u);
  SelectPalette(dc, old, TRUE);
  ReleaseDC(a, dc);
  EXPECT_MSGS(Got(0));
  DestroyWindow(a);
  DestroyWindow(b);
  // Without a palette screen, nobody is asked.
  kvtest::FreshSession();
  gfx::ResetScreen();
  gdi::ResetSystemPalette();
  a = Top("Colourful", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  auto got = Got(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_QUERYNEWPALETTE), 0);
  DestroyWindow(a);
  for (HPALETTE p : g_palettes) DeleteObject(p);
  EXPECT_TRUE(UnregisterClass("Colourful", kInst));
}
