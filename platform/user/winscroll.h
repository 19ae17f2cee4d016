// Scroll bars' parts, as the frame draws a window's own bars and
// DefWindowProc tracks a press on them, and as the SCROLLBAR control does.
#pragma once

#include "user/wnd.h"
#include "win/scroll.h"

namespace win::user {

struct BarParts {
  RECT up;     // the arrow box at the start (top or left)
  RECT down;   // the arrow box at the end
  RECT thumb;  // empty when the bar is too short, its range empty or it takes nothing
};
// The parts of a scroll bar occupying `bar` with the range min..max and
// the page at `pos` (a window's bar and the SCROLLBAR control alike): arrow
// boxes as long as the bar is thick (at most half its length), and between
// them the thumb at the place of `pos`: a box of that size without a page,
// else as long against the track as the page against the range (none when
// `thumbless` or when the page shows the whole range).
BarParts PartsOf(const RECT& bar, bool vertical, int min, int max, std::uint32_t page, int pos, bool thumbless);
// The parts of a window's bar occupying `bar` (window coordinates).
BarParts PartsOf(const Wnd* w, bool vertical, const RECT& bar);
// The position whose thumb starts at `thumbStart` along such a bar (in the
// coordinates of `bar`), held to the range.
int PosOfThumb(const RECT& bar, bool vertical, int min, int max, std::uint32_t page, int thumbStart);
// The thumb's length along such a bar.
int ThumbLength(const RECT& bar, bool vertical, int min, int max, std::uint32_t page);

// The furthest position the page leaves: max - (page - 1), not below min.
int LastPos(int min, int max, std::uint32_t page);
// SCROLLINFO's fields set on a bar's values (the page held to the range's
// size, the position to what the page leaves); true when the bar is of use
// afterwards (its page shows less than the whole range).
bool SetInfo(const SCROLLINFO& si, int& min, int& max, std::uint32_t& page, int& pos);
// The fields fMask asks for; false when it asks for none.
bool GetInfo(SCROLLINFO& si, int min, int max, std::uint32_t page, int pos, int trackPos);
// Whether a caller's SCROLLINFO has one of the two sizes taken.
bool InfoSizeOk(const SCROLLINFO* si);
// Follows a press on a window's scroll bar (`hit` HTVSCROLL or HTHSCROLL)
// at a screen point to its release, telling the window.
void TrackScrollBar(HWND hwnd, int hit, POINT screen);

}  // namespace win::user
