#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/task_internal.h"
#include "support.h"
#include "win/commdlg.h"
#include "win/task.h"

using namespace win;

namespace {
using Add = int (*)(int, int);
using Neg = int (*)(int);
}  // namespace

TEST(Modules, LoadLibraryByDosNameBesideTheCaller) {
  for (const char* name : {"KVTESTLB", "kvtestlb.dll", "KvTestLb.DLL"}) {
    HINSTANCE h = LoadLibrary(name);
    ASSERT_GE(h, 32) << name;
    auto add = reinterpret_cast<Add>(GetProcAddress(h, "TESTADD"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    FreeLibrary(h);
  }
}

TEST(Modules, EntriesByNameAndByOrdinal) {
  HINSTANCE h = LoadLibrary("KVTESTLB");
  ASSERT_GE(h, 32);
  EXPECT_EQ(GetProcAddress(h, "testadd"), GetProcAddress(h, "TESTADD"));  // upper-case retry
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(1)), GetProcAddress(h, "TESTADD"));
  auto neg = reinterpret_cast<Neg>(GetProcAddress(h, reinterpret_cast<LPCSTR>(7)));
  ASSERT_NE(neg, nullptr);
  EXPECT_EQ(neg(4), -4);
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(2)), nullptr);
  EXPECT_EQ(GetProcAddress(h, "NOSUCH"), nullptr);
  EXPECT_EQ(GetModuleHandle("kvtestlb"), h);
  EXPECT_EQ(GetModuleUsage(h), 1);
  HINSTANCE again = LoadLibrary("KVTESTLB.DLL");
  EXPECT_EQ(again, h);
  EXPECT_EQ(GetModuleUsage(h), 2);
  FreeLibrary(again);
  FreeLibrary(h);
  EXPECT_EQ(GetModuleUsage(h), 0);
}

TEST(Modules, OnlyReturnedEntriesAreKnownUntilTheLastFree) {
  HINSTANCE h = LoadLibrary("KVTESTLB");
  ASSERT_GE(h, 32);
  HINSTANCE again = LoadLibrary("KVTESTLB");
  void* add = GetProcAddress(h, "TESTADD");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(IsProcAddress(add));
  EXPECT_FALSE(IsProcAddress(static_cast<char*>(add) + 1));
  EXPECT_FALSE(IsProcAddress(dlsym(RTLD_DEFAULT, "malloc")));  // code, but never returned
  EXPECT_FALSE(IsProcAddress(&h));
  EXPECT_FALSE(IsProcAddress(nullptr));
  FARPTR fp = FarFromProc(add);
  EXPECT_NE(fp, 0u);
  EXPECT_EQ(SELECTOROF(fp), 0);
  EXPECT_EQ(FarFromProc(add), fp);  // one number per entry
  EXPECT_EQ(ProcFromFar(fp), add);
  EXPECT_EQ(FarFromProc(&h), 0u);
  EXPECT_EQ(ProcFromFar(fp + 1), nullptr);
  EXPECT_EQ(ProcFromFar(0), nullptr);
  FreeLibrary(again);
  EXPECT_TRUE(IsProcAddress(add));  // still loaded once
  FreeLibrary(h);
  EXPECT_FALSE(IsProcAddress(add));
  EXPECT_EQ(ProcFromFar(fp), nullptr);
  // loaded again: the entry is unknown until asked for again, then keeps its number
  h = LoadLibrary("KVTESTLB");
  ASSERT_GE(h, 32);
  EXPECT_EQ(ProcFromFar(fp), nullptr);
  void* add2 = GetProcAddress(h, "TESTADD");
  EXPECT_TRUE(IsProcAddress(add2));
  if (add2 == add) {
    EXPECT_EQ(FarFromProc(add2), fp);
  }
  FreeLibrary(h);
}

