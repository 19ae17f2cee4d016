// The menu loop: the menu bar and popup menus on the screen, driven by the
// mouse and the keyboard while the loop takes the task's messages itself.
//
// The loop keeps a stack of levels: the bar (when entered from it), then
// each popup open, innermost last, each with its selected item and its
// items' rectangles on the screen. A popup is a topmost window of the
// system's menu class ("#32768") that never takes the activation; the
// owner keeps the capture while the loop runs. The chosen command is posted
// to the owner as WM_COMMAND once the menus are closed.
#include <algorithm>
#include <cctype>
#include <string>

#include "user/menu_model.h"
#include "user/menuloop.h"
#include "user/nonclient.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/menuloop.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace win::user {
namespace {

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

struct Level {
  HMENU menu = 0;
  HWND wnd = 0;  // the popup's window; 0 for the bar
  int sel = -1;
  std::vector<RECT> items;  // screen coordinates
};

struct Loop {
  HWND owner = 0;
  bool bar = false;  // levels[0] is the menu bar
  std::vector<Level> levels;
  bool done = false;
  UINT chosen = 0;
  bool held = false;  // a mouse button is down
  bool system = false;  // the system menu: WM_SYSCOMMAND
  RECT sysBox{0, 0, 0, 0};  // its box on the screen, and when it opened:
  DWORD opened = 0;         // a second press there soon after closes the window
  DWORD now = 0;            // the time of the message in hand
};

Loop* g_loop = nullptr;

const menu::Item* ItemOf(const Level& l, int i) {
  const menu::Menu* m = menu::Of(l.menu);
  if (!m || i < 0 || i >= static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<std::size_t>(i)];
}

int Count(const Level& l) {
  const menu::Menu* m = menu::Of(l.menu);
  return m ? static_cast<int>(m->items.size()) : 0;
}

bool Selectable(const menu::Item* it) { return it && !(it->flags & MF_SEPARATOR); }

char Mnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

void Redraw(const Level& l) {
  if (!l.wnd) {
    if (Wnd* w = W(g_loop->owner)) DrawNonClient(w, w->active);
    return;
  }
  InvalidateRect(l.wnd, nullptr, 1);
  UpdateWindow(l.wnd);
}

void Select(std::size_t li, int i) {
  Level& l = g_loop->levels[li];
  if (l.sel == i) return;
  l.sel = i;
  Redraw(l);
  const menu::Item* it = ItemOf(l, i);
  if (!it) return;
  WORD flags = static_cast<WORD>((it->flags & ~MF_BYPOSITION) | MF_HILITE);
  WORD id = static_cast<WORD>((it->flags & MF_POPUP) ? it->popup : it->id);
  Send32(g_loop->owner, WM_MENUSELECT, MAKELONG(id, flags), l.menu);
}

void CloseTo(std::size_t keep) {
  auto& lv = g_loop->levels;
  while (lv.size() > keep) {
    if (lv.back().wnd) DestroyWindow(lv.back().wnd);
    lv.pop_back();
  }
}

LRESULT PopupProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l);

void PopupClass() {
  static bool done = false;
  if (done) return;
  w32::WNDCLASS wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.hbrBackground = COLOR_MENU + 1;
  wc.lpszClassName = "#32768";
  RegisterSystemClass(wc);
  done = true;
}

// Opens the popup of level li's selected item (or `menu` at `at` for TrackPopupMenu).
void OpenPopup(HMENU menu, POINT at, int index) {
  Send32(g_loop->owner, WM_INITMENUPOPUP, menu, MAKELONG(static_cast<WORD>(index), g_loop->system ? 1 : 0));
  PopupClass();
  Level l;
  l.menu = menu;
  HDC dc = GetDC(g_loop->owner);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int check = 2 * tm.tmAveCharWidth, itemH = GetSystemMetrics(SM_CYMENU), width = 0, height = 0;
  std::vector<int> heights;
  for (int i = 0; i < Count(l); ++i) {
    const menu::Item* it = ItemOf(l, i);
    if (it->flags & MF_SEPARATOR) {
      heights.push_back(itemH / 2);
    } else {
      std::string left = it->text, right;
      if (auto tab = left.find('\t'); tab != std::string::npos) right = left.substr(tab + 1), left.resize(tab);
      SIZE a{}, b{};
      GetTextExtentPoint(dc, left.c_str(), static_cast<int>(left.size()), &a);
      GetTextExtentPoint(dc, right.c_str(), static_cast<int>(right.size()), &b);
      width = std::max(width, a.cx + (right.empty() ? 0 : b.cx + 2 * check));
      heights.push_back(itemH);
    }
    height += heights.back();
  }
  ReleaseDC(g_loop->owner, dc);
  width += 2 * check + 2;
  height += 2;
  RECT scr;
  GetWindowRect(GetDesktopWindow(), &scr);
  int x = std::clamp<int>(at.x, 0, std::max(0, scr.right - width));
  int y = std::clamp<int>(at.y, 0, std::max(0, scr.bottom - height));
  int top = y + 1;
  for (int h : heights) {
    l.items.push_back({S(x + 1), S(top), S(x + width - 1), S(top + h)});
    top += h;
  }
  l.wnd = CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER, x, y, width, height, 0, 0, 0, nullptr);
  g_loop->levels.push_back(l);
  SetWindowPos(l.wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(l.wnd);
}

