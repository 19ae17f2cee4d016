// Input through win::inject: mouse messages and hit-testing, double clicks,
// focus and activation between windows, keys, capture, and the modal move
// loop driven by posted input.
#include <algorithm>

#include "fixture.h"
#include "win/cursor.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/resource.h"
#include "win/sysmetrics.h"
#include "win/task.h"

using namespace win;
using namespace usertest;

namespace {

class Input : public UserTest {};

constexpr UINT kVkMenu = 0x12, kVkF4 = 0x73, kVkA = 0x41, kVkEscape = 0x1B, kVkRight = 0x27, kVkReturn = 0x0D;

// A procedure that takes the focus on a click, as controls do.
LRESULT Clicky(HWND h, UINT m, WPARAM w, LPARAM l) {
  Log().push_back({h, m, w, l});
  if (m == WM_LBUTTONDOWN) SetFocus(h);
  return DefWindowProc(h, m, w, l);
}

void ClickyClass() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = Clicky;
  wc.hInstance = kInst;
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = "Clicky";
  ASSERT_NE(RegisterClass(&wc), 0);
  done = true;
}

HWND Frame(int x, int y) {
  return CreateWindow("Clicky", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 200, 150, 0, 0, kInst, nullptr);
}
HWND Kid(HWND parent, int id) {
  return CreateWindow("Clicky", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, parent, static_cast<HMENU>(id), kInst,
                      nullptr);
}

// Where a child's client point lies on the screen.
POINT At(HWND h, int x, int y) {
  POINT p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  ClientToScreen(h, &p);
  return p;
}

}  // namespace

TEST_F(Input, ClickingBetweenTwoWindowsAndTheirChildrenMovesActivationAndFocus) {
  ClickyClass();
  HWND a = Frame(10, 10), b = Frame(300, 10);
  HWND a1 = Kid(a, 1), b1 = Kid(b, 1);
  Pump();
  ASSERT_EQ(GetActiveWindow(), b);
  Log().clear();
  POINT p = At(a1, 5, 5);
  inject::Click(p.x, p.y);
  Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a1);
  // The deactivated side, then the activated one, then the click itself.
  EXPECT_MSGS(Got(b), WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS);
  EXPECT_MSGS(Quiet(a1), WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_SETFOCUS, WM_LBUTTONUP);
  EXPECT_MSGS(Quiet(a, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}), WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE,
              WM_SETFOCUS, WM_PARENTNOTIFY, WM_KILLFOCUS);
  for (const auto& s : Log())
    if (s.hwnd == a && s.msg == WM_PARENTNOTIFY) {  // the press, at its place in the parent
      EXPECT_EQ(s.wParam, WM_LBUTTONDOWN);
      EXPECT_EQ(s.lParam, MAKELONG(15, 15));
    }
  // The activation carried the click state and the other window.
  for (const auto& s : Log())
    if (s.hwnd == a && s.msg == WM_ACTIVATE) {
      EXPECT_EQ(s.wParam, WA_CLICKACTIVE);
      EXPECT_EQ(LOWORD(static_cast<DWORD>(s.lParam)), b);
    }
  // The click reached the child in its client coordinates.
  for (const auto& s : Log())
    if (s.hwnd == a1 && s.msg == WM_LBUTTONDOWN) {
      EXPECT_EQ(s.lParam, MAKELONG(5, 5));
      EXPECT_EQ(s.wParam, MK_LBUTTON);
    }
  // Within the active window a click moves only the focus.
  Log().clear();
  p = At(a, 150, 100);
  inject::Click(p.x, p.y);
  Pump();
  EXPECT_EQ(GetFocus(), a);
  EXPECT_MSGS(Quiet(a1), WM_KILLFOCUS);
  auto got = Got(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_MOUSEACTIVATE), 0);
  // Back to the other window by its child.
  p = At(b1, 1, 1);
  inject::Click(p.x, p.y);
  Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b1);
}

TEST_F(Input, NonClientClicksCarryTheirHitCode) {
  ClickyClass();
  HWND a = Frame(10, 10);
  Pump();
  Log().clear();
  RECT r;
  GetWindowRect(a, &r);
  inject::Click(r.left + 100, r.top + 10);  // on the caption
  Pump();
  auto nc = Got(a, {WM_SETCURSOR, WM_NCHITTEST, WM_NCMOUSEMOVE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                    WM_SYSCOMMAND, WM_GETMINMAXINFO, WM_MOUSEMOVE, WM_LBUTTONUP});
  ASSERT_FALSE(nc.empty());
  EXPECT_EQ(nc.front(), WM_NCLBUTTONDOWN);
  for (const auto& s : Log())
    if (s.msg == WM_NCLBUTTONDOWN) {
      EXPECT_EQ(s.wParam, static_cast<WPARAM32>(HTCAPTION));
      EXPECT_EQ(s.lParam, MAKELONG(r.left + 100, r.top + 10));  // screen coordinates
    }
}

