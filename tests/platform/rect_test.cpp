// Rectangles: Windows' answers at the edges (empty rectangles, touching
// sides, SubtractRect's rectangle-only rule).
#include "win/rect.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

RECT R(int l, int t, int r, int b) {
  RECT x;
  SetRect(&x, l, t, r, b);
  return x;
}

::testing::AssertionResult Is(const RECT& got, const RECT& want) {
  if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << got.left << "," << got.top << "," << got.right << "," << got.bottom
                                       << "} != {" << want.left << "," << want.top << "," << want.right << ","
                                       << want.bottom << "}";
}

struct Pair {
  RECT a, b;
  RECT want;
  BOOL answer;
};

}  // namespace

TEST(Rects, IntersectAndUnionLeaveEmptyRectanglesOut) {
  const Pair inter[] = {
      {R(0, 0, 10, 10), R(5, 5, 20, 20), R(5, 5, 10, 10), TRUE},
      {R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 0, 0), FALSE},   // sides touch: nothing shared
      {R(0, 0, 10, 10), R(3, 3, 3, 8), R(0, 0, 0, 0), FALSE},     // an empty one inside
      {R(-5, -5, 5, 5), R(-10, 0, 0, 10), R(-5, 0, 0, 5), TRUE},
      {R(10, 10, 0, 0), R(0, 0, 10, 10), R(0, 0, 0, 0), FALSE},   // upside down is empty
  };
  for (const Pair& p : inter) {
    RECT out = R(1, 2, 3, 4);
    EXPECT_EQ(IntersectRect(&out, &p.a, &p.b), p.answer);
    EXPECT_TRUE(Is(out, p.want));
  }
  const Pair uni[] = {
      {R(0, 0, 10, 10), R(20, 5, 30, 15), R(0, 0, 30, 15), TRUE},
      {R(0, 0, 0, 0), R(5, 5, 8, 9), R(5, 5, 8, 9), TRUE},        // the empty one does not stretch it
      {R(2, 2, 2, 9), R(5, 5, 8, 9), R(5, 5, 8, 9), TRUE},
      {R(2, 2, 2, 9), R(7, 7, 3, 3), R(0, 0, 0, 0), FALSE},
  };
  for (const Pair& p : uni) {
    RECT out = R(1, 2, 3, 4);
    EXPECT_EQ(UnionRect(&out, &p.a, &p.b), p.answer);
    EXPECT_TRUE(Is(out, p.want));
  }
}

TEST(Rects, SubtractOnlyWhenWhatIsLeftIsARectangle) {
  const RECT a = R(0, 0, 10, 10);
  const Pair cases[] = {
      {a, R(-5, -5, 15, 4), R(0, 4, 10, 10), TRUE},   // the top band across the width
      {a, R(0, 6, 10, 20), R(0, 0, 10, 6), TRUE},     // the bottom band
      {a, R(-1, -1, 3, 11), R(3, 0, 10, 10), TRUE},   // the left band across the height
      {a, R(7, 0, 10, 10), R(0, 0, 7, 10), TRUE},     // the right band
      {a, R(2, 2, 8, 8), a, TRUE},                     // a hole: not a rectangle, unchanged
      {a, R(0, 0, 5, 5), a, TRUE},                     // a corner: unchanged
      {a, R(0, 3, 10, 6), a, TRUE},                    // a band through the middle: unchanged
      {a, R(20, 20, 30, 30), a, TRUE},                 // apart
      {a, R(-1, -1, 11, 11), R(0, 0, 0, 0), FALSE},    // all of it
      {R(5, 5, 5, 9), R(0, 0, 1, 1), R(0, 0, 0, 0), FALSE},  // nothing to subtract from
  };
  for (const Pair& p : cases) {
    RECT out;
    EXPECT_EQ(SubtractRect(&out, &p.a, &p.b), p.answer);
    EXPECT_TRUE(Is(out, p.want)) << p.b.left << "," << p.b.top << "," << p.b.right << "," << p.b.bottom;
  }
}

TEST(Rects, PointsEmptinessAndMoves) {
  const RECT r = R(0, 0, 10, 5);
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_TRUE(PtInRect(&r, POINT{9, 4}));
  EXPECT_FALSE(PtInRect(&r, POINT{10, 4}));  // right and bottom are outside
  EXPECT_FALSE(PtInRect(&r, POINT{9, 5}));
  EXPECT_FALSE(PtInRect(&r, POINT{-1, 2}));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
  const RECT flat = R(3, 3, 3, 10), upside = R(3, 3, 10, 2), zero = R(0, 0, 0, 0), five = R(5, 5, 5, 5);
  EXPECT_TRUE(IsRectEmpty(&flat));
  EXPECT_TRUE(IsRectEmpty(&upside));
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_TRUE(IsRectEmpty(nullptr));
  // Two empty rectangles are equal only with the same corners.
  EXPECT_FALSE(EqualRect(&zero, &five));
  RECT m = r;
  OffsetRect(&m, -3, 7);
  EXPECT_TRUE(Is(m, R(-3, 7, 7, 12)));
  InflateRect(&m, 2, -1);
  EXPECT_TRUE(Is(m, R(-5, 8, 9, 11)));
  InflateRect(&m, -20, 0);  // shrunk past itself: upside down, so empty
  EXPECT_TRUE(IsRectEmpty(&m));
  OffsetRect(&m, 32767, 0);  // 16-bit coordinates wrap
  EXPECT_EQ(m.left, static_cast<std::int16_t>(15 + 32767));
  RECT c;
  EXPECT_EQ(CopyRect(&c, &r), TRUE);
  EXPECT_TRUE(Is(c, r));
  SetRectEmpty(&c);
  EXPECT_TRUE(Is(c, R(0, 0, 0, 0)));
  EXPECT_EQ(SetRect(nullptr, 1, 2, 3, 4), FALSE);
  EXPECT_EQ(OffsetRect(nullptr, 1, 1), FALSE);
  EXPECT_EQ(IntersectRect(&c, nullptr, &r), FALSE);
}
