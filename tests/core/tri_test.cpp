// Sorting by callbacks: orders, counts and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/tri.h"

namespace {

// Every callback receives this as its context: v is sorted in place, and appels counts callback
// calls, so a test can prove that a refused or empty sort touched nothing.
struct Suivi {
  std::vector<int> v;
  long appels = 0;
};

// Returns an address inside v itself, so a later Echange on that slot changes what the pointer
// reads. The at() calls in the callbacks throw on an index outside the vector, so a stray index
// fails the test.
const void* Element(void* ctx, std::int32_t i) {
  auto* s = static_cast<Suivi*>(ctx);
  ++s->appels;
  return &s->v.at(static_cast<std::size_t>(i));
}
void Echange(void* ctx, std::int32_t i, std::int32_t j) {
  auto* s = static_cast<Suivi*>(ctx);
  ++s->appels;
  std::swap(s->v.at(static_cast<std::size_t>(i)), s->v.at(static_cast<std::size_t>(j)));
}
// Compares the element at index i with the value behind p, which is not an index. Equal values
// must answer 0.
std::int16_t Compare(void* ctx, std::int32_t i, const void* p) {
  auto* s = static_cast<Suivi*>(ctx);
  ++s->appels;
  int a = s->v.at(static_cast<std::size_t>(i)), b = *static_cast<const int*>(p);
  return static_cast<std::int16_t>(a < b ? -1 : a > b ? 1 : 0);
}

// The standard fixes the output of mt19937, so a seed gives the same values on each run. Values
// lie in 0..span-1, and span must not be zero because it is the divisor.
std::vector<int> Aleatoire(std::size_t n, int span, unsigned seed) {
  std::mt19937 r(seed);
  std::vector<int> v(n);
  for (auto& x : v) x = static_cast<int>(r() % static_cast<unsigned>(span));
  return v;
}

struct Cas {
  const char* nom;
  std::vector<int> entree;
};

TEST(Tri, SortsEveryShapeOfInputLikeTheStandardSort) {
  std::vector<int> reversed(5000), sorted(5000), organ(3001);
  for (int i = 0; i < 5000; ++i) reversed[std::size_t(i)] = 5000 - i, sorted[std::size_t(i)] = i;
  // Rises from 0 to 1499, peaks at 1500 in the middle (3000 - 1500), then falls back to 0 at index
  // 3000, so every value but the peak occurs twice.
  for (int i = 0; i < 3001; ++i) organ[std::size_t(i)] = i < 1500 ? i : 3000 - i;
  const std::vector<Cas> cas = {
      {"empty", {}},
      {"one", {42}},
      {"two reversed", {2, 1}},
      {"seven", {7, 3, 5, 1, 6, 2, 4}},
      {"eight", {8, 3, 5, 1, 6, 2, 4, 7}},
      {"equal keys", std::vector<int>(1000, 9)},
      {"two values", Aleatoire(2000, 2, 1)},
      {"reversed", reversed},
      {"already sorted", sorted},
      {"organ pipe", organ},
      {"large with duplicates", Aleatoire(200000, 1000, 7)},
      {"large", Aleatoire(100000, 1 << 30, 11)},
  };
  for (const auto& c : cas) {
    // The sort works on a copy, which leaves c.entree untouched to build the expected result.
    Suivi s{c.entree};
    ASSERT_EQ(kv::bTRI_TriIndirect(&s, static_cast<std::int32_t>(s.v.size()), Compare, Echange, Element), 1)
        << c.nom;
    std::vector<int> attendu = c.entree;
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(s.v, attendu) << c.nom;
  }
}

TEST(Tri, EmptyInputCallsNothingAndNullCallbacksRefuse) {
  Suivi s{{3, 1, 2}};
  EXPECT_EQ(kv::bTRI_TriIndirect(&s, 0, Compare, Echange, Element), 1);
  EXPECT_EQ(s.appels, 0);
  EXPECT_EQ(kv::bTRI_TriIndirect(&s, 3, nullptr, Echange, Element), 0);
  EXPECT_EQ(kv::bTRI_TriIndirect(&s, 3, Compare, nullptr, Element), 0);
  EXPECT_EQ(kv::bTRI_TriIndirect(&s, 3, Compare, Echange, nullptr), 0);
  // Still zero after three refusals: the null checks come before any callback runs.
  EXPECT_EQ(s.appels, 0);
  EXPECT_EQ(s.v, (std::vector<int>{3, 1, 2}));
}

// A comparison that is no order (as mixed key letters give) must not take
// the sort outside its elements.
std::int16_t Capricieux(void* ctx, std::int32_t i, const void*) {
  auto* s = static_cast<Suivi*>(ctx);
  // The answer depends on the running count as well as the value: 4 answers 0 at count 0, 1 at
  // count 1 and -1 at count 2.
  return static_cast<std::int16_t>((s->v.at(std::size_t(i)) + s->appels++) % 3 - 1);
}

TEST(Tri, AComparisonThatIsNoOrderStaysInsideTheElements) {
  Suivi s{Aleatoire(5000, 100, 3)};
  std::vector<int> avant = s.v;
  EXPECT_EQ(kv::bTRI_TriIndirect(&s, 5000, Capricieux, Echange, Element), 1);
  std::sort(avant.begin(), avant.end());
  std::vector<int> apres = s.v;
  std::sort(apres.begin(), apres.end());
  EXPECT_EQ(apres, avant);  // a permutation: nothing lost or duplicated
}

TEST(Tri, FlatArraysSortBytewiseByDefaultOrWithTheirOwnComparison) {
  // Each element is two letters and two zero bytes, so comparing all four bytes gives the same
  // order as strcmp.
  char noms[][4] = {"dd", "aa", "cc", "bb", "aa", "ee", "ab", "ba", "zz", "00"};
  ASSERT_EQ(kv::bTRI_TriTableau(noms, 10, 4, nullptr, nullptr), 1);
  for (int i = 1; i < 10; ++i) EXPECT_LE(std::strcmp(noms[i - 1], noms[i]), 0);
  std::vector<std::int32_t> v = {5, -3, 9, 0, -7, 2, 2, 8, -1, 4, 6, 3};
  auto desc = [](const void* a, const void* b, std::uint16_t) -> std::int16_t {
    std::int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return static_cast<std::int16_t>(x > y ? -1 : x < y ? 1 : 0);
  };
  ASSERT_EQ(kv::bTRI_TriTableau(v.data(), static_cast<std::uint16_t>(v.size()), 4, desc, nullptr), 1);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), std::greater<>()));
  std::uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  kv::vTRI_EchangeOctets(a, b, 3);
  EXPECT_EQ(a[0], 4);
  EXPECT_EQ(a[2], 6);
  EXPECT_EQ(b[1], 2);
}

}  // namespace
