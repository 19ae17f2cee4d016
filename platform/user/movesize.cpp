// The move and size loop: an outline of the window follows the mouse (or
// the arrow keys) while the loop takes the task's messages itself; Enter or
// the release of the button moves the window there, Escape leaves it where
// it was. Messages the loop does not use are dispatched as usual, so
// painting goes on, with the outline taken off the screen meanwhile.
#include <algorithm>

#include "user/movesize.h"
#include "user/nonclient.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/rgn.h"
#include "win/sysmetrics.h"

namespace win::user {
namespace {

constexpr WPARAM32 kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

POINT ScreenPoint(const w32::MSG& m) {
  POINT p{S(LOWORD(static_cast<DWORD>(m.lParam))), S(HIWORD(static_cast<DWORD>(m.lParam)))};
  if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) ClientToScreen(m.hwnd, &p);
  return p;
}

// The edges a sizing moves, from the WMSZ code (1 left ... 8 bottom right).
struct Edges {
  bool left, right, top, bottom;
};
Edges EdgesOf(int wmsz) {
  switch (wmsz) {
    case 1: return {true, false, false, false};
    case 2: return {false, true, false, false};
    case 3: return {false, false, true, false};
    case 4: return {true, false, true, false};
    case 5: return {false, true, true, false};
    case 6: return {false, false, false, true};
    case 7: return {true, false, false, true};
    default: return {false, true, false, true};
  }
}

// The halftone brush of outlines: every other pixel, in a checkerboard.
HBRUSH Halftone() {
  static HBRUSH brush = [] {
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(bits);
    DeleteObject(bits);
    return b;
  }();
  return brush;
}

// The outline of the window's rectangle (its parent's client coordinates),
// a frame as wide as a sizing border in the halftone pattern, inverted on
// the screen: drawn again, it is gone. A child's outline stays within its
// parent's client area.
class Outline {
 public:
  explicit Outline(const Wnd* w) : origin_(ClientOrigin(W(w->parent))), clip_(ScreenClient(W(w->parent))) {}
  ~Outline() { Hide(); }
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;
  void Show(const RECT& rc) {
    Hide();
    at_ = rc;
    Invert();
    shown_ = true;
  }
  void Hide() {
    if (shown_) Invert();
    shown_ = false;
  }

 private:
  void Invert() const {
    HDC dc = GetDC(0);
    IntersectClipRect(dc, clip_.left, clip_.top, clip_.right, clip_.bottom);
    HGDIOBJ old = SelectObject(dc, Halftone());
    SetTextColor(dc, RGB(0, 0, 0));  // the pattern's 0 bits leave the screen alone
    SetBkColor(dc, RGB(255, 255, 255));  // its 1 bits invert it
    const int t = GetSystemMetrics(SM_CXFRAME);
    const int l = origin_.x + at_.left, top = origin_.y + at_.top;
    const int w = at_.right - at_.left, h = at_.bottom - at_.top;
    PatBlt(dc, l, top, w, t, PATINVERT);
    PatBlt(dc, l, top + h - t, w, t, PATINVERT);
    PatBlt(dc, l, top + t, t, h - 2 * t, PATINVERT);
    PatBlt(dc, l + w - t, top + t, t, h - 2 * t, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(0, dc);
  }
  POINT origin_;
  RECT clip_;
  RECT at_{};
  bool shown_ = false;
};

}  // namespace

void MoveSizeLoop(HWND hwnd, UINT command, LPARAM lParam) {
  Wnd* w = W(hwnd);
  if (!w) return;
  bool move = (command & 0xFFF0) == SC_MOVE;
  if ((w->style & WS_MAXIMIZE) || (!move && (w->style & WS_MINIMIZE))) return;
  Edges edges = EdgesOf(move ? 0 : command & 0x0F);
  if (!move && (command & 0x0F) == 0) edges = {false, true, false, true};  // from the keyboard
  MINMAXINFO mmi = GetMinMaxInfo(w);
  if (!(w = W(hwnd))) return;
  const RECT start = w->rc;
  POINT origin = lParam ? POINT{S(LOWORD(static_cast<DWORD>(lParam))), S(HIWORD(static_cast<DWORD>(lParam)))}
                        : POINT{0, 0};
  if (!lParam) GetCursorPos(&origin);
  POINT at = origin;
  RECT rc = start;
  auto follow = [&](POINT p) {
    int dx = p.x - origin.x, dy = p.y - origin.y;
    rc = start;
    if (move) {
      rc = {S(start.left + dx), S(start.top + dy), S(start.right + dx), S(start.bottom + dy)};
      return;
    }
    if (edges.left) rc.left = S(std::clamp(start.left + dx, start.right - mmi.ptMaxTrackSize.x, start.right - mmi.ptMinTrackSize.x));
    if (edges.right) rc.right = S(std::clamp(start.right + dx, start.left + mmi.ptMinTrackSize.x, start.left + mmi.ptMaxTrackSize.x));
    if (edges.top) rc.top = S(std::clamp(start.top + dy, start.bottom - mmi.ptMaxTrackSize.y, start.bottom - mmi.ptMinTrackSize.y));
    if (edges.bottom) rc.bottom = S(std::clamp(start.bottom + dy, start.top + mmi.ptMinTrackSize.y, start.top + mmi.ptMaxTrackSize.y));
  };
  SetCapture(hwnd);
  bool keep = false;
  Outline outline(w);
  outline.Show(rc);
  for (;;) {
    w32::MSG m;
    if (!NextCaptured(hwnd, &m)) break;
    if (m.message == WM_MOUSEMOVE) {
      at = ScreenPoint(m);
      follow(at);
      outline.Show(rc);
    } else if (m.message == WM_LBUTTONUP) {
      follow(ScreenPoint(m));
      keep = true;
      break;
    } else if (m.message == WM_KEYDOWN) {
      if (m.wParam == kVkReturn) { keep = true; break; }
      if (m.wParam == kVkEscape) break;
      if (m.wParam == kVkLeft) at.x = S(at.x - 8);
      if (m.wParam == kVkRight) at.x = S(at.x + 8);
      if (m.wParam == kVkUp) at.y = S(at.y - 8);
      if (m.wParam == kVkDown) at.y = S(at.y + 8);
      follow(at);
      outline.Show(rc);
    } else if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) &&
               !(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      outline.Hide();  // what is dispatched may paint under it
      w32::DispatchMessage(&m);
      if (!W(hwnd)) return;
      outline.Show(rc);
    }
  }
  outline.Hide();
  if (GetCapture() == hwnd) ReleaseCapture();
  if (keep && W(hwnd) && (rc.left != start.left || rc.top != start.top || rc.right != start.right || rc.bottom != start.bottom))
    SetWindowPos(hwnd, 0, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TrackButton(HWND hwnd, int hit) {
  SetCapture(hwnd);
  bool over = false;
  for (;;) {
    w32::MSG m;
    if (!NextCaptured(hwnd, &m)) break;
    if (m.message == WM_LBUTTONUP) {
      over = HitTest(W(hwnd), ScreenPoint(m)) == hit;
      break;
    }
    if (!(m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) && !(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
      w32::DispatchMessage(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return over;
}

}  // namespace win::user
