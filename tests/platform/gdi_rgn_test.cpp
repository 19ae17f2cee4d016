// Region objects and DC clipping.
#include <gtest/gtest.h>

#include "gdi_testing.h"
#include "win/mapping.h"
#include "win/rgn.h"

namespace {

using namespace win;
using gditest::Canvas;
using gditest::Picture;

TEST(GdiRegion, ShapesCombineAndAnswerTheirComplexity) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int complexity;
    RECT box;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {7, 7}, {12, 12}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.complexity) << k.mode;
    RECT box{};
    GetRgnBox(d, &box);
    EXPECT_EQ(box.left, k.box.left);
    EXPECT_EQ(box.bottom, k.box.bottom);
    EXPECT_TRUE(PtInRegion(d, k.in.x, k.in.y)) << k.mode;
    EXPECT_FALSE(PtInRegion(d, k.out.x, k.out.y)) << k.mode;
  }
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(d, a, b, 6), ERROR);
  EXPECT_EQ(CombineRgn(a, a, b, RGN_AND), SIMPLEREGION);  // into an operand
  SetRectRgn(d, 10, 10, 5, 5);                            // corners in any order
  EXPECT_TRUE(EqualRgn(a, d));
  EXPECT_EQ(OffsetRgn(d, 1, 0), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(a, d));
  RECT probe{10, 0, 11, 6};
  EXPECT_TRUE(RectInRegion(d, &probe));
  probe = {11, 0, 20, 5};
  EXPECT_FALSE(RectInRegion(d, &probe));

  // Ellipses, rounded rectangles and polygons cover the pixel centres inside them.
  HRGN e = CreateEllipticRgn(0, 0, 10, 6);
  EXPECT_TRUE(PtInRegion(e, 5, 0));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 10, 3));
  HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 4, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 10));
  POINT bow[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};  // a bow tie crossing itself
  HRGN alt = CreatePolygonRgn(bow, 4, ALTERNATE);
  EXPECT_TRUE(PtInRegion(alt, 1, 5));
  EXPECT_FALSE(PtInRegion(alt, 5, 1));
  POINT nested[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {8, 2}, {8, 8}, {2, 8}};
  int counts[] = {4, 4};
  HRGN even = CreatePolyPolygonRgn(nested, counts, 2, ALTERNATE);
  HRGN wind = CreatePolyPolygonRgn(nested, counts, 2, WINDING);
  EXPECT_FALSE(PtInRegion(even, 5, 5));
  EXPECT_TRUE(PtInRegion(wind, 5, 5));  // both run the same way
  EXPECT_EQ(CreatePolygonRgn(bow, 1, ALTERNATE), 0);
  for (HRGN h : {a, b, d, e, rr, alt, even, wind}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_FALSE(PtInRegion(a, 1, 1));
}

TEST(GdiRegion, ClipQueriesAndChangesAreInLogicalUnits) {
  Canvas c(20, 10);
  RECT box{};
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(ExcludeClipRect(c.dc, 5, 0, 10, 10), COMPLEXREGION);
  EXPECT_FALSE(PtVisible(c.dc, 6, 3));
  EXPECT_TRUE(PtVisible(c.dc, 4, 3));
  RECT inside{6, 0, 9, 10};
  EXPECT_FALSE(RectVisible(c.dc, &inside));
  SetWindowOrg(c.dc, 5, 0);  // logical x is device x - 5
  EXPECT_TRUE(PtVisible(c.dc, 15, 3));
  EXPECT_FALSE(PtVisible(c.dc, 12, 3));
  // The whole clip region moves: device 0..5 to 10..15, the hole to 15..20.
  EXPECT_EQ(OffsetClipRgn(c.dc, 10, 0), SIMPLEREGION);
  EXPECT_TRUE(PtVisible(c.dc, 16, 3));
  EXPECT_FALSE(PtVisible(c.dc, 12, 3));
  EXPECT_FALSE(PtVisible(c.dc, 22, 3));
  EXPECT_EQ(IntersectClipRect(c.dc, 100, 100, 101, 101), NULLREGION);
  RECT all{-100, -100, 100, 100};
  FillRect(c.dc, &all, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Text().find('#'), std::string::npos);
}

TEST(GdiRegion, RegionDrawingMapsTheRegionAsLogical) {
  Canvas c(8, 4);
  SetViewportOrg(c.dc, 2, 1);
  HRGN r = CreateRectRgn(0, 0, 3, 2);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(PaintRgn(c.dc, r));
  EXPECT_EQ(c.Text(), Picture({"........", "..###...", "..###...", "........"}));
  EXPECT_TRUE(InvertRgn(c.dc, r));
  EXPECT_TRUE(FrameRgn(c.dc, r, GetStockObject(BLACK_BRUSH), 1, 1));
  EXPECT_EQ(c.Text(), Picture({"........", "..###...", "..###...", "........"}));
  EXPECT_FALSE(FillRgn(c.dc, r, r));  // not a brush
  DeleteObject(r);
}

}  // namespace

namespace {

TEST(GdiRegion, CurvedRegionsAreTheShapesANullPenDraws) {
  using namespace win;
  for (int shape = 0; shape < 2; ++shape) {
    Canvas a(20, 14), b(20, 14);
    HRGN r = shape ? CreateRoundRectRgn(2, 1, 18, 13, 8, 6) : CreateEllipticRgn(2, 1, 18, 13);
    FillRgn(a.dc, r, GetStockObject(BLACK_BRUSH));
    SelectObject(b.dc, GetStockObject(NULL_PEN));
    SelectObject(b.dc, GetStockObject(BLACK_BRUSH));
    if (shape) {
      RoundRect(b.dc, 2, 1, 18, 13, 8, 6);
    } else {
      Ellipse(b.dc, 2, 1, 18, 13);
    }
    EXPECT_EQ(a.Text(), b.Text()) << shape;
    EXPECT_EQ(a.At(17, 7), 0xFFFFFFu) << "the right line is left out";
    DeleteObject(r);
  }
}

}  // namespace
