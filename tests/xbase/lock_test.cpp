// Locks and changes seen by another process: a child process opens the same
// files through the driver while this one holds locks or changes them.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "xbtest.h"

namespace {

using xbtest::Field;

class XbLocks : public xbtest::Xb {
 protected:
  void SetUp() override {
    Xb::SetUp();
    KVDB_FIELD f[] = {Field("NOM", 'C', 10)};
    ASSERT_EQ(SCDDCREATE(Dos("PARTAGE.DBF").c_str(), 1, f, 1), 0);
    h_ = Open("PARTAGE.DBF");
    Append(h_, {{"NOM", "UN"}});
    Append(h_, {{"NOM", "DEUX"}});
  }
  // The answer of op on the file opened anew in a child process (or of the
  // opening, when it fails).
  std::int16_t Other(const std::function<std::int16_t(std::int16_t)>& op) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      std::int16_t h = 0;
      std::int16_t r = SCDDOPENX(&h, Dos("PARTAGE.DBF").c_str(), 1);
      _exit((r ? r : op(h)) + 64);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return static_cast<std::int16_t>(WEXITSTATUS(status) - 64);
  }
  std::int16_t h_ = 0;
};

std::int16_t Overwrite(std::int16_t h) {
  std::int32_t rec = 1;
  if (std::int16_t r = SCDDRGET(h, 1)) return r;
  return SCDDRPUT(h, &rec, KVDB_OVERWRITE);
}
std::int16_t AppendOne(std::int16_t h) {
  std::int32_t rec = 0;
  return SCDDRPUT(h, &rec, 0);
}

TEST_F(XbLocks, HeldLocksAreSeenByAnotherProcess) {
  using Op = std::function<std::int16_t(std::int16_t)>;
  struct Case {
    const char* what;
    std::function<std::int16_t()> take;  // in this process
    Op op;                               // in the other
    std::int16_t answer;
  } cases[] = {
      {"record 1 read-locked: record 1", [&] { return SCDDRLOCK(h_, 1, 7); },
       [](std::int16_t h) { return SCDDRLOCK(h, 1, 5); }, KVDB_LOCKED},
      {"record 1 locked: record 2", [&] { return SCDDRLOCK(h_, 1, 5); },
       [](std::int16_t h) { return SCDDRLOCK(h, 2, 7); }, 0},
      {"record 1 locked: reading it unlocked", [&] { return SCDDRLOCK(h_, 1, 5); },
       [](std::int16_t h) { return SCDDRGET(h, 1); }, 0},
      {"file locked: a record", [&] { return SCDDLOCK(h_, 3); },
       [](std::int16_t h) { return SCDDRLOCK(h, 2, 7); }, KVDB_LOCKED},
      {"file locked: an append", [&] { return SCDDLOCK(h_, 3); }, AppendOne, KVDB_LOCKED},
      {"file locked: reading", [&] { return SCDDLOCK(h_, 3); },
       [](std::int16_t h) { return SCDDRGET(h, 2); }, 0},
      {"whole file: reading", [&] { return SCDDLOCK(h_, 2); },
       [](std::int16_t h) { return SCDDRGET(h, 1); }, KVDB_LOCKED},
      {"whole file: the operation lock", [&] { return SCDDLOCK(h_, 2); },
       [](std::int16_t h) { return SCDDLOCK(h, 1); }, KVDB_LOCKED},
      {"no modification: the same lock", [&] { return SCDDLOCK(h_, 4); },
       [](std::int16_t h) { return SCDDLOCK(h, 4); }, 0},
      {"no modification: a write lock", [&] { return SCDDLOCK(h_, 4); },
       [](std::int16_t h) { return SCDDRLOCK(h, 1, 5); }, KVDB_LOCKED},
      {"no modification: a read lock", [&] { return SCDDLOCK(h_, 4); },
       [](std::int16_t h) { return SCDDRLOCK(h, 1, 7); }, 0},
      {"no modification: a rewrite", [&] { return SCDDLOCK(h_, 4); }, Overwrite, KVDB_LOCKED},
      {"operation lock", [&] { return SCDDLOCK(h_, 1); },
       [](std::int16_t h) { return SCDDLOCK(h, 1); }, KVDB_LOCKED},
      {"append lock: an append", [&] { return SCDDLOCK(h_, 5); }, AppendOne, KVDB_LOCKED},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.take(), 0) << c.what;
    EXPECT_EQ(Other(c.op), c.answer) << c.what;
    for (std::int16_t mode : {1, 2, 3, 4, 5}) SCDDUNLOCK(h_, mode);
    SCDDRLOCK(h_, 0, 6);
    EXPECT_EQ(Other(c.op), 0) << c.what << ": still refused once released";
  }
  std::int32_t n = 0;
  ASSERT_EQ(SCDDSIZE(h_, &n), 0);
  EXPECT_GE(n, 2);
}

