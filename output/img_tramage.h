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

// The mask of the greyed look: 1 where a pixel is pure black or pure white,
// 0 elsewhere (rows as pixel masks). A block of the allocation layer.
std::uint8_t* pIMG_MasqueGrise(const IMG_Cache* c);

// A logical palette of 256 entries (a Windows LOGPALETTE).
#pragma pack(push, 1)
struct IMG_Palette {
  std::uint16_t wVersion;  // 0x300
  std::uint16_t wEntrees;  // 256
  struct {
    std::uint8_t rouge, vert, bleu, flags;
  } entrees[256];
};
#pragma pack(pop)
static_assert(sizeof(IMG_Palette) == 1028);
constexpr std::uint8_t IMG_PC_EXPLICIT = 2;
// The palette of a 256-colour picture (entries with no flags); FALSE for
// any other depth.
std::int16_t bIMG_EntreesPalette(const IMG_Cache* c, IMG_Palette* out);
// The identity palette: entry i names entry i of the system palette.
void vIMG_EntreesIdentite(IMG_Palette* out);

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
