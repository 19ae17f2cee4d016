// .NDX, .NTX and .IDX indexes through the driver's entries, each test run
// on every kind: built from records, searched, moved along, kept in step, and
// damaged files refused.
#include <algorithm>
#include <map>
#include <random>

#include "xbtest.h"

namespace {

using xbtest::Field;

struct Kind {
  const char* ext;
  decltype(&SCDNOPENX) open;
  decltype(&SCDNCLOSE) close;
  decltype(&SCDNINFO) info;
  decltype(&SCDNKADD) add;
  decltype(&SCDNKDEL) del;
  decltype(&SCDNKFIND) find;
  decltype(&SCDNKTOP) top;
  decltype(&SCDNKBOT) bot;
  decltype(&SCDNKNEXT) next;
  decltype(&SCDNKPREV) prev;
  decltype(&SCDNKCUR) cur;
  decltype(&SCDNKMAKEH) make;
  decltype(&SCDNKDATE) date;
};

const Kind kNdx{"NDX", SCDNOPENX, SCDNCLOSE, SCDNINFO, SCDNKADD, SCDNKDEL, SCDNKFIND, SCDNKTOP,
                SCDNKBOT, SCDNKNEXT, SCDNKPREV, SCDNKCUR, SCDNKMAKEH, SCDNKDATE};
const Kind kNtx{"NTX", SCDCOPENX, SCDCCLOSE, SCDCINFO, SCDCKADD, SCDCKDEL, SCDCKFIND, SCDCKTOP,
                SCDCKBOT, SCDCKNEXT, SCDCKPREV, SCDCKCUR, SCDCKMAKEH, SCDCKDATE};
const Kind kIdx{"IDX", SCDIOPENX, SCDICLOSE, SCDIINFO, SCDIKADD, SCDIKDEL, SCDIKFIND, SCDIKTOP,
                SCDIKBOT, SCDIKNEXT, SCDIKPREV, SCDIKCUR, SCDIKMAKEH, SCDIKDATE};

class XbIndex : public xbtest::Xb, public ::testing::WithParamInterface<const Kind*> {
 protected:
  const Kind& k() const { return *GetParam(); }
  std::string Name(const char* base) const { return std::string(base) + "." + k().ext; }

  // PERSONNE.DBF: NOM C10, AGE N3, SOLDE N8.2, NE D.
  void MakePeople() {
    KVDB_FIELD f[] = {Field("NOM", 'C', 10), Field("AGE", 'N', 3), Field("SOLDE", 'N', 8, 2), Field("NE", 'D')};
    ASSERT_EQ(SCDDCREATE(Dos("PERSONNE.DBF").c_str(), 4, f, 1), 0);
    data_ = Open("PERSONNE.DBF");
  }
  std::int32_t Person(const char* nom, const char* age, const char* solde, const char* ne) {
    return Append(data_, {{"NOM", nom}, {"AGE", age}, {"SOLDE", solde}, {"NE", ne}});
  }
  std::int16_t MakeIndex(const char* base, const char* expr, char type, int length, int unique = 0) {
    EXPECT_EQ(SCDNCREATE(Dos(Name(base)).c_str(), expr, type, static_cast<std::int16_t>(length),
                         static_cast<std::int16_t>(unique)), 0);
    return OpenIndex(base);
  }
  std::int16_t OpenIndex(const char* base) {
    std::int16_t x = 0;
    EXPECT_EQ(k().open(&x, Dos(Name(base)).c_str(), 2), 0);
    return x;
  }
  std::string KeyOf(std::int16_t x, std::int32_t rec) {
    EXPECT_GE(SCDDRGET(data_, rec), 0);
    char* block = nullptr;
    EXPECT_EQ(k().make(data_, x, &block), 0);
    KVDB_INFO info{};
    k().info(x, &info);
    std::string key(block, static_cast<std::size_t>(info.length));
    _SCMFREE(block);
    return key;
  }
  std::int16_t AddRecord(std::int16_t x, std::int32_t rec) { return k().add(x, KeyOf(x, rec).c_str(), rec); }
  // Every record number from the first entry on.
  std::vector<std::int32_t> Walk(std::int16_t x) {
    std::vector<std::int32_t> recs;
    char key[KVDB_KEYMAX + 1];
    std::int32_t rec = 0;
    for (std::int16_t r = k().top(x, key, &rec); r == 0; r = k().next(x, key, &rec)) recs.push_back(rec);
    return recs;
  }

