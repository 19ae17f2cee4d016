// The reindex tool on a file of RECORDS records with KEYS keys (3: an i32
// identifier and two texts; 5: a signed byte and a real as well): its
// normal, fast and compacting rebuilds, beside a plain engine rebuild
// (every record inserted again, its keys one by one) and SQLite's REINDEX
// and CREATE INDEX of the same records and keys. Prints milliseconds, the
// peak resident memory of each rebuild and how far it rose above the
// resident memory at the rebuild's start.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "fixtures/lib/kvd.h"
#include "tools/reindex/ndx.h"
#include "win/dos.h"
#include "win/profile.h"
#include "win/session.h"

namespace {

using namespace kv::ndx;

const bench::Usage kUsage{"reindex", "[RECORDS] [KEYS]",
                          "Rebuilds the indexes of a QF file of RECORDS records (default 1,000,000) with\n"
                          "KEYS keys (3 or 5, default 3) through the reindex tool (normal, fast,\n"
                          "compacting), beside a plain engine rebuild and SQLite's REINDEX and CREATE\n"
                          "INDEX of the same records and keys, with the peak memory of each."};

std::string Analyse(int keys) {
  std::string a = R"(
analysis GESTION version 5 language 2 ident ABCD
file CLIENT dir C:\DATA gen 3
item ID type 5 size 4 unique
item NOM type 2 size 13 dup
item VILLE type 2 size 9 dup
)";
  const char* suite = keys == 5 ? "dup" : "";
  return a + "item AGE type 4 size 1 " + suite + "\nitem SOLDE type 7 size 8 " + suite + "\n";
}

// The peak resident memory since the last reset, in MiB (the kernel's
// high-water mark, which writing 5 to clear_refs brings down to the
// current size).
void RemetPic() { std::ofstream("/proc/self/clear_refs") << "5"; }
// A field of /proc/self/status in MiB: "VmHWM:" the peak, "VmRSS:" now.
double Statut(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n) / 1024.0;
  return 0;
}

struct Mesure {
  double ms = 0, mib = 0, depart = 0;  // time, peak, resident at the start
};
template <class F>
Mesure Chrono(F&& f) {
  RemetPic();
  Mesure m;
  m.depart = Statut("VmRSS:");
  m.ms = bench::Best(1, f);
  m.mib = Statut("VmHWM:");
  return m;
}

struct Valeurs {
  std::int32_t id;
  char nom[13], ville[9];
  std::int8_t age;
  double solde;
};

Valeurs De(int i) {
  Valeurs v{};
  v.id = static_cast<std::int32_t>((i * 2654435761u) % 2000000000u);
  std::snprintf(v.nom, sizeof v.nom, "N%07d", (i * 7919) % 1000003);
  std::snprintf(v.ville, sizeof v.ville, "V%04d", i % 997);
  v.age = static_cast<std::int8_t>(i % 256 - 128);
  v.solde = (i % 13) * -1.5 + i * 0.25;
  return v;
}

void Ecrit(std::uint8_t* r, const Valeurs& v, std::size_t size) {
  std::memset(r, 0, size);
  r[0] = ' ';
  std::memcpy(r + 1, &v.id, 4);
  std::memcpy(r + 5, v.nom, 13);
  std::memcpy(r + 18, v.ville, 9);
  std::memcpy(r + 27, &v.age, 1);
  std::memcpy(r + 28, &v.solde, 8);
  r[size - 2] = '\r';
  r[size - 1] = '\n';
}

[[noreturn]] void Echec(const char* what, int code) {
  std::fprintf(stderr, "reindex: %s failed: %d\n", what, code);
  std::exit(2);
}

// The data file and its index built record by record through the engine.
void Cree(Outil& o, const Fichier& f, int n) {
  const Moteur& m = o.moteur;
  std::vector<std::uint8_t> rec(f.wTaille);
  std::uint16_t st = 0;
  std::int16_t file = -1;
  m.WSIPPASSE(m.wInstance, "", "GESTION", 0, "", 0, f.drapeaux.c_str(), 0);
  m.WSIPCREE(m.wInstance, 1, rec.data(), "CLIENT", "C:\\DATA\\", "FIC", f.description.c_str(), f.creation.c_str(),
             f.wTaille, 2, f.wGeneration, 0, 0, &file, &st);
  if (st) Echec("WSIPCREE", st);
  for (int i = 1; i <= n; ++i) {
    Ecrit(rec.data(), De(i), rec.size());
    std::string k = sNDX_TamponCles(m, f, rec.data());
    std::int32_t num = 0;
    m.WSIPINS(m.wInstance, reinterpret_cast<std::uint8_t*>(k.data()), file, &st, &num, 0);
    if (st) Echec("WSIPINS", st);
  }
  m.WSIPCLOSE(m.wInstance, file, &st);
}

