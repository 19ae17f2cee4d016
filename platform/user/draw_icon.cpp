// DrawIcon: USER's icons and cursors drawn through the DC (see win/draw.h).
#include "gdi/gdi_dc.h"
#include "user/icon.h"
#include "gdi/surface.h"
#include "win/draw.h"

namespace win {

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  gdi::DC* dc = gdi::DCOf(hdc);
  const icon::Picture* pic = icon::Of(icon);
  if (!dc || !pic || pic->width <= 0 || pic->height <= 0) return FALSE;
  // Both pictures in colour, so that neither takes the DC's text and background colours.
  gfx::Surface mask = gfx::MakeSurface(pic->width, pic->height, 24, 0);
  gfx::Surface colour = gfx::MakeSurface(pic->width, pic->height, 24, 0);
  for (std::size_t i = 0; i < mask.pixels.size(); ++i) {
    mask.pixels[i] = pic->andMask[i] ? 0xFFFFFF : 0;
    colour.pixels[i] = pic->xorColor[i];
  }
  gdi::Point32 a = gdi::ToDevice(*dc, x, y);
  gdi::Point32 b{a.x + pic->width, a.y + pic->height};
  gdi::Point32 s0{0, 0}, s1{pic->width, pic->height};
  return gdi::StretchSurface(*dc, a, b, mask, s0, s1, 0, SRCAND) &&
         gdi::StretchSurface(*dc, a, b, colour, s0, s1, 0, SRCINVERT);
}

}  // namespace win