TEST_F(XbLocks, OwnLocksNest) {
  ASSERT_EQ(SCDDLOCK(h_, 2), 0);
  // Under the whole-file lock every other lock of this handle is granted.
  EXPECT_EQ(SCDDRLOCK(h_, 1, 5), 0);
  EXPECT_EQ(SCDDLOCK(h_, 1), 0);
  EXPECT_EQ(Overwrite(h_), 0);
  EXPECT_EQ(SCDDUNLOCK(h_, 2), 0);
  EXPECT_EQ(SCDDRLOCK(h_, 1, 5), 0);
  EXPECT_EQ(SCDDRLOCK(h_, 1, 7), 0);  // held already
  EXPECT_EQ(SCDDRLOCK(h_, 0, 5), KVDB_ERR_ARG);
  EXPECT_EQ(SCDDLOCK(h_, 9), KVDB_ERR_ARG);
  // A handle holding the no-modification lock may not write itself.
  SCDDRLOCK(h_, 0, 6);
  ASSERT_EQ(SCDDLOCK(h_, 4), 0);
  EXPECT_EQ(Overwrite(h_), KVDB_ERR_READONLY);
  EXPECT_EQ(SCDDUNLOCK(h_, 4), 0);
  EXPECT_EQ(Overwrite(h_), 0);
}

// Records and index entries another process adds are seen here.
// A file opened exclusive cannot be opened by another program: its locks
// take no byte range (seen from outside the driver), and what it holds in
// memory stays valid without a look at the file.
TEST_F(XbLocks, AnExclusiveOpenTakesNoByteRange) {
  SCDDCLOSE(h_);
  std::int16_t h = 0;
  ASSERT_EQ(SCDDOPENX(&h, Dos("PARTAGE.DBF").c_str(), 1 | KVDB_EXCLUSIVE), 0);
  EXPECT_EQ(SCDDRLOCK(h, 1, 7), 0);
  EXPECT_EQ(SCDDLOCK(h, 3), 0);
  EXPECT_EQ(SCDDLOCK(h, 1), 0);
  std::int32_t rec = 0;
  ASSERT_EQ(SCDDRGET(h, 2), 0);
  ASSERT_EQ(SCDDRPUT(h, &rec, 0), 0);
  EXPECT_EQ(rec, 3);
  int fd = open(Linux("PARTAGE.DBF").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  for (off_t at : {off_t{0}, off_t{999999998}, off_t{999999999}, off_t{1000000001}}) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &l), 0);
    EXPECT_EQ(l.l_type, F_UNLCK) << at;
  }
  close(fd);
  EXPECT_EQ(Other([](std::int16_t) -> std::int16_t { return 0; }), KVDB_LOCKED);
  std::int32_t count = 0;
  ASSERT_EQ(SCDDSIZE(h, &count), 0);
  EXPECT_EQ(count, 3);
  SCDDCLOSE(h);
  h_ = Open("PARTAGE.DBF");
}

