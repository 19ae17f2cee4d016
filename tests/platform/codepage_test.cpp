#include "win/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

using namespace win;

namespace {

// The C library's own tables serve as the reference: the code point of each
// byte 0x80-0xFF of a code page (characters it does not define are absent).
std::map<int, char32_t> Reference(const char* charset) {
  std::map<int, char32_t> map;
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return map;
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* ip = &in;
    char* op = reinterpret_cast<char*>(&out);
    std::size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0) map[b] = out;
  }
  iconv_close(cd);
  return map;
}

BYTE ToOem(int c) {
  char in[2] = {static_cast<char>(c), 0}, out[2];
  AnsiToOem(in, out);
  return static_cast<BYTE>(out[0]);
}

BYTE ToAnsi(int c) {
  char in[2] = {static_cast<char>(c), 0}, out[2];
  OemToAnsi(in, out);
  return static_cast<BYTE>(out[0]);
}

std::string Utf8(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

}  // namespace

TEST(CodePage, EveryCharacterOfBothSetsMapsExactlyBothWays) {
  auto ansi = Reference("CP1252");
  auto oem = Reference("IBM850");
  if (ansi.size() < 100 || oem.size() != 128) GTEST_SKIP() << "no code page tables in iconv";
  std::map<char32_t, int> oemOf;
  for (auto [b, u] : oem) oemOf[u] = b;
  int shared = 0;
  for (auto [a, u] : ansi) {
    auto o = oemOf.find(u);
    if (o == oemOf.end()) continue;
    ++shared;
    EXPECT_EQ(ToOem(a), o->second) << std::hex << a;
    EXPECT_EQ(ToAnsi(o->second), a) << std::hex << o->second;
  }
  EXPECT_EQ(shared, 97);  // the 96 of Latin-1 and the florin sign
  for (int c = 1; c < 0x80; ++c) {
    EXPECT_EQ(ToOem(c), c);
    EXPECT_EQ(ToAnsi(c), c);
  }
  // The edges' table agrees with the reference for every defined byte.
  for (auto [a, u] : ansi) EXPECT_EQ(AnsiToUtf8(std::string(1, static_cast<char>(a))), Utf8(u));
}

TEST(CodePage, CharactersOfOneSetOnlyTakeTheirLookAlike) {
  const std::pair<int, char> toOem[] = {
      {0x80, 'E'}, {0x82, ','}, {0x84, '"'}, {0x85, '.'}, {0x8A, 'S'}, {0x8C, 'O'},
      {0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'}, {0x96, '-'}, {0x97, '-'},
      {0x99, 'T'}, {0x9F, 'Y'}, {0x81, '?'}, {0x8D, '?'}, {0x9D, '?'},
  };
  for (auto [a, o] : toOem) EXPECT_EQ(ToOem(a), static_cast<BYTE>(o)) << std::hex << a;
  EXPECT_EQ(ToOem(0x95), 0xFA);  // the bullet to the middle dot
  const std::pair<int, char> toAnsi[] = {
      {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'}, {0xDA, '+'}, {0xC5, '+'},
      {0xCE, '+'}, {0xB0, '#'}, {0xDB, '#'}, {0xD5, 'i'}, {0xF2, '_'},
  };
  for (auto [o, a] : toAnsi) EXPECT_EQ(ToAnsi(o), static_cast<BYTE>(a)) << std::hex << o;
}

TEST(CodePage, TextAndBufferFormsInPlace) {
  char text[] = "Caf\xE9 \x93ok\x94";
  AnsiToOem(text, text);
  EXPECT_STREQ(text, "Caf\x82 \"ok\"");
  OemToAnsi(text, text);
  EXPECT_STREQ(text, "Caf\xE9 \"ok\"");

  char buf[] = {'\xE9', '\0', '\xE8', '\xC9'};
  AnsiToOemBuff(buf, buf, 3);  // goes past the NUL, stops at the count
  EXPECT_EQ(std::string(buf, 4), std::string("\x82\0\x8A\xC9", 4));
  OemToAnsiBuff(buf, buf, 4);
  EXPECT_EQ(std::string(buf, 4), std::string("\xE9\0\xE8+", 4));
}

TEST(CodePage, UpperAndLowerFollowTheAnsiTable) {
  std::map<int, int> upper;
  for (int c = 'a'; c <= 'z'; ++c) upper[c] = c - 32;
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) upper[c] = c - 32;
  }
  upper[0x9A] = 0x8A, upper[0x9C] = 0x8C, upper[0x9E] = 0x8E, upper[0xFF] = 0x9F;
  std::map<int, int> lower;
  for (auto [l, u] : upper) lower[u] = l;
  for (int c = 0; c < 256; ++c) {
    int u = upper.count(c) ? upper[c] : c;
    int l = lower.count(c) ? lower[c] : c;
    EXPECT_EQ(AnsiUpperChar(static_cast<BYTE>(c)), u) << std::hex << c;
    EXPECT_EQ(AnsiLowerChar(static_cast<BYTE>(c)), l) << std::hex << c;
    EXPECT_EQ(IsCharUpper(static_cast<char>(c)) != 0, lower.count(c) == 1) << std::hex << c;
  }
  char text[] = "\xE9t\xE9 \xDF\xB5 \xFF\x9C x\xF7y";
  EXPECT_EQ(AnsiUpper(text), text);
  EXPECT_STREQ(text, "\xC9T\xC9 \xDF\xB5 \x9F\x8C X\xF7Y");
  EXPECT_STREQ(AnsiLower(text), "\xE9t\xE9 \xDF\xB5 \xFF\x9C x\xF7y");
  char buf[] = "abc";
  EXPECT_EQ(AnsiUpperBuff(buf, 2), 2);
  EXPECT_STREQ(buf, "ABc");
  EXPECT_EQ(AnsiLowerBuff(buf, 3), 3);
  EXPECT_STREQ(buf, "abc");
}

