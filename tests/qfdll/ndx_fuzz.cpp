// The engine on damaged index files: a pristine data file beside an index
// whose pages and header were edited, opened and used through the exports
// (searches, scans both ways, inserts, deletes, a key change). None may
// crash, read outside its buffers, browse without end or grow the index
// without bound. Built as a libFuzzer target (KV_LIBFUZZER, clang) over the
// index bytes, or by default as a bounded driver: `qfdll_ndx_fuzz SECONDS
// [SEED]` edits the pristine index for that long, `qfdll_ndx_fuzz FILE`
// runs one index again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "qfdll/exports.h"
#include "qfdll/keyimage.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_exports.h"
#include "tests/support/fuzz.h"
#include "win/dos.h"
#include "win/session.h"

namespace {

using u16 = std::uint16_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using kv::qf::NDX_TAILLE_PAGE;

constexpr u16 R = 40;
const char* kDesc = "105!  0040ABCD";
const char* kDir = "C:\\NDXF\\";

std::string gRoot, gFic, gNdx, gFicIntact, gNdxIntact;
u16 gInst[2];  // shared and exclusive use
std::uint8_t gRec[R];

std::string Linux(const std::string& dos) {
  std::string l;
  win::dos::LinuxPath(dos.c_str(), &l);
  return l;
}

std::string Nom(int id) {
  char b[16];
  std::snprintf(b, sizeof b, "N%03d      ", id % 1000);
  return std::string(b, 10);
}

// Record buffer and key record of (id, name).
std::vector<std::uint8_t> Remplit(i32 id, const std::string& name) {
  std::memset(gRec, '.', R);
  gRec[0] = ' ';
  std::memcpy(gRec + 1, &id, 4);
  std::memcpy(gRec + 5, name.data(), 10);
  gRec[R - 2] = '\r';
  gRec[R - 1] = '\n';
  std::vector<std::uint8_t> k(18, '\\');
  kv::qf::nCLE_Convertit(&k[1], reinterpret_cast<const std::uint8_t*>(&id), 'G');
  std::memcpy(&k[6], name.data(), 10);
  k[17] = 0;
  return k;
}

std::string Lit(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void Ecrit(const std::string& path, const std::string& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(b.data(), static_cast<std::streamsize>(b.size()));
}

// A fault found: the index that shows it is kept in the current folder.
std::string gEntree;
[[noreturn]] void Faute() {
  Ecrit("ndx_fuzz_fault.ndx", gEntree);
  Ecrit("ndx_fuzz_pristine.ndx", gNdxIntact);
  std::abort();
}

// The session, the instances and the pristine files: 300 records, the first
// 60 deleted (a free-record list page), two keys of a tree of two levels.
void Prepare() {
  if (!gRoot.empty()) return;
  gRoot = kvtest::fuzz::Session("ndxfuzz");
  win::dos::MakeDir("C:\\NDXF");
  for (int i = 0; i < 2; ++i) {
    u16 n = 0, st = 0;
    WDLLGUSI(&n, &st);
    WDLLINIT(n);
    WSIPINIT(n, i ? 2 : 0, &st);
    gInst[i] = n;
  }
  u16 st = 0;
  i16 file = -1;
  WSIPCREE(gInst[0], 1, gRec, "ABIME", kDir, "FIC", kDesc, "24,10", R, 1, 5, 0, 0, &file, &st);
  for (int id = 1; id <= 300; ++id) {
    auto k = Remplit(id, Nom(id));
    i32 n = 0;
    WSIPINS(gInst[0], k.data(), file, &st, &n, 0);
  }
  for (int id = 1; id <= 60; ++id) {
    auto k = Remplit(id, Nom(id));
    WSIPSUP(gInst[0], 1, k.data(), file, &st, id);
  }
  WSIPCLOSE(gInst[0], file, &st);
  gFic = Linux(std::string(kDir) + "ABIME.FIC");
  gNdx = Linux(std::string(kDir) + "ABIME.NDX");
  gFicIntact = Lit(gFic);
  gNdxIntact = Lit(gNdx);
}

// A browse on `key` from one end: it must end within what the file holds.
void Parcours(u16 inst, i16 file, u16 key, bool back) {
  u16 st = 0;
  i32 n = 0;
  WSIPSUITE(inst, back ? 17 : 16, key, file, &st, &n, -1, 1);
  for (int pas = 0; st == 0; ++pas) {
    if (pas > 4000) {
      std::fprintf(stderr, "ndx fuzz: a browse of key %d does not end\n", key);
      Faute();
    }
    WSIPSUITE(inst, back ? 15 : 14, key, file, &st, &n, -1, 1);
  }
}

void Exercise(const std::uint8_t* data, std::size_t size) {
  Prepare();
  Ecrit(gFic, gFicIntact);
  gEntree.assign(reinterpret_cast<const char*>(data), size);
  Ecrit(gNdx, gEntree);
  u16 inst = gInst[size && (data[size / 3] ^ size) & 1], st = 0;
  i16 file = -1;
  WSIPOPEN(inst, 1, gRec, "ABIME", kDir, "FIC", kDesc, "24,10", R, 1, 5, 0, 0, 0, &file, &st);
  if (st) return;
  for (int id : {150, 61, 300, 999}) {
    auto k = Remplit(id, Nom(id));
    i32 n = 0;
    WSIPRECH(inst, &k[1], 1, file, &st, &n, -1, 1);
    std::string v = Nom(id);
    WSIPRECH(inst, v.data(), 2, file, &st, &n, -1, 1);
    WSIPSUITE(inst, 14, 2, file, &st, &n, -1, 1);
  }
  for (u16 key : {1, 2})
    for (bool back : {false, true}) Parcours(inst, file, key, back);
  for (int id = 1000; id < 1040; ++id) {
    auto k = Remplit(id, Nom(id));
    i32 n = 0;
    WSIPINS(inst, k.data(), file, &st, &n, 0);
  }
  for (int id : {100, 200, 250}) {
    auto k = Remplit(id, Nom(id));
    WSIPSUP(inst, id == 200 ? 0 : 1, k.data(), file, &st, id);
  }
  auto old = Remplit(120, Nom(120));
  auto neuf = Remplit(120, Nom(777));
  WSIPMODIF(inst, old.data(), neuf.data(), file, &st, 120);
  Parcours(inst, file, 2, false);
  WSIPCLOSE(inst, file, &st);
  if (std::filesystem::file_size(gNdx) > size + (std::uintmax_t{1} << 20)) {
    std::fprintf(stderr, "ndx fuzz: the index grew from %zu to %ju bytes\n", size,
                 std::filesystem::file_size(gNdx));
    Faute();
  }
}

// Edits where the checks are: header fields, page fields, entry pointers
// and keys, free-record list entries, and the general byte edits.
void Edite(std::string& b, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 4);
  std::uint32_t pages = static_cast<std::uint32_t>(b.size() / NDX_TAILLE_PAGE);
  auto valeur = [&]() -> std::uint32_t {
    switch (rng() % 5) {
      case 0: return rng() % 8;
      case 1: return (rng() % (pages + 4)) * NDX_TAILLE_PAGE;
      case 2: return 0xFFFFFFFFu - rng() % 4;
      case 3: return rng() % 70000;
      default: return static_cast<std::uint32_t>(rng());
    }
  };
  auto pose = [&](std::size_t at, int width) {
    std::uint32_t v = valeur();
    for (int i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  for (int e = 0; e < edits; ++e) {
    pages = static_cast<std::uint32_t>(b.size() / NDX_TAILLE_PAGE);
    if (pages < 2) break;
    std::size_t page = (1 + rng() % (pages - 1)) * NDX_TAILLE_PAGE;
    switch (rng() % 6) {
      case 0: pose(rng() % 300, (rng() & 1) ? 2 : 4); break;       // a header field
      case 1: pose(page + (rng() % 3) * 4, rng() % 3 == 2 ? 2 : 4); break;  // own offset, level, count
      case 2: pose(page + 11 + (rng() % 67) * 15 + 11, 4); break;  // a key 2 entry's pointer
      case 3: pose(page + 11 + (rng() % 112) * 9 + 5, 4); break;   // a key 1 entry's pointer
      case 4: b[page + 11 + rng() % 1013] = static_cast<char>(rng()); break;  // a key byte (pages are whole)
      default: kvtest::fuzz::Mutate(b, rng); break;
    }
  }
}

}  // namespace

constexpr char kUsage[] = "[INDEX_FILE | SECONDS (10) [SEED]]";

#if KV_LIBFUZZER
// The corpus folder (the first argument that is not an option) starts with
// the pristine index.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (kvtest::fuzz::AnswersHelp(*argc, *argv, kUsage)) std::exit(0);
  Prepare();
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    std::filesystem::create_directories((*argv)[i]);
    Ecrit(std::string((*argv)[i]) + "/pristine", gNdxIntact);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(data, size);
  return 0;
}

// The driver's edits, where the checks are, as the fuzzer's mutation.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
  std::mt19937 rng(seed);
  std::string b(reinterpret_cast<const char*>(data), size);
  Edite(b, rng);
  if (b.size() > maxSize) b.resize(maxSize);
  std::memcpy(data, b.data(), b.size());
  return b.size();
}
#else
int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  if (argc > 1 && std::filesystem::is_regular_file(argv[1])) {  // one index again
    std::string b = Lit(argv[1]);
    Exercise(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    return 0;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 12345u);
  Prepare();
  long runs = kvtest::fuzz::Run(seconds, rng, std::vector<std::string>{gNdxIntact}, Edite, Exercise);
  std::printf("ndx fuzz: %ld damaged indexes in %.0f s\n", runs, seconds);
  return 0;
}
#endif
