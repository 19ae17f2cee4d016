// The displays: screenshots, the input script, X keys into the layout's keys.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display_input.h"
#include "user/icon.h"
#include "display/png.h"
#include "display/x11_display.h"
#include "gdi/surface.h"
#include "support.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/display.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/session.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"

using namespace win;
using namespace win::display;

namespace {

// Calls that came through kRecorder, as text in arrival order. Expectations compare the whole
// list, so a stray call fails a test just as a lost one does.
std::vector<std::string> g_log;
// Writes input down in place of delivering it. The scan code is added only when it is not zero: vk
// 65 with scan 0 gives "kd 65", with scan 30 "kd 65/30".
const InputProcs kRecorder = {
    [](int x, int y) { g_log.push_back("move " + std::to_string(x) + " " + std::to_string(y)); },
    [](int b, bool down) { g_log.push_back(std::string(down ? "down " : "up ") + std::to_string(b)); },
    [](UINT vk, UINT scan, bool down) {
      g_log.push_back(std::string(down ? "kd " : "ku ") + std::to_string(vk) + (scan ? "/" + std::to_string(scan) : ""));
    },
    [](BYTE c) { g_log.push_back("char " + std::to_string(c)); },
};

// Puts the recorder and the US layout in place before each test, so key expectations do not depend
// on the session. Tests that need input to reach real windows take the recorder out again
// themselves.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    keyboard::SetLayout(keyboard::Layout::us);
    SetInputProcs(&kRecorder);
  }
  void TearDown() override {
    SetInputProcs(nullptr);
    keyboard::UseSessionLayout();
  }
};

