// The display in use, screenshots and the input script (see win/display.h).
#include "win/display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "display/display_input.h"
#include "user/icon.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "win/cursor.h"
#include "win/input.h"
#include "win/resource.h"
#include "win/scheduler.h"
#include "win/session.h"
#include "win/task.h"
#include "win/watch.h"
#include "win/window.h"
#include "display/x11_display.h"
#include "kernel/peers.h"
#include "user/remote.h"

namespace win::display {
namespace {

constexpr long kPeerLookMs = 20;

struct State {
  bool open = false;
  Mode mode = Mode::headless;
  HCURSOR shownCursor = 0;  // the shape the X window shows
  bool cursorHidden = false;
  ScriptRunner script;
  bool scriptOk = true;   // KV_INPUT_SCRIPT's file read
  bool shotTaken = false; // KV_SCREENSHOT saved before the end
};

State& S() {
  static State s;
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The screenshot KV_SCREENSHOT asks for, told on stderr when it fails.
bool SaveAskedScreenshot() {
  const char* path = std::getenv("KV_SCREENSHOT");
  if (!path || !*path || SaveScreen(path)) return true;
  std::fprintf(stderr, "KV_SCREENSHOT %s: the screen cannot be saved there\n", path);
  return false;
}

void ScreenshotAtExit() {
  if (!S().shotTaken) SaveAskedScreenshot();
}

bool ReadScript(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "input script %s: cannot be read\n", path);
    return false;
  }
  std::stringstream text;
  text << f.rdbuf();
  std::string error;
  std::vector<Step> steps = ParseScript(text.str(), &error);
  if (!error.empty()) std::fprintf(stderr, "input script %s: %s\n", path, error.c_str());
  S().script.Load(std::move(steps));
  return error.empty();
}

void LoadScript() {
  const char* path = std::getenv("KV_INPUT_SCRIPT");
  if (path && *path) S().scriptOk = ReadScript(path);
  const char* times = std::getenv("KV_INPUT_TIMES");
  if (times && *times) S().script.TimeActions(times);
}

void Open() {
  State& s = S();
  if (s.open) return;
  s.open = true;
  static bool once = false;
  if (!once) {
    once = true;
    gfx::Screen();  // made first, so that it outlives the handler
    std::atexit(ScreenshotAtExit);
    LoadScript();
  }
  const char* env = std::getenv("KV_DISPLAY");
  const std::string wanted = Lower(env && *env ? env : session::Setting("Display", "Mode", "headless"));
  s.mode = Mode::headless;
  if (wanted != "x11") return;
  const gfx::Surface& screen = gfx::Screen();
  const char* display = std::getenv("DISPLAY");
  if (display && *display && x11::Open(screen.width, screen.height)) {
    s.mode = Mode::x11;
    x11::Show(screen, {0, 0, screen.width, screen.height});
    return;
  }
  static bool told = false;
  if (!told) std::fprintf(stderr, "display: no X server reachable, the screen stays headless\n");
  told = true;
}

// The X window's cursor follows SetCursor and ShowCursor.
void ShowCursorShape() {
  State& s = S();
  const HCURSOR now = GetCursor();
  const bool hidden = cursor::ShowCount() < 0 || !now;
  if (now == s.shownCursor && hidden == s.cursorHidden) return;
  s.shownCursor = now;
  s.cursorHidden = hidden;
  x11::SetCursorShape(hidden ? nullptr : icon::Of(now));
}

// Sends what changed on the screen to the X window.
void ShowChanges() {
  if (S().mode != Mode::x11) return;
  gfx::Surface& screen = gfx::Screen();
  if (!screen.dirty.Empty()) {
    x11::Show(screen, screen.dirty);
    screen.dirty = {0, 0, 0, 0};
  }
  ShowCursorShape();
}

bool Pump() { return S().mode == Mode::x11 && x11::Pump(gfx::Screen()); }

// The program is busy: it shows the hourglass and its active window holds
// the mouse (a window loading, perhaps waiting meanwhile for another
// program to start or answer). A person's click would go to that window,
// not where it aims, and keys to whichever window had the focus before:
// a person waits for the program to give the input back, and so does the
// script, however long that takes. A box shown meanwhile is the active
// window, so the script answers it.
bool Busy() {
  const HWND capture = GetCapture();
  return capture && capture == GetActiveWindow() && GetCursor() == LoadCursor(0, IDC_WAIT);
}

// The script's next step, when it is due and the program takes input.
bool RunScript() { return !Busy() && S().script.Run(GetTickCount()); }

// Every task waits: show, run the script, wait for input or the next timer.
// Input taken, or read by Xlib while the picture went out, ends the wait at
// once: the tasks have it to take.
void IdleWait(long ms) {
  Open();
  State& s = S();
  bool input = Pump();
  ShowChanges();
  s.script.Waiting();
  if (RunScript()) return;
  if (input || (s.mode == Mode::x11 && x11::Pending())) {
    Pump();
    return;
  }
  long wait = ms;
  const int due = Busy() ? -1 : s.script.Due(GetTickCount());
  if (due >= 0 && (wait < 0 || due < wait)) wait = due;
  if (s.mode == Mode::headless) {
    if (watch::Any()) {
      // The descriptors are polled; the other programs' messages, whose
      // wake-up is no file to poll, are looked for every kPeerLookMs.
      if (peers::Joined() && (wait < 0 || wait > kPeerLookMs)) wait = kPeerLookMs;
      if (!user::remote::Waiting()) watch::Poll(wait);
      return;
    }
    // Another program of the session may still post or send something.
    if (user::remote::WaitForPeers(wait)) return;
    if (wait < 0) FatalAppExit(0, "Every task waits for a message that nothing can send");
    usleep(static_cast<useconds_t>(wait) * 1000);
    return;
  }
  // The X connection is waited on; the other programs' messages are looked
  // for every kPeerLookMs meanwhile.
  if (user::remote::Waiting()) return;
  if (peers::Joined() && (wait < 0 || wait > kPeerLookMs)) wait = kPeerLookMs;
  watch::Poll(wait, x11::Fd());
  PumpEvents();
}

const bool kIdleWaitSet = [] {
  SetIdleWait(IdleWait);
  return true;
}();

}  // namespace

Mode CurrentMode() {
  Open();
  return S().mode;
}

void Close() {
  x11::Close();
  S().open = false;
  S().mode = Mode::headless;
  S().shownCursor = 0;
  S().cursorHidden = false;
}

void Flush() {
  Open();
  ShowChanges();
  RunScript();
}

void PumpEvents() {
  Open();
  Pump();
}

int IdleTimeout() {
  Open();
  return S().script.Due(GetTickCount());
}

int ConnectionFd() {
  Open();
  return x11::Fd();
}

bool SaveWindow(HWND window, const char* path) {
  if (!IsWindow(window)) return false;
  RECT r;
  GetWindowRect(window, &r);
  return SaveScreen(path, &r);
}

bool LoadInputScript(const char* path) {
  Open();
  return path && ReadScript(path);
}

bool InputScriptOk() {
  Open();
  return S().scriptOk && !S().script.Failed();
}

bool SaveScreenshot() {
  Open();
  S().shotTaken = true;
  return SaveAskedScreenshot();
}

bool SaveScreen(const char* path, const RECT* area) {
  if (!path || !*path) return false;
  gfx::Rect32 r = area ? gfx::ToRect32(*area) : gfx::Rect32{0, 0, gfx::Screen().width, gfx::Screen().height};
  return gfx::png::Save(gfx::Screen(), path, &r);
}

}  // namespace win::display
