// The argument checks of the database statements on any call block: an
// index, a count, type codes, sizes and pointers (inside the block or stray)
// and the block's bytes, all taken from the input, checked against an open
// analysis. Built as a libFuzzer target (KV_LIBFUZZER, clang) or, by
// default, as a driver of random inputs for the seconds given (default 10).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/dyn.h"
#include "data/qf_glue.h"
#include "lib/kvd.h"
#include "sb/sb.h"
#include "tests/support/fuzz.h"
#include "win/dos.h"
#include "win/memory.h"

namespace {

constexpr std::size_t kBloc = 4096;
std::uint8_t* gBase = nullptr;

void Demarre() {
  kv::vDynInit();
  if (!kv::bWrDemarre() || !kv::pstWrCreeContexte(nullptr, false)) std::abort();
  kvfix::KvdAnalysis a;
  kvfix::ParseKvd("analysis FUZZ\nfile F prefix FF\nitem K type 5 size 4 unique\nitem T type 2 size 11 dup\n", &a);
  win::dos::MakeDir("C:\\QSF");
  std::string linux;
  win::dos::LinuxPath("C:\\QSF\\FUZZ.KVD", &linux);
  kvfix::WriteKvd(linux, a);
  kv::vQF_InitGlue();
  if (kv::nQF_OuvreAnalyse("FUZZ", "")) std::abort();
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, kBloc);
  gBase = static_cast<std::uint8_t*>(win::GlobalLock(h));
  std::atexit([] { kv::vQF_Termine(); });
}

// The input's bytes, read in turn; zeros once they are used up.
struct Lecteur {
  const std::uint8_t* p;
  std::size_t n;
  std::uint32_t Lit(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(n ? (--n, *p++) : 0) << (8 * i);
    return v;
  }
};

// One call block from the input: the checks answer 0, 4 (exactly for an
// index outside 1..111), 5 or 6, and never read past what a size allows.
void Exerce(const std::uint8_t* data, std::size_t size) {
  kvtest::fuzz::Session("kvargsfuzz", Demarre);
  Lecteur in{data, size};
  auto index = static_cast<std::uint8_t>(in.Lit(1) % 116);
  auto n = static_cast<std::int16_t>(in.Lit(1) % 7);
  win::FARPTR values[51] = {};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {};
  char flags[51];
  std::memset(flags, 'N', sizeof flags);
  values[0] = win::FarFromPtr(gBase);
  for (int i = 1; i <= n; ++i) {
    std::uint32_t t = in.Lit(1);
    types[i] = static_cast<std::uint8_t>(t < 160 ? 15 : t % 20);  // texts mostly
    sizes[i] = static_cast<std::uint16_t>(in.Lit(2));
    std::uint32_t at = in.Lit(2);
    // Mostly a place inside the block; now and then a stray pointer.
    values[i] = at & 0x8000 && at & 0x4000 ? static_cast<win::FARPTR>(in.Lit(4))
                                            : win::FarFromPtr(gBase + 64 + at % (kBloc - 64));
  }
  std::memset(gBase, 0, kBloc);
  std::memcpy(gBase, in.p, std::min(in.n, kBloc));
  kv::QF_Args args{};
  std::int16_t r = kv::nQF_VerifParametres(index, n, values, types, sizes, flags, &args);
  if ((r != 0 && r != 4 && r != 5 && r != 6) || (index < 1 || index > 111) != (r == 4)) {
    std::printf("index %d: result %d\n", index, r);
    std::abort();
  }
}

}  // namespace

constexpr char kUsage[] = "[SECONDS (10)]";

#if KV_LIBFUZZER
KVTEST_FUZZ_HELP(kUsage)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exerce(data, size);
  return 0;
}
#else
int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::mt19937 rng(12345);
  std::string b(kBloc + 64, '\0');
  long runs = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Texts of letters mostly, so that names and numbers reach the checks.
    for (char& c : b) c = static_cast<char>(rng() % 4 ? 'a' + rng() % 26 : rng());
    for (int i = 0; i < 40; ++i) b[std::size_t(i)] = static_cast<char>(rng());
    Exerce(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    ++runs;
  }
  std::printf("%ld call blocks checked\n", runs);
  return 0;
}
#endif
