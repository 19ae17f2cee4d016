// The non-client area drawn in the Windows 3.1 look (WM_NCPAINT of
// DefWindowProc), and the icon of a minimised window.
//
//   frame     a black outer line; a sizing frame is the border colour
//             (active or inactive) between it and a black inner line, with
//             notches across it where the corners' sizing begins; a dialog
//             frame is the caption colour there
//   caption   the caption colour with the centred title in the caption
//             text colour, a black line under it; at its left the grey
//             system-menu box with its bar (short for an MDI document), at
//             its right the minimise and maximise buttons, raised grey
//             boxes with black arrows
//   menu bar  the menu colour with the items' texts and pictures (the
//             selected one highlighted while the menu loop runs; MF_HELP
//             and what follows at the right end), a black line under it
//   scroll    black-edged bars of the scroll-bar colour with raised arrow
//             boxes at both ends and the thumb at the start; the corner
//             between two bars is grey
#include <algorithm>
#include <cstring>

#include "user/menu_model.h"
#include "user/menuloop.h"
#include "user/nonclient.h"
#include "user/winscroll.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/menu.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace win::user {
namespace {

void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  if (r <= l || b <= t) return;
  RECT rc{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r),
          static_cast<std::int16_t>(b)};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}
void Fill(HDC dc, const RECT& r, int sysColor) { Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(sysColor)); }

// A ring `width` wide just inside `r`.
void Ring(HDC dc, const RECT& r, int width, COLORREF c) {
  Fill(dc, r.left, r.top, r.right, r.top + width, c);
  Fill(dc, r.left, r.bottom - width, r.right, r.bottom, c);
  Fill(dc, r.left, r.top + width, r.left + width, r.bottom - width, c);
  Fill(dc, r.right - width, r.top + width, r.right, r.bottom - width, c);
}

RECT Inset(const RECT& r, int by) {
  return {static_cast<std::int16_t>(r.left + by), static_cast<std::int16_t>(r.top + by),
          static_cast<std::int16_t>(r.right - by), static_cast<std::int16_t>(r.bottom - by)};
}

// A raised grey box: white light at the top and left, grey shadow at the
// bottom and right.
void RaisedBox(HDC dc, const RECT& r) {
  Fill(dc, r, COLOR_BTNFACE);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  Fill(dc, r.left, r.top, r.right - 1, r.top + 1, light);
  Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, light);
  Fill(dc, r.left + 1, r.bottom - 2, r.right, r.bottom, shadow);
  Fill(dc, r.right - 2, r.top + 1, r.right, r.bottom, shadow);
}

enum class Dir { up, down, left, right };

// A black (or disabled: grey) arrow head centred at (cx, cy), `size` rows deep.
void Arrow(HDC dc, int cx, int cy, int size, Dir d, bool grey = false) {
  COLORREF black = GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  for (int i = 0; i < size; ++i) {
    int half = i;  // row i of the head is 2i+1 wide
    switch (d) {
      case Dir::up: Fill(dc, cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1, black); break;
      case Dir::down: Fill(dc, cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1, black); break;
      case Dir::left: Fill(dc, cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1, black); break;
      case Dir::right: Fill(dc, cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1, black); break;
    }
  }
}

void CaptionButton(HDC dc, RECT r, bool maxBox, bool zoomed, bool iconic) {
  COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  Fill(dc, r.left, r.top, r.left + 1, r.bottom, black);  // the line at its left
  r.left = static_cast<std::int16_t>(r.left + 1);
  RaisedBox(dc, r);
  int cx = (r.left + r.right - 1) / 2, cy = (r.top + r.bottom - 1) / 2;
  if (!maxBox) {
    Arrow(dc, cx, cy, 4, Dir::down);
  } else if (zoomed || iconic) {
    Arrow(dc, cx, cy - 3, 4, Dir::up);
    Arrow(dc, cx, cy + 3, 4, Dir::down);
  } else {
    Arrow(dc, cx, cy, 4, Dir::up);
  }
}

// The system-menu box: a grey box with a bar, long for an application's
// window (the space bar opens its menu), short for a document's (the hyphen).
void SysMenuBox(HDC dc, const RECT& r, bool document) {
  Fill(dc, r, COLOR_BTNFACE);
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, GetSysColor(COLOR_WINDOWFRAME));
  int w = r.right - r.left - 1, cy = (r.top + r.bottom) / 2;
  int half = document ? 3 : 5;
  int l = r.left + w / 2 - half, right = r.left + w / 2 + half + 1;
  Fill(dc, l + 1, cy, right + 1, cy + 3, GetSysColor(COLOR_BTNSHADOW));  // the bar's shadow
  Fill(dc, l, cy - 1, right, cy + 2, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, l, cy - 1, right, cy, GetSysColor(COLOR_WINDOWFRAME));
}

void ScrollBar(HDC dc, const Wnd* w, const RECT& r, bool vertical) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  Fill(dc, r, COLOR_SCROLLBAR);
  BarParts parts = PartsOf(w, vertical, r);
  const RECT &a = parts.up, &b = parts.down;
  int box = vertical ? a.bottom - a.top : a.right - a.left;
  const RECT* boxes[] = {&a, &b, &parts.thumb};
  for (const RECT* part : boxes) {
    if (part->right <= part->left) continue;
    RaisedBox(dc, Inset(*part, 1));
    Ring(dc, *part, 1, black);
  }
  int s = std::max(2, box / 4);
  UINT off = (vertical ? w->vbar : w->hbar).disabled;
  Arrow(dc, (a.left + a.right - 1) / 2, (a.top + a.bottom - 1) / 2, s, vertical ? Dir::up : Dir::left,
        (off & ESB_DISABLE_LTUP) != 0);
  Arrow(dc, (b.left + b.right - 1) / 2, (b.top + b.bottom - 1) / 2, s, vertical ? Dir::down : Dir::right,
        (off & ESB_DISABLE_RTDN) != 0);
  Ring(dc, r, 1, black);
}

