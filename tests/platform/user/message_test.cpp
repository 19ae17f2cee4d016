// Messages: sending and posting, the queue's order and filters, WM_PAINT
// from update regions, timers, the two forms and their translation,
// subclassing and superclassing.
#include <algorithm>

#include "fixture.h"
#include "win/draw.h"
#include "win/inject.h"
#include "win/gdiobj.h"
#include "win/syscolor.h"
#include "win/timer.h"
#include "gdi/surface.h"
#include "user/msgform.h"
#include "win/task.h"

using namespace win;
using namespace usertest;

namespace {

class Messages : public UserTest {};

HWND Popup(const char* cls = "RecTop", DWORD style = WS_POPUP) {
  Class16(cls);
  return CreateWindow(cls, "", style, 0, 0, 100, 80, 0, 0, kInst, nullptr);
}

std::vector<UINT> Drain(HWND h = 0) {
  std::vector<UINT> out;
  MSG m;
  while (PeekMessage(&m, h, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    out.push_back(m.message);
    DispatchMessage(&m);
  }
  return out;
}

}  // namespace

TEST_F(Messages, SendIsImmediatePostWaitsForTheLoop) {
  HWND h = Popup();
  Log().clear();
  PostMessage(h, WM_USER + 1, 1, 0);
  EXPECT_EQ(SendMessage(h, WM_USER + 2, 2, 0), 0);
  PostMessage(h, WM_USER + 3, 3, 0);
  EXPECT_MSGS(Got(h), WM_USER + 2);  // sent at once, the posted ones wait
  Log().clear();
  EXPECT_MSGS(Drain(), WM_USER + 1, WM_USER + 3);
  EXPECT_MSGS(Got(h), WM_USER + 1, WM_USER + 3);
  EXPECT_FALSE(PostMessage(0x1FFE, WM_USER, 0, 0));  // no such window
  EXPECT_EQ(SendMessage(0x1FFE, WM_USER, 0, 0), 0);
}

TEST_F(Messages, PeekFiltersByWindowAndRangeAndNoRemoveLeavesTheMessage) {
  HWND a = Popup(), b = Popup();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_COMMAND, 5, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_EQ(m.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_REMOVE | PM_NOYIELD));  // out of order by range
  EXPECT_EQ(m.wParam, 5);
  EXPECT_FALSE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD));
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE | PM_NOYIELD));  // still there
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_MSGS(Drain(), WM_USER + 1, WM_USER + 2);
  // WM_QUIT comes after the posted messages, and GetMessage answers 0 to it.
  PostMessage(a, WM_USER + 9, 0, 0);
  PostQuitMessage(3);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 9);
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3);
  // Where the cursor was and when, for the last message taken.
  inject::MouseMove(321, 123);
  PostMessage(a, WM_USER + 10, 0, 0);
  inject::MouseMove(5, 5);
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 10, WM_USER + 10, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(GetMessagePos(), MAKELONG(321, 123));
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), m.time);
}

TEST_F(Messages, PaintComesOnlyWhenTheQueueIsEmptyAndOnlyForTheInvalidPart) {
  static RECT painted;
  static BOOL erase;
  struct P {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      Log().push_back({h, m, w, l});
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(h, &ps);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    }
  };
  ASSERT_TRUE(Register("Painter", P::Proc));
  HWND h = CreateWindow("Painter", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, 0, 0, kInst, nullptr);
  Drain();
  Log().clear();
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(h, &a, 0);
  InvalidateRect(h, &b, 1);
  PostMessage(h, WM_USER, 0, 0);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(h, &u, 0));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.right, 40);
  EXPECT_MSGS(Drain(), WM_USER, WM_PAINT);
  EXPECT_MSGS(Got(h), WM_USER, WM_PAINT, WM_ERASEBKGND);
  EXPECT_EQ(painted.left, 10);
  EXPECT_EQ(painted.top, 5);
  EXPECT_EQ(painted.right, 40);
  EXPECT_EQ(painted.bottom, 20);
  EXPECT_TRUE(erase);  // the class has no brush: WM_ERASEBKGND said 0
  EXPECT_FALSE(GetUpdateRect(h, &u, 0));
  // Validated parts are not painted; a fully validated window is not at all.
  InvalidateRect(h, nullptr, 0);
  RECT top{0, 0, 100, 40};
  ValidateRect(h, &top);
  Log().clear();
  EXPECT_MSGS(Drain(), WM_PAINT);
  EXPECT_EQ(painted.top, 40);
  EXPECT_EQ(painted.bottom, 80);
  InvalidateRect(h, &a, 0);
  ValidateRect(h, nullptr);
  EXPECT_MSGS(Drain());
  // UpdateWindow paints now, without the queue.
  InvalidateRect(h, &a, 0);
  Log().clear();
  UpdateWindow(h);
  EXPECT_MSGS(Got(h), WM_PAINT);
  // A hidden window has nothing to paint.
  ShowWindow(h, SW_HIDE);
  InvalidateRect(h, nullptr, 1);
  EXPECT_FALSE(GetUpdateRect(h, &u, 0));
  DestroyWindow(h);
  UnregisterClass("Painter", kInst);
}

