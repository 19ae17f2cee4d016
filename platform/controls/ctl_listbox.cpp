// The LISTBOX class: a list of items (a text, item data, a selection mark),
// one selected (the default), several toggled by click or space
// (LBS_MULTIPLESEL), or ranges with Shift and Ctrl (LBS_EXTENDEDSEL); kept
// in order (LBS_SORT: texts without case, owner-drawn items without texts by
// WM_COMPAREITEM); in columns (LBS_MULTICOLUMN); drawn by the list or by the
// parent (LBS_OWNERDRAWFIXED/VARIABLE, WM_MEASUREITEM and WM_DRAWITEM).
// An owner-drawn list without LBS_HASSTRINGS keeps only the item data.
//
// Item indexes are 16-bit (-1 for none or the end), as the messages carry
// them in both forms. A keyed character selects the next item starting with
// it; LBS_WANTKEYBOARDINPUT asks the parent first (WM_VKEYTOITEM, and
// WM_CHARTOITEM for a list without texts). LBN_SELCHANGE and LBN_DBLCLK go
// to the parent with LBS_NOTIFY, for what the user does only. Without
// LBS_NOINTEGRALHEIGHT the list's height is cut to whole items.
//
// The list scrolls no further than its last page shows whole. Its window
// scroll bars follow: the vertical one (the horizontal one of a list in
// columns) runs from 0 to the last top item (column), the horizontal one of
// a list given an extent (LB_SETHORIZONTALEXTENT) from 0 to what passes the
// client's width, in pixels. A bar with nothing to scroll hides, or shows
// disabled with LBS_DISABLENOSCROLL.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/syscolor.h"
#include "win/text.h"

