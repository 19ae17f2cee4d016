// What the platform's other modules take from the resources.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/surface.h"
#include "win/types.h"

namespace win::resource {

// The bytes of a resource of a module; false when it has none.
bool Bytes(HINSTANCE inst, LPCSTR name, LPCSTR type, std::vector<std::uint8_t>* out);
// A DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, colours, bits of 1, 4, 8, 24
// or 32 bits a pixel, uncompressed) into a surface of its size; false when
// damaged.
bool ReadDib(std::span<const std::uint8_t> dib, gfx::Surface* out);
// The bitmap resource of a module as a surface (LoadBitmap's picture).
bool LoadBitmapSurface(HINSTANCE inst, LPCSTR name, gfx::Surface* out);

}  // namespace win::resource
