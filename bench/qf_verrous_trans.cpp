// The QF engine against SQLite on shared reads and on one transaction:
//   N reads of 100-byte records by number, each record locked while it is
//   read (the engine: lock mode 1, then its lock released; SQLite: one
//   point query per read in autocommit mode, each taking and dropping the
//   database's shared lock), and the same reads without locks;
//   one transaction of M modifications that change a text key (the engine:
//   lock mode 2, before-images on disk before each write; SQLite: a
//   rollback journal with synchronous=FULL).
// The files are built beforehand, untimed. Each time is the best of RUNS
// runs, each on files of its own; the transaction's read and write system
// calls per modification are counted.
//
// Usage: qf_verrous_trans [N [M [RUNS]]]   (default 100,000, 10,000 and 3)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/names.h"
#include "qf_bench.h"
#include "qfdll/exports.h"
#include "qfdll/keyimage.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"
#include "win/session.h"

namespace {

using namespace qfbench;

std::string Nom(int i, int version) {
  char b[32];
  std::snprintf(b, sizeof b, "NAME%08d-%04d", i % 100000000, version % 10000);
  std::string s = b;
  s.resize(LG_NOM, ' ');
  return s;
}

struct Temps {
  double verrous, libres, transaction, appels;
};

std::uint16_t Instance(std::uint16_t lockMode) {
  std::uint16_t inst = 0, st = 0;
  WDLLGUSI(&inst, &st);
  if (!WDLLINIT(inst)) Echec("WDLLINIT", 0);
  WSIPINIT(inst, lockMode, &st);
  return inst;
}

std::int16_t Ouvre(std::uint16_t inst, std::uint8_t* rec) {
  std::uint16_t st = 0;
  std::int16_t f = -1;
  WSIPOPEN(inst, 1, rec, "BENCH", "C:\\", "FIC", "105!  0100BNCH", "2-4,30", R, 1, 5, 0, 0, 0, &f, &st);
  if (st) Echec("WSIPOPEN", st);
  return f;
}

Temps Moteur(int n, const std::vector<int>& modifies, const std::string& dir) {
  std::string root = dir + "/qf";
  std::filesystem::create_directories(root + "/drive_c");
  win::session::Open(root.c_str());
  static std::uint8_t rec[R];
  std::uint8_t k[8 + LG_NOM], k2[8 + LG_NOM];
  std::uint16_t st = 0;
  {
    std::uint16_t inst = Instance(2);
    std::int16_t f = -1;
    WSIPCREE(inst, 1, rec, "BENCH", "C:\\", "FIC", "105!  0100BNCH", "2-4,30", R, 1, 5, 0, 0, &f, &st);
    if (st) Echec("WSIPCREE", st);
    WSIPFONC(inst, 29, f, &st, nullptr);
    for (int i = 1; i <= n; ++i) {
      Enreg(rec, i, Nom(i, 0));
      Cles(k, i, Nom(i, 0));
      std::int32_t num = 0;
      WSIPINS(inst, k, f, &st, &num, 0);
      if (st || num != i) Echec("WSIPINS", st);
    }
    WSIPCLOSE(inst, f, &st);
    WDLLQUIT(inst);
  }
  Temps t{};
  {
    std::uint16_t inst = Instance(0);
    std::int16_t f = Ouvre(inst, rec);
    std::int16_t del = 0, live = 0;
    auto t0 = Horloge::now();
    for (int i = 1; i <= n; ++i) {
      WSIPGET(inst, &del, &live, f, &st, i, 1);
      if (st || !live) Echec("WSIPGET", st);
      WSIPDBLKENR(inst, f, i);
    }
    t.verrous = Depuis(t0);
    t0 = Horloge::now();
    for (int i = 1; i <= n; ++i) {
      WSIPGET(inst, &del, &live, f, &st, i, -1);
      if (st || !live) Echec("WSIPGET", st);
    }
    t.libres = Depuis(t0);
    WSIPCLOSE(inst, f, &st);
    WDLLQUIT(inst);
  }
  {
    std::uint16_t inst = Instance(2);
    std::int16_t f = Ouvre(inst, rec);
    std::string liste = "C:\\BENCH.LST";
    double a0 = Appels();
    auto t0 = Horloge::now();
    WSIPTRSCRE(inst, liste.c_str(), &st);
    if (st) Echec("WSIPTRSCRE", st);
    for (int i : modifies) {
      Cles(k, i, Nom(i, 0));
      Cles(k2, i, Nom(i, 1));
      Enreg(rec, i, Nom(i, 1));
      WSIPMODIF(inst, k, k2, f, &st, i);
      if (st) Echec("WSIPMODIF", st);
    }
    WSIPTRSFIN(inst, &st);
    if (st) Echec("WSIPTRSFIN", st);
    t.transaction = Depuis(t0);
    t.appels = Appels() - a0;
    WSIPCLOSE(inst, f, &st);
    WDLLQUIT(inst);
  }
  return t;
}

Temps Sqlite(int n, const std::vector<int>& modifies, const std::string& dir) {
  sqlite3* db = nullptr;
  Verifie(sqlite3_open((dir + "/bench.db").c_str(), &db), db, "open");
  Verifie(sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                       "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT NOT NULL, rest BLOB);"
                       "CREATE INDEX t_name ON t(name); BEGIN;",
                       nullptr, nullptr, nullptr),
          db, "schema");
  static const std::string reste(R - 1 - 4 - LG_NOM, 'x');
  sqlite3_stmt* ins = PrepareSql(db, "INSERT INTO t(id, name, rest) VALUES(?, ?, ?)");
  for (int i = 1; i <= n; ++i) {
    std::string nom = Nom(i, 0);
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, nom.data(), LG_NOM, SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, reste.data(), int(reste.size()), SQLITE_STATIC);
    Verifie(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
  }
  Verifie(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  Temps t{};
  sqlite3_stmt* get = PrepareSql(db, "SELECT id, name, rest FROM t WHERE id = ?");
  auto t0 = Horloge::now();
  for (int i = 1; i <= n; ++i) {
    sqlite3_bind_int(get, 1, i);
    if (sqlite3_step(get) != SQLITE_ROW) Echec("select", i);
    (void)sqlite3_column_blob(get, 2);
    sqlite3_reset(get);
  }
  t.verrous = Depuis(t0);
  Verifie(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin");
  t0 = Horloge::now();
  for (int i = 1; i <= n; ++i) {
    sqlite3_bind_int(get, 1, i);
    if (sqlite3_step(get) != SQLITE_ROW) Echec("select", i);
    (void)sqlite3_column_blob(get, 2);
    sqlite3_reset(get);
  }
  t.libres = Depuis(t0);
  Verifie(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_stmt* upd = PrepareSql(db, "UPDATE t SET name = ? WHERE id = ?");
  double a0 = Appels();
  t0 = Horloge::now();
  Verifie(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin");
  for (int i : modifies) {
    std::string nom = Nom(i, 1);
    sqlite3_bind_text(upd, 1, nom.data(), LG_NOM, SQLITE_TRANSIENT);
    sqlite3_bind_int(upd, 2, i);
    Verifie(sqlite3_step(upd), db, "update");
    sqlite3_reset(upd);
  }
  Verifie(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  t.transaction = Depuis(t0);
  t.appels = Appels() - a0;
  for (sqlite3_stmt* s : {ins, get, upd}) sqlite3_finalize(s);
  sqlite3_close(db);
  return t;
}

}  // namespace

constexpr bench::Usage kUsage{
    "qf_verrous_trans", "[RECORDS] [CHANGES] [RUNS]",
    "Record locks on every read of RECORDS records (default 100,000), and one\n"
    "transaction of CHANGES modifications (default 10,000), through the QF engine\n"
    "and through SQLite at the same durability; each time the best of RUNS runs\n"
    "(default 3). Files go under TMPDIR."};

// The best of each time over the runs, and the calls of the first.
void Garde(Temps* best, const Temps& t, int run) {
  if (run == 0) {
    *best = t;
    return;
  }
  best->verrous = std::min(best->verrous, t.verrous);
  best->libres = std::min(best->libres, t.libres);
  best->transaction = std::min(best->transaction, t.transaction);
}

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int n = static_cast<int>(bench::Number(argc, argv, 1, 100000, 10, 50000000, kUsage));
  int m = static_cast<int>(bench::Number(argc, argv, 2, 10000, 1, 50000000, kUsage));
  int runs = static_cast<int>(bench::Number(argc, argv, 3, 3, 1, 100, kUsage));
  if (m > n) m = n;
  std::vector<int> modifies;
  std::mt19937 rng(7);
  std::vector<int> perm(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) perm[std::size_t(i)] = i + 1;
  std::shuffle(perm.begin(), perm.end(), rng);
  modifies.assign(perm.begin(), perm.begin() + m);
  Temps q{}, s{};
  for (int r = 0; r < runs; ++r) {
    std::string dir = bench::WorkFolder(kUsage);
    Garde(&q, Moteur(n, modifies, dir), r);
    Garde(&s, Sqlite(n, modifies, dir), r);
    std::filesystem::remove_all(dir);
  }
  std::printf("%s against SQLite %s: %d records of %d bytes, best of %d runs\n", kv::pszINS_NomDll(kv::DLL_QF),
              sqlite3_libversion(), n, R, runs);
  std::printf("%-34s %10s %12s %12s %8s\n", "operation", "count", "QF (s)", "SQLite (s)", "QF/SQL");
  auto ligne = [](const char* op, int count, double a, double b) {
    std::printf("%-34s %10d %12.4f %12.4f %8.2f\n", op, count, a, b, b > 0 ? a / b : 0.0);
  };
  ligne("read, record locked", n, q.verrous, s.verrous);
  ligne("read, no lock", n, q.libres, s.libres);
  ligne("transaction of modifications", m, q.transaction, s.transaction);
  std::printf("%-34s %10s %12.2f %12.2f\n", " read and write calls per change", "", q.appels / m, s.appels / m);
  return 0;
}
