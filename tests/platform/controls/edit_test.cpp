// EDIT: typing, moving and selecting by keys and mouse, the clipboard keys,
// undo, the limit and the styles, in single- and multi-line edits, with the
// notifications they send; the EM_ messages in both forms.
#include <cstring>

#include "ctl_fixture.h"
#include "win/clipboard.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/input.h"
#include "win/localheap.h"
#include "win/memory.h"
#include "win/resource.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/window.h"
#include "controls/dlg_template.h"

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

// The first line shown, in hundredths of the lines after the first: where
// the vertical bar's thumb must be.
int FirstInHundredths(HWND e) {
  int first = static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  int last = static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0)) - 1;
  return last > 0 ? first * 100 / last : 0;
}

// The thumb of a window's vertical bar dragged to `percent` of the track.
void DragThumb(HWND hwnd, int percent, int barBelow) {
  RECT w;
  GetWindowRect(hwnd, &w);
  int box = GetSystemMetrics(SM_CXVSCROLL);
  int top = w.top + 1, len = w.bottom - 1 - barBelow - top, span = len - 3 * box;
  int x = w.right - 1 - box / 2;
  int at = top + box + GetScrollPos(hwnd, SB_VERT) * span / 100 + box / 2;
  inject::MouseMove(x, at);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseMove(x, top + box + percent * span / 100 + box / 2);
  inject::MouseButton(inject::Button::left, false);
  usertest::Pump();
}

TEST_F(Edits, ItsScrollBarsShowInHundredthsWhereTheTextIs) {
  HWND e = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", 120, 80);
  int bar = GetSystemMetrics(SM_CYHSCROLL);
  for (int which : {SB_VERT, SB_HORZ}) {
    int lo, hi;
    GetScrollRange(e, which, &lo, &hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 100));
  }
  RECT w;
  GetWindowRect(e, &w);
  inject::Click(w.right - 6, w.bottom - 1 - bar - 6);  // the vertical bar's down arrow
  usertest::Pump();
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 12);  // line 1 of 0 to 8
  EXPECT_EQ(Count(EN_VSCROLL), 1);
  // Lines typed at the end: scrolled to the caret, the thumb in step.
  Press(VK_END, {VK_CONTROL});
  Type("\r10\r11\r12");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 12);
  EXPECT_GT(GetScrollPos(e, SB_VERT), 50);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), FirstInHundredths(e));
  // The thumb dragged to the middle shows the middle.
  DragThumb(e, 50, bar);
  EXPECT_NEAR(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5.5, 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), FirstInHundredths(e));
  // A long line goes past the right edge: the horizontal thumb moves with
  // the caret, and comes back with it.
  Type("\rA line far longer than the edit is wide");
  EXPECT_GT(GetScrollPos(e, SB_HORZ), 0);
  Press(VK_HOME);
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 0);
  // Everything deleted: one line, both thumbs at the start.
  SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  Press(VK_DELETE);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  EXPECT_EQ(GetScrollPos(e, SB_HORZ), 0);
}

TEST_F(Edits, AWiderEditWrapsIntoFewerLinesAndItsBarFollows) {
  HWND e = Edit(ES_MULTILINE | WS_VSCROLL, "one two three four five six seven eight nine ten eleven twelve", 70, 60);
  int lines = static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0));
  ASSERT_GT(lines, 4);
  SendMessage(e, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), lines - 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 100);
  SetWindowPos(e, 0, 0, 0, 380, 60, SWP_NOMOVE | SWP_NOZORDER);
  usertest::Pump();
  int now = static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0));
  EXPECT_LT(now, lines);
  EXPECT_LE(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), now - 1);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), FirstInHundredths(e));
}

namespace {

// A block of the heap of segment `seg` holding a text.
HLOCAL BlockIn(SEL seg, const char* text) {
  SEL was = SetLocalSegment(seg);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, static_cast<UINT>(std::strlen(text) + 1));
  if (char* p = static_cast<char*>(LocalLock(h))) std::strcpy(p, text);
  LocalUnlock(h);
  SetLocalSegment(was);
  return h;
}

std::string TextOfBlock(SEL seg, HLOCAL h) {
  SEL was = SetLocalSegment(seg);
  auto* p = static_cast<const char*>(LocalLock(h));
  std::string s = p ? p : "<none>";
  LocalUnlock(h);
  SetLocalSegment(was);
  return s;
}

}  // namespace

TEST_F(Edits, AnInputFieldsTextLivesInTheHeapOfItsInstanceAndFillsIt) {
  // The instance is a 144-byte block made a local heap, as an input field's.
  SEL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 144);
  ASSERT_TRUE(LocalInit(seg, 0, 128));
  HWND e = CreateWindow("EDIT", "start", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, 10, 10,
                        200, 60, parent, static_cast<HMENU>(50), seg, nullptr);
  ASSERT_NE(e, 0);
  HLOCAL h = static_cast<HLOCAL>(SendMessage(e, EM_GETHANDLE, 0, 0));
  ASSERT_NE(h, 0);
  EXPECT_EQ(TextOfBlock(seg, h), "start");
  ClickOn(e);
  Press(VK_END, {VK_CONTROL});
  Type(" typed");
  EXPECT_EQ(TextOfBlock(seg, h), "start typed");  // kept in step, under the same handle
  // The heap grows with its segment, until the segment cannot hold more.
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  std::string big(30000, 'x');
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(big.c_str()));
  EXPECT_GT(GlobalSize(seg), 30000u);
  Notes().clear();
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(big.c_str()));
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(big.c_str()));
  EXPECT_EQ(Count(EN_ERRSPACE), 1);
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(11 + 2 * big.size()));
  EXPECT_LE(GlobalSize(seg), 0x10000u);
  EXPECT_EQ(SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>((big + big + big).c_str())), 0);
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(11 + 2 * big.size()));
  // Destroyed, the edit gives its block back to the heap.
  DestroyWindow(e);
  SEL was = SetLocalSegment(seg);
  EXPECT_EQ(LocalFlags(h), LMEM_INVALID_HANDLE);
  SetLocalSegment(was);
  GlobalFree(seg);
}

