// --help and --version of the tests' helper programs. Header only, so that
// a helper needs nothing beyond what it tests.
#pragma once

#include <cstdio>
#include <cstring>

namespace kvtest {

// --help (or -h) or --version as the first argument: "usage: NAME USAGE"
// and what the program does, or its name and version, on the standard
// output. True when answered: the program then ends with status 0.
inline bool AnswersHelp(int argc, char** argv, const char* usage, const char* summary = nullptr) {
  if (argc < 2) return false;
  const char* slash = std::strrchr(argv[0], '/');
  const char* name = slash ? slash + 1 : argv[0];
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::printf("usage: %s %s\n", name, usage);
    if (summary) std::printf("\n%s\n", summary);
    return true;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("%s %s\n", name, KV_VERSION);
    return true;
  }
  return false;
}

}  // namespace kvtest
