// The saved-space loader and the LZW unpacker on mutated files. Built as a
// libFuzzer target (KV_LIBFUZZER, clang) or, by default, as a bounded
// random-mutation driver: `core_dyn_fuzz SECONDS [SEED]`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/dyn.h"
#include "core/dynfile.h"
#include "core/lzw.h"
#include "core/mem.h"
#include "tests/support/fuzz.h"

namespace {

using namespace kv;

void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  vDynInit();
  vDynFixeSilencieux(1);
}

// Neither may crash, write outside its buffers or leave a space behind.
void Exercise(const std::uint8_t* data, std::size_t size) {
  Start();
  vDynFixeVerification(static_cast<std::int16_t>(size & 1));  // half the loads check every space they build
  const std::uint16_t sizes[] = {3, 8, 0, 40};
  DYN_HandleObjet root = 0;
  DYN_Espace* e = pstDynChargeMemoire(data, static_cast<std::uint32_t>(size), &root, sizes);
  if (e) vDynLibereEspace(e);
  std::int32_t n = lLZW_TailleOriginaleMemoire(data, static_cast<std::uint32_t>(size));
  if (n >= 0 && n <= (1 << 20)) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    bLZW_DecompresseMemoire(data, static_cast<std::uint32_t>(size), out.data(), static_cast<std::uint32_t>(n));
  }
}

std::vector<std::string> Seeds() {
  Start();
  std::vector<std::string> out;
  DYN_Espace* e = pstDynCreeEspace(2000);
  for (int i = 0; i < 30; ++i) {
    DYN_HandleObjet h = hDynAjouteChaine(e, ("objet " + std::to_string(i * 7)).c_str());
    vDynFixeType(e, h, static_cast<std::uint8_t>(i % 5));
  }
  bDynLibere(e, 5);
  std::uint32_t n = 0;
  void* p = pDynSauveMemoire(4, e, &n);
  out.emplace_back(static_cast<const char*>(p), n);
  bMEM_Libere(p);
  vDynLibereEspace(e);
  std::vector<std::uint8_t> packed;
  bLZW_CompresseMemoire(out[0].data(), static_cast<std::uint32_t>(out[0].size()), packed);
  out.emplace_back(packed.begin(), packed.end());
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "ABCD"[(i * i) % 4];
  bLZW_CompresseMemoire(text.data(), static_cast<std::uint32_t>(text.size()), packed);
  out.emplace_back(packed.begin(), packed.end());
  return out;
}

}  // namespace

constexpr char kUsage[] = "[SECONDS (10)] [SEED]";

#if KV_LIBFUZZER
KVTEST_FUZZ_HELP(kUsage)

// The input itself, and a seed with the input laid over it from the offset
// its first two bytes give, so that the fuzzer starts from valid files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> seeds = Seeds();
  Exercise(data, size);
  if (size < 3) return 0;
  std::string b = seeds[data[0] % seeds.size()];
  std::size_t at = data[1] | (std::size_t{data[2]} << 8);
  for (std::size_t i = 3; i < size && !b.empty(); ++i) b[(at + i) % b.size()] ^= static_cast<char>(data[i]);
  if (data[0] & 0x80) b.resize(at % (b.size() + 1));
  Exercise(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
  return 0;
}
#else
int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 12345u);
  long runs = kvtest::fuzz::Run(seconds, rng, Seeds(), kvtest::fuzz::Mutate, Exercise);
  vDynTermine();  // fatal if a load left a space behind
  std::printf("%ld runs\n", runs);
  return 0;
}
#endif
