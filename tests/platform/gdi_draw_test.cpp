// Drawing, pixel-exact: lines without their last point, the outline and
// interior rules of shapes, fills, pixels, flood fill, the 16 ROP2 modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gdi/gdi_color.h"
#include "gdi_testing.h"
#include "win/mapping.h"
#include "win/palette.h"
#include "win/rgn.h"

namespace {

using namespace win;
using gditest::Canvas;
using gditest::Picture;

// Each test draws on a small Canvas and compares its text picture, where '#' is black, '.' is
// white and 'o' is the grey of GRAY_BRUSH. Here the lines share a canvas, so a pixel one line
// leaves out may be painted by the next that starts there.
TEST(GdiDraw, LinesLeaveOutTheirLastPoint) {
  Canvas c(8, 6);
  MoveTo(c.dc, 1, 1);
  LineTo(c.dc, 5, 1);  // (5,1) stays white
  // Starts at the current position (5,1) and so paints that pixel, then (5,2) and (5,3). Its own
  // end (5,4) stays white, as row 4 of the picture shows.
  LineTo(c.dc, 5, 4);
  MoveTo(c.dc, 0, 5);
  LineTo(c.dc, 3, 2);  // diagonal up
  // The current position moves to the end point although no pixel is drawn there. It comes back
  // packed, x in the low word and y in the high one.
  EXPECT_EQ(GetCurrentPosition(c.dc), MAKELONG(3, 2));
  EXPECT_EQ(c.Text(), Picture({"........", ".#####..", ".....#..", "..#..#..", ".#......", "#......."}));
  // The joint (7,0) is left out by the first segment and painted by the second, so the corner has
  // no gap. Only the very last point, (7,3), stays white.
  POINT tri[] = {{1, 0}, {7, 0}, {7, 3}};
  Canvas d(8, 4);
  Polyline(d.dc, tri, 3);
  EXPECT_EQ(d.Text(), Picture({".#######", ".......#", ".......#", "........"}));
  // Leftwards and upwards, the first point drawn and the last left out.
  Canvas e(6, 4);
  MoveTo(e.dc, 5, 3);
  LineTo(e.dc, 1, 3);
  LineTo(e.dc, 1, 0);
  MoveTo(e.dc, 3, 1);
  LineTo(e.dc, 3, 1);  // no length: nothing
  EXPECT_EQ(e.Text(), Picture({"......", ".#....", ".#....", ".#####"}));
}

// A line exactly halfway between two pixels must choose the same one from either end. From (0,0)
// to (4,1) the height at x = 2 is 0.5, and y = 0 is taken whichever way the line runs.
TEST(GdiDraw, LineTiesGoUpOrLeftWhicheverWayTheLineIsDrawn) {
  struct Case {
    POINT a, b;
    std::string want;  // both ends drawn
  } cases[] = {
      {{0, 0}, {4, 1}, Picture({"###..", "...##"})},          // x-major: the tie at x = 2 goes up
      {{0, 1}, {4, 0}, Picture({"..###", "##..."})},          // and rising
      {{0, 0}, {1, 4}, Picture({"#.", "#.", "#.", ".#", ".#"})},  // y-major: the tie at y = 2 goes left
      {{1, 0}, {0, 4}, Picture({".#", ".#", "#.", "#.", "#."})},
      {{0, 0}, {6, 2}, Picture({"##.....", "..###..", ".....##"})},  // ties at x = 1.5 and 4.5 fall on no pixel
  };
  for (const Case& k : cases) {
    for (bool backwards : {false, true}) {
      POINT from = backwards ? k.b : k.a, to = backwards ? k.a : k.b;
      // Just large enough for both ends: the largest coordinate each way, plus one.
      Canvas c(std::max(k.a.x, k.b.x) + 1, std::max(k.a.y, k.b.y) + 1);
      MoveTo(c.dc, from.x, from.y);
      LineTo(c.dc, to.x, to.y);
      // LineTo leaves out its end, which is a different pixel in each direction. Setting it by
      // hand lets both directions be compared with one picture.
      SetPixel(c.dc, to.x, to.y, 0);
      EXPECT_EQ(c.Text(), k.want) << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y << " backwards "
                                  << backwards;
    }
  }
}

TEST(GdiDraw, PatBltWithAnOperationOfTheSourceDrawsNothing) {
  Canvas c(4, 2);
  // Each of these codes combines in a source bitmap, which PatBlt has no argument for, so the call
  // must return false and leave the canvas white.
  for (DWORD rop : {SRCCOPY, NOTSRCCOPY, SRCPAINT, SRCINVERT, MERGECOPY}) {
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 4, 2, rop)) << std::hex << rop;
  }
  EXPECT_EQ(c.Text(), Picture({"....", "...."}));
  // DSTINVERT needs only the destination, so the same call on the same canvas succeeds and turns
  // white to black.
  EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 2, DSTINVERT));
  EXPECT_EQ(c.Text(), Picture({"##..", "##.."}));
}