void MenuBar(HDC dc, const Wnd* w, const RECT& r) {
  Fill(dc, r.left, r.top, r.right, r.bottom - 1, GetSysColor(COLOR_MENU));
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, GetSysColor(COLOR_WINDOWFRAME));
  const menu::Menu* m = menu::Of(w->menu);
  if (!m) return;
  SetBkMode(dc, TRANSPARENT);
  std::vector<RECT> cells = BarItemRects(dc, w->menu, r);
  int sel = BarSelection(w->hwnd);
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const menu::Item& item = m->items[i];
    if (item.flags & MF_SEPARATOR) continue;
    RECT cell = cells[i];
    bool hilite = static_cast<int>(i) == sel;
    if (item.flags & MF_BITMAP) {  // a picture, inverted while selected
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, item.bitmap);
      BitBlt(dc, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      if (hilite) InvertRect(dc, &cell);
      continue;
    }
    if (hilite) Fill(dc, cell, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor((item.flags & MF_GRAYED) ? COLOR_GRAYTEXT
                                 : hilite                  ? COLOR_HIGHLIGHTTEXT
                                                           : COLOR_MENUTEXT));
    DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void Title(HDC dc, const Wnd* w, const NcLayout& n, bool active) {
  RECT r = n.caption;
  if (n.sysBox.right > n.sysBox.left) r.left = n.sysBox.right;
  if (n.minBox.right > n.minBox.left) r.right = n.minBox.left;
  else if (n.maxBox.right > n.maxBox.left) r.right = n.maxBox.left;
  r.bottom = static_cast<std::int16_t>(r.bottom - 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &r,
           DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace

void DrawNonClient(Wnd* w, bool active) {
  if (!Visible(w) || (w->style & WS_MINIMIZE)) return;
  HDC dc = GetWindowDC(w->hwnd);
  if (!dc) return;
  int width = w->rc.right - w->rc.left, height = w->rc.bottom - w->rc.top;
  NcLayout n = Layout(w, width, height);
  RECT all{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
  COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  if (n.frame > 0) Ring(dc, all, 1, black);
  if (n.frame > 1) {
    bool dialog = !n.thick;
    COLORREF band = GetSysColor(dialog ? (active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)
                                       : (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    Ring(dc, Inset(all, 1), n.frame - 2, band);
    Ring(dc, Inset(all, n.frame - 1), 1, black);
    if (n.thick) {
      int cx = GetSystemMetrics(SM_CXSIZE) + n.frame, cy = GetSystemMetrics(SM_CYSIZE) + n.frame;
      for (int x : {cx, width - cx - 1}) {
        Fill(dc, x, 0, x + 1, n.frame, black);
        Fill(dc, x, height - n.frame, x + 1, height, black);
      }
      for (int y : {cy, height - cy - 1}) {
        Fill(dc, 0, y, n.frame, y + 1, black);
        Fill(dc, width - n.frame, y, width, y + 1, black);
      }
    }
  }
  if (n.caption.right > n.caption.left) {
    const RECT& c = n.caption;
    Fill(dc, c.left, c.top, c.right, c.bottom - 1, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    Fill(dc, c.left, c.bottom - 1, c.right, c.bottom, black);
    RECT box = n.sysBox;
    box.bottom = static_cast<std::int16_t>(box.bottom - 1);
    if (box.right > box.left) SysMenuBox(dc, box, (w->style & WS_CHILD) != 0);
    for (const RECT* b : {&n.minBox, &n.maxBox}) {
      if (b->right <= b->left) continue;
      RECT r = *b;
      r.bottom = static_cast<std::int16_t>(r.bottom - 1);
      CaptionButton(dc, r, b == &n.maxBox, (w->style & WS_MAXIMIZE) != 0, false);
    }
    Title(dc, w, n, active);
  }
  if (n.menuBar.right > n.menuBar.left) MenuBar(dc, w, n.menuBar);
  ScrollBar(dc, w, n.vScroll, true);
  ScrollBar(dc, w, n.hScroll, false);
  if (n.grow.right > n.grow.left) Fill(dc, n.grow, COLOR_BTNFACE);
  ReleaseDC(w->hwnd, dc);
}

HBITMAP MdiBarBitmap(bool restore) {
  static HBITMAP made[2] = {0, 0};
  HBITMAP& bits = made[restore ? 1 : 0];
  if (bits) return bits;
  const std::int16_t cx = static_cast<std::int16_t>(GetSystemMetrics(SM_CXSIZE));
  const std::int16_t cy = static_cast<std::int16_t>(GetSystemMetrics(SM_CYMENU));
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  bits = CreateCompatibleBitmap(screen, cx, cy);
  HGDIOBJ old = SelectObject(mem, bits);
  RECT r{0, 0, cx, cy};
  if (restore) CaptionButton(mem, r, true, true, false);
  else SysMenuBox(mem, r, true);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(0, screen);
  return bits;
}

bool DrawIconOf(Wnd* w, HDC dc) {
  return w->cls && w->cls->icon && dc && DrawIcon(dc, 0, 0, w->cls->icon);
}

}  // namespace win::user
