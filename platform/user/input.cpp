// The system queue: raw input from win::inject turned into mouse and key
// messages, the key state, the double-click rule and the cursor position.
//
// A raw event waits in the system queue until a task asks for messages.
// It is then made into a message for the window it goes to at that moment
// (the capture, the window under the cursor by WM_NCHITTEST, the focus), in
// that window's task's queue; the click activation, WM_SETCURSOR and the
// key state of GetKeyState happen when the message is taken.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "user/focus_internal.h"
#include "user/queue.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/sysmetrics.h"
#include "win/task.h"

namespace win::user {
namespace {

// Virtual keys the queue itself looks at.
enum : BYTE {
  kVkLButton = 0x01, kVkRButton = 0x02, kVkMButton = 0x04, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12,
  kVkCapital = 0x14, kVkF10 = 0x79, kVkNumLock = 0x90, kVkScroll = 0x91,
};

enum class Kind { move, button, key, character };

struct Raw {
  Kind kind;
  POINT pt;
  inject::Button button;
  bool down;
  UINT vk;
  UINT scan;
  BYTE ch;
  DWORD time;
  WORD mk = 0;         // MK_ state when it happened
  bool alt = false;    // Alt and Ctrl when it happened
  bool ctrl = false;
};

struct Input {
  std::deque<Raw> raw;
  POINT cursor{0, 0};
  BYTE async[256]{};
  BYTE sync[256]{};
  UINT dblTime = 0;  // 0: read from WIN.INI at first use
  // the last button press, for double clicks
  HWND lastWnd = 0;
  w32::UINT lastMsg = 0;
  DWORD lastTime = 0;
  POINT lastPt{0, 0};
};

Input& I() {
  static Input i;
  return i;
}

BYTE ButtonVk(inject::Button b) {
  return b == inject::Button::left ? kVkLButton : b == inject::Button::right ? kVkRButton : kVkMButton;
}

// Down and toggle bits of one key in a state table.
void Press(BYTE* keys, UINT vk, bool down) {
  BYTE& k = keys[vk & 0xFF];
  if (down && !(k & 0x80)) k ^= 0x01;
  k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
}

WORD MouseKeys(const BYTE* keys) {
  WORD mk = 0;
  if (keys[kVkLButton] & 0x80) mk |= MK_LBUTTON;
  if (keys[kVkRButton] & 0x80) mk |= MK_RBUTTON;
  if (keys[kVkMButton] & 0x80) mk |= MK_MBUTTON;
  if (keys[kVkShift] & 0x80) mk |= MK_SHIFT;
  if (keys[kVkControl] & 0x80) mk |= MK_CONTROL;
  return mk;
}

void Queue(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l, const Raw& r) {
  Wnd* wnd = W(hwnd);
  if (!wnd) return;
  auto& q = QueueOf(wnd->task ? wnd->task : GetCurrentTask()).input;
  // Moves are folded: a newer move to the same window replaces the last.
  if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE)
    if (!q.empty() && q.back().message == msg && q.back().hwnd == hwnd) q.pop_back();
  q.push_back({hwnd, msg, w, l, r.time, r.pt});
}

// The window under a point and its hit code.
HWND HitWindow(POINT pt, int* hit) {
  HWND h = WindowFromPoint(pt);
  Wnd* w = W(h);
  if (!w || w == Desktop()) {
    *hit = HTNOWHERE;
    return h;
  }
  if (w->style & WS_DISABLED) {
    *hit = HTERROR;
    return h;
  }
  *hit = static_cast<std::int16_t>(Send32(h, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))));
  // A transparent window lets the click through to its parent.
  while (*hit == HTTRANSPARENT && W(h) && (W(h)->style & WS_CHILD)) {
    h = W(h)->parent;
    *hit = static_cast<std::int16_t>(Send32(h, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))));
  }
  return W(h) ? h : 0;
}

