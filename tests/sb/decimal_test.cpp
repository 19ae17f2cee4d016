// Decimals against 128-bit references, and the shaping of real texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "sb/decimal.h"

namespace {

using namespace kv;
using i128 = __int128;

// Stores the low 80 bits as five 16-bit words, least significant first, in two's complement: -1
// becomes five words of 0xFFFF. Raw values count millionths, so 1500000 stands for 1.5.
void Pose(std::uint16_t* d, i128 v) {
  auto u = static_cast<unsigned __int128>(v);
  for (int i = 0; i < 5; ++i, u >>= 16) d[i] = static_cast<std::uint16_t>(u);
}

// Bit 15 of the last word is the sign, bit 79 of the whole. Copying it into bits 80 to 127 makes
// five words of 0xFFFF read as -1 rather than 2^80 - 1.
i128 Lit(const std::uint16_t* d) {
  unsigned __int128 u = 0;
  for (int i = 4; i >= 0; --i) u = (u << 16) | d[i];
  if (d[4] & 0x8000) u |= ~((static_cast<unsigned __int128>(1) << 80) - 1);
  return static_cast<i128>(u);
}

std::string Texte(i128 raw) {
  std::uint16_t d[5];
  Pose(d, raw);
  char buf[64];
  return vWrDecimalVersTexte(buf, d);
}

// The fixed seed makes a failure repeatable. Each operation overwrites x, which is posed again
// before the next; y is posed once per round, so the operations must leave it unchanged.
TEST(Decimal, ArithmeticMatchesA128BitReference) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    i128 a = static_cast<std::int64_t>(rng()) >> (rng() % 40);
    i128 b = static_cast<std::int64_t>(rng()) >> (rng() % 40);
    // The factor has at most 14 bits, so a stays within 2^77 and adding or subtracting b cannot
    // leave the 80-bit range.
    if (i % 3 == 0) a *= static_cast<std::int64_t>(rng() >> 50);  // beyond 64 bits, within 78
    std::uint16_t x[5], y[5];
    Pose(x, a);
    Pose(y, b);
    ASSERT_TRUE(bWrAjouteDecimal(x, y));
    EXPECT_TRUE(Lit(x) == a + b);
    Pose(x, a);
    ASSERT_TRUE(bWrSoustraitDecimal(x, y));
    EXPECT_TRUE(Lit(x) == a - b);
    // These bounds keep the raw product under 2^98, hence under 2^79 once divided by 1000000. That
    // division restores the scale, since multiplying two counts of millionths squares it; halves
    // round away from zero.
    if ((a < 0 ? -a : a) < (i128{1} << 52) && (b < 0 ? -b : b) < (i128{1} << 46)) {
      Pose(x, a);
      ASSERT_TRUE(bWrMultiplieDecimal(x, y));
      i128 p = a * b;
      bool neg = p < 0;
      i128 m = neg ? -p : p, q = m / 1000000;
      if (m % 1000000 >= 500000) ++q;
      EXPECT_TRUE(Lit(x) == (neg ? -q : q)) << Texte(a) << " * " << Texte(b);
    }
    if (b != 0 && (a < 0 ? -a : a) < (i128{1} << 70)) {
      Pose(x, a);
      ASSERT_TRUE(bWrDiviseDecimal(x, y));
      i128 bb = b < 0 ? -b : b, aa = (a < 0 ? -a : a) * 1000000;
      i128 q = aa / bb;
      // The threshold is half the divisor with its low bit dropped: for bb = 7, a remainder of 3
      // already rounds up.
      if (aa % bb >= (bb >> 1)) ++q;
      EXPECT_TRUE(Lit(x) == (((a < 0) != (b < 0)) ? -q : q));
    }
  }
}

TEST(Decimal, OverflowIsReportedAndProductLeavesTheOperand) {
  std::uint16_t x[5], y[5];
  i128 max = (i128{1} << 79) - 1;
  Pose(x, max);
  Pose(y, 1);
  EXPECT_FALSE(bWrAjouteDecimal(x, y));
  Pose(x, -max);
  EXPECT_FALSE(bWrSoustraitDecimal(x, y));  // reaches the smallest value
  Pose(x, max / 2);
  // Multiplying by 3.0 would give about one and a half times the largest value. A refused product,
  // like a division by zero, leaves x as it was.
  Pose(y, 3000000);
  EXPECT_FALSE(bWrMultiplieDecimal(x, y));
  EXPECT_TRUE(Lit(x) == max / 2);
  Pose(y, 0);
  EXPECT_FALSE(bWrDiviseDecimal(x, y));
  EXPECT_TRUE(Lit(x) == max / 2);
}

TEST(Decimal, TextBothWays) {
  struct {
    const char* in;
    i128 raw;
    const char* out;
  } cases[] = {
      {"  -3.1415926", -3141592, "-3.141592"}, {"12.", 12000000, "12"},     {"12.x", 12000000, "12"},
      {".5", 500000, "0.5"},                   {"0", 0, "0"},               {"1.5", 1500000, "1.5"},
      {"-0.25", -250000, "-0.25"},             {"0.000001", 1, "0.000001"}, {"-1", -1000000, "-1"},
      {"+7", 7000000, "7"},
  };
  // Digits after the sixth decimal are dropped, not rounded: -3.1415926 gives -3141592. Printing
  // starts from the expected raw value, so a parsing error cannot hide a printing one.
  for (const auto& c : cases) {
    std::uint16_t d[5];
    ASSERT_TRUE(bWrTexteVersDecimal(c.in, d)) << c.in;
    EXPECT_TRUE(Lit(d) == c.raw) << c.in;
    EXPECT_EQ(Texte(c.raw), c.out);
  }
  std::uint16_t d[5];
  // 28 nines scaled by a million come near 10^34, far above the limit of about 6 * 10^23.
  EXPECT_FALSE(bWrTexteVersDecimal("9999999999999999999999999999", d));
}

