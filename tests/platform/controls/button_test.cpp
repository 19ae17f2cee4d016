// BUTTON: every kind clicked by mouse and by the space bar, the check states
// it goes through and the notifications it sends; a press dragged off;
// auto radio groups; owner drawing; the 16-bit form of its messages; a new
// text drawn at once.
#include "ctl_fixture.h"
#include "win/input.h"
#include "win/window.h"
#include "gdi/surface.h"

using namespace win;
using namespace ctltest;

namespace {

class Buttons : public Controls {};

UINT Check(HWND b) { return static_cast<UINT>(SendMessage(b, BM_GETCHECK, 0, 0)); }

}  // namespace

TEST_F(Buttons, EachKindClickedByMouseAndSpaceBarGoesThroughItsStates) {
  struct Case {
    DWORD style;
    UINT afterOne, afterTwo, afterThree;
  } cases[] = {
      {BS_PUSHBUTTON, 0, 0, 0},       {BS_DEFPUSHBUTTON, 0, 0, 0}, {BS_CHECKBOX, 0, 0, 0},
      {BS_AUTOCHECKBOX, 1, 0, 1},     {BS_3STATE, 0, 0, 0},        {BS_AUTO3STATE, 1, 2, 0},
      {BS_RADIOBUTTON, 0, 0, 0},      {BS_AUTORADIOBUTTON, 1, 1, 1},
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND b = Make("BUTTON", "&Go", c.style | WS_TABSTOP | WS_GROUP, 10, 10, 80, 24, ++id);
    Notes().clear();
    ClickOn(b);
    EXPECT_EQ(Check(b), c.afterOne);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetCapture(), 0);
    Press(VK_SPACE);
    EXPECT_EQ(Check(b), c.afterTwo);
    Press(VK_SPACE);
    EXPECT_EQ(Check(b), c.afterThree);
    EXPECT_EQ(Notes(), (std::vector<Note>{{static_cast<UINT>(id), BN_CLICKED}, {static_cast<UINT>(id), BN_CLICKED},
                                          {static_cast<UINT>(id), BN_CLICKED}}));
    DestroyWindow(b);
  }
}

TEST_F(Buttons, APressReleasedOffTheButtonDoesNotClick) {
  HWND b = Make("BUTTON", "Box", BS_AUTOCHECKBOX, 10, 10, 80, 20, 7);
  POINT in = OnScreen(b), out = OnScreen(b, 200, 10);
  inject::MouseMove(in.x, in.y);
  inject::MouseButton(inject::Button::left, true);
  usertest::Pump();
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  inject::MouseMove(out.x, out.y);
  usertest::Pump();
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  EXPECT_EQ(GetCapture(), 0);
  EXPECT_EQ(Check(b), 0u);
  EXPECT_TRUE(Notes().empty());
  // Back over the button before releasing: a click.
  inject::MouseMove(in.x, in.y);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(out.x, out.y);
  inject::MouseMove(in.x, in.y);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  EXPECT_EQ(Check(b), 1u);
  EXPECT_EQ(Count(BN_CLICKED), 1);
}

TEST_F(Buttons, AnAutoRadioButtonUnchecksOnlyItsOwnGroup) {
  HWND a = Make("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 60, 20, 1);
  HWND b = Make("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 30, 60, 20, 2);
  HWND c = Make("BUTTON", "C", BS_RADIOBUTTON, 10, 50, 60, 20, 3);
  HWND d = Make("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 60, 20, 4);
  SendMessage(c, BM_SETCHECK, 1, 0);  // a plain radio button is left to its owner
  ClickOn(d);
  ClickOn(a);
  EXPECT_EQ(Check(a), 1u);
  ClickOn(b);
  EXPECT_EQ(Check(a), 0u);
  EXPECT_EQ(Check(b), 1u);
  EXPECT_EQ(Check(c), 1u);
  EXPECT_EQ(Check(d), 1u);
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
  // A radio button reports a double click.
  Notes().clear();
  POINT p = OnScreen(b);
  inject::DoubleClick(p.x, p.y);
  usertest::Pump();
  EXPECT_EQ(Count(BN_CLICKED), 1);
  EXPECT_EQ(Count(BN_DOUBLECLICKED), 1);
}

namespace {

std::vector<DRAWITEMSTRUCT> g_drawn;

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWITEM) {
    g_drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    return 1;
  }
  return DefWindowProc(h, m, w, l);
}

}  // namespace

TEST_F(Buttons, AnOwnerDrawnButtonAsksItsParentToDrawEachState) {
  SetWindowLongPtr(parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerProc));
  g_drawn.clear();
  HWND b = Make("BUTTON", "", BS_OWNERDRAW, 10, 10, 50, 30, 9);
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn.back().CtlType, ODT_BUTTON);
  EXPECT_EQ(g_drawn.back().CtlID, 9u);
  EXPECT_EQ(g_drawn.back().hwndItem, b);
  EXPECT_EQ(g_drawn.back().itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(g_drawn.back().rcItem.right, 50);
  g_drawn.clear();
  POINT p = OnScreen(b);
  inject::MouseMove(p.x, p.y);
  inject::MouseButton(inject::Button::left, true);
  usertest::Pump();
  bool sawFocus = false, sawSelected = false;
  for (const auto& d : g_drawn) {
    sawFocus |= d.itemAction == ODA_FOCUS && (d.itemState & ODS_FOCUS);
    sawSelected |= d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED);
  }
  EXPECT_TRUE(sawFocus);
  EXPECT_TRUE(sawSelected);
  g_drawn.clear();
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn.front().itemAction, ODA_SELECT);
  EXPECT_FALSE(g_drawn.front().itemState & ODS_SELECTED);
}

TEST_F(Buttons, SixteenBitMessagesAreTranslatedAndPrivateOnesAreNot) {
  HWND b = Make("BUTTON", "3", BS_AUTO3STATE, 10, 10, 60, 20, 5);
  EXPECT_EQ(SendMessage(b, BM_SETCHECK, BST_INDETERMINATE, 0), 0);
  EXPECT_EQ(w32::SendMessage(b, w32::BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  SendMessage(b, BM_SETSTATE, 1, 0);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_INDETERMINATE | BST_PUSHED));
  // WM_USER+100 is no button message in either form.
  EXPECT_EQ(SendMessage(b, WM_USER + 100, 1, 0), 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  // A plain check box takes only checked or not.
  HWND c = Make("BUTTON", "c", BS_CHECKBOX, 10, 40, 60, 20, 6);
  SendMessage(c, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(Check(c), 1u);
  // BM_CLICK clicks as the mouse would.
  w32::SendMessage(c, w32::BM_CLICK, 0, 0);
  EXPECT_EQ(Count(BN_CLICKED), 1);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON));
  HWND d = Make("BUTTON", "OK", BS_DEFPUSHBUTTON, 10, 70, 60, 20, 1);
  EXPECT_EQ(SendMessage(d, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
}

TEST_F(Buttons, ANewTextShowsAtOnce) {
  for (DWORD kind : {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_GROUPBOX}) {
    SCOPED_TRACE(kind);
    HWND b = Make("BUTTON", "A rather long text", kind, 10, 10, 150, 40, 7);
    usertest::Pump();
    gfx::Surface before = usertest::ScreenPart(b);
    SetWindowText(b, "Short");
    gfx::Surface now = usertest::ScreenPart(b);  // no message taken in between
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    EXPECT_NE(now.pixels, before.pixels);
    EXPECT_EQ(now.pixels, usertest::ScreenPart(b).pixels);  // as a whole painting draws it
    DestroyWindow(b);
  }
}
