// Plays an input script (the commands of KV_INPUT_SCRIPT: move, click,
// dblclick, down, up, key, type, wait, shot) through an X server's own
// input (XTest) into the Korvan X window, as a person at that display
// would, and compares each shot of the X window's pixels with the golden
// image of that name (a caret's worth of pixels allowed).
//
//   xjoue SCRIPT GOLDENS
//
// After each line the player waits for the window's pixels to stand still
// and for the X cursor not to be the hourglass (the program busy, perhaps
// waiting for another program to start), as the headless script waits for
// the program to be idle and take input before its next line. Exits 0 when
// every shot matches, 1 with what failed.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/png.h"
#include "display/x11_display.h"
#include "gdi/surface.h"
#include "user/icon.h"
#include "win/resource.h"

// After the platform's headers, whose names Xlib's macros (None, Bool)
// would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include "../support/x11_nomme.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pixels a shot may differ by: the caret blinks by a timer, so that the
// X window may be caught with it shown where the headless shot had it
// hidden (one bar of three pixels by a line).
constexpr std::int64_t kCaret = 3 * 16;

struct Joueur {
  Joueur() = default;
  Joueur(const Joueur&) = delete;
  Joueur& operator=(const Joueur&) = delete;
  // The connection goes on every way out, a failed one too.
  ~Joueur() {
    if (d) XCloseDisplay(d);
  }
  Display* d = nullptr;
  ::Window fenetre = 0;
  int ox = 0, oy = 0;
  bool curseurs = false;  // the server tells its cursor's picture
  win::display::x11::CursorBits sablier;
  int echecs = 0;
};

// The window goes with the program's end (the script's last line): what
// is asked of it then fails, and reads as nothing.
int SansErreur(Display*, XErrorEvent*) { return 0; }

void Dort(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A mark of the scripts' signal and await steps: a file in the session's root.
std::filesystem::path Marque(const std::string& name) {
  const char* root = std::getenv("KV_SESSION");
  return std::filesystem::path(root ? root : ".") / name;
}

// Waits for another program's script to signal a mark, and takes it away.
bool Attend(const std::string& name, int ms) {
  for (int waited = 0;; waited += 20) {
    std::error_code e;
    if (std::filesystem::remove(Marque(name), e)) return true;
    if (waited >= ms) return std::fprintf(stderr, "xjoue: %s not signalled within %d ms\n", name.c_str(), ms), false;
    Dort(20);
  }
}

// The window's pixels as the server holds them; empty when unreadable.
std::string Pixels(Joueur& j) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(j.d, j.fenetre, &a)) return {};
  XImage* im = XGetImage(j.d, j.fenetre, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!im) return {};
  std::string bytes(im->data, static_cast<std::size_t>(im->bytes_per_line) * a.height);
  XDestroyImage(im);
  return bytes;
}

// The cursor the server shows is the program's hourglass: the picture X
// was given for it (white, black, clear), hot spot apart.
bool Sablier(Joueur& j) {
  if (!j.curseurs || j.sablier.width <= 0) return false;
  XFixesCursorImage* im = XFixesGetCursorImage(j.d);
  if (!im) return false;
  const win::display::x11::CursorBits& b = j.sablier;
  bool same = im->width == b.width && im->height == b.height;
  const int stride = (b.width + 7) / 8;
  for (int y = 0; same && y < b.height; ++y) {
    for (int x = 0; same && x < b.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * stride + x / 8;
      const auto bit = static_cast<std::uint8_t>(1u << (x % 8));
      const unsigned long argb = im->pixels[static_cast<std::size_t>(y) * im->width + x];
      const bool shown = (argb >> 24) != 0;
      const bool white = (argb & 0xFFFFFF) == 0xFFFFFF;
      same = shown == ((b.mask[at] & bit) != 0) && (!shown || white == ((b.source[at] & bit) != 0));
    }
  }
  XFree(im);
  return same;
}

// Our window on top and holding the keyboard: the VBX host's X window may
// have come over it.
void Devant(Joueur& j) {
  XRaiseWindow(j.d, j.fenetre);
  XSetInputFocus(j.d, j.fenetre, RevertToPointerRoot, CurrentTime);
  XSync(j.d, False);
}

// Once the events sent have been taken and the window's pixels stand still
// (two reads 30 ms apart the same, at most 10 s) with the hourglass gone (at
// most a minute): what a click or key set going (a box closing, a window
// opening, code run after it) has shown, so that the next line finds the
// program as the headless script does.
void Calme(Joueur& j) {
  Devant(j);
  std::string last = Pixels(j);
  const auto patience = Clock::now() + std::chrono::seconds(60);
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && !last.empty();) {
    Dort(30);
    std::string now = Pixels(j);
    if (Sablier(j) && Clock::now() < patience) {
      end = Clock::now() + std::chrono::seconds(10);
    } else if (now == last) {
      return;
    }
    last = std::move(now);
  }
}

// The window's pixels as a surface of 0x00RRGGBB.
win::gfx::Surface Capture(Joueur& j) {
  XWindowAttributes a;
  win::gfx::Surface s;
  if (!XGetWindowAttributes(j.d, j.fenetre, &a)) return s;
  XImage* im = XGetImage(j.d, j.fenetre, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!im) return s;
  s = win::gfx::MakeSurface(a.width, a.height, 24, 0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) s.Row(y)[x] = static_cast<std::uint32_t>(XGetPixel(im, x, y)) & 0xFFFFFF;
  XDestroyImage(im);
  return s;
}

