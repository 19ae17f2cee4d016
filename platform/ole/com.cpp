// The COM basics (win/com.h).
#include "win/com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/codepage.h"
#include "win/registry.h"

namespace win {

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

std::string StringOfGuid(const GUID& g) {
  char b[40];
  std::snprintf(b, sizeof b, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return b;
}

bool GuidOfString(const std::string& t, GUID* out) {
  unsigned d1, d2, d3, b[8];
  int n = 0;
  if (t.size() != 38 ||
      std::sscanf(t.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &b[6], &b[7], &n) != 11 ||
      n != 38)
    return false;
  out->Data1 = d1;
  out->Data2 = static_cast<std::uint16_t>(d2);
  out->Data3 = static_cast<std::uint16_t>(d3);
  for (int i = 0; i < 8; ++i) out->Data4[i] = static_cast<std::uint8_t>(b[i]);
  return true;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* out) {
  if (!progId || !out) return E_INVALIDARG;
  char value[64];
  LONG n = sizeof value;
  std::string key = AnsiOfWide(progId) + "\\CLSID";
  if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &n) != ERROR_SUCCESS) return CO_E_CLASSSTRING;
  return GuidOfString(value, out) ? S_OK : CO_E_CLASSSTRING;
}

std::string ProgIdOfClsid(const CLSID& clsid) {
  char value[130];
  LONG n = sizeof value;
  std::string key = "CLSID\\" + StringOfGuid(clsid) + "\\ProgID";
  return RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &n) == ERROR_SUCCESS ? value : "";
}

std::u16string WideOfUtf8(const char* s) {
  std::u16string out;
  if (!s) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
    char32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    out.push_back(c > 0xFFFF ? u'?' : static_cast<char16_t>(c));
  }
  return out;
}

std::u16string WideOfAnsi(const std::string& ansi) { return WideOfUtf8(AnsiToUtf8(ansi).c_str()); }

std::string AnsiOfWide(const std::u16string& wide) {
  std::string utf8;
  for (char16_t c : wide) AppendUtf8(utf8, c);
  return Utf8ToAnsi(utf8);
}

std::string AnsiOfWide(LPCOLESTR wide) { return wide ? AnsiOfWide(std::u16string(wide)) : std::string(); }

}  // namespace win
