// Modules and libraries loaded by name.
//
// A DOS library name maps onto the shared library NAME.so (letters compared
// without case) beside the calling module, beside the program, beside the
// platform layer (where an installed tree keeps every library), or in the
// folders of KV_LIBPATH. The system's own modules (KERNEL, USER, ...) are
// parts of the platform layer, each a module of its own with its entries
// (api16.cpp): those Windows starts with are always there, the others
// from their first load to their last free.
//
// Module handles are small numbers from 0x0106 up, 8 apart (never a selector); a module that
// was not loaded through LoadLibrary (the program, a library linked at build
// time) is entered in the table the first time it is asked for.
//
// The entries GetProcAddress returns are kept per module until the last
// FreeLibrary unmaps its code, so that a call by address can be checked.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include "win/codepage.h"
#include "win/dos.h"
#include "win/exec.h"
#include "win/task.h"
#include "kernel/task_internal.h"

namespace win {
namespace {

struct Module {
  HMODULE handle;
  std::string name;  // upper case, no extension
  std::string path;  // Linux path
  void* dl;          // dlopen handle
  int loads;         // LoadLibrary count
  bool platform;     // a system module: a part of the platform layer
  bool boot;         // one the system starts with, never freed
  std::vector<void*> entries;  // returned by GetProcAddress while loaded
};

// The system's own modules, in the order Windows has them; the first five
// are there from the start. KRNL386 is KERNEL's file in enhanced mode.
constexpr const char* kSystem[] = {"KERNEL",  "SYSTEM", "KEYBOARD", "GDI",    "USER", "TOOLHELP",
                                   "COMMDLG", "SHELL",  "MMSYSTEM", "USER32", "PDF",  "DDEML"};
constexpr int kBoot = 5;

// A numbered entry: numbers are never reused, so a stale number never names
// another library's code.
struct Numbered {
  void* entry;
  HMODULE module;
};

struct Modules {
  std::vector<Module> list;
  bool booted = false;  // the modules the system starts with are in
  HMODULE next = 0x00FE;  // low bits 6: never a selector
  std::vector<Numbered> numbered;  // number n is row n - 1
};

Modules& M() {
  static Modules m;
  return m;
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StripExtension(const std::string& name) {
  auto dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(c)));
  return s;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string PathOfAddress(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  std::string p = info.dli_fname;
  if (p.empty() || p.find('/') == std::string::npos) return ProgramPath();
  char real[4096];
  return realpath(p.c_str(), real) ? std::string(real) : p;
}

const std::string& PlatformPath() {
  static const std::string p = PathOfAddress(reinterpret_cast<const void*>(&LoadLibrary));
  return p;
}

// The system module a name gives, or null.
const char* SystemName(const std::string& upperName) {
  if (upperName == "KRNL386") return kSystem[0];
  for (const char* n : kSystem)
    if (upperName == n) return n;
  return nullptr;
}

Module* ByHandle(HMODULE h) {
  for (auto& m : M().list)
    if (m.handle == h) return &m;
  return nullptr;
}

Module* ByPath(const std::string& path) {
  for (auto& m : M().list)
    if (m.path == path) return &m;
  return nullptr;
}

Module& Push(const std::string& path, void* dl, const char* system, bool boot) {
  Modules& ms = M();
  ms.next = static_cast<HMODULE>(ms.next + 8);
  std::string name = system ? system : Upper(StripExtension(BaseName(path)));
  ms.list.push_back(Module{ms.next, name, path, dl, 0, system != nullptr, boot, {}});
  return ms.list.back();
}

void* PlatformDl() { return dlopen(PlatformPath().c_str(), RTLD_NOW | RTLD_NOLOAD); }

// The modules the system starts with head the list.
void Boot() {
  if (M().booted) return;
  M().booted = true;
  for (int i = 0; i < kBoot; ++i) Push(PlatformPath(), PlatformDl(), kSystem[i], true);
}

Module& Enter(const std::string& path, void* dl, const char* system = nullptr) {
  Boot();
  return Push(path, dl, system, false);
}

// A system module's record, entered at first use.
Module& SystemModule(const char* name) {
  Boot();
  for (auto& m : M().list)
    if (m.platform && m.name == name) return m;
  return Enter(PlatformPath(), PlatformDl(), name);
}

// Whether a module is in the list: a system module while the system holds
// it, a library while loaded, the program always.
bool Present(const Module& m) {
  if (m.platform) return m.boot || m.loads > 0;
  return m.dl != nullptr || m.loads > 0 || m.path == ProgramPath();
}

// NAME.so in a folder, letters compared without case.
std::string FindIn(const std::string& folder, const std::string& base) {
  std::string want = base + ".so";
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, want.c_str()) == 0) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::vector<std::string> SearchFolders(const void* caller) {
  std::vector<std::string> dirs;
  std::string c = PathOfAddress(caller);
  if (!c.empty()) dirs.push_back(FolderOf(c));
  dirs.push_back(FolderOf(ProgramPath()));
  dirs.push_back(FolderOf(PlatformPath()));
  if (const char* lp = std::getenv("KV_LIBPATH")) {
    std::string all = lp;
    std::size_t at = 0;
    while (at <= all.size()) {
      auto colon = all.find(':', at);
      std::string dir = all.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      if (!dir.empty()) dirs.push_back(dir);
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  }
  return dirs;
}

std::string Locate(const char* name, const void* caller) {
  std::string given = name;
  std::string base = Upper(StripExtension(BaseName(given)));
  if (given.find_first_of("\\/:") != std::string::npos) {
    std::string linux;
    if (dos::LinuxPath(name, &linux) != 0) return {};
    return FindIn(FolderOf(linux), base);
  }
  for (const auto& dir : SearchFolders(caller)) {
    std::string p = FindIn(dir, base);
    if (!p.empty()) return p;
  }
  return {};
}

HINSTANCE Load(const char* name, const void* caller) {
  if (!name || !*name) return 2;
  std::string upper = Upper(StripExtension(BaseName(name)));
  if (const char* system = SystemName(upper)) {
    Module& p = SystemModule(system);
    ++p.loads;
    return p.handle;
  }
  std::string path = Locate(name, caller);
  if (path.empty()) return 2;  // file not found
  char real[4096];
  if (realpath(path.c_str(), real)) path = real;
  if (Module* m = ByPath(path)) {
    if (!m->dl) m->dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ++m->loads;
    return m->handle;
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) return 11;  // not a library of this system
  Module& m = Enter(path, dl);
  m.loads = 1;
  return m.handle;
}

Module* ProgramModule() {
  std::string p = ProgramPath();
  if (Module* m = ByPath(p)) return m;
  return &Enter(p, dlopen(nullptr, RTLD_NOW));
}

}  // namespace

std::string ProgramModuleName() { return Upper(StripExtension(BaseName(ProgramPath()))); }

HINSTANCE LoadLibrary(LPCSTR name) { return Load(name, __builtin_return_address(0)); }

void FreeLibrary(HINSTANCE h) {
  Module* m = ByHandle(h);
  if (!m || m->loads == 0 || --m->loads > 0) return;
  if (m->platform) {
    if (!m->boot) m->entries.clear();  // unloaded, as far as programs know
  } else if (m->dl) {
    dlclose(m->dl);
    m->dl = nullptr;
    m->entries.clear();  // its code is gone
  }
}

// The exported spelling of a Windows entry of a system module (api16.cpp),
// by name (without case) or by ordinal (a value below 0x10000).
LPCSTR SystemEntry(LPCSTR module, LPCSTR nameOrOrdinal);

namespace {

// dlsym also searches a library's dependencies (the C library...): an entry
// is the library's only when the library itself defines it.
void* Own(void* dl, void* entry) {
  link_map* lm = nullptr;
  Dl_info info{};
  if (!entry || dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !dladdr(entry, &info) || !info.dli_fname)
    return nullptr;
  return std::strcmp(info.dli_fname, lm->l_name) == 0 ? entry : nullptr;
}

// The ordinal tables the loaded libraries entered, by their file's path.
std::map<std::string, const OrdinalEntry*>& OrdinalTables() {
  static std::map<std::string, const OrdinalEntry*> tables;
  return tables;
}

const OrdinalEntry* OrdinalsOf(void* dl) {
  link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !lm->l_name) return nullptr;
  auto it = OrdinalTables().find(lm->l_name);
  return it == OrdinalTables().end() ? nullptr : it->second;
}

FARPROC Entry(Module* m, LPCSTR name) {
  if (!name || (m->platform && !Present(*m))) return nullptr;
  void* dl = m->dl;
  if (!dl) dl = m->dl = dlopen(m->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  auto ordinal = reinterpret_cast<std::uintptr_t>(name);
  if (m->platform) {
    // Only the module's Windows entries: a program never reaches the
    // platform's helpers nor the C library beneath it by name.
    LPCSTR known = SystemEntry(m->name.c_str(), name);
    return known ? Own(dl, dlsym(dl, known)) : nullptr;
  }
  if (ordinal < 0x10000) {
    for (const OrdinalEntry* row = OrdinalsOf(dl); row && row->name; ++row)
      if (row->number == ordinal) return Own(dl, dlsym(dl, row->name));
    return nullptr;
  }
  if (void* p = Own(dl, dlsym(dl, name))) return p;
  return Own(dl, dlsym(dl, Upper(name).c_str()));
}

bool Holds(const Module& m, const void* entry) {
  for (const void* e : m.entries)
    if (e == entry) return true;
  return false;
}

}  // namespace

void RegisterOrdinals(const void* anchor, const OrdinalEntry* table) {
  Dl_info info{};
  if (dladdr(anchor, &info) && info.dli_fname) OrdinalTables()[info.dli_fname] = table;
}

FARPROC GetProcAddress(HINSTANCE h, LPCSTR name) {
  Module* m = ByHandle(h);
  if (!m) return nullptr;
  FARPROC p = Entry(m, name);
  if (p && !Holds(*m, p)) m->entries.push_back(p);
  return p;
}

bool IsProcAddress(const void* entry) {
  if (!entry) return false;
  for (const auto& m : M().list)
    if (Holds(m, entry)) return true;
  return false;
}

FARPTR FarFromProc(const void* entry) {
  Modules& ms = M();
  for (const auto& m : ms.list) {
    if (!Holds(m, entry)) continue;
    for (std::size_t i = 0; i < ms.numbered.size(); ++i)
      if (ms.numbered[i].entry == entry && ms.numbered[i].module == m.handle) return static_cast<FARPTR>(i + 1);
    if (ms.numbered.size() >= 0xFFFF) return 0;
    ms.numbered.push_back(Numbered{const_cast<void*>(entry), m.handle});
    return static_cast<FARPTR>(ms.numbered.size());
  }
  return 0;
}

FARPROC ProcFromFar(FARPTR fp) {
  Modules& ms = M();
  if (fp == 0 || fp > ms.numbered.size()) return nullptr;
  const Numbered& n = ms.numbered[fp - 1];
  Module* m = ByHandle(n.module);
  return m && Holds(*m, n.entry) ? n.entry : nullptr;
}

HMODULE GetModuleHandle(LPCSTR name) {
  if (!name) return ProgramModule()->handle;
  std::string want = Upper(StripExtension(BaseName(name)));
  if (const char* system = SystemName(want)) {
    Module& m = SystemModule(system);
    return Present(m) ? m.handle : 0;
  }
  for (auto& m : M().list)
    if (!m.platform && m.name == want && Present(m)) return m.handle;
  if (want == ProgramModuleName()) return ProgramModule()->handle;
  // A library linked at build time: look for it among the loaded objects.
  struct Search {
    std::string want, found;
  } s{want, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        if (Upper(StripExtension(BaseName(info->dlpi_name))) != s->want) return 0;
        s->found = info->dlpi_name;
        return 1;
      },
      &s);
  if (s.found.empty()) return 0;
  char real[4096];
  std::string path = realpath(s.found.c_str(), real) ? std::string(real) : s.found;
  if (Module* m = ByPath(path)) return m->handle;
  return Enter(path, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)).handle;
}

