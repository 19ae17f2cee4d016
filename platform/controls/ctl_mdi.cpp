// The MDICLIENT class and the frame's and documents' default procedures
// (see win/mdi.h).
//
// A 16-bit document gets WM_MDIACTIVATE in its form (wParam TRUE when it is
// activated, lParam MAKELONG(activated, deactivated)); a Win32 one in its
// own (wParam the deactivated, lParam the activated).
//
// A maximised document covers the client with its frame and caption out of
// sight, and shows in its frame instead: its system menu (the short bar) at
// the left of the frame's menu bar, its restore button at the right, its
// title in the frame's ("Frame - [Document]"). Their commands come to the
// frame as WM_COMMAND with SC_ ids, which DefFrameProc hands to the document
// as WM_SYSCOMMAND.
//
// A client made with scroll bars shows them only while its documents reach
// beyond its area, and scrolls the documents with them.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "controls/ctl_common.h"
#include "controls/dlg_template.h"
#include "controls/ctl_register.h"
#include "win/keyboard.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/draw.h"
#include "win/input.h"
#include "win/mdi.h"
#include "win/menuloop.h"
#include "win/menu.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "user/menu_model.h"
#include "user/msgform.h"
#include "user/nonclient.h"
#include "user/wnd.h"

namespace win::ctl {
namespace {

struct Client {
  HMENU windowMenu = 0;
  UINT firstId = 0;
  HWND active = 0;
  std::vector<HWND> children;  // in the order made (the window menu's)
  int cascade = 0;
  HWND maximised = 0;          // the document shown in the frame
  std::string frameTitle;      // the frame's own title meanwhile
  bool bars = false;           // made with WS_HSCROLL or WS_VSCROLL
  bool fitting = false;        // the bars are being fitted
};

Instances<Client>& All() {
  static Instances<Client> all;
  return all;
}

void TellActivate(HWND child, HWND activated, HWND deactivated) {
  user::Wnd* w = user::W(child);
  if (!w) return;
  if (w->proc.p16)
    user::CallProc16(w->proc, child, WM_MDIACTIVATE, child == activated,
                     static_cast<LPARAM>(MAKELONG(activated, deactivated)));
  else
    user::CallProc32(w->proc, child, WM_MDIACTIVATE, deactivated, activated);
}

// The window menu lists the first nine documents; past them one more item
// opens the dialog that lists them all.
constexpr std::size_t kListed = 9;
constexpr UINT kMoreWindows = kListed;  // its id, from the first child's

void UpdateMenu(Client& c) {
  if (!c.windowMenu) return;
  for (UINT i = 0; i <= kMoreWindows; ++i) DeleteMenu(c.windowMenu, c.firstId + i, MF_BYCOMMAND);
  for (std::size_t i = 0; i < c.children.size() && i < kListed; ++i) {
    char title[80];
    GetWindowText(c.children[i], title, sizeof title);
    std::string item = "&" + std::to_string(i + 1) + " " + title;
    AppendMenu(c.windowMenu, MF_STRING | (c.children[i] == c.active ? MF_CHECKED : 0), c.firstId + i, item.c_str());
  }
  if (c.children.size() > kListed) AppendMenu(c.windowMenu, MF_STRING, c.firstId + kMoreWindows, "&More Windows...");
}

constexpr int kSelectList = 100;

// The "Select Window" dialog: every document's title in the order made,
// the active one selected; OK, Enter or a double click activates the one
// chosen.
struct Selection {
  const Client* client;
  HWND chosen = 0;
};

void Choose(HWND dlg, Selection& sel) {
  HWND list = GetDlgItem(dlg, kSelectList);
  LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at >= 0 && static_cast<std::size_t>(at) < sel.client->children.size())
    sel.chosen = sel.client->children[static_cast<std::size_t>(at)];
  EndDialog(dlg, sel.chosen ? 1 : 0);
}

std::map<HWND, Selection*>& Selections() {
  static std::map<HWND, Selection*> open;
  return open;
}

LRESULT SelectProc(HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    Selection* sel = Selections()[dlg] = reinterpret_cast<Selection*>(l);
    HWND list = GetDlgItem(dlg, kSelectList);
    for (std::size_t i = 0; i < sel->client->children.size(); ++i) {
      char title[80];
      GetWindowText(sel->client->children[i], title, sizeof title);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
      if (sel->client->children[i] == sel->client->active)
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    return TRUE;
  }
  if (msg == WM_DESTROY) Selections().erase(dlg);
  auto it = Selections().find(dlg);
  if (msg != WM_COMMAND || it == Selections().end()) return FALSE;
  Selection* sel = it->second;
  int id = LOWORD(static_cast<DWORD>(w));
  if (id == IDOK || (id == kSelectList && HIWORD(static_cast<DWORD>(w)) == LBN_DBLCLK)) {
    Choose(dlg, *sel);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

void SelectWindow(HWND frame, HWND client, const Client& c) {
  constexpr BYTE kButton = 0x80, kListBox = 0x83;
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 168, 82, "Select Window", 8,
                   "MS Sans Serif");
  t.Item(kListBox, "", kSelectList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 6, 104, 72)
      .Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 116, 6, 46, 14)
      .Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 116, 24, 46, 14);
  Selection sel{&c};
  HINSTANCE inst = static_cast<HINSTANCE>(GetWindowWord(frame, GWW_HINSTANCE));
  if (w32::DialogBoxIndirectParam(inst, t.Data(), frame, SelectProc, reinterpret_cast<LPARAM>(&sel)) == 1 &&
      IsWindow(sel.chosen))
    SendMessage(client, WM_MDIACTIVATE, sel.chosen, 0);
}