// SQLite's table of the same records, then its CREATE INDEX and REINDEX of
// the same keys.
void Sqlite(const std::string& dir, int n, int keys, Mesure* create, Mesure* reindex) {
  sqlite3* db = nullptr;
  std::string path = dir + "/bench.sqlite";
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Echec("sqlite3_open", 0);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE t(id INTEGER, nom TEXT, ville TEXT, age INTEGER, solde REAL);", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &s, nullptr);
  for (int i = 1; i <= n; ++i) {
    Valeurs v = De(i);
    sqlite3_bind_int(s, 1, v.id);
    sqlite3_bind_text(s, 2, v.nom, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, v.ville, -1, SQLITE_STATIC);
    sqlite3_bind_int(s, 4, v.age);
    sqlite3_bind_double(s, 5, v.solde);
    if (sqlite3_step(s) != SQLITE_DONE) Echec("sqlite insert", i);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::string index = "CREATE UNIQUE INDEX k1 ON t(id); CREATE INDEX k2 ON t(nom); CREATE INDEX k3 ON t(ville);";
  if (keys == 5) index += "CREATE INDEX k4 ON t(age); CREATE INDEX k5 ON t(solde);";
  *create = Chrono([&] { sqlite3_exec(db, index.c_str(), nullptr, nullptr, nullptr); });
  *reindex = Chrono([&] { sqlite3_exec(db, "REINDEX t", nullptr, nullptr, nullptr); });
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int n = static_cast<int>(bench::Number(argc, argv, 1, 1000000, 1, 10000000, kUsage));
  int keys = static_cast<int>(bench::Number(argc, argv, 2, 3, 3, 5, kUsage));
  if (keys != 3 && keys != 5) keys = 3;
  std::string dir = bench::WorkFolder(kUsage);
  std::filesystem::create_directories(dir + "/qf/drive_c/QSF");
  std::filesystem::create_directories(dir + "/qf/drive_c/DATA");
  win::session::Open((dir + "/qf").c_str());
  kvfix::KvdAnalysis a;
  if (!kvfix::ParseKvd(Analyse(keys), &a).empty() || !kvfix::WriteKvd(dir + "/qf/drive_c/QSF/GESTION.KVD", a).empty())
    Echec("analysis", 0);
  Outil o;
  if (nNDX_LieMoteur(&o.moteur)) Echec("engine", 0);
  Fichier f;
  if (!bNDX_Decrit(o.moteur, "C:\\QSF\\GESTION.KVD", "CLIENT", &f)) Echec("description", 0);
  Mesure plain = Chrono([&] { Cree(o, f, n); });
  const std::string command = "A=C:\\QSF\\GESTION.KVD G=CLIENT!CLIENT!C:\\DATA /M ";
  auto run = [&](const char* ini, const char* options) {
    win::WriteProfileString("KORVAN", "KVINDEX", ini);
    return Chrono([&] {
      Bilan b = stNDX_Reindexe(&o, command + options);
      if (!b.bComplet) Echec(options, 0);
    });
  };
  Mesure normal = run("NORMAL", "/N");
  Mesure fast = run("FAST", "/N");
  Mesure compact = run("NORMAL", "/NC /NCOK");
  Mesure create, reindex;
  Sqlite(dir, n, keys, &create, &reindex);
  std::printf("reindex of %d records, %d keys (ms, peak resident MiB, peak above the start)\n", n, keys);
  auto ligne = [](const char* what, const Mesure& m, const char* note) {
    std::printf("  %-24s %10.1f %8.1f %8.1f%s\n", what, m.ms, m.mib, m.mib - m.depart, note);
  };
  ligne("tool, normal", normal, "");
  ligne("tool, fast (key by key)", fast, "");
  ligne("tool, compacting", compact, "");
  ligne("engine, plain rebuild", plain, "  (every record inserted with its keys)");
  ligne("SQLite REINDEX", reindex, "");
  ligne("SQLite CREATE INDEX", create, "");
  std::printf("  normal against REINDEX   %10.2fx\n", normal.ms > 0 ? reindex.ms / normal.ms : 0.0);
  vNDX_FinMoteur(&o.moteur);
  std::filesystem::remove_all(dir);
  return 0;
}
