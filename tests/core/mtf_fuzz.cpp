// Fuzz target of the container reader: any bytes, opened as a container,
// as a library (sorted, with its long-name map and nested members) and as a
// program carrying a library, must be refused or read, never crash.
//
// Built with -fsanitize=fuzzer (KV_FUZZ_LIBFUZZER, with clang) it is a
// libFuzzer target; otherwise main() below replays seeds written by the
// system's own container writer and random mutations of them for a bounded
// time: mtf_fuzz [--seconds N] [--seed S].
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/fic.h"
#include "core/mtf.h"
#include "tests/support/fuzz.h"

namespace {

const std::string& Root() {
  return kvtest::fuzz::Session("kvfuzz", [] { kv::bMTF_InitFichiers("KVEXE416"); });
}

void StartSession() { Root(); }

void Write(const std::string& rel, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(Root() + "/drive_c/" + rel, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads every member of the current container whole; opens each as a
// nested container when `nested`.
void ReadMembers(kv::FIC_Handle h, bool nested) {
  std::vector<std::string> names;
  kv::FIC_Recherche r{};
  for (bool ok = kv::bFIC_CherchePremier("|*.*", 0, &r); ok && names.size() < 64; ok = kv::bFIC_ChercheSuivant(&r))
    names.push_back(r.szNom);
  char buf[4096];
  for (const auto& n : names) {
    kv::FIC_Handle m = -1;
    if (kv::bFIC_OuvreFicLect(("|" + n).c_str(), &m, h)) {
      kv::lFIC_SeekFic(m, 0, 2);
      kv::lFIC_SeekFic(m, 0, 0);
      for (int i = 0; i < 64 && kv::wFIC_LectFic(m, buf, sizeof buf) == sizeof buf; ++i) {
      }
      kv::bFIC_FermeFic(m);
    }
    if (nested) {
      kv::FIC_Handle inner = -1;
      if (kv::bMTF_OuvreExistant(n.c_str(), &inner, -1)) {
        if (inner != h) {
          kv::bMTF_RendCourant(inner);
          ReadMembers(inner, false);
          kv::bMTF_Ferme(inner);
        }
        kv::bMTF_RendCourant(h);
      }
    }
  }
}

void RunOne(const std::uint8_t* data, std::size_t size) {
  StartSession();
  Write("FUZZ.KVB", data, size);
  kv::FIC_Handle h = -1;
  if (kv::bMTF_OuvreExistant("C:\\FUZZ.KVB", &h, -1)) {
    ReadMembers(h, false);
    kv::bMTF_Ferme(h);
  }
  if (kv::nMTF_OuvreBibliotheque("C:\\FUZZ.KVB", &h, 0) == 0) {
    ReadMembers(h, true);
    kv::bMTF_Ferme(h);
  }
  std::int32_t at = kv::lMTF_RessourceBibliotheque("C:\\FUZZ.KVB");
  if (at > 0 && kv::nMTF_OuvreBibliotheque("C:\\FUZZ.KVB", &h, static_cast<std::uint32_t>(at)) == 0) {
    ReadMembers(h, true);
    kv::bMTF_Ferme(h);
  }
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

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& rel) {
  std::ifstream in(Root() + "/drive_c/" + rel, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Member(kv::FIC_Handle h, const char* name, const std::string& bytes) {
  kv::FIC_Handle m = -1;
  if (!kv::bFIC_CreeFichier(name, &m, h)) return false;
  bool ok = kv::bFIC_EcritBloc(m, bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  return kv::bFIC_FermeFic(m) && ok;
}

// Seeds: a plain container, a library holding a window container and a
// long-name map, that library appended to a program.
std::vector<std::vector<std::uint8_t>> Seeds() {
  StartSession();
  std::vector<std::vector<std::uint8_t>> seeds;
  kv::FIC_Handle h = -1;
  kv::bMTF_Cree("C:\\S1.KVB", &h, 13);
  Member(h, "|FENETRE", std::string(300, 'f'));
  Member(h, "|CHAMP", "champ");
  Member(h, "|EMPTY", "");
  kv::bMTF_Ferme(h);
  seeds.push_back(ReadAll("S1.KVB"));
  kv::bMTF_Cree("C:\\S2.LIB", &h, 0);
  Member(h, "|KVBIBLI.LFN", "LONG WINDOW\tS1.KVB\n");
  kv::bMTF_AjouteFichier(h, "C:\\S1.KVB");
  for (int i = 0; i < 35; ++i) Member(h, ("|M" + std::to_string(i)).c_str(), std::string(i * 7, 'm'));
  kv::bMTF_Ferme(h);
  seeds.push_back(ReadAll("S2.LIB"));
  const auto& lib = seeds.back();
  std::string program(600, '\x7F');
  auto offset = static_cast<std::uint32_t>(program.size());
  program.append(lib.begin(), lib.end());
  program.append("KVBIBLI", 8);
  for (std::uint32_t v : {offset, static_cast<std::uint32_t>(lib.size())})
    for (int i = 0; i < 4; ++i) program += static_cast<char>(v >> (8 * i));
  seeds.emplace_back(program.begin(), program.end());
  return seeds;
}

void Mutate(std::vector<std::uint8_t>& d, std::mt19937& rng) {
  static const std::uint32_t interesting[] = {0, 1, 2, 29, 30, 31, 127, 128, 500, 501, 999, 1000, 1001,
                                              0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
  // Most changes land in the header and the directory, where the checks are.
  auto where = [&](std::size_t n) {
    std::size_t hot = std::min<std::size_t>(d.size(), 128 + 48 * 40);
    std::size_t span = (rng() % 4 ? hot : d.size());
    return span > n ? rng() % (span - n) : 0;
  };
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !d.empty(); ++e) {
    switch (rng() % 6) {
      case 0: d[where(1)] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
      case 1: d[where(1)] = static_cast<std::uint8_t>(rng()); break;
      case 2:
      case 3: {
        std::uint32_t v = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
        std::size_t width = rng() % 2 ? 2 : 4, at = where(width);
        for (std::size_t i = 0; i < width && at + i < d.size(); ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
      }
      case 4: d.resize(rng() % (d.size() + 1)); break;
      default: d.insert(d.end(), rng() % 64, static_cast<std::uint8_t>(rng())); break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  const kvtest::fuzz::Reglages r = kvtest::fuzz::Arguments("mtf_fuzz", argc, argv);
  std::mt19937 rng(r.seed);
  long runs = kvtest::fuzz::Run(r.seconds, rng, Seeds(), Mutate, RunOne);
  kv::vMTF_FinFichiers();
  std::printf("mtf_fuzz: %ld inputs, no crash\n", runs);
  return 0;
}

#endif