TEST(Modules, MissingLibraryAndSearchPath) {
  EXPECT_EQ(LoadLibrary("NOSUCHLB"), 2);
  EXPECT_EQ(LoadLibrary(""), 2);
  kvtest::TempDir dir;
  std::string bin = std::filesystem::path(ModuleLinuxPath(GetModuleHandle(nullptr))).parent_path();
  std::filesystem::copy_file(bin + "/KVTESTLB.so", dir.path() + "/kvother.so");
  EXPECT_EQ(LoadLibrary("KVOTHER"), 2);
  setenv("KV_LIBPATH", ("/nonexistent:" + dir.path()).c_str(), 1);
  HINSTANCE h = LoadLibrary("KVOTHER.DLL");
  unsetenv("KV_LIBPATH");
  ASSERT_GE(h, 32);
  EXPECT_NE(GetProcAddress(h, "TESTADD"), nullptr);
  FreeLibrary(h);
}

TEST(Modules, EachSystemModuleIsAModuleOfItsOwn) {
  HINSTANCE k = LoadLibrary("KERNEL");
  ASSERT_GE(k, 32);
  EXPECT_EQ(GetModuleHandle("kernel"), k);
  EXPECT_EQ(GetModuleHandle("KRNL386.EXE"), k);
  const HMODULE user = GetModuleHandle("USER"), gdi = GetModuleHandle("GDI");
  EXPECT_NE(user, 0);
  EXPECT_NE(gdi, 0);
  EXPECT_NE(user, k);
  EXPECT_NE(user, gdi);
  FreeLibrary(k);
  EXPECT_EQ(GetModuleHandle("KERNEL"), k);  // the system holds it still
  // One loaded by name is a module while loaded, as the system's libraries are.
  EXPECT_EQ(GetModuleHandle("COMMDLG"), 0);
  HINSTANCE dlg = LoadLibrary("COMMDLG.DLL");
  ASSERT_GE(dlg, 32);
  EXPECT_EQ(GetModuleHandle("COMMDLG"), dlg);
  FARPROC print = GetProcAddress(dlg, "PrintDlg");
  ASSERT_NE(print, nullptr);
  EXPECT_TRUE(IsProcAddress(print));
  FreeLibrary(dlg);
  EXPECT_EQ(GetModuleHandle("COMMDLG"), 0);
  EXPECT_FALSE(IsProcAddress(print));  // as far as programs know, its code is gone
  EXPECT_EQ(GetProcAddress(dlg, "PrintDlg"), nullptr);
}

// Each module gives its own entries, found without case, and no other.
TEST(Modules, SystemModulesGiveTheEntriesOfTheirOwnTable) {
  struct Case {
    const char* module;
    const char* entry;
    bool found;
  } cases[] = {
      {"KERNEL", "GETHEAPSPACES", true},      {"KERNEL", "GetWinFlags", true},
      {"KERNEL", "LoadLibraryEx32W", true},   {"KERNEL", "MessageBox", false},
      {"KERNEL", "GetTickCount", false},      {"USER", "GetTickCount", true},
      {"USER", "GetFreeSystemResources", true}, {"USER", "GetProfileString", false},
      {"TOOLHELP", "TaskFirst", true},        {"TOOLHELP", "TerminateApp", true},
      {"TOOLHELP", "ModuleNext", true},       {"TOOLHELP", "GetVersion", false},
      {"COMMDLG", "printdlg", true},          {"COMMDLG", "GetOpenFileName", true},
      {"USER32", "SetScrollInfo", true},      {"USER32", "MessageBox", false},
      {"MMSYSTEM", "sndPlaySound", false},    {"MMSYSTEM", "waveOutGetNumDevs", false},
      {"SHELL", "RegOpenKey", false},         {"GDI", "GetHeapSpaces", false},
  };
  for (const Case& c : cases) {
    HINSTANCE h = LoadLibrary(c.module);
    ASSERT_GE(h, 32) << c.module;
    EXPECT_EQ(GetProcAddress(h, c.entry) != nullptr, c.found) << c.module << " " << c.entry;
    FreeLibrary(h);
  }
  // With the 16-bit widths: the heaps of USER and GDI, in bytes (low word)
  // out of the heap's size (high word).
  HINSTANCE kernel = LoadLibrary("KERNEL");
  auto heap = kvtest::Entry<DWORD (*)(HMODULE)>(kernel, "GETHEAPSPACES");
  const DWORD user = heap(GetModuleHandle("USER"));
  EXPECT_EQ(HIWORD(user), 65520);
  EXPECT_GT(LOWORD(user), 0);
  EXPECT_LT(LOWORD(user), 65520);
  EXPECT_EQ(heap(0x7777), 0u);  // no such module
  FreeLibrary(kernel);
  // The print dialog through COMMDLG: no printer in WIN.INI.
  HINSTANCE dlg = LoadLibrary("COMMDLG");
  auto print = kvtest::Entry<BOOL (*)(PRINTDLG*)>(dlg, "PrintDlg");
  auto error = kvtest::Entry<DWORD (*)()>(dlg, "CommDlgExtendedError");
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  EXPECT_EQ(print(&pd), FALSE);
  EXPECT_EQ(error(), PDERR_NODEFAULTPRN);
  FreeLibrary(dlg);
}

