// DefWindowProc: what a window does with a message its procedure lets through.
//
// The window's text (WM_NCCREATE, WM_SETTEXT, WM_GETTEXT), the frame
// (WM_NCCALCSIZE, WM_NCHITTEST, WM_NCACTIVATE), WM_MOVE and WM_SIZE from
// WM_WINDOWPOSCHANGED, focus on activation, WM_MOUSEACTIVATE and
// WM_SETCURSOR asked of the parent first, painting that validates, the
// system commands (close, minimise, maximise, restore, move and size) and
// the non-client mouse and keys that lead to them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "user/remote.h"
#include "user/msgform.h"
#include "user/icon_title.h"
#include "user/nonclient.h"
#include "user/paint_internal.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/input.h"
#include "win/resource.h"
#include "win/msgbox.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "user/wnd.h"
#include "user/menuloop.h"
#include "user/movesize.h"
#include "user/winscroll.h"
#include "win/keyboard.h"

namespace win::user {
namespace {

// Fills the client area with the class brush (a brush, or a system
// colour index + 1); the desktop's colour behind an icon.
LRESULT EraseBackground(Wnd* w, HDC dc, bool icon) {
  HBRUSH brush = icon ? static_cast<HBRUSH>(COLOR_BACKGROUND + 1) : w->cls ? w->cls->background : 0;
  if (!brush || !dc) return 0;
  RECT r;
  GetClientRect(w->hwnd, &r);
  if (brush <= kSysColorCount) {
    HBRUSH solid = CreateSolidBrush(GetSysColor(brush - 1));
    FillRect(dc, &r, solid);
    DeleteObject(solid);
  } else {
    FillRect(dc, &r, brush);
  }
  return 1;
}

bool g_altAlone = false;  // Alt is down and no other key came since

LPCSTR SizingCursor(int hit) {
  switch (hit) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return nullptr;
  }
}

// The brush DefWindowProc gives a control for its colours: the window
// colour, the scroll-bar colour for a scroll bar. Brushes are made once
// per colour and kept.
HBRUSH ColourBrush(int sysColor) {
  static std::vector<std::pair<COLORREF, HBRUSH>> made;
  COLORREF c = GetSysColor(sysColor);
  for (auto& [colour, brush] : made)
    if (colour == c) return brush;
  HBRUSH b = CreateSolidBrush(c);
  made.push_back({c, b});
  return b;
}

LRESULT CtlColor(w32::UINT msg, HDC dc) {
  bool scroll = msg == WM_CTLCOLORMSGBOX + CTLCOLOR_SCROLLBAR;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return ColourBrush(scroll ? COLOR_SCROLLBAR : COLOR_WINDOW);
}

LPARAM Pack(int lo, int hi) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi))); }

