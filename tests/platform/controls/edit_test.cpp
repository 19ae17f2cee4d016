// EDIT: typing, moving and selecting by keys and mouse, the clipboard keys,
// undo, the limit and the styles, in single- and multi-line edits, with the
// notifications they send; the EM_ messages in both forms.
#include <cstring>

#include "ctl_fixture.h"
#include "win/clipboard.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/scroll.h"
#include "win/window.h"

using namespace win;
using namespace ctltest;

namespace {

class Edits : public Controls {
 protected:
  HWND Edit(DWORD style, const char* text = "", int cx = 200, int cy = 20) {
    HWND e = Make("EDIT", text, WS_BORDER | style, 10, 10, cx, cy, 50);
    ClickOn(e, 1, 2);
    Notes().clear();
    return e;
  }
};

std::pair<int, int> Sel(HWND e) {
  DWORD s = static_cast<DWORD>(SendMessage(e, EM_GETSEL, 0, 0));
  return {LOWORD(s), HIWORD(s)};
}

std::string Clipboard() {
  std::string out;
  if (!OpenClipboard(0)) return "<busy>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) out = static_cast<const char*>(GlobalLock(h)), GlobalUnlock(h);
  CloseClipboard();
  return out;
}

void Type(const char* s) {
  inject::Type(s);
  usertest::Pump();
}

}  // namespace

TEST_F(Edits, TypingGoesInWithItsNotificationsAndTheStylesConvert) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* text;
  } cases[] = {
      {ES_AUTOHSCROLL, "Hello World", "Hello World"},
      {ES_AUTOHSCROLL | ES_UPPERCASE, "Caf\xe9 ok", "CAF\xc9 OK"},
      {ES_AUTOHSCROLL | ES_LOWERCASE, "MiXeD", "mixed"},
      {ES_AUTOHSCROLL | ES_PASSWORD, "secret", "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HWND e = Edit(c.style);
    Type(c.typed);
    EXPECT_EQ(Text(e), c.text);
    int n = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(Sel(e), std::make_pair(n, n));
    EXPECT_EQ(Count(EN_CHANGE), n);
    EXPECT_EQ(Count(EN_UPDATE), n);
    EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), 1);
    DestroyWindow(e);
  }
}

TEST_F(Edits, KeysMoveAndSelectAndTheClipboardKeysCutCopyAndPaste) {
  HWND e = Edit(ES_AUTOHSCROLL);
  Type("one two three");
  Press(VK_LEFT, {VK_CONTROL});               // before "three"
  Press(VK_LEFT, {VK_CONTROL, VK_SHIFT});     // "two " selected
  EXPECT_EQ(Sel(e), std::make_pair(4, 8));
  Press('X', {VK_CONTROL});
  EXPECT_EQ(Text(e), "one three");
  EXPECT_EQ(Clipboard(), "two ");
  Press(VK_END);
  Press(VK_SPACE);
  Press('V', {VK_CONTROL});
  EXPECT_EQ(Text(e), "one three two ");
  Press(VK_HOME);
  Press(VK_RIGHT, {VK_SHIFT});
  Press(VK_RIGHT, {VK_SHIFT});
  Press(VK_RIGHT, {VK_SHIFT});
  Press(VK_INSERT, {VK_CONTROL});  // copy
  EXPECT_EQ(Clipboard(), "one");
  Press(VK_DELETE, {VK_SHIFT});    // cut
  EXPECT_EQ(Text(e), " three two ");
  Press(VK_INSERT, {VK_SHIFT});    // paste
  Press(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(Text(e), "oneone three two ");
  Press(VK_BACK);
  Press(VK_DELETE);
  EXPECT_EQ(Text(e), "oneonthree two ");
  // A selection replaced by typing, then a right arrow folds the selection.
  SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 4));
  Type("1");
  EXPECT_EQ(Text(e), "1nthree two ");
  SendMessage(e, EM_SETSEL, 0, MAKELONG(2, 7));
  Press(VK_RIGHT);
  EXPECT_EQ(Sel(e), std::make_pair(7, 7));
}