namespace {
std::vector<std::string> ModuleNames() {
  std::vector<std::string> names;
  MODULEENTRY me{};
  me.dwSize = sizeof me;
  for (BOOL ok = ModuleFirst(&me); ok; ok = ModuleNext(&me)) names.push_back(me.szModule);
  return names;
}
}  // namespace

TEST(Modules, TheModuleListWalksTheSystemsModulesThenTheLoadedOnes) {
  MODULEENTRY me{};
  EXPECT_EQ(ModuleFirst(&me), FALSE);  // its size first
  me.dwSize = sizeof me;
  ASSERT_TRUE(ModuleFirst(&me));
  EXPECT_STREQ(me.szModule, "KERNEL");
  EXPECT_EQ(me.hModule, GetModuleHandle("KERNEL"));
  EXPECT_GE(me.wcUsage, 1);
  char path[260];
  GetModuleFileName(me.hModule, path, sizeof path);
  EXPECT_STREQ(me.szExePath, path);
  auto has = [](const std::vector<std::string>& v, const char* n) { return std::find(v.begin(), v.end(), n) != v.end(); };
  auto before = ModuleNames();
  EXPECT_EQ(std::vector<std::string>(before.begin(), before.begin() + 5),
            (std::vector<std::string>{"KERNEL", "SYSTEM", "KEYBOARD", "GDI", "USER"}));
  EXPECT_TRUE(has(before, ProgramModuleName().substr(0, 8).c_str()));  // 8 letters at most
  EXPECT_FALSE(has(before, "KVTESTLB"));
  HINSTANCE lib = LoadLibrary("KVTESTLB");
  HINSTANCE tool = LoadLibrary("TOOLHELP");
  auto during = ModuleNames();
  EXPECT_TRUE(has(during, "KVTESTLB"));
  EXPECT_TRUE(has(during, "TOOLHELP"));
  // The walk follows wNext: the entry after the library's is the one it names.
  me.dwSize = sizeof me;
  for (BOOL ok = ModuleFirst(&me); ok && me.hModule != lib; ok = ModuleNext(&me)) {
  }
  ASSERT_EQ(me.hModule, lib);
  EXPECT_EQ(me.wcUsage, 1);
  const WORD next = me.wNext;
  if (ModuleNext(&me)) EXPECT_EQ(me.hModule, next);
  else EXPECT_EQ(next, 0);
  FreeLibrary(tool);
  FreeLibrary(lib);
  EXPECT_EQ(ModuleNames(), before);
}

TEST(Modules, ModuleFileNamesInDosForm) {
  char path[260];
  HMODULE prog = GetModuleHandle(nullptr);
  ASSERT_GT(GetModuleFileName(prog, path, sizeof path), 3);
  EXPECT_EQ(path[1], ':');
  EXPECT_EQ(path[2], '\\');
  std::string p = path;
  EXPECT_EQ(p.find('/'), std::string::npos);
  for (char c : p) EXPECT_FALSE(c >= 'a' && c <= 'z');
  EXPECT_EQ(GetModuleFileName(prog, path, 4), 3);  // cut to fit
  EXPECT_EQ(ModuleOfAddress(reinterpret_cast<const void*>(&GetTickCount)), GetModuleHandle("KERNEL"));
}