int FirstSelectable(const Level& l, int from, int step) {
  int n = Count(l);
  for (int k = 0; k < n; ++k) {
    int i = ((from + step * k) % n + n) % n;
    if (Selectable(ItemOf(l, i))) return i;
  }
  return -1;
}

// Opens the popup of the selected item of level li and selects its first item.
void OpenSelected(std::size_t li, bool selectFirst) {
  Level& l = g_loop->levels[li];
  const menu::Item* it = ItemOf(l, l.sel);
  if (!it || !(it->flags & MF_POPUP) || (it->flags & (MF_GRAYED | MF_DISABLED))) return;
  CloseTo(li + 1);
  const RECT& r = g_loop->levels[li].items[static_cast<std::size_t>(g_loop->levels[li].sel)];
  POINT at = g_loop->levels[li].wnd ? POINT{S(r.right), r.top} : POINT{r.left, r.bottom};
  OpenPopup(it->popup, at, g_loop->levels[li].sel);
  if (selectFirst) Select(li + 1, FirstSelectable(g_loop->levels[li + 1], 0, 1));
}

void Choose(std::size_t li, int i) {
  const menu::Item* it = ItemOf(g_loop->levels[li], i);
  if (!Selectable(it)) return;
  Select(li, i);
  if (it->flags & MF_POPUP) {
    OpenSelected(li, true);
    return;
  }
  if (it->flags & (MF_GRAYED | MF_DISABLED)) return;
  g_loop->chosen = it->id;
  g_loop->done = true;
}

// The deepest level and item under a screen point.
bool Under(POINT p, std::size_t* li, int* item) {
  auto& lv = g_loop->levels;
  for (std::size_t k = lv.size(); k-- > 0;) {
    for (std::size_t i = 0; i < lv[k].items.size(); ++i)
      if (In(lv[k].items[i], p)) {
        *li = k;
        *item = static_cast<int>(i);
        return true;
      }
    if (lv[k].wnd) {
      RECT r;
      GetWindowRect(lv[k].wnd, &r);
      if (In(r, p)) {
        *li = k;
        *item = -1;
        return true;
      }
    }
  }
  return false;
}

enum class Mouse { move, down, up };

void OnMouse(POINT p, Mouse kind) {
  if (kind == Mouse::down) g_loop->held = true;
  std::size_t li = 0;
  int i = -1;
  bool over = Under(p, &li, &i);
  if (kind == Mouse::up) g_loop->held = false;
  if (!over) {
    if (kind != Mouse::down) return;
    g_loop->done = true;  // a press outside closes the menus
    if (g_loop->system && In(g_loop->sysBox, p) && g_loop->now - g_loop->opened <= GetDoubleClickTime()) {
      Wnd* w = W(g_loop->owner);
      if (w && w->cls && !(w->cls->style & CS_NOCLOSE)) g_loop->chosen = SC_CLOSE;  // a double click on the box
    }
    return;
  }
  if (i < 0) return;
  bool isBar = g_loop->bar && li == 0;
  if (kind == Mouse::move) {
    if (isBar && !(g_loop->held || g_loop->levels.size() > 1)) return;
    if (isBar && g_loop->levels[0].sel == i && g_loop->levels.size() > 1) return;
    CloseTo(li + 1);
    Select(li, i);
    if (isBar) OpenSelected(0, false);
    return;
  }
  if (kind == Mouse::down) {
    if (isBar && g_loop->levels[0].sel == i && g_loop->levels.size() > 1) {
      g_loop->done = true;  // a press on the open item closes it
      return;
    }
    CloseTo(li + 1);
    Select(li, i);
    OpenSelected(li, false);
    return;
  }
  const menu::Item* it = ItemOf(g_loop->levels[li], i);
  if (it && !(it->flags & MF_POPUP)) Choose(li, i);
}

