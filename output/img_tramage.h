// Pixel work on pictures: dithering to the 16 standard colours, the nearest
// standard colour, transparency masks from a colour, and BMP writing.
#pragma once

#include <cstdint>

#include "output/img.h"

namespace kv {

// Index 0-15 of the nearest standard colour (Windows order); on equal
// distances the lower index.
std::int16_t nIMG_CouleurProche(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Whether a picture is one that dithering converts (8 or 24 bits).
bool bIMG_ATramer(const IMG_Cache* c);
// The picture dithered to 16 colours as a new 4-bit record (the old record
// and its bits are freed); the record itself when dithering is off or does
// not apply; null after an allocation failure (the old record is freed).
IMG_Cache* pstIMG_Tramage(IMG_Cache* c);

// The patterns of 24-bit colours: at most 800, kept in the order of their
// 12-bit keys (the upper four bits of red, green and blue) and found by
// binary search; when full it starts again empty.
struct IMG_CacheMotifs {
  static constexpr int MAX = 800;
  std::uint16_t cles[MAX];
  std::uint16_t places[MAX];  // key order -> pattern slot
  std::uint8_t motifs[MAX][64];
  int n = 0;
  // The pattern of a colour (made on the first sight of its key).
  const std::uint8_t* Motif(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
};

// A 1-bit mask of the picture (rows padded to 4, bottom row first, as the
// picture's): 1 where the pixel is exactly the colour (a Windows colour
// value 0x00BBGGRR); nothing is marked for -1. A block of the allocation
// layer, null when the picture has no bits or no supported depth.
std::uint8_t* pIMG_MasqueCouleur(const IMG_Cache* c, std::uint32_t colour);

// Writes a BMP file: the file header, `headerSize` bytes of header and
// palette (room for `colours` entries at least), then the header's image
// size of bits. FALSE when a write fails.
std::int16_t bIMG_EcritBmp(const char* name, const IMG_EnteteBitmap* header, const std::uint8_t* bits,
                           std::uint16_t colours, std::uint16_t headerSize, std::int16_t conteneur);
// Saves a picture record as a BMP file; with 16 colours and without
// `garde`, an 8- or 24-bit picture is written in 4 bits of the nearest
// standard colours.
std::int16_t bIMG_SauveCache(const IMG_Cache* c, const char* name, std::int16_t conteneur, std::uint16_t colours,
                             std::int16_t garde);

}  // namespace kv
