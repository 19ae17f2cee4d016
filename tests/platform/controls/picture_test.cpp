// Pictures of the controls in their states, on the headless screen, against
// golden images.
#include "ctl_fixture.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/scroll.h"
#include "win/window.h"
#include "display/png.h"
#include "gdi/surface.h"

using namespace win;
using namespace ctltest;

namespace {

class Pictures : public Controls {};

// The caret blinks: pictures are taken without it.
void ExpectGolden(HWND hwnd, const char* name) {
  UpdateWindow(hwnd);
  HideCaret(0);
  std::string why = gfx::png::CheckGolden(usertest::ScreenPart(hwnd), std::string(KV_CTL_GOLDEN_DIR) + "/" + name + ".png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

}  // namespace

TEST_F(Pictures, ButtonsInTheirStates) {
  Make("BUTTON", "Push", BS_PUSHBUTTON, 10, 10, 70, 24, 1);
  Make("BUTTON", "Default", BS_DEFPUSHBUTTON, 90, 10, 70, 24, 2);
  HWND pushed = Make("BUTTON", "Pushed", BS_PUSHBUTTON, 170, 10, 70, 24, 3);
  HWND disabled = Make("BUTTON", "Off", BS_PUSHBUTTON, 250, 10, 70, 24, 4);
  HWND box = Make("BUTTON", "Checked", BS_AUTOCHECKBOX, 10, 50, 90, 20, 5);
  HWND grey = Make("BUTTON", "Both", BS_AUTO3STATE, 110, 50, 90, 20, 6);
  Make("BUTTON", "Left", BS_CHECKBOX | BS_LEFTTEXT, 210, 50, 90, 20, 7);
  Make("BUTTON", "Group", BS_GROUPBOX, 10, 80, 200, 70, 8);
  HWND on = Make("BUTTON", "On", BS_AUTORADIOBUTTON | WS_GROUP, 20, 100, 80, 20, 9);
  Make("BUTTON", "&Off", BS_AUTORADIOBUTTON, 20, 122, 80, 20, 10);
  HWND focused = Make("BUTTON", "Focus", BS_PUSHBUTTON, 230, 100, 70, 24, 11);
  SendMessage(pushed, BM_SETSTATE, 1, 0);
  EnableWindow(disabled, FALSE);
  SendMessage(box, BM_SETCHECK, 1, 0);
  SendMessage(grey, BM_SETCHECK, 2, 0);
  SendMessage(on, BM_SETCHECK, 1, 0);
  SetFocus(focused);
  usertest::Pump();
  ExpectGolden(parent, "buttons");
}

TEST_F(Pictures, StaticsTextRectanglesFramesAndAnIcon) {
  Make("STATIC", "Left &text", SS_LEFT, 10, 10, 120, 16, 1);
  Make("STATIC", "Centred", SS_CENTER, 10, 30, 120, 16, 2);
  Make("STATIC", "Right", SS_RIGHT, 10, 50, 120, 16, 3);
  Make("STATIC", "No &prefix", SS_LEFT | SS_NOPREFIX, 10, 70, 120, 16, 4);
  Make("STATIC", "A longer text that wraps at words", SS_LEFT, 140, 10, 110, 40, 5);
  Make("STATIC", "", SS_BLACKRECT, 10, 100, 30, 20, 6);
  Make("STATIC", "", SS_GRAYRECT, 50, 100, 30, 20, 7);
  Make("STATIC", "", SS_WHITERECT, 90, 100, 30, 20, 8);
  Make("STATIC", "", SS_BLACKFRAME, 10, 130, 30, 20, 9);
  Make("STATIC", "", SS_GRAYFRAME, 50, 130, 30, 20, 10);
  Make("STATIC", "", SS_WHITEFRAME, 90, 130, 30, 20, 11);
  HWND icon = Make("STATIC", "", SS_ICON, 140, 100, 10, 10, 12);
  SendMessage(icon, WM_USER + 0, LoadIcon(0, IDI_APPLICATION), 0);  // STM_SETICON
  RECT r;
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.right - r.left, 32);  // an icon static takes the icon's size
  usertest::Pump();
  ExpectGolden(parent, "statics");
}

TEST_F(Pictures, EditsSelectedPasswordAlignedMultiLineAndDisabled) {
  HWND sel = Make("EDIT", "Selected text", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 20, 1);
  Make("EDIT", "secret", WS_BORDER | ES_PASSWORD, 10, 40, 150, 20, 2);
  Make("EDIT", "Right", WS_BORDER | ES_MULTILINE | ES_RIGHT, 10, 70, 150, 20, 3);
  Make("EDIT", "Centre", WS_BORDER | ES_MULTILINE | ES_CENTER, 10, 100, 150, 20, 4);
  HWND off = Make("EDIT", "Disabled", WS_BORDER, 10, 130, 150, 20, 5);
  Make("EDIT", "A multi-line edit wraps its words\r\nand keeps\tits tabs", WS_BORDER | ES_MULTILINE, 180, 10, 150,
       80, 6);
  HWND keep = Make("EDIT", "Kept selection", WS_BORDER | ES_NOHIDESEL, 180, 100, 150, 20, 7);
  EnableWindow(off, FALSE);
  SendMessage(keep, EM_SETSEL, 0, MAKELONG(0, 4));
  SetFocus(sel);
  SendMessage(sel, EM_SETSEL, 0, MAKELONG(0, 8));
  usertest::Pump();
  ExpectGolden(parent, "edits");
}

TEST_F(Pictures, ListsWithSelectionFocusAndColumns) {
  HWND one = Make("LISTBOX", "", WS_BORDER | LBS_SORT, 10, 10, 110, 100, 1);
  for (const char* s : {"Paris", "Lyon", "Nantes", "Brest", "Dijon", "Lille", "Metz"})
    SendMessage(one, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(one, LB_SETCURSEL, 2, 0);
  HWND many = Make("LISTBOX", "", WS_BORDER | LBS_EXTENDEDSEL, 130, 10, 110, 100, 2);
  for (const char* s : {"one", "two", "three", "four", "five"}) SendMessage(many, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(many, LB_SELITEMRANGE, TRUE, MAKELONG(1, 2));
  SendMessage(many, LB_SETSEL, TRUE, 4);
  HWND cols = Make("LISTBOX", "", WS_BORDER | LBS_MULTICOLUMN, 10, 130, 230, 60, 3);
  SendMessage(cols, LB_SETCOLUMNWIDTH, 55, 0);
  for (const char* s : {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2"}) SendMessage(cols, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(cols, LB_SETCURSEL, 4, 0);
  SetFocus(many);
  usertest::Pump();
  ExpectGolden(parent, "lists");
}

TEST_F(Pictures, CombosClosedAndDropped) {
  const char* colours[] = {"Rouge", "Vert", "Bleu", "Jaune"};
  HWND list = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 10, 10, 110, 100, 1);
  HWND drop = Make("COMBOBOX", "", CBS_DROPDOWN, 130, 10, 110, 100, 2);
  HWND simple = Make("COMBOBOX", "", CBS_SIMPLE, 250, 10, 110, 100, 3);
  for (HWND c : {list, drop, simple})
    for (const char* s : colours) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(list, CB_SETCURSEL, 1, 0);
  SendMessage(simple, CB_SETCURSEL, 2, 0);
  SetWindowText(drop, "Typed");
  SendMessage(drop, CB_SHOWDROPDOWN, TRUE, 0);
  usertest::Pump();
  ExpectGolden(parent, "combos");
  SendMessage(drop, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(Pictures, ScrollBarsVerticalHorizontalAndDisabled) {
  HWND v = Make("SCROLLBAR", "", SBS_VERT, 10, 10, 17, 120, 1);
  HWND h = Make("SCROLLBAR", "", SBS_HORZ, 40, 10, 200, 17, 2);
  HWND off = Make("SCROLLBAR", "", SBS_HORZ, 40, 40, 200, 17, 3);
  SetScrollRange(v, SB_CTL, 0, 4, FALSE);
  SetScrollPos(v, SB_CTL, 1, TRUE);
  SetScrollPos(h, SB_CTL, 100, TRUE);
  EnableWindow(off, FALSE);
  usertest::Pump();
  ExpectGolden(parent, "scrollbars");
}

TEST_F(Pictures, ScrollBarsWithDisabledArrows) {
  HWND up = Make("SCROLLBAR", "", SBS_VERT, 10, 10, 17, 120, 1);
  HWND down = Make("SCROLLBAR", "", SBS_HORZ, 40, 10, 200, 17, 2);
  HWND both = Make("SCROLLBAR", "", SBS_HORZ, 40, 40, 200, 17, 3);
  SetScrollPos(down, SB_CTL, 100, TRUE);
  EnableScrollBar(up, SB_CTL, ESB_DISABLE_UP);
  EnableScrollBar(down, SB_CTL, ESB_DISABLE_RIGHT);
  EnableScrollBar(both, SB_CTL, ESB_DISABLE_BOTH);
  usertest::Pump();
  ExpectGolden(parent, "scrollarrows");
}

namespace {

HBRUSH g_blue = 0;

LRESULT ColourProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CTLCOLOR && HIWORD(static_cast<DWORD>(l)) == CTLCOLOR_STATIC) {
    SetTextColor(static_cast<HDC>(w), RGB(255, 255, 0));
    return g_blue;
  }
  return DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(Pictures, AParentColoursItsControlsThroughWmCtlColor) {
  g_blue = CreateSolidBrush(RGB(0, 0, 255));
  SetWindowLongPtr(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ColourProc));
  HWND s = Make("STATIC", "Coloured", SS_LEFT, 10, 10, 100, 20, 1);
  HWND e = Make("EDIT", "Plain", WS_BORDER, 10, 40, 100, 20, 2);  // asked as CTLCOLOR_EDIT: the default
  usertest::Pump();
  POINT ps = OnScreen(s, 95, 15), pe = OnScreen(e, 90, 10);
  const gfx::Surface& scr = gfx::Screen();
  EXPECT_EQ(scr.Row(ps.y)[ps.x], 0x0000FFu);  // the parent's brush
  EXPECT_EQ(scr.Row(pe.y)[pe.x], 0xFFFFFFu);  // the window colour
  bool yellow = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      POINT p = OnScreen(s, x, y);
      yellow |= scr.Row(p.y)[p.x] == 0xFFFF00u;
    }
  EXPECT_TRUE(yellow);  // and its text colour
  DestroyWindow(s);
  DeleteObject(g_blue);
}
