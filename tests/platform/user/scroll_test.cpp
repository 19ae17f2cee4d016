// Window scroll bars (state, and the messages of a press on them) and
// ScrollWindowEx moving what a window shows.
#include <algorithm>

#include "fixture.h"
#include "win/timer.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/inject.h"
#include "win/rgn.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "../../../platform/src/surface.h"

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
