// The SQL library's queries against the database statements on one file:
// look-ups by key, ranges of 100 keys and a whole-file count with a
// condition on an item that is no key. Prints the time of each; the SQL side
// calls the library's entries, as the runtime does. Run with a record count
// (default 100,000).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "statement_call.h"
#include "data/qf_glue.h"
#include "win/memory.h"
#include "win/task.h"

namespace {

using bench::Appel;
using bench::Depuis;
using bench::Echec;
using bench::Horloge;

// Spreads the keys: with n = 100,000, i = 1 gives 7920 and i = 13 gives 2948. As 7919 is prime, i
// from 0 to n - 1 meets each identifier from 1 to n once, as long as n is no multiple of it. The
// long matters: from about i = 271,000 the product exceeds 32 bits.
std::int32_t Id(long i, int n) { return static_cast<std::int32_t>((i * 7919) % n + 1); }

// The library's entries, filled in by Lie() before the first query, and one row buffer that each
// query overwrites.
struct Bibliotheque {
  std::int16_t (*ExecReq)(const char*, std::uint8_t*, std::int32_t*);
  std::int16_t (*FetchNext)(std::int32_t);
  std::int16_t (*ValLine)(std::int32_t, std::int16_t, char*);
  std::int16_t (*FinRequete)(std::int32_t);
  std::int16_t (*FinInstance)(std::int16_t, std::int16_t);
  char ligne[32768];
  // The first row of a query as its text.
  std::string Un(const std::string& q) {
    // The order is execute, fetch, read the row, release. The emptied buffer makes a query without
    // a row answer "", and the query is released in that case too. The return copies the text, so
    // the next call may reuse the buffer.
    std::uint8_t reponse[1032];
    std::int32_t h = 0;
    if (ExecReq(q.c_str(), reponse, &h) != 1) Echec(q.c_str(), 0);
    ligne[0] = 0;
    if (FetchNext(h) == 0) ValLine(h, '\t', ligne);
    FinRequete(h);
    return ligne;
  }
};

// F is deduced from the pointer being filled, and the cast checks nothing: the declared signature
// must be the one the library exports. A name that is not found ends the program.
template <class F>
void Lie(win::HINSTANCE h, F& f, const char* name) {
  f = reinterpret_cast<F>(win::GetProcAddress(h, name));
  if (!f) Echec(name, 0);
}

}  // namespace

