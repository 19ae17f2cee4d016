// Rectangles and points (USER).
//
// A rectangle holds the points left <= x < right, top <= y < bottom: it is
// empty when right <= left or bottom <= top, whatever its corners. Results
// are written whole; arithmetic is 16-bit, as the coordinates are. A null
// rectangle is refused (FALSE) and changes nothing.
#pragma once

#include "win/types.h"

namespace win {

BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);  // all four at 0
BOOL CopyRect(RECT* to, const RECT* from);
BOOL OffsetRect(RECT* r, int dx, int dy);
// Moves the left and top sides out by dx and dy, the right and bottom ones
// by as much the other way (negative values shrink it).
BOOL InflateRect(RECT* r, int dx, int dy);
// The common part; when there is none (or either is empty) `to` is made
// empty at 0, 0 and the answer is FALSE.
BOOL IntersectRect(RECT* to, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one is left out, both empty
// gives the empty rectangle at 0, 0 and FALSE.
BOOL UnionRect(RECT* to, const RECT* a, const RECT* b);
// `a` less `b`, only when that is a rectangle: `b` covers `a` across one
// whole side (its full width or height, from one edge). Otherwise `to` is
// `a` as it stands; `b` covering all of `a` gives the empty rectangle.
// FALSE when `to` is empty.
BOOL SubtractRect(RECT* to, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL EqualRect(const RECT* a, const RECT* b);  // the same four coordinates
BOOL IsRectEmpty(const RECT* r);               // TRUE for a null rectangle too

}  // namespace win
