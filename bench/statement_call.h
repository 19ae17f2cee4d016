// A database statement's call block for the benchmarks that drive the
// data-access layer as the interpreter does: the values in a global block
// so that they have far addresses. A statement that fails ends the program
// with the layer's error text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/qf_glue.h"
#include "win/memory.h"

namespace bench {

struct Appel {
  const char* programme;
  std::uint8_t* base;
  win::FARPTR values[51] = {};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {};
  char flags[51];
  std::int16_t n = 0;
  Appel(const char* prog, std::uint8_t* block) : programme(prog), base(block) {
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
    std::fprintf(stderr, "%s: statement %u failed: %d (%s)\n", programme, index, k ? k : status,
                 kv::pszQF_TexteErreur());
    std::exit(1);
  }
};

}  // namespace bench
