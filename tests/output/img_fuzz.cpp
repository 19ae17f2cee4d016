// Fuzz target of the image readers: any bytes, taken as every kind the
// runtime reads itself (BMP, OS/2 array, ZAD, icon, metafile, PCX), whole
// and header only, then dithered, masked and saved when read, and decoded
// as TIFF, GIF, JPEG and PNG by the outside library's decoders, must be
// refused or read, never crash or read outside their blocks.
//
// Built with -fsanitize=fuzzer (KV_FUZZ_LIBFUZZER, with clang) it is a
// libFuzzer target; otherwise main() replays the image fixtures and random
// edits of them for a bounded time: img_fuzz [--seconds N] [--seed S].
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "output/img.h"
#include "output/img_cache.h"
#include "output/img_tramage.h"
#include "output/kvimg/kvimg.h"
#include "tests/support/fuzz.h"
#include "win/msgbox.h"

namespace {

const std::string& Root() {
  return kvtest::fuzz::Session("kvimgfuzz", [] {
    kv::bMTF_InitFichiers("KVEXE416");
    kv::bMSG_FixeAffichage(0);
    kv::bIMG_Init(1);
    kv::vIMG_FixeTramage(1);
  });
}

void StartSession() { Root(); }

void Exerce(kv::IMG_Cache* c) {
  if (!c) return;
  if (kv::pIMG_Bits(c) && c->entete.biSize == 40) {
    if (std::uint8_t* m = kv::pIMG_MasqueCouleur(c, kv::IMG_MAGENTA)) kv::bMEM_Libere(m);
    if (std::uint8_t* m = kv::pIMG_MasqueGrise(c)) kv::bMEM_Libere(m);
    kv::bIMG_SauveCache(c, "C:\\OUT.BMP", -1, 16, 0);
    c = kv::pstIMG_Tramage(c);
  }
  kv::vIMG_LibereCache(c);
}

void RunOne(const std::uint8_t* data, std::size_t size) {
  StartSession();
  {
    std::ofstream out(Root() + "/drive_c/FUZZ.IMG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const char* name = "C:\\FUZZ.IMG";
  char copy[] = "C:\\FUZZ.IMG";
  kv::nIMG_TypeFichier(copy, -1);
  for (std::uint16_t flags : {0, 1}) {
    Exerce(kv::pstIMG_LitBmp(name, -1, flags));
    Exerce(kv::pstIMG_LitOs2(name, -1, flags));
    Exerce(kv::pstIMG_LitZad(name, -1, flags));
    Exerce(kv::pstIMG_LitIcone(name, -1, flags));
    Exerce(kv::pstIMG_LitPcx(name, -1, flags));
  }
  Exerce(kv::pstIMG_LitWmf(name, -1));
  char info[64];
  kv::pszIMG_InfoImage(name, info, sizeof info - 1);
  const std::vector<std::uint8_t> file(data, data + size);
  for (std::int16_t kind : {kvimg::TIF, kvimg::GIF, kvimg::JPG, kvimg::PNG}) {
    kvimg::Image d;
    kvimg::Decode(kind, file, false, d);
  }
  win::MsgBoxClearJournal();
}

}  // namespace

constexpr char kUsage[] = "[--seconds S (5)] [--seed N]";

#if KV_LIBFUZZER
KVTEST_FUZZ_HELP(kUsage)
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef KV_LIBFUZZER

int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  const kvtest::fuzz::Reglages r = kvtest::fuzz::Arguments("img_fuzz", argc, argv);
  std::vector<std::string> seeds;
  for (const auto& e : std::filesystem::directory_iterator(KV_IMG_FIXTURES)) {
    if (e.path().extension() == ".ppm" || e.path().extension() == ".pgm") continue;
    std::ifstream in(e.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::mt19937 rng(r.seed);
  long runs = kvtest::fuzz::Run(r.seconds, rng, seeds, kvtest::fuzz::Mutate, RunOne);
  kv::vIMG_Fin();
  kv::vMTF_FinFichiers();
  std::printf("img_fuzz: %ld inputs, no crash\n", runs);
  return 0;
}

#endif
