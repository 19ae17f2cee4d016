// Window scroll bars (their state, parts and tracking), ScrollWindowEx and
// ScrollDC.
//
// The thumb is a square box of the bar's width, or, for a bar with a page,
// as long against the track as the page against the range (8 pixels at
// least); it stands between the two arrow boxes at the place of the
// position in the range. Scrolling copies the visible pixels through a
// memory bitmap (the screen has no other copy) and invalidates what they
// leave and what was hidden before.
#include <algorithm>
#include <cstdint>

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
// Both times are in milliseconds, as SetTimer takes them.
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatRate = 50;
// An empty rectangle holds no point, so a bar without a thumb, whose thumb rectangle is all zero,
// can never be pressed there.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Returns null for SB_CTL and SB_BOTH as well as for an unknown window. Callers deal with those
// two before asking.
ScrollState* StateOf(HWND hwnd, int bar) {
  Wnd* w = W(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return bar == SB_VERT ? &w->vbar : &w->hbar;
}

// Passes the present active flag on, so redrawing the bars leaves the caption's look as it is.
void RedrawFrame(HWND hwnd) {
  if (Wnd* w = W(hwnd)) DrawNonClient(w, w->active);
}

// The position of a point along a bar's track: the thumb's middle there.
int PosAt(const Wnd* w, bool vertical, const RECT& bar, int along) {
  const ScrollState& s = vertical ? w->vbar : w->hbar;
  // Half the thumb's length is taken off because PosOfThumb wants the thumb's start, while the
  // pointer is held at its middle.
  return PosOfThumb(bar, vertical, s.min, s.max, s.page, along - ThumbLength(bar, vertical, s.min, s.max, s.page) / 2);
}

// A bar is of use when there is somewhere to scroll. In the range 0 to 9, a page of 9 leaves two
// positions, but a page of 10 shows everything and leaves none.
bool OfUse(int min, int max, std::uint32_t page) { return max > min && page <= std::int64_t{max} - min; }

// A bar along its length: where the thumb's travel starts, the travel's
// length and the thumb's.
struct Track {
  int start, span, thumb;
};

Track TrackOf(const RECT& r, bool vertical, int min, int max, std::uint32_t page) {
  int len = vertical ? r.bottom - r.top : r.right - r.left;
  // A bar too short for two square arrow boxes shares its length between them: with a length of 20
  // and a width of 16 each box is 10 and the track is 0.
  int box = std::min(vertical ? r.right - r.left : r.bottom - r.top, len / 2);
  int track = len - 2 * box;
  int thumb = box;
  // The range counts both its ends. A bar 16 wide and 100 long has a track of 68; a page of 25 in
  // the range 0 to 99 gives a thumb of 68 * 25 / 100 = 17 and a travel of 51.
  if (page > 0 && max > min)
    thumb = std::clamp(static_cast<int>(std::int64_t{track} * page / (std::int64_t{max} - min + 1)), std::min(box, 8),
                       std::max(track, 0));
  return {(vertical ? r.top : r.left) + box, track - thumb, thumb};
}

}  // namespace

// The last position is the one at which the final page is in view: 0 to 99 with a page of 10 ends
// at 90. Without a page it is the maximum, and an inverted range gives its minimum.
int LastPos(int min, int max, std::uint32_t page) {
  return page ? std::max(min, static_cast<int>(std::int64_t{max} - page + 1)) : std::max(min, max);
}

BarParts PartsOf(const RECT& r, bool vertical, int min, int max, std::uint32_t page, int pos, bool thumbless) {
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
  Track t = TrackOf(r, vertical, min, max, page);
  // The thumb rectangle stays empty when the track is too short for it, when there is nothing to
  // scroll or when the bar is disabled. The arrow boxes are returned all the same.
  if (t.span < 0 || !OfUse(min, max, page) || thumbless) return p;
  int last = LastPos(min, max, page);
  // For the bar of 16 by 100 with range 0 to 99 and page 25, the last position is 75. Position 30
  // puts the thumb at 16 + 30 * 51 / 75 = 36, rounded down.
  int at = t.start + (last > min ? static_cast<int>(std::int64_t{pos - min} * t.span / (last - min)) : 0);
  p.thumb = vertical ? RECT{r.left, S(at), r.right, S(at + t.thumb)} : RECT{S(at), r.top, S(at + t.thumb), r.bottom};
  return p;
}

