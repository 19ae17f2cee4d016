// A window's own scroll bars: their parts, as the frame draws them and
// DefWindowProc tracks a press on them.
#pragma once

#include "wnd.h"

namespace win::user {

struct BarParts {
  RECT up;     // the arrow box at the start (top or left)
  RECT down;   // the arrow box at the end
  RECT thumb;  // empty when the bar is too short or its range empty
};
// The parts of a bar occupying `bar` (window coordinates).
BarParts PartsOf(const Wnd* w, bool vertical, const RECT& bar);
// Follows a press on a window's scroll bar (`hit` HTVSCROLL or HTHSCROLL)
// at a screen point to its release, telling the window.
void TrackScrollBar(HWND hwnd, int hit, POINT screen);

}  // namespace win::user
