// LISTBOX: filling, sorting and finding; single, multiple and extended
// selection by mouse and keys with their notifications; the key search and
// the parent's say over keys; owner-drawn lists without texts; heights.
#include <cstring>

#include "ctl_fixture.h"
#include "gdi/surface.h"
#include "win/input.h"
#include "win/scroll.h"
#include "win/window.h"

using namespace win;
using namespace ctltest;

namespace {

class Lists : public Controls {
 protected:
  HWND List(DWORD style, std::initializer_list<const char*> items, int cy = 100) {
    HWND l = Make("LISTBOX", "", WS_BORDER | LBS_NOTIFY | style, 10, 10, 120, cy, 60);
    for (const char* s : items) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Notes().clear();
    return l;
  }
};

std::string Item(HWND l, int i) {
  char buf[64] = {};
  SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

int ItemHeight(HWND l) { return static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0)); }

void ClickItem(HWND l, int i, std::vector<UINT> held = {}) {
  for (UINT h : held) inject::Key(h, 0, true);
  ClickOn(l, 20, i * ItemHeight(l) + ItemHeight(l) / 2);
  for (UINT h : held) inject::Key(h, 0, false);
  usertest::Pump();
}

std::vector<int> SelItems(HWND l) {
  std::int16_t out[32];
  int n = static_cast<int>(SendMessage(l, LB_GETSELITEMS, 32, reinterpret_cast<LPARAM>(out)));
  return std::vector<int>(out, out + std::max(0, n));
}

}  // namespace

