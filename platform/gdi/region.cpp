// Regions (see region.h).
//
// Every operation is one sweep: the plane is cut into horizontal bands at
// every top and bottom edge of both operands; in each band the operands'
// x-spans are merged and combined, and a band is joined to the one above when
// they touch with the same spans. This keeps the result canonical whatever
// the operands were, so FromRects is the same sweep with an empty second
// operand.
#include "gdi/region.h"

#include <algorithm>
#include <limits>

namespace win::gfx {
namespace {

struct Span {
  std::int32_t left;
  std::int32_t right;
  bool operator==(const Span&) const = default;
};

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

// The rectangles of one operand that cover the band being swept. The
// operand is sorted by top and every band edge is some rectangle's top or
// bottom, so a rectangle entered at its top covers each band until its
// bottom: keeping only those makes a sweep of n rectangles about n log n
// instead of n squared (a line drawn pixel by pixel is thousands of them).
class Cover {
 public:
  explicit Cover(std::span<const Rect32> rects) : rects_(rects) {}

  // The merged x-spans covered over the band [y0, y1).
  void SpansIn(std::int32_t y0, std::vector<Span>& out) {
    std::erase_if(active_, [y0](const Rect32& r) { return r.bottom <= y0; });
    while (next_ < rects_.size() && rects_[next_].top <= y0) active_.push_back(rects_[next_++]);
    out.clear();
    for (const Rect32& r : active_) out.push_back({r.left, r.right});
    std::sort(out.begin(), out.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    std::size_t n = 0;
    for (const Span& s : out) {
      if (n > 0 && s.left <= out[n - 1].right) {
        out[n - 1].right = std::max(out[n - 1].right, s.right);
      } else {
        out[n++] = s;
      }
    }
    out.resize(n);
  }

 private:
  std::span<const Rect32> rects_;
  std::size_t next_ = 0;
  std::vector<Rect32> active_;
};

bool Apply(Region::Op op, bool a, bool b) {
  switch (op) {
    case Region::Op::And: return a && b;
    case Region::Op::Or: return a || b;
    case Region::Op::Xor: return a != b;
    case Region::Op::Diff: return a && !b;
  }
  return false;
}

bool Covers(const std::vector<Span>& spans, std::size_t& i, std::int32_t x) {
  while (i < spans.size() && spans[i].right <= x) ++i;
  return i < spans.size() && spans[i].left <= x;
}

void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Region::Op op,
                  std::vector<std::int32_t>& xs, std::vector<Span>& out) {
  out.clear();
  xs.clear();
  for (const Span& s : a) xs.insert(xs.end(), {s.left, s.right});
  for (const Span& s : b) xs.insert(xs.end(), {s.left, s.right});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::size_t ia = 0;
  std::size_t ib = 0;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    bool inA = Covers(a, ia, xs[k]);
    bool inB = Covers(b, ib, xs[k]);
    if (!Apply(op, inA, inB)) continue;
    if (!out.empty() && out.back().right == xs[k]) {
      out.back().right = xs[k + 1];
    } else {
      out.push_back({xs[k], xs[k + 1]});
    }
  }
}

RectList SortedByTop(std::span<const Rect32> in) {
  RectList out;
  for (const Rect32& r : in) {
    if (!r.Empty()) out.push_back(r);
  }
  const auto byTop = [](const Rect32& x, const Rect32& y) { return x.top < y.top; };
  // Rectangles made row by row need no sort.
  if (!std::is_sorted(out.begin(), out.end(), byTop)) std::stable_sort(out.begin(), out.end(), byTop);
  return out;
}

RectList Sweep(std::span<const Rect32> a, std::span<const Rect32> b, Region::Op op) {
  std::vector<std::int32_t> ys;
  for (const std::span<const Rect32> side : {a, b}) {
    for (const Rect32& r : side) ys.insert(ys.end(), {r.top, r.bottom});
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  RectList out;
  std::vector<Span> sa, sb, band, prev;
  std::vector<std::int32_t> xs;
  Cover ca(a), cb(b);
  std::size_t prevStart = 0;
  std::int32_t prevBottom = std::numeric_limits<std::int32_t>::min();
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    std::int32_t y0 = ys[k];
    std::int32_t y1 = ys[k + 1];
    ca.SpansIn(y0, sa);
    cb.SpansIn(y0, sb);
    CombineSpans(sa, sb, op, xs, band);
    if (band.empty()) continue;
    if (prevBottom == y0 && band == prev) {
      for (std::size_t i = prevStart; i < out.size(); ++i) out[i].bottom = y1;
    } else {
      prevStart = out.size();
      for (const Span& s : band) out.push_back({s.left, y0, s.right, y1});
      prev = band;
    }
    prevBottom = y1;
  }
  return out;
}

// Rectangles that fall in rows of one top and one height, no row reaching
// into the next (pixels, dotted frames, thin lines), are made canonical
// row by row without a sweep. False when they are not such rows (`out` is
// then to be thrown away; `sorted` may have rows sorted by left).
bool FromRows(std::span<Rect32> sorted, RectList& out) {
  std::size_t prevStart = 0;
  std::int32_t prevBottom = std::numeric_limits<std::int32_t>::min();
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t end = i;
    while (end < sorted.size() && sorted[end].top == sorted[i].top) {
      if (sorted[end].bottom != sorted[i].bottom) {
        out.clear();
        return false;
      }
      ++end;
    }
    if (sorted[i].top < prevBottom) {
      out.clear();
      return false;
    }
    const auto byLeft = [](const Rect32& a, const Rect32& b) { return a.left < b.left; };
    const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(i), last = sorted.begin() + static_cast<std::ptrdiff_t>(end);
    if (!std::is_sorted(first, last, byLeft)) std::sort(first, last, byLeft);
    std::size_t start = out.size();
    for (std::size_t k = i; k < end; ++k) {
      if (out.size() > start && sorted[k].left <= out.back().right) {
        out.back().right = std::max(out.back().right, sorted[k].right);
      } else {
        out.push_back(sorted[k]);
      }
    }
    // A row continuing the one above with the same spans joins it.
    bool same = prevBottom == sorted[i].top && out.size() - start == start - prevStart;
    for (std::size_t k = 0; same && k < out.size() - start; ++k) {
      same = out[prevStart + k].left == out[start + k].left && out[prevStart + k].right == out[start + k].right;
    }
    if (same) {
      out.resize(start);
      for (std::size_t k = prevStart; k < start; ++k) out[k].bottom = sorted[i].bottom;
    } else {
      prevStart = start;
    }
    prevBottom = sorted[i].bottom;
    i = end;
  }
  return true;
}

}  // namespace