BarParts PartsOf(const Wnd* w, bool vertical, const RECT& r) {
  const ScrollState& s = vertical ? w->vbar : w->hbar;
  return PartsOf(r, vertical, s.min, s.max, s.page, s.pos, s.disabled == ESB_DISABLE_BOTH);
}

int ThumbLength(const RECT& bar, bool vertical, int min, int max, std::uint32_t page) {
  return TrackOf(bar, vertical, min, max, page).thumb;
}

// The inverse of the placing in PartsOf, rounded to the nearest position and kept between the
// ends. It need not return the exact position: a thumb at 36 on a travel of 51 pixels for 75
// positions gives 29, though 30 had put it there.
int PosOfThumb(const RECT& bar, bool vertical, int min, int max, std::uint32_t page, int thumbStart) {
  Track t = TrackOf(bar, vertical, min, max, page);
  int last = LastPos(min, max, page);
  if (t.span <= 0 || last <= min) return min;
  int v = min + static_cast<int>((std::int64_t{thumbStart - t.start} * (last - min) + t.span / 2) / t.span);
  return std::clamp(v, min, last);
}

// Accepts the structure with or without its last field, nTrackPos. GetInfo must therefore check
// the size before writing that field.
bool InfoSizeOk(const SCROLLINFO* si) {
  return si && (si->cbSize == sizeof(SCROLLINFO) || si->cbSize == sizeof(SCROLLINFO) - sizeof si->nTrackPos);
}

bool SetInfo(const SCROLLINFO& si, int& min, int& max, std::uint32_t& page, int& pos) {
  if (si.fMask & SIF_RANGE) {
    min = si.nMin;
    max = si.nMax;
  }
  if (si.fMask & SIF_PAGE) page = si.nPage;
  // The limits below are applied whatever the mask holds, so a new range alone can move the
  // position. With a page of 10 and position 91, cutting 0 to 100 down to 0 to 50 leaves the
  // position at 41.
  const int low = std::min(min, max), high = std::max(min, max);
  // A page is at most the whole range, ends included. The last position then comes out no lower
  // than the first.
  page = static_cast<std::uint32_t>(std::min<std::int64_t>(page, std::int64_t{high} - low + 1));
  if (si.fMask & SIF_POS) pos = si.nPos;
  pos = std::clamp(pos, low, LastPos(low, high, page));
  // Tested with the range as given, not as ordered: an inverted range is stored but counts as a
  // bar of no use.
  return OfUse(min, max, page);
}

bool GetInfo(SCROLLINFO& si, int min, int max, std::uint32_t page, int pos, int trackPos) {
  if (!(si.fMask & SIF_ALL)) return false;
  if (si.fMask & SIF_RANGE) {
    si.nMin = min;
    si.nMax = max;
  }
  if (si.fMask & SIF_PAGE) si.nPage = page;
  if (si.fMask & SIF_POS) si.nPos = pos;
  if ((si.fMask & SIF_TRACKPOS) && si.cbSize == sizeof(SCROLLINFO)) si.nTrackPos = trackPos;
  return true;
}

