// Window scroll bars (state, the messages of a press on them, arrows
// disabled), ScrollWindowEx moving what a window shows and ScrollDC moving
// what a DC holds.
#include <algorithm>

#include "fixture.h"
#include "win/timer.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/inject.h"
#include "win/mapping.h"
#include "win/rgn.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "user/winscroll.h"
#include "win/controls.h"
#include "win/task.h"

using namespace win;
using namespace usertest;

namespace {

class Scrolling : public UserTest {};

std::vector<std::pair<WPARAM32, int>> VScrolls(HWND h) {
  std::vector<std::pair<WPARAM32, int>> out;
  for (const auto& s : Log())
    if (s.hwnd == h && s.msg == WM_VSCROLL) out.push_back({s.wParam, static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(s.lParam)))});
  return out;
}

}  // namespace

TEST_F(Scrolling, BarsKeepARangeAndAPositionAndAnEmptyRangeHidesThem) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 150, 0, 0, kInst, nullptr);
  int lo = -1, hi = -1;
  GetScrollRange(h, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  SetScrollRange(h, SB_VERT, 0, 10, 0);
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 7, 0), 0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 7);
  SetScrollPos(h, SB_VERT, 50, 0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);  // held to the range
  RECT before, after;
  GetClientRect(h, &before);
  SetScrollRange(h, SB_HORZ, 0, 0, 1);
  GetClientRect(h, &after);
  EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(after.bottom - before.bottom, GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(Scrolling, ADoubleClickOnAnArrowIsTwoPresses) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 200, 200, 0, 0,
                        kInst, nullptr);
  Pump();
  RECT r;
  GetWindowRect(h, &r);
  for (int hit : {HTVSCROLL, HTHSCROLL}) {
    SCOPED_TRACE(hit);
    Log().clear();
    if (hit == HTVSCROLL) inject::DoubleClick(r.right - 8, r.bottom - 25);  // the lower arrow
    else inject::DoubleClick(r.right - 25, r.bottom - 8);                   // the right arrow
    Pump();
    UINT msg = hit == HTVSCROLL ? WM_VSCROLL : WM_HSCROLL;
    std::vector<WPARAM32> codes;
    for (const auto& s : Log())
      if (s.hwnd == h && s.msg == msg) codes.push_back(s.wParam);
    EXPECT_EQ(codes, (std::vector<WPARAM32>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
  }
}

TEST_F(Scrolling, APressOnTheBarTellsTheWindow) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_VISIBLE, 100, 100, 200, 200, 0, 0, kInst, nullptr);
  SetScrollRange(h, SB_VERT, 0, 20, 1);
  Pump();
  Log().clear();
  RECT r;
  GetWindowRect(h, &r);
  int x = r.right - 8;  // the bar is the rightmost 17 pixels
  inject::Click(x, r.bottom - 5);  // the lower arrow
  inject::Click(x, r.top + 100);   // below the thumb
  Pump();
  using V = std::vector<std::pair<WPARAM32, int>>;
  EXPECT_EQ(VScrolls(h), (V{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  // The thumb dragged to the bottom: tracked, then its place.
  Log().clear();
  inject::MouseMove(x, r.top + 20);  // on the thumb (position 0)
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(x, r.top + 100);
  inject::MouseMove(x, r.bottom + 50);
  inject::MouseButton(inject::Button::left, false);
  Pump();
  auto got = VScrolls(h);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().first, static_cast<WPARAM32>(SB_THUMBTRACK));
  EXPECT_EQ(got[got.size() - 2], (std::pair<WPARAM32, int>{SB_THUMBPOSITION, 20}));
  EXPECT_EQ(got.back().first, static_cast<WPARAM32>(SB_ENDSCROLL));
}

TEST_F(Scrolling, ScrollWindowExMovesThePixelsAndInvalidatesWhatComesIntoView) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, 0, 0, kInst, nullptr);
  Pump();
  HDC dc = GetDC(h);
  for (int y = 0; y < 100; y += 10) {  // a band of grey a row of ten pixels
    RECT band{0, static_cast<std::int16_t>(y), 100, static_cast<std::int16_t>(y + 10)};
    HBRUSH b = CreateSolidBrush(RGB(y, y, y));
    FillRect(dc, &band, b);
    DeleteObject(b);
  }
  ReleaseDC(h, dc);
  auto px = [](int x, int y) { return gfx::Screen().Row(y)[x]; };
  RECT exposed;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  int kind = ScrollWindowEx(h, 0, -10, nullptr, nullptr, rgn, &exposed, SW_INVALIDATE);
  EXPECT_EQ(kind, 2);  // SIMPLEREGION
  EXPECT_EQ(px(150, 100 + 5), 0x0A0A0Au);   // row 10's grey is now at row 0
  EXPECT_EQ(px(150, 100 + 85), 0x5A5A5Au);  // row 90's at row 80
  EXPECT_EQ(exposed.top, 90);
  EXPECT_EQ(exposed.bottom, 100);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, 0));
  EXPECT_EQ(u.top, 90);
  EXPECT_TRUE(RectInRegion(rgn, &exposed));
  DeleteObject(rgn);
}

