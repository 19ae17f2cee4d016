// Regions: canonical banded form, set operations against a pixel model.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "kernel/handles.h"
#include "gdi/region.h"

namespace {

using win::gfx::Rect32;
using win::gfx::Region;
using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsOf(const Region& r) {
  Pixels p;
  for (const Rect32& q : r.Rects()) {
    for (int y = q.top; y < q.bottom; ++y) {
      for (int x = q.left; x < q.right; ++x) p.insert({x, y});
    }
  }
  return p;
}

// Every rule of the canonical form: disjoint, banded, sorted, spans apart,
// touching bands with the same spans merged.
void ExpectCanonical(const Region& r) {
  const auto& rs = r.Rects();
  for (std::size_t i = 0; i < rs.size(); ++i) {
    ASSERT_FALSE(rs[i].Empty());
    if (i == 0) continue;
    const Rect32& a = rs[i - 1];
    const Rect32& b = rs[i];
    if (a.top == b.top) {
      EXPECT_EQ(a.bottom, b.bottom);
      EXPECT_LT(a.right, b.left) << "spans of a band must not touch";
    } else {
      EXPECT_GE(b.top, a.bottom) << "bands must not overlap";
    }
  }
  // Bands that touch must differ in their spans.
  std::vector<std::pair<Rect32, std::vector<std::pair<int, int>>>> bands;
  for (const Rect32& q : rs) {
    if (bands.empty() || bands.back().first.top != q.top) bands.push_back({q, {}});
    bands.back().second.push_back({q.left, q.right});
  }
  for (std::size_t i = 1; i < bands.size(); ++i) {
    if (bands[i - 1].first.bottom == bands[i].first.top) {
      EXPECT_NE(bands[i - 1].second, bands[i].second);
    }
  }
}

TEST(Region, OperationsMatchAPixelModelOnRandomRectangles) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> c(0, 24);
  int round = 0;
  auto randomRegion = [&] {
    std::vector<Rect32> rs;
    // Every third round of single rectangles (their own fast paths).
    int n = round % 3 == 0 ? 1 : 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) {
      int x0 = c(rng), y0 = c(rng), x1 = c(rng), y1 = c(rng);
      rs.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
    }
    return Region::FromRects(rs);
  };
  for (; round < 300; ++round) {
    Region a = randomRegion();
    Region b = randomRegion();
    Pixels pa = PixelsOf(a), pb = PixelsOf(b);
    ExpectCanonical(a);
    struct Case {
      Region::Op op;
      bool (*in)(bool, bool);
    } cases[] = {
        {Region::Op::And, [](bool x, bool y) { return x && y; }},
        {Region::Op::Or, [](bool x, bool y) { return x || y; }},
        {Region::Op::Xor, [](bool x, bool y) { return x != y; }},
        {Region::Op::Diff, [](bool x, bool y) { return x && !y; }},
    };
    for (const Case& k : cases) {
      Region r = Region::Combine(a, b, k.op);
      ExpectCanonical(r);
      Pixels want;
      for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
          bool in = k.in(pa.count({x, y}) > 0, pb.count({x, y}) > 0);
          if (in) want.insert({x, y});
          ASSERT_EQ(r.Contains(x, y), in) << "op " << static_cast<int>(k.op) << " at " << x << "," << y;
        }
      }
      ASSERT_EQ(PixelsOf(r), want);
    }
  }
}

// Pixels and runs one row high, in any order and overlapping (how lines and
// dotted frames are drawn), and now and then a taller piece among them.
TEST(Region, RowsOfPixelsInAnyOrderMatchThePixelModel) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> c(0, 24);
  for (int round = 0; round < 300; ++round) {
    std::vector<Rect32> rs;
    int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      int x = c(rng), y = c(rng) / 3;
      int w = 1 + static_cast<int>(rng() % 4);
      int h = round % 4 == 0 && i == n / 2 ? 3 : 1;
      rs.push_back({x, y, x + w, y + h});
    }
    Pixels want;
    for (const Rect32& q : rs) want.merge(PixelsOf(Region(q)));
    Region r = Region::FromRects(rs);
    ExpectCanonical(r);
    ASSERT_EQ(PixelsOf(r), want) << "round " << round;
  }
  // A vertical line is one rectangle, whichever way it was drawn.
  std::vector<Rect32> line;
  for (int y = 9; y >= 0; --y) line.push_back({4, y, 5, y + 1});
  EXPECT_EQ(Region::FromRects(line).Rects().size(), 1u);
}

TEST(Region, EqualPixelsMeanEqualRegions) {
  // An L shape given in two different covers.
  Region a = Region::FromRects({{0, 0, 10, 5}, {0, 5, 4, 10}});
  Region b = Region::FromRects({{0, 0, 4, 10}, {4, 0, 10, 5}, {2, 2, 6, 4}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.Complexity(), 3);
  EXPECT_EQ(Region::FromRects({{0, 0, 5, 5}, {5, 0, 9, 5}}).Complexity(), 2);  // touching spans join
  EXPECT_EQ(Region(Rect32{3, 3, 3, 9}).Complexity(), 1);                       // empty rectangle
  EXPECT_EQ(a.Bounds(), (Rect32{0, 0, 10, 10}));
  Region c = a;
  c.Offset(-3, 7);
  EXPECT_EQ(c.Bounds(), (Rect32{-3, 7, 7, 17}));
  EXPECT_TRUE(a.Intersects({3, 9, 20, 20}));
  EXPECT_FALSE(a.Intersects({4, 5, 20, 20}));
}

TEST(Handles, KindsAreCheckedAndNumbersStayInTheirRange) {
  namespace h = win::handles;
  int obj = 0;
  std::uint16_t a = h::Add(h::Kind::pen, &obj);
  std::uint16_t b = h::Add(h::Kind::window, &obj);
  EXPECT_GE(a, h::kFirst);
  EXPECT_NE(a, b);
  EXPECT_EQ(a % 2, 0);
  EXPECT_EQ(h::Get(a, h::Kind::pen), &obj);
  EXPECT_EQ(h::Get(a, h::Kind::brush), nullptr);  // a pen is no brush
  EXPECT_EQ(h::Get(a + 1, h::Kind::pen), nullptr);
  EXPECT_EQ(h::Get(7, h::Kind::pen), nullptr);
  h::Remove(a);
  EXPECT_EQ(h::KindOf(a), h::Kind::none);
  // A freed number is not given again at once.
  std::uint16_t c = h::Add(h::Kind::pen, &obj);
  EXPECT_NE(c, a);
  h::Remove(b);
  h::Remove(c);
}

}  // namespace