  std::int16_t data_ = 0;
};

TEST_P(XbIndex, BuiltSearchedAndMovedAlong) {
  MakePeople();
  const char* names[] = {"martin", "Dupont", "DURAND", "Bernard", "Petit", "Dubois"};
  for (const char* n : names) Person(n, " 30", "    1.00", "20000101");
  std::int16_t x = MakeIndex("NOMS", "UPPER(NOM)", 'C', 10);
  for (std::int32_t r = 1; r <= 6; ++r) ASSERT_EQ(AddRecord(x, r), 0);
  KVDB_INFO info{};
  ASSERT_EQ(k().info(x, &info), 0);
  EXPECT_EQ(info.type, 'C');
  EXPECT_EQ(info.length, 10);
  EXPECT_STREQ(info.expr, "UPPER(NOM)");
  // BERNARD DUBOIS DUPONT DURAND MARTIN PETIT
  EXPECT_EQ(Walk(x), (std::vector<std::int32_t>{4, 6, 2, 3, 1, 5}));
  char key[KVDB_KEYMAX + 1] = {};
  std::int32_t rec = 0;
  EXPECT_EQ(k().next(x, key, &rec), KVDB_END);  // past the last: stays after the end
  EXPECT_EQ(k().next(x, key, &rec), KVDB_END);
  ASSERT_EQ(k().prev(x, key, &rec), 0);
  EXPECT_EQ(rec, 5);
  ASSERT_EQ(k().bot(x, key, &rec), 0);
  EXPECT_EQ(std::string(key, 10), "PETIT     ");
  ASSERT_EQ(k().top(x, key, &rec), 0);
  EXPECT_EQ(k().prev(x, key, &rec), KVDB_END);  // before the first
  ASSERT_EQ(k().next(x, key, &rec), 0);
  EXPECT_EQ(rec, 4);
  ASSERT_EQ(k().cur(x, key, &rec), 0);
  EXPECT_EQ(rec, 4);

  struct Search {
    const char* key;
    std::int16_t len, answer;
    std::int32_t rec;  // found, or given by the next step after NOTEQUAL
  } searches[] = {{"DURAND    ", 10, 0, 3}, {"DU", 2, 0, 6},       {"DUR", 3, 0, 3},
                  {"C", 1, KVDB_NOTEQUAL, 6}, {"A", 1, KVDB_NOTEQUAL, 4}, {"Q", 1, KVDB_END, 0}};
  for (const Search& s : searches) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, s.key, std::strlen(s.key));
    rec = 0;
    std::int16_t r = k().find(x, key, s.len, &rec, 1);
    EXPECT_EQ(r, s.answer) << s.key;
    if (r == KVDB_NOTEQUAL) {
      EXPECT_EQ(k().next(x, key, &rec), 0) << s.key;
    }
    if (r != KVDB_END) {
      EXPECT_EQ(rec, s.rec) << s.key;
    }
  }
  // Mode 2: the entry of that key and record.
  std::memcpy(key, "DUPONT    ", 10);
  rec = 2;
  EXPECT_EQ(k().find(x, key, 10, &rec, 2), 0);
  ASSERT_EQ(k().next(x, key, &rec), 0);
  EXPECT_EQ(rec, 3);
  rec = 5;
  std::memcpy(key, "DUPONT    ", 10);
  EXPECT_EQ(k().find(x, key, 10, &rec, 2), KVDB_ERR_NOTFOUND);
  EXPECT_EQ(k().close(x), 0);
  EXPECT_EQ(k().close(x), KVDB_ERR_HANDLE);
}