namespace {
void ReleaseLater(HWND, UINT, UINT, DWORD) { inject::MouseButton(inject::Button::left, false); }
}  // namespace

TEST_F(Scrolling, AnArrowHeldDownRepeats) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_VISIBLE, 100, 100, 200, 200, 0, 0, kInst, nullptr);
  Pump();
  Log().clear();
  RECT r;
  GetWindowRect(h, &r);
  inject::MouseMove(r.right - 8, r.bottom - 5);
  inject::MouseButton(inject::Button::left, true);
  UINT t = SetTimer(0, 0, 700, ReleaseLater);  // let go after 0.7 s
  Pump();  // the press is tracked until then, repeating after 0.4 s
  KillTimer(0, t);
  auto got = VScrolls(h);
  auto n = std::count(got.begin(), got.end(), std::pair<WPARAM32, int>{SB_LINEDOWN, 0});
  EXPECT_GE(n, 3);
  EXPECT_EQ(got.back().first, static_cast<WPARAM32>(SB_ENDSCROLL));
}

TEST_F(Scrolling, DisabledArrowsTakeNoPressAndABarDisabledWholeTakesNone) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 200, 200, 0, 0, kInst,
                        nullptr);
  SetScrollRange(h, SB_VERT, 0, 20, 1);
  SetScrollPos(h, SB_VERT, 10, 1);
  Pump();
  RECT r;
  GetWindowRect(h, &r);
  int x = r.right - 8, cy = GetSystemMetrics(SM_CYHSCROLL);
  POINT up{static_cast<std::int16_t>(x), static_cast<std::int16_t>(r.top + 5)};
  POINT down{static_cast<std::int16_t>(x), static_cast<std::int16_t>(r.bottom - cy - 5)};
  POINT page{static_cast<std::int16_t>(x), static_cast<std::int16_t>(r.top + 40)};
  using V = std::vector<std::pair<WPARAM32, int>>;
  struct {
    int bar;
    UINT arrows;
    V heard;  // after presses on the up arrow, the down arrow, the page above the thumb
  } cases[] = {
      {SB_VERT, ESB_DISABLE_DOWN, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
      {SB_VERT, ESB_DISABLE_UP, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
      {SB_BOTH, ESB_DISABLE_BOTH, {}},
      {SB_BOTH, ESB_ENABLE_BOTH,
       {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(EnableScrollBar(h, c.bar, c.arrows)) << c.arrows;
    EXPECT_FALSE(EnableScrollBar(h, c.bar, c.arrows)) << "nothing changes the second time";
    Log().clear();
    for (POINT p : {up, down, page}) inject::Click(p.x, p.y);
    Pump();
    EXPECT_EQ(VScrolls(h), c.heard) << c.arrows;
  }
}

TEST_F(Scrolling, WindowBarsWithDisabledArrowsOnTheScreen) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 160, 120,
                        0, 0, kInst, nullptr);
  SetScrollRange(h, SB_VERT, 0, 10, 1);
  SetScrollPos(h, SB_VERT, 10, 1);
  EnableScrollBar(h, SB_VERT, ESB_DISABLE_DOWN);  // at its end
  EnableScrollBar(h, SB_HORZ, ESB_DISABLE_BOTH);  // nothing to scroll: no thumb
  Pump();
  std::string why = gfx::png::CheckGolden(ScreenPart(h), std::string(KV_USER_GOLDEN_DIR) + "/disabled_bars.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

namespace {

// A window of bands, each ten rows of one grey (row y's grey is y - y % 10).
HWND Banded(int x, int y) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VISIBLE, x, y, 100, 100, 0, 0, kInst, nullptr);
  Pump();
  HDC dc = GetDC(h);
  for (int row = 0; row < 100; row += 10) {
    RECT band{0, static_cast<std::int16_t>(row), 100, static_cast<std::int16_t>(row + 10)};
    HBRUSH b = CreateSolidBrush(RGB(row, row, row));
    FillRect(dc, &band, b);
    DeleteObject(b);
  }
  ReleaseDC(h, dc);
  return h;
}

std::vector<int> Sides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
std::uint32_t Grey(int g) { return static_cast<std::uint32_t>(g * 0x010101); }
std::uint32_t Px(int x, int y) { return gfx::Screen().Row(y)[x]; }

}  // namespace

TEST_F(Scrolling, ScrollDCMovesTheBitsWithinItsClipAndAnswersWhatIsUncovered) {
  HWND h = Banded(100, 100);
  HDC dc = GetDC(h);
  // The DC's own clip keeps the last ten rows; the clip rectangle the left half.
  HRGN keep = CreateRectRgn(0, 0, 100, 90);
  SelectClipRgn(dc, keep);
  RECT scroll{0, 0, 100, 100}, clip{0, 0, 50, 100}, uncovered;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_TRUE(ScrollDC(dc, 0, 20, &scroll, &clip, rgn, &uncovered));
  EXPECT_EQ(Px(100 + 10, 100 + 25), Grey(0));   // row 5 went to row 25
  EXPECT_EQ(Px(100 + 10, 100 + 85), Grey(60));  // row 65 to row 85
  EXPECT_EQ(Px(100 + 10, 100 + 95), Grey(90));  // outside the DC's clip: kept
  EXPECT_EQ(Px(100 + 60, 100 + 25), Grey(20));  // outside the clip rectangle: kept
  EXPECT_EQ(Sides(uncovered), (std::vector<int>{0, 0, 50, 20}));
  RECT box;
  EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
  EXPECT_EQ(Sides(box), (std::vector<int>{0, 0, 50, 20}));
  // Without a rectangle the whole of what the DC draws on scrolls.
  SelectClipRgn(dc, 0);
  EXPECT_TRUE(ScrollDC(dc, -10, 0, nullptr, nullptr, 0, &uncovered));
  EXPECT_EQ(Sides(uncovered), (std::vector<int>{90, 0, 100, 100}));
  ReleaseDC(h, dc);
  DeleteObject(rgn);
  DeleteObject(keep);
}

TEST_F(Scrolling, ScrollDCUncoversWhatCameFromBitsItCouldNotRead) {
  HWND h = Banded(100, 100);
  Class16("RecTop");
  // A window over rows 60 to 79 of the banded one.
  HWND over = CreateWindow("RecTop", "", WS_POPUP | WS_VISIBLE, 100, 160, 100, 20, 0, 0, kInst, nullptr);
  Pump();
  HDC dc = GetDC(h);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  RECT uncovered;
  EXPECT_TRUE(ScrollDC(dc, 0, -10, nullptr, nullptr, rgn, &uncovered));
  ReleaseDC(h, dc);
  EXPECT_EQ(Px(150, 100 + 5), Grey(10));
  EXPECT_EQ(Px(150, 100 + 85), Grey(90));  // row 95 moved up
  // Rows 50 to 59 would come from the hidden rows: uncovered, with the last ten.
  EXPECT_EQ(Sides(uncovered), (std::vector<int>{0, 50, 100, 100}));
  RECT probe{0, 52, 100, 58}, moved{0, 40, 100, 48};
  EXPECT_TRUE(RectInRegion(rgn, &probe));
  EXPECT_FALSE(RectInRegion(rgn, &moved));
  DeleteObject(rgn);
  DestroyWindow(over);
}

TEST_F(Scrolling, ScrollDCTakesLogicalRectanglesAndAnswersDeviceOnes) {
  HWND h = Banded(100, 100);
  HDC dc = GetDC(h);
  SetViewportOrg(dc, 0, 50);  // logical row 0 is the window's row 50
  RECT scroll{0, 0, 100, 40}, uncovered;
  EXPECT_TRUE(ScrollDC(dc, 0, 10, &scroll, nullptr, 0, &uncovered));
  ReleaseDC(h, dc);
  EXPECT_EQ(Px(150, 100 + 65), Grey(50));  // row 55 went to row 65
  EXPECT_EQ(Px(150, 100 + 95), Grey(90));  // below the rectangle: kept
  EXPECT_EQ(Sides(uncovered), (std::vector<int>{0, 50, 100, 60}));
  EXPECT_FALSE(ScrollDC(0, 0, 10, nullptr, nullptr, 0, nullptr));
}

// --- SetScrollInfo and GetScrollInfo, the Win32 forms ---

namespace {
SCROLLINFO Info(std::uint32_t mask, int min = 0, int max = 0, std::uint32_t page = 0, int pos = 0) {
  return SCROLLINFO{sizeof(SCROLLINFO), mask, min, max, page, pos, 0};
}
SCROLLINFO Read(HWND h, int bar) {
  SCROLLINFO si = Info(SIF_ALL);
  si.nTrackPos = -7;
  EXPECT_TRUE(GetScrollInfo(h, bar, &si));
  return si;
}
}  // namespace

TEST_F(Scrolling, ScrollInfoGivesAPageThatHoldsThePosition) {
  Class16("RecTop");
  HWND h = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL, 0, 0, 200, 150, 0, 0, kInst, nullptr);
  SCROLLINFO si = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95);
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, FALSE), 90);  // max - (page - 1)
  SCROLLINFO got = Read(h, SB_VERT);
  EXPECT_EQ(std::vector<int>({got.nMin, got.nMax, static_cast<int>(got.nPage), got.nPos, got.nTrackPos}),
            std::vector<int>({0, 99, 10, 90, 90}));  // not dragged: the track is the position
  SetScrollPos(h, SB_VERT, 500, FALSE);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 90);
  SetScrollRange(h, SB_VERT, 0, 49, FALSE);  // the page stays, the position follows
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 40);
  // A page as large as the range shows it whole: the bar is of no use and hides...
  si = Info(SIF_PAGE, 0, 0, 200);
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 0);
  EXPECT_EQ(Read(h, SB_VERT).nPage, 50u);  // held to the range's 50 positions
  EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  // ...or stays, both arrows disabled, until a page leaves something to scroll.
  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH));  // so already
  si.nPage = 20;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_FALSE(EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH));  // enabled again
  // The first form's 24 bytes are taken (its nTrackPos is never written);
  // any other size is refused and changes nothing.
  SCROLLINFO early = Info(SIF_ALL);
  early.cbSize = sizeof(SCROLLINFO) - 4;
  early.nTrackPos = -7;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &early));
  EXPECT_EQ(early.nPage, 20u);
  EXPECT_EQ(early.nTrackPos, -7);
  SCROLLINFO bad = Info(SIF_POS, 0, 0, 0, 3);
  bad.cbSize = 20;
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &bad, TRUE), 0);
  EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &bad));
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  SCROLLINFO none = Info(SIF_DISABLENOSCROLL);
  EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &none));  // nothing asked for
  EXPECT_EQ(SetScrollInfo(0x7777, SB_VERT, &si, TRUE), 0);
}

