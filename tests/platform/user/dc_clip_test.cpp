// What a window DC may paint follows every change to the windows around it:
// a DC taken after a move, a size, a show or hide, a z-order change, a new
// parent, a clipping style or a destruction clips as the windows stand then,
// whatever DCs were taken before.
#include <algorithm>
#include <functional>
#include <vector>

#include "fixture.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/palette.h"
#include "win/rgn.h"
#include "win/text.h"

using namespace win;
using namespace usertest;

namespace {

class DcClip : public UserTest {};

constexpr COLORREF kBlank = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(255, 0, 0);

// Fills the client area of `hwnd` through a DC of its own.
void Fill(HWND hwnd, COLORREF colour) {
  HDC dc = GetDC(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(hwnd, dc);
}

void Blank() {
  HDC dc = GetDC(0);
  RECT r{0, 0, 400, 300};
  HBRUSH b = CreateSolidBrush(kBlank);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(0, dc);
}

bool Inked(int x, int y) {
  HDC dc = GetDC(0);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(0, dc);
  return c == kInk;
}

struct Windows {
  HWND top, other, a, b;
};

// A frameless popup at (100, 50) holding child A (10,10)-(60,60) above
// child B (40,40)-(120,100), both clipping their siblings; a second popup
// at (250, 50).
Windows Make() {
  Class16("DcClipWnd");
  Windows w{};
  w.top = CreateWindow("DcClipWnd", "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 150, 0, 0, kInst, nullptr);
  w.other = CreateWindow("DcClipWnd", "", WS_POPUP | WS_VISIBLE, 320, 50, 60, 60, 0, 0, kInst, nullptr);
  w.a = CreateWindow("DcClipWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 50, 50, w.top,
                     static_cast<HMENU>(1), kInst, nullptr);
  w.b = CreateWindow("DcClipWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 40, 40, 80, 60, w.top,
                     static_cast<HMENU>(2), kInst, nullptr);
  return w;
}

// On the screen: a point of B under A, a point of B no sibling covers, a
// point of A outside B, and a point of the popup outside both children.
constexpr POINT kUnderA{150, 100}, kBOnly{200, 130}, kAOnly{115, 65}, kTopOnly{280, 180};

}  // namespace

// Each change is made after B has painted once (so what was worked out for
// its DC before is there to be used again), then B paints: where it may
// paint now is what the change left.
TEST_F(DcClip, EachChangeToTheWindowsIsSeenByTheNextDC) {
  struct Case {
    const char* change;
    std::function<void(const Windows&)> make;
    std::vector<POINT> inked, blank;
  };
  const auto move = [](HWND h, int x, int y) {
    SetWindowPos(h, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const auto size = [](HWND h, int cx, int cy) {
    SetWindowPos(h, 0, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const std::vector<POINT> uncovered{kUnderA, kBOnly};
  const Case cases[] = {
      {"nothing", [](const Windows&) {}, {kBOnly}, {kUnderA}},
      {"A moved off B", [&](const Windows& w) { move(w.a, 150, 10); }, uncovered, {}},
      {"A sized off B", [&](const Windows& w) { size(w.a, 20, 20); }, uncovered, {}},
      {"A hidden", [](const Windows& w) { ShowWindow(w.a, SW_HIDE); }, uncovered, {}},
      {"B raised above A",
       [](const Windows& w) { SetWindowPos(w.b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
       uncovered, {}},
      {"A given another parent", [](const Windows& w) { SetParent(w.a, w.other); }, uncovered, {}},
      {"B clipping no sibling",
       [](const Windows& w) { SetWindowLong(w.b, GWL_STYLE, GetWindowLong(w.b, GWL_STYLE) & ~WS_CLIPSIBLINGS); },
       uncovered, {}},
      {"A destroyed", [](const Windows& w) { DestroyWindow(w.a); }, uncovered, {}},
      {"B hidden", [](const Windows& w) { ShowWindow(w.b, SW_HIDE); }, {}, uncovered},
      {"the popup hidden", [](const Windows& w) { ShowWindow(w.top, SW_HIDE); }, {}, uncovered},
      // B now at (210, 135)-(290, 195) on the screen.
      {"B moved", [&](const Windows& w) { move(w.b, 110, 85); }, {{250, 170}}, uncovered},
      // B now at (140, 90)-(300, 190).
      {"B sized", [&](const Windows& w) { size(w.b, 160, 100); }, {{260, 170}, kBOnly}, {kUnderA}},
      // Everything 40 pixels to the left: A no longer covers that point of B.
      {"the popup moved", [&](const Windows& w) { move(w.top, 60, 50); }, {kUnderA}, {kBOnly}},
      {"the other popup brought over B",
       [](const Windows& w) { SetWindowPos(w.other, HWND_TOP, 190, 120, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE); },
       {{150, 140}}, {kBOnly}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Windows w = Make();
    Fill(w.b, kInk);
    c.make(w);
    Blank();
    Fill(w.b, kInk);
    for (POINT p : c.inked) EXPECT_TRUE(Inked(p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : c.blank) EXPECT_FALSE(Inked(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_FALSE(Inked(kAOnly.x, kAOnly.y));
    DestroyWindow(w.top);
    DestroyWindow(w.other);
  }
}

// A parent's DC leaves out its children only while it has WS_CLIPCHILDREN,
// and takes in a child's place once that child is gone.
TEST_F(DcClip, AParentsDCFollowsItsClipChildrenStyleAndItsChildren) {
  Windows w = Make();
  Blank();
  Fill(w.top, kInk);
  EXPECT_TRUE(Inked(kBOnly.x, kBOnly.y));
  SetWindowLong(w.top, GWL_STYLE, GetWindowLong(w.top, GWL_STYLE) | WS_CLIPCHILDREN);
  Blank();
  Fill(w.top, kInk);
  EXPECT_FALSE(Inked(kBOnly.x, kBOnly.y));
  EXPECT_FALSE(Inked(kAOnly.x, kAOnly.y));
  EXPECT_TRUE(Inked(kTopOnly.x, kTopOnly.y));
  DestroyWindow(w.b);
  Blank();
  Fill(w.top, kInk);
  EXPECT_TRUE(Inked(kBOnly.x, kBOnly.y));
  EXPECT_FALSE(Inked(kAOnly.x, kAOnly.y));
  ShowWindow(w.a, SW_HIDE);
  Blank();
  Fill(w.top, kInk);
  EXPECT_TRUE(Inked(kAOnly.x, kAOnly.y));
  DestroyWindow(w.top);
  DestroyWindow(w.other);
}

// A released DC is given to the next GetDC with every attribute back to its
// default, the stock objects selected (those it held free to delete again),
// no clip region, no saved states, and the new window's origin and visible
// region.
TEST_F(DcClip, AReleasedDCComesBackWithItsDefaults) {
  Windows w = Make();
  HDC dc = GetDC(w.a);
  const DWORD plainExtent = GetTextExtent(dc, "a b", 3);
  std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  for (int i = 0; i < 3; ++i) lp->palPalEntry[i] = {9, static_cast<BYTE>(40 * i + 1), 77, 0};
  HPALETTE palette = CreatePalette(lp);
  HPEN pen = CreatePen(PS_SOLID, 3, kInk);
  HBRUSH brush = CreateSolidBrush(kInk);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SelectPalette(dc, palette, TRUE);
  SetTextColor(dc, kInk);
  SetBkColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  SetROP2(dc, R2_XORPEN);
  SetPolyFillMode(dc, WINDING);
  SetStretchBltMode(dc, COLORONCOLOR);
  SetTextAlign(dc, TA_UPDATECP | TA_BOTTOM);
  SetTextCharacterExtra(dc, 4);
  SetTextJustification(dc, 10, 1);
  SetMapperFlags(dc, 1);
  MoveTo(dc, 7, 9);
  SetBrushOrg(dc, 3, 5);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, 11, 12);
  SetWindowExt(dc, 2, 3);
  SetViewportOrg(dc, 4, 6);
  SetViewportExt(dc, 5, 7);
  HRGN clip = CreateRectRgn(0, 0, 1, 1);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  SaveDC(dc);
  SetTextColor(dc, RGB(0, 255, 0));
  ReleaseDC(w.a, dc);

  HDC again = GetDC(w.b);
  ASSERT_EQ(again, dc);  // the released record itself, not a new one
  EXPECT_EQ(SelectObject(again, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(again, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(again, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectPalette(again, GetStockObject(DEFAULT_PALETTE), TRUE), GetStockObject(DEFAULT_PALETTE));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetTextColor(again), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(again), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(again), OPAQUE);
  EXPECT_EQ(GetROP2(again), R2_COPYPEN);
  EXPECT_EQ(GetPolyFillMode(again), ALTERNATE);
  EXPECT_EQ(GetStretchBltMode(again), BLACKONWHITE);
  EXPECT_EQ(GetTextAlign(again), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetTextCharacterExtra(again), 0);
  EXPECT_EQ(GetTextExtent(again, "a b", 3), plainExtent);  // no justification left
  EXPECT_EQ(GetCurrentPosition(again), 0u);
  EXPECT_EQ(GetBrushOrg(again), 0u);
  EXPECT_EQ(GetMapMode(again), MM_TEXT);
  EXPECT_EQ(GetWindowOrg(again), 0u);
  EXPECT_EQ(GetWindowExt(again), MAKELONG(1, 1));
  EXPECT_EQ(GetViewportOrg(again), 0u);
  EXPECT_EQ(GetViewportExt(again), MAKELONG(1, 1));
  EXPECT_FALSE(RestoreDC(again, -1));
  EXPECT_EQ(GetDCOrg(again), MAKELONG(140, 90));
  RECT box;
  GetClipBox(again, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 80);
  EXPECT_EQ(box.bottom, 60);
  Blank();
  RECT all{0, 0, 80, 60};
  HBRUSH ink = CreateSolidBrush(kInk);
  FillRect(again, &all, ink);
  DeleteObject(ink);
  ReleaseDC(w.b, again);
  EXPECT_TRUE(Inked(kBOnly.x, kBOnly.y));
  EXPECT_FALSE(Inked(kAOnly.x, kAOnly.y));
  EXPECT_FALSE(Inked(kTopOnly.x, kTopOnly.y));
  DestroyWindow(w.top);
  DestroyWindow(w.other);
}

// A path along the axes on a window's DC, held to the window, lands where
// the same path drawn segment by segment does (more segments than are
// painted in one go, the extra ones of no length).
TEST_F(DcClip, AnAxisPathOnAWindowLandsWhereItsSegmentsDo) {
  Windows w = Make();
  const std::vector<POINT> path{{-5, 3}, {60, 3}, {60, 20}, {30, 20}, {30, 70}, {30, 40}, {-8, 40}, {12, 40}, {12, -4}};
  const auto screen = [](int l, int t, int r, int b) {
    std::vector<COLORREF> out;
    HDC dc = GetDC(0);
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(0, dc);
    return out;
  };
  std::vector<COLORREF> got[2];
  for (int segmentwise = 0; segmentwise < 2; ++segmentwise) {
    Blank();
    std::vector<POINT> p = path;
    if (segmentwise) p.resize(p.size() + 17, p.back());
    HDC dc = GetDC(w.a);
    HPEN pen = CreatePen(PS_SOLID, 1, kInk);
    HGDIOBJ old = SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    Polyline(dc, p.data(), static_cast<int>(p.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(w.a, dc);
    got[segmentwise] = screen(95, 45, 175, 135);
  }
  EXPECT_EQ(got[0], got[1]);
  EXPECT_NE(std::count(got[0].begin(), got[0].end(), RGB(0, 255, 255)), 0);  // white XOR red, where drawn once
  DestroyWindow(w.top);
  DestroyWindow(w.other);
}
