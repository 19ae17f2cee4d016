// Data and memo files through the driver's entries: creation, records,
// deletion marks, memos, and damaged files refused.
#include <random>

#include "xbtest.h"

namespace {

using xbtest::Field;

class XbDbf : public xbtest::Xb {
 protected:
  // A file of every field type, with its memo file.
  void MakeClients() {
    // A record takes 1 + 20 + 10 + 8 + 1 + 10 = 50 bytes: the deletion mark, then the fields,
    // where a date has 8 characters, a logical 1 and a memo number 10.
    KVDB_FIELD f[] = {Field("NOM", 'C', 20), Field("SOLDE", 'N', 10, 2), Field("NE", 'D'),
                      Field("ACTIF", 'L'), Field("NOTE", 'M')};
    // The last argument allows an existing file to be replaced; with 0 the call refuses, as the
    // creation test shows.
    ASSERT_EQ(SCDDCREATE(Dos("CLIENTS.DBF").c_str(), 5, f, 1), 0);
    ASSERT_EQ(SCDTCREATE(Dos("CLIENTS.DBT").c_str()), 0);
  }
};

TEST_F(XbDbf, CreatedFileHasTheDbaseLayout) {
  MakeClients();
  std::string b = kvtest::ReadFile(Linux("CLIENTS.DBF"));
  // The 32-byte head, five descriptors of 32 bytes, the terminator 0x0D and the end mark 0x1A: 194
  // bytes with no records.
  ASSERT_EQ(b.size(), 32u + 5 * 32 + 1 + 1);
  EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x83);  // with a memo file
  // Little-endian 16-bit read. The casts matter: the header size 193 is stored as C1 00, and a
  // signed char would make C1 negative.
  auto u16 = [&b](std::size_t at) { return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8; };
  EXPECT_EQ(u16(8), 32 + 5 * 32 + 1);  // header size
  EXPECT_EQ(u16(10), 1 + 20 + 10 + 8 + 1 + 10);
  EXPECT_EQ(b.substr(32, 3), "NOM");
  // In a descriptor the name is at 0, the type at 11, the length at 16 and the decimals at 17. The
  // first descriptor starts at 32 and SOLDE's at 64.
  EXPECT_EQ(b[32 + 11], 'C');
  EXPECT_EQ(b[32 + 32 + 16], 10);  // SOLDE length
  EXPECT_EQ(b[32 + 32 + 17], 2);   // and decimals
  EXPECT_EQ(b[32 + 5 * 32], 0x0D);
  EXPECT_EQ(b.back(), 0x1A);
  std::string m = kvtest::ReadFile(Linux("CLIENTS.DBT"));
  ASSERT_EQ(m.size(), 512u);
  // Block 0 is the memo file's header, so the first memo will go to block 1.
  EXPECT_EQ(m[0], 1);  // the next free block
}

TEST_F(XbDbf, CreationRefusesBadDescriptions) {
  // Several cases sit just past a limit: 255 for 254, 21 digits for 20, an 11-character name for
  // 10. With 5 wide and 4 decimals, the point takes the last place and no digit fits before it.
  struct Case {
    const char* what;
    KVDB_FIELD f;
  } cases[] = {{"C longer than 254", Field("A", 'C', 255)},
               {"N of 21 digits", Field("A", 'N', 21)},
               {"decimals that leave no room", Field("A", 'N', 5, 4)},
               {"unknown type", Field("A", 'X', 5)},
               {"empty name", Field("", 'C', 5)},
               {"name of 11 characters", Field("ABCDEFGHIJK", 'C', 5)}};
  for (const Case& c : cases) EXPECT_EQ(SCDDCREATE(Dos("BAD.DBF").c_str(), 1, &c.f, 1), KVDB_ERR_ARG) << c.what;
  // Field names are compared without regard to case, so "A" and "a" are duplicates.
  KVDB_FIELD twice[] = {Field("A", 'C', 5), Field("a", 'N', 3)};
  EXPECT_EQ(SCDDCREATE(Dos("BAD.DBF").c_str(), 2, twice, 1), KVDB_ERR_ARG);
  KVDB_FIELD one = Field("A", 'C', 5);
  ASSERT_EQ(SCDDCREATE(Dos("ONE.DBF").c_str(), 1, &one, 1), 0);
  EXPECT_EQ(SCDDCREATE(Dos("ONE.DBF").c_str(), 1, &one, 0), KVDB_ERR_NOFILE);  // exists, no replace
  // SCECODE reads the last error and leaves it. SCESCODE(0) returns it while setting 0, which is
  // why the next SCECODE gives 0.
  EXPECT_EQ(SCECODE(), KVDB_ERR_NOFILE);
  EXPECT_EQ(SCESCODE(0), KVDB_ERR_NOFILE);
  EXPECT_EQ(SCECODE(), 0);
}