TEST_F(Scrolling, APagedThumbIsInProportionAndDraggedToWhatThePageLeaves) {
  // The thumb's length against the track is the page's against the range,
  // at least 8 pixels, and at the last position it meets the lower arrow.
  const RECT bar{0, 0, 17, 200};  // arrows of 17: a track of 166
  user::BarParts p = user::PartsOf(bar, true, 0, 99, 50, 50, false);
  EXPECT_EQ(p.thumb.bottom - p.thumb.top, 83);
  EXPECT_EQ(p.thumb.bottom, p.down.top);
  p = user::PartsOf(bar, true, 0, 9999, 1, 0, false);
  EXPECT_EQ(p.thumb.bottom - p.thumb.top, 8);
  p = user::PartsOf(bar, true, 0, 99, 100, 0, false);
  EXPECT_EQ(p.thumb.right, p.thumb.left);  // the page shows it all: no thumb
  p = user::PartsOf(bar, true, 0, 99, 0, 99, false);  // no page: the square box
  EXPECT_EQ(p.thumb.bottom - p.thumb.top, 17);
  EXPECT_EQ(p.thumb.bottom, p.down.top);

  static std::vector<int> tracks;
  tracks.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_VSCROLL && wp == SB_THUMBTRACK) {
      SCROLLINFO si = Info(SIF_TRACKPOS);
      GetScrollInfo(w, SB_VERT, &si);
      tracks.push_back(si.nTrackPos);
    }
    return DefWindowProc(w, m, wp, lp);
  };
  wc.hInstance = kInst;
  wc.lpszClassName = "PagedTop";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindow("PagedTop", "", WS_POPUP | WS_VSCROLL | WS_VISIBLE, 100, 100, 200, 200, 0, 0, kInst, nullptr);
  SCROLLINFO si = Info(SIF_RANGE | SIF_PAGE, 0, 99, 10);
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  Pump();
  RECT r;
  GetWindowRect(h, &r);
  const int x = r.right - 8;
  inject::MouseMove(x, r.top + 20);  // on the thumb at 0
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(x, r.top + 100);
  inject::MouseMove(x, r.bottom + 50);
  inject::MouseButton(inject::Button::left, false);
  Pump();
  ASSERT_FALSE(tracks.empty());
  EXPECT_GT(tracks.front(), 0);
  EXPECT_EQ(tracks.back(), 90);  // the furthest the page leaves
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);  // the window moves it, not the bar
  EXPECT_EQ(Read(h, SB_VERT).nTrackPos, 0);  // no drag any more
  DestroyWindow(h);
  UnregisterClass("PagedTop", kInst);
}

