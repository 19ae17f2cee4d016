// DCs and objects: Windows' selection and deletion rules, saved states,
// device capabilities, mapping modes, window DCs on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi_dc.h"
#include "kernel/handles.h"
#include "gdi/surface.h"
#include "gdi/window_dc.h"
#include "gdi_testing.h"
#include "support.h"
#include "win/mapping.h"
#include "win/rgn.h"

namespace {

using namespace win;
using gditest::Canvas;

TEST(GdiObjects, SelectedObjectsAreNotDeletedAndTheOldOneComesBack) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  HPEN stockPen = GetStockObject(BLACK_PEN);
  EXPECT_EQ(SelectObject(c.dc, pen), stockPen);
  EXPECT_EQ(SelectObject(c.dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(c.bitmap));  // selected into the canvas

  // A saved state still holds what it saved.
  SaveDC(c.dc);
  EXPECT_EQ(SelectObject(c.dc, stockPen), pen);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(SelectObject(c.dc, stockPen), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(handles::KindOf(pen), handles::Kind::none);
  EXPECT_FALSE(DeleteObject(pen));  // gone

  // Stock objects stay whatever is asked.
  EXPECT_EQ(SelectObject(c.dc, GetStockObject(NULL_BRUSH)), brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));
  EXPECT_NE(handles::KindOf(GetStockObject(NULL_BRUSH)), handles::Kind::none);
  EXPECT_EQ(GetStockObject(99), 0);
  EXPECT_EQ(SelectObject(c.dc, 0x1234), 0);
  EXPECT_FALSE(DeleteObject(c.dc));  // a DC is not an object
}

TEST(GdiObjects, ABitmapIsSelectedIntoOneMemoryDCAtATime) {
  Canvas a(4, 4);
  HDC other = CreateCompatibleDC(a.dc);
  EXPECT_EQ(SelectObject(other, a.bitmap), 0);
  SelectObject(a.dc, a.old);
  HBITMAP stock = SelectObject(other, a.bitmap);
  EXPECT_EQ(stock, a.old);  // both DCs started on the stock 1x1 bitmap
  BITMAP bm{};
  ASSERT_EQ(GetObject(stock, sizeof bm, &bm), 14);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_TRUE(DeleteDC(other));  // lets the bitmap go
  EXPECT_NE(SelectObject(a.dc, a.bitmap), 0);
}

TEST(GdiObjects, RestoringAStatePutsItsBitmapBack) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP a = CreateBitmap(2, 2, 1, 24, nullptr);
  HBITMAP b = CreateBitmap(3, 3, 1, 24, nullptr);
  SelectObject(dc, a);
  SaveDC(dc);
  SelectObject(dc, b);
  SetPixel(dc, 2, 2, RGB(255, 0, 0));
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetPixel(dc, 2, 2), CLR_INVALID);  // a is 2x2 again
  HDC other = CreateCompatibleDC(0);
  EXPECT_NE(SelectObject(other, b), 0);          // b is free for another DC
  EXPECT_EQ(SelectObject(other, a), 0);          // a is not
  EXPECT_EQ(GetPixel(other, 2, 2), RGB(255, 0, 0));
  DeleteDC(other);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiObjects, GetObjectGivesTheByteRecords) {
  LOGPEN lp{PS_INSIDEFRAME, {5, 0}, RGB(10, 20, 30)};
  HPEN pen = CreatePenIndirect(&lp);
  LOGPEN back{};
  EXPECT_EQ(GetObject(pen, sizeof back, &back), 10);
  EXPECT_EQ(back.lopnStyle, PS_INSIDEFRAME);
  EXPECT_EQ(back.lopnWidth.x, 5);
  COLORREF color = back.lopnColor;  // a packed field, copied before use
  EXPECT_EQ(color, RGB(10, 20, 30));
  EXPECT_EQ(GetObject(pen, 4, &back), 4);  // a short buffer takes what fits

  LOGBRUSH lb{BS_HATCHED, RGB(1, 1, 1), HS_CROSS};
  HBRUSH brush = CreateBrushIndirect(&lb);
  LOGBRUSH bb{};
  EXPECT_EQ(GetObject(brush, sizeof bb, &bb), 8);
  EXPECT_EQ(bb.lbStyle, BS_HATCHED);
  EXPECT_EQ(bb.lbHatch, HS_CROSS);

  HBITMAP bmp = CreateBitmap(17, 3, 1, 1, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObject(bmp, sizeof bm, &bm), 14);
  EXPECT_EQ(bm.bmWidth, 17);
  EXPECT_EQ(bm.bmWidthBytes, 4);  // rows padded to words
  EXPECT_EQ(bm.bmPlanes, 1);

  EXPECT_EQ(CreatePen(7, 1, 0), 0);
  EXPECT_EQ(CreateHatchBrush(6, 0), 0);
  for (HGDIOBJ h : {pen, brush, bmp}) EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiDC, SaveAndRestoreTheAttributes) {
  Canvas c(4, 4);
  SetTextColor(c.dc, RGB(1, 0, 0));
  SetROP2(c.dc, R2_XORPEN);
  EXPECT_EQ(SaveDC(c.dc), 1);
  SetTextColor(c.dc, RGB(2, 0, 0));
  SetMapMode(c.dc, MM_LOMETRIC);
  IntersectClipRect(c.dc, 0, 0, 1, -1);
  EXPECT_EQ(SaveDC(c.dc), 2);
  SetBkMode(c.dc, TRANSPARENT);
  EXPECT_FALSE(RestoreDC(c.dc, 3));
  EXPECT_TRUE(RestoreDC(c.dc, 1));  // two levels at once
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 0, 0));
  EXPECT_EQ(GetROP2(c.dc), R2_XORPEN);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  RECT box{};
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4);
  EXPECT_FALSE(RestoreDC(c.dc, -1));  // nothing saved any more
  EXPECT_EQ(SetROP2(c.dc, 17), 0);
  EXPECT_EQ(SetBkMode(c.dc, 3), 0);
  EXPECT_EQ(GetBkColor(0), CLR_INVALID);
}