// The menus' own keys; false for any other (then typed as a character).
bool OnKey(WPARAM32 vk) {
  auto& lv = g_loop->levels;
  std::size_t li = lv.size() - 1;
  bool innerIsBar = g_loop->bar && li == 0;
  switch (vk) {
    case VK_ESCAPE:
      if (li == 0) g_loop->done = true;
      else CloseTo(li);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (innerIsBar) {
        OpenSelected(0, true);
      } else {
        int step = vk == VK_DOWN ? 1 : -1;
        int from = lv[li].sel < 0 ? (step > 0 ? 0 : Count(lv[li]) - 1) : lv[li].sel + step;
        Select(li, FirstSelectable(lv[li], from, step));
      }
      return true;
    case VK_LEFT:
    case VK_RIGHT: {
      const menu::Item* it = ItemOf(lv[li], lv[li].sel);
      if (vk == VK_RIGHT && !innerIsBar && it && (it->flags & MF_POPUP)) {
        OpenSelected(li, true);
        return true;
      }
      if (vk == VK_LEFT && li >= 2) {
        CloseTo(li);
        return true;
      }
      if (!g_loop->bar) return true;
      bool wasOpen = lv.size() > 1;
      CloseTo(1);
      int step = vk == VK_RIGHT ? 1 : -1;
      Select(0, FirstSelectable(lv[0], lv[0].sel + step, step));
      if (wasOpen) OpenSelected(0, true);
      return true;
    }
    case VK_RETURN:
      if (lv[li].sel >= 0) Choose(li, lv[li].sel);
      return true;
    default:
      return false;
  }
}

void OnChar(BYTE ch) {
  auto& lv = g_loop->levels;
  std::size_t li = lv.size() - 1;
  char want = static_cast<char>(std::toupper(ch));
  for (int i = 0; i < Count(lv[li]); ++i) {
    const menu::Item* it = ItemOf(lv[li], i);
    if (Selectable(it) && Mnemonic(it->text) == want) {
      Choose(li, i);
      return;
    }
  }
  bool popup = lv[li].wnd != 0;
  LRESULT r = Send32(g_loop->owner, WM_MENUCHAR, MAKELONG(ch, popup ? MF_POPUP : 0), lv[li].menu);
  switch (HIWORD(static_cast<DWORD>(r))) {
    case MNC_EXECUTE: Choose(li, LOWORD(static_cast<DWORD>(r))); return;
    case MNC_SELECT: Select(li, LOWORD(static_cast<DWORD>(r))); return;
    case MNC_CLOSE: g_loop->done = true; return;
    default: MessageBeep(0); return;
  }
}