TEST_F(Scrolling, ScrollInfoOnAScrollBarControlAndThroughUser32) {
  Class16("RecTop");
  HWND parent = CreateWindow("RecTop", "", WS_POPUP | WS_VSCROLL | WS_VISIBLE, 0, 0, 200, 200, 0, 0, kInst, nullptr);
  HWND ctl = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 150, parent, 0, kInst, nullptr);
  SCROLLINFO si = Info(SIF_ALL, 0, 99, 10, 95);
  EXPECT_EQ(SetScrollInfo(ctl, SB_CTL, &si, TRUE), 90);
  SCROLLINFO got = Read(ctl, SB_CTL);
  EXPECT_EQ(std::vector<int>({got.nMin, got.nMax, static_cast<int>(got.nPage), got.nPos}),
            std::vector<int>({0, 99, 10, 90}));
  SetScrollPos(ctl, SB_CTL, 99, TRUE);
  EXPECT_EQ(GetScrollPos(ctl, SB_CTL), 90);
  si = Info(SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100);
  SetScrollInfo(ctl, SB_CTL, &si, TRUE);
  EXPECT_FALSE(EnableScrollBar(ctl, SB_CTL, ESB_DISABLE_BOTH));  // disabled already
  EXPECT_TRUE(IsWindowVisible(ctl));                             // a control is never hidden

  // USER32's entries by name take the Win32 widths: 32-bit handles and ints.
  HINSTANCE user32 = LoadLibrary("USER32");
  ASSERT_GE(user32, 32);
  auto set = reinterpret_cast<std::int32_t (*)(std::uint32_t, std::int32_t, const SCROLLINFO*, std::int32_t)>(
      GetProcAddress(user32, "SetScrollInfo"));
  auto read = reinterpret_cast<std::int32_t (*)(std::uint32_t, std::int32_t, SCROLLINFO*)>(
      GetProcAddress(user32, "GetScrollInfo"));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(read, nullptr);
  si = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 950);
  EXPECT_EQ(set(parent, SB_VERT, &si, 1), 900);
  EXPECT_EQ(set(0x10000u | parent, SB_VERT, &si, 1), 0);  // no such window
  SCROLLINFO back = Info(SIF_PAGE);
  EXPECT_EQ(read(parent, SB_VERT, &back), 1);
  EXPECT_EQ(back.nPage, 100u);
  FreeLibrary(user32);
}
