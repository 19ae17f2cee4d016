// Window scroll bars and scrolling (USER).
//
// A window with WS_HSCROLL or WS_VSCROLL has scroll bars of its own in its
// frame, each with a range (0 to 100 at first) and a position; a range
// whose ends are equal hides the bar. A press on one tells the window with
// WM_HSCROLL or WM_VSCROLL (no control window in lParam): SB_LINEUP/DOWN on
// the arrows, SB_PAGEUP/DOWN beside the thumb, SB_THUMBTRACK while the
// thumb is dragged and SB_THUMBPOSITION where it is let go, then
// SB_ENDSCROLL. The calls with SB_CTL go to a scroll-bar control as its
// SBM_ messages. Scrolling moves what a window shows on the screen and
// gives the part that comes into view to its update region.
//
// EnableScrollBar disables a bar's arrows (ESB_DISABLE_LTUP the left or up
// one, ESB_DISABLE_RTDN the other): a disabled arrow is drawn grey and a
// press on it does nothing; with both disabled the bar shows no thumb and
// answers no press at all.
//
// The Win32 forms SetScrollInfo and GetScrollInfo add a page to a bar (0 at
// first: the square thumb of Windows 3.1): with a page, the thumb is as long
// against the track as the page against the range, and the position goes
// no further than max - (page - 1).
#pragma once

#include "win/types.h"

namespace win {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

namespace w32 {
// A scroll-bar control's messages (Win32 numbers).
constexpr std::uint32_t SBM_SETPOS = 0x00E0;
constexpr std::uint32_t SBM_GETPOS = 0x00E1;
constexpr std::uint32_t SBM_SETRANGE = 0x00E2;
constexpr std::uint32_t SBM_GETRANGE = 0x00E3;
constexpr std::uint32_t SBM_ENABLE_ARROWS = 0x00E4;  // wParam: ESB_; TRUE when changed
constexpr std::uint32_t SBM_SETSCROLLINFO = 0x00E9;  // wParam: redraw, lParam: SCROLLINFO*; the position
constexpr std::uint32_t SBM_GETSCROLLINFO = 0x00EA;  // lParam: SCROLLINFO*; TRUE when something was read
}  // namespace w32

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the former position
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
// SB_HORZ, SB_VERT, SB_BOTH or SB_CTL; FALSE when nothing changed.
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

// The Win32 SCROLLINFO, byte for byte (28 bytes; callers of Windows 95's
// first form give 24, without nTrackPos, which is taken as well).
struct SCROLLINFO {
  std::uint32_t cbSize;
  std::uint32_t fMask;  // SIF_
  std::int32_t nMin;
  std::int32_t nMax;
  std::uint32_t nPage;
  std::int32_t nPos;
  std::int32_t nTrackPos;  // read only: the thumb's place while it is dragged
};
static_assert(sizeof(SCROLLINFO) == 28);

constexpr std::uint32_t SIF_RANGE = 0x0001;
constexpr std::uint32_t SIF_PAGE = 0x0002;
constexpr std::uint32_t SIF_POS = 0x0004;
constexpr std::uint32_t SIF_DISABLENOSCROLL = 0x0008;
constexpr std::uint32_t SIF_TRACKPOS = 0x0010;
constexpr std::uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Sets what fMask names (the page held to the range's size, then the
// position to what the page leaves) and answers the position; 0 for a bad
// size or window. A bar the page shows whole (or with an empty range) is of
// no use and has no thumb: a window's bar is hidden, a control stays; with
// SIF_DISABLENOSCROLL either is shown with both arrows disabled, and
// enabled again by a call with that flag once it is of use.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
// Fills what fMask names; FALSE for a bad size or window, or when it names
// nothing to read.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// Moves the client area's pixels (or those of `scroll`, kept inside `clip`;
// client coordinates, null for the whole) by dx, dy. What comes into view is
// given back as `update` (a region handle) and `updateRect`, and, with
// SW_INVALIDATE, added to the update region (SW_ERASE: to be erased);
// SW_SCROLLCHILDREN moves the children too. The update region already there
// moves with the pixels. Answers the complexity of what came into view.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);
// ScrollWindowEx with SW_INVALIDATE | SW_ERASE, and the children along when
// the whole client area scrolls.
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// Moves the DC's bits inside `scroll` (null: all it can draw on) by dx, dy,
// held to `clip` and to what the DC may draw on; a destination whose source
// could not be read is uncovered too. What is uncovered is given back as
// `update` and `updateRect`, in device (client) coordinates. FALSE for a DC
// without pixels.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);

}  // namespace win
