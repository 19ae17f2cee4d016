#include "win/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace win;

TEST(Memory, FarPointersRoundTripInsideTheBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
  ASSERT_NE(h, 0);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int off : {0, 1, 999, 1000}) {
    FARPTR fp = FarFromPtr(p + off);
    EXPECT_EQ(SELECTOROF(fp), h);
    EXPECT_EQ(OFFSETOF(fp), off);
    if (off < 1000) {
      EXPECT_EQ(PtrFromFar(fp), p + off);
    }
  }
  EXPECT_EQ(SelectorOf(p + 500), h);
  EXPECT_EQ(GlobalHandle(h), MAKELONG(h, h));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
}

TEST(Memory, StrayPointersAreRejected) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 100);
  auto* p = static_cast<char*>(GlobalLock(h));
  int onStack = 0;
  EXPECT_EQ(FarFromPtr(&onStack), 0u);
  EXPECT_EQ(PtrFromFar(MAKELP(h, 100)), nullptr);      // past the end
  EXPECT_EQ(PtrFromFar(MAKELP(h, 90), 20), nullptr);   // runs past the end
  EXPECT_NE(PtrFromFar(MAKELP(h, 90), 10), nullptr);
  EXPECT_EQ(PtrFromFar(MAKELP(0x1234, 0)), nullptr);   // not a selector
  EXPECT_EQ(PtrFromFar(0), nullptr);
  FARPTR fp = FarFromPtr(p);
  GlobalFree(h);
  EXPECT_EQ(PtrFromFar(fp), nullptr);                  // freed block
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);                         // freeing twice fails
}

TEST(Memory, HugeBlocksTakeOneSelectorPer64KiB) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 200000);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  p[70000] = 0xAB;
  FARPTR fp = FarFromPtr(p + 70000);
  EXPECT_EQ(SELECTOROF(fp), h + 8);
  EXPECT_EQ(OFFSETOF(fp), 70000 - 65536);
  EXPECT_EQ(*static_cast<unsigned char*>(PtrFromFar(MAKELP(static_cast<SEL>(h + 8), 70000 - 65536))), 0xAB);
  EXPECT_EQ(LOWORD(GlobalHandle(static_cast<SEL>(h + 16))), h);
  EXPECT_NE(PtrFromFar(MAKELP(static_cast<SEL>(h + 24), 3391)), nullptr);  // the fourth tile ends at 200000
  EXPECT_EQ(PtrFromFar(MAKELP(static_cast<SEL>(h + 24), 3392)), nullptr);
  EXPECT_EQ(PtrFromFar(MAKELP(static_cast<SEL>(h + 32), 0)), nullptr);
  GlobalFree(h);
}

TEST(Memory, ReallocKeepsTheHandleAndZeroFillsGrowth) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::memset(GlobalLock(h), 0x5A, 16);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 4000, GMEM_ZEROINIT), h);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[15], 0x5A);
  EXPECT_EQ(p[16], 0);
  EXPECT_EQ(p[3999], 0);
  EXPECT_EQ(GlobalSize(h), 4000u);
  GlobalFree(h);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
  EXPECT_EQ(GlobalReAlloc(fixed, 32, 0), 0);           // a fixed block does not move
  EXPECT_EQ(GlobalReAlloc(fixed, 32, GMEM_MOVEABLE), fixed);
  GlobalFree(fixed);
}

TEST(Memory, LockCounts) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  GlobalLock(h);
  GlobalLock(h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2);
  EXPECT_NE(GlobalUnlock(h), 0);
  EXPECT_EQ(GlobalUnlock(h), 0);
  GlobalFree(h);
}

TEST(Memory, SelectorsRunOutAndComeBack) {
  std::vector<HGLOBAL> all;
  DWORD before = GlobalBlockCount();
  while (HGLOBAL h = GlobalAlloc(GMEM_FIXED, 16)) all.push_back(h);
  EXPECT_GT(all.size(), 8000u);
  EXPECT_LE(all.size() + before, 8191u);
  GlobalFree(all.back());
  EXPECT_NE(GlobalAlloc(GMEM_FIXED, 16), 0);
  for (HGLOBAL h : all) GlobalFree(h);
  EXPECT_EQ(GlobalBlockCount(), before);
}