TEST_F(XbDbf, RecordsAppendOverwriteDeleteAndCount) {
  MakeClients();
  std::int16_t h = Open("CLIENTS.DBF");
  KVDB_DINFO info{};
  ASSERT_EQ(SCDDRINFOH(h, &info), 0);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(info.fields, 5);
  EXPECT_EQ(info.memo, 1);
  EXPECT_EQ(Append(h, {{"NOM", "DUPONT"}, {"SOLDE", "    125.50"}, {"NE", "19700412"}, {"ACTIF", "T"}}), 1);
  EXPECT_EQ(Append(h, {{"NOM", "MARTIN"}}), 2);
  std::int32_t n = 0;
  ASSERT_EQ(SCDDSIZE(h, &n), 0);
  EXPECT_EQ(n, 2);
  // Overwrite record 1; an append gives its number whatever the cell held;
  // no overwrite past the end.
  ASSERT_EQ(SCDDRGET(h, 1), 0);
  // The record is read first so that the buffer holds its other fields; setting NOM alone then
  // keeps the balance and date, as the bytes on disk confirm below.
  Set(h, "NOM", "DURAND");
  std::int32_t rec = 1;
  ASSERT_EQ(SCDDRPUT(h, &rec, KVDB_OVERWRITE), 0);
  ASSERT_EQ(SCDDRGET(h, 2), 0);
  // The flag 0 asks for an append: the buffer, still MARTIN's, becomes record 3, and rec goes from
  // 2 to 3.
  rec = 2;
  EXPECT_EQ(SCDDRPUT(h, &rec, 0), 0);
  EXPECT_EQ(rec, 3);
  rec = 9;
  EXPECT_EQ(SCDDRPUT(h, &rec, KVDB_OVERWRITE), KVDB_ERR_ARG);
  rec = 0;
  EXPECT_EQ(SCDDRPUT(h, &rec, KVDB_OVERWRITE), KVDB_ERR_ARG);
  // Deleted records read with their mark.
  ASSERT_EQ(SCDDRDEL(h, 2), 0);
  // The deletion code is a state and not a failure: the record has been loaded, and its fields can
  // be read as usual.
  EXPECT_EQ(SCDDRGET(h, 2), KVDB_DELETED);
  EXPECT_EQ(SCDDRSTAT(h), KVDB_DELETED);
  EXPECT_EQ(Get(h, "NOM").substr(0, 6), "MARTIN");
  ASSERT_EQ(SCDDRUNDEL(h, 2), 0);
  EXPECT_EQ(SCDDRGET(h, 2), 0);
  EXPECT_EQ(SCDDRSTAT(h), 0);
  EXPECT_EQ(SCDDRGET(h, 0), KVDB_ERR_ARG);
  // Three records exist, so 1 to 3 are valid; 0 and 4 lie just outside.
  EXPECT_EQ(SCDDRGET(h, 4), KVDB_ERR_ARG);
  ASSERT_EQ(SCDDCLOSE(h), 0);
  // On disk: the count, the records in place, the end mark after the last.
  std::string b = kvtest::ReadFile(Linux("CLIENTS.DBF"));
  // Header 193 and record size 50, so the file has 193 + 150 + 1 = 344 bytes.
  std::size_t head = 32 + 5 * 32 + 1, size = 50;
  EXPECT_EQ(b[4], 3);
  ASSERT_EQ(b.size(), head + 3 * size + 1);
  // The leading space is the deletion mark of a live record.
  EXPECT_EQ(b.substr(head, 7), " DURAND");
  // SOLDE starts after the mark and the 20 characters of NOM, at 21.
  EXPECT_EQ(b.substr(head + 21, 10), "    125.50");
  EXPECT_EQ(b.back(), 0x1A);
  h = Open("CLIENTS.DBF");
  ASSERT_EQ(SCDDRGET(h, 1), 0);
  EXPECT_EQ(Get(h, "NE"), "19700412");
  EXPECT_EQ(SCDDCLOSE(h), 0);
  EXPECT_EQ(SCDDCLOSE(h), KVDB_ERR_HANDLE);
}

