// COMBOBOX: the drop-down list dropped and closed by mouse and keys with its
// notifications, the edit child of the drop-down and simple kinds, and the
// CB_ messages through the list.
#include "ctl_fixture.h"
#include "gdi/surface.h"
#include "win/dialog.h"
#include "win/input.h"
#include "win/sysmetrics.h"
#include "win/window.h"

using namespace win;
using namespace ctltest;

namespace {

class Combos : public Controls {
 protected:
  HWND Combo(DWORD style) {
    HWND c = Make("COMBOBOX", "", style | CBS_SORT | WS_VSCROLL, 10, 10, 120, 120, 70);
    for (const char* s : {"Rouge", "Vert", "Bleu", "Jaune", "Noir"})
      SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Notes().clear();
    return c;
  }
};

// The dropped list: the visible top-level "ComboLBox".
HWND DroppedList() {
  for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[16];
    GetClassName(h, cls, sizeof cls);
    if (std::string(cls) == "ComboLBox" && IsWindowVisible(h)) return h;
  }
  return 0;
}

std::vector<UINT> Codes() {
  std::vector<UINT> out;
  for (const Note& n : Notes()) out.push_back(n.code);
  return out;
}

}  // namespace

TEST_F(Combos, ADropDownListIsDroppedByAClickAndTakesTheItemClicked) {
  HWND c = Combo(CBS_DROPDOWNLIST);
  RECT wr;
  GetWindowRect(c, &wr);
  EXPECT_LT(wr.bottom - wr.top, 40);  // only the face; the list drops below
  EXPECT_EQ(GetDlgItem(c, kComboEditId), 0);
  ClickOn(c);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
  HWND list = DroppedList();
  ASSERT_NE(list, 0);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, wr.bottom);
  int h = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
  ClickOn(list, 10, 2 * h + h / 2);  // "Noir" (sorted: Bleu Jaune Noir Rouge Vert)
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(c), "Noir");
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // Keys: Down and Up move without dropping; F4 drops, Escape puts back.
  Notes().clear();
  Press(VK_DOWN);
  EXPECT_EQ(Text(c), "Rouge");
  EXPECT_EQ(Codes(), std::vector<UINT>{CBN_SELCHANGE});
  Press(VK_F4);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
  Press(VK_UP);
  Press(VK_ESCAPE);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(Text(c), "Rouge");
  // A typed letter selects.
  inject::Type("j");
  usertest::Pump();
  EXPECT_EQ(Text(c), "Jaune");
  // A click outside the dropped list closes it, cancelled.
  ClickOn(c);
  ASSERT_NE(DroppedList(), 0);
  Notes().clear();
  inject::Click(300, 250);
  usertest::Pump();
  EXPECT_EQ(DroppedList(), 0);
  EXPECT_EQ(Codes(), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(Combos, TheEditOfADropDownIsAChildToSubclassAndTyping) {
  HWND c = Combo(CBS_DROPDOWN);
  HWND edit = GetDlgItem(c, kComboEditId);
  ASSERT_NE(edit, 0);
  char cls[16];
  GetClassName(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "EDIT");
  EXPECT_EQ(GetWindow(c, GW_CHILD), edit);
  ClickOn(edit);
  EXPECT_EQ(GetFocus(), edit);
  Notes().clear();
  inject::Type("Or");
  usertest::Pump();
  EXPECT_EQ(Text(c), "Or");
  EXPECT_EQ(Count(CBN_EDITCHANGE), 2);
  EXPECT_EQ(Count(CBN_EDITUPDATE), 2);
  SendMessage(c, CB_SETCURSEL, 4, 0);
  EXPECT_EQ(Text(edit), "Vert");
  EXPECT_EQ(SendMessage(c, CB_GETEDITSEL, 0, 0), MAKELONG(0, 4));
  SendMessage(c, CB_SETEDITSEL, 0, MAKELONG(1, 3));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 3));
  char buf[16];
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "Bleu");
  EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("noir")), 2);
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  SendMessage(c, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 4);
  // The button drops the list; Alt+Down closes it again, taking the item.
  RECT r;
  GetClientRect(c, &r);
  ClickOn(c, r.right - 4, r.bottom / 2);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 1);
  Press(VK_DOWN, {VK_MENU});
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), 0);
}

TEST_F(Combos, ASimpleComboShowsItsListAndAClickFillsTheEdit) {
  HWND c = Combo(CBS_SIMPLE);
  HWND list = GetDlgItem(c, kComboListId);
  ASSERT_NE(list, 0);
  EXPECT_TRUE(IsWindowVisible(list));
  int h = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
  ClickOn(list, 10, h + h / 2);
  EXPECT_EQ(Text(c), "Jaune");
  EXPECT_EQ(Count(CBN_SELCHANGE), 1);
  SendMessage(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Text(c), "");
}

