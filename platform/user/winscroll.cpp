// Window scroll bars (their state, parts and tracking), ScrollWindowEx and
// ScrollDC.
//
// The thumb is a square box of the bar's width; it stands between the two
// arrow boxes at the place of the position in the range. Scrolling copies
// the visible pixels through a memory bitmap (the screen has no other
// copy) and invalidates what they leave and what was hidden before.
#include <algorithm>

#include "user/dcache.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "user/nonclient.h"
#include "user/paint_internal.h"
#include "user/winscroll.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/mapping.h"
#include "win/paint.h"
#include "win/rgn.h"
#include "win/scroll.h"
#include "win/timer.h"

namespace win::user {
namespace {

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

// The timer of a scroll-bar press held down: the first repeat, then the rate.
constexpr UINT kRepeatTimer = 0xFFF0;
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatRate = 50;
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

ScrollState* StateOf(HWND hwnd, int bar) {
  Wnd* w = W(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return bar == SB_VERT ? &w->vbar : &w->hbar;
}

void RedrawFrame(HWND hwnd) {
  if (Wnd* w = W(hwnd)) DrawNonClient(w, w->active);
}

// The position of a point along a bar's track.
int PosAt(const Wnd* w, bool vertical, const RECT& bar, int along) {
  const ScrollState& s = vertical ? w->vbar : w->hbar;
  BarParts p = PartsOf(w, vertical, bar);
  int start = vertical ? p.up.bottom : p.up.right;
  int box = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  int span = (vertical ? p.down.top : p.down.left) - start - box;
  if (span <= 0 || s.max <= s.min) return s.min;
  int v = s.min + static_cast<int>((static_cast<long>(along - start - box / 2) * (s.max - s.min) + span / 2) / span);
  return std::clamp(v, s.min, s.max);
}

}  // namespace

BarParts PartsOf(const RECT& r, bool vertical, int min, int max, int pos, bool thumbless) {
  BarParts p{r, r, {0, 0, 0, 0}};
  int len = vertical ? r.bottom - r.top : r.right - r.left;
  int box = std::min(vertical ? r.right - r.left : r.bottom - r.top, len / 2);
  if (vertical) {
    p.up.bottom = S(r.top + box);
    p.down.top = S(r.bottom - box);
  } else {
    p.up.right = S(r.left + box);
    p.down.left = S(r.right - box);
  }
  int span = len - 3 * box;
  if (span < 0 || max <= min || thumbless) return p;
  int at = box + static_cast<int>(static_cast<long>(pos - min) * span / (max - min));
  p.thumb = vertical ? RECT{r.left, S(r.top + at), r.right, S(r.top + at + box)}
                     : RECT{S(r.left + at), r.top, S(r.left + at + box), r.bottom};
  return p;
}

BarParts PartsOf(const Wnd* w, bool vertical, const RECT& r) {
  const ScrollState& s = vertical ? w->vbar : w->hbar;
  return PartsOf(r, vertical, s.min, s.max, s.pos, s.disabled == ESB_DISABLE_BOTH);
}

void TrackScrollBar(HWND hwnd, int hit, POINT screen) {
  Wnd* w = W(hwnd);
  if (!w) return;
  bool vertical = hit == HTVSCROLL;
  w32::UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  RECT wr = ScreenRect(w);
  NcLayout n = Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  RECT bar = vertical ? n.vScroll : n.hScroll;
  POINT p{S(screen.x - wr.left), S(screen.y - wr.top)};
  BarParts parts = PartsOf(w, vertical, bar);
  int along = vertical ? p.y : p.x;
  int thumbStart = vertical ? parts.thumb.top : parts.thumb.left;
  bool thumb = In(parts.thumb, p);
  auto tell = [&](UINT code, int pos) { Send32(hwnd, msg, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)), 0); };
  UINT code = In(parts.up, p) ? SB_LINEUP : In(parts.down, p) ? SB_LINEDOWN : along < thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
  UINT off = (vertical ? w->vbar : w->hbar).disabled;
  if (off == ESB_DISABLE_BOTH || (code == SB_LINEUP && (off & ESB_DISABLE_LTUP)) ||
      (code == SB_LINEDOWN && (off & ESB_DISABLE_RTDN)))
    return;  // a disabled arrow (or bar) takes no press
  if (!thumb) {
    tell(code, 0);
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);  // held down, it repeats
  }
  POINT at = screen;
  SetCapture(hwnd);
  int last = vertical ? w->vbar.pos : w->hbar.pos;
  for (;;) {
    w32::MSG m;
    if (!NextCaptured(hwnd, &m)) break;
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      // Repeats while the pointer stays on the part it pressed.
      RECT now = ScreenRect(W(hwnd));
      POINT q{S(at.x - now.left), S(at.y - now.top)};
      BarParts cur = PartsOf(W(hwnd), vertical, bar);
      int a = vertical ? q.y : q.x, t = vertical ? cur.thumb.top : cur.thumb.left, e = vertical ? cur.thumb.bottom : cur.thumb.right;
      bool still = code == SB_LINEUP ? In(cur.up, q) : code == SB_LINEDOWN ? In(cur.down, q)
                   : code == SB_PAGEUP ? In(bar, q) && a < t : In(bar, q) && a >= e;
      if (still) tell(code, 0);
      SetTimer(hwnd, kRepeatTimer, kRepeatRate, nullptr);
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT q{S(LOWORD(static_cast<DWORD>(m.lParam))), S(HIWORD(static_cast<DWORD>(m.lParam)))};
      ClientToScreen(hwnd, &q);
      at = q;
      if (thumb) last = PosAt(W(hwnd), vertical, bar, vertical ? q.y - wr.top : q.x - wr.left);
      if (m.message == WM_LBUTTONUP) break;
      if (thumb) tell(SB_THUMBTRACK, last);
    } else if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) &&
               !(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      w32::DispatchMessage(&m);
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!W(hwnd)) return;
  KillTimer(hwnd, kRepeatTimer);
  if (thumb) tell(SB_THUMBPOSITION, last);
  tell(SB_ENDSCROLL, 0);
}

}  // namespace win::user