TEST_F(Edits, AMultiLineEditHandsItsBlockOutAndTakesAnotherOfItsHeap) {
  SEL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
  ASSERT_TRUE(LocalInit(seg, 0, 496));
  HWND multi = CreateWindow("EDIT", "first", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 200, 60, parent,
                            static_cast<HMENU>(51), seg, nullptr);
  HWND single = Edit(ES_AUTOHSCROLL, "one line");
  EXPECT_EQ(SendMessage(single, EM_GETHANDLE, 0, 0), 0);  // multi-line edits only
  HLOCAL old = static_cast<HLOCAL>(SendMessage(multi, EM_GETHANDLE, 0, 0));
  ClickOn(multi);
  Type("!");
  EXPECT_EQ(SendMessage(multi, EM_CANUNDO, 0, 0), 1);
  // A block of the same heap replaces the text; the old block is the caller's.
  HLOCAL mine = BlockIn(seg, "from\r\nthe caller");
  SendMessage(multi, EM_SETHANDLE, mine, 0);
  EXPECT_EQ(SendMessage(multi, EM_GETHANDLE, 0, 0), mine);
  EXPECT_EQ(Text(multi), "from\r\nthe caller");
  EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(multi, EM_CANUNDO, 0, 0), 0);
  EXPECT_EQ(SendMessage(multi, EM_GETMODIFY, 0, 0), 0);
  EXPECT_EQ(TextOfBlock(seg, old), "first!");
  // Typing goes into the block handed over, which may grow and move.
  Press(VK_END, {VK_CONTROL});
  Type(" and more typed after it");
  EXPECT_EQ(TextOfBlock(seg, mine), "from\r\nthe caller and more typed after it");
  // A handle of no block of its heap (another heap's, a freed one) changes nothing.
  SEL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256);
  ASSERT_TRUE(LocalInit(other, 0, 240));
  HLOCAL foreign = BlockIn(other, "elsewhere");
  SEL was = SetLocalSegment(seg);
  LocalFree(old);
  SetLocalSegment(was);
  for (HLOCAL h : {foreign, old, HLOCAL{0}}) {
    SendMessage(multi, EM_SETHANDLE, h, 0);
    EXPECT_EQ(SendMessage(multi, EM_GETHANDLE, 0, 0), mine);
    EXPECT_EQ(Text(multi), "from\r\nthe caller and more typed after it");
  }
  // A handle without memory is an empty text, given memory as it is typed into.
  was = SetLocalSegment(seg);
  HLOCAL empty = LocalAlloc(LMEM_MOVEABLE, 0);
  SetLocalSegment(was);
  SendMessage(multi, EM_SETHANDLE, empty, 0);
  EXPECT_EQ(Text(multi), "");
  Type("new");
  EXPECT_EQ(TextOfBlock(seg, empty), "new");
  DestroyWindow(multi);
  GlobalFree(seg);
  GlobalFree(other);
}

TEST_F(Edits, ThePointerIsAnIBeamOverAnEditAndAnArrowBesideIt) {
  DialogTemplate t(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 160, 80, "Cursors", 8, "MS Sans Serif");
  t.Item(0x81, "", 100, WS_BORDER, 10, 10, 80, 12)
      .Item(0x80, "OK", IDOK, BS_PUSHBUTTON, 10, 30, 40, 14)
      .Item(0x83, "", 101, WS_BORDER, 100, 10, 50, 40);
  HWND dlg = CreateDialogIndirect(usertest::kInst, t.Data(), parent, nullptr);
  ASSERT_NE(dlg, 0);
  usertest::Pump();
  auto over = [](HWND h, int x, int y) {
    POINT p = OnScreen(h, x, y);
    inject::MouseMove(p.x, p.y);
    usertest::Pump();
    return GetCursor();
  };
  HCURSOR ibeam = LoadCursor(0, IDC_IBEAM), arrow = LoadCursor(0, IDC_ARROW);
  EXPECT_EQ(over(GetDlgItem(dlg, 100), -1, -1), ibeam);
  EXPECT_EQ(over(GetDlgItem(dlg, IDOK), -1, -1), arrow);
  EXPECT_EQ(over(GetDlgItem(dlg, 100), -1, -1), ibeam);
  EXPECT_EQ(over(GetDlgItem(dlg, 101), -1, -1), arrow);
  EXPECT_EQ(over(dlg, 5, 70), arrow);
  // The class says so, for a superclass made from it.
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(0, "EDIT", &wc));
  EXPECT_EQ(wc.hCursor, ibeam);
  DestroyWindow(dlg);
}