// Runs its own message loop until the button comes up or the capture ends, and returns after
// SB_ENDSCROLL. The window's procedure is called many times meanwhile and may change the bar or
// destroy the window.
void TrackScrollBar(HWND hwnd, int hit, POINT screen) {
  Wnd* w = W(hwnd);
  if (!w) return;
  bool vertical = hit == HTVSCROLL;
  w32::UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  RECT wr = ScreenRect(w);
  NcLayout n = Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  RECT bar = vertical ? n.vScroll : n.hScroll;
  // Layout works from the window's corner, not the client area's, so the pointer is brought into
  // the same coordinates.
  POINT p{S(screen.x - wr.left), S(screen.y - wr.top)};
  BarParts parts = PartsOf(w, vertical, bar);
  int along = vertical ? p.y : p.x;
  int thumbStart = vertical ? parts.thumb.top : parts.thumb.left;
  bool thumb = In(parts.thumb, p);
  // The position is cut to 16 bits in the message: 70000 arrives as 4464. During a thumb drag a
  // program can get the full value from GetScrollInfo, which reads trackPos.
  auto tell = [&](UINT code, int pos) { Send32(hwnd, msg, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)), 0); };
  // The same codes serve both directions, since the API gives SB_LINELEFT and its fellows the
  // values of the vertical ones. For a press on the thumb the code is not sent.
  UINT code = In(parts.up, p) ? SB_LINEUP : In(parts.down, p) ? SB_LINEDOWN : along < thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
  UINT off = (vertical ? w->vbar : w->hbar).disabled;
  if (off == ESB_DISABLE_BOTH || (code == SB_LINEUP && (off & ESB_DISABLE_LTUP)) ||
      (code == SB_LINEDOWN && (off & ESB_DISABLE_RTDN)))
    return;  // a disabled arrow (or bar) takes no press
  if (!thumb) {
    tell(code, 0);
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);  // held down, it repeats
  }
  // The pointer's last place is kept on the screen's scale, because the repeat timer has to test
  // it between mouse messages.
  POINT at = screen;
  SetCapture(hwnd);
  int last = (vertical ? w->vbar : w->hbar).pos;
  (vertical ? w->vbar : w->hbar).trackPos = last;
  (vertical ? w->vbar : w->hbar).tracking = thumb;
  for (;;) {
    w32::MSG m;
    if (!NextCaptured(hwnd, &m)) break;
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      // Repeats while the pointer stays on the part it pressed.
      RECT now = ScreenRect(W(hwnd));
      POINT q{S(at.x - now.left), S(at.y - now.top)};
      // The parts are measured anew for each repeat, as the program has usually moved the position
      // in answer to the last one. Paging thus stops once the thumb reaches the pointer.
      BarParts cur = PartsOf(W(hwnd), vertical, bar);
      int a = vertical ? q.y : q.x, t = vertical ? cur.thumb.top : cur.thumb.left, e = vertical ? cur.thumb.bottom : cur.thumb.right;
      bool still = code == SB_LINEUP ? In(cur.up, q) : code == SB_LINEDOWN ? In(cur.down, q)
                   : code == SB_PAGEUP ? In(bar, q) && a < t : In(bar, q) && a >= e;
      if (still) tell(code, 0);
      // Setting the same timer again replaces its interval, which turns the long first delay into
      // the repeat rate.
      SetTimer(hwnd, kRepeatTimer, kRepeatRate, nullptr);
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // The halves are read as signed, since with the mouse captured the pointer may be left of or
      // above the client area: 0xFFFF means -1.
      POINT q{S(LOWORD(static_cast<DWORD>(m.lParam))), S(HIWORD(static_cast<DWORD>(m.lParam)))};
      ClientToScreen(hwnd, &q);
      at = q;
      if (thumb) last = PosAt(W(hwnd), vertical, bar, vertical ? q.y - wr.top : q.x - wr.left);
      if (Wnd* now = W(hwnd); thumb && now) (vertical ? now->vbar : now->hbar).trackPos = last;
      // Leaves before SB_THUMBTRACK is sent; the place of release is reported after the loop as
      // SB_THUMBPOSITION.
      if (m.message == WM_LBUTTONUP) break;
      if (thumb) tell(SB_THUMBTRACK, last);
    } else if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) &&
               !(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      // Paint, timer and other messages still reach their windows during the press. Other mouse
      // messages and keys are dropped.
      w32::DispatchMessage(&m);
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!W(hwnd)) return;
  KillTimer(hwnd, kRepeatTimer);
  // Sent while `tracking` is still set, so a program that asks GetScrollInfo in answer gets the
  // dragged position. The flag is cleared before SB_ENDSCROLL.
  if (thumb) tell(SB_THUMBPOSITION, last);
  if ((w = W(hwnd))) (vertical ? w->vbar : w->hbar).tracking = false;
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
  int low = std::min(s->min, s->max);
  // The position is held between the range's lower end and the last full page, whichever way round
  // the range was given.
  s->pos = std::clamp(pos, low, LastPos(low, std::max(s->min, s->max), s->page));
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
  // The mask names the range alone, so the page stays unless it is now too large, and the position
  // is pulled into the new range.
  SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
  SetInfo(si, s->min, s->max, s->page, s->pos);
  ShowScrollBar(hwnd, bar, min != max);  // an empty range hides the bar
  if (redraw) RedrawFrame(hwnd);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  if (bar == SB_CTL) {
    // Asked through the scroll information: its one pointer rides in lParam,
    // which a 16-bit subclass procedure passes on whole (wParam is cut).
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    bool ok = GetScrollInfo(hwnd, SB_CTL, &si);
    if (min) *min = ok ? si.nMin : 0;
    if (max) *max = ok ? si.nMax : 0;
    return;
  }
  ScrollState* s = StateOf(hwnd, bar);
  if (min) *min = s ? s->min : 0;
  if (max) *max = s ? s->max : 0;
}

