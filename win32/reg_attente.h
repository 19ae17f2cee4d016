// The registry's calls of the Win32 build (advapi32), in the least form the
// Win32 tooltip settings need until the registration database is built
// (see docs/architecture.md, "Waiting for their issue"): keys and values
// kept in memory for the process, empty at its start.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

using HKEY = std::uint32_t;
using LSTATUS = std::int32_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD KEY_READ = 0x20019;

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, DWORD access, HKEY* out);
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, HKEY* out);
LSTATUS RegCloseKey(HKEY key);
// Value `index` of a key: its name (`nameSize` in: the room, out: the
// length), type and data (`dataSize` likewise).
LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD type, const BYTE* data, DWORD size);

}  // namespace win
