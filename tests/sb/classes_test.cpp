// Growable collections: growth by steps, appends, trimming, and a growth
// that cannot be had.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sb/collection.h"
#include "win/memory.h"

namespace {

using namespace kv;

std::vector<std::uint8_t> Filled(std::uint16_t size, std::uint8_t v) { return std::vector<std::uint8_t>(size, v); }

TEST(CollectionTest, GrowsByItsStepKeepsItsElementsAndTrims) {
  WR_Collection c;
  vWrCollInit(&c, 7, 2);
  EXPECT_EQ(c.lpElements, 0u);
  const std::uint16_t capacities[] = {2, 2, 4, 4, 6};
  for (std::uint8_t i = 0; i < 5; ++i) {
    auto e = Filled(7, static_cast<std::uint8_t>(0x10 + i));
    void* p = pWrCollAjouteCopie(&c, e.data());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c.wCapacite, capacities[i]);
    EXPECT_EQ(c.wNombre, i + 1);
    EXPECT_EQ(c.wCurseur, i + 1);
    EXPECT_EQ(p, static_cast<std::uint8_t*>(pWrCollElements(&c)) + 7 * i);
  }
  // The elements lie in one memory block, which kept them across growths.
  auto* base = static_cast<std::uint8_t*>(pWrCollElements(&c));
  EXPECT_EQ(win::FarFromPtr(base), c.lpElements);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(base[7 * i + 6], 0x10 + i) << i;
  void* plain = pWrCollAjoute(&c);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::memcmp(plain, Filled(7, 0).data(), 7), 0);  // a new element reads as zeros

  vWrCollAjuste(&c);
  EXPECT_EQ(c.wCapacite, 6);
  EXPECT_EQ(c.wNombre, 6);
  EXPECT_EQ(static_cast<std::uint8_t*>(pWrCollElements(&c))[7 * 4], 0x14);

  win::DWORD blocks = win::GlobalBlockCount();
  vWrCollVide(&c);
  EXPECT_EQ(c.wNombre, 0);
  EXPECT_NE(c.lpElements, 0u);  // emptying keeps the block
  vWrCollAjuste(&c);
  EXPECT_EQ(c.lpElements, 0u);
  EXPECT_EQ(c.wCapacite, 0);
  EXPECT_EQ(win::GlobalBlockCount(), blocks - 1);
  vWrCollAjuste(&c);  // nothing left to trim
  EXPECT_EQ(win::GlobalBlockCount(), blocks - 1);
}

TEST(CollectionTest, AGrowthPastTheLargestBlockFailsAndRestoresTheCapacity) {
  struct Case {
    std::uint16_t size, step, appended;  // appends that succeed before one fails
  };
  // The largest block, less the 2 bytes a resize adds, bounds the elements.
  const Case cases[] = {{20000, 2, 2}, {32759, 2, 2}, {32760, 2, 0}, {100, 0, 0}, {21839, 3, 3}};
  for (const Case& k : cases) {
    WR_Collection c;
    vWrCollInit(&c, k.size, k.step);
    for (std::uint16_t i = 0; i < k.appended; ++i) {
      auto e = Filled(k.size, static_cast<std::uint8_t>(i + 1));
      ASSERT_NE(pWrCollAjouteCopie(&c, e.data()), nullptr) << k.size << " " << i;
    }
    std::uint16_t capacity = c.wCapacite;
    win::FARPTR elements = c.lpElements;
    EXPECT_EQ(pWrCollAjoute(&c), nullptr) << k.size;
    EXPECT_FALSE(bWrCollGrandit(&c)) << k.size;
    EXPECT_EQ(c.wCapacite, capacity) << k.size;
    EXPECT_EQ(c.wNombre, k.appended) << k.size;
    EXPECT_EQ(c.wCurseur, k.appended) << k.size;
    EXPECT_EQ(c.lpElements, elements) << k.size;
    auto* base = static_cast<std::uint8_t*>(pWrCollElements(&c));
    for (std::uint16_t i = 0; i < k.appended; ++i) EXPECT_EQ(base[std::size_t{i} * k.size + k.size - 1], i + 1);
    vWrCollVide(&c);
    vWrCollAjuste(&c);
  }
}

}  // namespace
