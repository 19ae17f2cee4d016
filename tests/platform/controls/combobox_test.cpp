// COMBOBOX: the drop-down list dropped and closed by mouse and keys with its
// notifications, the edit child of the drop-down and simple kinds, and the
// CB_ messages through the list.
#include "ctl_fixture.h"
#include "win/dialog.h"
#include "win/input.h"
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
