// Regions: sets of pixels as y-x banded rectangles.
//
// The value type behind GDI's HRGN objects and clipping and USER's update and
// visible regions. A region is kept canonical: rectangles do not overlap, are
// sorted by top then left, rectangles of one band share top and bottom, no
// two rectangles of a band touch, and two bands that touch with the same
// spans are one band. So two regions are equal exactly when they hold the
// same pixels, and the rectangle list is the shortest banded cover.
//
// Coordinates are 32-bit: device coordinates after mapping may leave the
// 16-bit range before they are clipped. Rectangles are half-open (right and
// bottom exclusive), as Windows' are.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace win::gfx {

struct Rect32 {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;

  bool Empty() const { return right <= left || bottom <= top; }
  bool operator==(const Rect32&) const = default;
};

inline Rect32 ToRect32(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
// Clamped to the 16-bit range.
RECT ToRECT(const Rect32& r);
Rect32 Intersect(const Rect32& a, const Rect32& b);

class Region {
 public:
  enum class Op { And, Or, Xor, Diff };

  Region() = default;
  explicit Region(const Rect32& r);
  // The union of any rectangles, overlapping or not (polygon and ellipse
  // regions are built from their scan lines this way).
  static Region FromRects(const std::vector<Rect32>& rects);
  static Region Combine(const Region& a, const Region& b, Op op);

  bool Empty() const { return rects_.empty(); }
  // Windows' complexity: 1 NULLREGION, 2 SIMPLEREGION, 3 COMPLEXREGION.
  int Complexity() const { return rects_.empty() ? 1 : rects_.size() == 1 ? 2 : 3; }
  Rect32 Bounds() const;
  const std::vector<Rect32>& Rects() const { return rects_; }
  bool Contains(std::int32_t x, std::int32_t y) const;
  bool Intersects(const Rect32& r) const;
  void Offset(std::int32_t dx, std::int32_t dy);

  Region& operator&=(const Region& o) { return *this = Combine(*this, o, Op::And); }
  Region& operator|=(const Region& o) { return *this = Combine(*this, o, Op::Or); }
  Region& operator-=(const Region& o) { return *this = Combine(*this, o, Op::Diff); }
  Region& operator^=(const Region& o) { return *this = Combine(*this, o, Op::Xor); }
  bool operator==(const Region&) const = default;

 private:
  std::vector<Rect32> rects_;
};

}  // namespace win::gfx
