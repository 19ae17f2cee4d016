// A file table browsing a QF file page by page, forward to the end and back
// to the start, against SQLite reading the same rows a page at a time by
// keyset paging (WHERE key > last ORDER BY key LIMIT page, and back with
// key < first ... DESC). Prints milliseconds per page of each, the engine
// statements the table makes per page, the thumb dragged to the end and
// back, and a key seek (the file placed on a key value, the table refreshed
// around it). Run with a record count (default 100,000).
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/tab_fichier.h"
#include "core/dyn.h"
#include "sb/sbtypes.h"
#include "statement_call.h"
#include "table_fichier.h"

namespace {

using bench::Depuis;
using bench::Horloge;

constexpr std::int16_t kRangs = 20;

void Verifie(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "parcours: sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// One page of SQLite: the rows after (or before) `edge`; the new edges.
int PageSql(sqlite3_stmt* q, sqlite3_int64 edge, sqlite3_int64* first, sqlite3_int64* last, std::string* text) {
  sqlite3_reset(q);
  sqlite3_bind_int64(q, 1, edge);
  int n = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    sqlite3_int64 id = sqlite3_column_int64(q, 0);
    *text = std::to_string(id) + "\t" + reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    if (!n) *first = id;
    *last = id;
    ++n;
  }
  return n;
}

}  // namespace

