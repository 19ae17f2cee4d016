// Local heaps in a segment: the heap of an input field's 144-byte block,
// blocks that move under their handles, lock counts, a heap that is full,
// and handles that name nothing of the heap in use.
#include "win/localheap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/memory.h"

using namespace win;

namespace {

class LocalHeaps : public ::testing::Test {
 protected:
  // A block with a heap of its size less 16, made current.
  SEL Heap(UINT flags, DWORD bytes) {
    SEL seg = GlobalAlloc(flags | GMEM_ZEROINIT, bytes);
    EXPECT_TRUE(LocalInit(seg, 0, static_cast<UINT>(bytes - 16)));
    SetLocalSegment(seg);
    made.push_back(seg);
    return seg;
  }
  void TearDown() override {
    SetLocalSegment(0);
    for (SEL s : made) GlobalFree(s);
  }
  std::vector<SEL> made;
};

std::string Read(HLOCAL h) {
  auto* p = static_cast<const char*>(LocalLock(h));
  std::string s = p ? p : "<null>";
  LocalUnlock(h);
  return s;
}

HLOCAL Text(UINT flags, const char* s) {
  HLOCAL h = LocalAlloc(flags, static_cast<UINT>(std::strlen(s) + 1));
  if (void* p = LocalLock(h)) std::memcpy(p, s, std::strlen(s) + 1);
  LocalUnlock(h);
  return h;
}

}  // namespace

TEST_F(LocalHeaps, AnInputFieldsBlockHoldsAHeapThatGrowsWithItsSegment) {
  SEL seg = Heap(GMEM_MOVEABLE | GMEM_SHARE, 144);
  EXPECT_TRUE(HasLocalHeap(seg));
  EXPECT_EQ(GlobalFlags(seg) & GMEM_LOCKCOUNT, 1u);  // LocalInit locks its segment
  HLOCAL fixed = LocalAlloc(LPTR, 10);
  ASSERT_NE(fixed, 0);
  EXPECT_EQ(fixed % 4, 0u);                      // a fixed handle is the block's offset
  EXPECT_EQ(LocalLock(fixed), static_cast<std::byte*>(GlobalLock(seg)) + fixed);
  GlobalUnlock(seg);
  EXPECT_GE(LocalSize(fixed), 10u);
  HLOCAL text = Text(LMEM_MOVEABLE, "kept");
  ASSERT_NE(text, 0);
  EXPECT_NE(text % 4, 0u);
  EXPECT_EQ(Read(text), "kept");
  // More than the 144 bytes hold: the moveable segment grows, the blocks keep
  // their handles and bytes.
  HLOCAL big = LocalAlloc(LHND, 1000);
  ASSERT_NE(big, 0);
  EXPECT_GT(GlobalSize(seg), 1000u);
  EXPECT_EQ(Read(text), "kept");
  EXPECT_EQ(LocalReAlloc(text, 3000, LMEM_MOVEABLE | LMEM_ZEROINIT), text);
  EXPECT_EQ(Read(text), "kept");
  auto* p = static_cast<const char*>(LocalLock(text));
  EXPECT_EQ(p[2999], 0);
  LocalUnlock(text);
  EXPECT_EQ(LocalFree(big), 0);
  EXPECT_EQ(LocalFree(text), 0);
  EXPECT_EQ(LocalFree(fixed), 0);
  // All freed, the heap is one free block again.
  EXPECT_GT(LocalCompact(0), 3900u);
}

TEST_F(LocalHeaps, AFullHeapRefusesAndKeepsWhatItHolds) {
  // A fixed segment never grows.
  Heap(GMEM_FIXED, 144);
  HLOCAL a = Text(LMEM_MOVEABLE, "first");
  ASSERT_NE(a, 0);
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 200), 0);
  EXPECT_EQ(LocalReAlloc(a, 200, LMEM_MOVEABLE), 0);
  EXPECT_EQ(Read(a), "first");
  // A moveable one stops at 64 KiB.
  Heap(GMEM_MOVEABLE, 144);
  HLOCAL b = LocalAlloc(LMEM_MOVEABLE, 60000);
  ASSERT_NE(b, 0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 8000), 0);
  EXPECT_LE(GlobalSize(LocalSegment()), 0x10000u);
  EXPECT_NE(LocalAlloc(LMEM_FIXED, 4000), 0);
}