void Activate(Client& c, HWND child) {
  if (child == c.active || (child && !IsWindow(child))) return;
  HWND old = c.active;
  c.active = child;
  if (old && IsWindow(old)) {
    user::Send32(old, WM_NCACTIVATE, FALSE, 0);
    TellActivate(old, child, old);
  }
  if (child) {
    bool maximised = old && IsWindow(old) && IsZoomed(old);
    if (maximised) ShowWindow(old, SW_RESTORE);
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (maximised) ShowWindow(child, SW_MAXIMIZE);
    user::Send32(child, WM_NCACTIVATE, TRUE, 0);
    TellActivate(child, child, old);
    HWND focus = GetFocus();
    if (!focus || !IsChild(child, focus)) SetFocus(child);
  }
  UpdateMenu(c);
}

// Where a maximised document goes: its client area over the whole client.
RECT MaxRect(HWND child) {
  RECT r;
  GetClientRect(GetParent(child), &r);
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLong(child, GWL_EXSTYLE)));
  return r;
}

// The maximised document's items at the two ends of the frame's menu bar.
void PutInBar(const Client& c, HMENU bar) {
  if (!c.maximised || !IsMenu(bar)) return;
  HMENU sys = GetSystemMenu(c.maximised, FALSE);
  menu::SyncSystemMenu(c.maximised, sys);
  auto picture = [](bool restore) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(user::MdiBarBitmap(restore)));
  };
  InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, sys, picture(false));
  AppendMenu(bar, MF_BITMAP | MF_HELP, SC_RESTORE, picture(true));
}

void TakeFromBar(const Client& c, HMENU bar) {
  if (!c.maximised || !IsMenu(bar)) return;
  if (GetSubMenu(bar, 0) == GetSystemMenu(c.maximised, FALSE)) RemoveMenu(bar, 0, MF_BYPOSITION);
  int last = GetMenuItemCount(bar) - 1;
  if (last >= 0 && GetMenuItemID(bar, last) == SC_RESTORE) RemoveMenu(bar, static_cast<UINT>(last), MF_BYPOSITION);
}

