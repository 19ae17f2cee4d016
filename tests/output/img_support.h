// Test support of the image layer: fixtures, reference pictures written by
// an independent tool (binary PPM), and the pixels of a picture record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fic.h"
#include "output/img.h"
#include "output/img_cache.h"
#include "support.h"
#include "win/session.h"

namespace imgtest {

inline std::string Fixture(const std::string& name) { return kvtest::ReadFile(std::string(KV_IMG_FIXTURES) + "/" + name); }

// Writes bytes as C:\IMG\<name> of the session; the DOS name.
inline std::string Place(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(win::session::Root() + "/drive_c/IMG");
  kvtest::WriteFile(win::session::Root() + "/drive_c/IMG/" + name, bytes);
  return "C:\\IMG\\" + name;
}
inline std::string PlaceFixture(const std::string& name) { return Place(name, Fixture(name)); }

// A picture record freed when it goes.
struct Lu {
  kv::IMG_Cache* c = nullptr;
  ~Lu() { kv::vIMG_LibereCache(c); }
};

struct Rgb {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;  // red, green, blue, top row first
};

// A binary PPM of depth 255.
inline Rgb Ppm(const std::string& bytes) {
  Rgb r;
  int max = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &r.w, &r.h, &max, &used) != 3 || max != 255) return {};
  r.px.assign(bytes.begin() + used + 1, bytes.begin() + used + 1 + 3 * r.w * r.h);
  return r;
}

// The colour bitmap of a record, top row first.
inline Rgb Pixels(const kv::IMG_Cache* c) {
  Rgb r;
  const kv::IMG_EnteteBitmap& e = c->entete;
  r.w = e.biWidth;
  r.h = e.biHeight;
  const std::uint8_t* bits = kv::pIMG_Bits(c);
  const std::int32_t row = kv::lIMG_TailleLigne(e.biWidth, e.biBitCount, 1);
  for (int y = 0; y < r.h; ++y) {
    const std::uint8_t* p = bits + static_cast<std::size_t>(r.h - 1 - y) * row;
    for (int x = 0; x < r.w; ++x) {
      int i = 0;
      switch (e.biBitCount) {
        case 1: i = p[x / 8] >> (7 - x % 8) & 1; break;
        case 4: i = x & 1 ? p[x / 2] & 15 : p[x / 2] >> 4; break;
        case 8: i = p[x]; break;
        default: r.px.insert(r.px.end(), {p[(e.biBitCount / 8) * x + 2], p[(e.biBitCount / 8) * x + 1],
                                          p[(e.biBitCount / 8) * x]});
                 continue;
      }
      r.px.insert(r.px.end(), {c->palette[i].rouge, c->palette[i].vert, c->palette[i].bleu});
    }
  }
  return r;
}

// The largest difference of one component between two pictures of one size.
inline int Ecart(const Rgb& a, const Rgb& b) {
  if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(a.px[i] - b.px[i]));
  return worst;
}

// A session with the file layer and the image layer of one client.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    kv::bMTF_InitFichiers("KVEXE416");
    ASSERT_TRUE(kv::bIMG_Init(1));
  }
  void TearDown() override {
    kv::vIMG_Fin();
    kv::vMTF_FinFichiers();
  }
};

// Little-endian bytes of a value.
inline std::string Le(std::uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// A BMP file: file header, a 40-byte info header, a palette, the bits.
inline std::string Bmp(std::int32_t w, std::int32_t h, std::uint16_t bits, const std::string& palette,
                       const std::string& data, std::uint32_t compression = 0, std::uint32_t used = 0) {
  std::string info = Le(40, 4) + Le(static_cast<std::uint32_t>(w), 4) + Le(static_cast<std::uint32_t>(h), 4) +
                     Le(1, 2) + Le(bits, 2) + Le(compression, 4) + Le(static_cast<std::uint32_t>(data.size()), 4) +
                     Le(0, 4) + Le(0, 4) + Le(used, 4) + Le(0, 4);
  std::uint32_t off = static_cast<std::uint32_t>(14 + info.size() + palette.size());
  return "BM" + Le(static_cast<std::uint32_t>(off + data.size()), 4) + Le(0, 4) + Le(off, 4) + info + palette + data;
}

// A grey ramp palette of n entries (blue, green, red, 0).
inline std::string Gris(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += std::string(3, static_cast<char>(i * 255 / (n > 1 ? n - 1 : 1))) + '\0';
  return p;
}

}  // namespace imgtest
