// LZW packing of whole files.
//
// Packed file:
//   offset size  content
//        0   13  "MVELTRAXLZCS@"
//       13    4  unpacked size, big-endian
//       17    4  packed size of the whole file (header included), big-endian
//       21  ...  codes
// Codes are 9 to 14 bits wide, most significant bit first: each code is
// shifted into a 32-bit accumulator below the bits already there, and whole
// bytes leave from the top. 0-255 stand for single bytes, 256 is the clear
// code, new strings are numbered from 257, and the dictionary holds codes
// 0 to 16,383. The stream begins with the clear code; when the dictionary is
// full the packer writes the clear code (at 14 bits) and starts again at 9
// bits. The stream ends with the last prefix and five codes 0.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fic.h"

namespace kv {

constexpr char LZW_SIGNATURE[] = "MVELTRAXLZCS@";
constexpr std::uint16_t LZW_TAILLE_SIGNATURE = 13;
constexpr std::uint16_t LZW_TETE = 21;          // header bytes
constexpr std::uint16_t LZW_CODE_RAZ = 256;     // the clear code
constexpr std::uint16_t LZW_PREMIER_CODE = 257;
constexpr std::uint16_t LZW_NB_CODES = 16384;
constexpr std::uint16_t LZW_LARGEUR_MIN = 9;
constexpr std::uint16_t LZW_LARGEUR_MAX = 14;

// Packs `length` bytes into the file `out` (from its start). TRUE when the
// packed file was written and is smaller than the source; on FALSE the file
// holds no header.
std::int16_t bLZW_Compresse(const void* source, FIC_Handle out, std::uint32_t length);
// The same into memory: TRUE and the packed file in `out`.
std::int16_t bLZW_CompresseMemoire(const void* source, std::uint32_t length, std::vector<std::uint8_t>& out);

// The unpacked size announced by the header at the start of the file, or -1
// when it does not begin with the signature; the position is left at 0.
std::int32_t lLZW_TailleOriginale(FIC_Handle h);
std::int32_t lLZW_TailleOriginaleMemoire(const void* bytes, std::uint32_t size);

// Unpacks the packed file that starts at the current position into `dest`
// (`destSize` bytes of room). TRUE when the stream gave exactly the
// announced size and fit; a code outside the table, a stream that ends
// early or output past the room is FALSE (nothing is written past `dest`).
std::int16_t bLZW_Decompresse(void* dest, std::uint32_t destSize, FIC_Handle h);
std::int16_t bLZW_DecompresseMemoire(const void* packed, std::uint32_t size, void* dest, std::uint32_t destSize);

}  // namespace kv
