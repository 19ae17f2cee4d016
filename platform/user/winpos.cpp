// Positions, z-order and show states: SetWindowPos and what stands on it
// (MoveWindow, ShowWindow in every form, minimising, maximising, restoring),
// the client area through WM_NCCALCSIZE, and the coordinate conversions.
//
// SetWindowPos sends WM_WINDOWPOSCHANGING (whose WINDOWPOS the procedure may
// change), applies the z-order, rectangle and visibility, activates a
// top-level window unless SWP_NOACTIVATE, sends the frame's WM_NCPAINT and
// WM_ERASEBKGND at once, and ends with WM_WINDOWPOSCHANGED, from which
// DefWindowProc sends WM_MOVE and WM_SIZE. What a change uncovers is added
// to the update regions of the windows below. A window drawn straight on the
// screen cannot take its bits along: a moved or resized window repaints whole.
//
// Siblings are kept in z-order, topmost first; top-level windows with
// WS_EX_TOPMOST stay above the others.
#include <algorithm>
#include <cstring>

#include "user/icon_title.h"
#include "user/nonclient.h"
#include "win/sysmetrics.h"
#include "user/paint_internal.h"
#include "user/focus_internal.h"
#include "user/wnd.h"

namespace win::user {
namespace {

// Coordinates are kept within 16 bits, so a larger value wraps instead of saturating: 40000
// becomes -25536.
std::int16_t S(int v) { return static_cast<std::int16_t>(v); }
bool Topmost(HWND h) { return W(h) && (W(h)->exStyle & WS_EX_TOPMOST); }

void ZPlace(Wnd* w, HWND after) {
  Wnd* p = W(w->parent);
  if (!p) return;
  auto& sib = p->children;
  // The window leaves the list before the band is measured, so the iterators below never count it.
  // If `after` is the window itself, it is no longer found and the window lands at the start of
  // its band.
  std::erase(sib, w->hwnd);
  bool top = IsTopLevel(w);
  if (top && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (top && after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  if (top && after == HWND_BOTTOM) w->exStyle &= ~WS_EX_TOPMOST;
  bool mine = (w->exStyle & WS_EX_TOPMOST) != 0;
  auto bandStart = sib.begin();
  // The band is the stretch of siblings the window may stand in. With [T1, T2, A, B], T1 and T2
  // topmost, an ordinary top-level window has the band from A to the end; for a child it is the
  // whole list.
  if (top && !mine)
    while (bandStart != sib.end() && Topmost(*bandStart)) ++bandStart;
  auto bandEnd = bandStart;
  while (bandEnd != sib.end() && (!top || Topmost(*bandEnd) == mine)) ++bandEnd;
  auto pos = bandStart;
  if (after == HWND_BOTTOM) {
    // The end of the list is within the band even for a window that was topmost, because
    // HWND_BOTTOM has just cleared its WS_EX_TOPMOST.
    pos = sib.end();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(sib.begin(), sib.end(), after);
    // Placing an ordinary window after T1 in [T1, T2, A, B] asks for index 1, and the clamp makes
    // it 2, below T2. An `after` that is not a sibling leaves the window at the band's start.
    if (it != sib.end()) pos = std::clamp(it + 1, bandStart, bandEnd);
  }
  sib.insert(pos, w->hwnd);
  LayoutChanged();
}

// Owned windows stay above their owner: those below it come up to just
// above it, in their order, and theirs above them.
void RaiseOwned(const Wnd* w) {
  auto& sib = W(w->parent)->children;
  auto at = std::find(sib.begin(), sib.end(), w->hwnd);
  // Just the owned windows now below the owner are collected, and those above keep their places.
  // The Topmost comparison leaves out windows of the other band, so raising never mixes the two.
  std::vector<HWND> below;
  for (auto it = at + 1; it != sib.end(); ++it)
    if (W(*it)->owner == w->hwnd && Topmost(*it) == Topmost(w->hwnd)) below.push_back(*it);
  for (HWND h : below) std::erase(sib, h);
  // The owner is looked up again because the erasures invalidated `at`. With P and Q owned by O,
  // [O, P, Q] becomes [P, Q, O].
  sib.insert(std::find(sib.begin(), sib.end(), w->hwnd), below.begin(), below.end());
  LayoutChanged();
  // A window that came up may now stand above popups of its own, so the same is done for it.
  for (HWND h : below) RaiseOwned(W(h));
}

// A window that does not show has an empty area. Showing and hiding therefore need no case of
// their own when the areas before and after a change are compared.
gfx::Region ScreenArea(const Wnd* w) {
  if (!Visible(w)) return {};
  return gfx::Region(gfx::ToRect32(ScreenRect(w)));
}

}  // namespace

// Expects w->rc to hold the new window rectangle already. With `moving`, the procedure gets three
// rectangles (new window, old window, old client) and answers in the first; without it, a single
// rectangle is passed and changed in place.
void CalcClient(Wnd* w, const RECT& oldRect, WINDOWPOS* moving) {
  RECT r = w->rc;
  if (moving) {
    NCCALCSIZE_PARAMS p{{w->rc, oldRect, w->rcClient}, moving};
    Send32(w->hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    r = p.rgrc[0];
  } else {
    Send32(w->hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  }
  if (!W(w->hwnd)) return;
  // A window smaller than its frame can yield an inverted rectangle, which is collapsed to zero
  // size: left 10 and right 4 give right 10.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  w->rcClient = r;
  LayoutChanged();
}

// The default maximised rectangle pushes the frame off the screen on each side: with an inset of 4
// on a 640 by 480 screen it is 648 by 488 at (-4, -4). The procedure may change any of it, or
// destroy the window, so callers look the handle up again.
MINMAXINFO GetMinMaxInfo(Wnd* w) {
  RECT scr = Desktop()->rc;
  RECT in = FrameInsets(w->style, w->exStyle, false);
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {S(scr.right + 2 * in.left), S(scr.bottom + 2 * in.left)};
  mmi.ptMaxPosition = {S(-in.left), S(-in.left)};
  mmi.ptMinTrackSize = {S(GetSystemMetrics(SM_CXMINTRACK)), S(GetSystemMetrics(SM_CYMINTRACK))};
  mmi.ptMaxTrackSize = {S(GetSystemMetrics(SM_CXMAXTRACK)), S(GetSystemMetrics(SM_CYMAXTRACK))};
  Send32(w->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

void ShowNoActivate(HWND hwnd, bool show) {
  SetWindowPos(hwnd, 0, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

}  // namespace win::user

namespace win {
using namespace user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Wnd* w = W(hwnd);
  // The desktop is refused here, and the z-order code below relies on that: it uses the parent's
  // child list without a check.
  if (!w || w == Desktop()) return 0;
  if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE;
  WINDOWPOS wp{hwnd, insertAfter, S(x), S(y), S(cx), S(cy), flags};
  // The current values are filled in so that the procedure sees the real rectangle. The tests for
  // moved and sized further down compare rectangles, not flags, and would otherwise take the
  // caller's unused arguments for a change.
  if (flags & SWP_NOMOVE) wp.x = w->rc.left, wp.y = w->rc.top;
  if (flags & SWP_NOSIZE) wp.cx = S(w->rc.right - w->rc.left), wp.cy = S(w->rc.bottom - w->rc.top);
  Send32(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // A message can end with the window destroyed, so the handle is looked up again after sending,
  // here and below.
  if (!(w = W(hwnd))) return 0;
  flags = wp.flags;
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;

  // Taken while the old rectangle, z-order and visibility still hold; what the window uncovers is
  // worked out from it at the end.
  gfx::Region before = ScreenArea(w);
  before |= gfx::Region(gfx::ToRect32(IconTitleRect(w)));  // an icon's title moves or goes with it
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  RECT old = w->rc;
  RECT rc = {wp.x, wp.y, S(wp.x + wp.cx), S(wp.y + wp.cy)};
  bool moved = rc.left != old.left || rc.top != old.top;
  bool sized = rc.right - rc.left != old.right - old.left || rc.bottom - rc.top != old.bottom - old.top;
  // A request that changes nothing is marked so, and WM_WINDOWPOSCHANGED then reports no move or
  // size that did not happen.
  if (!moved) flags |= SWP_NOMOVE;
  if (!sized) flags |= SWP_NOSIZE;
  bool zChanged = false;
  if (!(flags & SWP_NOZORDER)) {
    Wnd* p = W(w->parent);
    // A copy of the order is compared afterwards, since placing a window often puts it back where
    // it was. A window already on top is erased and inserted at the same index, and no repaint
    // follows from that.
    auto before_z = p->children;
    ZPlace(w, wp.hwndInsertAfter);
    if (IsTopLevel(w) && !(flags & SWP_NOOWNERZORDER)) RaiseOwned(w);
    zChanged = before_z != p->children;
  }
  // The rectangle has to be stored before CalcClient, which reads it as the proposed one.
  w->rc = rc;
  LayoutChanged();
  // A frame changed alone (a menu bar, a scroll bar) may size the client
  // area: the window is told so with WM_SIZE.
  bool clientSized = false;
  if (sized || moved || (flags & SWP_FRAMECHANGED)) {
    RECT oldClient = w->rcClient;
    if (sized || (flags & SWP_FRAMECHANGED)) {
      CalcClient(w, old, &wp);
      if (!(w = W(hwnd))) return 0;
      clientSized = w->rcClient.right - w->rcClient.left != oldClient.right - oldClient.left ||
                    w->rcClient.bottom - w->rcClient.top != oldClient.bottom - oldClient.top;
    } else {
      // A plain move sends no WM_NCCALCSIZE; the client rectangle shifts with the window. If left
      // goes from 10 to 30, both client edges gain 20.
      w->rcClient = {S(oldClient.left + rc.left - old.left), S(oldClient.top + rc.top - old.top),
                     S(oldClient.right + rc.left - old.left), S(oldClient.bottom + rc.top - old.top)};
    }
  }
  if ((flags & SWP_SHOWWINDOW) && !wasVisible) w->style |= WS_VISIBLE;
  if ((flags & SWP_HIDEWINDOW) && wasVisible) w->style &= ~WS_VISIBLE;
  LayoutChanged();
  bool nowVisible = (w->style & WS_VISIBLE) != 0;

  if (!(flags & SWP_NOREDRAW)) {
    gfx::Region after = ScreenArea(w);
    InvalidateIconTitle(w);
    // What was covered and no longer is: a window 100 wide moved right by 50 uncovers the 50
    // columns on its left. After hiding, `after` is empty and the whole old area is uncovered.
    gfx::Region uncovered = gfx::Region::Combine(before, after, gfx::Region::Op::Diff);
    if (!uncovered.Empty()) InvalidateScreen(uncovered);
    if (Visible(w) && (sized || moved || zChanged || (flags & SWP_FRAMECHANGED) || nowVisible != wasVisible))
      InvalidateWhole(w);
  }
  // Activation comes once rectangle, styles and update regions are settled, so procedures it calls
  // see the finished state.
  if (!(flags & SWP_NOACTIVATE) && nowVisible && IsTopLevel(w)) ActivateWindow(hwnd, WA_ACTIVE);
  if (!(w = W(hwnd))) return 0;
  if (!(flags & SWP_NOREDRAW) && Visible(w)) EraseNow(hwnd);
  if (!(w = W(hwnd))) return 0;
  wp.flags = clientSized ? flags & ~SWP_NOSIZE : flags;
  // The rectangle is read back from the window, as procedures called during activation or erasing
  // may have moved it again.
  wp.x = w->rc.left, wp.y = w->rc.top;
  wp.cx = S(w->rc.right - w->rc.left), wp.cy = S(w->rc.bottom - w->rc.top);
  Send32(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Runs on the change from visible to hidden, after the window has been told, and not for a
  // window that was hidden before.
  if (wasVisible && !nowVisible && W(hwnd)) AfterHide(hwnd);
  return 1;
}

// Without `repaint` neither the window nor what it uncovers is invalidated, so the caller has to
// do the painting.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Leaves SWP_NOACTIVATE out, so a visible top-level window is also activated. A hidden one moves
// up but stays hidden.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {

// Where a minimised window goes: the first free slot of the rows of icons
// along the bottom of its parent's client area (the screen's for a
// top-level window).
POINT IconSlot(Wnd* w) {
  // An icon that has had a place goes back to it, without a test whether another icon has taken it
  // since.
  if (w->iconPlaced) return w->iconPos;
  const int cx = GetSystemMetrics(SM_CXICONSPACING), cy = GetSystemMetrics(SM_CYICONSPACING);
  const int icon = GetSystemMetrics(SM_CXICON);
  const Wnd* parent = W(w->parent);
  const RECT scr{0, 0, S(parent->rcClient.right - parent->rcClient.left),
                 S(parent->rcClient.bottom - parent->rcClient.top)};
  // Rows fill from the bottom up, with at least one column even in a parent narrower than a slot.
  // For a spacing of 75 and icons of 32 in a 640 by 480 area there are 8 columns, and the second
  // slot of the first row is at (96, 408).
  for (int row = 0;; ++row)
    for (int col = 0; col < std::max(1, scr.right / cx); ++col) {
      // The icon near the top of the slot, room for two lines of title under it.
      POINT p{S(col * cx + (cx - icon) / 2), S(scr.bottom - (row + 1) * cy + 3)};
      bool used = false;
      for (HWND h : W(w->parent)->children) {  // taken by an icon there
        Wnd* o = W(h);
        // A slot counts as taken when an icon's corner is exactly there. An icon dragged off the
        // grid blocks none, while a hidden one still does.
        if (o != w && (o->style & WS_MINIMIZE) && o->rc.left == p.x && o->rc.top == p.y) used = true;
      }
      if (!used) return p;
    }
}

void ShowOwned(HWND owner, bool show) {
  // Works on a copy of the list, because the messages sent below can reorder, create or destroy
  // windows.
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list) {
    Wnd* o = W(h);
    if (!o || o->owner != owner || !(o->style & WS_POPUP)) continue;
    if (!show && (o->style & WS_VISIBLE)) {
      Send32(h, WM_SHOWWINDOW, 0, SW_PARENTCLOSING);
      if (W(h)) ShowNoActivate(h, false);
      // Marks the popups hidden here, so that those the program had hidden itself stay hidden when
      // the owner comes back.
      if ((o = W(h))) o->hiddenWithOwner = true;
    } else if (show && o->hiddenWithOwner && !(o->style & WS_VISIBLE)) {
      o->hiddenWithOwner = false;
      Send32(h, WM_SHOWWINDOW, 1, SW_PARENTOPENING);
      if (W(h)) ShowNoActivate(h, true);
    }
  }
}

// Changes a window's state (WS_MINIMIZE, WS_MAXIMIZE, neither) with its new
// rectangle; `swp` are the further SetWindowPos flags.
void SetState(HWND hwnd, DWORD state, UINT swp) {
  Wnd* w = W(hwnd);
  DWORD cur = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  // The normal rectangle is recorded just when leaving the normal state. Going from icon to
  // maximised and back therefore still finds the original one.
  if (cur == 0) w->rcNormal = w->rc;
  if (cur == WS_MINIMIZE) {
    w->iconPos = {w->rc.left, w->rc.top};
    w->iconPlaced = true;
  }
  InvalidateIconTitle(w);  // an icon's title goes with it
  RECT r = w->rcNormal;
  if (state == WS_MINIMIZE) {
    POINT p = IconSlot(w);
    r = {p.x, p.y, S(p.x + GetSystemMetrics(SM_CXICON)), S(p.y + GetSystemMetrics(SM_CYICON))};
  } else if (state == WS_MAXIMIZE) {
    MINMAXINFO mmi = GetMinMaxInfo(w);
    if (!(w = W(hwnd))) return;
    r = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, S(mmi.ptMaxPosition.x + mmi.ptMaxSize.x),
         S(mmi.ptMaxPosition.y + mmi.ptMaxSize.y)};
  }
  // The new state must be in the style before SetWindowPos, whose WM_NCCALCSIZE works out the
  // frame for it. SWP_FRAMECHANGED forces that calculation even if the size happens to stay the
  // same.
  w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
  LayoutChanged();
  SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, swp | SWP_FRAMECHANGED);
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  Wnd* w = W(hwnd);
  if (!w || w == Desktop()) return 0;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  const DWORD state = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  const bool child = (w->style & WS_CHILD) != 0;
  // SW_SHOW, SW_SHOWNA and SW_HIDE keep the present state: showing a hidden icon this way shows it
  // as an icon.
  DWORD want = state;
  bool show = true, activate = !child;
  switch (cmd) {
    case SW_HIDE: show = false; activate = false; break;
    case SW_SHOWNORMAL: case SW_RESTORE: want = 0; break;
    case SW_SHOWMINIMIZED: want = WS_MINIMIZE; break;
    case SW_SHOWMAXIMIZED: want = WS_MAXIMIZE; break;
    case SW_SHOWNOACTIVATE: want = 0; activate = false; break;
    case SW_SHOW: break;
    case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: want = WS_MINIMIZE; activate = false; break;
    case SW_SHOWNA: activate = false; break;
    default: return wasVisible;
  }
  if (!show && !wasVisible) return 0;
  // WM_SHOWWINDOW goes out for a real change of visibility, not when a visible window is merely
  // restored or minimised.
  if (show != wasVisible) {
    Send32(hwnd, WM_SHOWWINDOW, show, 0);
    if (!(w = W(hwnd))) return wasVisible;
  }
  // Asked before SetWindowPos, which may itself change the active window.
  bool wasActive = ActiveWindow() == hwnd;
  // Hiding the active window deactivates it: its WINDOWPOS says so.
  if (!show && wasActive) activate = true;
  UINT swp = (activate ? 0 : SWP_NOACTIVATE) | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if (!show) {
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | swp);
  } else if (want != state) {
    // Without activation the z-order stays too, so the window changes state in its present place
    // among its siblings.
    SetState(hwnd, want, swp | (activate ? 0 : SWP_NOZORDER));
  } else {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOZORDER) | swp);
  }
  // The popups a window owns hide while it is an icon and come back with it.
  if (W(hwnd) && IsTopLevel(W(hwnd)) && want != state && (want == WS_MINIMIZE || state == WS_MINIMIZE))
    ShowOwned(hwnd, want != WS_MINIMIZE);
  // Minimising the active window without activating it hands activation on.
  if (W(hwnd) && cmd == SW_MINIMIZE && wasActive) ActivateNext(hwnd);
  return wasVisible;
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return 0;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return 1;
}

// Minimises the window and does not destroy it; children are refused.
BOOL CloseWindow(HWND hwnd) {
  if (!W(hwnd) || (W(hwnd)->style & WS_CHILD)) return 0;
  ShowWindow(hwnd, SW_MINIMIZE);
  return 1;
}

// Unlike ShowOwned, this takes no notice of hiddenWithOwner: every hidden popup of the owner is
// shown, and SW_SHOWNOACTIVATE also restores those that are icons.
void ShowOwnedPopups(HWND owner, BOOL show) {
  std::vector<HWND> list = Desktop()->children;
  for (HWND h : list) {
    Wnd* w = W(h);
    if (!w || w->owner != owner || !(w->style & WS_POPUP)) continue;
    if (!show && (w->style & WS_VISIBLE)) ShowWindow(h, SW_HIDE);
    else if (show && !(w->style & WS_VISIBLE)) ShowWindow(h, SW_SHOWNOACTIVATE);
  }
}

// With `invert` the caption is asked for in the opposite of its present state; without it, in the
// state that matches the real activation. The result is the state before the message.
BOOL FlashWindow(HWND hwnd, BOOL invert) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  BOOL was = w->active ? 1 : 0;
  bool drawn = invert ? !w->active : ActiveWindow() == hwnd;
  Send32(hwnd, WM_NCACTIVATE, drawn, 0);
  return was;
}

UINT ArrangeIconicWindows(HWND parent) {
  Wnd* p = W(parent ? parent : GetDesktopWindow());
  if (!p) return 0;
  UINT n = 0;
  std::vector<HWND> icons;
  for (HWND h : p->children)
    if (W(h)->style & WS_MINIMIZE) icons.push_back(h);
  // Forgets the remembered places first, as IconSlot would otherwise return them unchanged.
  for (HWND h : icons) W(h)->iconPlaced = false;
  for (HWND h : icons) {
    Wnd* w = W(h);
    POINT pt = IconSlot(w);
    w->iconPos = pt;
    w->iconPlaced = true;
    // IconSlot looks at the siblings' actual rectangles, so this icon has to be moved before a
    // slot is sought for the next.
    SetWindowPos(h, 0, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ++n;
  }
  return n ? static_cast<UINT>(GetSystemMetrics(SM_CYICONSPACING)) : 0;
}

// Programs pass rectangles inside their packed records: written byte-wise.
void GetWindowRect(HWND hwnd, RECT* out) {
  Wnd* w = W(hwnd);
  if (!w || !out) return;
  const RECT r = ScreenRect(w);
  std::memcpy(out, &r, sizeof r);
}

void GetClientRect(HWND hwnd, RECT* out) {
  Wnd* w = W(hwnd);
  if (!w || !out) return;
  const RECT r = {0, 0, S(w->rcClient.right - w->rcClient.left), S(w->rcClient.bottom - w->rcClient.top)};
  std::memcpy(out, &r, sizeof r);
}

void ClientToScreen(HWND hwnd, POINT* pt) {
  Wnd* w = W(hwnd);
  if (!w || !pt) return;
  POINT o = ClientOrigin(w);
  pt->x = S(pt->x + o.x);
  pt->y = S(pt->y + o.y);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  Wnd* w = W(hwnd);
  if (!w || !pt) return;
  POINT o = ClientOrigin(w);
  pt->x = S(pt->x - o.x);
  pt->y = S(pt->y - o.y);
}

// A null or unknown handle counts as the screen, with origin (0, 0). From a client origin of (100,
// 50) to one of (30, 20), the point (5, 5) becomes (75, 35).
void MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && W(from)) a = ClientOrigin(W(from));
  if (to && W(to)) b = ClientOrigin(W(to));
  for (UINT i = 0; i < count; ++i) {
    pts[i].x = S(pts[i].x + a.x - b.x);
    pts[i].y = S(pts[i].y + a.y - b.y);
  }
}

void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu) { AdjustWindowRectEx(rc, style, menu, 0); }

// Turns a wanted client rectangle into the window rectangle around it: insets of 4, 23, 4 and 4
// make (0, 0, 100, 100) into (-4, -23, 104, 104).
void AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rc) return;
  RECT in = FrameInsets(style, exStyle, menu != 0);
  rc->left = S(rc->left - in.left);
  rc->top = S(rc->top - in.top);
  rc->right = S(rc->right + in.right);
  rc->bottom = S(rc->bottom + in.bottom);
}

