// The xBase driver on index work, for each index kind (.NDX, .NTX, .IDX),
// its files opened shared and opened exclusive:
//   N appends of a record with a 20-character text key, each key added to
//   the index; N/5 searches of random keys; a scan of the whole index in
//   key order; N/10 removals of random keys.
// Beside it SQLite in autocommit (each statement its own transaction, as
// each driver call is one; no journal, no sync, as the driver writes in
// place and syncs nothing): one table with the key indexed, rows appended,
// searched, scanned in key order and deleted by key.
// Prints microseconds per operation (wall time), and each row's ratio to
// SQLite (below 1: the driver is faster).
//
// Usage: xbase_driver [N]   (default 10,000)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "kv/kvdb.h"
#include "win/session.h"

namespace {

const bench::Usage kUsage{
    "xbase_driver", "[RECORDS]",
    "The xBase driver's indexes (.NDX, .NTX, .IDX), files opened shared and\n"
    "exclusive, beside SQLite in autocommit: RECORDS appends (default 10,000) with a\n"
    "20-character key each, searches of a fifth of the keys, a scan in key order and\n"
    "removals of a tenth; prints microseconds per operation and the ratio to SQLite.\n"
    "Its session and files are made under TMPDIR and removed."};

struct Kind {
  const char* ext;
  decltype(&SCDNOPENX) open;
  decltype(&SCDNKADD) add;
  decltype(&SCDNKDEL) del;
  decltype(&SCDNKFIND) find;
  decltype(&SCDNKTOP) top;
  decltype(&SCDNKNEXT) next;
};

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

bool Fail(const char* what, int r) {
  std::fprintf(stderr, "xbase_driver: %s answered %d\n", what, r);
  return false;
}

bool Run(const Kind& k, const std::vector<std::string>& keys, std::int16_t mode, double us[4]) {
  const int n = static_cast<int>(keys.size());
  const char* how = mode & KVDB_EXCLUSIVE ? "X" : "S";
  std::string dbf = std::string("C:\\B") + how + k.ext + ".DBF", idx = std::string("C:\\B") + how + "." + k.ext;
  KVDB_FIELD f{};
  std::strcpy(f.name, "NOM");
  f.type = 'C';
  f.length = 20;
  if (int r = SCDDCREATE(dbf.c_str(), 1, &f, 1)) return Fail("SCDDCREATE", r);
  if (int r = SCDNCREATE(idx.c_str(), "NOM", 'C', 20, 0)) return Fail("SCDNCREATE", r);
  std::int16_t h = 0, x = 0;
  if (int r = SCDDOPENX(&h, dbf.c_str(), std::int16_t(1 | mode))) return Fail("SCDDOPENX", r);
  if (int r = k.open(&x, idx.c_str(), std::int16_t(2 | mode))) return Fail("index open", r);
  KVDB_DINFO info{};
  SCDDRINFOH(h, &info);
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& key : keys) {
    std::memset(info.record, ' ', static_cast<std::size_t>(info.size));
    std::memcpy(info.record + 1, key.data(), 20);
    std::int32_t rec = 0;
    if (int r = SCDDRPUT(h, &rec, 0)) return Fail("SCDDRPUT", r);
    if (int r = k.add(x, key.c_str(), rec)) return Fail("KADD", r);
  }
  us[0] = Since(t0) / n;
  std::mt19937 rng(3);
  char buf[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n / 5; ++i) {
    std::memcpy(buf, keys[rng() % keys.size()].data(), 20);
    if (int r = k.find(x, buf, 20, &rec, 1)) return Fail("KFIND", r);
  }
  us[1] = Since(t0) / std::max(1, n / 5);
  t0 = std::chrono::steady_clock::now();
  int seen = 0;
  for (std::int16_t r = k.top(x, buf, &rec); r == 0; r = k.next(x, buf, &rec)) ++seen;
  us[2] = Since(t0) / std::max(1, seen);
  if (seen != n) return Fail("the scan's count", seen);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n / 10; ++i) {
    int at = i * 10;
    if (int r = k.del(x, keys[static_cast<std::size_t>(at)].c_str(), at + 1)) return Fail("KDEL", r);
  }
  us[3] = Since(t0) / std::max(1, n / 10);
  SCDDCLOSE(h);
  return true;
}

bool Sql(sqlite3* db, int rc, const char* what) {
  return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW ? true : Fail(what, rc) || Fail(sqlite3_errmsg(db), 0);
}