TEST_F(Input, TheCursorFollowsThePointerOffABorder) {
  ClickyClass();
  HWND a = Frame(10, 10);
  HWND off = Frame(300, 10);
  EnableWindow(off, FALSE);
  RECT r;
  GetWindowRect(a, &r);
  const HCURSOR arrow = LoadCursor(0, IDC_ARROW), sizing = LoadCursor(0, IDC_SIZEWE);
  struct Step {
    int x, y;
    HCURSOR want;
  } steps[] = {{r.right - 2, r.top + 60, sizing}, {500, 400, arrow},  // onto the desktop
               {r.right - 2, r.top + 60, sizing}, {350, 60, arrow}};  // onto a disabled window
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    inject::MouseMove(s.x, s.y);
    Pump();
    EXPECT_EQ(GetCursor(), s.want);
  }
}

TEST_F(Input, DoubleClicksNeedTheClassStyleAndTheTime) {
  ClickyClass();
  Class16("NoDbl");
  HWND a = Frame(10, 10);
  HWND plain = CreateWindow("NoDbl", "", WS_POPUP | WS_VISIBLE, 400, 10, 100, 100, 0, 0, kInst, nullptr);
  SetActiveWindow(a);
  Pump();
  Log().clear();
  POINT p = At(a, 20, 20);
  inject::DoubleClick(p.x, p.y);
  Pump();
  EXPECT_MSGS(Quiet(a, {WM_SETFOCUS, WM_KILLFOCUS}), WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP);
  SetActiveWindow(plain);
  Pump();
  Log().clear();
  inject::DoubleClick(420, 20);
  Pump();
  EXPECT_MSGS(Quiet(plain), WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP);
  // Too slow for a double click.
  SetDoubleClickTime(1);
  Log().clear();
  inject::Click(p.x, p.y);
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < 5) {
  }
  inject::Click(p.x, p.y);
  Pump();
  auto got = Got(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_LBUTTONDBLCLK), 0);
  SetDoubleClickTime(500);
}

TEST_F(Input, KeysGoToTheFocusAndAltMakesSystemKeys) {
  ClickyClass();
  HWND a = Frame(10, 10);
  HWND a1 = Kid(a, 1);
  SetFocus(a1);
  Pump();
  Log().clear();
  inject::Key(kVkA, 0x1E, true);
  EXPECT_LT(GetAsyncKeyState(kVkA), 0);  // the device at once
  EXPECT_GE(GetKeyState(kVkA), 0);       // the messages once taken
  Pump();
  EXPECT_LT(GetKeyState(kVkA), 0);
  inject::Key(kVkA, 0x1E, false);
  inject::Key(kVkMenu, 0x38, true);
  inject::Key(kVkA, 0x1E, true);
  inject::Key(kVkA, 0x1E, false);
  inject::Key(kVkMenu, 0x38, false);
  Pump();
  // Alt+A: the focus asks its own WM_SYSCOMMAND for the menus.
  EXPECT_MSGS(Got(a1, {WM_CHAR, WM_SYSCHAR}), WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND,
              WM_SYSKEYUP, WM_SYSKEYUP);
  const auto& first = Log().front();
  EXPECT_EQ(first.wParam, kVkA);
  EXPECT_EQ((static_cast<DWORD>(first.lParam) >> 16) & 0xFF, 0x1Eu);  // the scan code
  for (const auto& s : Log())
    if (s.msg == WM_SYSKEYDOWN && s.wParam == kVkA) {
      EXPECT_TRUE(static_cast<DWORD>(s.lParam) & (1u << 29));
    }
  // Alt+F4 closes the top-level window through WM_SYSCOMMAND.
  inject::Key(kVkMenu, 0x38, true);
  inject::Key(kVkF4, 0x3E, true);
  inject::Key(kVkF4, 0x3E, false);
  inject::Key(kVkMenu, 0x38, false);
  Pump();
  EXPECT_FALSE(IsWindow(a));
}

TEST_F(Input, CaptureTakesTheMouseWhereverItIs) {
  ClickyClass();
  HWND a = Frame(10, 10), b = Frame(300, 10);
  Pump();
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  Log().clear();
  POINT p = At(b, 10, 10);
  inject::MouseMove(p.x, p.y);
  Pump();
  EXPECT_MSGS(Got(b));
  ASSERT_EQ(Got(a).size(), 1u);
  EXPECT_EQ(Log()[0].msg, WM_MOUSEMOVE);
  POINT c = p;
  ScreenToClient(a, &c);
  EXPECT_EQ(Log()[0].lParam, MAKELONG(c.x, c.y));  // in a's coordinates, beyond its right edge
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), 0);
  ShowWindow(b, SW_HIDE);  // a hidden window's capture ends
  SetCapture(b);
  ShowWindow(b, SW_HIDE);
}

