// The message box as a dialog on the headless screen, answered by a click or
// a key, with the buttons of its kind and the default asked for; a scripted
// answer still comes first.
#include <string>

#include "ctl_fixture.h"
#include "win/dialog.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/timer.h"
#include "win/window.h"
#include "display/png.h"
#include "gdi/surface.h"

using namespace win;
using namespace ctltest;

namespace {

// MessageBox does not return until it is answered, so Show first arms a timer whose callback,
// Answer, runs while the box is up. Answer copies what it finds into g_seen, then injects the
// click or key the test chose beforehand. MessageBox then returns the answer, and the test checks
// it against the record. The callback has no fixture pointer, so both directions pass through
// globals, which SetUp resets for each test.
struct Seen {
  std::vector<int> buttons;  // ids of the box's buttons, in order
  int focused = 0;
  std::string text;
  std::string why;  // the picture's comparison
  bool parentEnabled = true;
};
HWND g_parent = 0;
Seen g_seen;
int g_clickOn = 0;       // the button to click
UINT g_key = 0;          // or the key to press
bool g_picture = false;

void Answer(HWND, UINT, UINT id, DWORD) {
  // A timer repeats until killed; a second run would append the same button ids again.
  KillTimer(0, id);
  HWND box = FindWindow("#32770", "Question");
  if (!box) return;
  for (HWND h = GetWindow(box, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[16];
    GetClassName(h, cls, sizeof cls);
    // Of the other children, only one whose two low style bits are clear supplies the text.
    if (std::string(cls) == "BUTTON") g_seen.buttons.push_back(GetDlgCtrlID(h));
    else if (!(GetWindowLong(h, GWL_STYLE) & 0x3)) g_seen.text = Text(h);
  }
  g_seen.focused = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
  g_seen.parentEnabled = IsWindowEnabled(g_parent) != 0;
  if (g_picture) {
    // The timer may fire before the box has painted, so painting is forced ahead of the capture.
    UpdateWindow(box);
    g_seen.why = gfx::png::CheckGolden(usertest::ScreenPart(box), std::string(KV_CTL_GOLDEN_DIR) + "/msgbox.png", 0, 0);
  }
  // A nonzero g_clickOn wins over g_key. The click lands at the button's centre, in screen
  // coordinates.
  if (g_clickOn) {
    RECT b;
    GetWindowRect(GetDlgItem(box, g_clickOn), &b);
    inject::Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  } else {
    inject::Key(g_key, 0, true);
    inject::Key(g_key, 0, false);
  }
}

class Boxes : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    MsgBoxClearScript();
    MsgBoxClearJournal();
    MsgBoxOnScreen(true);
    g_seen = {};
    g_clickOn = 0;
    g_key = 0;
    g_picture = false;
    g_parent = parent;
  }
  void TearDown() override {
    MsgBoxOnScreen(false);
    Controls::TearDown();
  }
  UINT timer = 0;
  // The timer id is kept for a caller whose box never appears, since Answer then has no chance to
  // kill it.
  int Show(UINT style) {
    timer = SetTimer(0, 0, 1, Answer);
    return MessageBox(parent, "Save the changes\nbefore closing?", "Question", style);
  }
};

}  // namespace

TEST_F(Boxes, ABoxOnTheScreenIsAnsweredByAClick) {
  g_clickOn = IDNO;
  g_picture = true;
  EXPECT_EQ(Show(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(g_seen.buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(g_seen.focused, IDNO);  // the default asked for
  EXPECT_EQ(g_seen.text, "Save the changes\nbefore closing?");
  EXPECT_EQ(g_seen.why, "");
  EXPECT_TRUE(IsWindowEnabled(parent));
  EXPECT_EQ(FindWindow("#32770", "Question"), 0);
  ASSERT_EQ(MsgBoxJournal().size(), 1u);
  EXPECT_EQ(MsgBoxJournal()[0].answer, IDNO);
}

TEST_F(Boxes, EachKindHasItsButtonsAndEnterOrEscapeAnswer) {
  struct Case {
    UINT style;
    UINT key;
    std::vector<int> buttons;
    int answer;
  } cases[] = {
      {MB_OK, VK_RETURN, {IDOK}, IDOK},
      {MB_OK, VK_ESCAPE, {IDOK}, IDOK},  // no Cancel: Escape is OK
      {MB_OKCANCEL, VK_ESCAPE, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, VK_RETURN, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {MB_YESNO | MB_ICONHAND, VK_RETURN, {IDYES, IDNO}, IDYES},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, VK_RETURN, {IDRETRY, IDCANCEL}, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, 'Y', {IDYES, IDNO}, IDYES},  // the mnemonic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Without this reset the button lists would pile up: the second MB_OK case would see {IDOK,
    // IDOK}.
    g_seen = {};
    g_key = c.key;
    EXPECT_EQ(Show(c.style), c.answer);
    EXPECT_EQ(g_seen.buttons, c.buttons);
  }
}

TEST_F(Boxes, ATaskModalBoxWithoutOwnerHoldsEveryWindowOfTheTask) {
  g_key = VK_RETURN;
  timer = SetTimer(0, 0, 1, Answer);
  EXPECT_EQ(MessageBox(0, "Erreur de blocage", "Question", MB_OK | MB_TASKMODAL), IDOK);
  // The field starts true, so false shows that Answer ran and found the parent disabled while the
  // box was up.
  EXPECT_FALSE(g_seen.parentEnabled);
  EXPECT_TRUE(IsWindowEnabled(parent));
  // An owner only holds its owner.
  g_seen = {};
  EXPECT_EQ(Show(MB_OK), IDOK);
  EXPECT_FALSE(g_seen.parentEnabled);
  EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(Boxes, AScriptedAnswerComesFirstAndShowsNoBox) {
  MsgBoxScript({IDNO});
  g_key = VK_RETURN;
  EXPECT_EQ(Show(MB_YESNO), IDNO);
  EXPECT_TRUE(g_seen.buttons.empty());  // no box was there
  // The scripted answer returned before the timer could fire, so it is still armed and must be
  // killed here.
  KillTimer(0, timer);
  MsgBoxOnScreen(false);
  EXPECT_EQ(MessageBox(parent, "headless", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);  // the default
}