TEST_F(Lists, SortedAndUnsortedFillingFindingAndDeleting) {
  HWND s = List(LBS_SORT, {"pear", "Apple", "banana", "apricot"});
  EXPECT_EQ(SendMessage(s, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(Item(s, 0) + "," + Item(s, 1) + "," + Item(s, 2) + "," + Item(s, 3), "Apple,apricot,banana,pear");
  EXPECT_EQ(SendMessage(s, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("cherry")), 3);
  // INSERTSTRING puts an item where it is told, even in a sorted list.
  EXPECT_EQ(SendMessage(s, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0);
  EXPECT_EQ(SendMessage(s, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("end")), 6);
  EXPECT_EQ(SendMessage(s, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("AP")), 1);
  EXPECT_EQ(SendMessage(s, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("ap")), 2);      // after 1
  EXPECT_EQ(SendMessage(s, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("ap")), 1);      // wraps
  EXPECT_EQ(SendMessage(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("APPLE")), 1);
  EXPECT_EQ(SendMessage(s, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("kiwi")), LB_ERR);
  EXPECT_EQ(SendMessage(s, LB_GETTEXTLEN, 5, 0), 4);
  EXPECT_EQ(SendMessage(s, LB_GETTEXTLEN, 40, 0), LB_ERR);
  // The selection follows the items around it.
  EXPECT_EQ(SendMessage(s, LB_SETCURSEL, 3, 0), 3);
  SendMessage(s, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessage(s, LB_GETCURSEL, 0, 0), 2);
  SendMessage(s, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessage(s, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(s, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  SendMessage(s, LB_SETITEMDATA, 1, 0x12345678);
  EXPECT_EQ(SendMessage(s, LB_GETITEMDATA, 1, 0), 0x12345678);
  EXPECT_EQ(SendMessage(s, LB_GETITEMDATA, 99, 0), LB_ERR);
  EXPECT_EQ(SendMessage(s, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pe")), 3);
  EXPECT_EQ(SendMessage(s, LB_GETCURSEL, 0, 0), 3);
  SendMessage(s, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(s, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(Notes().empty());  // nothing the user did
}

TEST_F(Lists, SingleSelectionByMouseAndKeysWithTheKeySearch) {
  HWND l = List(WS_VSCROLL, {"red", "green", "blue", "grey", "black", "brown", "gold", "pink", "teal", "navy"}, 60);
  ClickItem(l, 1);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Count(LBN_SELCHANGE), 1);
  ClickItem(l, 1);  // the same item again: no change
  EXPECT_EQ(Count(LBN_SELCHANGE), 1);
  Press(VK_DOWN);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  Press(VK_END);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 9);
  EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to show it
  int lo, hi;
  GetScrollRange(l, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0)));  // the last top there is
  EXPECT_EQ(GetScrollPos(l, SB_VERT), hi);
  Press(VK_HOME);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
  // A typed letter goes to the next item starting with it, round again.
  inject::Type("g");
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  inject::Type("g");
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
  inject::Type("gg");
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  // A double click selects and says so.
  // "gold" was shown on the way: the list scrolled, "green" is on top now.
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 1);
  POINT p = OnScreen(l, 20, ItemHeight(l) + ItemHeight(l) / 2);
  Notes().clear();
  inject::DoubleClick(p.x, p.y);
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Count(LBN_DBLCLK), 1);
  EXPECT_EQ(Count(LBN_SELCHANGE), 1);
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(Lists, MultipleSelectionTogglesAndExtendedSelectionTakesRanges) {
  HWND m = List(LBS_MULTIPLESEL, {"a", "b", "c", "d", "e"});
  ClickItem(m, 1);
  ClickItem(m, 3);
  ClickItem(m, 1);
  EXPECT_EQ(SelItems(m), std::vector<int>{3});
  Press(VK_DOWN);  // moves the focus only
  EXPECT_EQ(SelItems(m), std::vector<int>{3});
  Press(VK_SPACE);
  EXPECT_EQ(SelItems(m), (std::vector<int>{2, 3}));
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 2);
  SendMessage(m, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessage(m, LB_SETCURSEL, 1, 0), LB_ERR);
  DestroyWindow(m);

  HWND x = List(LBS_EXTENDEDSEL, {"a", "b", "c", "d", "e", "f"});
  ClickItem(x, 1);
  ClickItem(x, 3, {VK_SHIFT});
  EXPECT_EQ(SelItems(x), (std::vector<int>{1, 2, 3}));
  ClickItem(x, 5, {VK_CONTROL});
  EXPECT_EQ(SelItems(x), (std::vector<int>{1, 2, 3, 5}));
  ClickItem(x, 2, {VK_CONTROL});
  EXPECT_EQ(SelItems(x), (std::vector<int>{1, 3, 5}));
  ClickItem(x, 0);
  EXPECT_EQ(SelItems(x), std::vector<int>{0});
  Press(VK_DOWN, {VK_SHIFT});
  Press(VK_DOWN, {VK_SHIFT});
  EXPECT_EQ(SelItems(x), (std::vector<int>{0, 1, 2}));
  // A drag extends from where it started.
  POINT a = OnScreen(x, 20, ItemHeight(x) * 4 + 2), b = OnScreen(x, 20, ItemHeight(x) * 5 + 2);
  inject::MouseMove(a.x, a.y);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(b.x, b.y);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  EXPECT_EQ(SelItems(x), (std::vector<int>{4, 5}));
  SendMessage(x, LB_SELITEMRANGE, TRUE, MAKELONG(0, 1));
  EXPECT_EQ(SelItems(x), (std::vector<int>{0, 1, 4, 5}));
}

namespace {

struct OwnerLog {
  std::vector<DWORD> drawn, deleted;
  int compares = 0, measured = 0;
  LRESULT vkey = -1;
};
OwnerLog g_owner;

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
      ++g_owner.measured;
      return 1;
    case WM_DRAWITEM:
      g_owner.drawn.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(l)->itemData);
      return 1;
    case WM_DELETEITEM:
      g_owner.deleted.push_back(reinterpret_cast<const DELETEITEMSTRUCT*>(l)->itemData);
      return 1;
    case WM_COMPAREITEM: {
      ++g_owner.compares;
      auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(l);
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_VKEYTOITEM:
      return g_owner.vkey;
    default:
      return DefWindowProc(h, m, w, l);
  }
}

}  // namespace

TEST_F(Lists, OwnerDrawnItemsWithoutTextsAreMeasuredSortedDrawnAndDeleted) {
  SetWindowLongPtr(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerProc));
  g_owner = {};
  HWND l = Make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_SORT | LBS_WANTKEYBOARDINPUT | LBS_NOTIFY, 10, 10, 100, 90,
                61);
  EXPECT_EQ(g_owner.measured, 1);
  EXPECT_EQ(ItemHeight(l), 20);
  RECT r;
  GetClientRect(l, &r);
  EXPECT_EQ(r.bottom, 80);  // cut to whole items
  for (DWORD d : {30u, 10u, 20u}) SendMessage(l, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
  EXPECT_GT(g_owner.compares, 0);
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 30);
  DWORD data = 0;
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), 4);
  EXPECT_EQ(data, 20u);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), 30), 2);  // finds the data
  // The adds left the items to one paint of the next pump.
  usertest::Pump();
  EXPECT_EQ(g_owner.drawn, (std::vector<DWORD>{10, 20, 30}));
  g_owner.drawn.clear();
  InvalidateRect(l, nullptr, TRUE);
  UpdateWindow(l);
  EXPECT_EQ(g_owner.drawn, (std::vector<DWORD>{10, 20, 30}));
  // The parent takes a key (-2), or sends the list to an item.
  ClickOn(l, 5, 5);
  g_owner.vkey = -2;
  Press(VK_DOWN);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
  g_owner.vkey = 2;
  Press(VK_DOWN);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  g_owner.vkey = -1;
  Press(VK_UP);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  SendMessage(l, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(g_owner.deleted, std::vector<DWORD>{10});
  DestroyWindow(l);
  EXPECT_EQ(g_owner.deleted, (std::vector<DWORD>{10, 20, 30}));
}