TEST_F(Input, TheMoveLoopIsModalAndEndsOnPostedInput) {
  ClickyClass();
  HWND a = Frame(50, 50);
  Pump();
  RECT r;
  GetWindowRect(a, &r);
  // Press on the caption, drag, release: all queued before the loop runs.
  inject::MouseMove(r.left + 60, r.top + 10);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(r.left + 90, r.top + 40);
  inject::MouseMove(r.left + 160, r.top + 70);
  inject::MouseButton(inject::Button::left, false);
  PostMessage(a, WM_USER + 5, 0, 0);  // dispatched by the loop while it runs
  Log().clear();
  Pump();
  RECT n;
  GetWindowRect(a, &n);
  EXPECT_EQ(n.left, r.left + 100);
  EXPECT_EQ(n.top, r.top + 60);
  EXPECT_EQ(GetCapture(), 0);
  auto got = Got(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_USER + 5), 1);
  // From the keyboard: SC_MOVE, arrows, Escape puts it back; Enter keeps.
  PostMessage(a, WM_SYSCOMMAND, SC_MOVE, 0);
  inject::Key(kVkRight, 0, true);
  inject::Key(kVkEscape, 0, true);
  Pump();
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, n.left);
  PostMessage(a, WM_SYSCOMMAND, SC_MOVE, 0);
  inject::Key(kVkRight, 0, true);
  inject::Key(kVkRight, 0, true);
  inject::Key(kVkReturn, 0, true);
  Pump();
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, n.left + 16);
  // Sizing by the bottom-right corner, held to the minimum track size.
  GetWindowRect(a, &r);
  inject::MouseMove(r.right - 1, r.bottom - 1);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(r.left + 5, r.top + 5);
  inject::MouseButton(inject::Button::left, false);
  Pump();
  GetWindowRect(a, &n);
  EXPECT_EQ(n.left, r.left);
  EXPECT_EQ(n.right - n.left, 100);
  EXPECT_EQ(n.bottom - n.top, 27);
}

TEST_F(Input, CaptionButtonsAndSystemCommands) {
  ClickyClass();
  HWND a = Frame(50, 50);
  Pump();
  RECT r;
  GetWindowRect(a, &r);
  // The maximise button is the rightmost box of the caption.
  inject::Click(r.right - 10, r.top + 10);
  Pump();
  EXPECT_TRUE(IsZoomed(a));
  SendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(a));
  SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(a));
  SendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 50);
  // A double click on the caption maximises.
  inject::DoubleClick(r.left + 60, r.top + 10);
  Pump();
  EXPECT_TRUE(IsZoomed(a));
  SendMessage(a, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(a));
}

TEST_F(Input, TranslateMessageTypesTheLayoutsCharactersInCodePage1252) {
  ClickyClass();
  HWND a = Frame(10, 10);
  SetFocus(a);
  Pump();
  auto chars = [&] {
    std::vector<std::pair<UINT, BYTE>> out;
    for (const auto& s : Log())
      if (s.hwnd == a && (s.msg == WM_CHAR || s.msg == WM_DEADCHAR || s.msg == WM_SYSCHAR))
        out.push_back({s.msg, static_cast<BYTE>(s.wParam)});
    return out;
  };
  using V = std::vector<std::pair<UINT, BYTE>>;
  keyboard::SetLayout(keyboard::Layout::french);
  // é and è have keys of their own; ê is the dead circumflex then e; A needs Shift.
  Log().clear();
  inject::Type("\xE9\xE8\xEA" "A");
  Pump();
  EXPECT_EQ(chars(), (V{{WM_CHAR, 0xE9}, {WM_CHAR, 0xE8}, {WM_DEADCHAR, '^'}, {WM_CHAR, 0xEA}, {WM_CHAR, 'A'}}));
  // The character comes right after its key-down, before the key-up.
  auto got = Got(a, {WM_DEADCHAR, WM_SYSKEYDOWN, WM_SYSKEYUP});
  auto down = std::find(got.begin(), got.end(), WM_KEYDOWN);
  ASSERT_NE(down, got.end());
  EXPECT_EQ(*(down + 1), WM_CHAR);
  keyboard::SetLayout(keyboard::Layout::us);
  // Alt with a letter: WM_SYSCHAR; a character without a key: WM_CHAR alone.
  Log().clear();
  inject::Key(VK_MENU, 0, true);
  inject::Key('X', 0, true);
  inject::Key('X', 0, false);
  inject::Key(VK_MENU, 0, false);
  inject::Char(0xE9);  // no key on the US layout
  Pump();
  EXPECT_EQ(chars(), (V{{WM_SYSCHAR, 'x'}, {WM_CHAR, 0xE9}}));
  keyboard::UseSessionLayout();
}