TEST_F(XbDbf, MemosWriteReadAndRewrite) {
  MakeClients();
  std::int16_t h = Open("CLIENTS.DBF"), m = 0;
  ASSERT_EQ(SCDTOPENX(&m, Dos("CLIENTS.DBT").c_str(), 1), 0);
  std::string longText(1500, 'x');
  std::int32_t b1 = 0, b2 = 0;
  ASSERT_EQ(SCDTRPUT(m, &b1, "Premier m\xE9mo", 0), 0);
  ASSERT_EQ(SCDTRPUT(m, &b2, longText.c_str(), 0), 0);
  EXPECT_EQ(b1, 1);
  EXPECT_EQ(b2, 2);  // 1500 bytes + end marks take blocks 2..4
  Blank(h);
  ASSERT_EQ(SCDDFPUT(h, 5, b2), 0);
  // A block number is kept as text, right-aligned over the ten characters of the memo field.
  EXPECT_EQ(Get(h, "NOTE"), "         2");
  EXPECT_EQ(SCDDFPUT(h, 1, b2), KVDB_ERR_ARG);  // not a memo field
  std::int32_t got = -1;
  ASSERT_EQ(SCDDFGET(h, 5, &got), 0);
  EXPECT_EQ(got, 2);
  char* text = nullptr;
  ASSERT_EQ(SCDTRGETH(m, b2, &text), 0);
  EXPECT_EQ(std::string(text), longText);
  // The driver allocates the text it returns, and the caller must give it back with _SCMFREE.
  _SCMFREE(text);
  // A shorter text stays in place; a longer one moves to new blocks.
  std::int32_t again = b1;
  ASSERT_EQ(SCDTRPUT(m, &again, "court", KVDB_OVERWRITE), 0);
  EXPECT_EQ(again, b1);
  again = b1;
  // The single block at b1 cannot hold 1502 bytes, so the text goes to block 5, the first free
  // one. Whoever holds the old number must store the new one, since block 1 still reads "court".
  ASSERT_EQ(SCDTRPUT(m, &again, longText.c_str(), KVDB_OVERWRITE), 0);
  EXPECT_EQ(again, 5);
  ASSERT_EQ(SCDTRGETH(m, b1, &text), 0);
  EXPECT_EQ(std::string(text), "court");
  _SCMFREE(text);
  EXPECT_EQ(SCDTRGETH(m, 99, &text), KVDB_ERR_ARG);
  // A failed read clears the pointer, which until now held the address of the text already freed.
  EXPECT_EQ(text, nullptr);
  // A memo in the dBASE IV form (a length header) is not taken for text.
  std::string withIv = kvtest::ReadFile(Linux("CLIENTS.DBT"));
  // Blocks 0 to 7 are in use, so the appended block is number 8.
  std::int32_t iv = static_cast<std::int32_t>(withIv.size() / 512);
  // The length field is 13: 8 bytes of header and 5 of "hello". The explicit size is needed
  // because the literal contains zeros.
  std::string block("\xFF\xFF\x08\x00\x0D\x00\x00\x00hello", 13);
  block.resize(512, '\0');
  ASSERT_TRUE(kvtest::WriteFile(Linux("CLIENTS.DBT"), withIv + block));
  EXPECT_EQ(SCDTRGETH(m, iv, &text), KVDB_ERR_UNSUPPORTED);
  // The foreign block is removed so that the size and next-block checks below see just what the
  // driver wrote.
  ASSERT_TRUE(kvtest::WriteFile(Linux("CLIENTS.DBT"), withIv));
  std::string dbt = kvtest::ReadFile(Linux("CLIENTS.DBT"));
  // The header, one block for "court", then three for each of the two long texts: 1 + 1 + 3 + 3 =
  // 8.
  EXPECT_EQ(dbt.size(), 8u * 512);
  EXPECT_EQ(dbt[0], 8);  // next free block
  EXPECT_EQ(dbt.substr(512, 7), "court\x1A\x1A");
}

