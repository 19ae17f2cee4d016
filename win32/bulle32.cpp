// The tooltip's colours and font from the registry. They are the current
// user's own settings (HKEY_CURRENT_USER), not those of the default profile.
#include "win32/bulle32.h"

#include <cstdio>
#include <cstring>

#include "win/registry.h"

namespace kv {
namespace {

#pragma pack(push, 1)
// A Win32 LOGFONTA as the registry stores it.
struct LogFont32 {
  std::int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  std::uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  char lfFaceName[32];
};
#pragma pack(pop)
static_assert(sizeof(LogFont32) == 60);

// "R G B" as the 16-bit tooltip manager reads its WIN.INI values.
bool Couleur(const char* text, std::uint32_t* out) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(text, "%d %d %d", &r, &g, &b) != 3) return false;
  *out = static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
         static_cast<std::uint32_t>(b & 0xFF) << 16;
  return true;
}

constexpr win::DWORD KEY_READ = 0x20019;

}  // namespace

std::int16_t nBUL_LitCouleursRegistre(std::uint32_t* background, std::uint32_t* text) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Control Panel\\Colors", 0, KEY_READ, &key) != win::ERROR_SUCCESS)
    return 0;
  std::int16_t found = 0;
  for (win::DWORD i = 0;; ++i) {
    char name[64];
    char value[64];
    win::DWORD nameSize = sizeof name, valueSize = sizeof value - 1, type = 0;
    const win::LONG r = win::RegEnumValue(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<win::BYTE*>(value), &valueSize);
    if (r == win::ERROR_NO_MORE_ITEMS) break;
    if (r != win::ERROR_SUCCESS || type != win::REG_SZ) continue;
    value[valueSize] = 0;
    std::uint32_t* target = std::strcmp(name, "InfoWindow") == 0 ? background : std::strcmp(name, "InfoText") == 0 ? text : nullptr;
    if (target && Couleur(value, target)) ++found;
  }
  win::RegCloseKey(key);
  return found;
}

std::int16_t bBUL_LitPoliceRegistre(win::LOGFONT* font) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Control Panel\\desktop\\WindowMetrics", 0, KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return 0;
  LogFont32 lf{};
  win::DWORD size = sizeof lf, type = 0;
  const win::LONG r = win::RegQueryValueEx(key, "StatusFont", nullptr, &type, reinterpret_cast<win::BYTE*>(&lf), &size);
  win::RegCloseKey(key);
  if (r != win::ERROR_SUCCESS || size < sizeof lf) return 0;
  font->lfHeight = static_cast<std::int16_t>(lf.lfHeight);
  font->lfWidth = static_cast<std::int16_t>(lf.lfWidth);
  font->lfEscapement = static_cast<std::int16_t>(lf.lfEscapement);
  font->lfOrientation = static_cast<std::int16_t>(lf.lfOrientation);
  font->lfWeight = static_cast<std::int16_t>(lf.lfWeight);
  font->lfItalic = lf.lfItalic;
  font->lfUnderline = lf.lfUnderline;
  font->lfStrikeOut = lf.lfStrikeOut;
  font->lfCharSet = lf.lfCharSet;
  font->lfOutPrecision = lf.lfOutPrecision;
  font->lfClipPrecision = lf.lfClipPrecision;
  font->lfQuality = lf.lfQuality;
  font->lfPitchAndFamily = lf.lfPitchAndFamily;
  std::memcpy(font->lfFaceName, lf.lfFaceName, sizeof font->lfFaceName);
  font->lfFaceName[sizeof font->lfFaceName - 1] = 0;
  return 1;
}

}  // namespace kv