TEST_F(Input, AcceleratorsBecomeCommandsUnlessTheirMenuItemIsGreyed) {
  ClickyClass();
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 10, "&Save");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 11, "&Print");
  HWND a = CreateWindow("Clicky", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, 0, bar, kInst, nullptr);
  const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 10}, {FVIRTKEY | FCONTROL, 'P', 11}, {0, 'x', 12},
                         {FVIRTKEY, VK_F2, 13}};
  HACCEL accel = CreateAcceleratorTable(table, 4);
  auto run = [&] {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD))
      if (!TranslateAccelerator(a, accel, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  };
  auto commands = [&] {
    std::vector<WPARAM32> ids;
    for (const auto& s : Log())
      if (s.hwnd == a && s.msg == WM_COMMAND) {
        EXPECT_EQ(HIWORD(static_cast<DWORD>(s.lParam)), 1);  // from an accelerator
        ids.push_back(s.wParam);
      }
    return ids;
  };
  run();
  Log().clear();
  auto press = [](UINT vk, bool ctrl) {
    if (ctrl) inject::Key(VK_CONTROL, 0, true);
    inject::Key(vk, 0, true);
    inject::Key(vk, 0, false);
    if (ctrl) inject::Key(VK_CONTROL, 0, false);
  };
  press('S', true);   // Ctrl+S: 10
  press('S', false);  // S alone: no accelerator (and 's' is no entry)
  press('P', true);   // Ctrl+P: greyed, nothing
  inject::Char('x');  // the character entry
  press(VK_F2, false);
  run();
  EXPECT_EQ(commands(), (std::vector<WPARAM32>{10, 12, 13}));
  auto got = Got(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_INITMENU), 2);  // for the two commands of the menu
  DestroyAcceleratorTable(accel);
}

namespace {
// A modal box run by its owner's procedure: the owner is disabled while the
// box's own loop runs, and the loop ends when the box's button is clicked.
struct Modal {
  HWND owner = 0, box = 0, ok = 0;
  bool done = false, ended = false;
  std::vector<UINT> seenInLoop;  // what the owner's procedure got while the box was up
};
Modal* g_modal = nullptr;

LRESULT ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Modal& md = *g_modal;
  if (h == md.ok && m == WM_LBUTTONUP) PostMessage(md.box, WM_USER + 2, 0, 0);
  if (h == md.box && m == WM_USER + 2) md.done = true;
  if (h == md.owner && md.box && !md.ended) md.seenInLoop.push_back(m);
  if (h == md.owner && m == WM_USER + 1) {
    md.box = CreateWindow("ModalWin", "Box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 120, 80, h, 0, kInst,
                          nullptr);
    md.ok = CreateWindow("ModalWin", "OK", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, md.box, static_cast<HMENU>(1),
                         kInst, nullptr);
    EnableWindow(h, 0);
    MSG msg;
    while (!md.done && GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    EnableWindow(h, 1);
    DestroyWindow(md.box);
    md.ended = true;
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}
}  // namespace

TEST_F(Input, ANestedModalLoopEndsOnPostedInput) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ModalProc;
  wc.hInstance = kInst;
  wc.lpszClassName = "ModalWin";
  ASSERT_NE(RegisterClass(&wc), 0);
  Modal md;
  g_modal = &md;
  md.owner = CreateWindow("ModalWin", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 250, 200, 0, 0, kInst,
                          nullptr);
  Pump();
  // All of it is queued before any loop runs: the box opens on WM_USER+1,
  // a click on the disabled owner, a message for the owner, then the click on OK.
  PostMessage(md.owner, WM_USER + 1, 0, 0);
  inject::Click(100, 100);
  PostMessage(md.owner, WM_USER + 7, 0, 0);
  POINT okAt{0, 0};
  // The box's client starts below its one-pixel border and its caption.
  okAt.x = static_cast<std::int16_t>(300 + 1 + 15);
  okAt.y = static_cast<std::int16_t>(300 + GetSystemMetrics(SM_CYCAPTION) + 15);
  inject::Click(okAt.x, okAt.y);
  Pump();
  EXPECT_TRUE(md.ended);
  EXPECT_TRUE(IsWindowEnabled(md.owner));
  EXPECT_FALSE(IsWindow(md.box));
  // The nested loop dispatched the owner's posted message; the click on the
  // disabled owner never reached it.
  EXPECT_EQ(std::count(md.seenInLoop.begin(), md.seenInLoop.end(), WM_USER + 7), 1);
  EXPECT_EQ(std::count(md.seenInLoop.begin(), md.seenInLoop.end(), WM_LBUTTONDOWN), 0);
  DestroyWindow(md.owner);
  UnregisterClass("ModalWin", kInst);
  g_modal = nullptr;
}