constexpr bench::Usage kUsage{
    "sql_vs_statements", "[RECORDS]",
    "A file of RECORDS records (default 100,000) read by the SQL library's queries\n"
    "and by the database statements of Sarbo: look-ups by key (microseconds each),\n"
    "ranges of 100 keys, and a whole-file count on an item that is no key\n"
    "(milliseconds). Its session and files are made under TMPDIR and removed."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  // The minimum of 200 keeps n - 100 positive, which the ranges below use as a modulus.
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 100000, 200, 10000000, kUsage));
  bench::Banc banc = bench::Demarre(
      kUsage,
      "analysis BENCH\nfile BENCH prefix BE\nitem ID type 5 size 4 unique\nitem NOM type 2 size 31 dup\n"
      "item QTE type 3 size 2\n");
  std::uint8_t* block = banc.block;
  // The call blocks share the 8 KiB block at fixed offsets. Each takes 16 bytes plus 64 per
  // argument, so three arguments end at 208, well before the next block.
  Appel cree(block);
  cree.Texte("BENCH");
  cree.Run(3);
  kv::WR_RefVariable rid{}, rnom{}, rqte{};
  kv::nQF_ResoutRubrique("BE", "ID", &rid);
  kv::nQF_ResoutRubrique("BE", "NOM", &rnom);
  kv::nQF_ResoutRubrique("BE", "QTE", &rqte);
  // These point at the items' own storage: the adding loop writes a record's values there, and the
  // reads below find the current record in the same place.
  void* id = win::PtrFromFar(rid.pAdresse, 4);
  void* qte = win::PtrFromFar(rqte.pAdresse, 2);
  auto* nom = static_cast<char*>(win::PtrFromFar(rnom.pAdresse, 31));
  Appel ajoute(block + 1024);
  ajoute.Texte("BENCH");
  long negatifs = 0;
  for (int i = 0; i < n; ++i) {
    std::int32_t v = Id(i, n);
    // QTE runs from -500 to 499: v = 7 gives -493. `negatifs` counts the values below zero and is
    // the answer both whole-file counts must find.
    auto q = static_cast<std::int16_t>(v % 1000 - 500);
    negatifs += q < 0;
    std::memcpy(id, &v, 4);
    std::memcpy(qte, &q, 2);
    std::snprintf(nom, 31, "NOM%09d", v);
    ajoute.Run(1);
  }
  const int m = n < 10000 ? n : 10000;

  // The statements: look-ups, ranges (a search, then next while in range),
  // the whole file in key order.
  Appel cherche(block + 2048);
  cherche.Texte("BENCH");
  cherche.Texte("ID");
  // Arg returns where it copied the value inside the call block. The loops write each new key
  // there and run the same block again.
  void* valeur = cherche.Arg(kv::TYP_LONG, id, 4);
  Appel suivant(block + 3072);
  suivant.Texte("BENCH");
  suivant.Texte("ID");
  auto lit = [](const void* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  auto t = Horloge::now();
  for (int i = 0; i < m; ++i) {
    std::int32_t v = Id(i, n);
    std::memcpy(valeur, &v, 4);
    cherche.Run(17);
    if (!kv::H().Trouve || lit(id) != v) Echec("look-up", v);
  }
  double stmtCle = Depuis(t);
  const int plages = 100;
  t = Horloge::now();
  for (int p = 0; p < plages; ++p) {
    // bas is at most n - 100, so bas + 99 stays within the file and each range holds exactly 100
    // records. The loop reads one record more, the one that ends it.
    std::int32_t bas = Id(p, n - 100), vus = 0;
    std::memcpy(valeur, &bas, 4);
    // After a search, next reads the following records (not found: they
    // are past the searched value) until the end of the file.
    for (cherche.Run(17); !kv::H().EnDehors && lit(id) <= bas + 99; suivant.Run(19)) ++vus;
    if (vus != 100) Echec("range", vus);
  }
  double stmtPlage = Depuis(t);
  Appel premier(block + 3584);
  premier.Texte("BENCH");
  premier.Texte("ID");
  t = Horloge::now();
  long compte = 0;
  for (premier.Run(15); kv::H().Trouve; suivant.Run(19)) {
    std::int16_t q;
    std::memcpy(&q, qte, 2);
    compte += q < 0;
  }
  double stmtScan = Depuis(t);
  if (compte != negatifs) Echec("scan", compte);

  // The SQL library, bound by name as the runtime binds it.
  win::HINSTANCE lib = win::LoadLibrary("KVSQL416.DLL");
  // As in 16-bit Windows, a result below 32 is an error code and not a handle.
  if (lib < 32) Echec("KVSQL416", lib);
  static Bibliotheque b;
  std::int16_t (*demarre)(std::int16_t, std::int16_t, void*) = nullptr;
  Lie(lib, demarre, "ZO4RiziDavazuvi");
  Lie(lib, b.ExecReq, "QFSQLExecReq");
  Lie(lib, b.FetchNext, "QFSQLFetchNext");
  Lie(lib, b.ValLine, "QFSQLValLine");
  Lie(lib, b.FinRequete, "QFSQLFinRequete");
  Lie(lib, b.FinInstance, "KVSQLFinInstance");
  if (!demarre(0, 0, nullptr)) Echec("ZO4RiziDavazuvi", 0);
  // Names the open analysis to the library before the clock starts, so that this step is not
  // charged to the first look-up.
  b.Un("SELECT qf_analyse('" + std::string(kv::Ctx()->stReference.szChemin) + "', 0, '')");
  t = Horloge::now();
  for (int i = 0; i < m; ++i) {
    // The same keys in the same order as the statements' look-ups. Each query is a new text, so
    // its time includes building and executing it; key 7920 must answer NOM000007920.
    std::int32_t v = Id(i, n);
    char attendu[40];
    std::snprintf(attendu, sizeof attendu, "NOM%09d", v);
    if (b.Un("SELECT NOM FROM BENCH WHERE ID = " + std::to_string(v)) != attendu) Echec("SQL look-up", v);
  }
  double sqlCle = Depuis(t);
  t = Horloge::now();
  for (int p = 0; p < plages; ++p) {
    // The same 100 ranges, but here the library counts and returns one row, whereas the statements
    // bring every record to the caller.
    std::int32_t bas = Id(p, n - 100);
    std::string q = "SELECT COUNT(*) FROM BENCH WHERE ID BETWEEN " + std::to_string(bas) + " AND " + std::to_string(bas + 99);
    if (b.Un(q) != "100") Echec("SQL range", bas);
  }
  double sqlPlage = Depuis(t);
  t = Horloge::now();
  std::string c = b.Un("SELECT COUNT(*) FROM BENCH WHERE QTE < 0");
  double sqlScan = Depuis(t);
  if (std::atol(c.c_str()) != negatifs) Echec("SQL scan", std::atol(c.c_str()));
  // Has to come before FreeLibrary, after which the bound pointers must not be called.
  b.FinInstance(0, 0);
  win::FreeLibrary(lib);

  std::printf("%d records\n", n);
  std::printf("%-36s %12s %12s\n", "", "statements", "SQL");
  // Seconds become microseconds per operation: 0.05 s for 10,000 look-ups prints 5.00.
  std::printf("%-36s %12.2f %12.2f\n", "look-up by key (microseconds)", stmtCle * 1e6 / m, sqlCle * 1e6 / m);
  std::printf("%-36s %12.2f %12.2f\n", "range of 100 keys (microseconds)", stmtPlage * 1e6 / plages,
              sqlPlage * 1e6 / plages);
  std::printf("%-36s %12.2f %12.2f\n", "count on a non-key item (ms)", stmtScan * 1e3, sqlScan * 1e3);
  bench::Termine(banc);
  return 0;
}