namespace win::ctl {
namespace {

struct Item {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  int height = 0;
};

struct List {
  std::vector<Item> items;
  int sel = -1;      // single selection
  int caret = 0;     // the focus item
  int anchor = 0;    // where an extended range starts
  int top = 0;
  int itemHeight = 16;
  int columnWidth = 0;
  int extent = 0;    // LB_SETHORIZONTALEXTENT: the width the items may take
  int xOffset = 0;   // pixels scrolled to the left
  bool focus = false;
  bool tracking = false;
  bool vbar = false, hbar = false;  // made with its scroll bars
  HFONT font = 0;
};

Instances<List>& All() {
  static Instances<List> all;
  return all;
}

int Index(WPARAM32 w) { return static_cast<std::int16_t>(w); }
bool Multiple(DWORD s) { return (s & LBS_MULTIPLESEL) != 0; }
bool Extended(DWORD s) { return (s & LBS_EXTENDEDSEL) != 0; }
bool AnyMulti(DWORD s) { return Multiple(s) || Extended(s); }
bool OwnerDraw(DWORD s) { return (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(DWORD s) { return !OwnerDraw(s) || (s & LBS_HASSTRINGS); }
int Count(const List& l) { return static_cast<int>(l.items.size()); }

RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

int Rows(HWND hwnd, const List& l) { return std::max(1, Client(hwnd).bottom / std::max(1, l.itemHeight)); }

int ItemHeight(HWND hwnd, const List& l, int i) {
  if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < Count(l)) return l.items[static_cast<std::size_t>(i)].height;
  return l.itemHeight;
}

int ColumnWidth(HWND hwnd, const List& l) { return l.columnWidth > 0 ? l.columnWidth : Client(hwnd).right; }

// Where item i lies (it may be outside the client area).
RECT ItemRect(HWND hwnd, const List& l, int i) {
  RECT c = Client(hwnd);
  if (Style(hwnd) & LBS_MULTICOLUMN) {
    int rows = Rows(hwnd, l), cw = ColumnWidth(hwnd, l);
    int topCol = l.top / rows;
    int col = i / rows - topCol, row = i % rows;
    int x = col * cw, y = row * l.itemHeight;
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x + cw),
            static_cast<std::int16_t>(y + l.itemHeight)};
  }
  int y = 0;
  if (i >= l.top)
    for (int k = l.top; k < i; ++k) y += ItemHeight(hwnd, l, k);
  else
    for (int k = i; k < l.top; ++k) y -= ItemHeight(hwnd, l, k);
  int right = std::max<int>(c.right, l.extent) - l.xOffset;
  return {static_cast<std::int16_t>(-l.xOffset), static_cast<std::int16_t>(y), static_cast<std::int16_t>(right),
          static_cast<std::int16_t>(y + ItemHeight(hwnd, l, i))};
}

int ItemAt(HWND hwnd, const List& l, int x, int y) {
  for (int i = l.top; i < Count(l); ++i) {
    RECT r = ItemRect(hwnd, l, i);
    if (r.top > Client(hwnd).bottom && !(Style(hwnd) & LBS_MULTICOLUMN)) break;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

// Items that fit whole from the top (items of one height counted at once:
// every change of the list asks).
int PageItems(HWND hwnd, const List& l) {
  const DWORD style = Style(hwnd);
  if (style & LBS_MULTICOLUMN) return Rows(hwnd, l) * std::max(1, Client(hwnd).right / ColumnWidth(hwnd, l));
  int h = Client(hwnd).bottom, n = 0;
  if (!(style & LBS_OWNERDRAWVARIABLE)) return std::max(1, std::min(Count(l) - l.top, h / std::max(1, l.itemHeight)));
  for (int i = l.top; i < Count(l) && h >= ItemHeight(hwnd, l, i); ++i, ++n) h -= ItemHeight(hwnd, l, i);
  return std::max(1, n);
}

bool Selected(HWND hwnd, const List& l, int i) {
  if (i < 0 || i >= Count(l)) return false;
  return AnyMulti(Style(hwnd)) ? l.items[static_cast<std::size_t>(i)].selected : l.sel == i;
}

// --- drawing ---

void DrawItem(HWND hwnd, HDC dc, List& l, int i, UINT action) {
  RECT r = ItemRect(hwnd, l, i);
  DWORD style = Style(hwnd);
  bool sel = Selected(hwnd, l, i), focus = l.focus && i == l.caret;
  if (OwnerDraw(style)) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = Id(hwnd);
    d.itemID = static_cast<UINT>(i);
    d.itemAction = action;
    d.itemState = static_cast<UINT>((sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED));
    d.hwndItem = hwnd;
    d.hDC = dc;
    d.rcItem = r;
    d.itemData = i >= 0 && i < Count(l) ? l.items[static_cast<std::size_t>(i)].data : 0;
    user::Send32(NotifyTarget(hwnd), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    return;
  }
  if (i < 0 || i >= Count(l)) return;
  const std::string& t = l.items[static_cast<std::size_t>(i)].text;
  if (sel) {
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    CtlColor(hwnd, dc, CTLCOLOR_LISTBOX);
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  ExtTextOut(dc, r.left + 2, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, t.data(), static_cast<UINT>(t.size()), nullptr);
  if (focus) DrawFocusRect(dc, &r);
}

void Paint(HWND hwnd, HDC dc, List& l) {
  HBRUSH bg = CtlColor(hwnd, dc, CTLCOLOR_LISTBOX);
  RECT c = Client(hwnd);
  FillRect(dc, &c, bg);
  HGDIOBJ old = SelectObject(dc, FontOr(l.font));
  for (int i = l.top; i < Count(l); ++i) {
    RECT r = ItemRect(hwnd, l, i);
    if (r.top >= c.bottom && !(Style(hwnd) & LBS_MULTICOLUMN)) break;
    if (r.left >= c.right) break;
    DrawItem(hwnd, dc, l, i, ODA_DRAWENTIRE);
  }
  // An empty owner-drawn list with the focus still shows where it is.
  if (Count(l) == 0 && l.focus && OwnerDraw(Style(hwnd))) DrawItem(hwnd, dc, l, 0, ODA_FOCUS);
  SelectObject(dc, old);
}

// The last top item: from it the last page shows whole (in columns: the
// first item of the last column that lets the last one show).
int LastTop(HWND hwnd, const List& l) {
  const DWORD style = Style(hwnd);
  if (style & LBS_MULTICOLUMN) {
    int rows = Rows(hwnd, l), cols = std::max(1, Client(hwnd).right / ColumnWidth(hwnd, l));
    int columns = (Count(l) + rows - 1) / rows;
    return std::max(0, columns - cols) * rows;
  }
  int h = Client(hwnd).bottom, t = Count(l);
  if (!(style & LBS_OWNERDRAWVARIABLE)) t = std::max(0, t - h / std::max(1, l.itemHeight));
  else
    while (t > 0 && h >= ItemHeight(hwnd, l, t - 1)) h -= ItemHeight(hwnd, l, --t);
  return std::min(t, std::max(0, Count(l) - 1));
}

int LastOffset(HWND hwnd, const List& l) {
  if (Style(hwnd) & LBS_MULTICOLUMN) return 0;
  return std::max(0, l.extent - Client(hwnd).right);
}

void Hold(HWND hwnd, List& l) {
  l.top = std::clamp(l.top, 0, LastTop(hwnd, l));
  l.xOffset = std::clamp(l.xOffset, 0, LastOffset(hwnd, l));
}

// One window scroll bar at `pos` of 0..last. A bar whose thumb stays at
// the start of a range still in use looks the same: it is not redrawn
// (a fill from the top grows the range with every item).
void ShowBar(HWND hwnd, int bar, int last, int pos) {
  int oldMin = 0, oldLast = 0;
  GetScrollRange(hwnd, bar, &oldMin, &oldLast);
  const bool same = pos == 0 && GetScrollPos(hwnd, bar) == 0 && oldMin == 0 && oldLast > 0 && last > 0;
  if (last > 0 || !(Style(hwnd) & LBS_DISABLENOSCROLL)) {
    SetScrollRange(hwnd, bar, 0, last, FALSE);
    EnableScrollBar(hwnd, bar, ESB_ENABLE_BOTH);
  } else {
    EnableScrollBar(hwnd, bar, ESB_DISABLE_BOTH);
  }
  SetScrollPos(hwnd, bar, pos, !same);
}

// The window's scroll bars show the top item (or column) and the offset.
void SetBars(HWND hwnd, List& l) {
  Hold(hwnd, l);
  bool columns = (Style(hwnd) & LBS_MULTICOLUMN) != 0;
  int rows = columns ? Rows(hwnd, l) : 1;
  if (l.vbar && !columns) ShowBar(hwnd, SB_VERT, LastTop(hwnd, l), l.top);
  if (l.hbar && columns) ShowBar(hwnd, SB_HORZ, LastTop(hwnd, l) / rows, l.top / rows);
  if (l.hbar && !columns) ShowBar(hwnd, SB_HORZ, LastOffset(hwnd, l), l.xOffset);
}

void Redraw(HWND hwnd) {
  if (List* l = All().Get(hwnd)) SetBars(hwnd, *l);
  if (!IsWindowVisible(hwnd) || (Style(hwnd) & LBS_NOREDRAW)) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

// Items from `from` on were added or removed: the scroll bars are set
// now, and the part of the client area from that item down is left to
// the next paint (none when the item lies below the view).
void Changed(HWND hwnd, List& l, int from) {
  const int top = l.top, offset = l.xOffset;
  SetBars(hwnd, l);
  if (!IsWindowVisible(hwnd) || (Style(hwnd) & LBS_NOREDRAW)) return;
  RECT r = Client(hwnd);
  if (!(Style(hwnd) & LBS_MULTICOLUMN) && l.top == top && l.xOffset == offset && from >= l.top) {
    if (from > l.top + PageItems(hwnd, l)) return;
    r.top = ItemRect(hwnd, l, from).top;
  }
  InvalidateRect(hwnd, &r, TRUE);
}

// --- changing ---

void ShowItem(HWND hwnd, List& l, int i) {
  if (i < 0 || i >= Count(l)) return;
  DWORD style = Style(hwnd);
  if (style & LBS_MULTICOLUMN) {
    int rows = Rows(hwnd, l), cols = std::max(1, Client(hwnd).right / ColumnWidth(hwnd, l));
    int col = i / rows, topCol = l.top / rows;
    if (col < topCol) l.top = col * rows;
    else if (col >= topCol + cols) l.top = (col - cols + 1) * rows;
    return;
  }
  if (i < l.top) l.top = i;
  while (i >= l.top + PageItems(hwnd, l) && l.top < i) ++l.top;
  Hold(hwnd, l);
}

void Notify(HWND hwnd, UINT code, bool always = false) {
  if (always || (Style(hwnd) & LBS_NOTIFY)) ctl::Notify(hwnd, code);
}

LRESULT Insert(HWND hwnd, List& l, int at, LPARAM value, bool sortedAdd) {
  DWORD style = Style(hwnd);
  Item item;
  if (HasStrings(style)) item.text = value ? reinterpret_cast<const char*>(value) : "";
  else item.data = static_cast<DWORD>(value);
  if (sortedAdd && (style & LBS_SORT)) {
    at = 0;
    while (at < Count(l)) {
      const Item& o = l.items[static_cast<std::size_t>(at)];
      int cmp;
      if (HasStrings(style)) {
        cmp = strcasecmp(item.text.c_str(), o.text.c_str());
      } else {
        COMPAREITEMSTRUCT c{ODT_LISTBOX, Id(hwnd), hwnd, static_cast<UINT>(-1), item.data, static_cast<UINT>(at),
                            o.data};
        cmp = static_cast<int>(user::Send32(NotifyTarget(hwnd), WM_COMPAREITEM, Id(hwnd), reinterpret_cast<LPARAM>(&c)));
      }
      if (cmp < 0) break;
      ++at;
    }
  }
  if (at < 0 || at > Count(l)) at = Count(l);
  if (style & LBS_OWNERDRAWVARIABLE) {
    MEASUREITEMSTRUCT m{ODT_LISTBOX, Id(hwnd), static_cast<UINT>(at), static_cast<UINT>(Client(hwnd).right),
                        static_cast<UINT>(l.itemHeight), HasStrings(style) ? 0 : item.data};
    if (HasStrings(style)) m.itemData = static_cast<DWORD>(value);
    user::Send32(NotifyTarget(hwnd), WM_MEASUREITEM, Id(hwnd), reinterpret_cast<LPARAM>(&m));
    item.height = std::max<int>(1, m.itemHeight);
  }
  l.items.insert(l.items.begin() + at, std::move(item));
  if (l.sel >= at) ++l.sel;
  if (l.caret >= at && Count(l) > 1) ++l.caret;
  Changed(hwnd, l, at);
  return at;
}

void DeleteNotice(HWND hwnd, const List& l, int i) {
  DWORD style = Style(hwnd);
  const Item& it = l.items[static_cast<std::size_t>(i)];
  if (!OwnerDraw(style) && !it.data) return;
  DELETEITEMSTRUCT d{ODT_LISTBOX, Id(hwnd), static_cast<UINT>(i), hwnd, it.data};
  if (HWND p = NotifyTarget(hwnd)) user::Send32(p, WM_DELETEITEM, Id(hwnd), reinterpret_cast<LPARAM>(&d));
}

LRESULT Delete(HWND hwnd, List& l, int i) {
  if (i < 0 || i >= Count(l)) return LB_ERR;
  DeleteNotice(hwnd, l, i);
  l.items.erase(l.items.begin() + i);
  if (l.sel == i) l.sel = -1;
  else if (l.sel > i) --l.sel;
  if (l.caret > i || l.caret >= Count(l)) l.caret = std::max(0, l.caret - 1);
  Changed(hwnd, l, i);
  return Count(l);
}

void Reset(HWND hwnd, List& l) {
  for (int i = 0; i < Count(l); ++i) DeleteNotice(hwnd, l, i);
  l.items.clear();
  l.sel = -1;
  l.caret = l.anchor = l.top = l.xOffset = 0;
  Redraw(hwnd);
}

// Finds from after `start` (wrapping) an item starting with (or equal to) `s`.
int Find(HWND hwnd, const List& l, int start, const char* s, bool exact) {
  int n = Count(l);
  if (n == 0 || (!s && HasStrings(Style(hwnd)))) return -1;
  bool strings = HasStrings(Style(hwnd));
  std::size_t len = strings ? std::strlen(s) : 0;
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 ? -1 : start) + k) % n;
    const Item& it = l.items[static_cast<std::size_t>(i)];
    if (!strings) {
      if (it.data == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(s))) return i;
      continue;
    }
    if (exact ? strcasecmp(it.text.c_str(), s) == 0 : strncasecmp(it.text.c_str(), s, len) == 0) return i;
  }
  return -1;
}

void SelectOnly(List& l, int i) {
  for (Item& it : l.items) it.selected = false;
  if (i >= 0 && i < Count(l)) l.items[static_cast<std::size_t>(i)].selected = true;
}

void SelectRange(List& l, int a, int b, bool on) {
  if (a > b) std::swap(a, b);
  for (int i = std::max(0, a); i <= b && i < Count(l); ++i) l.items[static_cast<std::size_t>(i)].selected = on;
}

// The user moved to item i: what it selects depends on the style and keys.
void UserMove(HWND hwnd, List& l, int i, bool shift, bool ctrl, bool toggle) {
  if (Count(l) == 0) return;
  i = std::clamp(i, 0, Count(l) - 1);
  DWORD style = Style(hwnd);
  std::vector<bool> before;
  for (const Item& it : l.items) before.push_back(it.selected);
  int oldSel = l.sel;
  l.caret = i;
  if (Multiple(style)) {
    if (toggle) l.items[static_cast<std::size_t>(i)].selected = !l.items[static_cast<std::size_t>(i)].selected;
  } else if (Extended(style)) {
    if (shift) {
      if (!ctrl) SelectOnly(l, -1);
      SelectRange(l, l.anchor, i, true);
    } else if (ctrl) {
      if (toggle) l.items[static_cast<std::size_t>(i)].selected = !l.items[static_cast<std::size_t>(i)].selected;
      l.anchor = i;
    } else {
      SelectOnly(l, i);
      l.anchor = i;
    }
  } else {
    l.sel = i;
  }
  ShowItem(hwnd, l, i);
  Redraw(hwnd);
  bool changed = oldSel != l.sel;
  for (int k = 0; k < Count(l) && !changed; ++k) changed = before[static_cast<std::size_t>(k)] != l.items[static_cast<std::size_t>(k)].selected;
  if (changed) Notify(hwnd, LBN_SELCHANGE);
}

void Key(HWND hwnd, List& l, UINT vk) {
  DWORD style = Style(hwnd);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (style & LBS_WANTKEYBOARDINPUT) {
    LRESULT r = user::Send32(NotifyTarget(hwnd), WM_VKEYTOITEM, MAKELONG(vk, l.caret), hwnd);
    if (r == -2) return;
    if (r >= 0) {
      UserMove(hwnd, l, static_cast<int>(r), false, false, false);
      return;
    }
  }
  int page = PageItems(hwnd, l), rows = (style & LBS_MULTICOLUMN) ? Rows(hwnd, l) : 1;
  int to;
  switch (vk) {
    case VK_UP: to = l.caret - 1; break;
    case VK_DOWN: to = l.caret + 1; break;
    case VK_LEFT: to = l.caret - rows; break;
    case VK_RIGHT: to = l.caret + rows; break;
    case VK_PRIOR: to = l.caret - page + 1; break;
    case VK_NEXT: to = l.caret + page - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(l) - 1; break;
    case VK_SPACE:
      if (Multiple(style) || (Extended(style) && ctrl)) UserMove(hwnd, l, l.caret, false, true, true);
      return;
    default:
      return;
  }
  // In a multiple-selection list the keys move only the focus.
  if (Multiple(style)) {
    l.caret = std::clamp(to, 0, std::max(0, Count(l) - 1));
    ShowItem(hwnd, l, l.caret);
    Redraw(hwnd);
    return;
  }
  if (Extended(style) && ctrl && !shift) {
    l.caret = std::clamp(to, 0, std::max(0, Count(l) - 1));
    Redraw(hwnd);
    return;
  }
  UserMove(hwnd, l, to, shift, false, false);
}

void Char(HWND hwnd, List& l, unsigned char c) {
  DWORD style = Style(hwnd);
  if (!HasStrings(style)) {
    if (!(style & LBS_WANTKEYBOARDINPUT)) return;
    LRESULT r = user::Send32(NotifyTarget(hwnd), WM_CHARTOITEM, MAKELONG(c, l.caret), hwnd);
    if (r >= 0) UserMove(hwnd, l, static_cast<int>(r), false, false, false);
    return;
  }
  if (c < 0x20) return;
  char s[2] = {static_cast<char>(c), 0};
  int i = Find(hwnd, l, l.caret, s, false);
  if (i >= 0) UserMove(hwnd, l, i, false, false, false);
}

void Mouse(HWND hwnd, List& l, LPARAM lp, bool down, UINT keys) {
  int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp)));
  int y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp)));
  RECT c = Client(hwnd);
  int i;
  if (y < 0) i = l.top - 1;
  else if (y >= c.bottom && !(Style(hwnd) & LBS_MULTICOLUMN)) i = l.top + PageItems(hwnd, l);
  else i = ItemAt(hwnd, l, x, y);
  if (i < 0 || i >= Count(l)) {
    if (!down || Count(l) == 0) return;
    i = std::clamp(i, 0, Count(l) - 1);
  }
  DWORD style = Style(hwnd);
  if (down) {
    UserMove(hwnd, l, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, Multiple(style) || (keys & MK_CONTROL));
  } else if (i != l.caret && !Multiple(style)) {
    UserMove(hwnd, l, i, Extended(style), false, false);
  }
}

