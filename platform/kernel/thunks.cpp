// KERNEL's generic thunks: the calls through which a 16-bit module reaches
// a 32-bit library (LoadLibraryEx32W, GetProcAddress32W, CallProc32W,
// FreeLibrary32W). Found by name in KERNEL; our own signatures, since no
// 16-bit module calls them but through those names:
//
//   DWORD LoadLibraryEx32W(LPCSTR name, DWORD file, DWORD flags)
//   DWORD GetProcAddress32W(DWORD lib, LPCSTR name)
//   DWORD CallProc32W(DWORD proc, DWORD pointers, DWORD count, const uintptr_t* args)
//   BOOL  FreeLibrary32W(DWORD lib)
//
// A 32-bit library is a shared library loaded as LoadLibrary does, looked
// for beside the module that asks first. An entry address is a 32-bit
// number (a native address does not fit), the index of the entry in a
// table of this process. The 32-bit calls take integer and pointer
// arguments only and return 32-bit values: CallProc32W passes them as
// register-wide integers, which the x86-64 and AArch64 calling conventions
// hand to such a function exactly as its own prototype would.
#include <dirent.h>
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/dos.h"
#include "win/task.h"

namespace {

using Proc = win::DWORD (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                            std::uintptr_t, std::uintptr_t, std::uintptr_t);
constexpr win::DWORD kMaxArgs = 8;

std::vector<void*>& Entries() {
  static std::vector<void*> e;
  return e;
}

// The library's file beside a module, as a DOS path; empty when none.
std::string Beside(const void* caller, const char* name) {
  std::string folder = win::ModuleLinuxPath(win::ModuleOfAddress(caller));
  auto slash = folder.rfind('/');
  if (slash == std::string::npos) return {};
  folder.resize(slash);
  std::string base = name;
  if (auto sep = base.find_last_of("\\/:"); sep != std::string::npos) return {};
  if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  base += ".so";
  std::string found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, base.c_str()) == 0) found = folder + "/" + e->d_name;
    closedir(d);
  }
  std::string dos;
  if (found.empty() || win::dos::DosPathOf(found, &dos) != 0) return {};
  return dos;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) win::DWORD LoadLibraryEx32W(win::LPCSTR name, win::DWORD, win::DWORD) {
  if (!name || !*name) return 0;
  std::string beside = Beside(__builtin_return_address(0), name);
  win::HINSTANCE h = win::LoadLibrary(beside.empty() ? name : beside.c_str());
  return h >= 32 ? h : 0;
}

__attribute__((visibility("default"))) win::DWORD GetProcAddress32W(win::DWORD lib, win::LPCSTR name) {
  if (lib < 32 || lib > 0xFFFF || !name) return 0;
  void* p = win::GetProcAddress(static_cast<win::HINSTANCE>(lib), name);
  if (!p) return 0;
  auto& e = Entries();
  for (std::size_t i = 0; i < e.size(); ++i)
    if (e[i] == p) return static_cast<win::DWORD>(i + 1);
  e.push_back(p);
  return static_cast<win::DWORD>(e.size());
}

__attribute__((visibility("default"))) win::DWORD CallProc32W(win::DWORD proc, win::DWORD pointers, win::DWORD count,
                                                              const std::uintptr_t* args) {
  auto& e = Entries();
  if (proc == 0 || proc > e.size() || count > kMaxArgs) return 0;
  std::uintptr_t a[kMaxArgs] = {};
  for (win::DWORD i = 0; i < count; ++i)
    a[i] = (pointers >> i) & 1 ? args[i] : static_cast<win::DWORD>(args[i]);  // values cross as 32 bits
  auto f = reinterpret_cast<Proc>(e[proc - 1]);
  return f(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

__attribute__((visibility("default"))) win::BOOL FreeLibrary32W(win::DWORD lib) {
  if (lib < 32 || lib > 0xFFFF) return 0;
  win::FreeLibrary(static_cast<win::HINSTANCE>(lib));
  return 1;
}

}  // extern "C"