// The dash pattern starts at (8,1) and goes left: (8,1) to (6,1) on, (5,1) to (3,1) off, then
// (2,1), (1,1) and (1,2) on. The count carries on round the corners, so a dash can bend. The
// outline has 22 pixels, and the last, (8,2), falls in a gap.
TEST(GdiDraw, StyledRectanglesRunFromTheTopRightCounterClockwise) {
  Canvas c(10, 7);
  HPEN dot = CreatePen(PS_DOT, 1, 0);  // three on, three off
  SelectObject(c.dc, dot);
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 1, 1, 9, 6);
  EXPECT_EQ(c.Text(), Picture({"..........", ".##...###.", ".#........", "........#.", "........#.", "..###...#.",
                               ".........."}));
  // A pen must not be deleted while a DC has it selected, so a stock pen takes its place first.
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dot);
}

// Right and bottom are exclusive, so {1,1,2,2} is a single pixel and {2,0,2,4} has no width; both
// leave the canvas untouched. A box one pixel wide but four high still draws, down to and
// including its last row.
TEST(GdiDraw, BoxesOfOnePixelOrNoneDrawNothing) {
  struct Case {
    int style;
    RECT box;
    std::string want;
  } cases[] = {
      {PS_SOLID, {1, 1, 2, 2}, Picture({"....", "....", "....", "...."})},
      {PS_DOT, {1, 1, 2, 2}, Picture({"....", "....", "....", "...."})},
      {PS_DOT, {2, 0, 2, 4}, Picture({"....", "....", "....", "...."})},  // no width: nothing beside it either
      {PS_DASH, {0, 2, 4, 2}, Picture({"....", "....", "....", "...."})},
      {PS_SOLID, {1, 0, 2, 4}, Picture({".#..", ".#..", ".#..", ".#.."})},  // one pixel wide: a line
  };
  for (const Case& k : cases) {
    Canvas c(4, 4);
    HPEN pen = CreatePen(k.style, 1, 0);
    SelectObject(c.dc, pen);
    // A black brush makes a stray interior fill show up just as a stray outline would.
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, k.box.left, k.box.top, k.box.right, k.box.bottom);
    EXPECT_EQ(c.Text(), k.want) << k.style << " " << k.box.left << "," << k.box.top << "," << k.box.right << ","
                                << k.box.bottom;
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

// The canvas is the size of one 8 by 8 hatch tile, so each picture fixes where the lines lie
// within it: the horizontal one at y = 3, the vertical one at x = 4, and the cross at both.
TEST(GdiDraw, HatchesLieWhereTheDisplayDriversPutThem) {
  struct Case {
    int hatch;
    std::string want;
  } cases[] = {
      {HS_HORIZONTAL, Picture({"........", "........", "........", "########", "........", "........", "........",
                               "........"})},
      {HS_VERTICAL, Picture({"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
                             "....#..."})},
      {HS_CROSS, Picture({"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...",
                          "....#..."})},
      {HS_FDIAGONAL, Picture({"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.",
                              ".......#"})},
      {HS_BDIAGONAL, Picture({".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
                              "#......."})},
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    HBRUSH brush = CreateHatchBrush(k.hatch, 0);
    RECT all{0, 0, 8, 8};
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.Text(), k.want) << k.hatch;
    DeleteObject(brush);
  }
}