TEST_P(XbIndex, KeptInStepOnModifyAndDelete) {
  MakePeople();
  for (const char* n : {"B", "D", "F"}) Person(n, " 1", "0", "");
  std::int16_t x = MakeIndex("NOMS", "NOM", 'C', 10);
  for (std::int32_t r = 1; r <= 3; ++r) ASSERT_EQ(AddRecord(x, r), 0);
  // Record 1 becomes "G": its old key goes, the new one comes in order.
  std::string old = KeyOf(x, 1);
  Set(data_, "NOM", "G");
  std::int32_t rec = 1;
  ASSERT_EQ(SCDDRPUT(data_, &rec, KVDB_OVERWRITE), 0);
  ASSERT_EQ(k().del(x, old.c_str(), 1), 0);
  ASSERT_EQ(AddRecord(x, 1), 0);
  EXPECT_EQ(Walk(x), (std::vector<std::int32_t>{2, 3, 1}));
  EXPECT_EQ(k().del(x, old.c_str(), 1), KVDB_ERR_NOTFOUND);
  // Removing the current entry leaves the next one next.
  char key[KVDB_KEYMAX + 1];
  ASSERT_EQ(k().top(x, key, &rec), 0);
  ASSERT_EQ(k().del(x, key, rec), 0);
  ASSERT_EQ(k().next(x, key, &rec), 0);
  EXPECT_EQ(rec, 3);
  // An entry added before the current one keeps the position.
  Person("A", "1", "0", "");
  ASSERT_EQ(AddRecord(x, 4), 0);
  ASSERT_EQ(k().next(x, key, &rec), 0);
  EXPECT_EQ(rec, 1);
  k().close(x);
  x = OpenIndex("NOMS");
  EXPECT_EQ(Walk(x), (std::vector<std::int32_t>{4, 3, 1}));
}

TEST_P(XbIndex, UniqueIndexAnswersDuplicate) {
  MakePeople();
  for (const char* n : {"A", "B", "A"}) Person(n, "1", "0", "");
  std::int16_t u = MakeIndex("UNIQUE", "NOM", 'C', 10, 1);
  std::int16_t d = MakeIndex("DOUBLES", "NOM", 'C', 10, 0);
  EXPECT_EQ(AddRecord(u, 1), 0);
  EXPECT_EQ(AddRecord(u, 2), 0);
  EXPECT_EQ(AddRecord(u, 3), KVDB_DUPLICATE);
  EXPECT_EQ(Walk(u), (std::vector<std::int32_t>{1, 2}));
  for (std::int32_t r = 1; r <= 3; ++r) EXPECT_EQ(AddRecord(d, r), 0);
  EXPECT_EQ(Walk(d), (std::vector<std::int32_t>{1, 3, 2}));
  KVDB_INFO info{};
  ASSERT_EQ(k().info(u, &info), 0);
  EXPECT_EQ(info.unique, 1);
}

TEST_P(XbIndex, NumericAndDateKeysOrderAndSearch) {
  MakePeople();
  const char* soldes[] = {"   10.00", "   -1.50", "    0.00", "  -20.25", "    2.00"};
  const char* dates[] = {"19991231", "20000101", "19700412", "20240229", "19991230"};
  for (int i = 0; i < 5; ++i) Person("X", "1", soldes[i], dates[i]);
  std::int16_t n = MakeIndex("SOLDES", "SOLDE", 'N', 8);
  std::int16_t dt = MakeIndex("DATES", "NE", 'D', 8);
  for (std::int32_t r = 1; r <= 5; ++r) {
    ASSERT_EQ(AddRecord(n, r), 0);
    ASSERT_EQ(AddRecord(dt, r), 0);
  }
  KVDB_INFO info{};
  ASSERT_EQ(k().info(n, &info), 0);
  EXPECT_EQ(info.type, 'N');
  ASSERT_EQ(k().info(dt, &info), 0);
  EXPECT_EQ(info.type, 'D');
  EXPECT_EQ(info.length, 8);
  EXPECT_EQ(Walk(n), (std::vector<std::int32_t>{4, 2, 3, 5, 1}));
  EXPECT_EQ(Walk(dt), (std::vector<std::int32_t>{3, 5, 1, 2, 4}));
  // Search keys from values.
  char key[KVDB_KEYMAX + 1] = {};
  std::int32_t rec = 0;
  std::int16_t len = 0;
  if (k().ext == std::string("NDX")) {
    ASSERT_EQ(SCDNKNUM(key, -1.5), 0);
    len = 8;
  } else if (k().ext == std::string("IDX")) {
    ASSERT_EQ(SCDIKNUM(key, -1.5), 0);
    len = 8;
    std::int16_t type = 0;
    ASSERT_EQ(SCDIKTYPE(dt, &type), 0);
    EXPECT_EQ(type, 'D');
  } else {
    ASSERT_EQ(SCDCKNUM(n, key, -1.5), 0);
    len = static_cast<std::int16_t>(std::strlen(key));
    EXPECT_EQ(len, 8);  // the field's width
  }
  ASSERT_EQ(k().find(n, key, len, &rec, 1), 0);
  EXPECT_EQ(rec, 2);
  ASSERT_EQ(k().date(key, "20000101", 4), 0);
  ASSERT_EQ(k().find(dt, key, 8, &rec, 1), 0);
  EXPECT_EQ(rec, 2);
  ASSERT_EQ(k().date(key, "20000102", 4), 0);
  EXPECT_EQ(k().find(dt, key, 8, &rec, 1), KVDB_NOTEQUAL);
  ASSERT_EQ(k().next(dt, key, &rec), 0);
  EXPECT_EQ(rec, 4);
  EXPECT_EQ(k().date(key, "2000", 4), KVDB_ERR_ARG);
}

