// The analysis reader on mutated analyses. Built as a libFuzzer target
// (KV_LIBFUZZER, clang) or, by default, as a bounded random-mutation driver:
// `qfdll_kvd_fuzz SECONDS` mutates analyses of every layout for that long.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib/kvd.h"
#include "qfdll/exports.h"
#include "tests/support/fuzz.h"
#include "win/session.h"

namespace {

using kv::qf::ANA_InfoRubrique;
using kv::qf::ANA_Reference;
using kv::qf::QF_Fichier;

// Empty until the first session starts; Session() uses that as its mark for having run.
std::string gPath;

void Session() {
  if (gPath.empty()) gPath = kvtest::fuzz::Session("kvdfuzz") + "/drive_c/FUZZ.KVD";
}

// Gives a fresh reference to the DOS name of the file that Exercise writes through gPath. The two
// paths must keep naming the same file.
ANA_Reference Ref() {
  ANA_Reference r{};
  std::strcpy(r.szChemin, "C:\\FUZZ.KVD");
  r.hFichier = -1;
  return r;
}

// Every reader on the bytes; none may crash or read outside its buffers.
void Exercise(const std::uint8_t* data, std::size_t size) {
  Session();
  {
    // The inner block closes the stream, so the bytes are on disk before a reader opens the file.
    std::ofstream f(gPath, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ANA_Reference r = Ref();
  // count starts at 0 so that the loop below does not run on an unset value if the reader fails
  // before writing it.
  std::int16_t older, count = 0, version;
  NQFINITKVD(&r, &older, &count, &version, "SESAME");
  // A new reference is needed because NQFINITKVD overwrites the first character of the path for
  // layouts it refuses.
  r = Ref();
  BQFKVDOCTOBRE(&r, "X");
  char prefix[3], name[9], label[31], path[261], item[11], kind[2], unique[2], key[11];
  std::uint16_t ksize;
  // The limits of 4 files, 8 items and 8 keys keep one input short even when a mutated count is in
  // the thousands.
  for (std::int16_t i = 0; i < count && i < 4; ++i) {
    // A refused entry is skipped because name may not have been filled, and the calls below look
    // files up by it.
    if (!BQFKVDINFOFICHIER(&r, i, prefix, name, label, path)) continue;
    std::int16_t items = 0, keys = 0;
    BQFKVDNOMBRERUBRIQUE(&r, name, &items);
    for (std::int16_t j = 0; j < items && j < 8; ++j) {
      ANA_InfoRubrique info;
      BQFKVDINFORUBRIQUE(&r, name, j, &info);
    }
    BQFKVDNOMBRECLE(&r, name, &keys);
    for (std::int16_t k = 0; k < keys && k < 8; ++k) BQFKVDINFOCLE(&r, name, k, item, kind, &ksize, unique, label, key);
    QF_Fichier f{};
    std::strcpy(f.szNom, name);
    char ident[5];
    std::uint16_t lang;
    // A description that was read successfully owns its item and link lists and must be released
    // here, or long runs would pile up memory.
    if (BQFKVDFICHIER(&r, &f, &lang, ident, 0, 0)) kv::qf::vANA_LibereFichier(f);
    BQFKVDPREFIXE(&r, name, prefix);
  }
}

// One seed for each layout from 1 to 5, all from the same text. The version is set after parsing
// because it selects the layout that KvdBytes writes.
std::vector<std::string> Seeds() {
  const char* text = R"(
analysis FUZZ password SESAME
file CLIENT prefix CL dir C:\DATA cipher 2 autoid jdir 4 jpath C:\J
item CODE type 5 size 4 unique
item NOM type 2 size 31 dup
item MEMO type 15 size 200
key NOMCODE parts NOM,CODE unique
link CODE word 0
file ART prefix AR noindex
item REF type 3 size 2
)";
  std::vector<std::string> out;
  for (int v = 1; v <= 5; ++v) {
    kvfix::KvdAnalysis a;
    kvfix::ParseKvd(text, &a);
    a.version = v;
    out.push_back(kvfix::KvdBytes(a));
  }
  return out;
}

}  // namespace

constexpr char kUsage[] = "[SECONDS (10)] [SEED]";

#if KV_LIBFUZZER
// The corpus folder (the first argument that is not an option) starts with
// the analyses of every layout.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (kvtest::fuzz::AnswersHelp(*argc, *argv, kUsage)) std::exit(0);
  Session();
  for (int i = 1; i < *argc; ++i) {
    // Arguments starting with a dash are options. Only the first folder receives seed1 to seed5;
    // the break leaves later ones untouched, and without a folder nothing is written.
    if ((*argv)[i][0] == '-') continue;
    std::filesystem::create_directories((*argv)[i]);
    int n = 0;
    for (const std::string& seed : Seeds()) {
      std::ofstream f(std::string((*argv)[i]) + "/seed" + std::to_string(++n), std::ios::binary);
      f.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    }
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise(data, size);
  return 0;
}
#else
int main(int argc, char** argv) {
  if (kvtest::fuzz::AnswersHelp(argc, argv, kUsage)) return 0;
  // Without arguments the run lasts 10 seconds from a fixed seed, so the random sequence is the
  // same each time, though the number of analyses reached depends on speed.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 12345u);
  long runs = kvtest::fuzz::Run(seconds, rng, Seeds(), kvtest::fuzz::Mutate, Exercise);
  std::printf("kvd fuzz: %ld analyses in %.0f s\n", runs, seconds);
  return 0;
}
#endif
