// The X11 display under a real X server (started by xvfb_test.sh): the
// screen shows in the X window pixel for pixel, pointer and keys given
// through XTest arrive as the platform's input, and a window of this
// program receives the click and the keys as messages; what it paints at
// the click shows in the X window. Fast clicks sent by another connection
// while the program waits in GetMessage all arrive, none held back until
// some later X event.
//
// Exits 0 when all is well, 1 with the reason on the standard error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "display/display_input.h"
#include "tests/support/cli.h"
#include "gdi/surface.h"
#include "win/display.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/task.h"
#include "win/session.h"
#include "win/timer.h"
#include "win/window.h"

using namespace win;

namespace {

std::vector<std::string> g_log;
const display::InputProcs kRecorder = {
    [](int x, int y) { g_log.push_back("move " + std::to_string(x) + " " + std::to_string(y)); },
    [](int b, bool down) { g_log.push_back(std::string(down ? "down " : "up ") + std::to_string(b)); },
    [](UINT vk, UINT, bool down) { g_log.push_back(std::string(down ? "kd " : "ku ") + std::to_string(vk)); },
    [](BYTE c) { g_log.push_back("char " + std::to_string(c)); },
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "x11 probe: %s\n", why.c_str());
  return 1;
}

Window FindWindow(Display* d, Window w, const char* name) {
  char* n = nullptr;
  if (XFetchName(d, w, &n) && n) {
    const bool same = std::string(n) == name;
    XFree(n);
    if (same) return w;
  }
  Window root = 0;
  Window parent = 0;
  Window* kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

// Pumps the display until `pred` holds or two seconds pass.
template <typename Pred>
bool PumpUntil(Pred pred) {
  for (int i = 0; i < 200; ++i) {
    display::PumpEvents();
    display::Flush();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The test window: records what it receives; a click paints a red square
// on the screen around the point.
std::vector<std::string> g_messages;
LRESULT Probe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    POINT pt{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
    g_messages.push_back("lbuttondown " + std::to_string(pt.x) + " " + std::to_string(pt.y));
    ClientToScreen(hwnd, &pt);
    gfx::Surface& s = gfx::Screen();
    for (int y = pt.y - 3; y <= pt.y + 3; ++y) {
      for (int x = pt.x - 3; x <= pt.x + 3; ++x) s.Row(y)[x] = 0xFF0000;
    }
    s.Touch({pt.x - 3, pt.y - 3, pt.x + 4, pt.y + 4});
  } else if (msg == WM_KEYDOWN) {
    g_messages.push_back("keydown " + std::to_string(wParam));
  } else if (msg == WM_CHAR) {
    g_messages.push_back("char " + std::to_string(wParam));
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs the message loop as a program does, until `pred` holds or two seconds pass.
template <typename Pred>
bool LoopUntil(Pred pred) {
  for (int i = 0; i < 200; ++i) {
    display::PumpEvents();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    display::Flush();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The fast clicks: counted when released; each is painted over the whole
// window, so that the picture sent to X is large while the next click comes.
std::atomic<int> g_released{0};
std::atomic<bool> g_clicksDone{false};
LRESULT Clicked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP) {
    ++g_released;
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    gfx::Surface& s = gfx::Screen();
    const std::uint32_t colour = (g_released & 1) ? 0x00FF00 : 0x0000FF;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) s.Row(y)[x] = colour ^ static_cast<std::uint32_t>(x * y);
    }
    s.Touch({0, 0, s.width, s.height});
    EndPaint(hwnd, &ps);
    return 0;
  } else if ((msg == WM_MOUSEMOVE && g_clicksDone) || msg == WM_TIMER) {
    PostQuitMessage(0);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Another X client clicks as fast as the program takes the clicks: each
// click as soon as the one before has arrived, while the program draws and
// sends its picture; then it moves the pointer to end the program's loop.
// Answers the number of the click held back, -1 when none was.
int ClickFast(int count, int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  int held = -1;
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  for (int i = 0; i < count && held < 0; ++i) {
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (g_released <= i && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (g_released <= i) held = i;
  }
  g_clicksDone = true;
  XTestFakeMotionEvent(d, DefaultScreen(d), x + 1, y + 1, 0);
  XCloseDisplay(d);
  return held;
}

bool Logged(const std::string& what) {
  for (const std::string& s : g_log) {
    if (s == what) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "",
                          "Checks the X11 display under the X server DISPLAY names (xvfb_test.sh starts one):\n"
                          "exits 0 when all is well, 1 with the reason on the standard error."))
    return 0;
  XInitThreads();  // the clicker's connection lives on a thread of its own
  char root[] = "/tmp/kvx11probeXXXXXX";
  if (!mkdtemp(root)) return Fail("no temporary folder");
  std::ofstream(std::string(root) + "/session.ini") << "[Display]\nSize=320x240\nMode=x11\n";
  session::Open(root);
  gfx::ResetScreen();
  display::SetInputProcs(&kRecorder);
  if (display::CurrentMode() != display::Mode::x11) return Fail("the display did not open on X");

  gfx::Surface& screen = gfx::Screen();
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) screen.Row(y)[x] = static_cast<std::uint32_t>((x << 16) | (y << 8) | ((x ^ y) & 0xFF)) & 0xFFFFFF;
  }
  screen.Touch({0, 0, screen.width, screen.height});

  Display* d = XOpenDisplay(nullptr);
  if (!d) return Fail("the probe cannot reach the X server");
  Window w = 0;
  XWindowAttributes attrs{};
  if (!PumpUntil([&] {
        w = w ? w : FindWindow(d, DefaultRootWindow(d), "Korvan");
        return w && XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable;
      })) {
    return Fail("no mapped window named Korvan");
  }
  if (attrs.width != 320 || attrs.height != 240) return Fail("the window is not the screen's size");
  display::Flush();
  XSync(d, False);

  // What the window shows is the screen.
  bool same = PumpUntil([&] {
    XImage* img = XGetImage(d, w, 0, 0, 320, 240, AllPlanes, ZPixmap);
    if (!img) return false;
    int wrong = 0;
    for (int y = 0; y < 240; y += 7) {
      for (int x = 0; x < 320; x += 5) {
        if ((XGetPixel(img, x, y) & 0xFFFFFF) != screen.Row(y)[x]) ++wrong;
      }
    }
    XDestroyImage(img);
    return wrong == 0;
  });
  if (!same) return Fail("the window does not show the screen");

  // Input through XTest.
  int ox = 0;
  int oy = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
  XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(d, DefaultScreen(d), ox + 50, oy + 60, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  auto strike = [&](KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
  };
  strike(XK_a);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, 0);
  strike(XK_b);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, 0);
  strike(XK_Return);
  XSync(d, False);
  const std::vector<std::string> wanted = {"move 50 60", "down 0", "up 0", "kd 65", "ku 65", "kd 16",
                                           "kd 66",      "ku 66",  "ku 16", "kd 13", "ku 13"};
  if (!PumpUntil([&] { return Logged("ku 13"); })) {
    std::string got;
    for (const std::string& s : g_log) got += s + "; ";
    return Fail("the input did not all arrive: " + got);
  }
  std::size_t at = 0;
  for (const std::string& s : g_log) {
    if (at < wanted.size() && s == wanted[at]) ++at;
  }
  if (at != wanted.size()) return Fail("the input arrived out of order at " + wanted[at]);

  // A window of the program, driven through the platform's own input path.
  display::SetInputProcs(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = Probe;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "PROBE";
  if (!RegisterClass(&wc)) return Fail("RegisterClass");
  HWND hwnd = CreateWindow("PROBE", "Probe", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, 0, 0, wc.hInstance, nullptr);
  if (!hwnd) return Fail("CreateWindow");
  SetFocus(hwnd);
  XTestFakeMotionEvent(d, DefaultScreen(d), ox + 100, oy + 80, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  strike(XK_c);
  XSync(d, False);
  if (!LoopUntil([] { return g_messages.size() >= 2; })) {
    std::string got;
    for (const std::string& m : g_messages) got += m + "; ";
    return Fail("the window did not receive the click and the key: " + got);
  }
  if (g_messages[0] != "lbuttondown 60 50" || g_messages[1] != "keydown 67") {
    return Fail("the window received " + g_messages[0] + ", " + g_messages[1]);
  }

  // A key of the X keyboard that types e acute: on the US layout, which has
  // no key for it, a character; on the French one, its key (2) and the
  // character from TranslateMessage.
  int minCode = 0;
  int maxCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym eacute = XK_eacute;
  const KeyCode spare = static_cast<KeyCode>(maxCode - 1);
  XChangeKeyboardMapping(d, spare, 1, &eacute, 1);
  XSync(d, False);
  for (auto layout : {keyboard::Layout::us, keyboard::Layout::french}) {
    keyboard::SetLayout(layout);
    g_messages.clear();
    XTestFakeKeyEvent(d, spare, True, 0);
    XTestFakeKeyEvent(d, spare, False, 0);
    XSync(d, False);
    if (!LoopUntil([] { return !g_messages.empty() && g_messages.back() == "char 233"; })) {
      std::string got;
      for (const std::string& m : g_messages) got += m + "; ";
      return Fail("e acute did not arrive: " + got);
    }
    const bool sawKey = g_messages.size() >= 2 && g_messages[0] == "keydown 50";
    if (sawKey != (layout == keyboard::Layout::french)) return Fail("e acute came the wrong way: " + g_messages[0]);
  }
  keyboard::UseSessionLayout();
  bool red = LoopUntil([&] {
    XImage* img = XGetImage(d, w, 97, 77, 7, 7, AllPlanes, ZPixmap);
    if (!img) return false;
    bool all = true;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) all = all && (XGetPixel(img, x, y) & 0xFFFFFF) == 0xFF0000;
    }
    XDestroyImage(img);
    return all;
  });
  if (!red) return Fail("what the window painted at the click does not show in X");
  DestroyWindow(hwnd);

  // Fast clicks while the program waits in GetMessage, the display's idle wait.
  wc.lpfnWndProc = Clicked;
  wc.lpszClassName = "CLICKED";
  if (!RegisterClass(&wc)) return Fail("RegisterClass");
  hwnd = CreateWindow("CLICKED", "Clicked", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, 0, 0, wc.hInstance, nullptr);
  SetTimer(hwnd, 1, 20000, nullptr);  // a loop that nothing ends is ended
  constexpr int kClicks = 200;
  int held = -2;
  std::thread clicker([&] { held = ClickFast(kClicks, ox + 160, oy + 120); });
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  clicker.join();
  DestroyWindow(hwnd);
  if (held >= 0) return Fail("click " + std::to_string(held) + " of " + std::to_string(kClicks) + " was held back");
  if (g_released != kClicks) return Fail("only " + std::to_string(g_released.load()) + " fast clicks arrived");

  XCloseDisplay(d);
  display::Close();
  std::string cmd = std::string("rm -rf ") + root;
  if (std::system(cmd.c_str()) != 0) return Fail("cannot remove the session");
  std::puts("x11 probe: the screen and the input went through X");
  return 0;
}