TEST(CodePage, CharacterClasses) {
  for (char c : {'a', 'Z', '\xE9', '\xC9', '\xDF', '\xB5', '\x8A', '\xFF', '\xAA'}) {
    EXPECT_TRUE(IsCharAlpha(c)) << int(static_cast<BYTE>(c));
    EXPECT_TRUE(IsCharAlphaNumeric(c));
  }
  for (char c : {'1', ' ', '\xD7', '\xF7', '\xB2', '_', '\x80'}) {
    EXPECT_FALSE(IsCharAlpha(c)) << int(static_cast<BYTE>(c));
  }
  EXPECT_TRUE(IsCharAlphaNumeric('7'));
  EXPECT_FALSE(IsCharAlphaNumeric('-'));
  EXPECT_TRUE(IsCharLower('\xDF'));
  EXPECT_FALSE(IsCharUpper('\xDF'));
  EXPECT_TRUE(IsCharLower('\xE9'));
  EXPECT_FALSE(IsCharLower('\xC9'));
  EXPECT_FALSE(IsCharLower('1'));
}

TEST(CodePage, Utf8Edges) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);

  EXPECT_EQ(AnsiToUtf8("\x80\x81\xE9"), "\xE2\x82\xAC\xC2\x81\xC3\xA9");
  EXPECT_EQ(AnsiToUtf8("\x9F\x8D"), "\xC5\xB8\xC2\x8D");
  const std::pair<const char*, const char*> cases[] = {
      {"\xC5\x92\xE2\x84\xA2", "\x8C\x99"},           // two characters of the 0x80 row
      {"\xC2\x80", "?"},                              // U+0080: not in the set
      {"\xE6\x97\xA5!", "?!"},                        // a CJK character
      {"\xF0\x9F\x98\x80", "?"},                      // outside the BMP
      {"\x80", "?"},                                  // a lone continuation byte
      {"a\xC3", "a?"},                                // cut at the end
      {"\xC3(", "?("},                                // lead without continuation
      {"\xC0\xAF", "??"},                             // overlong
      {"\xED\xA0\x80", "???"},                        // a surrogate
      {"\xF5\x80\x80\x80", "????"},                   // beyond U+10FFFF
      {"\xE2\x82", "??"},                             // cut three-byte form
  };
  for (auto [in, want] : cases) EXPECT_EQ(Utf8ToAnsi(in), want) << in;
  EXPECT_EQ(Utf8ToAnsi(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}