TEST_F(Messages, RedrawWindowErasesNowEveryWindowItCovers) {
  HWND h = Popup("RecTop", WS_POPUP | WS_VISIBLE);
  Class16("RecChild");
  HWND c = CreateWindow("RecChild", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, h, 1, kInst, nullptr);
  HWND g = CreateWindow("RecChild", "", WS_CHILD | WS_VISIBLE, 2, 2, 10, 10, c, 2, kInst, nullptr);
  Drain();
  Log().clear();
  RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_ALLCHILDREN);
  for (HWND x : {h, c, g}) EXPECT_MSGS(Got(x), WM_ERASEBKGND);  // before it answers, no WM_PAINT yet
  Log().clear();
  RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_NOCHILDREN);
  EXPECT_MSGS(Got(h), WM_ERASEBKGND);
  EXPECT_MSGS(Got(c));
}

TEST_F(Messages, MovingAWindowUncoversWhatWasUnderIt) {
  HWND under = Popup("RecTop", WS_POPUP | WS_VISIBLE);
  MoveWindow(under, 0, 0, 200, 200, 1);
  HWND over = Popup("RecTop", WS_POPUP | WS_VISIBLE);
  MoveWindow(over, 50, 50, 40, 40, 1);
  Drain();
  MoveWindow(over, 120, 50, 40, 40, 1);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(under, &u, 0));
  EXPECT_EQ(u.left, 50);
  EXPECT_EQ(u.top, 50);
  EXPECT_EQ(u.right, 90);
  EXPECT_EQ(u.bottom, 90);
}

TEST_F(Messages, TimersFireInOrderAndCallTheirProcedures) {
  HWND h = Popup();
  static std::vector<UINT> fired;
  fired.clear();
  struct T {
    static void Proc(HWND, UINT msg, UINT id, DWORD) {
      EXPECT_EQ(msg, WM_TIMER);
      Fired(1000 + id);
    }
    static void Fired(UINT what) {  // the first firing of each
      if (std::find(fired.begin(), fired.end(), what) == fired.end()) fired.push_back(what);
    }
  };
  EXPECT_EQ(SetTimer(h, 1, 30, nullptr), 1);
  EXPECT_EQ(SetTimer(h, 2, 10, nullptr), 2);
  UINT cb = SetTimer(0, 0, 20, T::Proc);
  EXPECT_NE(cb, 0);
  DWORD start = GetTickCount();
  MSG m;
  while (fired.size() < 3 && GetTickCount() - start < 2000) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
      if (m.message == WM_TIMER && m.hwnd) T::Fired(m.wParam);
      DispatchMessage(&m);
    }
  }
  EXPECT_EQ(fired, (std::vector<UINT>{2, static_cast<UINT>(1000 + cb), 1}));  // by when each fell due
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  EXPECT_TRUE(KillTimer(h, 2));
  EXPECT_TRUE(KillTimer(0, cb));
  // A due timer makes one WM_TIMER however long it waited.
  SetTimer(h, 3, 1, nullptr);
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < 20) {
  }
  int n = 0;
  while (PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD)) ++n;
  EXPECT_EQ(n, 1);
  DestroyWindow(h);  // takes its timers along
  EXPECT_FALSE(KillTimer(h, 3));
}

