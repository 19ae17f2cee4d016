// What the benchmarks that drive the data-access layer as the interpreter
// does share: their start (a session, the interpreter, an analysis BENCH
// opened from fixture text), a clock, the way out on a failure with the
// layer's error text, and a database statement's call block, whose values
// lie in a global block so that they have far addresses.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_args.h"
#include "core/dyn.h"
#include "data/qf_glue.h"
#include "lib/kvd.h"
#include "sb/sb.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/session.h"

namespace bench {

using Horloge = std::chrono::steady_clock;
inline double Depuis(Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); }

// The program's name that starts its messages (set by Demarre).
inline const char* gProgramme = "";

[[noreturn]] inline void Echec(const char* what, long code) {
  std::fprintf(stderr, "%s: %s failed: %ld (%s)\n", gProgramme, what, code, kv::pszQF_TexteErreur());
  std::exit(1);
}

// A started benchmark: its work folder, and a zeroed global block of 8 KiB
// for the call blocks.
struct Banc {
  std::string root;
  win::HGLOBAL hb;
  std::uint8_t* block;
};

// Opens a session in a new work folder, starts the interpreter with a
// context, writes analysis `kvd` (fixture text naming analysis BENCH) as
// C:\QSF\BENCH.KVD and opens it. Ends the program on a failure.
inline Banc Demarre(const Usage& u, const char* kvd) {
  gProgramme = u.name;
  Banc b{WorkFolder(u), 0, nullptr};
  win::session::Open(b.root.c_str());
  kv::vDynInit();
  if (!kv::bWrDemarre() || !kv::pstWrCreeContexte(nullptr, false)) {
    std::fprintf(stderr, "%s: the interpreter did not start\n", u.name);
    std::exit(1);
  }
  kvfix::KvdAnalysis a;
  kvfix::ParseKvd(kvd, &a);
  win::dos::MakeDir("C:\\QSF");
  std::string linux;
  win::dos::LinuxPath("C:\\QSF\\BENCH.KVD", &linux);
  kvfix::WriteKvd(linux, a);
  kv::vQF_InitGlue();
  if (std::int16_t r = kv::nQF_OuvreAnalyse("BENCH", "")) Echec("analysis", r);
  b.hb = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 8192);
  b.block = static_cast<std::uint8_t*>(win::GlobalLock(b.hb));
  return b;
}

// Ends the data-access layer and removes the block and the work folder.
inline void Termine(const Banc& b) {
  kv::vQF_Termine();
  win::GlobalFree(b.hb);
  std::filesystem::remove_all(b.root);
}

struct Appel {
  std::uint8_t* base;
  win::FARPTR values[51] = {};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {};
  char flags[51];
  std::int16_t n = 0;
  explicit Appel(std::uint8_t* block) : base(block) {
    std::memset(flags, 'N', sizeof flags);
    values[0] = win::FarFromPtr(base);
    sizes[0] = 16;
  }
  void* Arg(std::uint8_t type, const void* bytes, std::uint16_t size) {
    std::size_t at = 16 + 64 * static_cast<std::size_t>(n);
    std::memcpy(base + at, bytes, size);
    ++n;
    values[n] = win::FarFromPtr(base + at);
    types[n] = type;
    sizes[n] = size;
    return base + at;
  }
  void Texte(const char* t) { Arg(kv::TYP_CHZ, t, static_cast<std::uint16_t>(std::strlen(t) + 1)); }
  void Run(std::uint8_t index) {
    std::uint16_t status = 0;
    std::int16_t k = kv::nQF_AppelFonction(n, values, types, sizes, flags, index, &status);
    if (!k && !status) return;
    std::string what = "statement " + std::to_string(index);
    Echec(what.c_str(), k ? k : status);
  }
};

}  // namespace bench
