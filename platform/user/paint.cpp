// Update regions, WM_PAINT and BeginPaint/EndPaint.
//
// A window's update region is kept in client coordinates with two debts:
// `erase` (WM_ERASEBKGND with the next BeginPaint) and `ncPaint` (WM_NCPAINT).
// An area of the screen that a change uncovers goes to the windows showing
// it, top to bottom: a window takes what falls on it and passes to its
// children what falls on their rectangles, so a parent draws under its
// children and the children after it.
#include <cstring>

#include "user/dcache.h"
#include "user/paint_internal.h"
#include "user/queue.h"
#include "win/cursor.h"
#include "win/paint.h"
#include "gdi/gdi_objects.h"
#include "win/task.h"

namespace win::user {
namespace {

using gfx::Rect32;
using gfx::Region;

Rect32 ClientBox(const Wnd* w) {
  return {0, 0, w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top};
}

void Invalidate(Wnd* w, const Region& r, bool erase, bool children);

// Adds `part` (the window's client coordinates) to its children's update
// regions and their frames' debts.
void InvalidateChildren(Wnd* w, const Region& part, bool erase) {
  for (HWND c : w->children) {
    Wnd* cw = W(c);
    Region sub = part;
    POINT o{cw->rcClient.left, cw->rcClient.top};
    sub.Offset(-o.x, -o.y);
    // The child's frame too: what falls outside its client area.
    Region onFrame = part;
    onFrame &= Region(gfx::ToRect32(cw->rc));
    onFrame -= Region(gfx::ToRect32(cw->rcClient));
    if (!onFrame.Empty() && Visible(cw)) cw->ncPaint = true;
    Invalidate(cw, sub, erase, true);
  }
}

// Adds `r` (client coordinates) to a window's update region, and to its
// children's when `children` asks.
void Invalidate(Wnd* w, const Region& r, bool erase, bool children) {
  if (!Drawn(w)) return;
  Region part = Region::Combine(r, Region(ClientBox(w)), Region::Op::And);
  if (!part.Empty()) {
    w->update |= part;
    if (erase) w->erase = true;
  }
  if (children && !(w->style & WS_MINIMIZE)) InvalidateChildren(w, part, erase);
}

// A window without WS_CLIPCHILDREN paints over its children: what it is
// about to paint is theirs to paint again after it. A child drawn since the
// area became invalid (a window moved there, its frame drawn at once) would
// otherwise keep the parent's background over it.
void PaintsOverChildren(Wnd* w) {
  if (!(w->style & (WS_CLIPCHILDREN | WS_MINIMIZE)) && !w->update.Empty()) InvalidateChildren(w, w->update, true);
}

void Validate(Wnd* w, const Region& r, bool children) {
  w->update -= r;
  if (w->update.Empty()) w->erase = false;
  if (!children) return;
  for (HWND c : w->children) {
    Wnd* cw = W(c);
    Region sub = r;
    sub.Offset(-cw->rcClient.left, -cw->rcClient.top);
    Validate(cw, sub, true);
  }
}

// A window whose turn it is to paint: pre-order, topmost first.
HWND FindPaint(Wnd* w, HTASK task, HWND filter) {
  for (HWND c : w->children) {
    Wnd* cw = W(c);
    if (!Visible(cw)) continue;
    if ((cw->task == task || !cw->task) && (!cw->update.Empty() || cw->internalPaint || cw->ncPaint) &&
        WindowFilter(filter, c))
      return c;
    if (cw->style & WS_MINIMIZE) continue;  // its children do not show
    if (HWND found = FindPaint(cw, task, filter)) return found;
  }
  return 0;
}

// A minimised window with a class icon has the desktop under its icon:
// WM_ICONERASEBKGND in place of WM_ERASEBKGND.
w32::UINT EraseMessage(const Wnd* w) {
  return (w->style & WS_MINIMIZE) && w->cls && w->cls->icon ? WM_ICONERASEBKGND : WM_ERASEBKGND;
}

// WM_ERASEBKGND with a DC on the part of the client area that is invalid.
LRESULT SendErase(HWND hwnd) {
  Wnd* w = W(hwnd);
  PaintsOverChildren(w);
  Region within = w->update;
  POINT o = ClientOrigin(w);
  within.Offset(o.x, o.y);
  HDC dc = WindowDC(w, false, &within);
  LRESULT done = Send32(hwnd, EraseMessage(w), dc, 0);
  if (W(hwnd)) ReleaseDC(hwnd, dc);
  return done;
}

Region ClientRegion(const Wnd* w, const RECT* rect) {
  if (!rect) return Region(ClientBox(w));
  return Region(gfx::ToRect32(*rect));
}

void PaintNow(HWND hwnd, bool children) {
  Wnd* w = W(hwnd);
  if (!w || !Drawn(w)) return;
  if (!w->update.Empty() || w->internalPaint || w->ncPaint) {
    Send32(hwnd, WM_PAINT, 0, 0);
    if (!(w = W(hwnd))) return;
  }
  if (!children) return;
  std::vector<HWND> list = w->children;
  for (HWND c : list) PaintNow(c, true);
}

}  // namespace

void InvalidateScreen(const Region& screen) {
  Region left = screen;
  Wnd* d = Desktop();
  for (HWND h : d->children) {
    if (left.Empty()) return;
    Wnd* w = W(h);
    if (!(w->style & WS_VISIBLE)) continue;
    Region mine = Region::Combine(left, Region(gfx::ToRect32(ScreenRect(w))), Region::Op::And);
    if (mine.Empty()) continue;
    RECT sc = ScreenClient(w);
    if (!Region::Combine(mine, Region(gfx::ToRect32(sc)), Region::Op::Diff).Empty()) w->ncPaint = true;
    Region client = mine;
    client.Offset(-sc.left, -sc.top);
    Invalidate(w, client, true, true);
    left -= mine;
  }
  if (!left.Empty()) {
    d->update |= left;
    d->erase = true;
  }
}

void InvalidateWhole(Wnd* w) {
  if (!Drawn(w)) return;
  w->ncPaint = true;
  Invalidate(w, Region(ClientBox(w)), true, false);
  if (w->style & WS_MINIMIZE) return;
  for (HWND c : w->children)
    if (Wnd* cw = W(c)) InvalidateWhole(cw);
}

void EraseNow(HWND hwnd, bool children) {
  Wnd* w = W(hwnd);
  if (!w) return;
  if (w->ncPaint) {
    w->ncPaint = false;
    Send32(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = W(hwnd))) return;
  }
  if (w->erase && !w->update.Empty()) {
    LRESULT done = SendErase(hwnd);
    if ((w = W(hwnd)) && done) w->erase = false;
  }
  if (!children || !(w = W(hwnd))) return;
  std::vector<HWND> list = w->children;
  for (HWND c : list) EraseNow(c, true);
}