void ShowFrameTitle(HWND frame, const Client& c) {
  std::string text = c.frameTitle;
  if (c.maximised) {
    char doc[128];
    GetWindowText(c.maximised, doc, sizeof doc);
    text += std::string(" - [") + doc + "]";
  }
  w32::DefWindowProc(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The document shown maximised in the frame changes (0: none).
void ShowInFrame(HWND client, Client& c, HWND child) {
  HWND frame = GetParent(client);
  if (child == c.maximised) return;
  if (!c.maximised) {
    char title[128];
    GetWindowText(frame, title, sizeof title);
    c.frameTitle = title;
  }
  HMENU bar = GetMenu(frame);
  TakeFromBar(c, bar);
  c.maximised = child;
  PutInBar(c, bar);
  ShowFrameTitle(frame, c);
  DrawMenuBar(frame);
}

HWND Next(const Client& c, HWND from, bool previous) {
  if (c.children.empty()) return 0;
  auto it = std::find(c.children.begin(), c.children.end(), from);
  std::size_t i = it == c.children.end() ? 0 : static_cast<std::size_t>(it - c.children.begin());
  std::size_t n = c.children.size();
  for (std::size_t k = 1; k <= n; ++k) {
    HWND h = c.children[(i + (previous ? n - k : k)) % n];
    if (IsWindowVisible(h) && IsWindowEnabled(h)) return h;
  }
  return from;
}

std::vector<HWND> Arrangeable(const Client& c, bool skipDisabled) {
  std::vector<HWND> out;
  for (HWND h : c.children)
    if (IsWindowVisible(h) && !IsIconic(h) && (!skipDisabled || IsWindowEnabled(h))) out.push_back(h);
  return out;
}

// The bars of a client made with them follow its documents: a bar shows
// while a document lies beyond the client area along its axis, its range
// from the farthest left (or top) to the farthest right (or bottom) less
// the area, the position 0 where the area now is; none while a document is
// maximised.
// One bar: touched only when its range or position changes (redrawing the
// frame of the client over its documents otherwise).
bool Fit(HWND client, int bar, int low, int high) {
  int a = 0, b = 0;
  GetScrollRange(client, bar, &a, &b);
  bool changed = a != low || b != high;
  if (changed) SetScrollRange(client, bar, low, high, TRUE);
  if (low != high && GetScrollPos(client, bar) != 0) SetScrollPos(client, bar, 0, TRUE);
  return changed;
}

void FitBars(HWND client, Client& c) {
  if (!c.bars || c.fitting) return;
  c.fitting = true;
  bool changed = false;
  for (int pass = 0; pass < 3; ++pass) {  // a bar shown takes room from the other axis
    RECT area;
    GetClientRect(client, &area);
    RECT all = area;
    if (!c.maximised)
      for (HWND h : c.children) {
        if (!IsWindowVisible(h) || IsIconic(h)) continue;
        RECT r;
        GetWindowRect(h, &r);
        POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(client, &p[0]);
        ScreenToClient(client, &p[1]);
        all.left = std::min(all.left, p[0].x), all.top = std::min(all.top, p[0].y);
        all.right = std::max(all.right, p[1].x), all.bottom = std::max(all.bottom, p[1].y);
      }
    changed |= Fit(client, SB_HORZ, all.left, all.right - area.right);
    changed |= Fit(client, SB_VERT, all.top, all.bottom - area.bottom);
  }
  c.fitting = false;
  // Fitted while a document moves, the bars are drawn once it has moved.
  if (changed) RedrawWindow(client, nullptr, 0, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// WM_HSCROLL and WM_VSCROLL of the client: the documents scrolled with the
// area, lines of a tenth, pages of the area; the bars fitted again when
// the scrolling ends.
void ScrollDocuments(HWND client, Client& c, bool vertical, UINT code, int pos) {
  int bar = vertical ? SB_VERT : SB_HORZ;
  if (code == SB_ENDSCROLL) {
    FitBars(client, c);
    return;
  }
  RECT area;
  GetClientRect(client, &area);
  int page = vertical ? area.bottom : area.right, line = std::max(page / 10, 1);
  int low = 0, high = 0, now = GetScrollPos(client, bar), next = now;
  GetScrollRange(client, bar, &low, &high);
  switch (code) {
    case SB_LINEUP: next = now - line; break;
    case SB_LINEDOWN: next = now + line; break;
    case SB_PAGEUP: next = now - page; break;
    case SB_PAGEDOWN: next = now + page; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: next = pos; break;
    case SB_TOP: next = low; break;
    case SB_BOTTOM: next = high; break;
    default: return;
  }
  next = std::clamp(next, low, high);
  if (next == now) return;
  SetScrollPos(client, bar, next, TRUE);
  // The documents' moves do not fit the bars while they scroll.
  c.fitting = true;
  ScrollWindow(client, vertical ? 0 : now - next, vertical ? now - next : 0, nullptr, nullptr);
  c.fitting = false;
}

void Cascade(HWND client, Client& c) {
  RECT r;
  GetClientRect(client, &r);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  std::vector<HWND> list = Arrangeable(c, false);
  int cx = r.right * 2 / 3, cy = r.bottom * 2 / 3, i = 0;
  // The active one ends on top: the others first, in the order made.
  std::stable_partition(list.begin(), list.end(), [&](HWND h) { return h != c.active; });
  for (HWND h : list) {
    if (IsZoomed(h)) ShowWindow(h, SW_RESTORE);
    SetWindowPos(h, HWND_TOP, i * step, i * step, cx, cy, SWP_NOACTIVATE);
    ++i;
  }
}

void Tile(HWND client, Client& c, UINT how) {
  RECT r;
  GetClientRect(client, &r);
  std::vector<HWND> list = Arrangeable(c, (how & MDITILE_SKIPDISABLED) != 0);
  int n = static_cast<int>(list.size());
  if (n == 0) return;
  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  int rows = (n + cols - 1) / cols;
  if (how & MDITILE_HORIZONTAL) std::swap(cols, rows);
  for (int i = 0; i < n; ++i) {
    int col = (how & MDITILE_HORIZONTAL) ? i / rows : i % cols, row = (how & MDITILE_HORIZONTAL) ? i % rows : i / cols;
    int x0 = r.right * col / cols, x1 = r.right * (col + 1) / cols;
    int y0 = r.bottom * row / rows, y1 = r.bottom * (row + 1) / rows;
    HWND h = list[static_cast<std::size_t>(i)];
    if (IsZoomed(h)) ShowWindow(h, SW_RESTORE);
    SetWindowPos(h, 0, x0, y0, x1 - x0, y1 - y0, SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

HWND Create(HWND client, Client& c, const MDICREATESTRUCT* m) {
  if (!m) return 0;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME |
                WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE | (m->style & (WS_MINIMIZE | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL));
  int x = m->x, y = m->y, cx = m->cx, cy = m->cy;
  RECT r;
  GetClientRect(client, &r);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  if (x == CW_USEDEFAULT) {
    x = y = (c.cascade++ % 8) * step;
  }
  if (cx == CW_USEDEFAULT) {
    cx = r.right * 2 / 3;
    cy = r.bottom * 2 / 3;
  }
  UINT id = c.firstId + static_cast<UINT>(c.children.size());
  HWND h = CreateWindow(m->szClass, m->szTitle, style & ~(WS_MAXIMIZE | WS_MINIMIZE), x, y, cx, cy, client,
                        static_cast<HMENU>(id), m->hOwner, const_cast<MDICREATESTRUCT*>(m));
  if (!h) return 0;
  c.children.push_back(h);
  Activate(c, h);
  if (m->style & WS_MAXIMIZE) ShowWindow(h, SW_MAXIMIZE);
  else if (m->style & WS_MINIMIZE) ShowWindow(h, SW_MINIMIZE);
  return h;
}

void Destroy(HWND client, Client& c, HWND child) {
  auto it = std::find(c.children.begin(), c.children.end(), child);
  if (it == c.children.end()) return;
  HWND next = c.active == child ? Next(c, child, false) : c.active;
  c.children.erase(it);
  const bool zoomed = c.maximised == child;
  if (zoomed) ShowInFrame(client, c, 0);
  if (c.active == child) {
    c.active = 0;
    if (next != child) Activate(c, next);
    if (zoomed && next != child) ShowWindow(next, SW_MAXIMIZE);  // the next one takes its place, maximised
  }
  DestroyWindow(child);
  UpdateMenu(c);
}

LRESULT ClientProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    Client* c = All().Make(hwnd);
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    if (auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams)) {
      c->windowMenu = ccs->hWindowMenu;
      c->firstId = ccs->idFirstChild;
    }
    c->bars = (cs->style & (WS_HSCROLL | WS_VSCROLL)) != 0;
  }
  Client* cp = All().Get(hwnd);
  if (!cp) return w32::DefWindowProc(hwnd, msg, w, l);
  Client& c = *cp;
  switch (msg) {
    case WM_NCDESTROY:
      All().Drop(hwnd);
      break;
    case WM_MDICREATE: {
      HWND made = Create(hwnd, c, reinterpret_cast<const MDICREATESTRUCT*>(l));
      FitBars(hwnd, c);
      return made;
    }
    case WM_MDIDESTROY:
      Destroy(hwnd, c, static_cast<HWND>(w));
      FitBars(hwnd, c);
      return 0;
    case WM_MDIACTIVATE:
      Activate(c, static_cast<HWND>(w));
      return 0;
    case WM_MDIGETACTIVE: {
      bool zoomed = c.active && IsZoomed(c.active);
      if (l) *reinterpret_cast<BOOL*>(l) = zoomed;
      return MAKELONG(c.active, zoomed ? 1 : 0);
    }
    case WM_MDINEXT: {
      HWND from = w ? static_cast<HWND>(w) : c.active;
      Activate(c, Next(c, from, l != 0));
      return 0;
    }
    case WM_MDIMAXIMIZE:
      ShowWindow(static_cast<HWND>(w), SW_MAXIMIZE);
      return 0;
    case WM_MDIRESTORE:
      ShowWindow(static_cast<HWND>(w), SW_RESTORE);
      return 0;
    case WM_CREATE:
      FitBars(hwnd, c);
      break;
    case WM_MDICASCADE:
      Cascade(hwnd, c);
      FitBars(hwnd, c);
      return 1;
    case WM_MDITILE:
      Tile(hwnd, c, static_cast<UINT>(w));
      FitBars(hwnd, c);
      return 1;
    case WM_HSCROLL: case WM_VSCROLL:
      // The Win32 form: the code and the thumb's place in wParam.
      ScrollDocuments(hwnd, c, msg == WM_VSCROLL, LOWORD(w), static_cast<std::int16_t>(HIWORD(w)));
      return 0;
    case WM_MDIICONARRANGE:
      ArrangeIconicWindows(hwnd);
      return 0;
    case WM_MDISETMENU: {
      HWND frame = GetParent(hwnd);
      HMENU old = GetMenu(frame);
      if (w && static_cast<HMENU>(w) != old) {  // a maximised document's items go along
        TakeFromBar(c, old);
        SetMenu(frame, static_cast<HMENU>(w));
        PutInBar(c, static_cast<HMENU>(w));
        DrawMenuBar(frame);
      }
      if (l) {
        c.windowMenu = static_cast<HMENU>(l);
        UpdateMenu(c);
      }
      return old;
    }
    case WM_SETFOCUS:
      if (c.active) SetFocus(c.active);
      return 0;
    case WM_SIZE:
      if (c.maximised) {  // it keeps covering the client
        RECT r = MaxRect(c.maximised);
        SetWindowPos(c.maximised, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      FitBars(hwnd, c);
      break;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(static_cast<HDC>(w), &r, SysBrush(COLOR_APPWORKSPACE));
      return 1;
    }
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

HWND ClientOf(HWND child) { return GetParent(child); }

// A document's size state (after its WM_SIZE): in the frame while maximised.
void SizeChanged(HWND child, WPARAM kind) {
  HWND client = ClientOf(child);
  Client* c = All().Get(client);
  if (!c) return;
  if (kind == SIZE_MAXIMIZED) ShowInFrame(client, *c, child);
  else if (c->maximised == child) ShowInFrame(client, *c, 0);
  FitBars(client, *c);
}

// A document moved or shown or hidden: the client's bars follow.
void Moved(HWND child) {
  if (Client* c = All().Get(ClientOf(child))) FitBars(ClientOf(child), *c);
}

}  // namespace

void RegisterMdiClient() {
  RegisterControl("MDICLIENT", ClientProc, user::ControlKind::none, 0);
}

}  // namespace win::ctl

namespace win {

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM w, LPARAM l) {
  ctl::Client* c = client ? ctl::All().Get(client) : nullptr;
  switch (msg) {
    case WM_COMMAND:
      if (c && w >= c->firstId && w < c->firstId + std::min(c->children.size(), ctl::kListed)) {
        SendMessage(client, WM_MDIACTIVATE, c->children[w - c->firstId], 0);
        return 0;
      }
      if (c && w == c->firstId + ctl::kMoreWindows && c->children.size() > ctl::kListed) {
        ctl::SelectWindow(frame, client, *c);
        return 0;
      }
      if (c && (w & 0xF000) == 0xF000 && c->active) {  // from a maximised document's items in the bar
        SendMessage(c->active, WM_SYSCOMMAND, w, l);
        return 0;
      }
      break;
    case WM_SETTEXT:  // the frame's own title, shown with a maximised document's
      if (c && c->maximised) {
        c->frameTitle = l ? reinterpret_cast<const char*>(l) : "";
        ctl::ShowFrameTitle(frame, *c);
        return 1;
      }
      break;
    case WM_SIZE:
      if (client) {
        RECT r;
        GetClientRect(frame, &r);
        MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
      }
      return 0;
    case WM_SETFOCUS:
      if (client) SetFocus(client);
      return 0;
    default:
      break;
  }
  return DefWindowProc(frame, msg, w, l);
}

LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM w, LPARAM l) {
  HWND client = ctl::ClientOf(child);
  switch (msg) {
    case WM_GETMINMAXINFO: {
      LRESULT r = DefWindowProc(child, msg, w, l);
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      RECT max = ctl::MaxRect(child);
      mmi->ptMaxPosition = {max.left, max.top};
      mmi->ptMaxSize = {static_cast<std::int16_t>(max.right - max.left), static_cast<std::int16_t>(max.bottom - max.top)};
      mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
      mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
      return r;
    }
    case WM_SIZE:
      ctl::SizeChanged(child, w);
      break;
    case WM_MOVE:
      ctl::Moved(child);
      break;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(child, msg, w, l);
      ctl::Client* c = ctl::All().Get(client);
      if (c && c->maximised == child) ctl::ShowFrameTitle(GetParent(client), *c);
      return r;
    }
    case WM_DESTROY:
      if (IsZoomed(child)) ctl::SizeChanged(child, SIZE_RESTORED);
      break;
    case WM_CHILDACTIVATE:
      SendMessage(client, WM_MDIACTIVATE, child, 0);
      return 0;
    case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN:
      SendMessage(client, WM_MDIACTIVATE, child, 0);
      if (msg == WM_MOUSEACTIVATE) return MA_ACTIVATE;
      break;
    case WM_CLOSE:
      SendMessage(client, WM_MDIDESTROY, child, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_NEXTWINDOW) {
        SendMessage(client, WM_MDINEXT, 0, 0);
        return 0;
      }
      if ((w & 0xFFF0) == SC_PREVWINDOW) {
        SendMessage(client, WM_MDINEXT, 0, 1);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(child, msg, w, l);
}

// The Win32 forms go through the 16-bit ones: the message in that form,
// the same result.
LRESULT w32::DefFrameProc(HWND frame, HWND client, w32::UINT msg, WPARAM32 w, LPARAM l) {
  user::Msg16 m = user::To16({msg, w, l});
  return win::DefFrameProc(frame, client, m.msg, m.w, m.l);
}

LRESULT w32::DefMDIChildProc(HWND child, w32::UINT msg, WPARAM32 w, LPARAM l) {
  user::Msg16 m = user::To16({msg, w, l});
  return win::DefMDIChildProc(child, m.msg, m.w, m.l);
}

BOOL w32::TranslateMDISysAccel(HWND client, const w32::MSG* m) {
  if (!m) return FALSE;
  user::Msg16 k = user::To16({m->message, m->wParam, m->lParam});
  win::MSG m16{m->hwnd, k.msg, k.w, k.l, m->time, m->pt};
  return win::TranslateMDISysAccel(client, &m16);
}

BOOL TranslateMDISysAccel(HWND client, MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) || GetKeyState(VK_CONTROL) >= 0) return FALSE;
  HWND active = static_cast<HWND>(LOWORD(static_cast<DWORD>(SendMessage(client, WM_MDIGETACTIVE, 0, 0))));
  if (!active) return FALSE;
  if (m->wParam == VK_F6) {
    SendMessage(active, WM_SYSCOMMAND, GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
    return TRUE;
  }
  if (m->wParam == VK_F4) {
    SendMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace win