// A sizable or overlapped window is held to its tracking sizes, asked
// with WM_GETMINMAXINFO.
LRESULT OnPosChanging(HWND hwnd, WINDOWPOS* wp) {
  Wnd* w = W(hwnd);
  if (!w || !wp || (wp->flags & SWP_NOSIZE) || (w->style & WS_MINIMIZE)) return 0;
  if (!(w->style & WS_THICKFRAME) && (w->style & (WS_POPUP | WS_CHILD))) return 0;
  MINMAXINFO mmi = GetMinMaxInfo(w);
  auto hold = [](std::int16_t v, int lo, int hi) { return static_cast<std::int16_t>(std::clamp(int{v}, lo, std::max(lo, hi))); };
  wp->cx = hold(wp->cx, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
  wp->cy = hold(wp->cy, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
  return 0;
}

LRESULT OnPosChanged(HWND hwnd, const WINDOWPOS* wp) {
  Wnd* w = W(hwnd);
  if (!w || !wp) return 0;
  if (!(wp->flags & SWP_NOMOVE)) Send32(hwnd, WM_MOVE, 0, Pack(w->rcClient.left, w->rcClient.top));
  if (!(w = W(hwnd))) return 0;
  if (!(wp->flags & SWP_NOSIZE)) {
    WPARAM32 kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Send32(hwnd, WM_SIZE, kind, Pack(w->rcClient.right - w->rcClient.left, w->rcClient.bottom - w->rcClient.top));
  }
  return 0;
}

// The MDI document holding a window (a child with a system menu), 0 for none.
HWND DocumentOf(HWND hwnd) {
  for (Wnd* w = W(hwnd); w && (w->style & WS_CHILD); w = W(w->parent))
    if (w->style & WS_SYSMENU) return w->hwnd;
  return 0;
}

LRESULT OnSysCommand(HWND hwnd, WPARAM32 wParam, LPARAM lParam) {
  Wnd* w = W(hwnd);
  switch (wParam & 0xFFF0) {
    case SC_CLOSE: return Send32(hwnd, WM_CLOSE, 0, 0);
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOUSEMENU:
      if ((wParam & 0x0F) == HTSYSMENU) SystemMenuLoop(hwnd, true);
      else
        MenuBarLoop(hwnd, true, {static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                                 static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))}, 0);
      return 0;
    case SC_KEYMENU: {
      // Alt+Space, or Alt alone without a menu bar: the system menu; Alt+hyphen:
      // an MDI document's (in the frame's bar while it is maximised); else the bar.
      HWND top = TopLevelOf(hwnd);
      if (!top) return 0;
      BYTE key = static_cast<BYTE>(lParam & 0xFF);
      HWND doc = key == '-' ? DocumentOf(hwnd) : 0;
      if (doc && !IsZoomed(doc)) SystemMenuLoop(doc, false);
      else if (key == ' ' || (key == 0 && !GetMenu(top))) SystemMenuLoop(top, false);
      else MenuBarLoop(top, false, {0, 0}, key);
      return 0;
    }
    case SC_MOVE:
    case SC_SIZE:
      if (w) MoveSizeLoop(hwnd, static_cast<UINT>(wParam), lParam);
      return 0;
    default: return 0;
  }
}

