// System colours and settings hooks (see win/syscolor.h).
#include "win/syscolor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "win/profile.h"
#include "win/session.h"

namespace win {
namespace {

struct Entry {
  const char* key;  // WIN.INI [colors]
  COLORREF def;
};

constexpr std::array<Entry, kSysColorCount> kScheme{{
    {"Scrollbar", RGB(192, 192, 192)},   {"Background", RGB(192, 192, 192)},
    {"ActiveTitle", RGB(0, 0, 128)},     {"InactiveTitle", RGB(255, 255, 255)},
    {"Menu", RGB(255, 255, 255)},        {"Window", RGB(255, 255, 255)},
    {"WindowFrame", RGB(0, 0, 0)},       {"MenuText", RGB(0, 0, 0)},
    {"WindowText", RGB(0, 0, 0)},        {"TitleText", RGB(255, 255, 255)},
    {"ActiveBorder", RGB(192, 192, 192)}, {"InactiveBorder", RGB(192, 192, 192)},
    {"AppWorkspace", RGB(255, 255, 255)}, {"Hilight", RGB(0, 0, 128)},
    {"HilightText", RGB(255, 255, 255)}, {"ButtonFace", RGB(192, 192, 192)},
    {"ButtonShadow", RGB(128, 128, 128)}, {"GrayText", RGB(128, 128, 128)},
    {"ButtonText", RGB(0, 0, 0)},        {"InactiveTitleText", RGB(0, 0, 0)},
    {"ButtonHilight", RGB(255, 255, 255)}, {"ButtonDkShadow", RGB(0, 0, 0)},
    {"ButtonLight", RGB(192, 192, 192)}, {"InfoText", RGB(0, 0, 0)},
    {"InfoWindow", RGB(255, 255, 225)},
}};

struct Colors {
  std::uint32_t session = 0;  // the serial of the session they were read in, 0 before
  std::array<COLORREF, kSysColorCount> value{};
};

Colors& Current() {
  static Colors c;
  return c;
}

// "R G B" with each part 0-255; false for anything else.
bool ParseColor(const char* text, COLORREF* out) {
  int r = -1;
  int g = -1;
  int b = -1;
  char rest = 0;
  if (std::sscanf(text, "%d %d %d %c", &r, &g, &b, &rest) != 3) return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  *out = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
  return true;
}

Colors& Read() {
  Colors& c = Current();
  const std::uint32_t serial = session::Serial();
  if (c.session == serial) return c;
  c.session = serial;
  for (int i = 0; i < kSysColorCount; ++i) {
    char text[64];
    GetProfileString("colors", kScheme[i].key, "", text, sizeof text);
    if (!ParseColor(text, &c.value[i])) c.value[i] = kScheme[i].def;
  }
  return c;
}

std::vector<SettingsHook>& Hooks() {
  static std::vector<SettingsHook> h;
  return h;
}

}  // namespace

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  return Read().value[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  Colors& c = Read();
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (indexes[i] < 0 || indexes[i] >= kSysColorCount) continue;
    c.value[indexes[i]] = colors[i] & 0x00FFFFFF;
    any = true;
  }
  if (any) NotifySettingsChange(WM_SYSCOLORCHANGE, nullptr);
}

void ReloadSysColors() { Current().session = 0; }

void AddSettingsHook(SettingsHook hook) {
  auto& h = Hooks();
  if (std::find(h.begin(), h.end(), hook) == h.end()) h.push_back(hook);
}

void RemoveSettingsHook(SettingsHook hook) {
  auto& h = Hooks();
  h.erase(std::remove(h.begin(), h.end(), hook), h.end());
}

void NotifySettingsChange(UINT message, LPCSTR section) {
  // A copy: a hook may add or remove hooks.
  std::vector<SettingsHook> h = Hooks();
  for (SettingsHook f : h) f(message, section);
}

}  // namespace win
