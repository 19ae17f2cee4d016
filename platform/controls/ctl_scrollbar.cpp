// The SCROLLBAR class: a horizontal (SBS_HORZ) or vertical (SBS_VERT) bar
// with a range (0 to 100 at first; equal ends: no thumb), a position shown
// by the thumb, and the parts a press acts on: the arrows (SB_LINEUP/DOWN),
// the track beside the thumb (SB_PAGEUP/DOWN), both repeated after 400 ms
// and then every 50 ms while held there, and the thumb, dragged with
// SB_THUMBTRACK and let go with SB_THUMBPOSITION; SB_ENDSCROLL ends each
// press. The parent hears them as WM_HSCROLL or WM_VSCROLL with the
// control's handle; the parent sets the position (SetScrollPos with SB_CTL).
// With the focus, the arrow keys, Page Up/Down, Home and End do the same.
// SBM_ENABLE_ARROWS disables arrows: drawn grey, they take no press or key;
// both disabled (or the window disabled), the bar has no thumb and takes
// nothing. SBM_SETSCROLLINFO gives it a page (a thumb in proportion), as
// a window's bars have. A drag tells only the last of the mouse moves
// already waiting, as the queue's coalesced moves would.
#include <algorithm>

#include "controls/ctl_common.h"
#include "controls/ctl_register.h"
#include "user/winscroll.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/syscolor.h"
#include "win/timer.h"

