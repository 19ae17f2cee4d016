// The QF engine against SQLite on the same work, each side in a process of
// its own (so that each has its own peak resident size):
//   N inserts of 100-byte records with a unique 32-bit key and a
//   30-character text key; N/5 random keyed look-ups on each key; a full
//   scan in key order; N/10 deletes; N/10 modifications that change a key.
// The engine runs in exclusive use (lock mode 2), writing every page and
// record as it changes (each call's writes are in the files, where another
// program sees them, when it returns), with its default page cache of 200
// pages, unique keys enforced on key 1;
// SQLite has one table with two indexes (the first unique), prepared
// statements, one transaction, no journal and no fsync, in two rows: the
// whole database mapped (the engine reads its index through a mapping of
// the whole file), and a page cache as large as the whole working set.
// LMDB holds the same records with one sub-database per key (the records
// by number, the unique key, the text key with duplicates sorted), written
// in one transaction per call, the map written in place and never synced
// (MDB_WRITEMAP | MDB_NOSYNC: each call's writes are in the map, where
// another program sees them, when it returns, as the engine promises);
// reads take a read transaction per call (reset and renewed).
// Each operation is timed as the best of several runs, in wall and
// processor time, with the read and write system calls it made; ratios are
// peer / engine (above 1: the engine is faster).
//
// Usage: qf_vs_sqlite [N [RUNS]]   (default 1,000,000 and 3)
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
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
constexpr int NB_OPS = 6;
// Per operation: wall time, processor time, read and write system calls;
// then the anonymous and file-backed resident sizes.
constexpr int NB_MESURES = 3 * NB_OPS + 2;
constexpr int RES = 3 * NB_OPS;
const char* kOps[NB_OPS] = {"insert", "look-up key 1", "look-up key 2", "scan in key order", "delete",
                            "modify a key"};

struct Donnees {
  int n;
  std::vector<std::int32_t> ids;      // unique 32-bit keys, by record
  std::vector<std::string> noms;      // 30-character text keys, by record
  std::vector<int> cherches1, cherches2, supprimes, modifies;  // record indexes (0-based)
  std::vector<std::string> nouveaux;  // new text keys of the modifications
};

std::string Texte(std::mt19937& rng) {
  std::string s(LG_NOM, ' ');
  for (char& c : s) c = static_cast<char>('A' + rng() % 26);
  return s;
}

Donnees Prepare(int n) {
  Donnees d;
  d.n = n;
  std::mt19937 rng(42);
  std::vector<std::int32_t> ids(std::size_t(n) * 2);
  std::iota(ids.begin(), ids.end(), -n);
  std::shuffle(ids.begin(), ids.end(), rng);
  d.ids.assign(ids.begin(), ids.begin() + n);
  for (int i = 0; i < n; ++i) d.noms.push_back(Texte(rng));
  for (int i = 0; i < n / 5; ++i) d.cherches1.push_back(int(rng() % unsigned(n)));
  for (int i = 0; i < n / 5; ++i) d.cherches2.push_back(int(rng() % unsigned(n)));
  std::vector<int> perm(static_cast<std::size_t>(n));
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  d.supprimes.assign(perm.begin(), perm.begin() + n / 10);
  d.modifies.assign(perm.begin() + n / 10, perm.begin() + n / 5);
  for (int i = 0; i < n / 10; ++i) d.nouveaux.push_back(Texte(rng));
  return d;
}

// Resident size (KiB) of a kind ("RssAnon:", "RssFile:") as it stands.
double Resident(const char* kind) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double v = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, kind, std::strlen(kind)) == 0) v = std::atof(line + std::strlen(kind));
  std::fclose(f);
  return v;
}

double Processeur() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Point {
  Horloge::time_point mur;
  double cpu, appels;
};
Point Maintenant() { return {Horloge::now(), Processeur(), Appels()}; }
void Note(double* t, int op, const Point& p) {
  t[3 * op] = Depuis(p.mur);
  t[3 * op + 1] = Processeur() - p.cpu;
  t[3 * op + 2] = Appels() - p.appels;
}

