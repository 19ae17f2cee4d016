// The non-client area: layout, hit-testing and drawing in the Windows 3.1 look.
//
// From the outside in: a sizing frame (WS_THICKFRAME), a dialog frame
// (WS_DLGFRAME without WS_BORDER, or WS_EX_DLGMODALFRAME) or a one-pixel
// border; the caption band (WS_CAPTION) with the system-menu box at its left
// and the minimise and maximise buttons at its right; the menu bar of a
// top-level window with a menu; then the client area, less the vertical and
// horizontal scroll bars (WS_VSCROLL, WS_HSCROLL) at its right and bottom.
// A minimised window is all client: its icon.
#include "user/nonclient.h"

#include <algorithm>

#include "win/sysmetrics.h"

namespace win::user {
namespace {


bool In(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
RECT R(int l, int t, int r, int b) {
  return {static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r),
          static_cast<std::int16_t>(b)};
}
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
// A menu bar of one row is SM_CYMENU high with the line under it.
int MenuBarHeight() { return GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER); }

}  // namespace


RECT FrameInsets(DWORD style, DWORD exStyle, bool menu) {
  int f = 0;
  if (style & WS_THICKFRAME) f = GetSystemMetrics(SM_CXFRAME);
  else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_DLGFRAME) f = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) f = GetSystemMetrics(SM_CXBORDER);
  int top = f;
  if (HasCaption(style)) top += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  if (menu) top += MenuBarHeight();
  return R(f, top, f, f);
}

NcLayout Layout(const Wnd* w, int width, int height) {
  NcLayout n;
  if (w->style & WS_MINIMIZE) {
    n.client = R(0, 0, width, height);
    return n;
  }
  bool menu = !(w->style & WS_CHILD) && w->menu;
  RECT in = FrameInsets(w->style, w->exStyle, false);
  n.frame = in.left;
  n.thick = (w->style & WS_THICKFRAME) != 0;
  int f = n.frame;
  int top = f;
  if (HasCaption(w->style)) {
    int ch = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    n.caption = R(f, f, width - f, f + ch);
    int box = GetSystemMetrics(SM_CXSIZE);
    int right = width - f;
    if (w->style & WS_SYSMENU) n.sysBox = R(f, f, f + box, f + ch);
    if (w->style & WS_MAXIMIZEBOX) {
      n.maxBox = R(right - box, f, right, f + ch);
      right -= box;
    }
    if (w->style & WS_MINIMIZEBOX) n.minBox = R(right - box, f, right, f + ch);
    top += ch;
  }
  if (menu) {
    n.menuBar = R(f, top, width - f, top + MenuBarHeight());
    top += MenuBarHeight();
  }
  RECT c = R(f, top, width - f, height - f);
  // Within a border, a bar's outer edges lie on the lines around the client
  // area (the frame's, the one under the caption or the menu bar), and the
  // two bars share the line between them: no line is doubled.
  const int edge = f > 0 ? 1 : 0;
  const bool both = (w->style & WS_VSCROLL) && (w->style & WS_HSCROLL);
  const int cxv = GetSystemMetrics(SM_CXVSCROLL) - edge, cyh = GetSystemMetrics(SM_CYHSCROLL) - edge;
  const RECT around = c;  // the lines lie just outside it
  if (w->style & WS_VSCROLL) c.right = static_cast<std::int16_t>(c.right - cxv);
  if (w->style & WS_HSCROLL) c.bottom = static_cast<std::int16_t>(c.bottom - cyh);
  if (w->style & WS_VSCROLL)
    n.vScroll = R(c.right, around.top - edge, around.right + edge, both ? c.bottom + 1 : around.bottom + edge);
  if (w->style & WS_HSCROLL)
    n.hScroll = R(around.left - edge, c.bottom, both ? c.right + 1 : around.right + edge, around.bottom + edge);
  if (both) n.grow = R(c.right + 1, c.bottom + 1, around.right, around.bottom);
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  n.client = c;
  return n;
}

int HitTest(const Wnd* w, POINT screen) {
  RECT wr = ScreenRect(w);
  int x = screen.x - wr.left, y = screen.y - wr.top;
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  if (x < 0 || y < 0 || x >= width || y >= height) return HTNOWHERE;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  NcLayout n = Layout(w, width, height);
  if (In(n.client, x, y)) return HTCLIENT;
  if (n.thick && !(w->style & WS_MAXIMIZE) &&
      (x < n.frame || y < n.frame || x >= width - n.frame || y >= height - n.frame)) {
    // Corners reach along the frame as far as a caption button is wide.
    int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = x < corner, right = x >= width - corner, top = y < corner, bottom = y >= height - corner;
    if (y < n.frame) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (y >= height - n.frame) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (x < n.frame) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  if (In(n.sysBox, x, y)) return HTSYSMENU;
  if (In(n.minBox, x, y)) return HTMINBUTTON;
  if (In(n.maxBox, x, y)) return HTMAXBUTTON;
  if (In(n.caption, x, y)) return HTCAPTION;
  if (In(n.menuBar, x, y)) return HTMENU;
  if (In(n.vScroll, x, y)) return HTVSCROLL;
  if (In(n.hScroll, x, y)) return HTHSCROLL;
  if (In(n.grow, x, y)) return (w->style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTGROWBOX;
  return HTBORDER;
}

}  // namespace win::user
