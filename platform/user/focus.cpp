// Focus, activation, capture and enabling.
//
// Activating a top-level window sends WM_NCACTIVATE(FALSE) and
// WM_ACTIVATE(WA_INACTIVE) to the window that was active, brings the new
// one to the top, asks it WM_QUERYNEWPALETTE on a palette screen, sends
// WM_ACTIVATEAPP to the top-level windows of both tasks when the task
// changes, then WM_NCACTIVATE(TRUE) and WM_ACTIVATE to the new one, whose
// DefWindowProc gives it the focus. Focus moves with WM_KILLFOCUS to the window losing it,
// then WM_SETFOCUS to the one gaining it; giving the focus to a window of an
// inactive top-level window activates that window first.
#include <map>
#include <vector>

#include "user/focus_internal.h"
#include "user/queue.h"
#include "win/dc.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/task.h"

namespace win::user {
namespace {

struct State {
  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;
  HTASK activeTask = 0;
  std::map<HWND, HWND> lastPopup;  // owner -> its popup that was active last
};

State& S() {
  static State s;
  return s;
}

bool Live(HWND h) { return W(h) != nullptr; }

void SendActivateApp(HTASK task, bool active, HTASK other) {
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list)
    if (Wnd* w = W(h); w && w->task == task) Send32(h, WM_ACTIVATEAPP, active, other);
}

bool CanActivate(const Wnd* w) {
  return w && IsTopLevel(w) && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The window is above every sibling of its band (topmost or not).
bool OnTopOfBand(const Wnd* w) {
  bool topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
  for (HWND h : Desktop()->children)
    if (((W(h)->exStyle & WS_EX_TOPMOST) != 0) == topmost) return h == w->hwnd;
  return true;
}

bool Minimized(HWND h) { return W(h) && (W(h)->style & WS_MINIMIZE); }

bool PaletteScreen() {
  HDC dc = GetDC(0);
  bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  ReleaseDC(0, dc);
  return palette;
}

}  // namespace

HWND ActiveWindow() { return Live(S().active) ? S().active : 0; }

void ActivateWindow(HWND hwnd, UINT state) {
  State& s = S();
  if (hwnd == s.active && Live(hwnd)) return;
  HWND old = ActiveWindow();
  Wnd* nw = W(hwnd);
  if (nw && !IsTopLevel(nw)) return;
  HTASK oldTask = old ? W(old)->task : s.activeTask;
  HTASK newTask = nw ? nw->task : 0;
  if (old) {
    Send32(old, WM_NCACTIVATE, 0, 0);
    if (Live(old)) Send32(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, Minimized(old) ? 1 : 0), hwnd);
  }
  s.active = hwnd;
  if (Live(hwnd)) {
    if (Wnd* owner = W(nw->owner)) s.lastPopup[owner->hwnd] = hwnd;
    s.lastPopup[hwnd] = hwnd;
    if (!OnTopOfBand(nw)) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Its colours first, before it takes the focus.
    if (Live(hwnd) && PaletteScreen()) Send32(hwnd, WM_QUERYNEWPALETTE, 0, 0);
  }
  if (oldTask != newTask) {
    if (oldTask) SendActivateApp(oldTask, false, newTask);
    if (newTask) SendActivateApp(newTask, true, oldTask);
    s.activeTask = newTask;
  }
  if (!Live(hwnd)) return;
  Send32(hwnd, WM_NCACTIVATE, 1, 0);
  if (!Live(hwnd)) return;
  Send32(hwnd, WM_ACTIVATE, MAKELONG(static_cast<WORD>(state), Minimized(hwnd) ? 1 : 0), old);
  // A focus left in another top-level window goes.
  if (s.focus && TopLevelOf(s.focus) != hwnd && s.active == hwnd) SetFocus(0);
}

void ActivateNext(HWND hwnd) {
  Wnd* w = W(hwnd);
  HWND next = 0;
  if (w && CanActivate(W(w->owner)) && !Minimized(w->owner)) next = w->owner;
  if (!next)
    for (HWND h : Desktop()->children)
      if (h != hwnd && CanActivate(W(h)) && !Minimized(h)) {
        next = h;
        break;
      }
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  // Nothing to activate: the window only loses its activation.
  State& s = S();
  if (s.active == hwnd) {
    if (Live(hwnd)) {
      Send32(hwnd, WM_NCACTIVATE, 0, 0);
      if (Live(hwnd)) Send32(hwnd, WM_ACTIVATE, MAKELONG(WA_INACTIVE, Minimized(hwnd) ? 1 : 0), 0);
    }
    s.active = 0;
    if (s.activeTask) SendActivateApp(s.activeTask, false, 0);
    s.activeTask = 0;
  }
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(0);
}

void AfterHide(HWND hwnd) {
  State& s = S();
  if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) s.capture = 0;
  Wnd* w = W(hwnd);
  if (w && IsTopLevel(w) && ActiveWindow() == hwnd) ActivateNext(hwnd);
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
    HWND parent = (w = W(hwnd)) && (w->style & WS_CHILD) ? w->parent : 0;
    SetFocus(parent && Live(parent) ? parent : 0);
  }
}

void FocusOnDestroy(HWND hwnd) {
  State& s = S();
  AfterHide(hwnd);
  if (s.focus == hwnd) s.focus = 0;
  if (s.active == hwnd) s.active = 0;
  s.lastPopup.erase(hwnd);
  for (auto& [owner, popup] : s.lastPopup)
    if (popup == hwnd) popup = owner;
}

}  // namespace win::user

namespace win {
using namespace user;

HWND SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = Live(s.focus) ? s.focus : 0;
  if (hwnd && !Live(hwnd)) return 0;
  if (hwnd == old) return old;
  if (hwnd) {
    HWND top = TopLevelOf(hwnd);
    if (top && top != ActiveWindow()) {
      ActivateWindow(top, WA_ACTIVE);
      if (!Live(hwnd)) return 0;
      old = Live(s.focus) ? s.focus : 0;
      if (old == hwnd) return old;
    }
  }
  s.focus = hwnd;
  if (old) Send32(old, WM_KILLFOCUS, hwnd, 0);
  if (hwnd && s.focus == hwnd && Live(hwnd)) Send32(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() { return Live(S().focus) ? S().focus : 0; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = ActiveWindow();
  Wnd* w = W(hwnd);
  if (!w || !IsTopLevel(w)) return 0;
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return ActiveWindow(); }

HWND GetLastActivePopup(HWND owner) {
  auto it = S().lastPopup.find(owner);
  if (it != S().lastPopup.end() && Live(it->second) && (it->second == owner || W(it->second)->owner == owner))
    return it->second;
  return owner;
}

HWND SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  S().capture = Live(hwnd) ? hwnd : 0;
  return old;
}

void ReleaseCapture() { S().capture = 0; }

HWND GetCapture() { return Live(S().capture) ? S().capture : 0; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? 1 : 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    LayoutChanged();
    Send32(hwnd, WM_ENABLE, 1, 0);
  } else if (!enable && !wasDisabled) {
    Send32(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = W(hwnd))) return wasDisabled;
    w->style |= WS_DISABLED;
    LayoutChanged();
    // The focus stays on a child of the window: only the window's own goes.
    State& s = S();
    if (s.focus == hwnd) SetFocus(0);
    if (s.capture == hwnd) s.capture = 0;
    Send32(hwnd, WM_ENABLE, 0, 0);
  }
  return wasDisabled;
}

}  // namespace win
