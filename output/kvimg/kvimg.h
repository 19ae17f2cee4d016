// The outside image library (KVIMG416; DARER432 in the Win32 form): TIFF,
// GIF, JPEG and PNG pictures through Debian's libtiff, giflib,
// libjpeg-turbo and libpng, returned as picture records of the runtime.
//
// Its kinds: 3 TIFF, 8 GIF, 11 JPEG and 12 PNG, a kind of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvimg {

constexpr std::int16_t TIF = 3, GIF = 8, JPG = 11, PNG = 12;

// A decoded picture: 24-bit rows of blue, green, red, or 8-bit indices into
// `palette` (red, green, blue triples), top row first, without padding.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 24;
  std::vector<std::uint8_t> palette;  // 3 bytes per entry, at most 256
  std::vector<std::uint8_t> pixels;   // empty when only the header was asked
  // Where row y (top row first) goes, when the caller gives the rows'
  // places itself: the decoders then write there and leave `pixels` empty.
  // A null place stops decoding.
  std::function<std::uint8_t*(std::uint32_t y)> ligne;
  std::string erreur;                 // why decoding failed
};

// The kind of a file from its first bytes; -1 when none of the library's.
std::int16_t Type(const std::uint8_t* bytes, std::size_t n);
// Decodes a whole file held in memory; FALSE with `out.erreur` set.
bool Decode(std::int16_t kind, const std::vector<std::uint8_t>& file, bool headerOnly, Image& out);

}  // namespace kvimg
