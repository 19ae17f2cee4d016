// Windows entries of the system's own modules (KERNEL, USER), found by
// name through GetProcAddress, for programs that call them as a library's C
// functions. Widths are those of the 16-bit API (UINT, BOOL, int and every
// handle 16 bits; DWORD 32); texts and buffers are native pointers. Each
// forwards to the platform's implementation:
//
//   void      MessageBeep(UINT kind)
//   int16_t   MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
//   HMODULE   GetModuleHandle(LPCSTR name)
//   HINSTANCE LoadLibrary(LPCSTR name)
//   void      FreeLibrary(HINSTANCE lib)
//   DWORD     GetProcAddress(HINSTANCE lib, LPCSTR name)
//   DWORD     GetTickCount(void)
//   DWORD     GetVersion(void)
//   UINT      GetWindowsDirectory(LPSTR out, UINT size)
//   UINT      GetProfileInt(LPCSTR section, LPCSTR key, int16_t def)
//   int16_t   GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int16_t size)
//   BOOL      WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
//   int16_t   GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out,
//                                     int16_t size, LPCSTR file)
//   BOOL      WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
//   int16_t   ExtDeviceMode(HWND owner, HINSTANCE driver, DEVMODE* out, LPCSTR device,
//                           LPCSTR port, const DEVMODE* in, LPCSTR profile, UINT mode)
//   DWORD     DeviceCapabilities(LPCSTR device, LPCSTR port, UINT index, LPSTR output,
//                                const DEVMODE* devmode)
//
// The last two are the entries of the platform's printer driver ("PDF.DRV",
// win/printer.h), which a program loads by name and binds by their
// ordinals, 90 and 91, as printer drivers give them.
//
// GetProcAddress answers the entry's 32-bit number (FarFromProc), which is
// what a program holds for a far address and may call by address; 0 when
// the entry is absent. By name, a platform module gives these entries and
// the generic thunks (thunks.cpp), never anything else that the platform's
// shared library exports or reaches (its C++ helpers, the C library).
#include <strings.h>

#include <cstdint>

#include "win/msgbox.h"
#include "win/printer.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/task.h"

#define API16 __attribute__((visibility("default")))

extern "C" {

API16 void MessageBeep(win::UINT kind) { win::MessageBeep(kind); }

API16 std::int16_t MessageBox(win::HWND owner, win::LPCSTR text, win::LPCSTR caption, win::UINT style) {
  return static_cast<std::int16_t>(win::MessageBox(owner, text, caption, style));
}

API16 win::HMODULE GetModuleHandle(win::LPCSTR name) { return win::GetModuleHandle(name); }

API16 win::HINSTANCE LoadLibrary(win::LPCSTR name) { return win::LoadLibrary(name); }

API16 void FreeLibrary(win::HINSTANCE lib) { win::FreeLibrary(lib); }

API16 win::DWORD GetProcAddress(win::HINSTANCE lib, win::LPCSTR name) {
  win::FARPROC entry = win::GetProcAddress(lib, name);
  return entry ? win::FarFromProc(entry) : 0;
}

API16 win::DWORD GetTickCount() { return win::GetTickCount(); }

API16 win::DWORD GetVersion() { return win::GetVersion(); }

API16 win::UINT GetWindowsDirectory(win::LPSTR out, win::UINT size) { return win::GetWindowsDirectory(out, size); }

API16 win::UINT GetProfileInt(win::LPCSTR section, win::LPCSTR key, std::int16_t def) {
  return win::GetProfileInt(section, key, def);
}

API16 std::int16_t GetProfileString(win::LPCSTR section, win::LPCSTR key, win::LPCSTR def, win::LPSTR out,
                                    std::int16_t size) {
  return static_cast<std::int16_t>(win::GetProfileString(section, key, def, out, size));
}

API16 win::BOOL WriteProfileString(win::LPCSTR section, win::LPCSTR key, win::LPCSTR value) {
  return win::WriteProfileString(section, key, value);
}

API16 std::int16_t GetPrivateProfileString(win::LPCSTR section, win::LPCSTR key, win::LPCSTR def, win::LPSTR out,
                                           std::int16_t size, win::LPCSTR file) {
  return static_cast<std::int16_t>(win::GetPrivateProfileString(section, key, def, out, size, file));
}

API16 win::BOOL WritePrivateProfileString(win::LPCSTR section, win::LPCSTR key, win::LPCSTR value,
                                          win::LPCSTR file) {
  return win::WritePrivateProfileString(section, key, value, file);
}

API16 std::int16_t ExtDeviceMode(win::HWND owner, win::HINSTANCE driver, win::DEVMODE* out, win::LPCSTR device,
                                 win::LPCSTR port, const win::DEVMODE* in, win::LPCSTR profile, win::UINT mode) {
  return static_cast<std::int16_t>(win::ExtDeviceMode(owner, driver, out, device, port, in, profile, mode));
}

API16 win::DWORD DeviceCapabilities(win::LPCSTR device, win::LPCSTR port, win::UINT index, win::LPSTR output,
                                    const win::DEVMODE* devmode) {
  return win::DeviceCapabilities(device, port, index, output, devmode);
}

}  // extern "C"

namespace win {

LPCSTR DdemlEntryName(LPCSTR name);  // ddeml/exports.cpp

// The names GetProcAddress finds in a platform module, compared without
// case as the 16-bit system compares entry names: the entries above, the
// generic thunks and DDEML's. Returns the exported spelling, null for any
// other name.
LPCSTR PlatformEntryName(LPCSTR name) {
  static const char* const kNames[] = {
      "MessageBeep",      "MessageBox",        "GetModuleHandle",     "LoadLibrary",
      "FreeLibrary",      "GetProcAddress",    "GetTickCount",        "GetVersion",
      "GetWindowsDirectory",     "GetProfileInt",           "GetProfileString",
      "WriteProfileString",      "GetPrivateProfileString", "WritePrivateProfileString",
      "LoadLibraryEx32W", "GetProcAddress32W", "CallProc32W",         "FreeLibrary32W",
      "ExtDeviceMode",    "DeviceCapabilities",
  };
  for (const char* n : kNames)
    if (strcasecmp(n, name) == 0) return n;
  return DdemlEntryName(name);
}

LPCSTR PlatformEntryByOrdinal(WORD ordinal) {
  switch (ordinal) {
    case 90: return "ExtDeviceMode";
    case 91: return "DeviceCapabilities";
    default: return nullptr;
  }
}

}  // namespace win