namespace win::ctl {
namespace {

constexpr UINT kRepeat = 0x5B;
constexpr UINT kFirstDelay = 400, kRate = 50;

struct Bar {
  int min = 0, max = 100, pos = 0;
  std::uint32_t page = 0;  // 0: the square thumb
  int code = -1;        // the press being followed (SB_), -1 none
  int trackPos = 0;     // while dragging the thumb
  int grab = 0;         // where in the thumb it was taken
  POINT at{0, 0};       // the pointer, client coordinates
  UINT disabled = 0;    // ESB_DISABLE_ bits
};

Instances<Bar>& All() {
  static Instances<Bar> all;
  return all;
}

bool Vertical(HWND hwnd) { return (Style(hwnd) & SBS_VERT) != 0; }
std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

using Parts = user::BarParts;

Parts PartsOf(HWND hwnd, const Bar& b, int pos) {
  RECT r;
  GetClientRect(hwnd, &r);
  return user::PartsOf(r, Vertical(hwnd), b.min, b.max, b.page, pos,
                       !IsWindowEnabled(hwnd) || b.disabled == ESB_DISABLE_BOTH);
}

bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Arrow(HDC dc, const RECT& r, bool vertical, bool first, bool pressed, bool grey) {
  FillRect(dc, &r, SysBrush(COLOR_BTNFACE));
  FrameRect(dc, &r, SysBrush(COLOR_WINDOWFRAME));
  RECT in{S(r.left + 1), S(r.top + 1), S(r.right - 1), S(r.bottom - 1)};
  if (!pressed) Edge3D(dc, in, false, 1);
  else Line(dc, in.left, in.top, in.right, in.top, GetSysColor(COLOR_BTNSHADOW));
  int cx = (r.left + r.right) / 2 + pressed, cy = (r.top + r.bottom) / 2 + pressed;
  COLORREF ink = GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  for (int i = 0; i < 4; ++i) {
    int d = first ? i : 3 - i;  // the tip first for the up or left arrow
    if (vertical) Line(dc, cx - d, cy - 2 + i, cx + d + 1, cy - 2 + i, ink);
    else Line(dc, cx - 2 + i, cy - d, cx - 2 + i, cy + d + 1, ink);
  }
}

int CodeAt(HWND hwnd, const Bar& b, POINT pt);

void Paint(HWND hwnd, HDC dc, const Bar& b) {
  RECT r;
  GetClientRect(hwnd, &r);
  bool v = Vertical(hwnd);
  Parts p = PartsOf(hwnd, b, b.code == SB_THUMBTRACK ? b.trackPos : b.pos);
  FillRect(dc, &r, SysBrush(COLOR_SCROLLBAR));
  FrameRect(dc, &r, SysBrush(COLOR_WINDOWFRAME));
  bool hasThumb = p.thumb.right > p.thumb.left;
  if (hasThumb && (b.code == SB_PAGEUP || b.code == SB_PAGEDOWN) && CodeAt(hwnd, b, b.at) == b.code) {
    RECT pg = r;  // the page area held down shows inverted
    std::int16_t& from = v ? pg.top : pg.left;
    std::int16_t& to = v ? pg.bottom : pg.right;
    if (b.code == SB_PAGEUP) {
      from = v ? p.up.bottom : p.up.right;
      to = v ? p.thumb.top : p.thumb.left;
    } else {
      from = v ? p.thumb.bottom : p.thumb.right;
      to = v ? p.down.top : p.down.left;
    }
    InvertRect(dc, &pg);
  }
  bool off = !IsWindowEnabled(hwnd);
  Arrow(dc, p.up, v, true, b.code == SB_LINEUP && In(p.up, b.at), off || (b.disabled & ESB_DISABLE_LTUP));
  Arrow(dc, p.down, v, false, b.code == SB_LINEDOWN && In(p.down, b.at), off || (b.disabled & ESB_DISABLE_RTDN));
  if (hasThumb) {
    FillRect(dc, &p.thumb, SysBrush(COLOR_BTNFACE));
    FrameRect(dc, &p.thumb, SysBrush(COLOR_WINDOWFRAME));
    RECT in{S(p.thumb.left + 1), S(p.thumb.top + 1), S(p.thumb.right - 1), S(p.thumb.bottom - 1)};
    Edge3D(dc, in, false, 1);
  }
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void Tell(HWND hwnd, int code, int pos) {
  HWND parent = NotifyTarget(hwnd);
  if (parent)
    user::Send32(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)),
                 hwnd);
}

// Whether a code may be given: not for a disabled arrow's direction.
bool Allowed(const Bar& b, int code) {
  if (b.disabled == ESB_DISABLE_BOTH) return false;
  if (b.disabled & ESB_DISABLE_LTUP) return code != SB_LINEUP;
  if (b.disabled & ESB_DISABLE_RTDN) return code != SB_LINEDOWN;
  return true;
}

// The part under the pointer, as the code a press there gives (-1: none).
int CodeAt(HWND hwnd, const Bar& b, POINT pt) {
  Parts p = PartsOf(hwnd, b, b.pos);
  if (In(p.up, pt)) return Allowed(b, SB_LINEUP) ? SB_LINEUP : -1;
  if (In(p.down, pt)) return Allowed(b, SB_LINEDOWN) ? SB_LINEDOWN : -1;
  if (p.thumb.right <= p.thumb.left) return -1;
  if (In(p.thumb, pt)) return SB_THUMBTRACK;
  int along = Vertical(hwnd) ? pt.y : pt.x, t = Vertical(hwnd) ? p.thumb.top : p.thumb.left;
  return along < t ? SB_PAGEUP : SB_PAGEDOWN;
}

// The position of a thumb starting `along` the bar.
int PosAt(HWND hwnd, const Bar& b, int along) {
  RECT r;
  GetClientRect(hwnd, &r);
  return user::PosOfThumb(r, Vertical(hwnd), b.min, b.max, b.page, along);
}

POINT Point(LPARAM l) {
  return {static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(l))), static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(l)))};
}