std::string ModuleLinuxPath(HMODULE h) {
  if (h == 0 || TaskOfInstance(h)) return ProgramPath();
  Module* m = ByHandle(h);
  return m ? m->path : std::string();
}

int GetModuleFileName(HINSTANCE h, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  std::string linux = ModuleLinuxPath(h);
  std::string dosPath;
  if (linux.empty() || dos::DosPathOf(linux, &dosPath) != 0) {
    out[0] = 0;
    return 0;
  }
  dosPath = Upper(dosPath);
  auto n = std::min<std::size_t>(dosPath.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, dosPath.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

HMODULE ModuleOfAddress(const void* address) {
  std::string path = PathOfAddress(address);
  if (path.empty()) return 0;
  if (path == PlatformPath()) return SystemModule(kSystem[0]).handle;
  if (path == ProgramPath()) return ProgramModule()->handle;
  if (Module* m = ByPath(path)) return m->handle;
  return Enter(path, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)).handle;
}

int GetModuleUsage(HINSTANCE h) {
  if (IsProgramInstance(h)) return ProgramUsage(h);
  Module* m = ByHandle(h);
  return m ? m->loads : 0;
}

namespace {

// The first module in the list from position `from` on.
BOOL FillFrom(MODULEENTRY* me, std::size_t from) {
  if (!me || me->dwSize != sizeof(MODULEENTRY)) return FALSE;
  ProgramModule();  // the program is a module of the list too
  const auto& list = M().list;
  auto present = [&](std::size_t i) {
    while (i < list.size() && !Present(list[i])) ++i;
    return i;
  };
  const std::size_t i = present(from), next = present(i + 1);
  if (i >= list.size()) return FALSE;
  const Module& m = list[i];
  std::memset(me->szModule, 0, sizeof me->szModule);
  std::strncpy(me->szModule, m.name.c_str(), 8);
  me->hModule = m.handle;
  me->wcUsage = static_cast<WORD>(m.loads + (m.boot || m.path == ProgramPath() ? 1 : 0));
  if (GetModuleFileName(m.handle, me->szExePath, sizeof me->szExePath) == 0) me->szExePath[0] = 0;
  me->wNext = next < list.size() ? list[next].handle : 0;
  return TRUE;
}

}  // namespace

BOOL ModuleFirst(MODULEENTRY* me) { return FillFrom(me, 0); }

BOOL ModuleNext(MODULEENTRY* me) {
  if (!me) return FALSE;
  const auto& list = M().list;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].handle == me->hModule) return FillFrom(me, i + 1);
  return FALSE;
}

}  // namespace win