TEST_F(Lists, NoIntegralHeightKeepsTheHeightAndColumnsGoSideways) {
  HWND keep = Make("LISTBOX", "", LBS_NOINTEGRALHEIGHT, 10, 10, 100, 50, 62);
  RECT r;
  GetClientRect(keep, &r);
  EXPECT_EQ(r.bottom, 50);
  HWND cols = Make("LISTBOX", "", LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, 10, 100, 200, 3 * 16, 63);
  SendMessage(cols, LB_SETCOLUMNWIDTH, 50, 0);
  int h = ItemHeight(cols);
  for (const char* s : {"1", "2", "3", "4", "5", "6", "7"}) SendMessage(cols, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  RECT item;
  SendMessage(cols, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&item));
  int rows = 48 / h;
  EXPECT_EQ(item.left, (4 / rows) * 50);
  EXPECT_EQ(item.top, (4 % rows) * h);
  ClickOn(cols, 5, 5);
  Press(VK_RIGHT);
  EXPECT_EQ(SendMessage(cols, LB_GETCURSEL, 0, 0), rows);
}

namespace {

bool BarShown(HWND l, DWORD bit) { return (GetWindowLong(l, GWL_STYLE) & bit) != 0; }

std::pair<int, int> Range(HWND l, int bar) {
  int lo, hi;
  GetScrollRange(l, bar, &lo, &hi);
  return {lo, hi};
}

void Add(HWND l, int from, int to) {
  for (int i = from; i <= to; ++i)
    SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(10 + i)).c_str()));
}

}  // namespace

