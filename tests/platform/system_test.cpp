// The machine and its resources: the flags of a 386 in enhanced mode, free
// memory held to what the selectors address, and USER's and GDI's heaps
// falling as their objects are made and rising as they go.
#include "win/system.h"

#include <gtest/gtest.h>

#include <vector>

#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;

TEST(Machine, A386InEnhancedModeWithACoprocessor) {
  const DWORD f = GetWinFlags();
  for (DWORD bit : {WF_PMODE, WF_CPU386, WF_ENHANCED, WF_80x87, WF_PAGING}) EXPECT_NE(f & bit, 0u) << bit;
  for (DWORD bit : {WF_CPU286, WF_CPU486, WF_STANDARD, WF_WINNT, WF_WLO}) EXPECT_EQ(f & bit, 0u) << bit;
  EXPECT_EQ(f & 0x7000, 0u);  // nothing of Windows NT: the 3.1 look
}

TEST(Machine, FreeMemoryIsHeldToWhatTheSelectorsLeft) {
  const DWORD at = GetFreeSpace(0);
  EXPECT_GT(at, 0u);
  EXPECT_LE(at, 0x7FFFFFFFu);
  std::vector<HGLOBAL> blocks;
  while (FreeSelectorCount() > 10) blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 16));
  EXPECT_LE(GetFreeSpace(0), 10u * 65536u);
  EXPECT_EQ(GetFreeSpace(0x0400), GetFreeSpace(0));  // the flags change nothing
  for (HGLOBAL h : blocks) GlobalFree(h);
  EXPECT_GT(GetFreeSpace(0), 10u * 65536u);
}

namespace {
struct Heaps {
  UINT user, gdi, system;
  DWORD userBytes, gdiBytes;
};
Heaps Now() {
  return {GetFreeSystemResources(GFSR_USERRESOURCES), GetFreeSystemResources(GFSR_GDIRESOURCES),
          GetFreeSystemResources(GFSR_SYSTEMRESOURCES), LOWORD(GetHeapSpaces(GetModuleHandle("USER"))),
          LOWORD(GetHeapSpaces(GetModuleHandle("GDI")))};
}
}  // namespace

TEST(Resources, WindowsTakeFromUsersHeapAndObjectsFromGdis) {
  // What the system makes at first use (the desktop, the stock objects) first.
  DestroyWindow(CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  DeleteObject(CreateSolidBrush(0));
  const Heaps start = Now();
  EXPECT_GT(start.user, 50);
  EXPECT_LE(start.user, 100);
  EXPECT_EQ(start.system, std::min(start.user, start.gdi));
  std::vector<HWND> windows;
  for (int i = 0; i < 100; ++i) windows.push_back(CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  const Heaps more = Now();
  EXPECT_LT(more.user, start.user);
  EXPECT_LT(more.userBytes, start.userBytes);
  EXPECT_EQ(more.gdiBytes, start.gdiBytes);
  std::vector<HGDIOBJ> brushes;
  for (int i = 0; i < 200; ++i) brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  const Heaps both = Now();
  EXPECT_LT(both.gdi, start.gdi);
  EXPECT_EQ(both.system, std::min(both.user, both.gdi));
  for (HGDIOBJ b : brushes) DeleteObject(b);
  for (HWND w : windows) DestroyWindow(w);
  const Heaps after = Now();
  EXPECT_EQ(after.userBytes, start.userBytes);
  EXPECT_EQ(after.gdiBytes, start.gdiBytes);
  EXPECT_EQ(GetFreeSystemResources(7), 0);  // no such heap
}

TEST(Resources, AFullHeapAnswersNothingFreeAndOtherModulesHaveTheirsWhole) {
  std::vector<HWND> windows;
  while (LOWORD(GetHeapSpaces(GetModuleHandle("USER"))) > 0 && windows.size() < 5000)
    windows.push_back(CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  EXPECT_LT(windows.size(), 5000u);  // about 600 windows fill 64 KiB
  EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 0);
  EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 0);
  windows.push_back(CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  EXPECT_EQ(LOWORD(GetHeapSpaces(GetModuleHandle("USER"))), 0);  // never below nothing
  for (HWND w : windows) DestroyWindow(w);
  EXPECT_GT(GetFreeSystemResources(GFSR_USERRESOURCES), 50);
  EXPECT_EQ(GetHeapSpaces(GetModuleHandle("KERNEL")), MAKELONG(65520, 65520));
  EXPECT_EQ(GetHeapSpaces(GetModuleHandle(nullptr)), MAKELONG(65520, 65520));  // the program's
  EXPECT_EQ(GetHeapSpaces(0), 0u);
  EXPECT_EQ(GetHeapSpaces(0x1234), 0u);
}
