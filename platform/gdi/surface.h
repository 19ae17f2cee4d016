// Drawing surfaces: the screen and memory bitmaps hold their pixels here.
//
// A surface is a top-down array of 0x00RRGGBB pixels, whatever depth its
// device reports: the depth (1 for monochrome bitmaps, 4 or 8 for a palette
// screen, 24 for true colour) decides which colours drawing can produce,
// never how pixels are stored, so every surface is read and written alike.
//
// The screen is one surface of the session's size ([Display] Size=WxH in
// session.ini, default 1024x768; Bits=24 by default). Every top-level window
// draws straight into it, clipped to what of it is visible, as on the
// system this stands in for; the displays (headless, X11) show it and keep
// the changed area (`dirty`) to know what to send.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/region.h"

namespace win::gfx {

struct Surface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitsPixel = 24;       // the depth the device reports
  std::vector<std::uint32_t> pixels;  // width * height, 0x00RRGGBB, top-down
  Rect32 dirty{0, 0, 0, 0};           // changed since the display last looked

  std::uint32_t* Row(std::int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const std::uint32_t* Row(std::int32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
  // Widens the changed area by `r` (clipped to the surface).
  void Touch(const Rect32& r) {
    const Rect32 c = Intersect(r, {0, 0, width, height});
    if (c.Empty()) return;
    if (dirty.Empty()) {
      dirty = c;
      return;
    }
    dirty = {std::min(dirty.left, c.left), std::min(dirty.top, c.top), std::max(dirty.right, c.right),
             std::max(dirty.bottom, c.bottom)};
  }
  // The same for the pixel (x, y), which lies on the surface.
  void TouchPixel(std::int32_t x, std::int32_t y) {
    dirty = dirty.Empty() ? Rect32{x, y, x + 1, y + 1}
                          : Rect32{std::min(dirty.left, x), std::min(dirty.top, y), std::max(dirty.right, x + 1),
                                   std::max(dirty.bottom, y + 1)};
  }
};

Surface MakeSurface(std::int32_t width, std::int32_t height, std::uint16_t bitsPixel, std::uint32_t fill);

// The screen once made (null before), read inline: every DC looked up
// checks it is still on the screen.
extern Surface* g_screen;
Surface& MakeScreen();
// The screen, made at first use from the session's settings.
inline Surface& Screen() { return g_screen ? *g_screen : MakeScreen(); }
// Makes the screen anew from the session's settings (a new session, tests).
void ResetScreen();

}  // namespace win::gfx