TEST(Decimal, RoundingIntegerAndFractionalParts) {
  std::uint16_t a[5], b[5];
  // One millionth times 0.5 is exactly half a unit, which rounds away from zero on both sides.
  Pose(a, 1);
  Pose(b, 500000);
  bWrMultiplieDecimal(a, b);
  EXPECT_EQ(Texte(Lit(a)), "0.000001");
  Pose(a, -1);
  bWrMultiplieDecimal(a, b);
  EXPECT_EQ(Texte(Lit(a)), "-0.000001");
  auto div = [&](i128 x, i128 y) {
    Pose(a, x);
    Pose(b, y);
    bWrDiviseDecimal(a, b);
    return Texte(Lit(a));
  };
  EXPECT_EQ(div(1000000, 3000000), "0.333333");
  EXPECT_EQ(div(2000000, 3000000), "0.666667");
  auto round = [&](i128 x, int n) {
    Pose(a, x);
    bWrArrondiDecimal(a, static_cast<std::int16_t>(n));
    return Texte(Lit(a));
  };
  EXPECT_EQ(round(2500000, 0), "3");
  EXPECT_EQ(round(-2500000, 0), "-3");
  EXPECT_EQ(round(1234560, 2), "1.23");
  auto floor = [&](i128 x) {
    Pose(a, x);
    vWrPartieEntiereDecimal(a);
    return Texte(Lit(a));
  };
  // The integer part goes down, not toward zero, and an exact -2 stays put.
  EXPECT_EQ(floor(-1500000), "-2");
  EXPECT_EQ(floor(1500000), "1");
  EXPECT_EQ(floor(-2000000), "-2");
  // The fractional part drops the sign: -2.75 gives 0.75, not the 0.25 left above -3.
  Pose(a, -2750000);
  vWrPartieDecimaleDecimal(a);
  EXPECT_EQ(Texte(Lit(a)), "0.75");
  Pose(a, 7400000);
  EXPECT_EQ(lWrDecimalVersLong(a), 7);
  Pose(a, -7500000);
  EXPECT_EQ(lWrDecimalVersLong(a), -8);
}

TEST(Decimal, RealTextShaping) {
  struct {
    const char* in;
    int width, decimals, digits, align;
    bool exp;
    const char* out;
  } cases[] = {
      {"1.5e+003", -1, -1, 0, 0, true, "1500"},
      {"1.5e+003", -1, 2, 0, 0, true, "1500.00"},
      {"1.5e+003", 3, -1, 0, 0, true, "*E*"},
      {"-0.000", -1, -1, 0, 0, false, "0"},
      {"3.14159", 5, 2, 0, 0, true, " 3.14"},
      {"3.14159", 6, 2, 0, 1, true, "3.14  "},
      {"2.5e-3", -1, -1, 0, 0, true, "0.0025"},
      {"1.23456789", -1, -1, 3, 0, false, "1.23"},
      {"9.996", -1, 2, 0, 0, false, "10.00"},
      {"999.96", -1, 1, 0, 0, false, "1000.0"},
      {" +42 ", -1, -1, 0, 0, false, "42"},
      {"1e60", -1, -1, 0, 0, true, "*E*"},  // not a wrong number of 49 digits
      {"1.5e+10", -1, -1, 0, 0, false, "1.5e+10"},
  };
  // In the table, -1 leaves width or decimals free and 0 leaves the digits unlimited. "1.5e+003"
  // expands to four characters, so a width of 3 yields "*E*"; without exp, an exponent is kept as
  // written.
  for (const auto& c : cases) {
    char buf[128];
    // The text is reshaped in place and may grow, as "9.996" does to "10.00", so it needs a
    // writable buffer with room to spare.
    std::strcpy(buf, c.in);
    nWrReelVersTexte(buf, static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.decimals),
                     static_cast<std::int16_t>(c.digits), static_cast<std::int16_t>(c.align), c.exp);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(Decimal, UpperCaseFoldsAccents) {
  EXPECT_EQ(chWrMajuscule('a'), 'A');
  EXPECT_EQ(chWrMajuscule(0xE9), 'E');
  EXPECT_EQ(chWrMajuscule(0xC7), 'C');
  // 0xD7 and 0xDF lie among the accented letters of Latin-1 but are the multiplication sign and
  // sharp s; each maps to a fixed substitute instead of a base letter.
  EXPECT_EQ(chWrMajuscule(0xD7), '+');
  EXPECT_EQ(chWrMajuscule(0xDF), '_');
  EXPECT_EQ(chWrMajuscule(0xFF), 'Y');
  EXPECT_EQ(chWrMajuscule(0xF8), 'O');
  EXPECT_EQ(chWrMajuscule('1'), '1');
}

}  // namespace