void Measure(HWND hwnd, List& l) { l.itemHeight = std::max<int>(1, FontMetrics(hwnd, l.font).tmHeight); }

LRESULT ListProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    DWORD s = reinterpret_cast<const CREATESTRUCT*>(lp)->style;
    List* made = All().Make(hwnd);
    made->vbar = (s & WS_VSCROLL) != 0;
    made->hbar = (s & WS_HSCROLL) != 0;
  }
  List* lst = All().Get(hwnd);
  if (!lst) return w32::DefWindowProc(hwnd, msg, w, lp);
  List& l = *lst;
  DWORD style = Style(hwnd);
  switch (msg) {
    case WM_CREATE: {
      Measure(hwnd, l);
      if (style & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT m{ODT_LISTBOX, Id(hwnd), 0, static_cast<UINT>(Client(hwnd).right),
                            static_cast<UINT>(l.itemHeight), 0};
        user::Send32(NotifyTarget(hwnd), WM_MEASUREITEM, Id(hwnd), reinterpret_cast<LPARAM>(&m));
        l.itemHeight = std::max<int>(1, m.itemHeight);
      }
      if (!(style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE))) {
        RECT c = Client(hwnd), wr;
        GetWindowRect(hwnd, &wr);
        int extra = c.bottom % l.itemHeight;
        if (extra && c.bottom > l.itemHeight)
          SetWindowPos(hwnd, 0, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_NCDESTROY:
      All().Drop(hwnd);
      return w32::DefWindowProc(hwnd, msg, w, lp);
    case WM_DESTROY:
      for (int i = 0; i < Count(l); ++i) DeleteNotice(hwnd, l, i);
      l.items.clear();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, l);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      l.font = static_cast<HFONT>(w);
      if (!OwnerDraw(style)) Measure(hwnd, l);
      if (LOWORD(static_cast<DWORD>(lp))) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return l.font;
    case WM_SETREDRAW:
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(w ? style & ~LBS_NOREDRAW : style | LBS_NOREDRAW));
      if (w) Redraw(hwnd);
      return 0;
    case WM_SIZE:
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_SETFOCUS:
      l.focus = true;
      Redraw(hwnd);
      Notify(hwnd, LBN_SETFOCUS, true);
      return 0;
    case WM_KILLFOCUS:
      l.focus = false;
      if (l.tracking) ReleaseCapture();
      l.tracking = false;
      Redraw(hwnd);
      Notify(hwnd, LBN_KILLFOCUS, true);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      l.tracking = true;
      SetCapture(hwnd);
      Mouse(hwnd, l, lp, true, static_cast<UINT>(w));
      return 0;
    case WM_MOUSEMOVE:
      if (l.tracking) Mouse(hwnd, l, lp, false, static_cast<UINT>(w));
      return 0;
    case WM_LBUTTONUP:
      if (l.tracking) {
        l.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      Mouse(hwnd, l, lp, true, static_cast<UINT>(w));
      Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, l, static_cast<UINT>(w));
      return 0;
    case WM_CHAR:
      Char(hwnd, l, static_cast<unsigned char>(w));
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      bool sideways = msg == WM_HSCROLL && !(style & LBS_MULTICOLUMN);
      int& at = sideways ? l.xOffset : l.top;
      int step = sideways ? std::max<int>(1, FontMetrics(hwnd, l.font).tmAveCharWidth)
                 : (style & LBS_MULTICOLUMN) ? Rows(hwnd, l) : 1;
      int page = sideways ? Client(hwnd).right : PageItems(hwnd, l);
      int pos = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(w)));
      switch (LOWORD(static_cast<DWORD>(w))) {
        case SB_LINEUP: at -= step; break;
        case SB_LINEDOWN: at += step; break;
        case SB_PAGEUP: at -= page; break;
        case SB_PAGEDOWN: at += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: at = sideways ? pos : pos * step; break;
        case SB_TOP: at = 0; break;
        case SB_BOTTOM: at = sideways ? LastOffset(hwnd, l) : LastTop(hwnd, l); break;
        default: return 0;
      }
      Redraw(hwnd);
      return 0;
    }
    case w32::LB_ADDSTRING:
      return Insert(hwnd, l, -1, lp, true);
    case w32::LB_INSERTSTRING:
      return Insert(hwnd, l, Index(w), lp, false);
    case w32::LB_DELETESTRING:
      return Delete(hwnd, l, Index(w));
    case w32::LB_RESETCONTENT:
      Reset(hwnd, l);
      return 0;
    case w32::LB_SETSEL: {
      if (!AnyMulti(style)) return LB_ERR;
      int i = static_cast<int>(static_cast<std::int16_t>(lp));
      if (i == -1) SelectRange(l, 0, Count(l) - 1, w != 0);
      else if (i < 0 || i >= Count(l)) return LB_ERR;
      else l.items[static_cast<std::size_t>(i)].selected = w != 0, l.caret = i;
      Redraw(hwnd);
      return 0;
    }
    case w32::LB_SETCURSEL: {
      if (AnyMulti(style)) return LB_ERR;
      int i = Index(w);
      l.sel = i >= 0 && i < Count(l) ? i : -1;
      if (l.sel >= 0) {
        l.caret = l.sel;
        ShowItem(hwnd, l, l.sel);
      }
      Redraw(hwnd);
      return l.sel >= 0 ? l.sel : LB_ERR;
    }
    case w32::LB_GETSEL: {
      int i = Index(w);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return Selected(hwnd, l, i) ? 1 : 0;
    }
    case w32::LB_GETCURSEL:
      if (AnyMulti(style)) return Count(l) ? l.caret : LB_ERR;
      return l.sel;
    case w32::LB_GETTEXT: {
      int i = Index(w);
      if (i < 0 || i >= Count(l) || !lp) return LB_ERR;
      const Item& it = l.items[static_cast<std::size_t>(i)];
      if (!HasStrings(style)) {
        std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      std::memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case w32::LB_GETTEXTLEN: {
      int i = Index(w);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return HasStrings(style) ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(i)].text.size())
                               : static_cast<LRESULT>(sizeof(DWORD));
    }
    case w32::LB_GETCOUNT:
      return Count(l);
    case w32::LB_SELECTSTRING: {
      int i = Find(hwnd, l, Index(w), reinterpret_cast<const char*>(lp), false);
      if (i < 0) return LB_ERR;
      if (AnyMulti(style)) SelectOnly(l, i), l.caret = i;
      else l.sel = l.caret = i;
      ShowItem(hwnd, l, i);
      Redraw(hwnd);
      return i;
    }
    case w32::LB_FINDSTRING:
      return Find(hwnd, l, Index(w), reinterpret_cast<const char*>(lp), false);
    case w32::LB_FINDSTRINGEXACT:
      return Find(hwnd, l, Index(w), reinterpret_cast<const char*>(lp), true);
    case w32::LB_GETTOPINDEX:
      return l.top;
    case w32::LB_SETTOPINDEX: {
      int i = Index(w);
      if (i < 0 || i >= std::max(1, Count(l))) return LB_ERR;
      l.top = (style & LBS_MULTICOLUMN) ? i / Rows(hwnd, l) * Rows(hwnd, l) : i;
      Redraw(hwnd);
      return 0;
    }
    case w32::LB_GETSELCOUNT: {
      if (!AnyMulti(style)) return LB_ERR;
      return std::count_if(l.items.begin(), l.items.end(), [](const Item& it) { return it.selected; });
    }
    case w32::LB_GETSELITEMS: {
      if (!AnyMulti(style)) return LB_ERR;
      auto* out = reinterpret_cast<std::int16_t*>(lp);
      int n = 0, max = Index(w);
      for (int i = 0; i < Count(l) && n < max; ++i)
        if (l.items[static_cast<std::size_t>(i)].selected) out[n++] = static_cast<std::int16_t>(i);
      return n;
    }
    case w32::LB_SETHORIZONTALEXTENT:
      l.extent = std::max(0, Index(w));
      Redraw(hwnd);
      return 0;
    case w32::LB_SETCOLUMNWIDTH:
      l.columnWidth = Index(w);
      Redraw(hwnd);
      return 0;
    case w32::LB_GETITEMRECT: {
      int i = Index(w);
      if ((i < 0 || i >= Count(l)) && !(i == 0 && Count(l) == 0)) return LB_ERR;
      if (lp) *reinterpret_cast<RECT*>(lp) = ItemRect(hwnd, l, i);
      return 1;
    }
    case w32::LB_GETITEMDATA: {
      int i = Index(w);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      return static_cast<LRESULT>(l.items[static_cast<std::size_t>(i)].data);
    }
    case w32::LB_SETITEMDATA: {
      int i = Index(w);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      l.items[static_cast<std::size_t>(i)].data = static_cast<DWORD>(lp);
      return 0;
    }
    case w32::LB_SELITEMRANGE:
      if (!AnyMulti(style)) return LB_ERR;
      SelectRange(l, LOWORD(static_cast<DWORD>(lp)), HIWORD(static_cast<DWORD>(lp)), w != 0);
      Redraw(hwnd);
      return 0;
    case w32::LB_SETCARETINDEX: {
      int i = Index(w);
      if (i < 0 || i >= Count(l)) return LB_ERR;
      l.caret = i;
      ShowItem(hwnd, l, i);
      Redraw(hwnd);
      return 0;
    }
    case w32::LB_GETCARETINDEX:
      return l.caret;
    case w32::LB_SETITEMHEIGHT: {
      int h = LOWORD(static_cast<DWORD>(lp));
      if (h <= 0 || h > 255) return LB_ERR;
      if (style & LBS_OWNERDRAWVARIABLE) {
        int i = Index(w);
        if (i < 0 || i >= Count(l)) return LB_ERR;
        l.items[static_cast<std::size_t>(i)].height = h;
      } else {
        l.itemHeight = h;
      }
      Redraw(hwnd);
      return 0;
    }
    case w32::LB_GETITEMHEIGHT:
      return ItemHeight(hwnd, l, (style & LBS_OWNERDRAWVARIABLE) ? Index(w) : 0);
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, lp);
}

}  // namespace

void RegisterListBox() { RegisterControl("LISTBOX", ListProc, user::ControlKind::list, CS_DBLCLKS); }

LRESULT CallListBox(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) { return ListProc(hwnd, msg, w, l); }

}  // namespace win::ctl