// For SB_CTL the handle is the scroll bar control itself, which is shown or hidden as a window.
// Otherwise the bar is a style bit of the window.
void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Wnd* w = W(hwnd);
  if (!w) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return;
  }
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  // Without a change of style there is no frame calculation and no message, so callers may ask for
  // the present state freely.
  if (style == w->style) return;
  w->style = style;
  LayoutChanged();
  // The client area grows or shrinks by the bar, and SWP_FRAMECHANGED has it calculated anew.
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The result says whether the state changed, not whether the call was valid: disabling arrows that
// are already disabled gives FALSE.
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

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  if (!InfoSizeOk(si)) return 0;
  if (bar == SB_CTL)
    return static_cast<int>(Send32(hwnd, w32::SBM_SETSCROLLINFO, static_cast<WPARAM32>(redraw), reinterpret_cast<LPARAM>(si)));
  ScrollState* s = StateOf(hwnd, bar);
  if (!s) return 0;
  bool use = SetInfo(*si, s->min, s->max, s->page, s->pos);
  // With SIF_DISABLENOSCROLL a bar of no use stays in place, greyed, and the client area keeps its
  // size. Without the flag it disappears and comes back when there is something to scroll.
  if (si->fMask & SIF_DISABLENOSCROLL) {
    s->disabled = use ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    ShowScrollBar(hwnd, bar, TRUE);
  } else {
    ShowScrollBar(hwnd, bar, use);
  }
  if (redraw) RedrawFrame(hwnd);
  return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  if (!InfoSizeOk(si)) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(Send32(hwnd, w32::SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
  ScrollState* s = StateOf(hwnd, bar);
  // Outside a thumb drag the tracking position is simply the current one.
  return s && GetInfo(*si, s->min, s->max, s->page, s->pos, s->tracking ? s->trackPos : s->pos);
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
  // Region arithmetic, in client coordinates. In a fully visible client area of 100 by 100
  // scrolled by dy -10, `moved` is rows 0 to 90, and rows 90 to 100 remain to be painted.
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
    // The bounding box is copied whole, along with pixels of windows that may lie over it. The
    // clip region set below keeps those from being written back.
    BitBlt(mem, 0, 0, b.right - b.left, b.bottom - b.top, dc, b.left, b.top, SRCCOPY);
    HRGN limit = CreateRectRgn(0, 0, 0, 0);
    if (gfx::Region* r = gdi::RegionOf(limit)) *r = moved;
    SelectClipRgn(dc, limit);
    BitBlt(dc, b.left + dx, b.top + dy, b.right - b.left, b.bottom - b.top, mem, 0, 0, SRCCOPY);
    SelectClipRgn(dc, 0);
    DeleteObject(limit);
    // The bitmap has to be out of the memory DC before it is deleted, because GDI does not delete
    // a selected one.
    SelectObject(mem, old);
    DeleteObject(bits);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
  }
  Region exposed = Region::Combine(area, moved, Region::Op::Diff);
  // The update region inside the area moves with the pixels.
  Region inside = Region::Combine(w->update, area, Region::Op::And);
  // Damage not yet painted was copied along with the pixels, so its region must follow: rows 50 to
  // 60 scrolled by -10 are to be repainted at 40 to 50.
  if (!inside.Empty()) {
    w->update -= inside;
    inside.Offset(dx, dy);
    inside &= area;
    w->update |= inside;
  }
  if (flags & SW_SCROLLCHILDREN) {
    // A copy, since SetWindowPos sends messages that may change the child list. Without a scroll
    // rectangle every child moves, otherwise those that touch the scrolled area.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
      if (Wnd* cw = W(c); cw && (!scroll || area.Intersects(gfx::ToRect32(cw->rc))))
        SetWindowPos(c, 0, cw->rc.left + dx, cw->rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if ((w = W(hwnd)) && (flags & SW_INVALIDATE) && !exposed.Empty() && Visible(w)) {
    w->update |= exposed;
    if (flags & SW_ERASE) w->erase = true;
  }
  // The caller's region is overwritten, not added to, and is filled in whether or not
  // SW_INVALIDATE was given.
  if (gfx::Region* r = gdi::RegionOf(update)) *r = exposed;
  if (updateRect) *updateRect = exposed.Empty() ? RECT{0, 0, 0, 0} : gfx::ToRECT(exposed.Bounds());
  return exposed.Complexity();
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along when the whole client area scrolls; with a rectangle they stay where they
  // are.
  ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN));
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
  gdi::DC* d = gdi::DCOf(hdc);
  if (!d || !d->surface) return FALSE;
  using gfx::Region;
  // Everything in surface coordinates: the rectangles' corners mapped, the
  // offset as the mapping scales it.
  auto toSurface = [&](const RECT& r) {
    // The mapping may turn an axis round, so the mapped corners are sorted before they make a
    // rectangle.
    gdi::Point32 a = gdi::ToDevice(*d, r.left, r.top), b = gdi::ToDevice(*d, r.right, r.bottom);
    return Region(gfx::Rect32{std::min(a.x, b.x) + d->origin.x, std::min(a.y, b.y) + d->origin.y,
                              std::max(a.x, b.x) + d->origin.x, std::max(a.y, b.y) + d->origin.y});
  };
  // The offset is a difference of two mapped points, which cancels the origins. With a scale of 2
  // and an origin of 10, a dx of 5 maps to 20, less 10 for zero, and gives 10.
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
    // Saves the mapping and the clip region, both of which change below; RestoreDC brings them
    // back together.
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
      // Clip regions are in device coordinates while `moved` is in those of the surface, so the
      // DC's origin is taken off.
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
  // The exposed area is handed back relative to the DC's origin. Nothing is invalidated here:
  // painting it is left to the caller.
  exposed.Offset(-d->origin.x, -d->origin.y);
  if (Region* r = gdi::RegionOf(update)) *r = exposed;
  if (updateRect) *updateRect = exposed.Empty() ? RECT{0, 0, 0, 0} : gfx::ToRECT(exposed.Bounds());
  return TRUE;
}

}  // namespace win