// --- the engine ---

void Moteur(const Donnees& d, const std::string& dir, double* t) {
  using namespace kv::qf;
  std::string root = dir + "/qf";
  std::filesystem::create_directories(root + "/drive_c");
  win::session::Open(root.c_str());
  std::uint16_t inst = 0, st = 0;
  WDLLGUSI(&inst, &st);
  if (!WDLLINIT(inst)) Echec("WDLLINIT", 0);
  WSIPINIT(inst, 2, &st);
  WSIPPASSE(inst, "", "", 0, "", 0, "O", 0);
  WSIPOPTION(inst, 7, 1, &st);
  static std::uint8_t rec[R];
  std::int16_t f = -1;
  WSIPCREE(inst, 1, rec, "BENCH", "C:\\", "FIC", "105!  0100BNCH", "2-4,30", R, 1, 5, 0, 0, &f, &st);
  if (st) Echec("WSIPCREE", st);
  std::uint8_t k[8 + LG_NOM], k2[8 + LG_NOM];
  std::vector<std::int32_t> numeros(std::size_t(d.n));

  Point t0 = Maintenant();
  for (int i = 0; i < d.n; ++i) {
    Enreg(rec, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    WSIPINS(inst, k, f, &st, &numeros[std::size_t(i)], 0);
    if (st) Echec("WSIPINS", st);
  }
  Note(t, 0, t0);

  // Look-ups and the scan through the search and browse calls, each reading
  // its record.
  for (int key = 0; key < 2; ++key) {
    const std::vector<int>& qui = key ? d.cherches2 : d.cherches1;
    t0 = Maintenant();
    for (int i : qui) {
      Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
      std::int32_t n = 0;
      WSIPRECH(inst, key ? k + 6 : k + 1, std::uint16_t(key + 1), f, &st, &n, -1, 1);
      if (st || n != numeros[std::size_t(i)]) Echec("WSIPRECH", st);
      if (std::memcmp(rec + 5, d.noms[std::size_t(i)].data(), LG_NOM) != 0) Echec("WSIPRECH read", 0);
    }
    Note(t, 1 + key, t0);
  }

  t0 = Maintenant();
  std::int32_t n = 0;
  int vus = 0;
  for (WSIPSUITE(inst, 16, 2, f, &st, &n, -1, 1); st == 0; WSIPSUITE(inst, 14, 2, f, &st, &n, -1, 1)) ++vus;
  if (vus != d.n) Echec("scan", vus);
  Note(t, 3, t0);

  t0 = Maintenant();
  for (int i : d.supprimes) {
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    WSIPSUP(inst, 1, k, f, &st, numeros[std::size_t(i)]);
    if (st) Echec("WSIPSUP", st);
  }
  Note(t, 4, t0);

  t0 = Maintenant();
  for (std::size_t j = 0; j < d.modifies.size(); ++j) {
    int i = d.modifies[j];
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    Cles(k2, d.ids[std::size_t(i)], d.nouveaux[j]);
    Enreg(rec, d.ids[std::size_t(i)], d.nouveaux[j]);
    WSIPMODIF(inst, k, k2, f, &st, numeros[std::size_t(i)]);
    if (st) Echec("WSIPMODIF", st);
  }
  Note(t, 5, t0);
  t[RES] = Resident("RssAnon:");
  t[RES + 1] = Resident("RssFile:");
  // SQLite's commit is not timed, nor is the engine's close.
  WSIPCLOSE(inst, f, &st);
  if (st) Echec("WSIPCLOSE", st);
}

// --- SQLite ---

// The I/O path of the SQLite side: the whole database mapped, or a page
// cache of 4 GiB (more than the whole working set at 3,000,000 records).
const char* gAcces = "";
constexpr const char* kMmap = "PRAGMA mmap_size=68719476736;";
constexpr const char* kCache = "PRAGMA cache_size=-4194304;";

void Sqlite(const Donnees& d, const std::string& dir, double* t) {
  sqlite3* db = nullptr;
  Verifie(sqlite3_open((dir + "/bench.db").c_str(), &db), db, "open");
  Verifie(sqlite3_exec(db, gAcces, nullptr, nullptr, nullptr), db, "access");
  Verifie(sqlite3_exec(db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                       "CREATE TABLE t(id INTEGER NOT NULL, name TEXT NOT NULL, rest BLOB);"
                       "CREATE UNIQUE INDEX t_id ON t(id); CREATE INDEX t_name ON t(name);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db, "schema");
  sqlite3_stmt* ins = PrepareSql(db, "INSERT INTO t(id, name, rest) VALUES(?, ?, ?)");
  sqlite3_stmt* q1 = PrepareSql(db, "SELECT rowid, id, name, rest FROM t WHERE id = ?");
  sqlite3_stmt* q2 = PrepareSql(db, "SELECT rowid, id, name, rest FROM t WHERE name = ?");
  sqlite3_stmt* scan = PrepareSql(db, "SELECT rowid, id, name, rest FROM t ORDER BY name");
  sqlite3_stmt* del = PrepareSql(db, "DELETE FROM t WHERE rowid = ?");
  sqlite3_stmt* upd = PrepareSql(db, "UPDATE t SET name = ?, rest = ? WHERE rowid = ?");
  static const std::string reste(R - 1 - 4 - LG_NOM, 'x');
  std::vector<sqlite3_int64> rowids(std::size_t(d.n));

  Point t0 = Maintenant();
  for (int i = 0; i < d.n; ++i) {
    sqlite3_bind_int(ins, 1, d.ids[std::size_t(i)]);
    sqlite3_bind_text(ins, 2, d.noms[std::size_t(i)].data(), LG_NOM, SQLITE_STATIC);
    sqlite3_bind_blob(ins, 3, reste.data(), int(reste.size()), SQLITE_STATIC);
    Verifie(sqlite3_step(ins), db, "insert");
    sqlite3_reset(ins);
    rowids[std::size_t(i)] = sqlite3_last_insert_rowid(db);
  }
  Note(t, 0, t0);

  for (int key = 0; key < 2; ++key) {
    const std::vector<int>& qui = key ? d.cherches2 : d.cherches1;
    sqlite3_stmt* q = key ? q2 : q1;
    t0 = Maintenant();
    for (int i : qui) {
      if (key)
        sqlite3_bind_text(q, 1, d.noms[std::size_t(i)].data(), LG_NOM, SQLITE_STATIC);
      else
        sqlite3_bind_int(q, 1, d.ids[std::size_t(i)]);
      if (sqlite3_step(q) != SQLITE_ROW || sqlite3_column_int64(q, 0) != rowids[std::size_t(i)]) Echec("select", i);
      sqlite3_reset(q);
    }
    Note(t, 1 + key, t0);
  }

  t0 = Maintenant();
  int vus = 0;
  while (sqlite3_step(scan) == SQLITE_ROW) {
    (void)sqlite3_column_blob(scan, 3);
    ++vus;
  }
  if (vus != d.n) Echec("scan", vus);
  Note(t, 3, t0);

  t0 = Maintenant();
  for (int i : d.supprimes) {
    sqlite3_bind_int64(del, 1, rowids[std::size_t(i)]);
    Verifie(sqlite3_step(del), db, "delete");
    sqlite3_reset(del);
  }
  Note(t, 4, t0);

  t0 = Maintenant();
  for (std::size_t j = 0; j < d.modifies.size(); ++j) {
    sqlite3_bind_text(upd, 1, d.nouveaux[j].data(), LG_NOM, SQLITE_STATIC);
    sqlite3_bind_blob(upd, 2, reste.data(), int(reste.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upd, 3, rowids[std::size_t(d.modifies[j])]);
    Verifie(sqlite3_step(upd), db, "update");
    sqlite3_reset(upd);
  }
  Note(t, 5, t0);
  t[RES] = Resident("RssAnon:");
  t[RES + 1] = Resident("RssFile:");
  Verifie(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  for (sqlite3_stmt* s : {ins, q1, q2, scan, del, upd}) sqlite3_finalize(s);
  sqlite3_close(db);
}

// --- LMDB ---

void VerifieMdb(int rc, const char* what) {
  if (rc != MDB_SUCCESS) Echec(what, rc);
}

MDB_val Val(const void* p, std::size_t n) { return {n, const_cast<void*>(p)}; }

void Lmdb(const Donnees& d, const std::string& dir, double* t) {
  MDB_env* env = nullptr;
  VerifieMdb(mdb_env_create(&env), "env");
  VerifieMdb(mdb_env_set_maxdbs(env, 3), "maxdbs");
  VerifieMdb(mdb_env_set_mapsize(env, std::size_t(64) << 30), "mapsize");
  VerifieMdb(mdb_env_open(env, dir.c_str(), MDB_WRITEMAP | MDB_NOSYNC | MDB_NORDAHEAD, 0644), "open");
  MDB_txn* txn = nullptr;
  MDB_dbi recs, ids, noms;
  VerifieMdb(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
  VerifieMdb(mdb_dbi_open(txn, "recs", MDB_CREATE | MDB_INTEGERKEY, &recs), "recs");
  VerifieMdb(mdb_dbi_open(txn, "ids", MDB_CREATE, &ids), "ids");
  VerifieMdb(mdb_dbi_open(txn, "noms", MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED | MDB_INTEGERDUP, &noms), "noms");
  VerifieMdb(mdb_txn_commit(txn), "commit");
  static std::uint8_t rec[R];
  std::uint8_t k[8 + LG_NOM];
  std::vector<std::uint32_t> numeros(std::size_t(d.n));
  // One write transaction per call, as the engine's call is one.
  auto ecrit = [&](auto&& work) {
    VerifieMdb(mdb_txn_begin(env, nullptr, 0, &txn), "begin");
    work();
    VerifieMdb(mdb_txn_commit(txn), "commit");
  };

  Point t0 = Maintenant();
  for (int i = 0; i < d.n; ++i) {
    std::uint32_t no = std::uint32_t(i) + 1;
    numeros[std::size_t(i)] = no;
    Enreg(rec, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    ecrit([&] {
      MDB_val kn = Val(&no, 4), vr = Val(rec, R), ki = Val(k + 1, 4), kt = Val(k + 6, LG_NOM);
      VerifieMdb(mdb_put(txn, recs, &kn, &vr, MDB_APPEND), "put rec");
      VerifieMdb(mdb_put(txn, ids, &ki, &kn, MDB_NOOVERWRITE), "put id");
      VerifieMdb(mdb_put(txn, noms, &kt, &kn, 0), "put name");
    });
  }
  Note(t, 0, t0);

  MDB_txn* lit = nullptr;
  VerifieMdb(mdb_txn_begin(env, nullptr, MDB_RDONLY, &lit), "read begin");
  mdb_txn_reset(lit);
  // A read transaction per call: the record's number by the key, then the
  // record, copied out as the engine's read copies it into its buffer.
  for (int key = 0; key < 2; ++key) {
    const std::vector<int>& qui = key ? d.cherches2 : d.cherches1;
    t0 = Maintenant();
    for (int i : qui) {
      Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
      VerifieMdb(mdb_txn_renew(lit), "renew");
      MDB_val kv = key ? Val(k + 6, LG_NOM) : Val(k + 1, 4), no{}, vr{};
      VerifieMdb(mdb_get(lit, key ? noms : ids, &kv, &no), "get key");
      VerifieMdb(mdb_get(lit, recs, &no, &vr), "get rec");
      std::memcpy(rec, vr.mv_data, R);
      mdb_txn_reset(lit);
      if (std::memcmp(rec + 5, d.noms[std::size_t(i)].data(), LG_NOM) != 0) Echec("lmdb read", i);
    }
    Note(t, 1 + key, t0);
  }

  t0 = Maintenant();
  VerifieMdb(mdb_txn_renew(lit), "renew");
  MDB_cursor* c = nullptr;
  VerifieMdb(mdb_cursor_open(lit, noms, &c), "cursor");
  MDB_val kt{}, no{}, vr{};
  int vus = 0;
  for (int rc = mdb_cursor_get(c, &kt, &no, MDB_FIRST); rc == MDB_SUCCESS; rc = mdb_cursor_get(c, &kt, &no, MDB_NEXT)) {
    VerifieMdb(mdb_get(lit, recs, &no, &vr), "scan rec");
    std::memcpy(rec, vr.mv_data, R);
    ++vus;
  }
  mdb_cursor_close(c);
  mdb_txn_reset(lit);
  if (vus != d.n) Echec("lmdb scan", vus);
  Note(t, 3, t0);

  t0 = Maintenant();
  for (int i : d.supprimes) {
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    std::uint32_t n = numeros[std::size_t(i)];
    ecrit([&] {
      MDB_val kn = Val(&n, 4), ki = Val(k + 1, 4), kt2 = Val(k + 6, LG_NOM), dn = Val(&n, 4);
      VerifieMdb(mdb_del(txn, noms, &kt2, &dn), "del name");
      VerifieMdb(mdb_del(txn, ids, &ki, nullptr), "del id");
      VerifieMdb(mdb_del(txn, recs, &kn, nullptr), "del rec");
    });
  }
  Note(t, 4, t0);

  t0 = Maintenant();
  std::uint8_t k2[8 + LG_NOM];
  for (std::size_t j = 0; j < d.modifies.size(); ++j) {
    int i = d.modifies[j];
    Cles(k, d.ids[std::size_t(i)], d.noms[std::size_t(i)]);
    Cles(k2, d.ids[std::size_t(i)], d.nouveaux[j]);
    Enreg(rec, d.ids[std::size_t(i)], d.nouveaux[j]);
    std::uint32_t n = numeros[std::size_t(i)];
    ecrit([&] {
      MDB_val kn = Val(&n, 4), vr2 = Val(rec, R), avant = Val(k + 6, LG_NOM), apres = Val(k2 + 6, LG_NOM);
      VerifieMdb(mdb_del(txn, noms, &avant, &kn), "del old name");
      VerifieMdb(mdb_put(txn, noms, &apres, &kn, 0), "put new name");
      VerifieMdb(mdb_put(txn, recs, &kn, &vr2, 0), "put rec");
    });
  }
  Note(t, 5, t0);
  t[RES] = Resident("RssAnon:");
  t[RES + 1] = Resident("RssFile:");
  mdb_txn_abort(lit);
  mdb_env_close(env);
}

// Runs one side in a child process; its times come back through a pipe and
// its peak resident size from the system.
bool Cote(void (*side)(const Donnees&, const std::string&, double*), const Donnees& d,
          const std::string& dir, double* t, long* peakKiB) {
  int p[2];
  if (pipe(p) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    double local[NB_MESURES] = {};
    side(d, dir, local);
    ssize_t w = write(p[1], local, sizeof local);
    _exit(w == ssize_t(sizeof local) ? 0 : 1);
  }
  close(p[1]);
  ssize_t r = read(p[0], t, sizeof(double) * NB_MESURES);
  close(p[0]);
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  *peakKiB = ru.ru_maxrss;
  return r == ssize_t(sizeof(double) * NB_MESURES) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best of `runs` runs of a side, each in a folder of its own: the
// smallest wall and processor times of each operation.
constexpr bench::Usage kUsage{
    "qf_vs_sqlite", "[RECORDS] [RUNS]",
    "The QF engine against SQLite on the same work: RECORDS inserts (default\n"
    "1,000,000), look-ups by each key, a key-order scan, deletes and key-changing\n"
    "modifications; SQLite with the whole database mapped and with a cache as large\n"
    "as the engine's working set, and LMDB with a sub-database per key, one\n"
    "transaction per call, its map written in place and not synced. Each operation is\n"
    "the best of RUNS runs (default 3) in wall and processor time, with system calls\n"
    "per operation; every ratio is peer / QF (above 1: the engine is faster). Files\n"
    "go under TMPDIR."};

bool Meilleur(void (*side)(const Donnees&, const std::string&, double*), const Donnees& d, int runs,
              double* t, long* peakKiB) {
  for (int r = 0; r < runs; ++r) {
    std::string folder = bench::WorkFolder(kUsage);
    double u[NB_MESURES];
    long peak = 0;
    bool ok = Cote(side, d, folder, u, &peak);
    std::filesystem::remove_all(folder);
    if (!ok) return false;
    for (int i = 0; i < NB_MESURES; ++i)
      if (r == 0 || (i < RES && i % 3 != 2 && u[i] < t[i])) t[i] = u[i];
    *peakKiB = r == 0 ? peak : std::min(*peakKiB, peak);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int n = static_cast<int>(bench::Number(argc, argv, 1, 1000000, 10, 50000000, kUsage));
  int runs = static_cast<int>(bench::Number(argc, argv, 2, 3, 1, 100, kUsage));
  Donnees d = Prepare(n);
  double tq[NB_MESURES], tm[NB_MESURES], tc[NB_MESURES], tl[NB_MESURES];
  long rq = 0, rm = 0, rc = 0, rl = 0;
  bool ok = Meilleur(Moteur, d, runs, tq, &rq);
  gAcces = kMmap;
  ok = ok && Meilleur(Sqlite, d, runs, tm, &rm);
  gAcces = kCache;
  ok = ok && Meilleur(Sqlite, d, runs, tc, &rc);
  ok = ok && Meilleur(Lmdb, d, runs, tl, &rl);
  if (!ok) {
    std::fprintf(stderr, "qf_vs_sqlite: a side failed (its own message says why)\n");
    return 1;
  }
  int counts[NB_OPS] = {n, n / 5, n / 5, n, n / 10, n / 10};
  std::printf("%s against SQLite %s and %s: %d records of %d bytes, best of %d runs\n",
              kv::pszINS_NomDll(kv::DLL_QF), sqlite3_libversion(), mdb_version(nullptr, nullptr, nullptr), n, R,
              runs);
  std::printf("times in s, wall/processor; calls: read and write system calls per operation;\n"
              "ratio: peer / QF, wall/processor (above 1: QF is faster)\n");
  std::printf("%-18s %8s | %15s %6s | %15s %6s %11s | %15s %6s %11s | %15s %6s %11s\n", "operation", "count", "QF",
              "calls", "SQLite mmap", "calls", "ratio", "SQLite cache", "calls", "ratio", "LMDB", "calls", "ratio");
  auto col = [](const double* t, int i, int count) {
    std::printf(" | %7.3f/%7.3f %6.2f", t[3 * i], t[3 * i + 1], count ? t[3 * i + 2] / count : 0.0);
  };
  auto ratio = [&](const double* t, int i) {
    std::printf(" %5.2f/%5.2f", tq[3 * i] > 0 ? t[3 * i] / tq[3 * i] : 0.0,
                tq[3 * i + 1] > 0 ? t[3 * i + 1] / tq[3 * i + 1] : 0.0);
  };
  for (int i = 0; i < NB_OPS; ++i) {
    std::printf("%-18s %8d", kOps[i], counts[i]);
    col(tq, i, counts[i]);
    col(tm, i, counts[i]);
    ratio(tm, i);
    col(tc, i, counts[i]);
    ratio(tc, i);
    col(tl, i, counts[i]);
    ratio(tl, i);
    std::printf("\n");
  }
  std::printf("%-18s %8s | %11ld KiB | %11ld KiB | %11ld KiB | %11ld KiB\n", "peak resident", "", rq, rm, rc, rl);
  std::printf("%-18s %8s | %11.0f KiB | %11.0f KiB | %11.0f KiB | %11.0f KiB\n", " before close: anon", "", tq[RES],
              tm[RES], tc[RES], tl[RES]);
  std::printf("%-18s %8s | %11.0f KiB | %11.0f KiB | %11.0f KiB | %11.0f KiB\n", " before close: file", "",
              tq[RES + 1], tm[RES + 1], tc[RES + 1], tl[RES + 1]);
  return 0;
}
