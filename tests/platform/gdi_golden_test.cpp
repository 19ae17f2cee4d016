// Pictures of the drawing primitives on tables of cases, against golden
// images (golden/gdi/*.png): pen styles and widths, brushes, shapes, the
// ROP2 modes, mapping modes and clipping by regions.
#include <gtest/gtest.h>

#include "gdi_testing.h"
#include "win/mapping.h"
#include "win/rgn.h"

namespace {

using namespace win;
using gditest::Canvas;
using gditest::ExpectGolden;

// Selects a new pen or brush for the scope, and deletes it after.
struct Using {
  Using(HDC dc, HGDIOBJ object) : dc(dc), object(object), old(SelectObject(dc, object)) {}
  ~Using() {
    SelectObject(dc, old);
    DeleteObject(object);
  }
  HDC dc;
  HGDIOBJ object;
  HGDIOBJ old;
};

TEST(GdiGolden, PenStylesAndWidths) {
  Canvas c(240, 150);
  SetBkColor(c.dc, RGB(255, 255, 0));
  for (int style = PS_SOLID; style <= PS_INSIDEFRAME; ++style) {
    Using pen(c.dc, CreatePen(style, 1, RGB(0, 0, 160)));
    int y = 8 + style * 10;
    SetBkMode(c.dc, OPAQUE);
    MoveTo(c.dc, 8, y);
    LineTo(c.dc, 108, y);
    SetBkMode(c.dc, TRANSPARENT);
    MoveTo(c.dc, 8, y + 4);
    LineTo(c.dc, 108, y + 4);
    MoveTo(c.dc, 120 + style * 16, 8);  // steep lines keep the style
    LineTo(c.dc, 132 + style * 16, 70);
  }
  SelectObject(c.dc, GetStockObject(LTGRAY_BRUSH));
  int widths[] = {1, 2, 3, 6};
  for (int i = 0; i < 4; ++i) {
    int x = 8 + i * 58;
    {
      Using pen(c.dc, CreatePen(PS_SOLID, widths[i], RGB(160, 0, 0)));
      Rectangle(c.dc, x, 84, x + 24, 108);
      Ellipse(c.dc, x, 116, x + 24, 144);
    }
    Using pen(c.dc, CreatePen(PS_INSIDEFRAME, widths[i], RGB(0, 128, 0)));
    Rectangle(c.dc, x + 28, 84, x + 52, 108);
    Ellipse(c.dc, x + 28, 116, x + 52, 144);
  }
  ExpectGolden(c.Surface(), "pens");
}

TEST(GdiGolden, StyledPensAlongCurves) {
  Canvas c(200, 150);
  SetBkColor(c.dc, RGB(255, 255, 0));
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  for (int style = PS_DASH; style <= PS_DASHDOTDOT; ++style) {
    Using pen(c.dc, CreatePen(style, 1, RGB(0, 0, 160)));
    int y = 4 + (style - 1) * 36;
    SetBkMode(c.dc, style % 2 ? OPAQUE : TRANSPARENT);
    Ellipse(c.dc, 4, y, 64, y + 32);
    RoundRect(c.dc, 70, y, 130, y + 32, 16, 16);
    Pie(c.dc, 136, y, 196, y + 32, 196, y + 32, 166, y);
  }
  ExpectGolden(c.Surface(), "styled_curves");
}

TEST(GdiGolden, BrushesHatchesPatternsAndOrigin) {
  Canvas c(200, 90);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  SetBkColor(c.dc, RGB(255, 255, 160));
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    Using brush(c.dc, CreateHatchBrush(hatch, RGB(0, 0, 200)));
    int x = 6 + hatch * 32;
    SetBkMode(c.dc, OPAQUE);
    Rectangle(c.dc, x, 6, x + 27, 33);
    SetBkMode(c.dc, TRANSPARENT);
    Rectangle(c.dc, x, 36, x + 27, 63);
  }
  // A pattern from a monochrome bitmap takes the text and background colours.
  std::uint8_t bits[16] = {0x18, 0, 0x3C, 0, 0x7E, 0, 0xFF, 0, 0x18, 0, 0x18, 0, 0x18, 0, 0x00, 0};
  HBITMAP bmp = CreateBitmap(8, 8, 1, 1, bits);
  SetTextColor(c.dc, RGB(200, 0, 0));
  SetBkColor(c.dc, RGB(230, 230, 230));
  {
    Using brush(c.dc, CreatePatternBrush(bmp));
    Rectangle(c.dc, 6, 66, 60, 86);
    SetBrushOrg(c.dc, 4, 4);  // the same brush moved by half a cell
    Rectangle(c.dc, 66, 66, 120, 86);
    SetBrushOrg(c.dc, 0, 0);
  }
  DeleteObject(bmp);
  Using solid(c.dc, CreateSolidBrush(RGB(40, 160, 90)));
  Rectangle(c.dc, 126, 66, 194, 86);
  ExpectGolden(c.Surface(), "brushes");
}