LRESULT OnNcLButtonDown(HWND hwnd, WPARAM32 hit, LPARAM lParam) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  switch (hit) {
    case HTCAPTION: {
      HWND top = TopLevelOf(hwnd);
      if (top && top != GetActiveWindow()) SetActiveWindow(top);
      Send32(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      return 0;
    }
    case HTLEFT: case HTRIGHT: case HTTOP: case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOM: case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      Send32(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
      return 0;
    case HTMENU:
      Send32(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
      return 0;
    case HTSYSMENU:
      Send32(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam);
      return 0;
    case HTVSCROLL:
    case HTHSCROLL:
      TrackScrollBar(hwnd, static_cast<int>(hit), {static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                                                   static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))});
      return 0;
    case HTMINBUTTON:
      if (TrackButton(hwnd, static_cast<int>(hit))) Send32(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      return 0;
    case HTMAXBUTTON:
      if (TrackButton(hwnd, static_cast<int>(hit)))
        Send32(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    default: return 0;
  }
}

}  // namespace

LRESULT DefProc32(HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam) {
  Wnd* w = W(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: {
      // The window rectangle becomes the client's: alone, or first of the
      // NCCALCSIZE_PARAMS of a window that moves.
      auto* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (!lParam) return 0;
      NcLayout n = Layout(w, r->right - r->left, r->bottom - r->top);
      *r = {static_cast<std::int16_t>(r->left + n.client.left), static_cast<std::int16_t>(r->top + n.client.top),
            static_cast<std::int16_t>(r->left + n.client.right), static_cast<std::int16_t>(r->top + n.client.bottom)};
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(w, {static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                         static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))});
    case WM_NCACTIVATE:
      w->active = wParam != 0;
      DrawNonClient(w, w->active);
      InvalidateIconTitle(w);  // an icon's title shows the activation
      return 1;
    case WM_NCPAINT:
      DrawNonClient(w, w->active);
      return 0;
    case WM_SETTEXT:
      InvalidateIconTitle(w);  // an icon's title, before and after: its size changes
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (IsTopLevel(w)) remote::Retitle(w);
      DrawNonClient(w, w->active);
      InvalidateIconTitle(w);
      return 1;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      auto* out = reinterpret_cast<char*>(lParam);
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGING:
      return OnPosChanging(hwnd, reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_WINDOWPOSCHANGED:
      return OnPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ACTIVATE:
      if (LOWORD(static_cast<DWORD>(wParam)) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
        HWND f = GetFocus();
        if (f != hwnd && !IsChild(hwnd, f)) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (w->style & WS_CHILD) {
        if (LRESULT r = Send32(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      if (w->style & WS_CHILD) {
        if (Send32(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
      }
      std::int16_t hit = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
      WORD mouse = HIWORD(static_cast<DWORD>(lParam));
      if (hit == HTCLIENT) {
        // Asked on a child's behalf, a parent leaves the child its own cursor.
        if (static_cast<HWND>(wParam) != hwnd || !w->cls || !w->cls->cursor) return 0;
        SetCursor(w->cls->cursor);
        return 1;
      }
      if (hit == HTERROR && (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)) {
        // A click on a window disabled by a modal popup: a beep, and the popup comes forward.
        MessageBeep(0);
        HWND top = TopLevelOf(hwnd);
        HWND popup = top ? GetLastActivePopup(top) : 0;
        if (popup && popup != top && IsWindowEnabled(popup)) SetActiveWindow(popup);
        return 1;
      }
      // The sizing shapes on a sizing frame; the arrow anywhere else (the
      // frame, a disabled window, the desktop).
      LPCSTR shape = SizingCursor(hit);
      SetCursor(LoadCursor(0, shape ? shape : IDC_ARROW));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (w->style & WS_MINIMIZE) DrawIconOf(w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
      return EraseBackground(w, static_cast<HDC>(wParam), msg == WM_ICONERASEBKGND);
    case WM_SYSCOMMAND:
      return OnSysCommand(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      return OnNcLButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)  // a scroll bar counts it as a press
        return OnNcLButtonDown(hwnd, wParam, lParam);
      // An icon restores on a double click, with or without a maximise box.
      if (wParam == HTCAPTION && (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZE)))
        Send32(hwnd, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTSYSMENU && !(w->cls->style & CS_NOCLOSE))
        Send32(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      g_altAlone = wParam == VK_MENU;
      if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29))) {  // Alt+F4
        if (HWND top = TopLevelOf(hwnd)) Send32(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      // Alt pressed and released alone, or F10: the menu bar from the keyboard.
      if ((wParam == VK_MENU && g_altAlone) || wParam == VK_F10)
        if (HWND top = TopLevelOf(hwnd)) Send32(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      g_altAlone = false;
      return 0;
    case WM_SYSCHAR:  // Alt and a character: the menus, through the window's WM_SYSCOMMAND;
      g_altAlone = false;  // Alt+Space goes up to the application's system menu
      if (!(static_cast<DWORD>(lParam) & (1u << 29))) return 0;
      if (wParam == ' ' && (w->style & WS_CHILD)) return Send32(w->parent, WM_SYSCHAR, wParam, lParam);
      Send32(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      return 0;
    case WM_KEYDOWN:
      g_altAlone = false;
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return 1;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLORMSGBOX + 1: case WM_CTLCOLORMSGBOX + 2: case WM_CTLCOLORMSGBOX + 3:
    case WM_CTLCOLORMSGBOX + 4: case WM_CTLCOLORMSGBOX + 5: case WM_CTLCOLORSTATIC:
      return CtlColor(msg, static_cast<HDC>(wParam));
    case WM_QUERYDRAGICON:
      return w->cls ? w->cls->icon : 0;
    default:
      return 0;
  }
}

}  // namespace win::user

namespace win {
using namespace user;

LRESULT w32::DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefProc32(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Msg32 m = To32({msg, wParam, lParam}, ControlKind::none);
  return DefProc32(hwnd, m.msg, m.w, m.l);
}

}  // namespace win
