// System metrics (see win/sysmetrics.h).
#include "win/sysmetrics.h"

#include <algorithm>
#include <string>

#include "gdi/surface.h"
#include "win/profile.h"
#include "win/session.h"

namespace win {
namespace {

// The metrics that WIN.INI can change, read once per session.
struct Settings {
  std::string root;  // the session they were read in
  int frame = 4;
  int doubleClickWidth = 4;
  int doubleClickHeight = 4;
  int iconSpacing = 64;
  int swapButtons = 0;
  int menuDropAlignment = 0;
};

Settings& Current() {
  static Settings s;
  return s;
}

int IniInt(const char* section, const char* key, int def, int lo, int hi) {
  int v = static_cast<std::int16_t>(GetProfileInt(section, key, def));
  return v < lo || v > hi ? def : v;
}

const Settings& Read() {
  Settings& s = Current();
  if (!s.root.empty() && s.root == session::Root()) return s;
  s.root = session::Root();
  s.frame = IniInt("windows", "BorderWidth", 3, 1, 49) + 1;
  s.doubleClickWidth = IniInt("windows", "DoubleClickWidth", 4, 0, 100);
  s.doubleClickHeight = IniInt("windows", "DoubleClickHeight", 4, 0, 100);
  s.iconSpacing = std::max(IniInt("desktop", "IconSpacing", 64, 32, 512), 32);
  s.swapButtons = IniInt("windows", "SwapMouseButtons", 0, 0, 1);
  s.menuDropAlignment = IniInt("windows", "MenuDropAlignment", 0, 0, 1);
  return s;
}

constexpr int kCaption = 20;

}  // namespace

void ReloadSystemMetrics() { Current().root.clear(); }

int GetSystemMetrics(int index) {
  const gfx::Surface& screen = gfx::Screen();
  const Settings& s = Read();
  switch (index) {
    case SM_CXSCREEN: return screen.width;
    case SM_CYSCREEN: return screen.height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CXFRAME:
    case SM_CYFRAME: return s.frame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return screen.width;
    case SM_CYFULLSCREEN: return screen.height - kCaption;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return s.swapButtons;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXMAXTRACK: return screen.width + 2 * s.frame;
    case SM_CYMAXTRACK: return screen.height + 2 * s.frame;
    case SM_CXDOUBLECLK: return s.doubleClickWidth;
    case SM_CYDOUBLECLK: return s.doubleClickHeight;
    case SM_CXICONSPACING: return s.iconSpacing;
    case SM_CYICONSPACING: return 64;
    case SM_MENUDROPALIGNMENT: return s.menuDropAlignment;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

}  // namespace win
