// Library-name table: built-in names, a client's table, versions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/names.h"
#include "win/memory.h"

namespace {

// Checks how a library index turns into a name and a version string, first with no client table
// installed, then with one filled through its structs, then with one laid out as raw bytes. Each
// test installs its table with vINS_FixeTableVersions, then reads and writes through the index
// functions while also looking at the same memory directly. The installed table stays in force
// after the call, so a test that installs one sets it back to null before freeing the blocks.
TEST(Names, BuiltInNamesByIndex) {
  kv::vINS_FixeTableVersions(nullptr);
  const struct {
    std::int16_t index;
    const char* name;
  } cases[] = {{0, "KVEXE416.DLL"}, {1, "KVQF416.DLL"}, {6, "KVFIC416.DLL"}, {7, "KVEXE432.DLL"},
               {8, ""},             {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(kv::pszINS_NomDll(c.index), c.name) << c.index;
  EXPECT_STREQ(kv::pszINS_VersionDll(0), "");
  EXPECT_STREQ(kv::pszINS_FixeVersionDll(0, "4.00A"), "");
  // Without a client table there is nowhere to keep the two words, so both the write and the read
  // report false.
  EXPECT_FALSE(kv::bINS_FixeMotsTableVersions(1, 2));
  EXPECT_FALSE(kv::bINS_LitMotsTableVersions(nullptr, nullptr));
}

TEST(Names, AClientTableRenamesTheLibraries) {
  win::HGLOBAL hr = win::GlobalAlloc(win::GMEM_ZEROINIT, 5 * 22);
  win::HGLOBAL hh = win::GlobalAlloc(win::GMEM_ZEROINIT, 10);
  auto* rows = static_cast<kv::INS_LigneVersion*>(win::GlobalLock(hr));
  auto* head = static_cast<kv::INS_TableVersions*>(win::GlobalLock(hh));
  for (int i = 0; i < 5; ++i) std::snprintf(rows[i].szNom, sizeof rows[i].szNom, "LIB%d.DLL", i);
  head->lpLignes = win::FarFromPtr(rows);
  // This is the highest valid index, not a count: rows 0 to 3 answer, while row 4 is allocated and
  // named but stays out of reach.
  head->nMax = 3;
  kv::vINS_FixeTableVersions(head);

  EXPECT_STREQ(kv::pszINS_NomDll(3), "LIB3.DLL");
  EXPECT_STREQ(kv::pszINS_NomDll(4), "") << "beyond the highest valid index";
  EXPECT_STREQ(kv::pszINS_NomDll(-1), "");
  // The version is cut to eight characters, which leaves room for the zero in the nine bytes after
  // the 13-byte name.
  EXPECT_STREQ(kv::pszINS_FixeVersionDll(2, "1234567890"), "12345678");
  EXPECT_STREQ(rows[2].szVersion, "12345678");
  EXPECT_STREQ(kv::pszINS_VersionDll(2), "12345678");
  EXPECT_STREQ(kv::pszINS_FixeVersionDll(4, "x"), "");
  EXPECT_STREQ(kv::pszINS_FixeVersionDll(1, nullptr), "");

  std::uint16_t a = 0, b = 0;
  EXPECT_TRUE(kv::bINS_FixeMotsTableVersions(0x1111, 0x2222));
  EXPECT_EQ(head->wMot1, 0x1111);
  // Either output may be null, so a caller can ask for one word alone.
  EXPECT_TRUE(kv::bINS_LitMotsTableVersions(&a, nullptr));
  EXPECT_EQ(a, 0x1111);
  EXPECT_TRUE(kv::bINS_LitMotsTableVersions(nullptr, &b));
  EXPECT_EQ(b, 0x2222);

  // The table must be withdrawn before its memory goes, or later lookups would read freed rows.
  kv::vINS_FixeTableVersions(nullptr);
  win::GlobalFree(hr);
  win::GlobalFree(hh);
}

// The client's table as raw bytes: the 10-byte header and 22-byte rows,
// laid out by hand.
TEST(Names, TheClientsTableByteByByte) {
  win::HGLOBAL hr = win::GlobalAlloc(win::GMEM_ZEROINIT, 3 * 22);
  win::HGLOBAL hh = win::GlobalAlloc(win::GMEM_ZEROINIT, 10);
  auto* rows = static_cast<std::uint8_t*>(win::GlobalLock(hr));
  auto* head = static_cast<std::uint8_t*>(win::GlobalLock(hh));
  std::memcpy(rows + 22, "SECOND.DLL", 11);
  std::memcpy(rows + 22 + 13, "1.2", 4);
  const win::FARPTR first = win::FarFromPtr(rows);
  for (int i = 0; i < 4; ++i) head[i] = static_cast<std::uint8_t>(first >> (8 * i));  // offset, then selector
  head[4] = 2;  // highest valid index
  head[6] = 0x34, head[7] = 0x12, head[8] = 0x78, head[9] = 0x56;
  kv::vINS_FixeTableVersions(reinterpret_cast<kv::INS_TableVersions*>(head));

  EXPECT_STREQ(kv::pszINS_NomDll(1), "SECOND.DLL");
  EXPECT_STREQ(kv::pszINS_VersionDll(1), "1.2");
  std::uint16_t a = 0, b = 0;
  ASSERT_TRUE(kv::bINS_LitMotsTableVersions(&a, &b));
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0x5678);
  ASSERT_TRUE(kv::bINS_FixeMotsTableVersions(0xBEEF, 0xCAFE));
  // The words are stored low byte first, so 0xBEEF appears as EF BE.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 6), 4), "\xEF\xBE\xFE\xCA");
  kv::pszINS_FixeVersionDll(2, "4.00A-XYZ");
  // Row 2 starts at byte 44. Its 13 name bytes stay zero, then come eight characters of the
  // version and the closing zero: 13 + 8 + 1 = 22.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows + 44), 22), std::string(13, '\0') + "4.00A-XY" + '\0');

  kv::vINS_FixeTableVersions(nullptr);
  win::GlobalFree(hr);
  win::GlobalFree(hh);
}

}  // namespace