TEST(GdiDC, DeviceCapsFollowTheScreenSetting) {
  kvtest::FreshSession("[Display]\nSize=800x600\nBits=8\n");
  gfx::ResetScreen();
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, 0);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(ic, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(ic, NUMRESERVED), 20);
  EXPECT_TRUE(GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
  // An information context draws nothing.
  EXPECT_EQ(SetPixel(ic, 1, 1, 0), CLR_INVALID);
  DeleteDC(ic);

  kvtest::FreshSession();
  gfx::ResetScreen();
  HDC dc = CreateDC("display", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  EXPECT_FALSE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
  EXPECT_EQ(SetPixel(dc, 3, 4, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(gfx::Screen().Row(4)[3], 0xFF0000u);
  DeleteDC(dc);
  EXPECT_EQ(CreateDC("NOSUCH", "x", "LPT1:", nullptr), 0);
}

TEST(GdiMapping, ModesMapLogicalPointsToPixels) {
  struct Case {
    int mode;
    POINT in;
    POINT out;
  } cases[] = {
      {MM_TEXT, {10, 20}, {10, 20}},
      {MM_LOMETRIC, {254, -254}, {96, 96}},    // 0.1 mm, y up
      {MM_HIMETRIC, {2540, -1270}, {96, 48}},
      {MM_LOENGLISH, {100, -50}, {96, 48}},     // 0.01 inch
      {MM_HIENGLISH, {1000, 0}, {96, 0}},
      {MM_TWIPS, {1440, -720}, {96, 48}},
      {MM_LOENGLISH, {1, -1}, {1, 1}},          // 0.96 rounds to 1
  };
  Canvas c(4, 4);
  for (const Case& k : cases) {
    SetMapMode(c.dc, k.mode);
    POINT p = k.in;
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, k.out.x) << k.mode;
    EXPECT_EQ(p.y, k.out.y) << k.mode;
  }
  // Extents are fixed outside the scalable modes; origins move in every mode.
  SetMapMode(c.dc, MM_TEXT);
  SetWindowExt(c.dc, 5, 5);
  EXPECT_EQ(GetWindowExt(c.dc), MAKELONG(1, 1));
  EXPECT_EQ(SetWindowOrg(c.dc, 7, 8), 0u);
  EXPECT_EQ(SetViewportOrg(c.dc, 1, 1), 0u);
  POINT p{7, 8};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(OffsetWindowOrg(c.dc, 1, 1), MAKELONG(7, 8));
}

TEST(GdiMapping, AnisotropicTakesExtentsAndIsotropicKeepsUnitsSquare) {
  Canvas c(4, 4);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExt(c.dc, 100, 100);
  SetViewportExt(c.dc, 50, -200);
  POINT p{10, 10};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, -20);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
  EXPECT_EQ(SetViewportExt(c.dc, 0, 1), 0u);  // refused

  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExt(c.dc, 100, 100);
  SetViewportExt(c.dc, 50, -200);  // y would be larger: shrunk to 50
  SIZE v{};
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cx, 50);
  EXPECT_EQ(v.cy, -50);
  ScaleViewportExt(c.dc, 2, 1, 2, 1);
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cx, 100);
  EXPECT_EQ(v.cy, -100);
}

