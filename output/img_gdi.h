// The device side of pictures: device objects made from picture records,
// the display's capabilities, the driver's dither patterns, palettes (of a
// picture, the identity palette, the palette messages of a window), a
// packed DIB of a device bitmap and the saving of a bitmap as BMP.
#pragma once

#include <cstdint>

#include "output/img_affiche.h"
#include "output/img_cache.h"

namespace kv {

// A handle of a record's objects that says "none, and do not try again".
constexpr std::uint32_t IMG_HANDLE_ECHEC = static_cast<decltype(IMG_Cache::hBitmap)>(-1);

// Deletes a GDI object made from a picture (bitmap, palette, mask); FALSE
// when refused.
std::int16_t bIMG_SupprimeObjet(std::uint32_t handle);
// Deletes a picture's metafile handle; FALSE when refused.
std::int16_t bIMG_SupprimeMetafile(std::uint32_t handle);
// The display's capabilities, read from a screen device context.
IMG_Ecran stIMG_EcranCourant();
// The display driver's 8 x 8 dither of a solid brush of a colour, as 64
// indices (0-15) of the 16 standard colours in the Windows order, row by
// row: the brush fills an 8 x 8 bitmap of 16 colours, read back.
void vIMG_MotifBrosse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t out[64]);

// The client rectangle of a window; FALSE when it is no window.
std::int16_t bIMG_RectangleClient(std::uint32_t window, IMG_Rect* out);

// The picture's logical palette, made on first need and kept in the record:
// 0 or IMG_HANDLE_ECHEC when the picture has no 256 colours.
std::uint32_t hIMG_PaletteImage(IMG_Cache* c);
// Selects a palette in the background into one or two DCs and realises it
// in the first; the palette selected before in the first (0 when the
// palette is 0 or IMG_HANDLE_ECHEC). vIMG_RetablitPalette selects one back.
std::uint16_t hIMG_ChoisitPalette(std::uint16_t dc, std::uint16_t dc2, std::uint32_t palette);
void vIMG_RetablitPalette(std::uint16_t dc, std::uint16_t dc2, std::uint16_t palette);
// The identity palette of a 256-colour palette display (entry i stands for
// the system palette's entry i), made at the layer's start; 0 elsewhere.
// vIMG_FinPaletteIdentite deletes it.
std::uint16_t hIMG_PaletteIdentite();
void vIMG_FinPaletteIdentite();

// WM_QUERYNEWPALETTE of a window whose palette (found by the window layer
// among its objects and background) is `palette`, shown in `found`: the
// palette realised in the foreground, the old one put back; `found` is
// invalidated when entries changed; the count is the message's result.
std::uint16_t nIMG_RealisePalette(std::uint16_t window, std::uint32_t palette, std::uint16_t found);
// WM_PALETTECHANGED: the same in the background, unless `window` changed it.
void vIMG_PaletteChangee(std::uint16_t window, std::uint32_t palette, std::uint16_t found, std::uint16_t changer);
// The palette realised in the background whoever changed it: the count.
std::uint16_t nIMG_RealisePaletteFond(std::uint16_t window, std::uint32_t palette, std::uint16_t found);

// A packed BITMAPINFOHEADER and palette of a device bitmap (a block of the
// allocation layer) and its bits in a second block, as a BMP file wants
// them: 16 or 256 colours get their palette (the system palette's real
// colours through the identity palette for 256), more become 24 bits.
// Null when the bitmap is none or a block cannot be made.
std::uint8_t* hIMG_DibDeBitmap(std::uint16_t window, std::uint16_t bitmap, std::uint8_t** bits,
                               std::uint16_t* headerSize);
// Saves a device bitmap as a BMP file; with 16 colours and without `garde`,
// an 8- or 24-bit result is written in 4 bits of the nearest standard
// colours. With `test` nothing is written and the result is FALSE.
std::int16_t bIMG_SauveBitmap(std::uint16_t window, std::uint16_t bitmap, const char* name, std::int16_t test,
                              std::int16_t garde, std::uint16_t colours, std::int16_t conteneur);

// Fills the part of `paint` inside `area` with the background (kind 1); TRUE
// for kinds 0 and 1.
std::int16_t bIMG_PeintFond(std::uint32_t dc, const IMG_Fond* fond, const IMG_Rect* area, const IMG_Rect* paint);

}  // namespace kv