// The same work through SQLite in autocommit.
bool Sqlite(const std::string& root, const std::vector<std::string>& keys, double us[4]) {
  const int n = static_cast<int>(keys.size());
  sqlite3* db = nullptr;
  if (!Sql(db, sqlite3_open((root + "/bench.db").c_str(), &db), "open")) return false;
  struct Ferme {
    sqlite3* db;
    ~Ferme() { sqlite3_close(db); }
  } ferme{db};
  if (!Sql(db, sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                "CREATE TABLE t(nom CHAR(20)); CREATE INDEX t_nom ON t(nom);",
                            nullptr, nullptr, nullptr), "schema"))
    return false;
  sqlite3_stmt *ins = nullptr, *find = nullptr, *scan = nullptr, *del = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(nom) VALUES(?)", -1, &ins, nullptr);
  sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE nom = ?", -1, &find, nullptr);
  sqlite3_prepare_v2(db, "SELECT rowid, nom FROM t ORDER BY nom", -1, &scan, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM t WHERE nom = ? AND rowid = ?", -1, &del, nullptr);
  bool ok = ins && find && scan && del;
  auto pas = [&](sqlite3_stmt* st, const char* what) {
    ok = ok && Sql(db, sqlite3_step(st), what);
    sqlite3_reset(st);
  };
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; ok && i < n; ++i) {
    sqlite3_bind_text(ins, 1, keys[std::size_t(i)].data(), 20, SQLITE_STATIC);
    pas(ins, "insert");
  }
  us[0] = Since(t0) / n;
  std::mt19937 rng(3);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; ok && i < n / 5; ++i) {
    sqlite3_bind_text(find, 1, keys[rng() % keys.size()].data(), 20, SQLITE_STATIC);
    ok = ok && sqlite3_step(find) == SQLITE_ROW;
    sqlite3_reset(find);
  }
  us[1] = Since(t0) / std::max(1, n / 5);
  t0 = std::chrono::steady_clock::now();
  int seen = 0;
  while (ok && sqlite3_step(scan) == SQLITE_ROW) ++seen;
  us[2] = Since(t0) / std::max(1, seen);
  ok = ok && (seen == n || Fail("the SQLite scan's count", seen));
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; ok && i < n / 10; ++i) {
    sqlite3_bind_text(del, 1, keys[std::size_t(i) * 10].data(), 20, SQLITE_STATIC);
    sqlite3_bind_int(del, 2, i * 10 + 1);
    pas(del, "delete");
  }
  us[3] = Since(t0) / std::max(1, n / 10);
  for (sqlite3_stmt* st : {ins, find, scan, del}) sqlite3_finalize(st);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 10000, 10, 1000000, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::session::Open(root.c_str());
  SCDINIT(100, 0);
  std::vector<std::string> keys;
  std::mt19937 rng(1);
  for (int i = 0; i < n; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%-20u", static_cast<unsigned>(rng()));
    keys.emplace_back(key, 20);
  }
  const Kind kinds[] = {{"NDX", SCDNOPENX, SCDNKADD, SCDNKDEL, SCDNKFIND, SCDNKTOP, SCDNKNEXT},
                        {"NTX", SCDCOPENX, SCDCKADD, SCDCKDEL, SCDCKFIND, SCDCKTOP, SCDCKNEXT},
                        {"IDX", SCDIOPENX, SCDIKADD, SCDIKDEL, SCDIKFIND, SCDIKTOP, SCDIKNEXT}};
  double sq[4];
  bool ok = Sqlite(root, keys, sq);
  std::printf("xbase_driver: %d records, microseconds per operation (ratio: driver / SQLite)\n", n);
  std::printf("%-16s %18s %18s %18s %18s\n", "", "append+add", "search", "scan step", "remove");
  if (ok) std::printf("%-16s %18.2f %18.2f %18.3f %18.2f\n", "SQLite autocommit", sq[0], sq[1], sq[2], sq[3]);
  for (std::int16_t mode : {std::int16_t(0), std::int16_t(KVDB_EXCLUSIVE)}) {
    for (const Kind& k : kinds) {
      double us[4];
      if (!ok || !Run(k, keys, mode, us)) {
        ok = false;
        break;
      }
      std::printf("%s %-10s", k.ext, mode ? "exclusive" : "shared");
      for (int i = 0; i < 4; ++i) std::printf(" %10.*f (%5.2f)", i == 2 ? 3 : 2, us[i], us[i] / sq[i]);
      std::printf("\n");
    }
  }
  SCDTERM();
  std::filesystem::remove_all(root);
  return ok ? 0 : 1;
}
