// The command line of the benchmarks: --help and --version, positional
// numbers checked against their range, a work folder under TMPDIR, and the
// best time of a few runs.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace bench {

// What a benchmark says of itself and of its positional arguments.
struct Usage {
  const char* name;     // program name
  const char* args;     // "[RECORDS] [CHANGES]"
  const char* summary;  // what it measures and prints (may hold newlines)
};

// --help or -h: prints the usage, true (the program then exits 0 without
// running). --version likewise. Any other argument starting with '-' that
// is not a number is refused: exits 2.
inline bool AnswersHelp(int argc, char** argv, const Usage& u) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      std::printf("usage: %s %s\n\n%s\n", u.name, u.args, u.summary);
      return true;
    }
    if (!std::strcmp(a, "--version")) {
      std::printf("%s %s\n", u.name, KV_VERSION);
      return true;
    }
  }
  return false;
}

// Positional argument `i` as a number within [lo, hi], `def` when absent;
// a bad one ends the program with a message and status 2.
inline double Number(int argc, char** argv, int i, double def, double lo, double hi, const Usage& u) {
  if (i >= argc) return def;
  char* end = nullptr;
  double v = std::strtod(argv[i], &end);
  if (end == argv[i] || *end || v < lo || v > hi) {
    std::fprintf(stderr, "%s: bad argument \"%s\": expected a number from %g to %g (usage: %s %s)\n", u.name,
                 argv[i], lo, hi, u.name, u.args);
    std::exit(2);
  }
  return v;
}

// The best time of `runs` runs of the work, in milliseconds.
inline double Best(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// A new folder for the benchmark's files under TMPDIR (else /tmp); ends
// the program with a message when it cannot be made.
inline std::string WorkFolder(const Usage& u) {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/" + u.name + "XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "%s: cannot make a folder like %s: %s\n", u.name, pattern.c_str(), std::strerror(errno));
    std::exit(1);
  }
  return pattern;
}

}  // namespace bench
