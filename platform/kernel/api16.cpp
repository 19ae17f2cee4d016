// Windows entries of the system's own modules (KERNEL, USER, TOOLHELP,
// COMMDLG, the printer driver, ...), found by name through GetProcAddress,
// for programs that call them as a library's C functions. The table at the
// end says which module gives which entry: each module gives its own and no
// other, as on the system. Widths are those of the 16-bit API (UINT, BOOL,
// int and every handle 16 bits; DWORD 32); texts, buffers and structures
// are native pointers. Each forwards to the platform's implementation:
//
//   KERNEL
//   HMODULE   GetModuleHandle(LPCSTR name)
//   HINSTANCE LoadLibrary(LPCSTR name)
//   void      FreeLibrary(HINSTANCE lib)
//   DWORD     GetProcAddress(HINSTANCE lib, LPCSTR name)
//   DWORD     GetVersion(void)
//   DWORD     GetWinFlags(void)
//   DWORD     GetFreeSpace(UINT flags)
//   DWORD     GetHeapSpaces(HMODULE module)       (programs ask for "GETHEAPSPACES")
//   HTASK     GetCurrentTask(void)
//   HANDLE    GetCurrentPDB(void)
//   UINT      SetErrorMode(UINT mode)
//   UINT      SetHandleCount(UINT count)
//   UINT      GetWindowsDirectory(LPSTR out, UINT size)
//   UINT      GetProfileInt(LPCSTR section, LPCSTR key, int16_t def)
//   int16_t   GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int16_t size)
//   BOOL      WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
//   int16_t   GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out,
//                                     int16_t size, LPCSTR file)
//   BOOL      WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
//   and the generic thunks (thunks.cpp)
//   USER
//   void      MessageBeep(UINT kind)
//   int16_t   MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
//   DWORD     GetTickCount(void)
//   DWORD     GetCurrentTime(void)
//   UINT      GetFreeSystemResources(UINT kind)
//   TOOLHELP
//   BOOL      TaskFirst(TASKENTRY* te), TaskNext(TASKENTRY* te)
//   HTASK     TaskFindHandle(TASKENTRY* te, HTASK task)
//   void      TerminateApp(HTASK task, WORD flags)
//   BOOL      ModuleFirst(MODULEENTRY* me), ModuleNext(MODULEENTRY* me)
//   COMMDLG
//   BOOL      PrintDlg(PRINTDLG* pd)
//   BOOL      GetOpenFileName(OPENFILENAME* ofn), GetSaveFileName(OPENFILENAME* ofn)
//   DWORD     CommDlgExtendedError(void)
//   PDF (the printer driver "PDF.DRV", win/printer.h), also by ordinals 90 and 91
//   int16_t   ExtDeviceMode(HWND owner, HINSTANCE driver, DEVMODE* out, LPCSTR device,
//                           LPCSTR port, const DEVMODE* in, LPCSTR profile, UINT mode)
//   DWORD     DeviceCapabilities(LPCSTR device, LPCSTR port, UINT index, LPSTR output,
//                                const DEVMODE* devmode)
//   MMSYSTEM (win/mmsystem.h)
//   BOOL      sndPlaySound(LPCSTR name, UINT flags)
//   UINT      waveOutGetNumDevs(void)
//   USER32 (the Win32 widths, api32.cpp): SetScrollInfo, GetScrollInfo
//
// SHELL loads and gives nothing yet: the platform has none of its calls
// (the registration database is reached by its own declarations).
//
// GetProcAddress answers the entry's 32-bit number (FarFromProc), which is
// what a program holds for a far address and may call by address; 0 when
// the entry is absent. By name, a system module gives the entries of its
// rows, never anything else that the platform's shared library exports or
// reaches (its C++ helpers, the C library).
#include <strings.h>

#include <cstdint>
#include <cstring>

#include "win/commdlg.h"
#include "win/mmsystem.h"
#include "win/msgbox.h"
#include "win/printer.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/system.h"
#include "win/task.h"

#define API16 __attribute__((visibility("default")))