namespace {

// The first and last rows (screen) where `hwnd` shows a black pixel inside
// the columns [x0, x1) of its client area and the rows [y0, y1).
std::pair<int, int> InkRows(HWND hwnd, int x0, int x1, int y0, int y1) {
  const gfx::Surface& scr = gfx::Screen();
  int first = -1, last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      POINT p = OnScreen(hwnd, x, y);
      if (scr.Row(p.y)[p.x] == 0) {
        if (first < 0) first = y;
        last = y;
      }
    }
  return {first, last};
}

}  // namespace

TEST_F(Combos, TheButtonSharesOneLineWithTheFaceAndShowsTheArrowOverItsBar) {
  HWND list = Combo(CBS_DROPDOWNLIST);
  HWND drop = Make("COMBOBOX", "", CBS_DROPDOWN, 150, 10, 120, 120, 71);
  SendMessage(list, CB_SETCURSEL, 0, 0);  // "Bleu"
  SetWindowText(drop, "Bleu");
  usertest::Pump();
  for (HWND c : {list, drop}) {
    RECT r;
    GetClientRect(c, &r);
    int left = r.right - GetSystemMetrics(SM_CXVSCROLL);
    const gfx::Surface& scr = gfx::Screen();
    POINT line = OnScreen(c, left, r.bottom / 2), before = OnScreen(c, left - 1, r.bottom / 2);
    EXPECT_EQ(scr.Row(line.y)[line.x], 0u);  // the button's line
    EXPECT_NE(scr.Row(before.y)[before.x], 0u);  // and no second one
    // The arrow (rows narrowing to a point), a gap, then the bar.
    std::vector<int> widths;
    for (int y = 1; y < r.bottom - 1; ++y) {
      int n = 0;
      for (int x = left + 1; x < r.right - 1; ++x) {
        POINT p = OnScreen(c, x, y);
        n += scr.Row(p.y)[p.x] == 0;
      }
      if (n || !widths.empty()) widths.push_back(n);
    }
    while (!widths.empty() && widths.back() == 0) widths.pop_back();
    EXPECT_EQ(widths, (std::vector<int>{7, 5, 3, 1, 0, 7}));
  }
  // The edit's text sits where the drop-down list shows its item.
  RECT r;
  GetClientRect(list, &r);
  EXPECT_EQ(InkRows(drop, 2, 60, 1, r.bottom - 1), InkRows(list, 2, 60, 1, r.bottom - 1));
  // Dropped, the button shows pushed, the arrow one pixel lower.
  SendMessage(drop, CB_SHOWDROPDOWN, TRUE, 0);
  usertest::Pump();
  int left = r.right - GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(InkRows(drop, left + 2, r.right - 1, 1, r.bottom - 1).first,
            InkRows(list, left + 2, r.right - 1, 1, r.bottom - 1).first + 1);
  SendMessage(drop, CB_SHOWDROPDOWN, FALSE, 0);
}

namespace {

struct FaceSeen {
  UINT id, itemID, state;
  RECT rc;
};
std::vector<FaceSeen> g_faces;

LRESULT DrawsItems(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWITEM) {
    auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
    if (d->CtlType == ODT_COMBOBOX && d->hwndItem != 0 && GetDlgCtrlID(d->hwndItem) == 72)
      g_faces.push_back({d->CtlID, d->itemID, d->itemState, d->rcItem});
    return TRUE;
  }
  return DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(Combos, AnOwnerDrawnDropDownListHasItsFaceDrawnByTheParent) {
  SetWindowLongPtr(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DrawsItems));
  HWND c = Make("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 120, 100, 72);
  for (const char* s : {"a:", "c:"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  g_faces.clear();
  SendMessage(c, CB_SETCURSEL, 1, 0);
  usertest::Pump();
  ASSERT_FALSE(g_faces.empty());
  EXPECT_EQ(g_faces.back().itemID, 1u);
  EXPECT_EQ(g_faces.back().state & ODS_FOCUS, 0u);
  RECT r;
  GetClientRect(c, &r);
  EXPECT_EQ(g_faces.back().rc.top, 1);
  EXPECT_EQ(g_faces.back().rc.bottom, r.bottom - 1);
  EXPECT_EQ(g_faces.back().rc.right, r.right - GetSystemMetrics(SM_CXVSCROLL));
  g_faces.clear();
  SetFocus(c);
  usertest::Pump();
  ASSERT_FALSE(g_faces.empty());
  EXPECT_EQ(g_faces.back().state & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
}