TEST_P(XbIndex, ExpressionKeys) {
  MakePeople();
  Person("dupont", " 42", "   -3.00", "19700412");
  struct Case {
    const char* expr;
    int length;
    const char* key;
  } cases[] = {
      {"NOM+STR(AGE,3)+DTOS(NE)", 21, "dupont     4219700412"},
      {"UPPER(NOM) + STR(SOLDE, 8, 2)", 18, "DUPONT       -3.00"},
      {"personne->NOM", 10, "dupont    "},
      {"SUBSTR(NOM,2,3)+LEFT(DTOS(NE),4)", 7, "upo1970"},
      {"STR(AGE)", 10, "        42"},
  };
  for (const Case& c : cases) {
    std::int16_t x = MakeIndex("EXPR", c.expr, 'C', c.length);
    EXPECT_EQ(KeyOf(x, 1), c.key) << c.expr;
    k().close(x);
  }
  // An expression that names no field, or does not parse, makes no key.
  for (const char* bad : {"NOMX", "UPPER(NOM", "STR(NOM)", "NOM+AGE", "DTOS(NOM)"}) {
    std::int16_t x = MakeIndex("BAD", bad, 'C', 10);
    char* block = nullptr;
    EXPECT_EQ(k().make(data_, x, &block), KVDB_ERR_ARG) << bad;
    EXPECT_EQ(block, nullptr);
    k().close(x);
  }
}

// Enough keys for trees of several levels, in random order and then in
// order: every key is found again after reopening, in order, also after
// half of them are removed.
TEST_P(XbIndex, ManyKeysSurviveReopening) {
  KVDB_FIELD f = Field("CODE", 'C', 40);
  ASSERT_EQ(SCDDCREATE(Dos("MANY.DBF").c_str(), 1, &f, 1), 0);
  data_ = Open("MANY.DBF");
  ASSERT_EQ(SCDNCREATE(Dos(Name("MANY")).c_str(), "CODE", 'C', 40, 0), 0);
  std::int16_t x = OpenIndex("MANY");
  std::mt19937 rng(7);
  std::multimap<std::string, std::int32_t> expected;
  for (int i = 0; i < 2500; ++i) {
    std::string code = std::to_string(rng() % 100000);
    code.resize(40, ' ');
    std::int32_t rec = Append(data_, {{"CODE", code}});
    ASSERT_EQ(k().add(x, code.c_str(), rec), 0);
    expected.emplace(code, rec);
  }
  // Then keys in order, after every other: the tree grows at its end.
  for (int i = 0; i < 1500; ++i) {
    std::string code = "~" + std::to_string(100000 + i);
    code.resize(40, ' ');
    std::int32_t rec = Append(data_, {{"CODE", code}});
    ASSERT_EQ(k().add(x, code.c_str(), rec), 0);
    expected.emplace(code, rec);
  }
  auto order = [&expected]() {
    std::vector<std::int32_t> recs;
    for (const auto& [key, rec] : expected) recs.push_back(rec);
    return recs;
  };
  k().close(x);
  x = OpenIndex("MANY");
  EXPECT_EQ(Walk(x), order());
  int i = 0;
  for (auto it = expected.begin(); it != expected.end();) {
    if (i++ % 2) {
      ASSERT_EQ(k().del(x, it->first.c_str(), it->second), 0);
      it = expected.erase(it);
    } else {
      ++it;
    }
  }
  k().close(x);
  x = OpenIndex("MANY");
  EXPECT_EQ(Walk(x), order());
  // Backwards too.
  std::vector<std::int32_t> back;
  char key[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  for (std::int16_t r = k().bot(x, key, &rec); r == 0; r = k().prev(x, key, &rec)) back.push_back(rec);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, order());
}

