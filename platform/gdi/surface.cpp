// Drawing surfaces and the screen (see surface.h).
#include "gdi/surface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>

#include "win/session.h"

namespace win::gfx {
namespace {

std::unique_ptr<Surface>& ScreenSlot() {
  static std::unique_ptr<Surface> s;
  return s;
}

// "WxH" within sane bounds, else the default.
void ScreenSize(std::int32_t* w, std::int32_t* h) {
  std::string size = session::Setting("Display", "Size", "1024x768");
  int sw = 0;
  int sh = 0;
  if (std::sscanf(size.c_str(), "%dx%d", &sw, &sh) != 2 || sw < 320 || sh < 200 || sw > 4096 || sh > 4096) {
    sw = 1024;
    sh = 768;
  }
  *w = sw;
  *h = sh;
}

std::uint16_t ScreenBits() {
  std::string bits = session::Setting("Display", "Bits", "24");
  int b = std::atoi(bits.c_str());
  return static_cast<std::uint16_t>(b == 4 || b == 8 ? b : 24);
}

}  // namespace

Surface MakeSurface(std::int32_t width, std::int32_t height, std::uint16_t bitsPixel, std::uint32_t fill) {
  Surface s;
  s.width = std::max(width, 0);
  s.height = std::max(height, 0);
  s.bitsPixel = bitsPixel;
  s.pixels.assign(static_cast<std::size_t>(s.width) * s.height, fill);
  return s;
}

Surface* g_screen = nullptr;

Surface& MakeScreen() {
  auto& slot = ScreenSlot();
  if (!slot) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    ScreenSize(&w, &h);
    // The desktop's colour until USER paints it.
    slot = std::make_unique<Surface>(MakeSurface(w, h, ScreenBits(), 0x00008080));
    slot->dirty = {0, 0, w, h};
  }
  g_screen = slot.get();
  return *slot;
}

void ResetScreen() {
  g_screen = nullptr;
  ScreenSlot().reset();
}

}  // namespace win::gfx
