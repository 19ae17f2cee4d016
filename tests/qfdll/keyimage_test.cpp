// Key images: the bytes of the conversion exports and their order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine.h"
#include "gtest/gtest.h"
#include "qfdll/keyimage.h"

using namespace qftest;

namespace {

using Conv = void (*)(void*, const void*);

// Looks the export up by name and casts it to a function taking destination first, then source.
// The cast is unchecked, so a name passed here must belong to a conversion with exactly these two
// parameters.
Conv Bind(const char* name) { return reinterpret_cast<Conv>(Qf16().Proc(name)); }

// Runs one conversion on the value's own bytes and returns what it wrote. The buffer holds n
// bytes, by default the size of the value, so an image is expected to be as long as its source.
template <class T>
std::string Image(const char* conv, T value, std::size_t n = sizeof(T)) {
  std::string out(n, '\0');
  Bind(conv)(out.data(), &value);
  return out;
}

// The loop variable is unsigned so that c >> 4 stays within 0 to 15; a signed 0xFF would index
// before the table. Bytes 7F FF give "7F FF", the trailing blank being dropped.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) h += {d[c >> 4], d[c & 15], ' '};
  if (!h.empty()) h.pop_back();
  return h;
}

// Images of values given in increasing order must increase bytewise.
template <class T>
void ExpectSorted(const char* conv, const std::vector<T>& values) {
  // Checking neighbours is enough, since the order is transitive. std::string compares its
  // characters as unsigned bytes, which is the order wanted here. The unary + promotes 8-bit
  // values to int so that a failure prints a number and not a character.
  for (std::size_t i = 1; i < values.size(); ++i)
    EXPECT_LT(Image(conv, values[i - 1]), Image(conv, values[i]))
        << conv << ": " << +values[i - 1] << " before " << +values[i];
}

TEST(QfKeyImage, IntegersSortLikeTheirValues) {
  // The step from 255 to 256 shows that the high byte comes first: 80 FF sorts before 81 00, but
  // stored low byte first, FF 80 would sort after 00 81.
  ExpectSorted<std::int16_t>("WSIPCONVE", {-32768, -256, -255, -1, 0, 1, 255, 256, 32767});
  ExpectSorted<std::uint16_t>("WSIPCONVU", {0, 1, 255, 256, 32768, 65535});
  ExpectSorted<std::int8_t>("WSIPCONVC", {-128, -1, 0, 1, 127});
  ExpectSorted<std::uint8_t>("WSIPCONVV", {0, 1, 127, 128, 255});
  ExpectSorted<std::int32_t>("WSIPCONVG", {std::numeric_limits<std::int32_t>::min(), -65536, -1, 0, 1,
                                           65535, 65536, std::numeric_limits<std::int32_t>::max()});
  EXPECT_EQ(Hex(Image<std::int16_t>("WSIPCONVE", -32768)), "00 00");
  EXPECT_EQ(Hex(Image<std::int16_t>("WSIPCONVE", 32767)), "FF FF");
  // The sign bit is flipped and the bytes are written high to low: -1 is FFFF and becomes 7F FF, 1
  // is 0001 and becomes 80 01, so negatives fall below positives.
  EXPECT_EQ(Hex(Image<std::int16_t>("WSIPCONVE", -1)), "7F FF");
  EXPECT_EQ(Hex(Image<std::int16_t>("WSIPCONVE", 1)), "80 01");
  EXPECT_EQ(Hex(Image<std::int32_t>("WSIPCONVG", -1)), "7F FF FF FF");
  EXPECT_EQ(Hex(Image<std::int32_t>("WSIPCONVG", 65536)), "80 01 00 00");
}

