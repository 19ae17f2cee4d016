// The STATIC class: text (left, centred or right, wrapped at words except
// SS_LEFTNOWORDWRAP and SS_SIMPLE; '&' underlines unless SS_NOPREFIX), an
// icon (SS_ICON: the window text names it, STM_SETICON changes it), and
// rectangles and frames in the frame (black), background (grey) and window
// (white) colours. Text statics paint on the brush the parent answers
// WM_CTLCOLORSTATIC with; a static never takes the focus.
#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/text.h"

namespace win::ctl {
namespace {

struct Static {
  HFONT font = 0;
  HICON icon = 0;
};

Instances<Static>& All() {
  static Instances<Static> all;
  return all;
}

void Paint(HWND hwnd, HDC dc, const Static& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = Style(hwnd);
  DWORD kind = style & 0x1F;
  switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      int color = kind == SS_BLACKRECT || kind == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                  : kind == SS_GRAYRECT || kind == SS_GRAYFRAME ? COLOR_BACKGROUND
                                                                 : COLOR_WINDOW;
      if (kind <= SS_WHITERECT) FillRect(dc, &r, SysBrush(color));
      else FrameRect(dc, &r, SysBrush(color));
      return;
    }
    case SS_ICON: {
      FillRect(dc, &r, CtlColor(hwnd, dc, CTLCOLOR_STATIC));
      if (s.icon) DrawIcon(dc, 0, 0, s.icon);
      return;
    }
    default:
      break;
  }
  HBRUSH bg = CtlColor(hwnd, dc, CTLCOLOR_STATIC);
  if (kind != SS_SIMPLE) FillRect(dc, &r, bg);
  char text[1024];
  int n = GetWindowText(hwnd, text, sizeof text);
  UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) format = DT_LEFT | DT_SINGLELINE;
  else format |= DT_WORDBREAK | DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  HGDIOBJ old = SelectObject(dc, FontOr(s.font));
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text, n, &r, format);
  SelectObject(dc, old);
}

void SetIcon(HWND hwnd, Static& s, HICON icon) {
  s.icon = icon;
  if ((Style(hwnd) & 0x1F) == SS_ICON && icon)
    SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT StaticProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) All().Make(hwnd);
  Static* s = All().Get(hwnd);
  if (!s) return w32::DefWindowProc(hwnd, msg, w, l);
  switch (msg) {
    case WM_NCDESTROY:
      All().Drop(hwnd);
      break;
    case WM_CREATE:
      if ((Style(hwnd) & 0x1F) == SS_ICON) {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
        if (cs && cs->lpszName && *cs->lpszName) SetIcon(hwnd, *s, LoadIcon(cs->hInstance, cs->lpszName));
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, *s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      s->font = static_cast<HFONT>(w);
      if (LOWORD(static_cast<DWORD>(l))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return s->font;
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = w32::DefWindowProc(hwnd, msg, w, l);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case w32::STM_SETICON: {
      HICON old = s->icon;
      SetIcon(hwnd, *s, static_cast<HICON>(w));
      return old;
    }
    case w32::STM_GETICON:
      return s->icon;
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

void RegisterStatic() { RegisterControl("STATIC", StaticProc, user::ControlKind::statik); }

}  // namespace win::ctl