TEST_P(XbIndex, DamagedIndexesAreRefused) {
  MakePeople();
  for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"}) Person(n, "1", "0", "");
  std::int16_t x = MakeIndex("GOOD", "NOM", 'C', 100);  // 100-byte keys: several pages
  for (std::int32_t r = 1; r <= 15; ++r) ASSERT_EQ(AddRecord(x, r), 0);
  k().close(x);
  const std::string good = kvtest::ReadFile(Linux(Name("GOOD")));
  std::string ext = k().ext;
  bool ndx = ext == "NDX";
  std::size_t page = ext == "NTX" ? 1024 : 512;
  std::uint32_t root = 0;
  std::memcpy(&root, good.data() + (ext == "NTX" ? 4 : 0), 4);
  std::size_t rootAt = ndx ? root * 512 : root;
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
  };
  std::vector<Case> cases;
  if (ndx) {
    cases = {{"key length 0", 12, std::string(2, '\0')},
             {"entry size off", 18, std::string("\x10\x00", 2)},
             {"root past the end", 0, std::string("\xFF\x00\x00\x00", 4)},
             {"too many keys in a block", rootAt, std::string("\x40\x00\x00\x00", 4)},
             {"a child that is the root", rootAt + 4, std::string(reinterpret_cast<char*>(&root), 4)}};
  } else if (ext == "IDX") {
    std::uint32_t half = root + 100;
    // The first entry's child (a big-endian page offset) is the root itself.
    std::string self = {static_cast<char>(root >> 24), static_cast<char>(root >> 16), static_cast<char>(root >> 8),
                        static_cast<char>(root)};
    cases = {{"key length 0", 12, std::string(2, '\0')},
             {"root not on a page", 0, std::string(reinterpret_cast<char*>(&half), 4)},
             {"too many keys in a page", rootAt + 2, std::string("\x40\x00", 2)},
             {"unknown page attributes", rootAt, std::string("\x09\x00", 2)},
             {"a child that is the root", rootAt + 12 + 100, self}};
  } else {
    std::uint32_t half = root + 512;
    cases = {{"signature", 0, std::string("\x09\x00", 2)},
             {"item size off", 12, std::string("\x10\x00", 2)},
             {"root not on a page", 4, std::string(reinterpret_cast<char*>(&half), 4)},
             {"item offset outside the page", rootAt + 2, std::string("\xF0\x03", 2)},
             {"too many items", rootAt, std::string("\xFF\x00", 2)}};
    // The first item's child points back at the root.
    std::uint16_t first = 0;
    std::memcpy(&first, good.data() + rootAt + 2, 2);
    cases.push_back({"a child that is the root", rootAt + first, std::string(reinterpret_cast<char*>(&root), 4)});
  }
  cases.push_back({"cut to the header", page, ""});
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.bytes.empty())
      bad.resize(c.at);
    else
      bad.replace(c.at, c.bytes.size(), c.bytes);
    ASSERT_TRUE(kvtest::WriteFile(Linux(Name("BAD")), bad));
    std::int16_t h = 0;
    EXPECT_EQ(k().open(&h, Dos(Name("BAD")).c_str(), 2), KVDB_ERR_DAMAGED) << c.what;
    EXPECT_EQ(h, 0);
  }
}