TEST(QfKeyImage, IeeeRealsSortLikeTheirValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // The comparison is strict, so -0.0 and 0.0 need different images although they compare equal as
  // doubles.
  ExpectSorted<double>("WSIPCONVD", {-inf, -1e300, -2.5, -1.0, -1e-300, -0.0, 0.0, 1e-300, 1.0, 2.5,
                                     1e300, inf});
  ExpectSorted<float>("WSIPCONVR", {-std::numeric_limits<float>::max(), -1.5f, -1e-30f, -0.0f, 0.0f,
                                    1e-30f, 1.5f, std::numeric_limits<float>::max()});
  EXPECT_EQ(Hex(Image("WSIPCONVD", 1.0)), "BF F0 00 00 00 00 00 00");
  // A positive real gets its sign bit set, a negative one has all its bits inverted so that larger
  // magnitudes sort lower. 1.0 is 3FF0... and becomes BF F0, -1.0 is BFF0... and becomes 40 0F FF.
  EXPECT_EQ(Hex(Image("WSIPCONVD", -1.0)), "40 0F FF FF FF FF FF FF");
  EXPECT_EQ(Hex(Image("WSIPCONVD", 0.0)), "80 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(Image("WSIPCONVD", -0.0)), "7F FF FF FF FF FF FF FF");
  EXPECT_EQ(Hex(Image("WSIPCONVR", 0.0f)), "80 00 00 00");
}

// A 6-byte real: exponent byte 0 (0 = zero, bias 129), mantissa bytes 1-5
// least significant first, sign in the top bit of byte 5.
std::string Real6(double v) {
  std::string b(6, '\0');
  if (v == 0) return b;
  int exp = 0;
  double m = std::frexp(std::fabs(v), &exp);  // 0.5 <= m < 1
  // Scaling by 2^40 always sets bit 39; the mask drops that implied bit and frees its place for
  // the sign. 300.25 has m = 0.58642578125 and exp = 9, which gives 0x9620000000, then
  // 0x1620000000 after the mask: byte 5 is 0x16, or 0x96 for -300.25.
  std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(m, 40)) & ((std::uint64_t{1} << 39) - 1);
  // frexp's mantissa starts at 0.5, hence 128 here where a mantissa starting at 1 has bias 129:
  // 1.0 is 0.5 * 2^1 and gives 129. The exponent must lie within -127 to 127 to fit; 1e30 has 100
  // and gives 228.
  b[0] = static_cast<char>(exp + 128);
  for (int i = 0; i < 5; ++i) b[1 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  if (v < 0) b[5] = static_cast<char>(b[5] | 0x80);
  return b;
}

TEST(QfKeyImage, SixByteRealsAndTenByteValues) {
  std::vector<double> values = {-1e30, -300.25, -1.0, -0.5, 0.0, 0.5, 1.0, 300.25, 1e30};
  for (std::size_t i = 1; i < values.size(); ++i) {
    std::string a(6, '\0'), b(6, '\0');
    Bind("WSIPCONVP")(a.data(), Real6(values[i - 1]).data());
    Bind("WSIPCONVP")(b.data(), Real6(values[i]).data());
    EXPECT_LT(a, b) << values[i - 1] << " before " << values[i];
  }
  // Exponent 0 is zero whatever the other bytes.
  std::string junk = "\x00\x12\x34\x56\x78\xFF", out(6, '\0');
  Bind("WSIPCONVP")(out.data(), junk.data());
  EXPECT_EQ(Hex(out), "80 00 00 00 00 00");

  // 'M': a signed 80-bit integer; a negative value only loses its top bit.
  auto m = [](std::int64_t v) {
    // Filling with FF first sign-extends a negative value: the copy replaces the low eight bytes
    // and leaves the top two as the sign. It relies on a little-endian host.
    std::string b(10, v < 0 ? '\xFF' : '\0');
    std::memcpy(b.data(), &v, 8);
    std::string out(10, '\0');
    Bind("WSIPCONVM")(out.data(), b.data());
    return out;
  };
  std::vector<std::int64_t> ints = {std::numeric_limits<std::int64_t>::min(), -65536, -1, 0, 1, 65536,
                                    std::numeric_limits<std::int64_t>::max()};
  for (std::size_t i = 1; i < ints.size(); ++i) EXPECT_LT(m(ints[i - 1]), m(ints[i]));
  EXPECT_EQ(Hex(m(-1)), "7F FF FF FF FF FF FF FF FF FF");
}

TEST(QfKeyImage, ToolLettersAndTheKeyBuffer) {
  using namespace kv::qf;
  std::uint8_t out[8] = {0xAA, 0xAA}, in[8] = {5, 6};
  EXPECT_EQ(nCLE_Convertit(out, in, 'Z'), 0);
  EXPECT_EQ(out[0], 0xAA);  // an unknown letter writes nothing
  EXPECT_EQ(nCLE_Convertit(out, in, 'c'), 1);
  EXPECT_EQ(out[0], 5);
  // 'r': exponent in the last byte; 'd' likewise over 8 bytes.
  std::uint8_t zero4[4] = {1, 2, 3, 0};
  nCLE_Convertit(out, zero4, 'r');
  // The explicit length 4 is needed because the literal contains zero bytes and would otherwise
  // end after the first character.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\x80\0\0\0", 4));
  // The exponents 0x81 and 0x82 make big twice small; neg is small with the sign bit set in byte
  // 2. The expected order is neg, small, big.
  std::uint8_t small[4] = {0, 0, 0x00, 0x81}, big[4] = {0, 0, 0x00, 0x82}, neg[4] = {0, 0, 0x80, 0x81};
  std::uint8_t a[4], b[4], c[4];
  nCLE_Convertit(a, small, 'r');
  nCLE_Convertit(b, big, 'r');
  nCLE_Convertit(c, neg, 'r');
  EXPECT_LT(std::memcmp(a, b, 4), 0);
  EXPECT_LT(std::memcmp(c, a, 4), 0);
  EXPECT_EQ(cCLE_Lettre(3), 'E');
  EXPECT_EQ(cCLE_Lettre(13), '4');
  EXPECT_EQ(cCLE_Lettre(15), 'M');
  EXPECT_EQ(cCLE_Lettre(10), 'T');
  EXPECT_EQ(cCLE_Lettre(1), 0);

  // Texts sort as unsigned ANSI bytes: accented letters after z, and
  // zero-terminated texts are blank-padded to the part's size.
  std::vector<std::string> names = {"", "ZEBRE", "Zebre", "abc", "abcd", "zebre", "\xE0" "bc", "\xE9t\xE9"};
  std::vector<std::string> images;
  for (const std::string& n : names) {
    // The text starts at record[1], which the part below calls position 2: positions count from 1.
    // The copy includes the terminating zero.
    std::uint8_t record[16] = {' '};
    std::memcpy(record + 1, n.c_str(), n.size() + 1);
    // 13 bytes are a backslash, ten padded characters, a closing backslash and a zero byte.
    images.push_back(sCLE_TamponCles(record, sizeof record, {{{2, 10, 'T'}}}, 2));
    EXPECT_EQ(images.back().size(), 13u);
  }
  EXPECT_TRUE(std::is_sorted(images.begin(), images.end()));
  EXPECT_EQ(images[3], std::string("\\abc       \\", 12) + '\0');
  // Length-byte texts (languages 6, 7) and a numeric part after a text.
  std::uint8_t rec[12] = {' ', 3, 'a', 'b', 'c', 'x', 0x01, 0x00};
  // The length byte 3 selects "abc", which is padded to four characters, so the 'x' is left out.
  // The integer at position 7 is 1 stored low byte first and becomes 80 01. One backslash
  // separates the two parts.
  std::string buf = sCLE_TamponCles(rec, sizeof rec, {{{2, 4, 'T'}}, {{7, 2, 'E'}}}, 6);
  EXPECT_EQ(buf, std::string("\\abc \\\x80\x01\\\0", 10));
  EXPECT_EQ(sCLE_TamponCles(rec, sizeof rec, {{{12, 2, 'E'}}}, 2), "");  // past the record

  u16 length = 0;
  // The first digit is the number of keys, the rest their sizes. Each key costs its size without
  // the sign plus one separator, on top of two fixed bytes, as in the 13-byte buffers above.
  Qf16().WSIPLGCLE("310,-8,4;", &length);
  EXPECT_EQ(length, 2 + 11 + 9 + 5);
  Qf16().WSIPLGCLE("0", &length);
  EXPECT_EQ(length, 2);
  Qf16().WSIPLGCLE("", &length);
  EXPECT_EQ(length, 2);
  Qf16().WSIPLGCLE("9", &length);  // a count longer than the list
  EXPECT_EQ(length, 2);
}

}  // namespace