TEST(GdiWindowDC, DrawsAtTheOriginWithinTheVisibleRegionAndTheClipRegion) {
  kvtest::FreshSession("[Display]\nSize=320x200\n");
  gfx::ResetScreen();
  gfx::Surface& screen = gfx::Screen();
  screen.pixels.assign(screen.pixels.size(), 0xFFFFFF);
  gfx::Region visible = gfx::Region::FromRects({{100, 50, 140, 70}});
  visible -= gfx::Region({120, 50, 125, 70});  // a window above covers a strip
  HDC dc = gdi::CreateWindowDC(0x2000, {100, 50}, visible);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(gdi::WindowOfDC(dc), 0x2000);
  EXPECT_EQ(GetDCOrg(dc), MAKELONG(100, 50));
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
  std::vector<gfx::Rect32> rs;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (screen.Row(y)[x] == 0) rs.push_back({x, y, x + 1, y + 1});
    }
  }
  EXPECT_EQ(gfx::Region::FromRects(rs), visible);

  // The program's clip region is in the DC's coordinates and stays apart:
  // moving the window moves it along.
  screen.pixels.assign(screen.pixels.size(), 0xFFFFFF);
  HRGN clip = CreateRectRgn(0, 0, 2, 2);
  EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps a copy
  gdi::SetWindowDCGeometry(dc, {10, 10}, gfx::Region({0, 0, 320, 200}));
  FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(screen.Row(10)[10], 0u);
  EXPECT_EQ(screen.Row(11)[11], 0u);
  EXPECT_EQ(screen.Row(12)[12], 0xFFFFFFu);
  EXPECT_EQ(screen.Row(9)[10], 0xFFFFFFu);

  // Given anew, the DC has its defaults back.
  SetTextColor(dc, RGB(1, 2, 3));
  SaveDC(dc);
  gdi::ResetDC(dc);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(GetClipRgn(dc, CreateRectRgn(0, 0, 0, 0)), 0);
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_FALSE(DeleteDC(dc));  // window DCs go back through USER
  gdi::DeleteWindowDC(dc);
  EXPECT_EQ(handles::KindOf(dc), handles::Kind::none);
}

}  // namespace

namespace {

// A recording device as printers and metafiles plug in: it keeps what it is given.
struct Recorder {
  std::vector<std::string> calls;
};
Recorder& Rec() {
  static Recorder r;
  return r;
}

const win::gdi::DeviceProcs& RecordingDevice() {
  using namespace win;
  static win::gdi::DeviceProcs procs = [] {
    win::gdi::DeviceProcs p{};
    p.name = "recorder";
    p.caps = [](const gdi::DC&, int index) { return index == TECHNOLOGY ? DT_METAFILE : 0; };
    p.rectangle = [](gdi::DC&, const gfx::Rect32& b) {
      Rec().calls.push_back("rect " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                            std::to_string(b.right) + "," + std::to_string(b.bottom));
    };
    p.stateCall = [](gdi::DC&, gdi::StateCall call, const std::int32_t* args, int n) {
      Rec().calls.push_back("state " + std::to_string(static_cast<int>(call)) + " " +
                            (n > 0 ? std::to_string(args[0]) : std::string("-")));
      return true;
    };
    p.destroy = [](gdi::DC&) { Rec().calls.push_back("destroy"); };
    return p;
  }();
  return procs;
}

TEST(GdiDevice, ARecordingDeviceTakesTheCallsAndTheDCKeepsItsState) {
  using namespace win;
  gdi::RegisterDevice([](LPCSTR driver, LPCSTR, LPCSTR, const void*, bool) -> gdi::DC* {
    if (!driver || std::string(driver) != "KVTEST") return nullptr;
    gdi::DC* dc = gdi::NewDC(gdi::DCType::metafile, &RecordingDevice());
    if (dc) gdi::SelectDefaults(*dc);
    return dc;
  });
  HDC dc = CreateDC("KVTEST", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_METAFILE);
  Rec().calls.clear();
  SetBkColor(dc, RGB(1, 2, 3));
  SetMapMode(dc, MM_LOMETRIC);
  SetWindowOrg(dc, 10, 20);
  Rectangle(dc, 1, 2, 30, 40);  // mapping untouched: device units are the logical ones
  EXPECT_EQ(Rec().calls, (std::vector<std::string>{
                             "state " + std::to_string(static_cast<int>(gdi::StateCall::setBkColor)) + " " +
                                 std::to_string(RGB(1, 2, 3)),
                             "state " + std::to_string(static_cast<int>(gdi::StateCall::setMapMode)) + " 2",
                             "state " + std::to_string(static_cast<int>(gdi::StateCall::setWindowOrg)) + " 10",
                             "rect 1,2,30,40",
                         }));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));  // no blit procedure: refused
  EXPECT_EQ(CreateDC("KVTEST2", nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Rec().calls.back(), "destroy");
}

}  // namespace
