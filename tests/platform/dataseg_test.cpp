#include "win/dataseg.h"

#include <gtest/gtest.h>

#include "win/memory.h"

using namespace win;

namespace {

DataSegment& Seg() {
  static DataSegment s("TEST");
  return s;
}

struct Counters {
  int calls = 7;  // defaults reach the home segment
  char name[16] = "home";
};
struct Flags {
  bool on = false;
  std::uint16_t key = 0;
};

PerClient<Counters> g_counters(Seg());
PerClient<Flags> g_flags(Seg());

}  // namespace

TEST(DataSegment, RecordsStartWithTheirDefaultsInTheHomeSegment) {
  EXPECT_EQ(Seg().CurrentSelector(), Seg().Home());
  EXPECT_EQ(g_counters->calls, 7);
  EXPECT_STREQ(g_counters->name, "home");
  EXPECT_FALSE(g_flags->on);
  EXPECT_GE(Seg().Size(), sizeof(Counters) + sizeof(Flags));
}

TEST(DataSegment, ACopyHoldsTheContentsAsTheyStandAndIsSwitchedApart) {
  SegmentGuard guard(Seg());
  g_counters->calls = 42;
  SEL copy = Seg().Copy(Seg().Home());
  ASSERT_NE(copy, 0);
  ASSERT_TRUE(Seg().Select(copy));
  EXPECT_EQ(g_counters->calls, 42);
  g_counters->calls = 1;
  g_flags->key = 0x1234;
  Seg().Select(Seg().Home());
  EXPECT_EQ(g_counters->calls, 42);
  EXPECT_EQ(g_flags->key, 0);
  Seg().Select(copy);
  EXPECT_EQ(g_flags->key, 0x1234);
  Seg().FreeCopy(copy);
  EXPECT_EQ(Seg().CurrentSelector(), Seg().Home());
  EXPECT_EQ(GlobalSize(copy), 0u);
  g_counters->calls = 7;
}

TEST(DataSegment, SelectRefusesABlockThatIsNotASegment) {
  HGLOBAL other = GlobalAlloc(GMEM_FIXED, 3);
  EXPECT_FALSE(Seg().Select(other));
  EXPECT_FALSE(Seg().Select(0x1234));
  EXPECT_EQ(Seg().CurrentSelector(), Seg().Home());
  Seg().FreeCopy(Seg().Home());  // the home segment is never freed
  EXPECT_NE(GlobalSize(Seg().Home()), 0u);
  GlobalFree(other);
}

TEST(DataSegment, GuardRestoresTheCallersSegment) {
  SEL copy = Seg().Copy(Seg().Home());
  {
    SegmentGuard guard(Seg());
    Seg().Select(copy);
  }
  EXPECT_EQ(Seg().CurrentSelector(), Seg().Home());
  Seg().FreeCopy(copy);
}

// Switching to the segment already current must still follow its block
// when a reallocation moved it under the same selector.
TEST(DataSegment, SwitchToTheCurrentSegmentFollowsItsBlockWhenItMoved) {
  SegmentGuard guard(Seg());
  SEL copy = Seg().Copy(Seg().Home());
  ASSERT_NE(copy, 0);
  HGLOBAL neighbour = GlobalAlloc(GMEM_FIXED, Seg().Size());  // keeps the copy from growing in place
  ASSERT_TRUE(Seg().Select(copy));
  g_counters->calls = 99;
  std::byte* before = Seg().Current();
  ASSERT_EQ(GlobalReAlloc(copy, 60000, GMEM_MOVEABLE), copy);  // one tile: the selector stays
  ASSERT_EQ(GlobalReAlloc(copy, Seg().Size(), 0), copy);
  void* base = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(BlockOf(copy, &base, &size));
  ASSERT_NE(base, before);  // the block moved
  ASSERT_TRUE(Seg().Select(copy));
  EXPECT_EQ(Seg().Current(), base);
  EXPECT_EQ(g_counters->calls, 99);
  // Grown and left larger, it is no longer a segment: refused, the old
  // choice kept.
  ASSERT_EQ(GlobalReAlloc(copy, Seg().Size() + 16, GMEM_MOVEABLE), copy);
  EXPECT_FALSE(Seg().Select(copy));
  GlobalFree(neighbour);
  Seg().FreeCopy(copy);
}