// Time is handed to the runner as a number, so the wait is checked without sleeping. Twelve lines
// give ten steps, because the comment and the blank line make none.
TEST_F(Display, ScriptStepsRunInOrderWithWaits) {
  std::string error;
  auto steps = ParseScript(
      "# a comment\n"
      "move 10 20\r\n"
      "click 5 6 right\n"
      "\n"
      "wait 50\n"
      "dblclick 1 2\n"
      "key VK_MENU+VK_F4\n"
      "keydown VK_SHIFT\n"
      "key a\n"
      "key +\n"
      "keyup vk_shift\n"
      "type H\xC3\xA9!\n",
      &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(steps.size(), 10u);
  ScriptRunner r;
  r.Load(std::move(steps));
  std::uint32_t now = 1000;
  EXPECT_EQ(r.Due(now), 0);
  // One step for each call: the move, the click, then the wait, which starts at 1000 and ends at
  // 1050. Hence the 40 still due at 1010.
  r.Run(now);
  r.Run(now);
  r.Run(now);  // the wait
  EXPECT_EQ(r.Due(now + 10), 40);
  r.Run(now + 10);
  EXPECT_EQ(g_log, (std::vector<std::string>{"move 10 20", "move 5 6", "down 1", "up 1"})) << "nothing before its time";
  while (!r.Done()) r.Run(now + 50);
  EXPECT_EQ(r.Due(now + 50), -1);
  // A "+" standing alone is a key, while between two names it joins them into a chord.
  const std::string plus = std::to_string(VK_OEM_PLUS);
  // A click is a move, then down and up, with button 0 for left and 1 for right. A chord goes down
  // in the order written and up in reverse: 18, 115, then 115, 18. The two UTF-8 bytes of the
  // accented letter arrive as one character, 233.
  EXPECT_EQ(g_log, (std::vector<std::string>{"move 10 20", "move 5 6", "down 1", "up 1", "move 1 2", "down 0", "up 0",
                                             "down 0", "up 0", "kd 18", "kd 115", "ku 115", "ku 18", "kd 16", "kd 65",
                                             "ku 65", "kd " + plus, "ku " + plus, "ku 16", "char 72", "char 233",
                                             "char 33"}));
}

// Each input step is timed until the program waits (or the next step
// runs), under its own line; waits and shots are not timed.
TEST_F(Display, ScriptTimesEachInputStepUnderItsLine) {
  std::string error;
  std::vector<Step> steps = ParseScript("# comment\nmove 1 2\nwait 5\nshot /nonexistent/x.png\n\nkey A\n", &error);
  ASSERT_EQ(error, "");
  const std::string path = ::testing::TempDir() + "/script_times.txt";
  // A file left by an earlier run could otherwise be read as this run's times.
  std::remove(path.c_str());
  ScriptRunner r;
  r.Load(std::move(steps));
  r.TimeActions(path);
  r.Run(0);   // move
  // The sleep is real while the time passed to Run stays 0, so the 20000 microseconds expected
  // below can only come from a clock the runner reads itself.
  usleep(20000);
  r.Waiting();  // the move's time ends
  r.Run(0);     // the wait
  // Time 10 is past the end of the wait begun at 0 for 5 ms, so the shot is due.
  r.Run(10);    // the shot (its file cannot be written: nothing is timed)
  r.Run(10);    // key
  r.Run(10);    // nothing due: the key is still timed
  r.Waiting();
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_TRUE(f);
  int line[3] = {};
  long long us[3] = {};
  // Up to three pairs are read though two are expected, so that an entry for the wait or the shot
  // would show as a third.
  int n = 0;
  while (n < 3 && std::fscanf(f, "%d %lld", &line[n], &us[n]) == 2) ++n;
  std::fclose(f);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(line[0], 2);
  // A lower bound alone, since a loaded machine can stretch the sleep.
  EXPECT_GE(us[0], 20000);
  EXPECT_EQ(line[1], 6);
}

// Two programs' scripts meet through marks in the session's root: an await
// holds its script (no later step runs) until the mark is signalled, takes
// it away, and stops the script as failed when its time is over.
TEST_F(Display, ScriptAwaitHoldsUntilAnotherScriptSignals) {
  std::string error;
  // Two runners in one process play the two programs; nothing but the mark's file in the session
  // root links them.
  ScriptRunner signaller, waiter;
  signaller.Load(ParseScript("signal essai.marque\n", &error));
  waiter.Load(ParseScript("await essai.marque 500\nmove 3 4\nawait essai.marque 100\nmove 5 6\n", &error));
  ASSERT_EQ(error, "");
  const std::filesystem::path mark = std::filesystem::path(session::Root()) / "essai.marque";
  // A mark left over from before would satisfy the first await at once.
  std::filesystem::remove(mark);
  EXPECT_FALSE(waiter.Run(1000));
  EXPECT_GT(waiter.Due(1000), 0) << "looked for again a little later";
  // The await began at 1000 with 500 ms to run, so 1400 is still in time, and so is 1450 after the
  // signal.
  EXPECT_FALSE(waiter.Run(1400));
  EXPECT_TRUE(g_log.empty());
  signaller.Run(1400);
  EXPECT_TRUE(std::filesystem::exists(mark));
  while (g_log.empty() && !waiter.Done()) waiter.Run(1450);
  EXPECT_EQ(g_log, (std::vector<std::string>{"move 3 4"}));
  EXPECT_FALSE(std::filesystem::exists(mark)) << "the mark is taken";
  // The second await counts its 100 ms from here, when it is first tried, and not from the end of
  // the first. It has failed at 2100, so reaching the limit exactly counts as too late.
  waiter.Run(2000);
  EXPECT_FALSE(waiter.Failed());
  waiter.Run(2100);
  EXPECT_TRUE(waiter.Failed());
  // A failed script also reports itself done, which lets loops that wait on Done end.
  EXPECT_TRUE(waiter.Done());
  EXPECT_EQ(g_log, (std::vector<std::string>{"move 3 4"})) << "nothing after a mark that did not come";
}

TEST_F(Display, ScriptErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Names holding a path separator are refused for signal and await, which keeps the marks
  // directly in the session's root. The blank lines before VK_NOPE show that they count towards
  // the line number.
  for (Case c : std::vector<Case>{{"move 1\n", "line 1: X Y expected"},
                                  {"move 1 2\nclick 1 2 up\n", "line 2: left, right or middle expected"},
                                  {"\n\nkey VK_NOPE\n", "line 3: unknown key"},
                                  {"keydown a+b\n", "line 1: one key expected"},
                                  {"wait -1\n", "line 1: milliseconds expected"},
                                  {"shot a.png 1 2\n", "line 1: FILE or FILE X Y W H expected"},
                                  {"signal\n", "line 1: NAME expected"},
                                  {"signal ../x\n", "line 1: NAME expected"},
                                  {"await a/b\n", "line 1: NAME [MS] expected"},
                                  {"await a -5\n", "line 1: NAME [MS] expected"},
                                  {"jump 1 2\n", "line 1: unknown step"}}) {
    std::string error;
    // One bad line refuses the whole script: the valid "move 1 2" ahead of the bad click yields no
    // step either.
    EXPECT_TRUE(ParseScript(c.script, &error).empty()) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST_F(Display, XKeysBecomeKeysOfTheLayout) {
  struct Case {
    keyboard::Layout layout;
    std::uint32_t sym;
    bool shifted;
    KeyAction::Kind kind;
    // The virtual key when kind is key, the code page 1252 byte when it is character.
    UINT vkOrChar;
    // 0x100 marks an extended key, which is how the keypad's Enter (0x11C) differs from the main
    // one (0x1C). The low part is the key's place, so the letter A is 0x1E on the US layout and
    // 0x10 on the French one.
    UINT scan;
  };
  using K = KeyAction::Kind;
  const auto us = keyboard::Layout::us;
  const auto fr = keyboard::Layout::french;
  // A symbol becomes a key when the layout has it under the shift state given, and a character
  // otherwise. "@" with shift is the US key 2; without shift that key would type "2", so the
  // character is sent instead. Keysyms from 0x1000000 up carry a Unicode code point in the low
  // bits.
  for (Case c : std::vector<Case>{
           {us, XK_Return, false, K::key, VK_RETURN, 0x1C},
           {us, XK_KP_Enter, false, K::key, VK_RETURN, 0x11C},
           {us, XK_Left, false, K::key, VK_LEFT, 0x14B},
           {us, XK_F11, false, K::key, VK_F11, 0x57},
           {us, XK_F3, false, K::key, VK_F3, 0x3D},
           {us, XK_a, false, K::key, 'A', 0x1E},
           {us, XK_A, true, K::key, 'A', 0x1E},
           {us, XK_at, true, K::key, '2', 0x03},
           {us, XK_at, false, K::character, '@', 0},     // typed with AltGr on the X side
           {us, XK_eacute, false, K::character, 0xE9, 0},  // no key for it here
           {fr, XK_eacute, false, K::key, '2', 0x03},
           {fr, XK_a, false, K::key, 'A', 0x10},
           {fr, XK_EuroSign, false, K::character, 0x80, 0},
           {us, XK_space, true, K::key, VK_SPACE, 0x39},
           {us, 0x1000153, false, K::character, 0x9C, 0},  // U+0153 oe: in code page 1252
           {us, 0x1000416, false, K::none, 0, 0},           // a Cyrillic letter: nothing
           {us, XK_Shift_R, false, K::key, VK_SHIFT, 0x36},
       }) {
    keyboard::SetLayout(c.layout);
    KeyAction a = KeyFromKeysym(c.sym, c.shifted);
    EXPECT_EQ(a.kind, c.kind) << std::hex << c.sym;
    EXPECT_EQ(a.kind == K::character ? a.ansi : a.vk, c.vkOrChar) << std::hex << c.sym;
    EXPECT_EQ(a.scan, c.scan) << std::hex << c.sym;
  }
}

std::vector<std::string> g_got;
// Notes what the script's input has become once it reaches a window. The accented letter is the
// last thing typed, so it ends the message loop.
LRESULT Scripted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) g_got.push_back("click " + std::to_string(lParam & 0xFFFF) + " " + std::to_string(lParam >> 16));
  if (msg == WM_KEYDOWN) g_got.push_back("key " + std::to_string(wParam));
  if (msg == WM_CHAR) {
    g_got.push_back("char " + std::to_string(wParam));
    if (wParam == 0xE9) PostQuitMessage(0);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The script runs while the program waits in GetMessage, step by step.
TEST_F(Display, AScriptDrivesAProgramThroughItsMessageLoop) {
  kvtest::FreshSession();
  // With the recorder still in place the script's input would end in g_log and no window would see
  // it.
  SetInputProcs(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = Scripted;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "SCRIPTED";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND hwnd = CreateWindow("SCRIPTED", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, 0, 0, wc.hInstance, nullptr);
  ASSERT_NE(hwnd, 0);
  SetFocus(hwnd);
  kvtest::TempDir dir;
  const std::string script = dir.path() + "/input.txt";
  // The rectangle of the shot is the window's own place on the screen, so the picture must come
  // out 100 wide.
  kvtest::WriteFile(script, "click 30 40\nwait 30\nkey VK_F2\ntype \xC3\xA9\nshot " + dir.path() + "/w.png 10 10 100 50\n");
  ASSERT_TRUE(LoadInputScript(script.c_str()));
  g_got.clear();
  const DWORD start = GetTickCount();
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  EXPECT_GE(GetTickCount() - start, 30u) << "the wait was kept";
  // The click at 30,40 arrives relative to the window's corner at 10,10, as 20,30. The loop calls
  // no TranslateMessage, so the character comes from the type step itself and not from a key
  // press.
  EXPECT_EQ(g_got, (std::vector<std::string>{"click 20 30", "key 113", "char 233"}));
  // The last step runs when the loop waits again.
  while (kvtest::ReadFile(dir.path() + "/w.png").empty() && GetTickCount() - start < 2000) {
    // Gives the loop a message to handle, so that it goes round and the shot gets its turn. The
    // two-second bound keeps a shot that does not come from hanging the test.
    PostMessage(hwnd, WM_USER, 0, 0);
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    Flush();
  }
  gfx::Surface shot;
  ASSERT_TRUE(gfx::png::Load(dir.path() + "/w.png", &shot));
  EXPECT_EQ(shot.width, 100);
  ASSERT_TRUE(SaveWindow(hwnd, (dir.path() + "/win.png").c_str()));
  ASSERT_TRUE(gfx::png::Load(dir.path() + "/win.png", &shot));
  EXPECT_EQ(shot.height, 50);
  DestroyWindow(hwnd);
  EXPECT_FALSE(SaveWindow(hwnd, (dir.path() + "/gone.png").c_str()));
  UnregisterClass("SCRIPTED", wc.hInstance);
}

// A program busy after a click: the hourglass shown and the mouse held by
// its active window while it waits in a loop of its own (a window loading
// waits so for another program to start) for a timer, or for a box to be
// answered. The script's next steps wait for the hourglass to go, however
// long that is, except for what answers a box.
struct BusyProgram {
  std::vector<std::string> got;
  bool box = false;  // the busy phase shows a box instead of waiting
  // True while the click handler is still running. BusyProc is entered again from the loop inside
  // that handler, and this tells such nested messages from later ones.
  bool busy = false;
};
BusyProgram g_busy;

// Ends a box the script never answered.
void Rescue(HWND, UINT, UINT, DWORD) {
  g_busy.got.push_back("box left unanswered");
  // Closing with IDCANCEL makes MessageBox return something other than IDOK, so the test ends with
  // a wrong list instead of hanging.
  if (HWND box = GetActiveWindow()) EndDialog(box, IDCANCEL);
}

LRESULT BusyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BusyProgram& b = g_busy;
  if (msg == WM_LBUTTONDOWN) {
    b.got.push_back(b.busy ? "click while busy" : "click");
    // The first click alone starts a busy phase. The second finds "click" and "ready" already
    // noted, and is just recorded.
    if (b.busy || b.got.size() > 1) return 0;
    b.busy = true;
    HCURSOR before = SetCursor(LoadCursor(0, IDC_WAIT));
    SetCapture(hwnd);
    if (b.box) {
      // Belongs to no window, so it reaches Rescue through whichever loop is dispatching, here the
      // box's own.
      const UINT rescue = SetTimer(0, 0, 5000, Rescue);
      b.got.push_back(MessageBox(0, "Attendez", "Occupe", MB_OK) == IDOK ? "box answered" : "box not answered");
      KillTimer(0, rescue);
    } else {
      // 300 ms is far longer than the script's wait of 20, so a script that ignored the hourglass
      // would have its second click noted as "click while busy".
      SetTimer(hwnd, 1, 300, nullptr);
      MSG m;
      // Ends on this window's timer. Everything else is dispatched, which may enter BusyProc
      // again.
      while (GetMessage(&m, 0, 0, 0) && !(m.message == WM_TIMER && m.hwnd == hwnd)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      KillTimer(hwnd, 1);
    }
    ReleaseCapture();
    SetCursor(before);
    b.busy = false;
    b.got.push_back("ready");
    // The usual quit below is skipped for a character that comes while busy, and no other follows.
    // Without this the outer loop would wait for ever.
    if (std::count(b.got.begin(), b.got.end(), "char while busy a")) PostQuitMessage(0);  // it came too early
    return 0;
  }
  if (msg == WM_CHAR) {
    b.got.push_back(std::string(b.busy ? "char while busy " : "char ") + static_cast<char>(wParam));
    if (!b.busy) PostQuitMessage(0);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Display, AScriptWaitsWhileTheProgramShowsTheHourglass) {
  kvtest::FreshSession();
  SetInputProcs(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = BusyProc;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "BUSY";
  ASSERT_TRUE(RegisterClass(&wc));
  kvtest::TempDir dir;
  struct Case {
    bool box;
    const char* script;
    // With the box, Return has to pass while the hourglass shows, since it is what answers the
    // box; the "a" after it still waits for "ready".
    std::vector<std::string> got;
  } cases[] = {
      {false, "click 30 40\nwait 20\nclick 30 40\ntype a\n", {"click", "ready", "click", "char a"}},
      {true, "click 30 40\nwait 20\nkey VK_RETURN\ntype a\n", {"click", "box answered", "ready", "char a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    HWND hwnd = CreateWindow("BUSY", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, 0, 0, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, 0);
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    MsgBoxOnScreen(c.box);
    // Cleared before the script is loaded, as the number of entries decides which click starts the
    // busy phase.
    g_busy = BusyProgram{};
    g_busy.box = c.box;
    const std::string script = dir.path() + "/input.txt";
    kvtest::WriteFile(script, c.script);
    ASSERT_TRUE(LoadInputScript(script.c_str()));
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    EXPECT_EQ(g_busy.got, c.got);
    MsgBoxOnScreen(false);
    DestroyWindow(hwnd);
  }
  UnregisterClass("BUSY", wc.hInstance);
}

TEST_F(Display, CursorPicturesBecomeXBitmaps) {
  icon::Picture p;
  p.width = 10;
  p.height = 2;
  // One entry a pixel, 10 x 2 of them. A mask of 1 with colour 0 leaves the screen as it is, so
  // the picture starts out clear.
  p.andMask.assign(20, 1);
  p.xorColor.assign(20, 0);
  // Row 0: clear, black, white, inverted, light grey, dark grey ... (x = 0..5)
  p.andMask[1] = 0;
  p.andMask[2] = 0;
  p.xorColor[2] = 0xFFFFFF;
  p.xorColor[3] = 0xFFFFFF;
  p.andMask[4] = 0;
  p.xorColor[4] = 0xC0C0C0;
  p.andMask[5] = 0;
  p.xorColor[5] = 0x404040;
  p.andMask[19] = 0;  // the last pixel of row 1, in its second byte
  x11::CursorBits b = x11::CursorBitsOf(p);
  ASSERT_EQ(b.mask.size(), 4u) << "two bytes a row";
  // The lowest bit is the leftmost pixel. Pixels 1 to 5 are drawn, the inverted one at x = 3
  // included.
  EXPECT_EQ(b.mask[0], 0b00111110);
  // Bits 2 and 4, white and light grey, are set. Dark grey falls to the dark side, and the
  // inverted pixel is drawn dark too, as two colours cannot invert.
  EXPECT_EQ(b.source[0], 0b00010100);
  EXPECT_EQ(b.mask[1], 0);
  // Pixel 19 is x = 9 of row 1: byte 1 * 2 + 1 = 3, bit 1.
  EXPECT_EQ(b.mask[3], 0b00000010);
  EXPECT_EQ(b.source[3], 0);
}

TEST_F(Display, HeadlessScreenshots) {
  kvtest::FreshSession("[Display]\nSize=320x200\nMode=x11\n");
  gfx::ResetScreen();
  const char* saved = std::getenv("DISPLAY");
  // Copied, because the pointer from getenv need not survive the change to the environment.
  const std::string was = saved ? saved : "";
  unsetenv("DISPLAY");
  // Drops whatever display an earlier test opened, so that the mode is chosen anew without
  // DISPLAY. The session asks for x11 and still gets headless.
  Close();
  EXPECT_EQ(CurrentMode(), Mode::headless) << "no X server: headless";
  if (saved) setenv("DISPLAY", was.c_str(), 1);

  gfx::Surface& s = gfx::Screen();
  s.Row(10)[20] = 0x123456;
  kvtest::TempDir dir;
  ASSERT_TRUE(SaveScreen((dir.path() + "/all.png").c_str()));
  // Right and bottom are outside the part, so it is 10 wide, and the pixel at 20,10 becomes its
  // 0,0.
  RECT part{20, 10, 30, 15};
  ASSERT_TRUE(SaveScreen((dir.path() + "/part.png").c_str(), &part));
  gfx::Surface back;
  ASSERT_TRUE(gfx::png::Load(dir.path() + "/all.png", &back));
  EXPECT_EQ(back.width, 320);
  EXPECT_EQ(back.Row(10)[20], 0x123456u);
  ASSERT_TRUE(gfx::png::Load(dir.path() + "/part.png", &back));
  EXPECT_EQ(back.width, 10);
  EXPECT_EQ(back.Row(0)[0], 0x123456u);
  EXPECT_FALSE(SaveScreen(""));

  // KV_SCREENSHOT saves the screen when the process ends.
  const std::string atExit = dir.path() + "/exit.png";
  // The child starts with a copy of the screen, so its picture holds the parent's pixel as well as
  // its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KV_SCREENSHOT", atExit.c_str(), 1);
    gfx::Screen().Row(0)[0] = 0xABCDEF;
    // exit and not _exit, which would skip the handlers that run at the end of a process.
    std::exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(gfx::png::Load(atExit, &back));
  EXPECT_EQ(back.Row(0)[0], 0xABCDEFu);
  EXPECT_EQ(back.Row(10)[20], 0x123456u);

  Flush();  // headless: nothing to show, no script
  EXPECT_EQ(IdleTimeout(), -1);
  EXPECT_EQ(ConnectionFd(), -1);
  // Leaves later tests a fresh session and screen in place of the 320x200 one.
  Close();
  kvtest::FreshSession();
  gfx::ResetScreen();
}

}  // namespace