TEST_F(Edits, APasswordEditGivesNothingToTheClipboardAndAReadOnlyOneTakesNoTyping) {
  HWND p = Edit(ES_AUTOHSCROLL | ES_PASSWORD, "hidden");
  OpenClipboard(0);
  EmptyClipboard();
  CloseClipboard();
  SendMessage(p, EM_SETSEL, 0, MAKELONG(0, -1));
  Press('C', {VK_CONTROL});
  Press('X', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), "");
  EXPECT_EQ(Text(p), "hidden");
  EXPECT_EQ(SendMessage(p, EM_SETPASSWORDCHAR, '#', 0), 0);
  EXPECT_EQ(w32::SendMessage(p, w32::EM_GETPASSWORDCHAR, 0, 0), '#');
  DestroyWindow(p);

  HWND r = Edit(ES_AUTOHSCROLL | ES_READONLY, "fixed text");
  Type("abc");
  Press(VK_BACK);
  Press('V', {VK_CONTROL});
  EXPECT_EQ(Text(r), "fixed text");
  EXPECT_EQ(Count(EN_CHANGE), 0);
  Press(VK_END, {VK_SHIFT});
  Press('C', {VK_CONTROL});
  EXPECT_EQ(Clipboard(), "fixed text");
  SendMessage(r, EM_SETREADONLY, 0, 0);
  Type("!");
  EXPECT_EQ(Text(r), "!");
}

TEST_F(Edits, TheLimitAndAnEditThatCannotScrollCutWhatIsTypedAndSayMaxText) {
  HWND e = Edit(ES_AUTOHSCROLL);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  Type("abcdefgh");
  EXPECT_EQ(Text(e), "abcde");
  EXPECT_EQ(Count(EN_MAXTEXT), 3);
  EXPECT_EQ(Count(EN_CHANGE), 5);
  // A paste is cut to the limit.
  SendMessage(e, EM_SETSEL, 0, MAKELONG(1, 3));
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("123456"));
  EXPECT_EQ(Text(e), "a12de");
  DestroyWindow(e);

  HWND narrow = Edit(0, "", 40);  // no ES_AUTOHSCROLL: no more than fits
  Type("wwwwwwwwwwwwwwww");
  std::string t = Text(narrow);
  EXPECT_GT(t.size(), 0u);
  EXPECT_LT(t.size(), 16u);
  EXPECT_GT(Count(EN_MAXTEXT), 0);
}

TEST_F(Edits, UndoTakesBackTypingInARowAndUndoingTwiceRedoes) {
  HWND e = Edit(ES_AUTOHSCROLL, "start");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), 0);
  Press(VK_END);
  Type(" more");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), 1);
  Press('Z', {VK_CONTROL});
  EXPECT_EQ(Text(e), "start");
  w32::SendMessage(e, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "start more");
  Press(VK_HOME);
  Type("x");  // typing elsewhere starts a new change
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "start more");
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), 0);
}