namespace {
// Right and bottom edges are outside, so a point on the border between two adjoining windows
// belongs to one of them.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

HWND WindowFromPoint(POINT pt) {
  for (HWND h : Desktop()->children) {
    Wnd* w = W(h);
    if (!(w->style & WS_VISIBLE) || !Contains(ScreenRect(w), pt)) continue;
    for (;;) {
      // Disabled children are skipped in the search below, so the disabled test concerns the
      // top-level window: it is returned itself, and its children are not searched.
      if (w->style & (WS_DISABLED | WS_MINIMIZE)) return w->hwnd;
      // A point on the frame, caption or scroll bars belongs to the window whose frame it is.
      if (!Contains(ScreenClient(w), pt)) return w->hwnd;
      Wnd* next = nullptr;
      for (HWND c : w->children) {
        Wnd* cw = W(c);
        if ((cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && Contains(ScreenRect(cw), pt)) {
          next = cw;
          break;
        }
      }
      if (!next) return w->hwnd;
      w = next;
    }
  }
  return GetDesktopWindow();
}

// Takes client coordinates and looks at direct children, hidden and disabled ones included.
// Outside the client area the result is 0; inside it, where no child lies, the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Wnd* p = W(parent);
  if (!p) return 0;
  RECT cr{0, 0, S(p->rcClient.right - p->rcClient.left), S(p->rcClient.bottom - p->rcClient.top)};
  if (!Contains(cr, pt)) return 0;
  for (HWND c : p->children)
    if (Contains(W(c)->rc, pt)) return c;
  return parent;
}

}  // namespace win
