// SCROLLBAR controls: range and position through the SB_CTL calls, presses
// on the arrows and the track, the thumb dragged, a held arrow repeating,
// and the keys; the parent hears each as WM_VSCROLL with the control;
// arrows disabled take neither presses nor keys.
#include <chrono>
#include <thread>

#include "ctl_fixture.h"
#include "win/input.h"
#include "win/scroll.h"
#include "win/window.h"

using namespace win;
using namespace ctltest;

namespace {

class ScrollBars : public Controls {
 protected:
  HWND bar = 0;
  void SetUp() override {
    Controls::SetUp();
    bar = Make("SCROLLBAR", "", SBS_VERT | WS_TABSTOP, 10, 10, 17, 170, 80);
    SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    usertest::Log().clear();
  }
  // The (code, position) of each WM_VSCROLL the parent got from the bar.
  std::vector<std::pair<UINT, int>> Heard() {
    std::vector<std::pair<UINT, int>> out;
    for (const auto& s : usertest::Log())
      if (s.hwnd == parent && s.msg == WM_VSCROLL && HIWORD(static_cast<DWORD>(s.lParam)) == bar)
        out.push_back({static_cast<UINT>(s.wParam), static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(s.lParam)))});
    return out;
  }
};

WNDPROC g_barProc = nullptr;
LRESULT PassOn(HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProc(g_barProc, h, m, w, l); }

}  // namespace

TEST_F(ScrollBars, ASubclassedBarStillAnswersItsRangeAndPosition) {
  g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(bar, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PassOn)));
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  SetScrollRange(bar, SB_CTL, -5, 300, TRUE);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 250, TRUE), 3);
  GetScrollRange(bar, SB_CTL, &lo, nullptr);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 250);
}

TEST_F(ScrollBars, RangePositionArrowsAndPages) {
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3);
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 50, TRUE), 3);  // held to the range
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
  SetScrollPos(bar, SB_CTL, 3, TRUE);
  ClickOn(bar, 8, 165);  // the down arrow
  ClickOn(bar, 8, 5);    // the up arrow
  ClickOn(bar, 8, 140);  // the track below the thumb
  ClickOn(bar, 8, 20);   // above it
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_LINEUP, 0},
                                                       {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0},
                                                       {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3);  // the parent moves it, not the bar
  usertest::Log().clear();
  Press(VK_DOWN);
  Press(VK_END);
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_BOTTOM, 0},
                                                       {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBars, ADoubleClickOnAnArrowIsTwoPresses) {
  POINT arrow = OnScreen(bar, 8, 165);
  inject::DoubleClick(arrow.x, arrow.y);
  usertest::Pump();
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0},
                                                       {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBars, DraggingTheThumbTracksAndEndsWhereItIsLetGo) {
  // Track: 170 - 3 * 17 = 119 pixels for 10 steps; the thumb of position 3 starts at 17 + 35.
  POINT from = OnScreen(bar, 8, 17 + 35 + 8);
  inject::MouseMove(from.x, from.y);
  inject::MouseButton(inject::Button::left, true);
  for (int dy = 12; dy <= 60; dy += 12) inject::MouseMove(from.x, from.y + dy);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  auto heard = Heard();
  ASSERT_GE(heard.size(), 3u);
  int last = 3;
  for (std::size_t i = 0; i + 2 < heard.size(); ++i) {
    EXPECT_EQ(heard[i].first, SB_THUMBTRACK);
    EXPECT_GT(heard[i].second, last);
    last = heard[i].second;
  }
  EXPECT_EQ(heard[heard.size() - 2], (std::pair<UINT, int>{SB_THUMBPOSITION, last}));
  EXPECT_EQ(heard.back().first, SB_ENDSCROLL);
  EXPECT_EQ(last, 3 + (60 * 10 + 119 / 2) / 119);
  EXPECT_EQ(GetCapture(), 0);
}

// Moves already waiting when the bar takes one are told as the last alone;
// moves taken one at a time are each told.
TEST_F(ScrollBars, ADragTellsOnlyTheLastOfTheMovesWaiting) {
  POINT from = OnScreen(bar, 8, 17 + 35 + 8);
  inject::MouseMove(from.x, from.y);
  inject::MouseButton(inject::Button::left, true);
  for (int dy = 12; dy <= 60; dy += 12) inject::MouseMove(from.x, from.y + dy);
  usertest::Pump();
  const int end = 3 + (60 * 10 + 119 / 2) / 119;
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_THUMBTRACK, end}}));
  usertest::Log().clear();
  for (int dy = 48; dy >= 0; dy -= 24) {
    inject::MouseMove(from.x, from.y + dy);
    usertest::Pump();
  }
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_THUMBTRACK, 3 + (48 * 10 + 119 / 2) / 119},
                                                       {SB_THUMBTRACK, 3 + (24 * 10 + 119 / 2) / 119},
                                                       {SB_THUMBTRACK, 3}}));
  usertest::Log().clear();
  inject::MouseMove(from.x, from.y + 60);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, int>>{{SB_THUMBTRACK, end}, {SB_THUMBPOSITION, end},
                                                       {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBars, AnArrowHeldDownRepeats) {
  POINT p = OnScreen(bar, 8, 165);
  inject::MouseMove(p.x, p.y);
  inject::MouseButton(inject::Button::left, true);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(560);
  while (std::chrono::steady_clock::now() < until) {
    usertest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  int lines = 0;
  for (auto [code, pos] : Heard()) lines += code == SB_LINEDOWN;
  EXPECT_GE(lines, 3);  // the press, then after 400 ms every 50 ms
}

TEST_F(ScrollBars, DisabledArrowsTakeNeitherPressesNorKeys) {
  using V = std::vector<std::pair<UINT, int>>;
  struct {
    UINT arrows;
    V heard;  // after the up arrow, the down arrow, the track below the thumb, Up, Down
  } cases[] = {
      {ESB_DISABLE_UP,
       {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
      {ESB_DISABLE_DOWN,
       {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
      {ESB_DISABLE_BOTH, {}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, c.arrows));
    EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, c.arrows));
    usertest::Log().clear();
    ClickOn(bar, 8, 5);
    ClickOn(bar, 8, 165);
    ClickOn(bar, 8, 140);
    SetFocus(bar);
    Press(VK_UP);
    Press(VK_DOWN);
    EXPECT_EQ(Heard(), c.heard) << c.arrows;
    EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
  }
}
