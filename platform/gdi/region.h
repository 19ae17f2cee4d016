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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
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
inline Rect32 Intersect(const Rect32& a, const Rect32& b) {
  const Rect32 r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
  return r.Empty() ? Rect32{0, 0, 0, 0} : r;
}

// A region's rectangles, the first few held inline: nearly every region made
// on the way to a drawing (a window's clip, an update rectangle, a rectangle
// less a control) has four or fewer, and making one should not reach the
// heap. Past that they move to a vector and stay there.
class RectList {
 public:
  static constexpr std::size_t kInline = 4;

  std::size_t size() const { return onHeap_ ? heap_.size() : n_; }
  bool empty() const { return size() == 0; }
  Rect32* data() { return onHeap_ ? heap_.data() : inline_.data(); }
  const Rect32* data() const { return onHeap_ ? heap_.data() : inline_.data(); }
  Rect32* begin() { return data(); }
  Rect32* end() { return data() + size(); }
  const Rect32* begin() const { return data(); }
  const Rect32* end() const { return data() + size(); }
  Rect32& operator[](std::size_t i) { return data()[i]; }
  const Rect32& operator[](std::size_t i) const { return data()[i]; }
  Rect32& back() { return data()[size() - 1]; }
  const Rect32& back() const { return data()[size() - 1]; }

  void clear() {
    heap_.clear();
    n_ = 0;
  }
  void push_back(const Rect32& r) {
    if (onHeap_) {
      heap_.push_back(r);
    } else if (n_ < kInline) {
      inline_[n_++] = r;
    } else {
      heap_.reserve(2 * kInline);
      heap_.assign(inline_.begin(), inline_.end());
      heap_.push_back(r);
      onHeap_ = true;
    }
  }
  // Only ever shrinks.
  void resize(std::size_t n) {
    if (onHeap_) {
      heap_.resize(n);
    } else {
      n_ = n;
    }
  }
  bool operator==(const RectList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  std::array<Rect32, kInline> inline_{};
  std::size_t n_ = 0;
  std::vector<Rect32> heap_;
  bool onHeap_ = false;
};

class Region {
 public:
  enum class Op { And, Or, Xor, Diff };

  Region() = default;
  explicit Region(const Rect32& r);
  // The union of any rectangles, overlapping or not (polygon and ellipse
  // regions are built from their scan lines this way).
  static Region FromRects(std::span<const Rect32> rects);
  static Region FromRects(std::initializer_list<Rect32> rects) { return FromRects({rects.begin(), rects.size()}); }
  static Region Combine(const Region& a, const Region& b, Op op);

  bool Empty() const { return rects_.empty(); }
  // Windows' complexity: 1 NULLREGION, 2 SIMPLEREGION, 3 COMPLEXREGION.
  int Complexity() const { return rects_.empty() ? 1 : rects_.size() == 1 ? 2 : 3; }
  Rect32 Bounds() const;
  std::span<const Rect32> Rects() const { return {rects_.data(), rects_.size()}; }
  bool Contains(std::int32_t x, std::int32_t y) const;
  bool Intersects(const Rect32& r) const;
  void Offset(std::int32_t dx, std::int32_t dy);

  Region& operator&=(const Region& o) { return *this = Combine(*this, o, Op::And); }
  Region& operator|=(const Region& o) { return *this = Combine(*this, o, Op::Or); }
  Region& operator-=(const Region& o) { return *this = Combine(*this, o, Op::Diff); }
  Region& operator^=(const Region& o) { return *this = Combine(*this, o, Op::Xor); }
  bool operator==(const Region&) const = default;

 private:
  RectList rects_;
};

}  // namespace win::gfx