KeySym Touche(const std::string& name) {
  static const struct {
    const char* vk;
    KeySym sym;
  } kNoms[] = {{"VK_RETURN", XK_Return}, {"VK_TAB", XK_Tab},       {"VK_ESCAPE", XK_Escape},
               {"VK_BACK", XK_BackSpace}, {"VK_DELETE", XK_Delete}, {"VK_HOME", XK_Home},
               {"VK_END", XK_End},       {"VK_LEFT", XK_Left},     {"VK_RIGHT", XK_Right},
               {"VK_UP", XK_Up},         {"VK_DOWN", XK_Down},     {"VK_SHIFT", XK_Shift_L},
               {"VK_CONTROL", XK_Control_L}, {"VK_MENU", XK_Alt_L}, {"VK_SPACE", XK_space}};
  for (const auto& k : kNoms)
    if (name == k.vk) return k.sym;
  if (name.size() > 4 && name.rfind("VK_F", 0) == 0) return XK_F1 + std::atoi(name.c_str() + 4) - 1;
  if (name.size() == 1) return static_cast<KeySym>(std::tolower(static_cast<unsigned char>(name[0])));
  return NoSymbol;
}

void Presse(Joueur& j, KeySym sym, bool down) {
  XTestFakeKeyEvent(j.d, XKeysymToKeycode(j.d, sym), down, 0);
}

void Bouton(Joueur& j, int x, int y, int clics) {
  XTestFakeMotionEvent(j.d, DefaultScreen(j.d), j.ox + x, j.oy + y, 0);
  for (int i = 0; i < clics; ++i) {
    XTestFakeButtonEvent(j.d, 1, True, 0);
    XTestFakeButtonEvent(j.d, 1, False, 0);
  }
}

bool Ligne(Joueur& j, const std::string& line, const std::string& goldens) {
  std::istringstream in(line);
  std::string verb;
  if (!(in >> verb) || verb[0] == '#') return true;
  int x = 0, y = 0;
  if (verb == "move" && in >> x >> y) {
    XTestFakeMotionEvent(j.d, DefaultScreen(j.d), j.ox + x, j.oy + y, 0);
  } else if ((verb == "click" || verb == "dblclick") && in >> x >> y) {
    Devant(j);
    Bouton(j, x, y, verb == "click" ? 1 : 2);
  } else if ((verb == "down" || verb == "up") && in >> x >> y) {
    XTestFakeMotionEvent(j.d, DefaultScreen(j.d), j.ox + x, j.oy + y, 0);
    XTestFakeButtonEvent(j.d, 1, verb == "down", 0);
  } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
    std::string combo;
    in >> combo;
    std::vector<KeySym> keys;
    for (std::size_t at = 0; at <= combo.size();) {
      std::size_t plus = combo.find('+', at + 1);
      if (plus == std::string::npos) plus = combo.size();
      keys.push_back(Touche(combo.substr(at, plus - at)));
      at = plus + 1;
    }
    for (KeySym k : keys)
      if (k == NoSymbol) return false;
    if (verb != "keyup")
      for (KeySym k : keys) Presse(j, k, true);
    if (verb != "keydown")
      for (auto k = keys.rbegin(); k != keys.rend(); ++k) Presse(j, *k, false);
  } else if (verb == "type") {
    std::string text;
    std::getline(in >> std::ws, text);
    for (unsigned char c : text) {
      const bool shift = std::isupper(c);
      if (shift) Presse(j, XK_Shift_L, true);
      Presse(j, std::tolower(c), true);
      Presse(j, std::tolower(c), false);
      if (shift) Presse(j, XK_Shift_L, false);
    }
  } else if (verb == "wait" && in >> x) {
    Dort(x);
  } else if (verb == "signal") {
    std::string name;
    in >> name;
    std::ofstream(Marque(name)).flush();
  } else if (verb == "await") {
    std::string name;
    int ms = 0;
    in >> name;
    if (!(in >> ms)) ms = 60000;
    if (!Attend(name, ms)) return false;
  } else if (verb == "shot") {
    std::string file;
    in >> file;
    Calme(j);
    win::gfx::Surface s = Capture(j);
    std::string why = win::gfx::png::CheckGolden(s, goldens + "/" + file, 2, kCaret);
    std::printf("  X window %s %s\n", file.c_str(), why.empty() ? "matches its golden" : why.c_str());
    j.echecs += !why.empty();
  } else {
    return false;
  }
  Calme(j);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xjoue SCRIPT GOLDENS\n");
    return 1;
  }
  Joueur j;
  if (!(j.d = XOpenDisplay(nullptr))) return std::fprintf(stderr, "xjoue: no X display\n"), 1;
  XSetErrorHandler(SansErreur);
  int event = 0, error = 0;
  j.curseurs = XFixesQueryExtension(j.d, &event, &error);
  if (const win::icon::Picture* wait = win::icon::Of(win::LoadCursor(0, win::IDC_WAIT)))
    j.sablier = win::display::x11::CursorBitsOf(*wait);
  for (int i = 0; i < 500 && !(j.fenetre = kvtest::XWindowNamed(j.d, DefaultRootWindow(j.d), "Korvan")); ++i) Dort(20);
  if (!j.fenetre) return std::fprintf(stderr, "xjoue: the Korvan window never showed\n"), 1;
  ::Window child = 0;
  XTranslateCoordinates(j.d, j.fenetre, DefaultRootWindow(j.d), 0, 0, &j.ox, &j.oy, &child);
  Calme(j);
  std::ifstream script(argv[1]);
  int n = 0;
  for (std::string line; std::getline(script, line);) {
    ++n;
    if (!Ligne(j, line, argv[2])) {
      std::fprintf(stderr, "xjoue: line %d not understood: %s\n", n, line.c_str());
      return 1;
    }
  }
  XSync(j.d, False);
  if (j.echecs) std::printf("  %d shots of the X window differ from their goldens\n", j.echecs);
  return j.echecs ? 1 : 0;
}
