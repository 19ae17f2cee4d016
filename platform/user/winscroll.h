// Scroll bars' parts, as the frame draws a window's own bars and
// DefWindowProc tracks a press on them, and as the SCROLLBAR control does.
#pragma once

#include "user/wnd.h"

namespace win::user {

struct BarParts {
  RECT up;     // the arrow box at the start (top or left)
  RECT down;   // the arrow box at the end
  RECT thumb;  // empty when the bar is too short, its range empty or it takes nothing
};
// The parts of a scroll bar occupying `bar` with the range min..max at `pos`
// (a window's bar and the SCROLLBAR control alike): arrow boxes as long as
// the bar is thick (at most half its length), and between them the thumb, a
// box of that size at the place of `pos` (none when `thumbless`).
BarParts PartsOf(const RECT& bar, bool vertical, int min, int max, int pos, bool thumbless);
// The parts of a window's bar occupying `bar` (window coordinates).
BarParts PartsOf(const Wnd* w, bool vertical, const RECT& bar);
// Follows a press on a window's scroll bar (`hit` HTVSCROLL or HTHSCROLL)
// at a screen point to its release, telling the window.
void TrackScrollBar(HWND hwnd, int hit, POINT screen);

}  // namespace win::user
