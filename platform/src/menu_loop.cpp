// The menu loop and the drawing of menus (see menu_loop.h).
#include "menu_loop.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "menu_model.h"
#include "nonclient.h"
#include "region.h"
#include "window_dc.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/task.h"
#include "win/text.h"
#include "win/window.h"

namespace win::menu {
namespace {

// Runs menus as a modal loop and draws them. A tracking function builds a Loop with its first
// Level, then Run pulls messages from the queue and turns them into OnMouse, OnKey and OnChar
// calls. Those change the stack of levels through Select, Open and CloseFrom, or record a command
// through Choose, which Run posts to the owner once the levels are closed. Hit testing and drawing
// share the rectangles made by PopupLayout and BarLayout. The popup window procedure has no data
// of its own: it finds its level through g_loop, which is set only while Run is active.
constexpr int kMargin = 16;  // left of a popup item's text (the check mark's place) and right of it
constexpr int kBarPad = 8;   // each side of a menu bar item's text

// One open menu on the stack. The item rectangles are laid out once, when the level is made, and
// stay relative to `origin`, so Hit subtracts the origin while Paint uses them directly in the
// popup's window.
struct Level {
  HMENU menu = 0;
  bool bar = false;
  // Stays 0 for a menu bar, which lies in the owner's frame; Paint, CloseFrom and Hit test it
  // before using it.
  HWND window = 0;          // popups
  POINT origin{0, 0};       // screen place of the level's (0, 0)
  std::vector<RECT> items;  // level coordinates
  // Index into both the menu's items and `items`; -1 means nothing is highlighted.
  int selected = -1;
};

struct Loop {
  HWND owner = 0;
  bool system = false;  // the system menu: its command goes as WM_SYSCOMMAND
  // Level 0 is the bar or the lone popup and outlives the others; a level at d + 1 is the popup
  // opened from the selected item of level d. The callers of Run push level 0 first, since the key
  // handlers and Run index it without a check.
  std::vector<Level> levels;
  bool done = false;
  // Written by Choose. 0 doubles as "nothing chosen", so an item whose id is 0 posts no command.
  UINT chosen = 0;
  bool chosenSys = false;  // post WM_SYSCOMMAND
};

Loop* g_loop = nullptr;  // the running loop (its popups paint from it)

// The text before a tab, and the accelerator text after it.
void SplitTab(const std::string& text, std::string* left, std::string* right) {
  // "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab, find yields npos, and substr(0, npos)
  // is the whole text.
  std::size_t tab = text.find('\t');
  *left = text.substr(0, tab);
  *right = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measures the text as it is shown: a '&' is dropped and the character after it kept, so "&File"
// is measured as "File" and "A && B" as "A & B". A '&' at the very end has nothing to mark and
// counts as itself.
int TextWidth(HDC dc, const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return LOWORD(GetTextExtent(dc, shown.c_str(), static_cast<int>(shown.size())));
}

// A DC to measure with, the system font selected.
struct MeasureDC {
  // Must stay declared before `old`: members are initialised in order of declaration, and `old`
  // selects into this DC.
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ~MeasureDC() {
    // The stock font goes out of the DC before the DC is deleted, the reverse of how they were set
    // up.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
};

// Decides what the highlight may rest on. Greyed and disabled items pass here but fail Choosable,
// so they can be highlighted without being carried out.
bool Selectable(const Item& it) { return !(it.flags & MF_SEPARATOR); }
bool Choosable(const Item& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The mnemonic of an item: the character after '&', lower case; 0 when none.
char Mnemonic(const Item& it) {
  for (std::size_t i = 0; i + 1 < it.text.size(); ++i) {
    if (it.text[i] == '&') {
      // "&&" is a literal ampersand, so both characters are skipped. In "Save && E&xit" the search
      // passes the pair and returns 'x'.
      if (it.text[i + 1] == '&') {
        ++i;
        continue;
      }
      return static_cast<char>(std::tolower(static_cast<unsigned char>(it.text[i + 1])));
    }
  }
  return 0;
}

// Fills the whole rectangle before drawing, so a repaint with another `selected` leaves nothing of
// the old highlight. This also lets the popup window skip background erasing.
void DrawItem(HDC dc, const Item& it, RECT r, bool selected, bool bar) {
  const bool grey = it.flags & (MF_GRAYED | MF_DISABLED);
  HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  FillRect(dc, &r, back);
  DeleteObject(back);
  if (it.flags & MF_SEPARATOR) {
    HPEN pen = CreatePen(0, 1, GetSysColor(COLOR_MENUTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    const int y = (r.top + r.bottom) / 2;
    MoveTo(dc, r.left, y);
    LineTo(dc, r.right, y);
    SelectObject(dc, old);
    DeleteObject(pen);
    return;
  }
  // Grey wins over selected: a greyed item under the highlight keeps the grey ink on the highlight
  // colour.
  const COLORREF ink = GetSysColor(grey ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  SetTextColor(dc, ink);
  SetBkMode(dc, 1);  // TRANSPARENT
  std::string left;
  std::string right;
  SplitTab(it.text, &left, &right);
  RECT t = r;
  // The same paddings that PopupLayout and BarLayout add to the width. Changing one side alone
  // would clip the text or shift it.
  t.left = static_cast<std::int16_t>(t.left + (bar ? kBarPad : kMargin));
  t.right = static_cast<std::int16_t>(t.right - (bar ? kBarPad : kMargin));
  DrawText(dc, left.c_str(), static_cast<int>(left.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  // The accelerator is drawn in the same rectangle, aligned right; PopupLayout has reserved a
  // column for it, so the two texts do not meet.
  if (!right.empty()) DrawText(dc, right.c_str(), static_cast<int>(right.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  if ((it.flags & MF_CHECKED) && !bar) {  // a check mark in the left margin
    HPEN pen = CreatePen(0, 1, ink);
    HGDIOBJ old = SelectObject(dc, pen);
    const int x = r.left + 4;
    const int y = (r.top + r.bottom) / 2;
    // Two passes one pixel apart thicken the mark. It spans x + 0 to x + 9 from an inset of 4, so
    // it ends at 13, inside the 16 pixels of kMargin.
    for (int d = 0; d < 2; ++d) {
      MoveTo(dc, x, y + d);
      LineTo(dc, x + 3, y + 3 + d);
      LineTo(dc, x + 9, y - 3 + d);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Draws a popup level. Popup menus stand above every other window, so their
// DC holds to their own rectangle of the screen.
void Paint(const Level& level) {
  // Levels without a window, such as the bar, are not drawn here.
  if (!level.window) return;
  RECT wr;
  GetWindowRect(level.window, &wr);
  HDC dc = gdi::CreateWindowDC(level.window, {wr.left, wr.top}, gfx::Region(gfx::ToRect32(wr)));
  if (!dc) return;
  RECT all{0, 0, static_cast<std::int16_t>(wr.right - wr.left), static_cast<std::int16_t>(wr.bottom - wr.top)};
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  // The frame takes the outermost pixel on each side. PopupLayout starts items at (1, 1) and adds
  // one pixel after them, so the item backgrounds do not cover it.
  FrameRect(dc, &all, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const Menu* m = Of(level.menu);
  // Stops at the shorter of the two lists, so a menu whose item count no longer matches the
  // rectangles laid out for it is not read past either end.
  for (std::size_t i = 0; m && i < m->items.size() && i < level.items.size(); ++i) {
    DrawItem(dc, m->items[i], level.items[i], static_cast<int>(i) == level.selected, false);
  }
  SelectObject(dc, old);
  gdi::DeleteWindowDC(dc);
}

// BeginPaint and EndPaint are there to validate the window, while the drawing goes through the DC
// that Paint makes. Without them WM_PAINT would keep coming back.
LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    // The conditional yields a temporary copy of the levels, or an empty list when no loop runs,
    // in which case nothing is drawn.
    for (const Level& l : g_loop ? g_loop->levels : std::vector<Level>{}) {
      if (l.window == hwnd) Paint(l);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  // Nonzero says the background is done; DrawItem fills it, so erasing first would only flicker.
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers the class on first use. A failed registration leaves the flag false, so the next call
// tries again.
const char* PopupClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PopupProc;
    wc.hInstance = GetModuleHandle("USER");
    wc.lpszClassName = "#32768";
    registered = RegisterClass(&wc) != 0;
  }
  return "#32768";
}

void Redraw(const Level& l) { Paint(l); }

// Moves the highlight of one level and tells the owner. Deeper levels are left open, so callers
// that move away from an open popup call CloseFrom or Open as well.
void Select(Loop& loop, std::size_t depth, int index) {
  Level& l = loop.levels[depth];
  // Returning early keeps repeated mouse moves over one item from redrawing it and sending
  // WM_MENUSELECT again.
  if (l.selected == index) return;
  l.selected = index;
  Redraw(l);
  const Menu* m = Of(l.menu);
  if (index >= 0 && m && static_cast<std::size_t>(index) < m->items.size()) {
    const Item& it = m->items[static_cast<std::size_t>(index)];
    UINT flags = it.flags | (it.popup ? MF_POPUP : 0);
    // An item with a popup is reported by the popup's handle plus MF_POPUP, a command by its id.
    // Index -1 clears the highlight and sends nothing.
    SendMessage(loop.owner, WM_MENUSELECT, static_cast<WPARAM>(it.popup ? it.popup : it.id),
                MAKELONG(static_cast<WORD>(flags), l.menu));
  }
}

// Closes the levels deeper than `depth`.
void CloseFrom(Loop& loop, std::size_t depth) {
  // Destroys from the deepest level up and keeps levels 0 to `depth`. With three levels open,
  // depth 0 destroys level 2, then level 1; with only level `depth` open it does nothing.
  while (loop.levels.size() > depth + 1) {
    if (loop.levels.back().window) DestroyWindow(loop.levels.back().window);
    loop.levels.pop_back();
  }
}

// Opens the popup of the selected item of level `depth`, below a bar item or
// right of a popup item; false when that item has no popup.
bool Open(Loop& loop, std::size_t depth, bool selectFirst) {
  // Popups already open below this level go first, so that the new one is pushed at exactly depth
  // + 1.
  CloseFrom(loop, depth);
  Level& from = loop.levels[depth];
  const Menu* m = Of(from.menu);
  if (!m || from.selected < 0) return false;
  const Item& it = m->items[static_cast<std::size_t>(from.selected)];
  if (!it.popup || (it.flags & (MF_GRAYED | MF_DISABLED))) return false;
  // Sent before PopupLayout measures the popup, so items the owner adds, greys or checks in its
  // handler are counted in the layout.
  SendMessage(loop.owner, WM_INITMENUPOPUP, it.popup, MAKELONG(static_cast<WORD>(from.selected), 0));
  const RECT& r = from.items[static_cast<std::size_t>(from.selected)];
  POINT at = from.bar ? POINT{static_cast<std::int16_t>(from.origin.x + r.left), static_cast<std::int16_t>(from.origin.y + r.bottom)}
                      : POINT{static_cast<std::int16_t>(from.origin.x + r.right), static_cast<std::int16_t>(from.origin.y + r.top)};
  Level l;
  l.menu = it.popup;
  SIZE size;
  l.items = PopupLayout(l.menu, &size);
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  // Pulls the popup back onto the screen. On a 640 wide screen a popup 200 wide wanted at 500
  // moves to 440. The max with 0 keeps the upper bound from falling below the lower one, which
  // std::clamp does not allow, when the popup is larger than the screen.
  at.x = static_cast<std::int16_t>(std::clamp<int>(at.x, 0, std::max(0, sw - size.cx)));
  at.y = static_cast<std::int16_t>(std::clamp<int>(at.y, 0, std::max(0, sh - size.cy)));
  l.origin = at;
  l.window = CreateWindowEx(WS_EX_TOPMOST, PopupClass(), "", WS_POPUP, at.x, at.y, size.cx, size.cy, 0, 0,
                            GetModuleHandle("USER"), nullptr);
  // Pushed before the window is shown, because PopupProc paints only windows it finds among the
  // levels. The push may move the vector's storage, so `from` must not be used after it.
  loop.levels.push_back(l);
  // Shown without activation, so the owner keeps its active state while its menu is open.
  ShowWindow(l.window, SW_SHOWNOACTIVATE);
  UpdateWindow(l.window);
  // Keyboard opening highlights the first item that is not a separator; mouse opening leaves the
  // popup without a highlight.
  if (selectFirst) {
    const Menu* sub = Of(l.menu);
    for (std::size_t i = 0; sub && i < sub->items.size(); ++i) {
      if (Selectable(sub->items[i])) {
        Select(loop, loop.levels.size() - 1, static_cast<int>(i));
        break;
      }
    }
  }
  return true;
}

// Only records the choice and ends the loop; Run posts the command later. Separators, greyed or
// disabled items and items with popups are ignored, and the menu stays open.
void Choose(Loop& loop, const Item& it) {
  if (!Choosable(it) || it.popup) return;
  loop.chosen = it.id;
  loop.chosenSys = loop.system;
  loop.done = true;
}

// The level and item under a screen point; false when outside every level.
bool Hit(const Loop& loop, POINT pt, std::size_t* depth, int* index) {
  // Searches from the deepest level, so where popups overlap the one on top wins. Right and bottom
  // edges are exclusive, so neighbouring items share no pixel.
  for (std::size_t d = loop.levels.size(); d-- > 0;) {
    const Level& l = loop.levels[d];
    for (std::size_t i = 0; i < l.items.size(); ++i) {
      const RECT& r = l.items[i];
      const int x = pt.x - l.origin.x;
      const int y = pt.y - l.origin.y;
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        *depth = d;
        *index = static_cast<int>(i);
        return true;
      }
    }
    // The popup's frame belongs to no item but still counts as inside, with index -1, so a press
    // there does not end the loop. A bar has no window, so a press on its empty part is outside.
    if (l.window) {
      RECT w;
      GetWindowRect(l.window, &w);
      if (pt.x >= w.left && pt.x < w.right && pt.y >= w.top && pt.y < w.bottom) {
        *depth = d;
        *index = -1;
        return true;
      }
    }
  }
  return false;
}

void OnMouse(Loop& loop, UINT msg, POINT pt) {
  std::size_t depth = 0;
  int index = -1;
  const bool inside = Hit(loop, pt, &depth, &index);
  if (!inside) {
    // A press outside the levels cancels the menu with nothing chosen; moves and releases there
    // change nothing.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) loop.done = true;
    return;
  }
  if (index < 0) return;
  const Menu* m = Of(loop.levels[depth].menu);
  const Item& it = m->items[static_cast<std::size_t>(index)];
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN) {
    if (!Selectable(it)) return;
    const bool changed = loop.levels[depth].selected != index;
    // A move acts only on a new item, while a press acts even on the one already selected, so it
    // can open a popup that is selected but closed.
    if (changed || msg == WM_LBUTTONDOWN) {
      Select(loop, depth, index);
      if (it.popup) Open(loop, depth, false);
      else CloseFrom(loop, depth);
    }
  } else if (msg == WM_LBUTTONUP && !it.popup) {
    Choose(loop, it);
  }
}

// The next selectable item from `from` in a direction, wrapping; -1 when none.
int Step(const Menu& m, int from, int dir) {
  // With no items the loop body never runs, which also avoids a remainder by zero.
  const int n = static_cast<int>(m.items.size());
  for (int k = 1; k <= n; ++k) {
    // Adding 2n keeps the sum from going negative before the last remainder. With n = 5, going
    // down from 4 gives (4 + 1 + 10) % 5 = 0, and going up from 0 gives (0 - 1 + 10) % 5 = 4. With
    // nothing selected, down starts at the first item and up at the last.
    int i = ((from < 0 ? (dir > 0 ? -1 : 0) : from) + dir * k % n + n * 2) % n;
    if (Selectable(m.items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

// Keys act on the deepest open level. IsMenuKey must list the same keys as this switch, or a key
// would be translated to a character instead of arriving here.
void OnKey(Loop& loop, UINT vk) {
  const std::size_t top = loop.levels.size() - 1;
  Level& l = loop.levels[top];
  const Menu* m = Of(l.menu);
  if (!m) return;
  const bool barTop = l.bar;
  switch (vk) {
    case VK_ESCAPE:
      if (top == 0) {
        loop.done = true;
      } else {
        // Closes one level only; at the first level Escape ends the whole loop.
        CloseFrom(loop, top - 1);
      }
      return;
    case VK_MENU:
    case VK_F10:
      loop.done = true;
      return;
    case VK_UP:
    case VK_DOWN:
      if (barTop) {
        if (vk == VK_DOWN) Open(loop, top, true);
      } else {
        Select(loop, top, Step(*m, l.selected, vk == VK_DOWN ? 1 : -1));
      }
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      // Right enters a submenu when the selected item has one; otherwise it falls through to
      // moving along the bar.
      if (!barTop && vk == VK_RIGHT && l.selected >= 0 && m->items[static_cast<std::size_t>(l.selected)].popup) {
        Open(loop, top, true);
        return;
      }
      // With a bar at level 0, level 1 is the bar item's own popup, where Left moves to the
      // neighbouring bar item. Only deeper popups step back to their parent.
      if (!barTop && vk == VK_LEFT && top > 1) {
        CloseFrom(loop, top - 1);
        return;
      }
      if (!loop.levels[0].bar) return;
      const Menu* bar = Of(loop.levels[0].menu);
      // Must be read before CloseFrom, which removes the very levels it tests. It carries the open
      // state over: if a popup was open, the neighbouring item's popup opens too.
      const bool wasOpen = loop.levels.size() > 1;
      CloseFrom(loop, 0);
      Select(loop, 0, Step(*bar, loop.levels[0].selected, vk == VK_RIGHT ? 1 : -1));
      if (wasOpen) Open(loop, 0, true);
      return;
    }
    case VK_RETURN:
      if (l.selected < 0) return;
      if (m->items[static_cast<std::size_t>(l.selected)].popup) Open(loop, top, true);
      else Choose(loop, m->items[static_cast<std::size_t>(l.selected)]);
      return;
    default:
      return;
  }
}

void OnChar(Loop& loop, BYTE ch) {
  // Control characters, such as those of Tab and Backspace, are no mnemonics and pass without a
  // beep.
  if (ch < 0x20) return;
  const std::size_t top = loop.levels.size() - 1;
  Level& l = loop.levels[top];
  const Menu* m = Of(l.menu);
  if (!m) return;
  const char want = static_cast<char>(std::tolower(ch));
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    // Mnemonic gives 0 for an item without one, so the test of `want` keeps a zero from matching.
    // When two items share a letter, the first is taken.
    if (Mnemonic(m->items[i]) != want || !want) continue;
    Select(loop, top, static_cast<int>(i));
    if (m->items[i].popup) Open(loop, top, true);
    else Choose(loop, m->items[i]);
    return;
  }
  // No item matches, so the owner decides. A high word of 2 takes the item at the index in the low
  // word, checked against the item count; 1 ends the loop; anything else beeps.
  LRESULT r = SendMessage(loop.owner, WM_MENUCHAR, ch, MAKELONG(static_cast<WORD>(l.bar ? 0 : MF_POPUP), l.menu));
  const WORD action = HIWORD(static_cast<DWORD>(r));
  const WORD index = LOWORD(static_cast<DWORD>(r));
  if (action == 2 && index < m->items.size()) {
    Select(loop, top, index);
    if (m->items[index].popup) Open(loop, top, true);
    else Choose(loop, m->items[index]);
  } else if (action == 1) {
    loop.done = true;
  } else {
    MessageBeep(0);
  }
}

bool IsMenuKey(UINT vk) {
  switch (vk) {
    case VK_ESCAPE: case VK_MENU: case VK_F10: case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_RETURN:
      return true;
    default:
      return false;
  }
}

// Runs the loop until it is done; returns the command chosen, 0 for none.
UINT Run(Loop& loop, HWND capture) {
  // Kept and put back at the end, so a loop started from a message handler of this one does not
  // leave g_loop pointing at a finished Loop.
  Loop* outer = g_loop;
  g_loop = &loop;
  // With the capture held, presses outside the menu also arrive here, which is how OnMouse sees
  // them and ends the loop.
  SetCapture(capture);
  // The event handled before Run may already have set `done`; the body is then skipped, but the
  // cleanup and closing messages below still run.
  while (!loop.done) {
    MSG m;
    if (!GetMessage(&m, 0, 0, 0)) {
      // GetMessage gives 0 for WM_QUIT and takes it off the queue. It is posted again so that the
      // program's own message loop also sees it and ends.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    switch (m.message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_LBUTTONDBLCLK: {
        // The halves are signed: under capture a point left of the window has a negative x, so
        // 0xFFF6 must read as -10 and not 65526. ClientToScreen then gives the screen point that
        // Hit expects.
        POINT pt{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(m.lParam))),
                 static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(m.lParam)))};
        ClientToScreen(m.hwnd, &pt);
        // The second press of a quick pair arrives as a double click; it is treated as a plain
        // press so it is not lost.
        OnMouse(loop, m.message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : m.message, pt);
        break;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Keys that move in the menu are the loop's; the others type mnemonics.
        if (IsMenuKey(m.wParam)) OnKey(loop, m.wParam);
        else TranslateMessage(&m);
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        OnChar(loop, static_cast<BYTE>(m.wParam));
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      // Key releases and frame mouse moves are dropped, so the windows below do not react to them
      // while the menu is open.
      case WM_NCMOUSEMOVE:
        break;
      default:
        // Painting, timers and the like still reach their windows.
        DispatchMessage(&m);
        break;
    }
  }
  CloseFrom(loop, 0);
  if (loop.levels[0].window) DestroyWindow(loop.levels[0].window);
  ReleaseCapture();
  g_loop = outer;
  // A flags word of 0xFFFF with a null menu tells the owner that the menu has closed.
  SendMessage(loop.owner, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
  SendMessage(loop.owner, WM_EXITMENULOOP, 0, 0);
  if (loop.chosen) {
    // Posted, not sent, and after the popups are gone, so the owner runs the command outside the
    // menu loop.
    PostMessage(loop.owner, loop.chosenSys ? WM_SYSCOMMAND : WM_COMMAND, loop.chosen, 0);
  }
  return loop.chosen;
}

}  // namespace

// Two passes: the first finds the widest label and accelerator, the second stacks the rows. With a
// label 40 wide, an accelerator 50 wide and rows of 20, the width is 16 + 40 + (50 + 16) + 16 =
// 138. Item, separator, item take y 1 to 21, 21 to 31 and 31 to 51, so the size is 140 by 52 with
// the frame.
std::vector<RECT> PopupLayout(HMENU h, SIZE* size) {
  std::vector<RECT> out;
  const Menu* m = Of(h);
  MeasureDC measure;
  const int row = GetSystemMetrics(SM_CYMENU);
  int widest = 0;
  int accel = 0;
  for (const Item& it : m ? m->items : std::vector<Item>{}) {
    std::string left;
    std::string right;
    SplitTab(it.text, &left, &right);
    widest = std::max(widest, TextWidth(measure.dc, left));
    // The extra margin is the gap between the columns. The two maxima may come from different
    // items, so a long label never runs into another row's accelerator.
    if (!right.empty()) accel = std::max(accel, TextWidth(measure.dc, right) + kMargin);
  }
  const int width = kMargin + widest + accel + kMargin;
  int y = 1;
  for (const Item& it : m ? m->items : std::vector<Item>{}) {
    const int h = (it.flags & MF_SEPARATOR) ? row / 2 : row;
    out.push_back({1, static_cast<std::int16_t>(y), static_cast<std::int16_t>(1 + width), static_cast<std::int16_t>(y + h)});
    y += h;
  }
  if (size) *size = {static_cast<std::int16_t>(width + 2), static_cast<std::int16_t>(y + 1)};
  return out;
}

std::vector<RECT> BarLayout(HMENU h, int width) {
  std::vector<RECT> out;
  const Menu* m = Of(h);
  MeasureDC measure;
  const int row = GetSystemMetrics(SM_CYMENU);
  int x = 0;
  for (const Item& it : m ? m->items : std::vector<Item>{}) {
    const int w = TextWidth(measure.dc, it.text) + 2 * kBarPad;
    // The right edge is cut at the bar's width while x keeps growing. An item wholly past the end
    // gets an empty span, which Hit cannot match.
    out.push_back({static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(std::min(x + w, width)),
                   static_cast<std::int16_t>(row)});
    x += w;
  }
  // A help item and those after it stand at the right end.
  for (std::size_t i = 0; m && i < m->items.size(); ++i) {
    if (!(m->items[i].flags & MF_HELP)) continue;
    // Uses the space left over. Three items 50 wide in a bar of 300 end at x = 150, so a help item
    // last in line moves by 150 to 250 to 300. In a full bar the shift is 0.
    const int shift = std::max(0, width - x);
    for (std::size_t k = i; k < out.size(); ++k) {
      out[k].left = static_cast<std::int16_t>(out[k].left + shift);
      out[k].right = static_cast<std::int16_t>(out[k].right + shift);
    }
    // The items after the first help item have moved with it; a second pass would move them twice.
    break;
  }
  return out;
}

void DrawBar(HDC dc, HMENU h, const RECT& bar, int selected) {
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(dc, &bar, back);
  DeleteObject(back);
  const Menu* m = Of(h);
  if (!m) return;
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  // Recomputed from the bar's width on each draw. TrackBar uses the same function, so what is
  // drawn and what is hit agree.
  std::vector<RECT> items = BarLayout(h, bar.right - bar.left);
  for (std::size_t i = 0; i < items.size(); ++i) {
    RECT r{static_cast<std::int16_t>(bar.left + items[i].left), static_cast<std::int16_t>(bar.top + items[i].top),
           static_cast<std::int16_t>(bar.left + items[i].right), static_cast<std::int16_t>(bar.top + items[i].bottom)};
    DrawItem(dc, m->items[i], r, static_cast<int>(i) == selected, true);
  }
  SelectObject(dc, old);
}

// Sets up the bar as level 0, replays the event that started the menu, and leaves the rest to Run.
// Without a bar or items it returns 0 before sending any message.
UINT TrackBar(HWND window, UINT key, POINT pt) {
  HMENU bar = GetMenu(window);
  user::Wnd* w = user::W(window);
  if (!bar || !w || GetMenuItemCount(bar) <= 0) return 0;
  RECT wr;
  GetWindowRect(window, &wr);
  user::NcLayout n = user::Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  Loop loop;
  loop.owner = window;
  Level l;
  l.menu = bar;
  l.bar = true;
  // The layout is in window coordinates, so the window's screen corner is added to give the origin
  // Hit needs.
  l.origin = {static_cast<std::int16_t>(wr.left + n.menuBar.left), static_cast<std::int16_t>(wr.top + n.menuBar.top)};
  l.items = BarLayout(bar, n.menuBar.right - n.menuBar.left);
  loop.levels.push_back(l);
  SendMessage(window, WM_ENTERMENULOOP, 0, 0);
  SendMessage(window, WM_INITMENU, bar, 0);
  if (key == 0) {
    OnMouse(loop, WM_LBUTTONDOWN, pt);
  } else if (key == VK_MENU || key == VK_F10) {
    Select(loop, 0, 0);
  } else {
    OnChar(loop, static_cast<BYTE>(key));
  }
  return Run(loop, window);
}

namespace {

// A popup menu alone at a screen point; the command chosen, 0 for none, -1
// when it could not be shown.
long TrackAlone(HMENU h, UINT flags, int x, int y, HWND owner, bool system) {
  Loop loop;
  loop.owner = owner;
  loop.system = system;
  SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  // Sent before the layout, so the owner can still change the items that are about to be measured.
  SendMessage(owner, WM_INITMENUPOPUP, h, MAKELONG(0, system ? 1 : 0));
  Level l;
  l.menu = h;
  SIZE size;
  l.items = PopupLayout(h, &size);
  // `x` names the popup's centre or right edge under these flags. With x = 300 and a width of 140,
  // centring starts it at 230 and right alignment at 160.
  if (flags & TPM_CENTERALIGN) x -= size.cx / 2;
  else if (flags & TPM_RIGHTALIGN) x -= size.cx;
  x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - size.cx));
  y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - size.cy));
  l.origin = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  l.window = CreateWindowEx(WS_EX_TOPMOST, PopupClass(), "", WS_POPUP, x, y, size.cx, size.cy, 0, 0,
                            GetModuleHandle("USER"), nullptr);
  if (!l.window) {
    // Pairs the WM_ENTERMENULOOP already sent, as Run, which would otherwise end the loop for the
    // owner, is not reached.
    SendMessage(owner, WM_EXITMENULOOP, 1, 0);
    return -1;
  }
  loop.levels.push_back(l);
  ShowWindow(l.window, SW_SHOWNOACTIVATE);
  // Run has not set g_loop yet, so PopupProc could not find this level; the first drawing is done
  // directly.
  Paint(loop.levels.back());
  return Run(loop, l.window);
}

}  // namespace

UINT TrackSystemMenu(HWND window) {
  HMENU sys = GetSystemMenu(window, 0);
  user::Wnd* w = user::W(window);
  if (!sys || !w) return 0;
  RECT wr;
  GetWindowRect(window, &wr);
  user::NcLayout n = user::Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  // An empty box rectangle means the window has no system-menu box; the menu then opens at the
  // window's top left corner.
  const bool box = n.sysBox.right > n.sysBox.left;
  const long chosen = TrackAlone(sys, 0, wr.left + (box ? n.sysBox.left : 0), wr.top + (box ? n.sysBox.bottom : 0),
                                 window, true);
  // "Nothing chosen" and "could not be shown" both become 0 here.
  return chosen > 0 ? static_cast<UINT>(chosen) : 0;
}

}  // namespace win::menu

namespace win {

// Returns whether the menu could be shown, not whether something was chosen; the choice arrives as
// WM_COMMAND. The reserved number and the rectangle are ignored.
BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!menu::Of(h) || !IsWindow(owner)) return 0;
  return menu::TrackAlone(h, flags, x, y, owner, false) >= 0;
}

}  // namespace win
