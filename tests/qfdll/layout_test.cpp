// The bytes of the files that other programs read: the data file's header
// and records, the index header and pages (with a page scramble word) and
// the lock bytes, each checked at its offset as written out here, without
// the engine's own structures.
#include <cstring>
#include <string>

#include "suite.h"

using namespace qfsuite;

namespace {

std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  return U16(b, at) | (std::uint32_t(U16(b, at + 2)) << 16);
}

// Bytes 10 to 1023 of an index page in the clear: word i was stored as
// (word XOR W) + (507 - i).
std::string EnClair(std::string page, std::uint16_t w) {
  for (int i = 0; i < 507; ++i) {
    std::size_t at = 10 + 2 * std::size_t(i);
    std::uint16_t v = static_cast<std::uint16_t>((U16(page, at) - (507 - i)) ^ w);
    page[at] = char(v & 0xFF);
    page[at + 1] = char(v >> 8);
  }
  return page;
}

TEST(QfLayout, DataHeaderRecordsIndexHeaderAndPagesAtTheirOffsets) {
  std::string dir = Dossier("LAYOUT");
  Fichier f{Instance()};
  u16 st = 0;
  // Key 1 binary of 4 bytes, key 2 text of 10; page scramble word "AB".
  WSIPCREE(f.inst, 1, f.rec, "LAY", dir.c_str(), "FIC", kDesc, "2-4,10;AB", R, 1, 5, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(f.Ferme(), 0);

  std::string d = kvtest::ReadFile(Linux(dir + "LAY.FIC"));
  ASSERT_EQ(d.size(), std::size_t(R));
  EXPECT_EQ(d.substr(0, 15), std::string("*") + kDesc);
  EXPECT_EQ(U32(d, 15), 0u);
  EXPECT_EQ(d[19], ' ');
  EXPECT_EQ(d.substr(20, R - 22), std::string(R - 22, '-'));
  EXPECT_EQ(d.substr(R - 2), "\r\n");

  const std::uint16_t W = 'A' | ('B' << 8);
  std::string x = kvtest::ReadFile(Linux(dir + "LAY.NDX"));
  ASSERT_EQ(x.size(), 5u * 1024u);  // header, two roots, two free pages
  EXPECT_EQ(U16(x, 0), 1u);           // depths
  EXPECT_EQ(U16(x, 2), 1u);
  EXPECT_EQ(U32(x, 46), 1024u);       // roots
  EXPECT_EQ(U32(x, 50), 2048u);
  EXPECT_EQ(x.substr(54, 138 - 54), std::string(138 - 54, '\0'));
  EXPECT_EQ(std::int16_t(U16(x, 138)), -4);  // key lengths, binary negative
  EXPECT_EQ(U16(x, 140), 10u);
  EXPECT_EQ(U32(x, 184), 4096u);      // first free page
  EXPECT_EQ(U32(x, 188), 2u);         // free pages
  EXPECT_EQ(U32(x, 192), 5120u);      // end of the file
  EXPECT_EQ(x[197], ':');
  EXPECT_EQ(x[198], '\\');
  EXPECT_EQ(x[261], '@');
  EXPECT_EQ(U16(x, 262), 2u);         // keys
  EXPECT_EQ(U16(x, 264), 4u);         // record pointer size
  EXPECT_EQ(U32(x, 266), 1u);         // next record number
  EXPECT_EQ(U16(x, 270), W);
  EXPECT_EQ(U32(x, 272), 0u);
  EXPECT_EQ(U32(x, 276), 0u);
  EXPECT_EQ(U32(x, 280), 0u);
  EXPECT_EQ(U16(x, 284), 5u);         // generation
  EXPECT_EQ(U16(x, 304), 0u);         // inline list empty
  EXPECT_EQ(U32(x, 470) % 2, 0u);     // use counter even once closed
  // Roots: own offset, level 0, no entries; bytes 10 on scrambled.
  for (std::uint32_t b : {1u, 2u}) {
    std::string p = x.substr(b * 1024, 1024);
    EXPECT_EQ(U32(p, 0), b * 1024);
    EXPECT_EQ(U32(p, 4), 0u);
    EXPECT_EQ(U16(p, 8), 0u);
    EXPECT_EQ(U16(p, 10), std::uint16_t(W + 507));
    EXPECT_EQ(EnClair(p, W).substr(10), std::string(1014, '\0'));
  }
  // The free chain: 4096 -> 3072 -> end, second field -1.
  EXPECT_EQ(U32(x, 4096), 3072u);
  EXPECT_EQ(U32(x, 4096 + 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(x, 3072), 0u);
  EXPECT_EQ(U32(x, 3072 + 4), 0xFFFFFFFFu);

  // One record: its bytes at n x R, its entries at byte 11 of each root.
  WSIPOPEN(f.inst, 1, f.rec, "LAY", dir.c_str(), "FIC", kDesc, "2-4,10;AB", R, 1, 5, 0, 0, 0, &f.file, &st);
  ASSERT_EQ(st, 0);
  i32 n = 0;
  ASSERT_EQ(f.Insere(0x01020304, "NAME", &n), 0);
  ASSERT_EQ(n, 1);
  std::string rec(reinterpret_cast<const char*>(f.rec), R);
  ASSERT_EQ(f.Ferme(), 0);
  d = kvtest::ReadFile(Linux(dir + "LAY.FIC"));
  ASSERT_EQ(d.size(), 2u * R);
  EXPECT_EQ(d.substr(R), rec);
  EXPECT_EQ(d[R], ' ');
  x = kvtest::ReadFile(Linux(dir + "LAY.NDX"));
  EXPECT_EQ(U32(x, 266), 2u);
  Bytes k = Cles(0x01020304, "NAME");
  std::string p1 = EnClair(x.substr(1024, 1024), W);
  EXPECT_EQ(U16(p1, 8), 1u);
  // Stored key: the 4 bytes of the key record, the record number's low
  // byte, then the record number.
  EXPECT_EQ(p1.substr(11, 4), std::string(reinterpret_cast<const char*>(&k[1]), 4));
  EXPECT_EQ(p1[15], '\x01');
  EXPECT_EQ(U32(p1, 16), 1u);
  EXPECT_EQ(p1[20], '\0');
  std::string p2 = EnClair(x.substr(2048, 1024), W);
  EXPECT_EQ(U16(p2, 8), 1u);
  EXPECT_EQ(p2.substr(11, 10), Nom("NAME"));
  EXPECT_EQ(p2[21], '\x01');
  EXPECT_EQ(U32(p2, 22), 1u);
}

TEST(QfLayout, RecordAndExclusiveLockBytes) {
  std::string dir = Dossier("LOCKB");
  Fichier a{Instance()};
  ASSERT_EQ(a.Cree(dir, "LK"), 0);
  i32 n = 0;
  for (i32 id = 1; id <= 5; ++id) ASSERT_EQ(a.Insere(id, "L", &n), 0);
  a.Libere();
  win::HFILE h = 0;
  ASSERT_EQ(win::dos::Open((dir + "LK.FIC").c_str(), 0x42, &h), 0);
  ASSERT_EQ(a.Lit(5, 1), 0);
  EXPECT_NE(win::dos::Lock(h, 0x7FFFFFBF - 5, 1), 0);
  for (std::uint32_t other : {0x7FFFFFBFu - 4, 0x7FFFFFBFu - 6, 0x7FFFFFBFu}) {
    EXPECT_EQ(win::dos::Lock(h, other, 1), 0) << std::hex << other;
    win::dos::Unlock(h, other, 1);
  }
  u16 st = 0;
  WSIPDBLKENR(a.inst, a.file, 5);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFBF - 5, 1), 0);
  win::dos::Unlock(h, 0x7FFFFFBF - 5, 1);
  WSIPBLKFIC(a.inst, 2, a.file, &st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(win::dos::Lock(h, 0x7FFFFFFD, 1), 0);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFFC, 1), 0);  // station 2 stays free
  win::dos::Unlock(h, 0x7FFFFFFC, 1);
  WSIPBLKFIC(a.inst, 0, a.file, &st);
  EXPECT_EQ(win::dos::Lock(h, 0x7FFFFFFD, 1), 0);
  win::dos::Unlock(h, 0x7FFFFFFD, 1);
  win::dos::Close(h);
  EXPECT_EQ(a.Ferme(), 0);
}

}  // namespace