TEST_F(Messages, SubclassingChainsThroughCallWindowProc) {
  HWND h = Popup();
  static WNDPROC next1, next2;
  static std::vector<int> chain;
  chain.clear();
  struct S {
    static LRESULT One(HWND hw, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_USER) chain.push_back(1);
      return CallWindowProc(next1, hw, m, w, l);
    }
    static LRESULT Two(HWND hw, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_USER) chain.push_back(2);
      return m == WM_USER + 1 ? 42 : CallWindowProc(next2, hw, m, w, l);
    }
  };
  next1 = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(S::One)));
  EXPECT_EQ(next1, Rec16);
  next2 = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(S::Two)));
  EXPECT_EQ(next2, S::One);
  Log().clear();
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_EQ(chain, (std::vector<int>{2, 1}));
  EXPECT_MSGS(Got(h), WM_USER);  // and the class procedure last
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 42);
  // Taking the procedure back restores the class's.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(next1));
  EXPECT_EQ(GetWindowLongPtr(h, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(Rec16));
  // Through the 32-bit window long the procedure is refused, as on a 64-bit system.
  EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), 0);
}

namespace {
// A Win32 "control" that answers its own message numbers, registered as an edit.
std::vector<std::pair<w32::UINT, std::pair<WPARAM32, LPARAM>>> g_edit;
LRESULT EditLike(HWND h, w32::UINT m, WPARAM32 w, LPARAM l) {
  g_edit.push_back({m, {w, l}});
  if (m == w32::EM_GETSEL) return MAKELONG(2, 5);
  return w32::DefWindowProc(h, m, w, l);
}

void EditLikeClass() {
  static bool registered = false;
  if (registered) return;
  w32::WNDCLASS wc{};
  wc.lpfnWndProc = EditLike;
  wc.lpszClassName = "EDITLIKE";
  wc.style = CS_GLOBALCLASS;
  ASSERT_NE(w32::RegisterClass(&wc), 0);
  user::RegisterControlProc(EditLike, user::ControlKind::edit);
  registered = true;
}
}  // namespace

TEST_F(Messages, TheFormsTranslateAtTheBoundary) {
  EditLikeClass();
  g_edit.clear();
  HWND e = CreateWindow("EDITLIKE", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr);
  g_edit.clear();
  // 16-bit EM_SETSEL (WM_USER+1, both ends in lParam) reaches the Win32 control as 0xB1.
  SendMessage(e, WM_USER + 1, 0, MAKELONG(3, 7));
  ASSERT_EQ(g_edit.size(), 1u);
  EXPECT_EQ(g_edit[0].first, w32::EM_SETSEL);
  EXPECT_EQ(g_edit[0].second.first, 3u);
  EXPECT_EQ(g_edit[0].second.second, 7);
  EXPECT_EQ(SendMessage(e, WM_USER + 0, 0, 0), MAKELONG(2, 5));
  // A private message of a 16-bit program past the control's range stays private.
  g_edit.clear();
  SendMessage(e, WM_USER + 600, 1, 2);
  EXPECT_EQ(g_edit[0].first, WM_USER + 600u);

  // A 16-bit window receives a Win32 WM_COMMAND in its own packing.
  HWND h = Popup();
  Log().clear();
  w32::SendMessage(h, WM_COMMAND, MAKELONG(12, 0x300), e);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].wParam, 12u);
  EXPECT_EQ(Log()[0].lParam, static_cast<LPARAM>(MAKELONG(e, 0x300)));
  // ... and a Win32 control's WM_CTLCOLORSTATIC as WM_CTLCOLOR with its kind.
  Log().clear();
  w32::SendMessage(h, WM_CTLCOLORSTATIC, 0x1234, e);
  EXPECT_EQ(Log()[0].msg, WM_CTLCOLOR);
  EXPECT_EQ(Log()[0].lParam, static_cast<LPARAM>(MAKELONG(e, CTLCOLOR_STATIC)));
  // Posted in one form, taken in the other.
  PostMessage(e, WM_USER + 1, 0, MAKELONG(1, 4));
  w32::MSG m;
  ASSERT_TRUE(w32::PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(m.message, w32::EM_SETSEL);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 4);
  w32::PostMessage(h, WM_HSCROLL, MAKELONG(4, 99), e);
  MSG m16;
  ASSERT_TRUE(PeekMessage(&m16, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(m16.wParam, 4);
  EXPECT_EQ(m16.lParam, static_cast<LPARAM>(MAKELONG(99, e)));

  // The cracker reads the 16-bit packing in this build.
  crack::Command c = crack::GetCommand(12, MAKELONG(e, 0x300));
  EXPECT_EQ(c.id, 12);
  EXPECT_EQ(c.code, 0x300);
  EXPECT_EQ(c.control, e);
  DestroyWindow(e);
}

TEST_F(Messages, ASuperclassOfAWin32ControlCallsItThroughItsThunk) {
  static WNDPROC base;
  static std::vector<UINT> mine;
  mine.clear();
  struct S {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      mine.push_back(m);
      return CallWindowProc(base, h, m, w, l);
    }
  };
  EditLikeClass();
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(0, "EDITLIKE", &wc));
  base = wc.lpfnWndProc;
  EXPECT_NE(base, nullptr);
  wc.lpfnWndProc = S::Proc;
  wc.hInstance = kInst;
  wc.cbWndExtra = static_cast<std::int16_t>(wc.cbWndExtra + 2);
  wc.style = 0;
  wc.lpszClassName = "EDIT0427";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND e = CreateWindow("EDIT0427", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInst, nullptr);
  g_edit.clear();
  mine.clear();
  EXPECT_EQ(SendMessage(e, WM_USER + 0, 0, 0), MAKELONG(2, 5));  // EM_GETSEL through the chain
  EXPECT_EQ(mine, (std::vector<UINT>{WM_USER + 0}));              // the 16-bit number in the superclass
  ASSERT_EQ(g_edit.size(), 1u);
  EXPECT_EQ(g_edit[0].first, w32::EM_GETSEL);                      // the Win32 one in the control
  // The thunk is a real procedure: called directly it translates too.
  g_edit.clear();
  base(e, WM_USER + 1, 0, MAKELONG(0, 2));
  EXPECT_EQ(g_edit[0].first, w32::EM_SETSEL);
  DestroyWindow(e);
  EXPECT_TRUE(UnregisterClass("EDIT0427", kInst));
}

