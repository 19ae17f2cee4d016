/*
 * Checks a printf-like formatter against the text and length it should give. Most cases sit in
 * tables of format, arguments and wanted text, which pass through one helper that calls wvsprintf
 * and tests the returned count. Buffer limits and null pointers are tried directly on wsprintf and
 * FormatW. The last test covers FormatIsValid, which refuses formats that the formatter itself
 * would still copy through as text.
 */
#include "win/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;

namespace {

struct Case {
  const char* fmt;
  std::vector<FmtArg> args;
  std::string want;
};

// size must be at least 1: with 0 the formatter writes no NUL and strlen would run off the buffer.
std::string Fmt(const char* fmt, const std::vector<FmtArg>& args, std::size_t size = 1024) {
  // Filled with '#' rather than zeros, so that a terminator the formatter forgot is not supplied
  // by the buffer.
  std::vector<char> buf(size + 1, '#');
  int n = wvsprintf(buf.data(), size, fmt, args.data(), args.size());
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf.data()))) << fmt;
  return std::string(buf.data());
}

}  // namespace

TEST(Format, DirectivesFlagsWidthAndPrecision) {
  // The sign counts in a zero-padded width (-42 in five columns is -0042), '-' overrides '0', and
  // text is padded with spaces even after '0'. Unlike standard C, %.0d of 0 still prints a digit.
  // %c keeps the low byte, so 0x141 gives 0x41, 'A'.
  const Case cases[] = {
      {"%d|%i|%u", {42, -7, 9}, "42|-7|9"},
      {"%x %X", {0xabcd, 0xabcd}, "abcd ABCD"},
      {"%5d|%-5d|%05d|%-05d|", {42, 42, 42, 42}, "   42|42   |00042|42   |"},
      {"%05d|%5d|%-5d|", {-42, -42, -42}, "-0042|  -42|-42  |"},
      {"%.3d|%.0d|%.d|%8.3d|", {5, 0, 0, -5}, "005|0|0|    -005|"},
      {"%04x|%.4X|%2x", {0x1f, 0x1f, 0xfff}, "001f|001F|fff"},
      {"%#x|%#X|%#06x|%#d", {255, 255, 31, 5}, "0xff|0XFF|0x001f|5"},
      {"%c%c|%3c|%-3c|", {'O', 'K', 'A', 'A'}, "OK|  A|A  |"},
      {"%c", {0x141}, "A"},
      {"%s|%5s|%-5s|%.2s|%5.2s|", {"abc", "abc", "abc", "abc", "abc"},
       "abc|  abc|abc  |ab|   ab|"},
      {"%05s|%ls", {"ab", "x"}, "   ab|x"},
      {"%s", {nullptr}, "(null)"},
      {"Probl\xE8me %s", {"\xE9t\xE9"}, "Probl\xE8me \xE9t\xE9"},
      {"100%% %s=%d", {"a", 1, "extra", 2}, "100% a=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fmt, c.args), c.want) << c.fmt;
}

TEST(Format, WithoutLIntegersAreSixteenBits) {
  // Without l the low 16 bits count: 70000 - 65536 = 4464, and 32768 has just the sign bit set.
  // With l, 0x123456789 is cut to 0x23456789, which is 591751049.
  const Case cases[] = {
      {"%d", {70000}, "4464"},
      {"%d", {32768}, "-32768"},
      {"%u", {-1}, "65535"},
      {"%x", {-1}, "ffff"},
      {"%ld", {-1}, "-1"},
      {"%li", {70000}, "70000"},
      {"%lu", {-1}, "4294967295"},
      {"%lx", {0xDEADBEEFu}, "deadbeef"},
      {"%lX", {-1}, "FFFFFFFF"},
      {"%ld", {-2147483647 - 1}, "-2147483648"},
      {"%ld", {0x123456789LL}, "591751049"},  // a long is 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fmt, c.args), c.want) << c.fmt;
}

TEST(Format, UnknownDirectivesMissingArgumentsAndMismatches) {
  const Case cases[] = {
      // A character with no meaning as a directive is copied; no argument used.
      {"%q%d", {5}, "q5"},
      {"%5q|%lq|%h", {}, "q|q|h"},
      {"%*d %d", {5}, "*d 5"},
      {"%-0d", {3}, "3"},
      {"%0-5d", {3}, "-5d"},  // flags in the system's order only
      {"%5%", {}, "%"},
      {"end%", {}, "end"},
      {"end%-5", {}, "end"},
      // Missing arguments format as 0 or the empty text.
      {"[%d|%s|%c|%x]", {}, "[0|||0]"},
      {"%s %d %s", {"a"}, "a 0 "},
      // Mismatches: a number for a text is empty, a text for a number is 0.
      {"[%s|%d|%c|%5s]", {12, "12", "x", 1}, "[|0||     ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.fmt, c.args), c.want) << c.fmt;
}

TEST(Format, OutputStopsAtTheBufferOrAtTheLimit) {
  EXPECT_EQ(Fmt("%s", {"abcdefgh"}, 5), "abcd");
  EXPECT_EQ(Fmt("%d", {12345}, 4), "123");
  // The padding alone uses up the three characters that fit, so the digit is lost.
  EXPECT_EQ(Fmt("%8d", {1}, 4), "   ");
  EXPECT_EQ(Fmt("xy%s", {"z"}, 1), "");

  char untouched[2] = {'#', '#'};
  EXPECT_EQ(wsprintf(untouched, 0, "abc", {}), 0);
  EXPECT_EQ(untouched[0], '#');
  EXPECT_EQ(wsprintf(nullptr, 10, "abc", {}), 0);

  // 1,024 bytes at most, the NUL included, whatever the buffer.
  std::string big(1500, 'a');
  std::vector<char> buf(2000, '#');
  EXPECT_EQ(wsprintf(buf.data(), buf.size(), "%s", {big}), 1023);
  EXPECT_EQ(buf[1023], '\0');
  EXPECT_EQ(buf[1024], '#');
  EXPECT_EQ(wsprintf(buf.data(), buf.size(), "%2000d", {7}), 1023);
  EXPECT_EQ(std::string(buf.data()), std::string(1023, ' '));
  EXPECT_EQ(FormatW("%s%s", {big, big}).size(), 1023u);
  const std::string key = "k";
  EXPECT_EQ(FormatW("%s-%d", {key, 3}), "k-3");
  // buf still holds the spaces of the %2000d call, so the NUL found next must come from this one.
  EXPECT_EQ(wsprintf(buf.data(), buf.size(), nullptr, {1}), 0);
  EXPECT_EQ(buf[0], '\0');
}

TEST(Format, FormatIsValidAcceptsOnlyTheSystemsDirectives) {
  for (const char* ok : {"", "plain", "%d %i %u %x %X %c %s", "%ld %lu %lx %lX %li",
                         "%-#010.5lx", "%-10.5s", "%%", "100%%", "%04X"}) {
    EXPECT_TRUE(FormatIsValid(ok)) << ok;
  }
  for (const char* bad : {"%q", "%*d", "%hd", "end%", "%", "%5%", "%lq", "%0-5d", "%f"}) {
    EXPECT_FALSE(FormatIsValid(bad)) << bad;
  }
  EXPECT_FALSE(FormatIsValid(nullptr));
}