w32::UINT ButtonMessage(inject::Button b, bool down) {
  switch (b) {
    case inject::Button::left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case inject::Button::right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

void ConvertMouse(const Raw& r) {
  Input& in = I();
  HWND h = GetCapture();
  int hit = HTCLIENT;
  if (!h) h = HitWindow(r.pt, &hit);
  Wnd* w = W(h);
  if (!w) return;
  w32::UINT msg = r.kind == Kind::move ? WM_MOUSEMOVE : ButtonMessage(r.button, r.down);
  if (hit == HTERROR || hit == HTNOWHERE) {
    // A disabled window or the desktop: the cursor is told, nothing else.
    Send32(h, WM_SETCURSOR, h, MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    return;
  }
  bool client = hit == HTCLIENT;
  if (r.kind == Kind::button && r.down) {
    bool dbl = h == in.lastWnd && msg == in.lastMsg && r.time - in.lastTime <= GetDoubleClickTime() &&
               std::abs(r.pt.x - in.lastPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(r.pt.y - in.lastPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
               (!client || (w->cls->style & CS_DBLCLKS));
    if (dbl) {
      msg += 2;  // WM_xBUTTONDOWN + 2 is WM_xBUTTONDBLCLK
      in.lastWnd = 0;
    } else {
      in.lastWnd = h, in.lastMsg = msg, in.lastTime = r.time, in.lastPt = r.pt;
    }
  }
  if (client) {
    POINT c = r.pt;
    ScreenToClient(h, &c);
    Queue(h, msg, r.mk, MAKELONG(static_cast<WORD>(c.x), static_cast<WORD>(c.y)), r);
  } else {
    Queue(h, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM32>(hit),
          MAKELONG(static_cast<WORD>(r.pt.x), static_cast<WORD>(r.pt.y)), r);
  }
}

void ConvertKey(const Raw& r) {
  Input& in = I();
  HWND h = GetFocus();
  bool alt = r.alt, ctrl = r.ctrl;
  bool sys = (alt && !ctrl) || r.vk == kVkF10 || r.vk == kVkMenu;
  if (!h) {
    h = ActiveWindow();
    sys = true;
  }
  if (!h) return;
  if (r.kind == Kind::character) {
    Queue(h, WM_CHAR, r.ch, 1, r);
    return;
  }
  bool wasDown = (in.sync[r.vk & 0xFF] & 0x80) != 0;
  DWORD l = 1u | ((r.scan & 0xFFu) << 16) | ((r.scan & 0x100u) ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u);
  if (!r.down) l |= (1u << 30) | (1u << 31);
  else if (wasDown) l |= 1u << 30;
  w32::UINT msg = r.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  Queue(h, msg, r.vk, static_cast<LPARAM>(static_cast<std::int32_t>(l)), r);
}

void Push(Raw r) {
  Input& in = I();
  r.time = GetTickCount();
  r.mk = MouseKeys(in.async);
  r.alt = (in.async[kVkMenu] & 0x80) != 0;
  r.ctrl = (in.async[kVkControl] & 0x80) != 0;
  if (r.kind == Kind::move || r.kind == Kind::button) r.pt = in.cursor;
  in.raw.push_back(r);
}

// Click activation of a button press; false when WM_MOUSEACTIVATE eats it.
bool ClickActivate(const w32::MSG& m, int hit) {
  HWND top = TopLevelOf(m.hwnd);
  if (!top || top == ActiveWindow()) return true;
  LRESULT r = Send32(m.hwnd, WM_MOUSEACTIVATE, top, MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(m.message)));
  if (r == MA_NOACTIVATEANDEAT) return false;
  if (r == MA_NOACTIVATE) return true;
  if (W(top)) ActivateWindow(top, WA_CLICKACTIVE);
  return r != MA_ACTIVATEANDEAT;
}

bool IsDown(w32::UINT msg);

// A press in a child's client area tells its parents (WM_PARENTNOTIFY with
// the point in each parent's client coordinates), up to the first that
// does not want to hear (WS_EX_NOPARENTNOTIFY) or a top-level window.
void NotifyParents(const w32::MSG& m) {
  HWND h = m.hwnd;
  while (Wnd* w = W(h)) {
    if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    HWND parent = w->parent;
    POINT p = m.pt;
    ScreenToClient(parent, &p);
    w32::UINT down = m.message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN
                     : m.message == WM_RBUTTONDBLCLK ? WM_RBUTTONDOWN
                     : m.message == WM_MBUTTONDBLCLK ? WM_MBUTTONDOWN
                                                     : m.message;
    Send32(parent, WM_PARENTNOTIFY, down, MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    h = parent;
  }
}

bool IsDown(w32::UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

}  // namespace

bool RawInputPending() { return !I().raw.empty(); }

POINT CursorPos() { return I().cursor; }

void ConvertRawInput(HTASK task) {
  Input& in = I();
  while (!in.raw.empty()) {
    Raw r = in.raw.front();
    in.raw.pop_front();
    if (r.kind == Kind::move || r.kind == Kind::button) ConvertMouse(r);
    else ConvertKey(r);
    if (!QueueOf(task).input.empty()) return;
  }
}

bool TakeInput(w32::MSG& m) {
  Input& in = I();
  if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
    if (m.message != WM_CHAR) Press(in.sync, static_cast<UINT>(m.wParam), !(static_cast<DWORD>(m.lParam) & (1u << 31)));
    return true;
  }
  bool nc = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK;
  w32::UINT mouse = nc ? m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE : m.message;
  int hit = nc ? static_cast<int>(m.wParam) : HTCLIENT;
  // The button state GetKeyState reports follows the messages taken.
  if (mouse != WM_MOUSEMOVE) {
    bool down = IsDown(mouse);
    UINT vk = (mouse <= WM_LBUTTONDBLCLK) ? kVkLButton : (mouse <= WM_RBUTTONDBLCLK) ? kVkRButton : kVkMButton;
    Press(in.sync, vk, down);
  }
  if (IsDown(mouse) && !GetCapture() && !ClickActivate(m, hit)) return false;
  if (IsDown(mouse) && !nc) NotifyParents(m);
  if (!W(m.hwnd)) return false;
  if (!GetCapture()) Send32(m.hwnd, WM_SETCURSOR, m.hwnd, MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(mouse)));
  return W(m.hwnd) != nullptr;
}

}  // namespace win::user

namespace win::inject {
using namespace user;

void MouseMove(int x, int y) {
  Input& in = I();
  const RECT scr = Desktop()->rc;
  in.cursor = {static_cast<std::int16_t>(std::clamp<int>(x, 0, scr.right - 1)),
               static_cast<std::int16_t>(std::clamp<int>(y, 0, scr.bottom - 1))};
  Push({Kind::move, {}, Button::left, false, 0, 0, 0, 0});
}

void MouseButton(Button button, bool down) {
  Press(I().async, ButtonVk(button), down);
  Push({Kind::button, {}, button, down, 0, 0, 0, 0});
}

void Key(UINT vk, UINT scan, bool down) {
  if (!scan) scan = MapVirtualKey(vk, 0);
  Press(I().async, vk, down);
  Push({Kind::key, {}, Button::left, down, vk, scan, 0, 0});
}

void Char(BYTE ansi) {
  keyboard::Stroke strokes[2];
  int n = keyboard::StrokesFor(ansi, strokes);
  if (n <= 0) {
    Push({Kind::character, {}, Button::left, true, 0, 0, ansi, 0});
    return;
  }
  for (int i = 0; i < n; ++i) {
    const keyboard::Stroke& s = strokes[i];
    const UINT mods[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int m = 0; m < 3; ++m)
      if (s.shift & (1 << m)) Key(mods[m], 0, true);
    Key(s.vk, s.scan, true);
    Key(s.vk, s.scan, false);
    for (int m = 2; m >= 0; --m)
      if (s.shift & (1 << m)) Key(mods[m], 0, false);
  }
}

void Click(int x, int y, Button button) {
  MouseMove(x, y);
  MouseButton(button, true);
  MouseButton(button, false);
}

void DoubleClick(int x, int y) {
  Click(x, y);
  Click(x, y);
}

void Type(const char* ansiText) {
  for (const char* p = ansiText; p && *p; ++p) Char(static_cast<BYTE>(*p));
}

}  // namespace win::inject

namespace win {
using namespace user;

std::int16_t GetKeyState(int vk) {
  BYTE k = I().sync[vk & 0xFF];
  return static_cast<std::int16_t>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

std::int16_t GetAsyncKeyState(int vk) {
  BYTE k = I().async[vk & 0xFF];
  return static_cast<std::int16_t>((k & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* keys) {
  if (keys) std::memcpy(keys, I().sync, 256);
}

void SetKeyboardState(const BYTE* keys) {
  if (keys) std::memcpy(I().sync, keys, 256);
}

UINT GetDoubleClickTime() {
  Input& in = I();
  if (!in.dblTime) in.dblTime = GetProfileInt("windows", "DoubleClickSpeed", 500);
  return in.dblTime;
}

void SetDoubleClickTime(UINT ms) { I().dblTime = ms ? ms : 500; }

void GetCursorPos(POINT* pt) {
  if (pt) *pt = I().cursor;
}

void SetCursorPos(int x, int y) { inject::MouseMove(x, y); }

}  // namespace win

namespace win {
namespace {

// The character messages of a key press on the layout, queued to come
// before anything else the task has waiting.
template <typename M>
BOOL Translate(const M& m) {
  bool sys = m.message == WM_SYSKEYDOWN;
  if (m.message != WM_KEYDOWN && !sys) return 0;
  BYTE keys[256];
  GetKeyboardState(keys);
  DWORD chars = 0;
  UINT scan = (static_cast<DWORD>(m.lParam) >> 16) & 0x1FF;
  int n = ToAscii(static_cast<UINT>(m.wParam), scan, keys, &chars, sys ? 1 : 0);
  if (n == 0) return 0;
  auto& posted = user::QueueOf(GetCurrentTask()).posted;
  auto put = [&](w32::UINT msg, BYTE ch, std::size_t at) {
    posted.insert(posted.begin() + static_cast<std::ptrdiff_t>(at),
                  user::Queued{m.hwnd, false, msg, ch, m.lParam, m.time, m.pt});
  };
  if (n < 0) {
    put(sys ? WM_SYSDEADCHAR : WM_DEADCHAR, static_cast<BYTE>(chars & 0xFF), 0);
    return 1;
  }
  for (int i = 0; i < n; ++i)
    put(sys ? WM_SYSCHAR : WM_CHAR, static_cast<BYTE>((chars >> (8 * i)) & 0xFF), static_cast<std::size_t>(i));
  return 1;
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) { return msg ? Translate(*msg) : 0; }
BOOL w32::TranslateMessage(const w32::MSG* msg) { return msg ? Translate(*msg) : 0; }

}  // namespace win
