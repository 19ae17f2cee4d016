// Device services of pictures that wait for the drawing layer (device
// contexts, bitmaps, palettes; see docs/architecture.md, "Waiting for their
// issue"), in the least form the image layer needs until then.
#pragma once

#include <cstdint>

#include "output/img_affiche.h"
#include "output/img_cache.h"

namespace kv {

// Deletes a device object made from a picture (bitmap, palette, mask);
// FALSE when refused. No such object is made yet: every handle is refused.
std::int16_t bIMG_SupprimeObjet(std::uint32_t handle);
// The display's capabilities, read from a screen device context: a true
// colour display without palette until the drawing layer reads its own.
IMG_Ecran stIMG_EcranCourant();
// The display driver's 8 x 8 dither of a solid brush of a colour, as 64
// indices (0-15) of the 16 standard colours in the Windows order, row by
// row: an ordered dither between the standard colours until the drawing
// layer reads the driver's own brushes back.
void vIMG_MotifBrosse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t out[64]);

// The client rectangle of a window; FALSE: no window exists yet.
std::int16_t bIMG_RectangleClient(std::uint32_t window, IMG_Rect* out);
// Fills the part of `paint` inside `area` with the background; FALSE: no
// device context exists yet.
std::int16_t bIMG_PeintFond(std::uint32_t dc, const IMG_Fond* fond, const IMG_Rect* area, const IMG_Rect* paint);
// Copies the placed cell (with its mask, greyed look and palette) onto the
// device; FALSE: no device context exists yet.
std::int16_t bIMG_DessineCellule(std::uint32_t dc, const IMG_Image* d, const IMG_Cache* c, const IMG_Placement& p,
                                 const IMG_Fond* fond);

}  // namespace kv