TEST_F(XbLocks, ChangesOfAnotherProcessAreSeen) {
  ASSERT_EQ(SCDNCREATE(Dos("PARTAGE.NDX").c_str(), "NOM", 'C', 10, 0), 0);
  std::int16_t x = 0;
  ASSERT_EQ(SCDNOPENX(&x, Dos("PARTAGE.NDX").c_str(), 2), 0);
  char key[KVDB_KEYMAX + 1] = "UN        ";
  ASSERT_EQ(SCDNKADD(x, key, 1), 0);
  std::int32_t rec = 0;
  ASSERT_EQ(SCDNKTOP(x, key, &rec), 0);
  EXPECT_EQ(Other([](std::int16_t h) -> std::int16_t {
              std::int16_t ix = 0;
              if (std::int16_t r = SCDNOPENX(&ix, Dos("PARTAGE.NDX").c_str(), 2)) return r;
              Blank(h);
              Set(h, "NOM", "AAA");
              std::int32_t n = 0;
              if (std::int16_t r = SCDDRPUT(h, &n, 0)) return r;
              return SCDNKADD(ix, "AAA       ", n);
            }),
            0);
  std::int32_t count = 0;
  ASSERT_EQ(SCDDSIZE(h_, &count), 0);
  EXPECT_EQ(count, 3);
  // The position stays on "UN"; the new first entry is before it.
  ASSERT_EQ(SCDNKCUR(x, key, &rec), 0);
  EXPECT_EQ(rec, 1);
  ASSERT_EQ(SCDNKPREV(x, key, &rec), 0);
  EXPECT_EQ(rec, 3);
  EXPECT_EQ(std::string(key, 3), "AAA");
}

}  // namespace

namespace {

// Two processes adding to one index at once: no entry of either is lost.
TEST_F(XbLocks, ConcurrentAddsKeepEveryEntry) {
  struct Kind {
    const char* name;
    decltype(&SCDNOPENX) open;
    decltype(&SCDNKADD) add;
    decltype(&SCDNKTOP) top;
    decltype(&SCDNKNEXT) next;
  } kinds[] = {{"C:\\RACE.NDX", SCDNOPENX, SCDNKADD, SCDNKTOP, SCDNKNEXT},
               {"C:\\RACE.NTX", SCDCOPENX, SCDCKADD, SCDCKTOP, SCDCKNEXT}};
  for (const Kind& k : kinds) {
    ASSERT_EQ(SCDNCREATE(k.name, "NOM", 'C', 10, 0), 0);
    // Both open the index, then add at once once both are ready.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    auto fill = [&k](int from, int tell, int wait) -> std::int16_t {
      std::int16_t x = 0, h = 0;
      if (std::int16_t r = k.open(&x, k.name, 2)) return r;
      if (std::int16_t r = SCDDOPENX(&h, "C:\\PARTAGE.DBF", 1)) return r;
      char c = 1;
      if (write(tell, &c, 1) != 1 || read(wait, &c, 1) != 1) return KVDB_ERR_FAIL;
      for (int i = 0; i < 200; ++i) {
        char key[KVDB_KEYMAX + 1];
        std::snprintf(key, sizeof key, "K%09d", from + i);
        Blank(h);
        Set(h, "NOM", key);
        std::int32_t rec = 0;
        if (std::int16_t r = SCDDRPUT(h, &rec, 0)) return r;
        if (std::int16_t r = k.add(x, key, rec)) return r;
      }
      return 0;
    };
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(fill(1000, ready[1], go[0]) + 64);
    EXPECT_EQ(fill(2000, go[1], ready[0]), 0) << k.name;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 64) << k.name;
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    std::int16_t x = 0;
    ASSERT_EQ(k.open(&x, k.name, 2), 0);
    char key[KVDB_KEYMAX + 1];
    std::int32_t rec = 0;
    int n = 0;
    for (std::int16_t r = k.top(x, key, &rec); r == 0; r = k.next(x, key, &rec)) ++n;
    EXPECT_EQ(n, 400) << k.name;
  }
  // Every record appended by either process is there once, under its own
  // number, as the index says.
  std::int32_t count = 0;
  ASSERT_EQ(SCDDSIZE(h_, &count), 0);
  EXPECT_EQ(count, 2 + 2 * 400);
  std::int16_t x = 0;
  ASSERT_EQ(SCDNOPENX(&x, "C:\\RACE.NDX", 2), 0);
  char key[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  for (std::int16_t r = SCDNKTOP(x, key, &rec); r == 0; r = SCDNKNEXT(x, key, &rec)) {
    ASSERT_EQ(SCDDRGET(h_, rec), 0);
    EXPECT_EQ(Get(h_, "NOM"), std::string(key, 10)) << rec;
  }
}

}  // namespace

