// The argument checks of the database statements on random call blocks:
// random indexes, counts, type codes, sizes and bytes, each checked against
// an open analysis. Bounded: runs for the seconds given (default 10).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/dyn.h"
#include "data/qf_glue.h"
#include "lib/kvd.h"
#include "sb/sb.h"
#include "win/session.h"
#include "win/dos.h"
#include "win/memory.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::string root = (std::filesystem::temp_directory_path() / ("args_fuzz_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(root);
  win::session::Open(root.c_str());
  kv::vDynInit();
  if (!kv::bWrDemarre() || !kv::pstWrCreeContexte(nullptr, false)) return 1;
  kvfix::KvdAnalysis a;
  kvfix::ParseKvd("analysis FUZZ\nfile F prefix FF\nitem K type 5 size 4 unique\nitem T type 2 size 11 dup\n", &a);
  win::dos::MakeDir("C:\\QSF");
  std::string linux;
  win::dos::LinuxPath("C:\\QSF\\FUZZ.KVD", &linux);
  kvfix::WriteKvd(linux, a);
  kv::vQF_InitGlue();
  if (kv::nQF_OuvreAnalyse("FUZZ", "")) return 2;
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 4096);
  auto* base = static_cast<std::uint8_t*>(win::GlobalLock(h));
  std::mt19937 rng(12345);
  long runs = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 4096; ++i) base[i] = static_cast<std::uint8_t>(rng() % 4 ? 'a' + rng() % 26 : rng());
    win::FARPTR values[51] = {};
    std::uint8_t types[51] = {};
    std::uint16_t sizes[51] = {};
    char flags[51];
    std::memset(flags, 'N', sizeof flags);
    std::int16_t n = static_cast<std::int16_t>(rng() % 7);
    values[0] = win::FarFromPtr(base);
    for (int i = 1; i <= n; ++i) {
      types[i] = static_cast<std::uint8_t>(rng() % 3 ? 15 : rng() % 20);
      sizes[i] = static_cast<std::uint16_t>(rng() % 4 ? rng() % 130 : rng());
      // Pointers inside the block, or stray ones: the checks must never
      // read beyond what the size allows.
      std::uint32_t at = 64 + rng() % 3900;
      values[i] = rng() % 16 ? win::FarFromPtr(base + at) : static_cast<win::FARPTR>(rng());
    }
    auto index = static_cast<std::uint8_t>(rng() % 116);
    kv::QF_Args args{};
    std::int16_t r = kv::nQF_VerifParametres(index, n, values, types, sizes, flags, &args);
    if (r != 0 && r != 4 && r != 5 && r != 6) {
      std::printf("index %d: result %d\n", index, r);
      return 3;
    }
    if ((index < 1 || index > 111) != (r == 4)) {
      std::printf("index %d: result %d\n", index, r);
      return 4;
    }
    ++runs;
  }
  std::printf("%ld call blocks checked\n", runs);
  kv::vQF_Termine();
  std::filesystem::remove_all(root);
  return 0;
}