TEST_F(Edits, MultiLineLinesEnterWrappingAndTheLineMessages) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, "", 120, 100);
  Type("first line");
  Press(VK_RETURN);
  Type("second");
  EXPECT_EQ(Text(e), "first line\r\nsecond");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 12);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 3, 0), 10);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 14, 0), 1);
  char buf[32] = {};
  *reinterpret_cast<WORD*>(buf) = sizeof buf;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
  // Up keeps the column; Shift+Down selects to the same place below.
  Press(VK_HOME);
  Press(VK_UP);
  EXPECT_EQ(Sel(e), std::make_pair(0, 0));
  Press(VK_DOWN, {VK_SHIFT});
  EXPECT_EQ(Sel(e), std::make_pair(0, 12));
  Press(VK_END, {VK_CONTROL});
  // A long paragraph wraps at words to the width; the text keeps no break.
  Press(VK_RETURN);
  Type("words that do not fit on one line of this edit");
  EXPECT_GT(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(Text(e).find("\r\n", 20), std::string::npos);
  // Without wrapping (ES_AUTOHSCROLL) a paragraph stays one line.
  HWND flat = Make("EDIT", "words that do not fit on one line of this edit", ES_MULTILINE | ES_AUTOHSCROLL, 10, 150,
                   120, 60, 51);
  EXPECT_EQ(SendMessage(flat, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Edits, TheMouseSelectsByDraggingAndAWordByADoubleClick) {
  HWND e = Edit(ES_AUTOHSCROLL, "alpha beta gamma");
  POINT a = OnScreen(e, 1, 5), far = OnScreen(e, 190, 5);
  inject::MouseMove(a.x, a.y);
  inject::MouseButton(inject::Button::left, true);
  usertest::Pump();
  EXPECT_EQ(GetCapture(), e);
  inject::MouseMove(far.x, far.y);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
  EXPECT_EQ(GetCapture(), 0);
  EXPECT_EQ(Sel(e), std::make_pair(0, 16));
  // A double click inside "beta".
  SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 0));
  SendMessage(e, EM_SETSEL, 0, MAKELONG(7, 7));
  DWORD caret = 0;
  w32::SendMessage(e, w32::EM_GETSEL, reinterpret_cast<WPARAM32>(&caret), 0);
  EXPECT_EQ(caret, 7u);
  POINT mid = OnScreen(e, 1, 5);
  // Find the screen x of character 7 through a click: the caret lands there.
  for (int x = 1; x < 190; ++x) {
    mid = OnScreen(e, x, 5);
    ClickOn(e, x, 5);
    if (Sel(e).first >= 7) break;
  }
  usertest::Pump();
  inject::DoubleClick(mid.x + 40, mid.y);  // well away from the last click
  usertest::Pump();
  inject::DoubleClick(mid.x, mid.y);
  usertest::Pump();
  EXPECT_EQ(Sel(e), std::make_pair(6, 10));
}

TEST_F(Edits, FocusNotificationsAndTheDialogCodes) {
  HWND single = Edit(ES_AUTOHSCROLL, "x");
  HWND multi = Make("EDIT", "", ES_MULTILINE, 10, 40, 100, 60, 52);
  HWND wants = Make("EDIT", "", ES_MULTILINE | ES_WANTRETURN, 10, 110, 100, 60, 53);
  Notes().clear();
  ClickOn(multi);
  EXPECT_EQ(Notes(), (std::vector<Note>{{50, EN_KILLFOCUS}, {52, EN_SETFOCUS}}));
  w32::MSG enter{multi, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  auto code = [&](HWND h, const w32::MSG* m) {
    return w32::SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m));
  };
  EXPECT_EQ(code(single, nullptr), static_cast<LRESULT>(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS));
  EXPECT_FALSE(code(multi, &enter) & DLGC_WANTALLKEYS);
  EXPECT_TRUE(code(wants, &enter) & DLGC_WANTALLKEYS);
  // Single-line Enter and Tab type nothing.
  ClickOn(single);
  Press(VK_RETURN);
  EXPECT_EQ(Text(single), "x");
}

TEST_F(Edits, AMultiLineEditScrollsByItsScrollBarAndShowsWhereItIs) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", 120, 60);
  int lo, hi;
  GetScrollRange(e, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 8);
  RECT w;
  GetWindowRect(e, &w);
  inject::Click(w.right - 6, w.bottom - 6);  // the bar's down arrow
  usertest::Pump();
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 1);
  EXPECT_EQ(Count(EN_VSCROLL), 1);
  Press(VK_END, {VK_CONTROL});  // the caret to the end: scrolled to show it
  EXPECT_EQ(GetScrollPos(e, SB_VERT), static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0)));
  EXPECT_GT(GetScrollPos(e, SB_VERT), 4);
}