TEST_F(LocalHeaps, UnlockedBlocksMoveUnderTheirHandlesAndLockedOnesStay) {
  Heap(GMEM_FIXED, 16 + 128);
  HLOCAL one = Text(LMEM_MOVEABLE, "one-one-one");
  HLOCAL two = Text(LMEM_MOVEABLE, "two-two-two-two-two-two");
  HLOCAL three = Text(LMEM_MOVEABLE, "three");
  void* was = LocalLock(three);
  LocalUnlock(three);
  LocalFree(two);
  // The hole left is too small for this; compacting slides "three" down.
  UINT room = LocalCompact(0);
  EXPECT_EQ(Read(one), "one-one-one");
  EXPECT_EQ(Read(three), "three");
  EXPECT_NE(LocalLock(three), was);
  LocalUnlock(three);
  EXPECT_NE(LocalAlloc(LMEM_FIXED, room), 0);

  // Lock counts: a locked block keeps its place, and a resize that would
  // move it fails.
  Heap(GMEM_MOVEABLE, 16 + 128);
  HLOCAL a = Text(LMEM_MOVEABLE, "aaaa");
  HLOCAL b = Text(LMEM_MOVEABLE, "bbbb");
  EXPECT_NE(LocalLock(a), nullptr);
  EXPECT_NE(LocalLock(a), nullptr);
  EXPECT_EQ(LocalFlags(a) & LMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(LocalReAlloc(a, 40, LMEM_MOVEABLE), 0);  // "b" follows it
  EXPECT_EQ(Read(a), "aaaa");
  EXPECT_TRUE(LocalUnlock(a));
  EXPECT_FALSE(LocalUnlock(a));
  EXPECT_EQ(LocalFlags(a) & LMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(LocalReAlloc(a, 40, LMEM_MOVEABLE), a);  // unlocked, it moves
  EXPECT_EQ(Read(a), "aaaa");
  EXPECT_EQ(Read(b), "bbbb");
  // A fixed block moves only when asked to, under a new handle.
  HLOCAL f = LocalAlloc(LMEM_FIXED, 4);
  LocalAlloc(LMEM_FIXED, 4);
  EXPECT_EQ(LocalReAlloc(f, 16, LMEM_FIXED), 0);
  HLOCAL moved = LocalReAlloc(f, 16, LMEM_MOVEABLE);
  EXPECT_NE(moved, 0);
  EXPECT_NE(moved, f);
  EXPECT_EQ(LocalSize(f), 0u);
}

TEST_F(LocalHeaps, DiscardedBlocksHaveAHandleWithoutMemory) {
  Heap(GMEM_MOVEABLE, 256);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(LocalLock(h), nullptr);
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDED | LMEM_DISCARDABLE);
  EXPECT_EQ(LocalSize(h), 0u);
  EXPECT_EQ(LocalReAlloc(h, 10, LMEM_MOVEABLE), h);
  EXPECT_GE(LocalSize(h), 10u);
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDABLE);
  // Resized to nothing: discarded only when unlocked and discardable.
  LocalLock(h);
  EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDABLE | 1u);
  LocalUnlock(h);
  EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDED | LMEM_DISCARDABLE);
  EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MODIFY), h);  // LMEM_DISCARDABLE cleared
  EXPECT_EQ(LocalFlags(h), LMEM_DISCARDED);
  EXPECT_EQ(LocalReAlloc(h, 4, LMEM_MOVEABLE), h);
  EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);
  EXPECT_NE(LocalLock(h), nullptr);  // not discardable: kept
  LocalUnlock(h);
  EXPECT_EQ(LocalFree(h), 0);
}