namespace {

// Another process appends while this one holds the index open, then this
// one adds a record before every other and marks one deleted, with no
// walk of the index in between: walked again, the index holds every
// record once, in order, and the marked record is still counted by the
// file's record count (a mark is not a removal) but read as deleted.
TEST_F(XbLocks, AppendsOfAnotherProcessThenAnAddAndADeleteHere) {
  ASSERT_EQ(SCDNCREATE(Dos("PARTAGE.NDX").c_str(), "NOM", 'C', 10, 0), 0);
  std::int16_t x = 0;
  ASSERT_EQ(SCDNOPENX(&x, Dos("PARTAGE.NDX").c_str(), 2), 0);
  auto add = [](std::int16_t h, std::int16_t ix, int n) -> std::int16_t {
    char key[KVDB_KEYMAX + 1];
    std::snprintf(key, sizeof key, "C%09d", n);
    Blank(h);
    Set(h, "NOM", key);
    std::int32_t rec = 0;
    if (std::int16_t r = SCDDRPUT(h, &rec, 0)) return r;
    return SCDNKADD(ix, key, rec);
  };
  // Two records without keys from SetUp; enough keyed ones for inner blocks.
  constexpr int kOwn = 600, kOther = 50;
  for (int i = 1; i <= kOwn; ++i) ASSERT_EQ(add(h_, x, i), 0);
  char key[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  ASSERT_EQ(SCDNKTOP(x, key, &rec), 0);
  ASSERT_EQ(Other([&add](std::int16_t h) -> std::int16_t {
              std::int16_t ix = 0;
              if (std::int16_t r = SCDNOPENX(&ix, Dos("PARTAGE.NDX").c_str(), 2)) return r;
              for (int i = kOwn + 1; i <= kOwn + kOther; ++i)
                if (std::int16_t r = add(h, ix, i)) return r;
              return 0;
            }),
            0);
  ASSERT_EQ(add(h_, x, 0), 0);
  const std::int32_t fourth = 2 + 4;  // "C000000004"
  ASSERT_EQ(SCDDRDEL(h_, fourth), 0);
  std::int32_t count = 0;
  ASSERT_EQ(SCDDSIZE(h_, &count), 0);
  EXPECT_EQ(count, 2 + kOwn + kOther + 1);
  int entries = 0, live = 0;
  std::string last;
  for (std::int16_t r = SCDNKTOP(x, key, &rec); r == 0; r = SCDNKNEXT(x, key, &rec)) {
    std::string k(key, 10);
    EXPECT_LT(last, k);
    last = k;
    ++entries;
    std::int16_t got = SCDDRGET(h_, rec);
    EXPECT_TRUE(got == 0 || (got == KVDB_DELETED && rec == fourth)) << rec;
    live += got == 0;
  }
  EXPECT_EQ(entries, kOwn + kOther + 1);
  EXPECT_EQ(live, kOwn + kOther);
}

}  // namespace
