#include "win/memory.h"

#include "kernel/memory_storage.h"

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

// Far pointers follow a block through every change of its storage: tiles
// gained and lost by a resize, a move to another run of selectors, storage
// replaced; the selectors it leaves convert to nothing.
TEST(Memory, FarPointersFollowResizesMovesAndReplacedStorage) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1000);
  ASSERT_NE(h, 0);
  static_cast<unsigned char*>(GlobalLock(h))[999] = 0x11;
  GlobalUnlock(h);
  const SEL tile2 = static_cast<SEL>(h + 8);
  EXPECT_EQ(PtrFromFar(MAKELP(tile2, 0)), nullptr);
  ASSERT_EQ(GlobalReAlloc(h, 70000, GMEM_ZEROINIT), h);  // gains a second tile
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  GlobalUnlock(h);
  EXPECT_EQ(PtrFromFar(MAKELP(h, 999)), p + 999);
  EXPECT_EQ(*static_cast<unsigned char*>(PtrFromFar(MAKELP(h, 999))), 0x11);
  EXPECT_EQ(PtrFromFar(MAKELP(tile2, 70000 - 65536 - 1)), p + 69999);
  EXPECT_EQ(PtrFromFar(MAKELP(tile2, 70000 - 65536)), nullptr);
  void* base = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(BlockOf(tile2, &base, &size));  // a later tile names the whole block
  EXPECT_EQ(base, p);
  EXPECT_EQ(size, 70000u);
  ASSERT_EQ(GlobalReAlloc(h, 500, 0), h);  // loses it again
  p = static_cast<unsigned char*>(GlobalLock(h));
  GlobalUnlock(h);
  EXPECT_EQ(PtrFromFar(MAKELP(tile2, 0)), nullptr);
  EXPECT_FALSE(BlockOf(tile2, &base, &size));
  EXPECT_EQ(PtrFromFar(MAKELP(h, 499)), p + 499);
  EXPECT_EQ(PtrFromFar(MAKELP(h, 500)), nullptr);

  // A block right after it keeps it from growing in place: it moves to new
  // selectors, and its old one no longer converts.
  HGLOBAL next = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_EQ(next, tile2);
  HGLOBAL moved = GlobalReAlloc(h, 100000, GMEM_MOVEABLE);
  ASSERT_NE(moved, 0);
  ASSERT_NE(moved, h);
  p = static_cast<unsigned char*>(GlobalLock(moved));
  GlobalUnlock(moved);
  EXPECT_EQ(PtrFromFar(MAKELP(h, 0)), nullptr);
  EXPECT_FALSE(BlockOf(h, &base, &size));
  EXPECT_EQ(PtrFromFar(MAKELP(moved, 0)), p);
  ASSERT_TRUE(BlockOf(static_cast<SEL>(moved + 8), &base, &size));
  EXPECT_EQ(base, p);
  EXPECT_EQ(size, 100000u);
  EXPECT_EQ(PtrFromFar(MAKELP(static_cast<SEL>(moved + 8), 100000 - 65536 - 1)), p + 99999);
  EXPECT_NE(PtrFromFar(MAKELP(next, 15)), nullptr);

  // Storage replaced: conversions give the new storage's bytes.
  std::vector<unsigned char> other(16, 0x22);
  ASSERT_TRUE(GlobalReplaceStorage(next, other.data(), [](void*, DWORD) {}));
  EXPECT_EQ(PtrFromFar(MAKELP(next, 15)), other.data() + 15);
  GlobalFree(next);
  GlobalFree(moved);
  EXPECT_EQ(PtrFromFar(MAKELP(next, 0)), nullptr);
  EXPECT_EQ(PtrFromFar(MAKELP(static_cast<SEL>(moved + 8), 0)), nullptr);
}

// Native to far after each change to the block converted last: the next
// conversion starts there, and must follow the block as the table has it.
TEST(Memory, NativeAddressesFollowTheBlockConvertedLast) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 70000);
  HGLOBAL other = GlobalAlloc(GMEM_FIXED, 64);
  ASSERT_NE(h, 0);
  ASSERT_NE(other, 0);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  auto* q = static_cast<unsigned char*>(GlobalLock(other));
  const SEL tile2 = static_cast<SEL>(h + 8);
  struct Case {
    const void* address;
    FARPTR expected;
  };
  for (const Case& c : {Case{p + 10, MAKELP(h, 10)}, Case{p + 69999, MAKELP(tile2, 69999 - 65536)},
                        Case{p + 70000, MAKELP(tile2, 70000 - 65536)}, Case{q + 3, MAKELP(other, 3)},
                        Case{p + 65536, MAKELP(tile2, 0)}, Case{q + 64, MAKELP(other, 64)},
                        Case{p + 65535, MAKELP(h, 65535)}}) {
    EXPECT_EQ(FarFromPtr(c.address), c.expected) << static_cast<const unsigned char*>(c.address) - p;
  }
  GlobalUnlock(h);

  // Grown past the selector of the block after it: moved to new selectors.
  ASSERT_EQ(other, static_cast<SEL>(h + 16));
  ASSERT_EQ(FarFromPtr(p + 1), MAKELP(h, 1));
  HGLOBAL moved = GlobalReAlloc(h, 140000, GMEM_MOVEABLE);
  ASSERT_NE(moved, 0);
  ASSERT_NE(moved, h);
  p = static_cast<unsigned char*>(GlobalLock(moved));
  GlobalUnlock(moved);
  EXPECT_EQ(FarFromPtr(p + 5), MAKELP(moved, 5));
  EXPECT_EQ(FarFromPtr(p + 139999), MAKELP(static_cast<SEL>(moved + 16), 139999 - 131072));

  // Shrunk: what was past its new end converts no more; freed, nothing does.
  ASSERT_EQ(GlobalReAlloc(moved, 500, 0), moved);
  p = static_cast<unsigned char*>(GlobalLock(moved));
  GlobalUnlock(moved);
  EXPECT_EQ(FarFromPtr(p + 499), MAKELP(moved, 499));
  EXPECT_EQ(FarFromPtr(p + 500), MAKELP(moved, 500));
  EXPECT_EQ(FarFromPtr(p + 501), FARPTR{0});
  EXPECT_EQ(FarFromPtr(p + 5), MAKELP(moved, 5));
  GlobalFree(moved);
  EXPECT_EQ(FarFromPtr(p + 5), FARPTR{0});
  EXPECT_EQ(FarFromPtr(q + 3), MAKELP(other, 3));
  GlobalFree(other);
  EXPECT_EQ(FarFromPtr(q + 3), FARPTR{0});
}