// Random damage: whatever bytes are changed, opening answers a code and an
// index that still opens is walked, searched and changed without fault.
TEST_P(XbIndex, RandomDamageIsHandled) {
  MakePeople();
  for (int i = 0; i < 40; ++i) Person(("N" + std::to_string(i * 7 % 40)).c_str(), "1", "0", "");
  std::int16_t x = MakeIndex("GOOD", "NOM", 'C', 10);
  for (std::int32_t r = 1; r <= 40; ++r) ASSERT_EQ(AddRecord(x, r), 0);
  k().close(x);
  const std::string good = kvtest::ReadFile(Linux(Name("GOOD")));
  std::mt19937 rng(11);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n)
      bad[rng() % bad.size()] = static_cast<char>(rng());
    ASSERT_TRUE(kvtest::WriteFile(Linux(Name("BAD")), bad));
    std::int16_t h = 0;
    std::int16_t r = k().open(&h, Dos(Name("BAD")).c_str(), 2);
    if (r != 0) {
      EXPECT_LT(r, 0);
      continue;
    }
    ++opened;
    char key[KVDB_KEYMAX + 1] = "N1";
    std::int32_t rec = 0;
    int steps = 0;
    // What a walk answers as entries is in key order and names records of
    // the data file; anything else is damage, answered as such.
    // (The records are known only while the expression binds the index to
    // the data file.)
    char* block = nullptr;
    bool lie = SCDDRGET(data_, 1) >= 0 && k().make(data_, h, &block) == 0;
    if (block) _SCMFREE(block);
    std::string before;
    std::int16_t m = k().top(h, key, &rec);
    for (; m == 0 && steps < 1000; m = k().next(h, key, &rec), ++steps) {
      EXPECT_GE(rec, 1) << round;
      if (lie) {
        EXPECT_LE(rec, 40) << round;
      }
      std::string now(key, 10);
      EXPECT_LE(before, now) << round;
      before = now;
    }
    EXPECT_TRUE(m == KVDB_END || m == KVDB_ERR_DAMAGED) << m;
    EXPECT_LT(steps, 1000);
    k().find(h, key, 2, &rec, 1);
    k().add(h, "ZZZ       ", 41);
    k().close(h);
  }
  EXPECT_GT(opened, 0);  // changes to key bytes alone leave a readable index
}

INSTANTIATE_TEST_SUITE_P(Kinds, XbIndex, ::testing::Values(&kNdx, &kNtx, &kIdx),
                         [](const auto& info) { return std::string(info.param->ext); });

using XbKinds = xbtest::Xb;

TEST_F(XbKinds, OtherIndexKindsAreRefused) {
  for (const char* name : {"C:\\A.MDX", "C:\\A.CDX", "C:\\A.TXT"})
    EXPECT_EQ(SCDNCREATE(name, "NOM", 'C', 10, 0), KVDB_ERR_UNSUPPORTED) << name;
  std::int16_t h = 5;
  EXPECT_EQ(SCDIOPENX(&h, "C:\\NONE.IDX", 2), KVDB_ERR_NOFILE);
  EXPECT_EQ(h, 0);
  // A compact .IDX (the flag 0x20) is not read.
  ASSERT_EQ(SCDNCREATE("C:\\A.IDX", "NOM", 'C', 10, 0), 0);
  std::string idx = kvtest::ReadFile(Linux("A.IDX"));
  idx[14] = 0x20;
  ASSERT_TRUE(kvtest::WriteFile(Linux("A.IDX"), idx));
  EXPECT_EQ(SCDIOPENX(&h, "C:\\A.IDX", 2), KVDB_ERR_UNSUPPORTED);
  std::int32_t m = 5;
  EXPECT_EQ(SCDMOPENX(&m, "C:\\A.MDX", 2), KVDB_ERR_UNSUPPORTED);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(SCDIKTOP(99, nullptr, nullptr), KVDB_ERR_HANDLE);
  EXPECT_EQ(SCDMKTOP(1, nullptr, nullptr), KVDB_ERR_HANDLE);
}

}  // namespace