TEST(GdiGolden, ShapesAndFillModes) {
  Canvas c(260, 130);
  Using brush(c.dc, CreateSolidBrush(RGB(120, 180, 240)));
  Using pen(c.dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  RoundRect(c.dc, 6, 6, 66, 46, 20, 14);
  Ellipse(c.dc, 72, 6, 132, 46);
  Arc(c.dc, 138, 6, 198, 46, 198, 26, 168, 6);           // from 3 o'clock round to 12
  Chord(c.dc, 6, 52, 66, 92, 66, 72, 6, 92);
  Pie(c.dc, 72, 52, 132, 92, 132, 52, 132, 92);         // three quarters
  Pie(c.dc, 204, 6, 254, 46, 229, 6, 204, 26);          // one quarter
  POINT star[] = {{168, 52}, {180, 90}, {146, 66}, {190, 66}, {156, 90}};
  SetPolyFillMode(c.dc, ALTERNATE);
  Polygon(c.dc, star, 5);
  for (POINT& p : star) p.x = static_cast<std::int16_t>(p.x + 60);
  SetPolyFillMode(c.dc, WINDING);
  Polygon(c.dc, star, 5);
  POINT rings[] = {{10, 100}, {60, 100}, {60, 126}, {10, 126}, {20, 106}, {50, 106}, {50, 120}, {20, 120}};
  int counts[] = {4, 4};
  SetPolyFillMode(c.dc, ALTERNATE);
  PolyPolygon(c.dc, rings, counts, 2);
  ExpectGolden(c.Surface(), "shapes");
}

TEST(GdiGolden, TheSixteenBinaryRasterOperations) {
  Canvas c(264, 72);
  // Stripes of four colours under every case.
  const COLORREF stripes[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 128, 255)};
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  for (int x = 0; x < 264; x += 8) {
    Using brush(c.dc, CreateSolidBrush(stripes[(x / 8) % 4]));
    Rectangle(c.dc, x, 0, x + 9, 73);
  }
  Using brush(c.dc, CreateSolidBrush(RGB(0, 200, 0)));
  Using pen(c.dc, CreatePen(PS_SOLID, 3, RGB(200, 0, 200)));
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    int i = mode - 1;
    int x = 4 + (i % 8) * 32, y = 4 + (i / 8) * 34;
    SetROP2(c.dc, mode);
    Rectangle(c.dc, x, y, x + 28, y + 30);
  }
  ExpectGolden(c.Surface(), "rop2");
}

TEST(GdiGolden, OneFigureInEveryMappingMode) {
  Canvas c(280, 100);
  auto figure = [&](int unit) {
    // A frame, a diagonal and a circle, all in logical units of `unit` a step.
    Rectangle(c.dc, 0, 0, 40 * unit, 30 * unit);
    MoveTo(c.dc, 0, 0);
    LineTo(c.dc, 40 * unit, 30 * unit);
    Ellipse(c.dc, 5 * unit, 5 * unit, 25 * unit, 25 * unit);
  };
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  SetViewportOrg(c.dc, 5, 5);
  figure(1);
  SetMapMode(c.dc, MM_LOENGLISH);  // 0.01 inch, y up: the figure stands above its origin
  SetViewportOrg(c.dc, 55, 95);
  figure(1);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExt(c.dc, 10, 10);
  SetViewportExt(c.dc, 15, 25);
  SetViewportOrg(c.dc, 110, 5);
  figure(1);
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExt(c.dc, 400, 300);
  SetViewportExt(c.dc, 100, -40);  // y asks more than x: the units stay square
  SetWindowOrg(c.dc, 0, 300);
  SetViewportOrg(c.dc, 180, 5);
  figure(10);
  ExpectGolden(c.Surface(), "mapping");
}

TEST(GdiGolden, ClippingByRegions) {
  Canvas c(160, 100);
  HRGN ellipse = CreateEllipticRgn(10, 10, 150, 90);
  HRGN hole = CreateRectRgn(60, 30, 100, 70);
  CombineRgn(ellipse, ellipse, hole, RGN_DIFF);
  SelectClipRgn(c.dc, ellipse);
  ExcludeClipRect(c.dc, 0, 45, 160, 55);
  IntersectClipRect(c.dc, 0, 0, 140, 100);
  Using brush(c.dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 180)));
  RECT all{0, 0, 160, 100};
  FillRect(c.dc, &all, brush.object);
  Using pen(c.dc, CreatePen(PS_SOLID, 5, RGB(200, 0, 0)));
  MoveTo(c.dc, 0, 100);
  LineTo(c.dc, 160, 0);
  SelectClipRgn(c.dc, 0);
  HBRUSH frame = CreateSolidBrush(RGB(0, 140, 0));
  FrameRgn(c.dc, hole, frame, 2, 2);
  DeleteObject(frame);
  DeleteObject(ellipse);
  DeleteObject(hole);
  ExpectGolden(c.Surface(), "clip");
}

}  // namespace
