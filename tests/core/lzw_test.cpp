// LZW packing: streams worked out by hand, the clear code of a full
// dictionary, sources that do not pack, and streams the unpacker refuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/fic.h"
#include "core/lzw.h"
#include "core/mtf.h"
#include "support.h"
#include "win/session.h"

namespace {

using namespace kv;
using Bytes = std::vector<std::uint8_t>;

// The signature takes 13 bytes, then come the unpacked size at offset 13 and the packed size at
// offset 17, both with the high byte first: 64 is written 00 00 00 40. The packed size counts the
// 21 bytes of the header too, so 19 bytes of codes give 40.
Bytes Header(std::uint32_t unpacked, std::uint32_t packed) {
  Bytes b(LZW_SIGNATURE, LZW_SIGNATURE + LZW_TAILLE_SIGNATURE);
  for (std::uint32_t v : {unpacked, packed})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
  for (std::uint8_t x : b) a.push_back(x);
  return a;
}

// 64 times 'A': codes 256 (clear), 65, 257 (AA), 258 (AAA) ... 265 (ten A),
// 264 (the nine left), then five 0, all 9 bits wide: 17 codes, 153 bits,
// of which 19 whole bytes leave the accumulator.
//   100000000 001000001 100000001 100000010 100000011 ...
//   80 10 60 30 28 1C 12 0B 06 83 C2 21 30 80 00 00 00 00 00
const Bytes kCodesA64 = {0x80, 0x10, 0x60, 0x30, 0x28, 0x1C, 0x12, 0x0B, 0x06, 0x83,
                         0xC2, 0x21, 0x30, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};

// The output buffer has 16 extra bytes filled with 0xEE. They are checked whether or not the
// stream is accepted, so a refused stream that wrote past its room is caught as well.
Bytes Unpack(const Bytes& packed, std::uint32_t room, bool* ok) {
  Bytes out(room + 16, 0xEE);
  *ok = bLZW_DecompresseMemoire(packed.data(), static_cast<std::uint32_t>(packed.size()), out.data(), room);
  for (std::size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the room at " << i;
  out.resize(room);
  return out;
}

// The strings coded grow by one letter each time: 1 + 2 + ... + 10 is 55, and the last code adds
// the 9 that remain, 64 in all.
TEST(Lzw, HandComputedStream) {
  std::string a64(64, 'A');
  Bytes packed;
  ASSERT_TRUE(bLZW_CompresseMemoire(a64.data(), 64, packed));
  EXPECT_EQ(packed, Cat(Header(64, 40), kCodesA64));
  bool ok;
  EXPECT_EQ(Unpack(packed, 64, &ok), Bytes(64, 'A'));
  EXPECT_TRUE(ok);
  EXPECT_EQ(lLZW_TailleOriginaleMemoire(packed.data(), 40), 64);
}

// When 259 is read, only 257 (AB) and 258 (BA) are defined. The unpacker must build it from the
// previous string and that string's first letter, AB + A. The output is A, B, AB, ABA, 7 bytes,
// and the zero bits after it add nothing.
TEST(Lzw, UnpacksACodeNotYetInTheTable) {
  // "ABABABA": 256, 65, 66, 257 (AB), 259 (the code being defined: ABA).
  //   100000000 001000001 001000010 100000001 100000011 000000000
  //   80 10 48 50 18 18 00
  Bytes codes = {0x80, 0x10, 0x48, 0x50, 0x18, 0x18, 0x00};
  bool ok;
  Bytes out = Unpack(Cat(Header(7, 21 + 7), codes), 7, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(out.begin(), out.end()), "ABABABA");
}

// Walks the code widths of a stream as the unpacker schedules them; the
// widths at which each clear code was read.
std::vector<int> ClearWidths(const Bytes& packed, std::vector<int>* afterClear) {
  std::vector<int> clears;
  std::size_t bit = 8 * LZW_TETE, end = 8 * packed.size();
  // Numbering restarts at 257 and not 256, because the first code after a clear is a lone byte
  // that adds no entry.
  int width = 9, next = 257;
  unsigned limit = 512;
  bool literal = false;
  // Fewer bits than a whole code at the end are padding and are left unread.
  while (bit + width <= end) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code = (code << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1);
    if (code == 256) {
      clears.push_back(width);
      width = 9, next = 257, limit = 512, literal = true;
      continue;
    }
    if (literal) {
      afterClear->push_back(code);
      literal = false;
      continue;
    }
    // Each code after the literal defines one entry. The width goes from 9 to 10 when next reaches
    // 512, which takes 255 codes, and so on up to 14 bits. From there next climbs to 16384 and
    // stays until a clear code is read.
    if (next < 16384 && ++next == static_cast<int>(limit) && width < 14) ++width, limit <<= 1;
  }
  return clears;
}

TEST(Lzw, FullDictionaryWritesTheClearCodeAt14Bits) {
  std::mt19937 rng(7);
  // Four letters in random order repeat enough to pack, yet keep making new strings, so 300000 of
  // them fill the dictionary more than once. The fixed seed makes the stream the same at each run.
  std::string src(300000, 0);
  for (char& c : src) c = "ACGT"[rng() % 4];
  Bytes packed;
  ASSERT_TRUE(bLZW_CompresseMemoire(src.data(), static_cast<std::uint32_t>(src.size()), packed));
  std::vector<int> literals;
  std::vector<int> clears = ClearWidths(packed, &literals);
  ASSERT_GE(clears.size(), 3u);
  EXPECT_EQ(clears[0], 9) << "the stream begins with the clear code";
  for (std::size_t i = 1; i < clears.size(); ++i) EXPECT_EQ(clears[i], 14);
  for (int c : literals) EXPECT_LT(c, 256) << "9-bit literal after each clear";
  bool ok;
  Bytes out = Unpack(packed, static_cast<std::uint32_t>(src.size()), &ok);
  EXPECT_TRUE(ok);
  // Compared inside EXPECT_TRUE so that a failure does not print both 300000-byte strings.
  EXPECT_TRUE(std::string(out.begin(), out.end()) == src);
}

TEST(Lzw, SourcesThatDoNotPack) {
  std::mt19937 rng(3);
  std::string noise(4096, 0);
  for (char& c : noise) c = static_cast<char>(rng());
  Bytes packed;
  EXPECT_FALSE(bLZW_CompresseMemoire(noise.data(), 4096, packed));
  EXPECT_FALSE(bLZW_CompresseMemoire("", 0, packed));
  EXPECT_FALSE(bLZW_CompresseMemoire("AAAAAAAAAA", 10, packed)) << "the header alone is larger";
}

TEST(Lzw, RefusedStreams) {
  Bytes good = Cat(Header(64, 40), kCodesA64);
  // Returns the good stream with some bytes replaced from a given offset; the original is left
  // intact for the next case.
  auto with = [&](std::size_t at, Bytes b) {
    Bytes s = good;
    for (std::size_t i = 0; i < b.size(); ++i) s[at + i] = b[i];
    return s;
  };
  // In the size cases, the good codes produce 1, 3, 6, then 10 bytes, so an announced size of 8 is
  // passed in the middle of a string. A packed size of 25 leaves 4 bytes of codes, three whole
  // codes worth only 3 bytes out of 64. A size of 20 is less than the header itself.
  struct Case {
    const char* what;
    Bytes stream;
    std::uint32_t room;
  } cases[] = {
      {"signature", with(0, {'X'}), 64},
      {"code beyond the table", Cat(Header(10, 21 + 4), {0x80, 0x10, 0x65, 0x80}), 10},  // 256 65 300
      {"first code after clear not a byte", Cat(Header(10, 21 + 3), {0x80, 0x40, 0x40}), 10},   // 256 257
      {"output past the announced size", with(13, {0, 0, 0, 8}), 64},
      {"announced size beyond the room", good, 63},
      {"stream cut short", Bytes(good.begin(), good.begin() + 25), 64},
      {"packed size cuts the codes", with(17, {0, 0, 0, 25}), 64},
      {"packed size inside the header", with(17, {0, 0, 0, 20}), 64},
  };
  for (const Case& c : cases) {
    bool ok = true;
    Unpack(c.stream, c.room, &ok);
    EXPECT_FALSE(ok) << c.what;
  }
}

TEST(Lzw, Files) {
  // The session and the file layer must be set up before any file call, and the file layer is shut
  // down at the end of the test.
  kvtest::FreshSession();
  bMTF_InitFichiers("KVEXE416");
  std::string src;
  for (int i = 0; i < 2000; ++i) src += "ligne " + std::to_string(i % 37) + "\r\n";
  FIC_Handle h = FIC_AUCUN;
  ASSERT_TRUE(bFIC_CreeFichier("C:\\P.LZW", &h, FIC_AUCUN));
  ASSERT_TRUE(bLZW_Compresse(src.data(), h, static_cast<std::uint32_t>(src.size())));
  ASSERT_TRUE(bFIC_FermeFic(h));
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\P.LZW", &h, FIC_AUCUN));
  // The size is asked for on the handle that is unpacked next, so the query must not leave the
  // file in a place where unpacking fails.
  EXPECT_EQ(lLZW_TailleOriginale(h), static_cast<std::int32_t>(src.size()));
  std::string out(src.size(), 0);
  EXPECT_TRUE(bLZW_Decompresse(out.data(), static_cast<std::uint32_t>(out.size()), h));
  EXPECT_EQ(out, src);
  bFIC_FermeFic(h);

  std::mt19937 rng(5);
  std::string noise(10000, 0);
  for (char& c : noise) c = static_cast<char>(rng());
  ASSERT_TRUE(bFIC_CreeFichier("C:\\N.LZW", &h, FIC_AUCUN));
  EXPECT_FALSE(bLZW_Compresse(noise.data(), h, 10000));
  bFIC_FermeFic(h);
  // Read outside the runtime, so the check sees what really reached the disk. The handle has to be
  // closed first.
  std::string written = kvtest::ReadFile(win::session::Root() + "/drive_c/N.LZW");
  EXPECT_NE(written.substr(0, 13), std::string(LZW_SIGNATURE)) << "no header for a failed packing";
  ASSERT_TRUE(bFIC_OuvreFicLect("C:\\N.LZW", &h, FIC_AUCUN));
  EXPECT_EQ(lLZW_TailleOriginale(h), -1);
  bFIC_FermeFic(h);
  vMTF_FinFichiers();
}

}  // namespace
