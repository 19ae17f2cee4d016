// Placing a descriptor's picture in an area: the current cell, the display
// modes, and the drawing that hands the placed cell to the device.
//
// Display modes: 0 and 4 natural size at the area's top-left corner,
// clipped; 1 tiled; 2 centred; 3 stretched to the area; 5 scaled keeping its
// proportions at the top-left corner; 6 the same, centred.
#pragma once

#include <cstdint>

#include "output/img_cache.h"

namespace kv {

#if KV_WIN32
using IMG_Coord = std::int32_t;
#else
using IMG_Coord = std::int16_t;
#endif

#pragma pack(push, 1)
struct IMG_Rect {  // a Windows RECT
  IMG_Coord left, top, right, bottom;
};
#pragma pack(pop)

// The background beneath a picture: kind 0 transparent (nothing painted),
// 1 a solid colour (a Windows colour value); other kinds paint nothing.
struct IMG_Fond {
  std::uint8_t bType = 0;
  std::uint32_t dwCouleur = 0;
};

struct IMG_Zone {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// Where the cell goes: the destination on the device, the source corner
// inside the picture and, for stretched modes, the size the whole cell is
// scaled to (`cible`, placed at dest's corner before clipping).
struct IMG_Placement {
  IMG_Zone dest;
  std::int32_t sx = 0, sy = 0;
  bool etire = false;
  IMG_Zone cible;
};

// The current cell of a descriptor in its picture (rows and columns 0 count
// as 1; a framed cell loses one pixel on each side); w or h 0 when none.
IMG_Zone stIMG_Cellule(const IMG_Image* d, std::int32_t width, std::int32_t height);
// Places a cell by the mode in the area, narrowed to the part to paint;
// FALSE when nothing is left to draw. Mode 1 gives the first tile, whose
// source corner starts inside the cell where the part to paint begins.
std::int16_t bIMG_Place(std::uint16_t mode, const IMG_Zone& cell, const IMG_Zone& area, const IMG_Zone& paint,
                        std::int32_t dx, std::int32_t dy, IMG_Placement* out);

// Initialises the descriptor with a file, loads it (flags 0x28) and gives
// the size of one cell (2 less each way when framed); 0 when not loaded.
// Printing uses it.
std::int16_t nDES_TailleImage(const char* name, IMG_Image* d, std::int32_t* width, std::int32_t* height);

// Draws a descriptor on a device context (area null: the window's client
// rectangle): the device bitmap made once per record (or the bits for
// stretched modes), its palette realised in the background, the mask or
// the greyed look, the background beneath; TRUE when drawn.
std::int16_t bIMG_AfficheImage(std::uint32_t dc, std::uint32_t window, IMG_Image* d, const IMG_Rect* area,
                               const IMG_Rect* paint, const IMG_Fond* fond, std::int32_t dx, std::int32_t dy);
// Plays a metafile picture scaled to the area (modes 5 and 6 keep its
// proportions); TRUE when played.
std::int16_t bIMG_AfficheWmf(std::uint32_t dc, const IMG_Image* d, const IMG_Rect* area, IMG_Cache* c);
// Makes the descriptor's transparency mask from a colour (1 where the
// pixel is exactly that colour; nothing for -1).
std::int16_t bIMG_CreeMasque(std::uint32_t dc, IMG_Image* d, std::uint32_t colour);
// TRUE when the picture carries its own mask (icon, ZAD) or a transparency
// mask was made.
std::int16_t bIMG_AMasque(const IMG_Image* d);
// Printing's drawing: the mode stored (mode 0 takes the cell's size from
// the rectangle's corner), drawn with no window on a transparent
// background, the picture released when asked.
std::int16_t nDES_AfficheImage(std::uint32_t dc, IMG_Image* d, const IMG_Rect* rect, std::uint16_t mode,
                               std::int16_t release);

}  // namespace kv