RECT ToRECT(const Rect32& r) {
  return {Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom)};
}

Region::Region(const Rect32& r) {
  if (!r.Empty()) rects_.push_back(r);
}

Region Region::FromRects(std::span<const Rect32> rects) {
  Region out;
  RectList sorted = SortedByTop(rects);
  // Sorting a row by left keeps the whole sorted by top, as the sweep needs.
  if (!FromRows(sorted, out.rects_)) out.rects_ = Sweep(sorted, {}, Op::Or);
  return out;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  // Two rectangles meet in one: the common case of clipping a drawing.
  if (op == Op::And && a.rects_.size() == 1 && b.rects_.size() == 1) return Region(Intersect(a.rects_[0], b.rects_[0]));
  // A region clipped by a rectangle keeps its bands, some of which may
  // come to match their neighbour.
  if (op == Op::And && (a.rects_.size() == 1 || b.rects_.size() == 1)) {
    const Region& many = a.rects_.size() == 1 ? b : a;
    const Rect32 clip = a.rects_.size() == 1 ? a.rects_[0] : b.rects_[0];
    RectList kept;
    for (const Rect32& r : many.rects_) {
      Rect32 q = Intersect(r, clip);
      if (!q.Empty()) kept.push_back(q);
    }
    Region out;
    FromRows(kept, out.rects_);
    return out;
  }
  // A rectangle less another (clips excluding a control, frames): at most
  // a band above, the two sides, a band below.
  if (op == Op::Diff && a.rects_.size() == 1 && b.rects_.size() == 1) {
    const Rect32 r = a.rects_[0], hole = Intersect(r, b.rects_[0]);
    if (hole.Empty()) return a;
    Region out;
    RectList& v = out.rects_;
    if (hole.top > r.top) v.push_back({r.left, r.top, r.right, hole.top});
    if (hole.left > r.left) v.push_back({r.left, hole.top, hole.left, hole.bottom});
    if (hole.right < r.right) v.push_back({hole.right, hole.top, r.right, hole.bottom});
    if (hole.bottom < r.bottom) v.push_back({r.left, hole.bottom, r.right, r.bottom});
    return out;
  }
  // An empty operand leaves the other as it is, or nothing.
  if (a.rects_.empty() || b.rects_.empty()) {
    bool keepA = !a.rects_.empty() && op != Op::And;
    bool keepB = !b.rects_.empty() && (op == Op::Or || op == Op::Xor);
    return keepA ? a : keepB ? b : Region();
  }
  Region out;
  out.rects_ = Sweep(a.rects_, b.rects_, op);
  return out;
}

Rect32 Region::Bounds() const {
  if (rects_.empty()) return {0, 0, 0, 0};
  Rect32 b = rects_[0];
  for (const Rect32& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(std::int32_t x, std::int32_t y) const {
  for (const Rect32& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const Rect32& q) const {
  if (q.Empty()) return false;
  for (const Rect32& r : rects_) {
    if (r.top >= q.bottom) break;
    if (!Intersect(r, q).Empty()) return true;
  }
  return false;
}

void Region::Offset(std::int32_t dx, std::int32_t dy) {
  for (Rect32& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

}  // namespace win::gfx