extern "C" {

API16 void MessageBeep(win::UINT kind) { win::MessageBeep(kind); }

API16 win::BOOL sndPlaySound(win::LPCSTR name, win::UINT flags) { return win::sndPlaySound(name, flags); }

API16 win::UINT waveOutGetNumDevs() { return win::waveOutGetNumDevs(); }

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

API16 win::DWORD GetCurrentTime() { return win::GetCurrentTime(); }

API16 win::DWORD GetVersion() { return win::GetVersion(); }

API16 win::DWORD GetWinFlags() { return win::GetWinFlags(); }

API16 win::DWORD GetFreeSpace(win::UINT flags) { return win::GetFreeSpace(flags); }

API16 win::DWORD GetHeapSpaces(win::HMODULE module) { return win::GetHeapSpaces(module); }

API16 win::UINT GetFreeSystemResources(win::UINT kind) { return win::GetFreeSystemResources(kind); }

API16 win::HTASK GetCurrentTask() { return win::GetCurrentTask(); }

API16 win::HANDLE GetCurrentPDB() { return win::GetCurrentPDB(); }

API16 win::UINT SetErrorMode(win::UINT mode) { return win::SetErrorMode(mode); }

API16 win::UINT SetHandleCount(win::UINT count) { return win::SetHandleCount(count); }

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

API16 win::BOOL TaskFirst(win::TASKENTRY* te) { return win::TaskFirst(te); }

API16 win::BOOL TaskNext(win::TASKENTRY* te) { return win::TaskNext(te); }

API16 win::HTASK TaskFindHandle(win::TASKENTRY* te, win::HTASK task) { return win::TaskFindHandle(te, task); }

API16 void TerminateApp(win::HTASK task, win::WORD flags) { win::TerminateApp(task, flags); }

API16 win::BOOL ModuleFirst(win::MODULEENTRY* me) { return win::ModuleFirst(me); }

API16 win::BOOL ModuleNext(win::MODULEENTRY* me) { return win::ModuleNext(me); }

API16 win::BOOL PrintDlg(win::PRINTDLG* pd) { return win::PrintDlg(pd); }

API16 win::BOOL GetOpenFileName(win::OPENFILENAME* ofn) { return win::GetOpenFileName(ofn); }

API16 win::BOOL GetSaveFileName(win::OPENFILENAME* ofn) { return win::GetSaveFileName(ofn); }

API16 win::DWORD CommDlgExtendedError() { return win::CommDlgExtendedError(); }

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

namespace {

// Which module gives which entry: the module, the exported spelling, and
// the ordinal (0: by name only).
struct Row {
  const char* module;
  const char* name;
  WORD ordinal;
};

constexpr Row kRows[] = {
    {"KERNEL", "GetModuleHandle", 0},
    {"KERNEL", "LoadLibrary", 0},
    {"KERNEL", "FreeLibrary", 0},
    {"KERNEL", "GetProcAddress", 0},
    {"KERNEL", "GetVersion", 0},
    {"KERNEL", "GetWinFlags", 0},
    {"KERNEL", "GetFreeSpace", 0},
    {"KERNEL", "GetHeapSpaces", 0},
    {"KERNEL", "GetCurrentTask", 0},
    {"KERNEL", "GetCurrentPDB", 0},
    {"KERNEL", "SetErrorMode", 0},
    {"KERNEL", "SetHandleCount", 0},
    {"KERNEL", "GetWindowsDirectory", 0},
    {"KERNEL", "GetProfileInt", 0},
    {"KERNEL", "GetProfileString", 0},
    {"KERNEL", "WriteProfileString", 0},
    {"KERNEL", "GetPrivateProfileString", 0},
    {"KERNEL", "WritePrivateProfileString", 0},
    {"KERNEL", "LoadLibraryEx32W", 0},
    {"KERNEL", "GetProcAddress32W", 0},
    {"KERNEL", "CallProc32W", 0},
    {"KERNEL", "FreeLibrary32W", 0},
    {"USER", "MessageBeep", 0},
    {"USER", "MessageBox", 0},
    {"USER", "GetTickCount", 0},
    {"USER", "GetCurrentTime", 0},
    {"USER", "GetFreeSystemResources", 0},
    {"TOOLHELP", "TaskFirst", 0},
    {"TOOLHELP", "TaskNext", 0},
    {"TOOLHELP", "TaskFindHandle", 0},
    {"TOOLHELP", "TerminateApp", 0},
    {"TOOLHELP", "ModuleFirst", 0},
    {"TOOLHELP", "ModuleNext", 0},
    {"COMMDLG", "PrintDlg", 0},
    {"COMMDLG", "GetOpenFileName", 0},
    {"COMMDLG", "GetSaveFileName", 0},
    {"COMMDLG", "CommDlgExtendedError", 0},
    {"MMSYSTEM", "sndPlaySound", 0},
    {"MMSYSTEM", "waveOutGetNumDevs", 0},
    {"PDF", "ExtDeviceMode", 90},
    {"PDF", "DeviceCapabilities", 91},
    {"USER32", "SetScrollInfo", 0},
    {"USER32", "GetScrollInfo", 0},
};

}  // namespace

// The exported spelling of a system module's entry: by name, compared
// without case as the 16-bit system compares entry names, or by ordinal (a
// value below 0x10000 in place of the name). Null for anything else.
LPCSTR SystemEntry(LPCSTR module, LPCSTR nameOrOrdinal) {
  const auto ordinal = reinterpret_cast<std::uintptr_t>(nameOrOrdinal);
  if (std::strcmp(module, "DDEML") == 0) return ordinal < 0x10000 ? nullptr : DdemlEntryName(nameOrOrdinal);
  for (const Row& r : kRows) {
    if (std::strcmp(r.module, module) != 0) continue;
    if (ordinal < 0x10000 ? r.ordinal != 0 && r.ordinal == ordinal : strcasecmp(r.name, nameOrOrdinal) == 0)
      return r.name;
  }
  return nullptr;
}

}  // namespace win