TEST_F(Lists, TheScrollBarShowsWhileItemsPassThePageAndFollowsTheTopItem) {
  HWND l = List(WS_VSCROLL, {});
  int h = ItemHeight(l);
  SetWindowPos(l, 0, 0, 0, 120, 4 * h + 2, SWP_NOMOVE | SWP_NOZORDER);  // four rows
  Add(l, 1, 4);
  EXPECT_FALSE(BarShown(l, WS_VSCROLL));  // everything shows
  Add(l, 5, 10);
  ASSERT_TRUE(BarShown(l, WS_VSCROLL));
  EXPECT_EQ(Range(l, SB_VERT), std::make_pair(0, 6));  // top items 0 to 6 show the last page
  // The bar's down arrow, then the keys: the thumb follows the top item.
  RECT w;
  GetWindowRect(l, &w);
  inject::Click(w.right - 6, w.bottom - 6);
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 1);
  ClickItem(l, 0);
  Press(VK_END);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 6);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 6);
  // No further than the last page, by the bar or by the top index asked.
  inject::Click(w.right - 6, w.bottom - 6);
  usertest::Pump();
  SendMessage(l, LB_SETTOPINDEX, 9, 0);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 6);
  // Items deleted from the end bring the top item back with the range.
  for (int i = 0; i < 4; ++i) SendMessage(l, LB_DELETESTRING, static_cast<WPARAM>(SendMessage(l, LB_GETCOUNT, 0, 0) - 1), 0);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(Range(l, SB_VERT), std::make_pair(0, 2));
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 2);
  // Made tall enough for all six, it scrolls no more and the bar goes.
  SetWindowPos(l, 0, 0, 0, 120, 7 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  usertest::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_FALSE(BarShown(l, WS_VSCROLL));
  // Emptied, the same.
  SetWindowPos(l, 0, 0, 0, 120, 2 * h + 2, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(BarShown(l, WS_VSCROLL));
  SendMessage(l, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(BarShown(l, WS_VSCROLL));
}

TEST_F(Lists, DisableNoScrollKeepsADisabledBarAndAnExtentScrollsSideways) {
  HWND keep = List(WS_VSCROLL | LBS_DISABLENOSCROLL, {"one", "two"});
  EXPECT_TRUE(BarShown(keep, WS_VSCROLL));
  EXPECT_FALSE(EnableScrollBar(keep, SB_VERT, ESB_DISABLE_BOTH));  // disabled already
  RECT w;
  GetWindowRect(keep, &w);
  inject::Click(w.right - 6, w.bottom - 6);
  usertest::Pump();
  EXPECT_EQ(SendMessage(keep, LB_GETTOPINDEX, 0, 0), 0);
  Add(keep, 1, 20);
  EXPECT_TRUE(EnableScrollBar(keep, SB_VERT, ESB_ENABLE_BOTH) == FALSE);  // enabled again
  // An extent wider than the list: a horizontal bar over the pixels past it.
  HWND wide = Make("LISTBOX", "", WS_BORDER | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 150, 10, 100, 80, 61);
  Add(wide, 1, 3);
  EXPECT_FALSE(BarShown(wide, WS_HSCROLL));
  SendMessage(wide, LB_SETHORIZONTALEXTENT, 300, 0);
  ASSERT_TRUE(BarShown(wide, WS_HSCROLL));
  RECT c;
  GetClientRect(wide, &c);
  EXPECT_EQ(Range(wide, SB_HORZ), std::make_pair(0, 300 - c.right));
  GetWindowRect(wide, &w);
  inject::Click(w.right - 6, w.bottom - 6);  // the right arrow
  usertest::Pump();
  RECT item;
  SendMessage(wide, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_LT(item.left, 0);
  EXPECT_EQ(GetScrollPos(wide, SB_HORZ), -item.left);
  SendMessage(wide, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(GetScrollPos(wide, SB_HORZ), 300 - c.right);
  SendMessage(wide, LB_SETHORIZONTALEXTENT, 50, 0);
  EXPECT_FALSE(BarShown(wide, WS_HSCROLL));
  SendMessage(wide, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.left, 0);
}

// A list filled one item at a time, from the top and then scrolled, shows
// after the pump what a repaint of it whole shows: no item, bar or thumb
// is left as it was drawn before.
TEST_F(Lists, AFilledListShowsWhatARepaintShows) {
  HWND l = List(WS_VSCROLL, {});
  auto shown = [&] {
    usertest::Pump();
    RECT r;
    GetWindowRect(l, &r);
    const gfx::Surface& screen = gfx::Screen();
    std::vector<std::uint32_t> px;
    for (int y = r.top; y < r.bottom; ++y) px.insert(px.end(), screen.Row(y) + r.left, screen.Row(y) + r.right);
    return px;
  };
  auto fresh = [&] {
    RedrawWindow(l, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    return shown();
  };
  const struct {
    int from, to, top;
  } steps[] = {{1, 1, 0}, {2, 3, 0}, {4, 30, 0}, {31, 40, 12}, {41, 41, 12}};
  for (const auto& s : steps) {
    Add(l, s.from, s.to);
    if (s.top) SendMessage(l, LB_SETTOPINDEX, static_cast<WPARAM>(s.top), 0);
    std::vector<std::uint32_t> now = shown();
    EXPECT_TRUE(now == fresh()) << "after item " << s.to;
  }
  SendMessage(l, LB_DELETESTRING, 0, 0);
  std::vector<std::uint32_t> now = shown();
  EXPECT_TRUE(now == fresh()) << "after a delete above the view";
}