LRESULT ScrollProc(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_NCCREATE) All().Make(hwnd);
  Bar* bp = All().Get(hwnd);
  if (!bp) return w32::DefWindowProc(hwnd, msg, w, l);
  Bar& b = *bp;
  switch (msg) {
    case WM_NCDESTROY:
      All().Drop(hwnd);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE:
    case WM_SIZE:
      Redraw(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt = Point(l);
      int code = CodeAt(hwnd, b, pt);
      if (code < 0) return 0;
      if (Style(hwnd) & WS_TABSTOP) SetFocus(hwnd);
      b.code = code;
      b.at = pt;
      SetCapture(hwnd);
      if (code == SB_THUMBTRACK) {
        Parts p = PartsOf(hwnd, b, b.pos);
        b.grab = (Vertical(hwnd) ? pt.y - p.thumb.top : pt.x - p.thumb.left);
        b.trackPos = b.pos;
      } else {
        Tell(hwnd, code, 0);
        SetTimer(hwnd, kRepeat, kFirstDelay, nullptr);
      }
      Redraw(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (b.code < 0) return 0;
      b.at = Point(l);
      if (b.code == SB_THUMBTRACK) {
        MSG next;
        if (PeekMessage(&next, hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD)) return 0;
        int along = (Vertical(hwnd) ? b.at.y : b.at.x) - b.grab;
        int pos = PosAt(hwnd, b, along);
        if (pos != b.trackPos) {
          b.trackPos = pos;
          Tell(hwnd, SB_THUMBTRACK, pos);
        }
      }
      Redraw(hwnd);
      return 0;
    case WM_TIMER:
      if (w != kRepeat || b.code < 0 || b.code == SB_THUMBTRACK) return 0;
      SetTimer(hwnd, kRepeat, kRate, nullptr);
      if (CodeAt(hwnd, b, b.at) == b.code) Tell(hwnd, b.code, 0);  // while still on the part pressed
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE: {
      if (b.code < 0) return 0;
      int code = b.code;
      b.code = -1;
      KillTimer(hwnd, kRepeat);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (code == SB_THUMBTRACK) Tell(hwnd, SB_THUMBPOSITION, b.trackPos);
      Tell(hwnd, SB_ENDSCROLL, 0);
      Redraw(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      int code;
      switch (w) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      if (!Allowed(b, code)) return 0;
      Tell(hwnd, code, 0);
      Tell(hwnd, SB_ENDSCROLL, 0);
      return 0;
    }
    case w32::SBM_SETPOS: {
      int old = b.pos;
      b.pos = std::clamp(static_cast<int>(static_cast<std::int16_t>(w)), b.min, user::LastPos(b.min, b.max, b.page));
      if (l && b.pos != old) Redraw(hwnd);
      return old;
    }
    case w32::SBM_GETPOS:
      return b.pos;
    case w32::SBM_ENABLE_ARROWS: {
      UINT want = static_cast<UINT>(w) & ESB_DISABLE_BOTH;
      if (want == b.disabled) return FALSE;
      b.disabled = want;
      Redraw(hwnd);
      return TRUE;
    }
    case w32::SBM_SETRANGE: {
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<std::int16_t>(w), static_cast<std::int16_t>(l), 0, 0, 0};
      user::SetInfo(si, b.min, b.max, b.page, b.pos);
      Redraw(hwnd);
      return 0;
    }
    case w32::SBM_SETSCROLLINFO: {
      const auto* si = reinterpret_cast<const SCROLLINFO*>(l);
      if (!user::InfoSizeOk(si)) return 0;
      bool use = user::SetInfo(*si, b.min, b.max, b.page, b.pos);
      if (si->fMask & SIF_DISABLENOSCROLL) b.disabled = use ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
      if (w) Redraw(hwnd);
      return b.pos;
    }
    case w32::SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(l);
      return user::InfoSizeOk(si) &&
             user::GetInfo(*si, b.min, b.max, b.page, b.pos, b.code == SB_THUMBTRACK ? b.trackPos : b.pos);
    }
    case w32::SBM_GETRANGE:
      if (w) *reinterpret_cast<int*>(w) = b.min;
      if (l) *reinterpret_cast<int*>(l) = b.max;
      return 0;
    default:
      break;
  }
  return w32::DefWindowProc(hwnd, msg, w, l);
}

}  // namespace

void RegisterScrollBar() { RegisterControl("SCROLLBAR", ScrollProc, user::ControlKind::none, CS_DBLCLKS); }

}  // namespace win::ctl