TEST_F(Messages, RegisteredMessagesAreOnePerName) {
  UINT a = RegisterWindowMessage("##TEST##");
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(RegisterWindowMessage("##test##"), a);
  EXPECT_NE(RegisterWindowMessage("other"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0);
}

TEST_F(Messages, InSendMessageIsTrueOnlyForAnotherTasksSend) {
  HWND h = Popup();
  static BOOL seen;
  struct S {
    static LRESULT Proc(HWND hw, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_USER) seen = InSendMessage();
      return DefWindowProc(hw, m, w, l);
    }
  };
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(S::Proc));
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_FALSE(seen);
  HTASK me = GetCurrentTask();
  HTASK other = TaskStart("SENDER", 256);
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(GetCurrentTask(), other);
  TaskSwitch(me);
  TaskEnd(other);
}

namespace {
// Fills its whole client area red on WM_PAINT, through BeginPaint's DC.
LRESULT PaintsRed(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all{0, 0, 1000, 1000};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}
std::uint32_t Px(int x, int y) { return gfx::Screen().Row(y)[x]; }
}  // namespace

TEST_F(Messages, WindowsDrawOnTheScreenOnlyWhereTheyShowAndWhereInvalid) {
  ASSERT_TRUE(Register("PaintsRed", PaintsRed, 0, COLOR_WINDOW + 1));  // white
  Class16("Blue");
  HWND under = CreateWindow("PaintsRed", "", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, 0, 0, kInst, nullptr);
  Drain();
  EXPECT_EQ(Px(150, 150), 0xFF0000u);
  // A window over it: what it covers is not drawn by the one under.
  HWND over = CreateWindow("Blue", "", WS_POPUP | WS_VISIBLE, 150, 150, 100, 100, 0, 0, kInst, nullptr);
  Drain();
  HDC dc = GetDC(under);
  RECT all{0, 0, 100, 100};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  ReleaseDC(under, dc);
  EXPECT_EQ(Px(120, 120), 0x00FF00u);
  EXPECT_EQ(Px(160, 160), 0xFFFFFFu);  // the window above kept its pixels: its class brush, white
  // Painting is held to the invalid part.
  RECT part{0, 0, 10, 10};
  InvalidateRect(under, &part, 0);
  Drain();
  EXPECT_EQ(Px(105, 105), 0xFF0000u);
  EXPECT_EQ(Px(130, 130), 0x00FF00u);
  // The desktop's DC draws over everything.
  HDC screen = GetDC(0);
  RECT spot{160, 160, 162, 162};
  FillRect(screen, &spot, green);
  ReleaseDC(0, screen);
  EXPECT_EQ(Px(161, 161), 0x00FF00u);
  DeleteObject(green);
  DestroyWindow(over);
  DestroyWindow(under);
  UnregisterClass("PaintsRed", kInst);
}
