#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support.h"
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

TEST(Modules, SystemModulesNameThePlatform) {
  HINSTANCE k = LoadLibrary("KERNEL");
  ASSERT_GE(k, 32);
  EXPECT_EQ(GetModuleHandle("kernel"), k);
  EXPECT_EQ(GetModuleHandle("USER"), k);
  FreeLibrary(k);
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