TEST(GdiDraw, RectangleOutlineInteriorAndNullPen) {
  Canvas c(7, 6);
  SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  // The outline takes x 1 to 5 and y 1 to 4, since right and bottom are exclusive. The brush fills
  // only what lies within it, x 2 to 4 and y 2 to 3.
  Rectangle(c.dc, 1, 1, 6, 5);
  EXPECT_EQ(c.Text(), Picture({".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}));

  Canvas n(7, 6);
  SelectObject(n.dc, GetStockObject(NULL_PEN));
  SelectObject(n.dc, GetStockObject(BLACK_BRUSH));
  // Without a pen the fill covers x 1 to 4 and y 1 to 3, so the column and row next to the
  // exclusive edges stay white.
  Rectangle(n.dc, 1, 1, 6, 5);  // one pixel smaller each way
  EXPECT_EQ(n.Text(), Picture({".......", ".####..", ".####..", ".####..", ".......", "......."}));
}

// The box spans x 2 to 7 and y 2 to 6. A centred pen of width 3 reaches one pixel beyond it, to x
// 1 to 8 and y 1 to 7; an inside-frame pen of width 2 stays within it. Both leave the same hole,
// (4,4) and (5,4).
TEST(GdiDraw, WidePensAreCentredUnlessInsideTheFrame) {
  struct Case {
    int style;
    int width;
    std::string want;
  } cases[] = {
      {PS_SOLID, 3,
       Picture({"..........", ".########.", ".########.", ".########.", ".###..###.", ".########.", ".########.",
                ".########.", ".........."})},
      {PS_INSIDEFRAME, 2,
       Picture({"..........", "..........", "..######..", "..######..", "..##..##..", "..######..", "..######..",
                "..........", ".........."})},
  };
  for (const Case& k : cases) {
    Canvas c(10, 9);
    HPEN pen = CreatePen(k.style, k.width, 0);
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 2, 2, 8, 7);
    EXPECT_EQ(c.Text(), k.want) << k.style;
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(GdiDraw, FillsExcludeRightAndBottomAndInversionsUndoThemselves) {
  Canvas c(6, 5);
  RECT r{1, 1, 4, 3};
  FillRect(c.dc, &r, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Text(), Picture({"......", ".###..", ".###..", "......", "......"}));
  RECT f{0, 0, 6, 5};
  FrameRect(c.dc, &f, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.Text(), Picture({"######", "####.#", "####.#", "#....#", "######"}));
  // Inverting the same rectangle twice must bring back each pixel, so the picture before and after
  // is the same.
  InvertRect(c.dc, &f);
  InvertRect(c.dc, &f);
  EXPECT_EQ(c.Text(), Picture({"######", "####.#", "####.#", "#....#", "######"}));

  Canvas d(6, 4);
  RECT g{0, 0, 6, 4};
  // The dots lie where x + y is even, which keeps the pattern unbroken round the corners: (4,0) is
  // black, (5,0) white and (5,1) black again.
  DrawFocusRect(d.dc, &g);
  std::string once = d.Text();
  EXPECT_EQ(once, Picture({"#.#.#.", ".....#", "#.....", ".#.#.#"}));
  // The focus frame inverts the pixels it touches, so drawing it again at the same place removes
  // it.
  DrawFocusRect(d.dc, &g);
  EXPECT_EQ(d.Text(), Picture({"......", "......", "......", "......"}));
}

// FrameRect paints the rectangle less its inside, one logical unit in from
// each edge: the same pixels as that difference of regions filled, for thin
// and thick (scaled) frames and frames with nothing inside.
TEST(GdiDraw, FrameRectIsTheRectangleLessItsInside) {
  // Only the first rectangle has an inside; the others are at most two units wide or high, so
  // their frame is the whole rectangle.
  const RECT rects[] = {{1, 1, 11, 8}, {2, 2, 4, 9}, {0, 0, 1, 1}, {3, 1, 9, 3}, {1, 1, 2, 7}};
  for (int scale : {1, 2, 3}) {
    for (const RECT& r : rects) {
      Canvas framed(36, 30), filled(36, 30);
      for (Canvas* c : {&framed, &filled}) {
        // The mode comes first because window and viewport extents are ignored in the fixed-scale
        // modes. At scale 3 a unit is 3 pixels wide but 2 high, so the vertical sides of a frame
        // are thicker than its top and bottom.
        SetMapMode(c->dc, MM_ANISOTROPIC);
        SetWindowExt(c->dc, 1, 1);
        SetViewportExt(c->dc, scale, scale == 3 ? 2 : scale);
      }
      FrameRect(framed.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // The inside needs its own test for thin rectangles. Moving the edges of {0,0,1,1} in by one
      // gives (1,1) to (0,0), which put in order is the whole rectangle again, and the difference
      // would be empty instead of full.
      HRGN outer = CreateRectRgn(r.left, r.top, r.right, r.bottom);
      // (CreateRectRgn would order a crossed rectangle's edges: nothing is inside.)
      HRGN inner = r.right - r.left > 2 && r.bottom - r.top > 2
                       ? CreateRectRgn(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)
                       : CreateRectRgn(0, 0, 0, 0);
      CombineRgn(outer, outer, inner, RGN_DIFF);
      FillRgn(filled.dc, outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      DeleteObject(outer);
      DeleteObject(inner);
      EXPECT_EQ(framed.Text(), filled.Text()) << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                              << " scale " << scale;
    }
  }
}

// A line that runs back over itself combines each segment in turn: under
// an inverting mode the pixels both segments cover come back white. Also
// under a clip rectangle, and for a path down and up a column.
TEST(GdiDraw, SegmentsAlongTheAxesCombineOneAfterAnother) {
  // Traced for the row: the first segment inverts x 1 to 8, the second x 9 down to 5. Pixels 5 to
  // 8 are inverted twice and end white, leaving 1 to 4 and 9 black. In the column, y = 3 is
  // inverted twice and y = 4 once.
  const POINT across[] = {{1, 1}, {9, 1}, {4, 1}}, column[] = {{10, 0}, {10, 4}, {10, 2}};
  for (bool clipped : {false, true}) {
    Canvas c(12, 5);
    SetROP2(c.dc, R2_NOT);
    // The clip cuts the row at x = 6 and hides the column at x = 10. Pixels 5 and 6 are still
    // inverted twice, so just 1 to 4 remain black.
    if (clipped) IntersectClipRect(c.dc, 0, 0, 7, 5);
    Polyline(c.dc, across, 3);
    Polyline(c.dc, column, 3);
    EXPECT_EQ(c.Text(), clipped ? Picture({"............", ".####.......", "............", "............",
                                           "............"})
                                : Picture({"..........#.", ".####....##.", "..........#.", "............",
                                           "..........#."}))
        << (clipped ? "clipped" : "unclipped");
  }
}

// Fills of every width from one pixel to past four vectors' worth cover
// their rectangle and nothing beside it, at an odd start.
TEST(GdiDraw, FillsOfEveryWidthCoverTheirRectangleAlone) {
  for (int w = 1; w <= 45; ++w) {
    Canvas c(52, 4);
    RECT r{3, 1, static_cast<std::int16_t>(3 + w), 3};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Three white pixels, w black ones and 49 - w white ones always make 52. Even the widest fill,
    // 45, leaves four white pixels on the right to show an overrun.
    std::string row = std::string(3, '.') + std::string(static_cast<std::size_t>(w), '#') +
                      std::string(static_cast<std::size_t>(49 - w), '.');
    std::string blank(52, '.');
    EXPECT_EQ(c.Text(), blank + "\n" + row + "\n" + row + "\n" + blank + "\n") << "width " << w;
  }
}

// A frame's bands under a clip rectangle keep to it.
TEST(GdiDraw, AFrameUnderAClipRectangleKeepsToIt) {
  Canvas c(8, 6);
  // Of the frame only the top row from x = 2 and the right column at x = 6 down to y = 3 lie in
  // the clip. The left column and the bottom row at y = 5 fall outside it.
  IntersectClipRect(c.dc, 2, 0, 8, 4);
  RECT f{0, 0, 7, 6};
  FrameRect(c.dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.Text(), Picture({"..#####.", "......#.", "......#.", "......#.", "........", "........"}));
}

TEST(GdiDraw, EllipsesAreSymmetricAndTouchEveryEdgeOfTheirBox) {
  for (auto [w, h] : {std::pair{9, 7}, {8, 8}, {15, 4}, {3, 12}}) {
    // A margin of one pixel on every side makes anything drawn outside the box visible. The box
    // covers 1 to w and 1 to h, so the mirror of x is w + 1 - x.
    Canvas c(w + 2, h + 2);
    SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
    Ellipse(c.dc, 1, 1, 1 + w, 1 + h);
    // The extremes start beyond any possible pixel, so the first non-white one replaces all four.
    // If nothing were drawn, the checks on the edges would fail.
    int left = 99, right = -1, top = 99, bottom = -1;
    for (int y = 0; y < h + 2; ++y) {
      for (int x = 0; x < w + 2; ++x) {
        std::uint32_t p = c.At(x, y);
        EXPECT_EQ(p, c.At(w + 1 - x, y)) << w << "x" << h << " mirrored across x at " << x << "," << y;
        EXPECT_EQ(p, c.At(x, h + 1 - y)) << w << "x" << h << " mirrored across y at " << x << "," << y;
        if (p == 0xFFFFFF) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, w);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, h);
    // The top middle pixel must be the black of the pen, not the grey of the interior. For an even
    // width such as 8 this is x = 5, the right one of the two middle pixels.
    EXPECT_EQ(c.At(1 + w / 2, 1), 0u) << "the outline is the pen's";
  }
}

// A single pixel lands only inside the clip, whether the clip is one
// rectangle or several, with a shifted mapping too, and takes the device's
// nearest colour on every depth.
TEST(GdiDraw, APixelLandsInsideOneOrManyClipRectanglesInTheDevicesColour) {
  struct Clip {
    const char* name;
    std::vector<RECT> rects;
  };
  const Clip clips[] = {{"one rectangle", {{1, 1, 4, 3}}}, {"two rectangles", {{0, 0, 2, 2}, {4, 3, 6, 5}}}};
  struct Colour {
    int bits;
    COLORREF asked, got;
  };
  // Each row gives a depth, the colour asked for and the colour the device should report. The
  // 8-bit row ends up white on a white canvas, so there only the return value tells inside from
  // outside.
  const Colour colours[] = {{24, RGB(1, 2, 3), RGB(1, 2, 3)},
                            {24, PALETTEINDEX(0), RGB(0, 0, 0)},
                            {8, RGB(250, 250, 250), RGB(255, 255, 255)},
                            {4, RGB(1, 2, 3), RGB(0, 0, 0)}};
  for (const Clip& clip : clips) {
    for (const Colour& colour : colours) {
      for (int shift : {0, 1}) {
        SCOPED_TRACE(testing::Message() << clip.name << ", " << colour.bits << " bits, origin " << shift);
        Canvas c(6, 5, colour.bits);
        // Starts as an empty region and collects the rectangles one by one, so two separate
        // rectangles give a clip that is not a single box.
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : clip.rects) {
          HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
          CombineRgn(all, all, part, RGN_OR);
          DeleteObject(part);
        }
        // The clip region is in device coordinates, so the origin set next moves the pixels but
        // not the clip. Hence the test shifts x and y, not the rectangles, before comparing.
        SelectClipRgn(c.dc, all);
        SetViewportOrg(c.dc, shift, shift);
        // The loops run past the canvas edges, so coordinates outside the surface are tried as
        // well; those must return CLR_INVALID, and there is no pixel to read back.
        for (int y = -1; y <= 5; ++y) {
          for (int x = -1; x <= 6; ++x) {
            const int dx = x + shift, dy = y + shift;
            bool inside = false;
            for (const RECT& r : clip.rects) inside |= dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom;
            EXPECT_EQ(SetPixel(c.dc, x, y, colour.asked), inside ? colour.got : CLR_INVALID) << x << "," << y;
            if (dx >= 0 && dx < 6 && dy >= 0 && dy < 5) {
              EXPECT_EQ(c.At(dx, dy), inside ? gdi::PixelOf(colour.got) : 0xFFFFFFu) << x << "," << y;
            }
          }
        }
        DeleteObject(all);
      }
    }
  }
}

// The changed area a display sends grows by each pixel set, and by none
// that the clip leaves out.
TEST(GdiDraw, APixelSetWidensTheChangedAreaByItself) {
  Canvas c(8, 6);
  IntersectClipRect(c.dc, 0, 0, 7, 6);
  // Empties the changed area first, so that it holds nothing but what the steps below add.
  c.Surface().dirty = {0, 0, 0, 0};
  struct Step {
    int x, y;
    gfx::Rect32 dirty;
  } steps[] = {{2, 1, {2, 1, 3, 2}}, {0, 3, {0, 1, 3, 4}}, {7, 5, {0, 1, 3, 4}}, {6, 5, {0, 1, 7, 6}}};
  // The steps build on each other. Pixel (2,1) gives {2,1,3,2}, and (0,3) widens it to {0,1,3,4}.
  // Pixel (7,5) is on the canvas but clipped, so nothing changes, and (6,5) then widens it to
  // {0,1,7,6}.
  for (const Step& s : steps) {
    SetPixel(c.dc, s.x, s.y, RGB(9, 8, 7));
    const gfx::Rect32 d = c.Surface().dirty;
    EXPECT_TRUE(d.left == s.dirty.left && d.top == s.dirty.top && d.right == s.dirty.right &&
                d.bottom == s.dirty.bottom)
        << s.x << "," << s.y << ": " << d.left << "," << d.top << "," << d.right << "," << d.bottom;
  }
}

TEST(GdiDraw, PixelsAndFloodFillStayInsideTheClipRegion) {
  Canvas c(6, 5);
  IntersectClipRect(c.dc, 0, 0, 5, 5);
  EXPECT_EQ(SetPixel(c.dc, 4, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(c.dc, 5, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, 4, 0), RGB(255, 0, 0));
  // Pixel (5,0) exists on the surface, but reading is bound by the clip just as writing is.
  EXPECT_EQ(GetPixel(c.dc, 5, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, 40, 0), CLR_INVALID);

  // A null region removes the clip, so the whole canvas can be drawn on again.
  SelectClipRgn(c.dc, 0);
  // Puts the red pixel back to white; otherwise the surface fill at the end would stop at it and
  // leave it red.
  SetPixel(c.dc, 4, 0, RGB(255, 255, 255));
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 0, 0, 4, 4);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  EXPECT_FALSE(FloodFill(c.dc, 0, 0, 0));  // starts on the border
  // Spreads from (1,1) over everything that is not the border colour, here the four pixels within
  // the outline.
  EXPECT_TRUE(FloodFill(c.dc, 1, 1, 0));
  EXPECT_EQ(c.Text(), Picture({"####..", "####..", "####..", "####..", "......"}));
  // FLOODFILLSURFACE works the other way round: it spreads as long as pixels have the given
  // colour. The white right of and below the square is connected, so one call from the corner
  // fills it all.
  EXPECT_TRUE(ExtFloodFill(c.dc, 5, 4, RGB(255, 255, 255), FLOODFILLSURFACE));
  EXPECT_EQ(c.Text(), Picture({"######", "######", "######", "######", "######"}));
}

TEST(GdiDraw, EveryBinaryRasterOperationCombinesPenAndDestination) {
  using F = std::function<std::uint32_t(std::uint32_t, std::uint32_t)>;
  // Indexed by mode - 1, whose four bits are the truth table of the operation: bit 0 for pen 0 and
  // destination 0, bit 1 for destination alone, bit 2 for pen alone, bit 3 for both. R2_XORPEN is
  // 7, so index 6, binary 0110: set where exactly one of the two is.
  const F ops[16] = {
      [](auto, auto) { return 0u; },         [](auto p, auto d) { return ~(p | d); },
      [](auto p, auto d) { return d & ~p; }, [](auto p, auto) { return ~p; },
      [](auto p, auto d) { return p & ~d; }, [](auto, auto d) { return ~d; },
      [](auto p, auto d) { return p ^ d; },  [](auto p, auto d) { return ~(p & d); },
      [](auto p, auto d) { return p & d; },  [](auto p, auto d) { return ~(p ^ d); },
      [](auto, auto d) { return d; },        [](auto p, auto d) { return d | ~p; },
      [](auto p, auto) { return p; },        [](auto p, auto d) { return p | ~d; },
      [](auto p, auto d) { return p | d; },  [](auto, auto) { return 0xFFFFFFu; },
  };
  // All black and all white test each bit pairing alone; the two mixed values show that the
  // channels do not disturb each other.
  const std::uint32_t colors[] = {0x000000, 0xFFFFFF, 0x12AB34, 0xF0F00F};
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    for (std::uint32_t pen : colors) {
      for (std::uint32_t dst : colors) {
        Canvas c(2, 1);
        c.Surface().pixels = {dst, dst};
        // Surface pixels keep red in the high byte and a COLORREF keeps it in the low one, so the
        // pen colour has to be converted.
        HPEN h = CreatePen(PS_SOLID, 1, gdi::ColorOf(pen));
        SelectObject(c.dc, h);
        SetROP2(c.dc, mode);
        MoveTo(c.dc, 0, 0);
        LineTo(c.dc, 2, 0);
        // The complements in the table also set the top eight bits, which are no part of a pixel,
        // so they are masked off before comparing.
        EXPECT_EQ(c.At(0, 0), ops[mode - 1](pen, dst) & 0xFFFFFF) << mode << " " << pen << " " << dst;
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(h);
      }
    }
  }
}

}  // namespace

#include "win/cursor.h"

namespace {

// Each pixel becomes (destination AND mask) XOR colour. With the mask set, black keeps the
// background and white inverts it, 0x336699 to 0xCC9966. With the mask clear, the colour replaces
// it.
TEST(GdiDraw, IconsAndTheScreenThroughTheirMask) {
  using namespace win;
  // Row 0: transparent, inverting, red, blue; row 1: all opaque black.
  const std::uint8_t andBits[] = {0xC0, 0x00, 0x00, 0x00};
  // Two rows of four pixels at three bytes each. Only the first is filled in below; the zeros left
  // in the second, with a clear mask, are opaque black.
  std::uint8_t xorBits[24] = {};
  // The bytes of a pixel run blue, green, red, so 0, 0, 255 is red and 255, 0, 0 is blue.
  const std::uint8_t row0[12] = {0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0};
  std::memcpy(xorBits, row0, sizeof row0);
  HICON icon = CreateIcon(0, 4, 2, 1, 24, andBits, xorBits);
  ASSERT_NE(icon, 0);
  gditest::Canvas c(6, 3);
  c.Surface().pixels.assign(c.Surface().pixels.size(), 0x336699);
  SetTextColor(c.dc, RGB(0, 255, 0));  // the DC's colours play no part
  ASSERT_TRUE(DrawIcon(c.dc, 1, 1, icon));
  EXPECT_EQ(c.At(0, 0), 0x336699u);
  EXPECT_EQ(c.At(1, 1), 0x336699u);
  EXPECT_EQ(c.At(2, 1), 0xCC9966u);
  EXPECT_EQ(c.At(3, 1), 0xFF0000u);
  EXPECT_EQ(c.At(4, 1), 0x0000FFu);
  EXPECT_EQ(c.At(1, 2), 0u);
  // One pixel to the right of the icon, which covers x 1 to 4: the background must be intact.
  EXPECT_EQ(c.At(5, 2), 0x336699u);
  // A number that is not an icon's handle must be refused with false.
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, 0x1234));
  DestroyIcon(icon);
}

}  // namespace

namespace {

TEST(GdiDraw, ShapesFarLargerThanTheSurfaceCostOnlyWhatLiesOnIt) {
  using namespace win;
  gditest::Canvas c(6, 4);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc, -30000, -30000, 30000, 30000);  // the canvas lies deep inside
  // The corners lie 64000 apart, more than a signed 16-bit number holds, although each coordinate
  // fits in one.
  POINT star[] = {{-32000, -32000}, {32000, 0}, {-32000, 32000}};
  Polygon(c.dc, star, 3);
  EXPECT_EQ(c.Text(), gditest::Picture({"######", "######", "######", "######"}));
  gditest::Canvas d(4, 4);
  HPEN dash = CreatePen(PS_DOT, 1, 0);
  SelectObject(d.dc, dash);
  // The line reaches (0,0) after 30000 pixels. The pattern repeats every 6, and 30000 is a
  // multiple of 6, so a dot starts exactly there: (0,0) to (2,2) are black and (3,3) falls in the
  // gap.
  MoveTo(d.dc, -30000, -30000);
  LineTo(d.dc, 30000, 30000);  // dots of three: the phase is that of the whole line
  EXPECT_EQ(d.Text(), gditest::Picture({"#...", ".#..", "..#.", "...."}));
  SelectObject(d.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dash);
}

}  // namespace