constexpr bench::Usage kUsage{
    "parcours", "[RECORDS]",
    "A file table of 20 rows over a QF file of RECORDS records (default 100,000):\n"
    "every page forward to the end, then back to the start, in milliseconds per page,\n"
    "with the engine statements made per page; the thumb dragged to the end and back,\n"
    "and to the middle; a key seek (HLitRecherche on the key, then the table\n"
    "refreshed); and SQLite reading the same pages by keyset paging. Its session\n"
    "and files are made under TMPDIR and removed."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 100000, 100, 10000000, kUsage));
  bench::Banc banc = bench::Demarre(
      kUsage, "analysis BENCH\nfile BENCH prefix BE\nitem ID type 5 size 4 unique\nitem NOM type 2 size 31 dup\n");
  {
    bench::Appel c(banc.block);
    c.Texte("BENCH");
    c.Run(3);  // HCreation
  }
  kv::WR_RefVariable id{}, nom{};
  kv::nQF_ResoutRubrique("BE", "ID", &id);
  kv::nQF_ResoutRubrique("BE", "NOM", &nom);
  auto t0 = Horloge::now();
  for (int i = 1; i <= n; ++i) {
    std::int32_t v = i;
    std::memcpy(win::PtrFromFar(id.pAdresse, 4), &v, 4);
    std::snprintf(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 31)), 31, "NOM %07d", i);
    bench::Appel c(banc.block);
    c.Texte("BENCH");
    c.Run(1);  // HAjoute
  }
  std::printf("parcours: %d records written in %.0f ms\n", n, Depuis(t0) * 1000);

  kvtab::TableFichier tf;
  if (!tf.Fait("BENCH", "ID", kRangs, {"ID", "NOM"})) bench::Echec("table", 0);
  kv::TAB_Parcours* p = tf.p;
  if (kv::lTAB_ModeFichier(p, 2, "") != n) bench::Echec("record count", p->lNbEnr);
  int pages = (n + kRangs - 1) / kRangs - 1;
  std::int32_t reads = kv::lTAB_LecturesParcours(), statements = kv::lTAB_InstructionsParcours();
  t0 = Horloge::now();
  for (int k = 0; k < pages; ++k) kv::nTAB_Requete(p, kv::TAB_PAGE_SUIVANTE);
  double forward = Depuis(t0) * 1000 / pages;
  double readsForward = double(kv::lTAB_LecturesParcours() - reads) / pages;
  double statementsForward = double(kv::lTAB_InstructionsParcours() - statements) / pages;
  if (tf.Ligne(kRangs - 1).rfind(std::to_string(n) + "\t", 0) != 0) bench::Echec("last page", 0);
  reads = kv::lTAB_LecturesParcours();
  t0 = Horloge::now();
  for (int k = 0; k < pages; ++k) kv::nTAB_Requete(p, kv::TAB_PAGE_PRECEDENTE);
  double back = Depuis(t0) * 1000 / pages;
  double readsBack = double(kv::lTAB_LecturesParcours() - reads) / pages;
  if (tf.Ligne(0).rfind("1\t", 0) != 0) bench::Echec("first page", 0);
  t0 = Horloge::now();
  kv::nTAB_DefilementFichier(p, win::SB_THUMBPOSITION, 32767);
  double thumbEnd = Depuis(t0) * 1000;
  t0 = Horloge::now();
  kv::nTAB_DefilementFichier(p, win::SB_THUMBPOSITION, 0);
  double thumbBack = Depuis(t0) * 1000;
  t0 = Horloge::now();
  kv::nTAB_DefilementFichier(p, win::SB_BOTTOM, 0);
  double bottom = Depuis(t0) * 1000;
  // The middle is as far from both ends: every record up to it is passed.
  kv::nTAB_DefilementFichier(p, win::SB_TOP, 0);
  t0 = Horloge::now();
  kv::nTAB_DefilementFichier(p, win::SB_THUMBPOSITION, 16383);
  double middle = Depuis(t0) * 1000;
  // Key seeks spread over the file: each the record found shown on the
  // current row of the refreshed page.
  constexpr int kSeeks = 50;
  double seek = 0, seekWorst = 0;
  for (int k = 1; k <= kSeeks; ++k) {
    std::int32_t target = static_cast<std::int32_t>(std::int64_t{n} * k / (kSeeks + 1)) + 1;
    t0 = Horloge::now();
    {
      bench::Appel c(banc.block);
      c.Texte("BENCH");
      c.Texte("ID");
      c.Arg(kv::TYP_LONG, &target, 4);
      c.Run(17);  // HLitRecherche
    }
    p->nRafraichit = 35;
    kv::nTAB_Requete(p, kv::TAB_RAFRAICHIT);
    double ms = Depuis(t0) * 1000;
    seek += ms;
    if (ms > seekWorst) seekWorst = ms;
    if (p->nLigneCourante < 0 || tf.Ligne(p->nLigneCourante).rfind(std::to_string(target) + "\t", 0) != 0)
      bench::Echec("key seek", target);
  }
  tf.Libere();

  sqlite3* db = nullptr;
  Verifie(sqlite3_open((banc.root + "/parcours.db").c_str(), &db), db, "open");
  Verifie(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, nom TEXT);", nullptr,
                       nullptr, nullptr),
          db, "create");
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  Verifie(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr), db, "prepare");
  char text[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(text, sizeof text, "NOM %07d", i);
    sqlite3_reset(ins);
    sqlite3_bind_int(ins, 1, i);
    sqlite3_bind_text(ins, 2, text, -1, SQLITE_TRANSIENT);
    Verifie(sqlite3_step(ins), db, "insert");
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt *next = nullptr, *prev = nullptr;
  std::string limit = std::to_string(kRangs);
  Verifie(sqlite3_prepare_v2(db, ("SELECT id, nom FROM t WHERE id > ? ORDER BY id LIMIT " + limit).c_str(), -1,
                             &next, nullptr),
          db, "prepare");
  Verifie(sqlite3_prepare_v2(db, ("SELECT id, nom FROM t WHERE id < ? ORDER BY id DESC LIMIT " + limit).c_str(),
                             -1, &prev, nullptr),
          db, "prepare");
  sqlite3_int64 first = 0, last = 0;
  std::string row;
  PageSql(next, 0, &first, &last, &row);
  t0 = Horloge::now();
  for (int k = 0; k < pages; ++k) PageSql(next, last, &first, &last, &row);
  double sqlForward = Depuis(t0) * 1000 / pages;
  // Backward pages come newest first: the page's first row is the last read.
  t0 = Horloge::now();
  for (int k = 0; k < pages; ++k) {
    sqlite3_int64 lo = 0, hi = 0;
    PageSql(prev, first, &hi, &lo, &row);
    first = lo;
  }
  double sqlBack = Depuis(t0) * 1000 / pages;
  sqlite3_finalize(next);
  sqlite3_finalize(prev);
  sqlite3_close(db);

  std::printf("parcours: %d records, %d rows a page, %d pages each way\n", n, kRangs, pages);
  std::printf("  file table   page down %8.3f ms  page up %8.3f ms  (%.1f and %.1f reads a page)\n", forward, back,
              readsForward, readsBack);
  std::printf("  file table   %.1f database statements a page down (reads, positions saved and restored)\n",
              statementsForward);
  std::printf("  file table   thumb to the end %.3f ms, back to the top %.3f ms, SB_BOTTOM %.3f ms\n", thumbEnd,
              thumbBack, bottom);
  std::printf("  file table   thumb to the middle %.3f ms (all but the last passed in one engine call, whole index leaves at a time)\n", middle);
  std::printf("  file table   key seek %.3f ms (worst %.3f, %d seeks: HLitRecherche and the page refreshed)\n",
              seek / kSeeks, seekWorst, kSeeks);
  std::printf("  SQLite       page down %8.3f ms  page up %8.3f ms  (keyset paging)\n", sqlForward, sqlBack);
  bench::Termine(banc);
  return 0;
}