void Run(Loop& loop, bool track) {
  Loop* outer = g_loop;
  g_loop = &loop;
  HWND owner = loop.owner;
  SetCapture(owner);
  while (!loop.done) {
    w32::MSG m;
    if (!NextCaptured(owner, &m)) break;
    POINT p{S(LOWORD(static_cast<DWORD>(m.lParam))), S(HIWORD(static_cast<DWORD>(m.lParam)))};
    loop.now = m.time;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ClientToScreen(m.hwnd, &p);
    switch (m.message) {
      case WM_MOUSEMOVE: OnMouse(p, Mouse::move); break;
      case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_LBUTTONDBLCLK: OnMouse(p, Mouse::down); break;
      case WM_LBUTTONUP: case WM_RBUTTONUP: OnMouse(p, Mouse::up); break;
      case WM_KEYDOWN: case WM_SYSKEYDOWN:
        if (m.wParam == VK_MENU || m.wParam == VK_F10) {
          loop.done = true;  // Alt or F10 again leaves the menus
          break;
        }
        if (!OnKey(m.wParam)) w32::TranslateMessage(&m);
        break;
      case WM_CHAR: case WM_SYSCHAR: OnChar(static_cast<BYTE>(m.wParam)); break;
      default:
        if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) &&
            !(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
          w32::DispatchMessage(&m);
    }
  }
  if (GetCapture() == owner) ReleaseCapture();
  CloseTo(0);
  g_loop = outer;
  if (!W(owner)) return;
  if (Wnd* w = W(owner)) DrawNonClient(w, w->active);
  Send32(owner, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
  Send32(owner, WM_EXITMENULOOP, track ? 1 : 0, 0);
  if (loop.chosen && loop.system) w32::PostMessage(owner, WM_SYSCOMMAND, loop.chosen, 0);
  else if (loop.chosen) w32::PostMessage(owner, WM_COMMAND, MAKELONG(static_cast<WORD>(loop.chosen), 0), 0);
}

void DrawPopup(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const Level* l = nullptr;
  if (g_loop)
    for (const Level& x : g_loop->levels)
      if (x.wnd == hwnd) l = &x;
  if (l) {
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int check = 2 * tm.tmAveCharWidth;
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < Count(*l); ++i) {
      const menu::Item* it = ItemOf(*l, i);
      RECT r = l->items[static_cast<std::size_t>(i)];
      r = {S(r.left - o.x), S(r.top - o.y), S(r.right - o.x), S(r.bottom - o.y)};
      bool sel = i == l->sel && Selectable(it);
      HBRUSH bg = CreateSolidBrush(GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_MENU));
      FillRect(dc, &r, bg);
      DeleteObject(bg);
      if (it->flags & MF_SEPARATOR) {
        RECT line{r.left, S((r.top + r.bottom) / 2), r.right, S((r.top + r.bottom) / 2 + 1)};
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
        FillRect(dc, &line, b);
        DeleteObject(b);
        continue;
      }
      COLORREF text = GetSysColor((it->flags & MF_GRAYED) ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
      SetTextColor(dc, text);
      std::string left = it->text, right;
      if (auto tab = left.find('\t'); tab != std::string::npos) right = left.substr(tab + 1), left.resize(tab);
      RECT tr{S(r.left + check), r.top, S(r.right - check), r.bottom};
      DrawText(dc, left.c_str(), static_cast<int>(left.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (!right.empty())
        DrawText(dc, right.c_str(), static_cast<int>(right.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      if (it->flags & MF_CHECKED) {  // a check mark in the left margin
        int cx = r.left + check / 2, cy = (r.top + r.bottom) / 2;
        HBRUSH b = CreateSolidBrush(text);
        for (int k = 0; k < 3; ++k) {
          RECT a{S(cx - 3 + k), S(cy + k - 1), S(cx - 2 + k), S(cy + k + 1)};
          FillRect(dc, &a, b);
        }
        for (int k = 0; k < 5; ++k) {
          RECT a{S(cx + k), S(cy + 1 - k), S(cx + k + 1), S(cy + 3 - k)};
          FillRect(dc, &a, b);
        }
        DeleteObject(b);
      }
      if (it->flags & MF_POPUP) {  // the arrow of a submenu
        int cx = r.right - check / 2, cy = (r.top + r.bottom) / 2;
        HBRUSH b = CreateSolidBrush(text);
        for (int k = 0; k < 4; ++k) {
          RECT a{S(cx - 2 + k), S(cy - 3 + k), S(cx - 1 + k), S(cy + 4 - k)};
          FillRect(dc, &a, b);
        }
        DeleteObject(b);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT PopupProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_PAINT) {
    DrawPopup(hwnd);
    return 0;
  }
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

std::vector<RECT> BarItemRects(HDC dc, HMENU menu, const RECT& bar) {
  std::vector<RECT> out;
  const menu::Menu* m = menu::Of(menu);
  if (!m) return out;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // A text is set off by an average character from the start or a picture;
  // a picture takes its own width.
  int x = bar.left;
  bool setOff = true;
  std::size_t right = m->items.size();  // the first of the items at the right end
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const menu::Item& item = m->items[i];
    if ((item.flags & MF_HELP) && right == m->items.size()) right = i;
    int width = 0;
    if (item.flags & MF_BITMAP) {
      BITMAP bm{};
      GetObject(item.bitmap, sizeof bm, &bm);
      width = bm.bmWidth;
      setOff = true;
    } else {
      SIZE size{};
      if (!(item.flags & MF_SEPARATOR))
        GetTextExtentPoint(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
      if (setOff) x += tm.tmAveCharWidth;
      setOff = false;
      width = size.cx + 2 * tm.tmAveCharWidth;
    }
    out.push_back({S(x), bar.top, S(x + width), S(bar.bottom - 1)});
    x += width;
  }
  const int shift = right < out.size() ? bar.right - out.back().right : 0;
  for (std::size_t i = right; i < out.size() && shift > 0; ++i)
    out[i] = {S(out[i].left + shift), out[i].top, S(out[i].right + shift), out[i].bottom};
  return out;
}

int BarSelection(HWND hwnd) {
  if (!g_loop || !g_loop->bar || g_loop->owner != hwnd || g_loop->levels.empty()) return -1;
  return g_loop->levels[0].sel;
}

void MenuBarLoop(HWND hwnd, bool fromMouse, POINT pt, BYTE key) {
  Wnd* w = W(hwnd);
  if (!w || (w->style & WS_CHILD) || !menu::Of(w->menu) || g_loop) return;
  Loop loop;
  loop.owner = hwnd;
  loop.bar = true;
  Level bar;
  bar.menu = w->menu;
  RECT wr = ScreenRect(w);
  NcLayout n = Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  HDC dc = GetWindowDC(hwnd);
  bar.items = BarItemRects(dc, w->menu, n.menuBar);
  ReleaseDC(hwnd, dc);
  for (RECT& r : bar.items) r = {S(r.left + wr.left), S(r.top + wr.top), S(r.right + wr.left), S(r.bottom + wr.top)};
  loop.levels.push_back(bar);
  Send32(hwnd, WM_ENTERMENULOOP, 0, 0);
  Send32(hwnd, WM_INITMENU, w->menu, 0);
  Loop* outer = g_loop;
  g_loop = &loop;
  const menu::Item* first = ItemOf(loop.levels[0], 0);
  if (fromMouse) OnMouse(pt, Mouse::down);
  else if (key == '-' && first && (first->flags & MF_BITMAP) && (first->flags & MF_POPUP)) Choose(0, 0);
  else if (key) OnChar(key);
  else Select(0, FirstSelectable(loop.levels[0], 0, 1));
  g_loop = outer;
  Run(loop, false);
}

void SystemMenuLoop(HWND hwnd, bool fromMouse) {
  Wnd* w = W(hwnd);
  HMENU sys = w && (!(w->style & WS_CHILD) || (w->style & WS_SYSMENU)) ? GetSystemMenu(hwnd, 0) : 0;
  if (!menu::Of(sys) || g_loop) return;
  menu::SyncSystemMenu(hwnd, sys);
  Loop loop;
  loop.owner = hwnd;
  loop.system = true;
  Send32(hwnd, WM_ENTERMENULOOP, 0, 0);
  Send32(hwnd, WM_INITMENU, sys, 0);
  RECT wr = ScreenRect(w);
  NcLayout n = Layout(w, wr.right - wr.left, wr.bottom - wr.top);
  POINT at = n.sysBox.right > n.sysBox.left ? POINT{S(wr.left + n.sysBox.left), S(wr.top + n.sysBox.bottom)}
                                           : POINT{wr.left, wr.top};
  loop.sysBox = {S(wr.left + n.sysBox.left), S(wr.top + n.sysBox.top), S(wr.left + n.sysBox.right),
                 S(wr.top + n.sysBox.bottom)};
  loop.opened = GetMessageTime();
  Loop* outer = g_loop;
  g_loop = &loop;
  OpenPopup(sys, at, 0);
  if (!fromMouse) Select(0, FirstSelectable(loop.levels[0], 0, 1));  // a click opens it with nothing chosen
  g_loop = outer;
  Run(loop, false);
}

}  // namespace win::user

namespace win {
using namespace user;

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!menu::Of(menu) || !W(owner) || g_loop) return 0;
  Loop loop;
  loop.owner = owner;
  loop.held = GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
  Send32(owner, WM_ENTERMENULOOP, 1, 0);
  Send32(owner, WM_INITMENU, menu, 0);
  Loop* outer = g_loop;
  g_loop = &loop;
  OpenPopup(menu, {S(x), S(y)}, 0);
  Level& l = loop.levels[0];
  int width = l.items.empty() ? 0 : l.items[0].right - l.items[0].left + 2;
  if (flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN)) {
    int dx = (flags & TPM_RIGHTALIGN) ? width : width / 2;
    RECT r;
    GetWindowRect(l.wnd, &r);
    SetWindowPos(l.wnd, 0, r.left - dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (RECT& it : l.items) it = {S(it.left - dx), it.top, S(it.right - dx), it.bottom};
  }
  g_loop = outer;
  Run(loop, true);
  return 1;
}

void DrawMenuBar(HWND hwnd) {
  if (Wnd* w = W(hwnd)) DrawNonClient(w, w->active);
}

}  // namespace win