TEST_F(LocalHeaps, HandlesThatNameNoBlockOfTheHeapInUseFail) {
  SEL first = Heap(GMEM_MOVEABLE, 256);
  HLOCAL mine = Text(LMEM_MOVEABLE, "mine");
  HLOCAL fixed = LocalAlloc(LMEM_FIXED, 8);
  HLOCAL freed = LocalAlloc(LMEM_MOVEABLE, 8);
  LocalFree(freed);
  Heap(GMEM_MOVEABLE, 64);  // another heap made current: its blocks are not these
  for (HLOCAL h : {HLOCAL{0}, HLOCAL{1}, HLOCAL{3}, HLOCAL{0xFFFE}, mine, fixed, freed}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_EQ(LocalSize(h), 0u);
    EXPECT_EQ(LocalFlags(h), LMEM_INVALID_HANDLE);
    EXPECT_EQ(LocalReAlloc(h, 8, LMEM_MOVEABLE), 0);
    EXPECT_EQ(LocalFree(h), h);
  }
  SetLocalSegment(first);
  EXPECT_EQ(Read(mine), "mine");
  EXPECT_EQ(LocalFree(freed), freed);  // freed once is freed
  EXPECT_EQ(LocalFlags(freed), LMEM_INVALID_HANDLE);
  // Without a heap in use, nothing is allocated.
  SetLocalSegment(0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 4), 0);
  EXPECT_EQ(LocalLock(mine), nullptr);
}

TEST_F(LocalHeaps, ADamagedHeapFailsItsCallsWithoutReadingOutside) {
  SEL seg = Heap(GMEM_FIXED, 144);
  HLOCAL a = LocalAlloc(LMEM_FIXED, 8);
  HLOCAL b = LocalAlloc(LMEM_MOVEABLE, 8);
  ASSERT_TRUE(a && b);
  // A write past the fixed block breaks the link of the arena after it.
  auto* p = static_cast<std::byte*>(LocalLock(a));
  std::memset(p + 8, 0xFF, 4);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 8), 0);
  EXPECT_EQ(LocalLock(b), nullptr);
  EXPECT_EQ(LocalCompact(0), 0u);
  // A header written over is no heap.
  std::memset(static_cast<std::byte*>(GlobalLock(seg)) + 16, 0, 4);
  GlobalUnlock(seg);
  EXPECT_FALSE(HasLocalHeap(seg));
}

TEST_F(LocalHeaps, LocalInitTakesOnlyBytesOfALiveSegment) {
  SEL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 144);
  made.push_back(seg);
  SEL dead = GlobalAlloc(GMEM_MOVEABLE, 144);
  GlobalFree(dead);
  SEL huge = GlobalAlloc(GMEM_MOVEABLE, 0x20000);
  made.push_back(huge);
  struct Case {
    SEL seg;
    UINT start, end;
    BOOL ok;
  } cases[] = {
      {seg, 16, 143, TRUE},   // the whole block past its first 16 bytes
      {seg, 0, 144, FALSE},   // would cover the system's 16 bytes
      {seg, 8, 100, FALSE},
      {seg, 16, 144, FALSE},  // past the end
      {seg, 16, 40, FALSE},   // too small
      {seg, 0, 0, FALSE},
      {0, 0, 64, FALSE},      // no segment current
      {dead, 0, 64, FALSE},   // not a live block
      {huge, 0, 0x8000, FALSE},  // the last bytes of a block past 64 KiB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(LocalInit(c.seg, c.start, c.end), c.ok);
  }
  EXPECT_TRUE(HasLocalHeap(seg));
  // 0 names the current segment.
  SEL other = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  made.push_back(other);
  SetLocalSegment(other);
  EXPECT_TRUE(LocalInit(0, 0, 84));
  EXPECT_TRUE(HasLocalHeap(other));
}