HWND PaintWindowFor(HTASK task, HWND filter) {
  Wnd* d = Desktop();
  if (HWND h = FindPaint(d, task, filter)) return h;
  if (!filter && (!d->update.Empty() || d->ncPaint)) return d->hwnd;
  return 0;
}

}  // namespace win::user

namespace win {
using namespace user;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Wnd* w = W(hwnd);
  if (!w || !ps) return 0;
  std::memset(ps, 0, sizeof *ps);
  if (w->ncPaint) {
    w->ncPaint = false;
    Send32(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = W(hwnd))) return 0;
  }
  PaintsOverChildren(w);
  gfx::Region update = w->update;
  bool erase = w->erase;
  w->update = {};
  w->erase = false;
  w->internalPaint = false;
  ps->rcPaint = gfx::ToRECT(update.Bounds());
  POINT o = ClientOrigin(w);
  update.Offset(o.x, o.y);
  ps->hdc = WindowDC(w, false, &update);
  HideCaret(hwnd);  // the caret is not painted over
  if (erase) ps->fErase = Send32(hwnd, EraseMessage(w), ps->hdc, 0) ? 0 : 1;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  ShowCaret(hwnd);
  if (ps && ps->hdc) {
    ReleaseDC(hwnd, ps->hdc);
    if (ps->hdc == w->ownDC || (w->cls && ps->hdc == w->cls->classDC)) WindowDC(w, false, nullptr);
  }
  return 1;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    InvalidateScreen(Region(gfx::ToRect32(Desktop()->rc)));
    return;
  }
  Wnd* w = W(hwnd);
  if (!w) return;
  Invalidate(w, ClientRegion(w, rect), erase != 0, !(w->style & WS_CLIPCHILDREN));
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Wnd* w = W(hwnd);
  if (!w) return;
  Validate(w, ClientRegion(w, rect), false);
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  if (erase && w->erase && !w->update.Empty()) {
    if (SendErase(hwnd) && (w = W(hwnd))) w->erase = false;
    if (!(w = W(hwnd))) return 0;
  }
  if (out) *out = w->update.Empty() ? RECT{0, 0, 0, 0} : gfx::ToRECT(w->update.Bounds());
  return w->update.Empty() ? 0 : 1;
}

void UpdateWindow(HWND hwnd) { PaintNow(hwnd, true); }

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Wnd* w = W(hwnd ? hwnd : GetDesktopWindow());
  if (!w) return 0;
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  Region r = ClientRegion(w, rect);
  if (const Region* given = gdi::RegionOf(region)) r = *given;
  if (flags & RDW_INVALIDATE) {
    Invalidate(w, r, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_FRAME) w->ncPaint = Visible(w);
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_VALIDATE) {
    Validate(w, r, children);
    if (flags & RDW_NOFRAME) w->ncPaint = false;
    if (flags & RDW_NOERASE) w->erase = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  if (flags & (RDW_ERASENOW | RDW_UPDATENOW)) EraseNow(w->hwnd, children);
  if (flags & RDW_UPDATENOW) PaintNow(w->hwnd, !(flags & RDW_NOCHILDREN));
  return 1;
}

}  // namespace win
