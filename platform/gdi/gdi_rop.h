// Raster operations on 0x00RRGGBB pixels, bit by bit.
//
// A ternary operation's code is its truth table: bit ((P << 2) | (S << 1) |
// D) of the code is the result for pattern bit P, source bit S and
// destination bit D. A binary operation (R2_*, 1 to 16) is the table of
// (P << 1) | D in the bits of (mode - 1); it is the ternary operation that
// ignores the source.
#pragma once

#include <cstdint>

namespace win::gdi {

constexpr std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s & 0xFFFFFF;
    case 0xF0: return p & 0xFFFFFF;
    case 0xAA: return d & 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return (p ^ d) & 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d & 0xFFFFFF;
    case 0xEE: return (s | d) & 0xFFFFFF;
    default: break;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// The ternary code of a binary mode.
constexpr std::uint8_t Rop2Code(int mode) {
  std::uint8_t code = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1;
    int d = i & 1;
    if (((mode - 1) >> ((p << 1) | d)) & 1) code = static_cast<std::uint8_t>(code | (1 << i));
  }
  return code;
}

constexpr bool UsesSource(std::uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
constexpr bool UsesPattern(std::uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

}  // namespace win::gdi