namespace win {
using namespace user;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (bar == SB_CTL) return static_cast<int>(Send32(hwnd, w32::SBM_SETPOS, static_cast<WPARAM32>(pos), redraw));
  ScrollState* s = StateOf(hwnd, bar);
  if (!s) return 0;
  int old = s->pos;
  s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
  if (redraw) RedrawFrame(hwnd);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return static_cast<int>(Send32(hwnd, w32::SBM_GETPOS, 0, 0));
  ScrollState* s = StateOf(hwnd, bar);
  return s ? s->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  if (bar == SB_CTL) {
    Send32(hwnd, w32::SBM_SETRANGE, static_cast<WPARAM32>(min), max);
    if (redraw) InvalidateRect(hwnd, nullptr, 1);
    return;
  }
  ScrollState* s = StateOf(hwnd, bar);
  if (!s) return;
  s->min = min;
  s->max = max;
  s->pos = std::clamp(s->pos, std::min(min, max), std::max(min, max));
  ShowScrollBar(hwnd, bar, min != max);  // an empty range hides the bar
  if (redraw) RedrawFrame(hwnd);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  if (bar == SB_CTL) {
    Send32(hwnd, w32::SBM_GETRANGE, reinterpret_cast<WPARAM32>(min), reinterpret_cast<LPARAM>(max));
    return;
  }
  ScrollState* s = StateOf(hwnd, bar);
  if (min) *min = s ? s->min : 0;
  if (max) *max = s ? s->max : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Wnd* w = W(hwnd);
  if (!w) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return;
  }
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  if (bar == SB_CTL) return static_cast<BOOL>(Send32(hwnd, w32::SBM_ENABLE_ARROWS, arrows, 0));
  BOOL changed = FALSE;
  for (int one : {SB_HORZ, SB_VERT}) {
    if (bar != one && bar != SB_BOTH) continue;
    ScrollState* s = StateOf(hwnd, one);
    if (!s || s->disabled == (arrows & ESB_DISABLE_BOTH)) continue;
    s->disabled = arrows & ESB_DISABLE_BOTH;
    changed = TRUE;
  }
  if (changed) RedrawFrame(hwnd);
  return changed;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  using gfx::Region;
  RECT client;
  GetClientRect(hwnd, &client);
  Region area(gfx::ToRect32(scroll ? *scroll : client));
  area &= Region(gfx::ToRect32(client));
  if (clip) area &= Region(gfx::ToRect32(*clip));
  // What of the area shows, in client coordinates: only that can be copied.
  Region shown = VisibleRegion(w, true);
  POINT o = ClientOrigin(w);
  shown.Offset(-o.x, -o.y);
  Region source = Region::Combine(area, shown, Region::Op::And);
  Region moved = source;
  moved.Offset(dx, dy);
  moved &= area;
  if (!moved.Empty() && Visible(w)) {
    gfx::Rect32 b = area.Bounds();
    HDC dc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, b.right - b.left, b.bottom - b.top);
    HGDIOBJ old = SelectObject(mem, bits);
    BitBlt(mem, 0, 0, b.right - b.left, b.bottom - b.top, dc, b.left, b.top, SRCCOPY);
    HRGN limit = CreateRectRgn(0, 0, 0, 0);
    if (gfx::Region* r = gdi::RegionOf(limit)) *r = moved;
    SelectClipRgn(dc, limit);
    BitBlt(dc, b.left + dx, b.top + dy, b.right - b.left, b.bottom - b.top, mem, 0, 0, SRCCOPY);
    SelectClipRgn(dc, 0);
    DeleteObject(limit);
    SelectObject(mem, old);
    DeleteObject(bits);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
  }
  Region exposed = Region::Combine(area, moved, Region::Op::Diff);
  // The update region inside the area moves with the pixels.
  Region inside = Region::Combine(w->update, area, Region::Op::And);
  if (!inside.Empty()) {
    w->update -= inside;
    inside.Offset(dx, dy);
    inside &= area;
    w->update |= inside;
  }
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
      if (Wnd* cw = W(c); cw && (!scroll || area.Intersects(gfx::ToRect32(cw->rc))))
        SetWindowPos(c, 0, cw->rc.left + dx, cw->rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if ((w = W(hwnd)) && (flags & SW_INVALIDATE) && !exposed.Empty() && Visible(w)) {
    w->update |= exposed;
    if (flags & SW_ERASE) w->erase = true;
  }
  if (gfx::Region* r = gdi::RegionOf(update)) *r = exposed;
  if (updateRect) *updateRect = exposed.Empty() ? RECT{0, 0, 0, 0} : gfx::ToRECT(exposed.Bounds());
  return exposed.Complexity();
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN));
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
  gdi::DC* d = gdi::DCOf(hdc);
  if (!d || !d->surface) return FALSE;
  using gfx::Region;
  // Everything in surface coordinates: the rectangles' corners mapped, the
  // offset as the mapping scales it.
  auto toSurface = [&](const RECT& r) {
    gdi::Point32 a = gdi::ToDevice(*d, r.left, r.top), b = gdi::ToDevice(*d, r.right, r.bottom);
    return Region(gfx::Rect32{std::min(a.x, b.x) + d->origin.x, std::min(a.y, b.y) + d->origin.y,
                              std::max(a.x, b.x) + d->origin.x, std::max(a.y, b.y) + d->origin.y});
  };
  gdi::Point32 o = gdi::ToDevice(*d, 0, 0), delta = gdi::ToDevice(*d, dx, dy);
  int ddx = delta.x - o.x, ddy = delta.y - o.y;
  const Region& drawable = gdi::DrawRegion(*d);
  Region area = scroll ? toSurface(*scroll) : drawable;
  if (clip) area &= toSurface(*clip);
  area &= drawable;
  Region moved = area;
  moved.Offset(ddx, ddy);
  moved &= area;
  if (!moved.Empty()) {
    // The bits go through a copy, device coordinates (MM_TEXT) meanwhile.
    gfx::Rect32 b = area.Bounds();
    int bx = b.left - d->origin.x, by = b.top - d->origin.y, bw = b.right - b.left, bh = b.bottom - b.top;
    int saved = SaveDC(hdc);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrg(hdc, 0, 0);
    SetViewportOrg(hdc, 0, 0);
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bits = CreateCompatibleBitmap(hdc, bw, bh);
    HGDIOBJ old = SelectObject(mem, bits);
    BitBlt(mem, 0, 0, bw, bh, hdc, bx, by, SRCCOPY);
    HRGN limit = CreateRectRgn(0, 0, 0, 0);
    if (Region* r = gdi::RegionOf(limit)) {
      *r = moved;
      r->Offset(-d->origin.x, -d->origin.y);
    }
    SelectClipRgn(hdc, limit);
    BitBlt(hdc, bx + ddx, by + ddy, bw, bh, mem, 0, 0, SRCCOPY);
    DeleteObject(limit);
    SelectObject(mem, old);
    DeleteObject(bits);
    DeleteDC(mem);
    RestoreDC(hdc, saved);
  }
  Region exposed = Region::Combine(area, moved, Region::Op::Diff);
  exposed.Offset(-d->origin.x, -d->origin.y);
  if (Region* r = gdi::RegionOf(update)) *r = exposed;
  if (updateRect) *updateRect = exposed.Empty() ? RECT{0, 0, 0, 0} : gfx::ToRECT(exposed.Bounds());
  return TRUE;
}

}  // namespace win
