// Bounded random-mutation fuzzing for the fuzz drivers built without
// libFuzzer: random edits of seed files and the timed loop over them, and a
// session of the driver's own. Header only, so that a driver needs no
// library beyond the code it tests.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "win/session.h"

// The fuzz programs (kv_fuzz_test) know their version; other users of the
// helpers below need no command line.
#ifdef KV_VERSION
#include "tests/support/cli.h"
#endif

namespace kvtest::fuzz {

#ifdef KV_VERSION
// --help or --version as the first argument (kvtest::AnswersHelp), with
// the driver's own arguments, or libFuzzer's flags and corpus under
// libFuzzer. True when answered: the program then ends with status 0 (from
// main, or LLVMFuzzerInitialize).
inline bool AnswersHelp(int argc, char** argv, const char* usage) {
#if KV_LIBFUZZER
  usage = "[-LIBFUZZER_FLAG=VALUE...] [CORPUS...] (-help=1 lists the flags)";
#endif
  return kvtest::AnswersHelp(argc, argv, usage);
}

#if KV_LIBFUZZER
// The LLVMFuzzerInitialize of a target with seeds: without a corpus or an
// input named, `seeds` (made by `root`, which gives the session's root) are
// written to a corpus folder of the session, added to the command line for
// libFuzzer to start from.
inline int InitialiseAvecGraines(int* argc, char*** argv, const char* usage, const std::string& (*root)(),
                                 const std::vector<std::string>& seeds) {
  if (AnswersHelp(*argc, *argv, usage)) std::exit(0);
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') return 0;
  static std::string corpus = root() + "/corpus";
  std::filesystem::create_directories(corpus);
  for (std::size_t i = 0; i < seeds.size(); ++i)
    std::ofstream(corpus + "/g" + std::to_string(i), std::ios::binary) << seeds[i];
  static std::vector<char*> args(*argv, *argv + *argc);
  args.push_back(corpus.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
  return 0;
}

// The LLVMFuzzerInitialize of a target that needs nothing else before it runs.
#define KVTEST_FUZZ_HELP(usage)                                               \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {             \
    if (kvtest::fuzz::AnswersHelp(*argc, *argv, usage)) std::exit(0);        \
    return 0;                                                                 \
  }
#endif
#endif

// The root of a session of the driver's own in a new temporary folder
// (TMPDIR or /tmp, PREFIX-XXXXXX), made and opened at the first call, which
// then runs `start` (the services the driver needs). The session is a
// Windows 95 one, so that the file layer binds the 32-bit file service as
// shipped. The folder goes at the process's normal end, under libFuzzer's
// main as under the driver's own.
inline const std::string& Session(const char* prefix, void (*start)() = nullptr) {
  static std::string root;
  if (root.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    std::ofstream(root + "/session.ini") << "[Windows]\nVersion=3.95\n";
    setenv("KV_SESSION", root.c_str(), 1);
    win::session::Open(root.c_str());
    if (start) start();
  }
  return root;
}

// One to eight random edits of `b`: a byte, a bit, a cut, a run of inserted
// bytes, an extreme byte (0 or 0xFF), or a little-endian 32-bit size field
// (mostly small, where the readers' limits are).
inline void Mutate(std::string& b, std::mt19937& rng) {
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int k = 0; k < edits && !b.empty(); ++k) {
    std::size_t at = rng() % b.size();
    switch (rng() % 6) {
      case 0: b[at] = static_cast<char>(rng()); break;
      case 1: b[at] = static_cast<char>(b[at] ^ (1 << (rng() % 8))); break;
      case 2: b.resize(at); break;
      case 3: b.insert(at, std::string(1 + rng() % 16, static_cast<char>(rng()))); break;
      case 4: b[at] = static_cast<char>((rng() & 1) ? 0xFF : 0); break;
      default: {
        std::uint32_t v = rng() % 4 ? rng() % 70000 : static_cast<std::uint32_t>(rng());
        for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<char>(v >> (8 * i));
      }
    }
  }
}

// The drivers' own arguments: --seconds S (5 by default) and --seed N (the
// clock's by default), announced on stdout under the driver's name.
struct Reglages {
  double seconds = 5;
  unsigned seed = 0;
};
inline Reglages Arguments(const char* name, int argc, char** argv) {
  Reglages r;
  r.seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) r.seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) r.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  std::printf("%s: seed %u, %.1f s\n", name, r.seed, r.seconds);
  std::fflush(stdout);
  return r;
}

// Runs `exercise(data, size)` on every seed, then on edits of random seeds
// (`edit(bytes, rng)`) until `seconds` have passed. The number of runs.
template <class Bytes, class Edit, class Exercise>
long Run(double seconds, std::mt19937& rng, const std::vector<Bytes>& seeds, Edit edit, Exercise exercise) {
  auto run = [&](const Bytes& b) { exercise(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()); };
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = 0;
  for (const Bytes& s : seeds) run(s), ++runs;
  while (!seeds.empty() && std::chrono::steady_clock::now() < end) {
    Bytes b = seeds[rng() % seeds.size()];
    edit(b, rng);
    run(b);
    ++runs;
  }
  return runs;
}

#ifdef KV_VERSION
// The main of a driver built without libFuzzer: `start` makes its session
// and seeds, then `exercise` runs on them and their edits for the time its
// arguments give.
template <class Exercise>
int Principal(const char* name, int argc, char** argv, const char* usage, void (*start)(),
              const std::vector<std::string>& seeds, Exercise exercise) {
  if (AnswersHelp(argc, argv, usage)) return 0;
  const Reglages r = Arguments(name, argc, argv);
  start();
  std::mt19937 rng(r.seed);
  long runs = Run(r.seconds, rng, seeds, Mutate, exercise);
  std::printf("%s: %ld inputs, no crash\n", name, runs);
  return 0;
}
#endif

}  // namespace kvtest::fuzz