// Files that are not data files, or are cut or inconsistent, are refused.
TEST_F(XbDbf, DamagedFilesAreRefused) {
  // The good file has a 97-byte header (32 + 2 * 32 + 1), two records of 14 and an end mark: 126
  // bytes. Cutting 10 leaves 116, short of the 125 that the records need.
  KVDB_FIELD f[] = {Field("NOM", 'C', 10), Field("AGE", 'N', 3)};
  ASSERT_EQ(SCDDCREATE(Dos("GOOD.DBF").c_str(), 2, f, 1), 0);
  std::int16_t h = Open("GOOD.DBF");
  Append(h, {{"NOM", "A"}, {"AGE", " 12"}});
  Append(h, {{"NOM", "B"}, {"AGE", " 13"}});
  SCDDCLOSE(h);
  const std::string good = kvtest::ReadFile(Linux("GOOD.DBF"));
  struct Case {
    const char* what;
    std::size_t at;  // byte changed, or the size to cut at when cut
    char value;
    bool cut;
  } cases[] = {
      {"empty file", 0, 0, true},
      {"header cut", 20, 0, true},
      {"records cut", good.size() - 10, 0, true},
      {"unknown version", 0, 0x42, false},
      {"count past the end", 4, 9, false},
      {"record size off", 10, 30, false},
      {"header size past the end", 9, 0x70, false},
      {"unknown field type", 32 + 11, 'Q', false},
      {"zero field length", 32 + 16, 0, false},
      {"no field terminator", 32 + 64, 'X', false},
  };
  for (const Case& c : cases) {
    // Each case starts from the good bytes, so one fault at a time is responsible for the refusal.
    std::string bad = good;
    if (c.cut)
      bad.resize(c.at);
    else
      bad[c.at] = c.value;
    ASSERT_TRUE(kvtest::WriteFile(Linux("BAD.DBF"), bad));
    std::int16_t hb = 0;
    EXPECT_EQ(SCDDOPENX(&hb, Dos("BAD.DBF").c_str(), 1), KVDB_ERR_DAMAGED) << c.what;
    // A refused open leaves the handle at 0, so there is nothing to close.
    EXPECT_EQ(hb, 0) << c.what;
  }
  std::int16_t hb = 0;
  EXPECT_EQ(SCDDOPENX(&hb, Dos("NONE.DBF").c_str(), 1), KVDB_ERR_NOFILE);
  EXPECT_EQ(SCDDOPENX(&hb, Dos("GOOD.DBF").c_str(), 0), KVDB_ERR_ARG);  // no variant
  // A memo field pointing into nowhere, and a memo file cut short.
  ASSERT_TRUE(kvtest::WriteFile(Linux("CUT.DBT"), std::string(100, '\0')));
  std::int16_t m = 0;
  // 100 bytes do not even fill the header block of 512.
  EXPECT_EQ(SCDTOPENX(&m, Dos("CUT.DBT").c_str(), 1), KVDB_ERR_DAMAGED);
}

