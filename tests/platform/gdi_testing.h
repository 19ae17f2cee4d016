// Test helpers for GDI: a memory DC on a bitmap, pictures as text, goldens.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gdi/gdi_objects.h"
#include "display/png.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"

namespace gditest {

// A memory DC holding a white bitmap of its own (24 bits unless asked).
class Canvas {
 public:
  Canvas(int width, int height, int bits = 24) {
    dc = win::CreateCompatibleDC(0);
    bitmap = win::CreateBitmap(width, height, 1, static_cast<win::UINT>(bits), nullptr);
    old = win::SelectObject(dc, bitmap);
    Surface().pixels.assign(Surface().pixels.size(), 0xFFFFFF);
  }
  ~Canvas() {
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  win::gfx::Surface& Surface() { return win::gdi::BitmapOf(bitmap)->surface; }
  std::uint32_t At(int x, int y) { return Surface().Row(y)[x]; }

  // The picture as rows of text: '.' white, '#' black, 'o' any other colour.
  std::string Text() {
    std::string out;
    for (int y = 0; y < Surface().height; ++y) {
      for (int x = 0; x < Surface().width; ++x) {
        std::uint32_t p = At(x, y);
        out += p == 0xFFFFFF ? '.' : p == 0 ? '#' : 'o';
      }
      out += '\n';
    }
    return out;
  }

  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
};

// Rows joined with newlines, for expectations written as pictures.
inline std::string Picture(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) {
    out += r;
    out += '\n';
  }
  return out;
}

// Compares with tests/platform/golden/gdi/NAME.png (KV_UPDATE_GOLDENS=1 writes it).
inline void ExpectGolden(const win::gfx::Surface& s, const std::string& name) {
  std::string why = win::gfx::png::CheckGolden(s, std::string(KV_GDI_GOLDEN_DIR) + "/" + name + ".png", 0, 0);
  EXPECT_EQ(why, "") << name;
}

}  // namespace gditest