// Random damage to a data file and its memo file: opening answers a code,
// and what opens is read through, memos included, without fault.
TEST_F(XbDbf, RandomDamageIsHandled) {
  MakeClients();
  std::int16_t h = Open("CLIENTS.DBF"), m = 0;
  ASSERT_EQ(SCDTOPENX(&m, Dos("CLIENTS.DBT").c_str(), 1), 0);
  // The memos have 1, 301, 601, 901 and 1201 characters, so with their end marks they take one to
  // three blocks, and the damage can fall inside a chain of blocks.
  for (int i = 0; i < 5; ++i) {
    std::int32_t block = 0;
    ASSERT_EQ(SCDTRPUT(m, &block, std::string(static_cast<std::size_t>(300 * i + 1), 'a' + i).c_str(), 0), 0);
    Blank(h);
    Set(h, "NOM", "N" + std::to_string(i));
    ASSERT_EQ(SCDDFPUT(h, 5, block), 0);
    std::int32_t rec = 0;
    ASSERT_EQ(SCDDRPUT(h, &rec, 0), 0);
  }
  SCDDCLOSE(h);
  SCDTCLOSE(m);
  const std::string dbf = kvtest::ReadFile(Linux("CLIENTS.DBF")), dbt = kvtest::ReadFile(Linux("CLIENTS.DBT"));
  // The seed is fixed and the generator's sequence is set by the standard, so a failing round can
  // be repeated.
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::string bad = dbf, badMemo = dbt;
    // One to four bytes are changed, each in either file at random; both files can be hit in one
    // round.
    for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
      std::string& target = rng() % 2 ? bad : badMemo;
      target[rng() % target.size()] = static_cast<char>(rng());
    }
    ASSERT_TRUE(kvtest::WriteFile(Linux("BAD.DBF"), bad));
    ASSERT_TRUE(kvtest::WriteFile(Linux("BAD.DBT"), badMemo));
    std::int16_t hb = 0, mb = 0;
    if (SCDDOPENX(&hb, Dos("BAD.DBF").c_str(), 1) != 0) continue;
    // The memo file may be refused while the data file opens; the records are then read without
    // memos.
    bool memo = SCDTOPENX(&mb, Dos("BAD.DBT").c_str(), 1) == 0;
    KVDB_DINFO info{};
    ASSERT_EQ(SCDDRINFOH(hb, &info), 0);
    // A count beyond the file's end is refused at opening, which bounds this loop even when the
    // header was hit.
    for (std::int32_t r = 1; r <= info.count; ++r) {
      if (SCDDRGET(hb, r) < 0) continue;
      for (std::int16_t f = 1; f <= info.fields; ++f) {
        std::int32_t block = 0;
        char* text = nullptr;
        // The order of the tests matters: a field that gives no block number stops here, 0 means
        // no memo, and only a successful read leaves a text to free.
        if (memo && SCDDFGET(hb, f, &block) == 0 && block && SCDTRGETH(mb, block, &text) == 0) _SCMFREE(text);
      }
    }
    // Handles are limited in number, so each round gives back its own.
    SCDDCLOSE(hb);
    if (memo) SCDTCLOSE(mb);
  }
}

TEST_F(XbDbf, HandlesRunOutAndComeBack) {
  KVDB_FIELD f = Field("A", 'C', 1);
  ASSERT_EQ(SCDDCREATE(Dos("T.DBF").c_str(), 1, &f, 1), 0);
  // The driver is ended first so that SCDINIT can set a table of 100 handles from scratch.
  SCDTERM();
  ASSERT_EQ(SCDINIT(100, 0), 0);
  std::vector<std::int16_t> hs;
  std::int16_t h = 0;
  while (SCDDOPENX(&h, Dos("T.DBF").c_str(), 1) == 0) hs.push_back(h);
  // The loop stops at the 101st open, which fails for lack of a free handle and not because of the
  // file.
  EXPECT_EQ(hs.size(), 100u);
  EXPECT_EQ(SCECODE(), KVDB_ERR_MEMORY);
  ASSERT_EQ(SCDDCLOSE(hs[10]), 0);
  ASSERT_EQ(SCDDOPENX(&h, Dos("T.DBF").c_str(), 1), 0);
  // The freed entry is used again, so an old copy of a handle can come to mean another file.
  EXPECT_EQ(h, hs[10]);
  EXPECT_EQ(SCDTERM(), 0);
  // Ending the driver invalidates the handles still open, so closing one afterwards is refused.
  EXPECT_EQ(SCDDCLOSE(h), KVDB_ERR_HANDLE);
}

}  // namespace
