// The reading of .ICO and .CUR files (see icon.h), apart from the handles,
// so that the resource compiler checks the files it takes as the loader
// reads them.
#include <vector>

#include "user/icon.h"

namespace win::icon {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (std::uint32_t{U16(p + 2)} << 16); }

struct Entry {
  int width;
  int height;
  int bits;
  POINT hot;
  std::uint32_t size;
  std::uint32_t offset;
};

// One DIB image of an icon file into a picture.
bool ReadImage(std::span<const std::uint8_t> img, Picture* out) {
  if (img.size() < 40 || U32(img.data()) != 40) return false;  // PNG images and old headers refused
  const std::int32_t w = static_cast<std::int32_t>(U32(&img[4]));
  const std::int32_t h2 = static_cast<std::int32_t>(U32(&img[8]));
  const int planes = U16(&img[12]);
  const int bits = U16(&img[14]);
  const std::uint32_t compression = U32(&img[16]);
  const std::uint32_t used = U32(&img[32]);
  if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2 || planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int h = h2 / 2;
  std::size_t colours = bits <= 8 ? (used ? used : (std::size_t{1} << bits)) : 0;
  if (bits <= 8 && colours > (std::size_t{1} << bits)) return false;
  const std::size_t xorStride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
  const std::size_t andStride = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
  const std::size_t paletteAt = 40;
  const std::size_t xorAt = paletteAt + colours * 4;
  const std::size_t andAt = xorAt + xorStride * h;
  if (andAt + andStride * h > img.size()) return false;
  Picture p;
  p.width = w;
  p.height = h;
  p.andMask.resize(static_cast<std::size_t>(w) * h);
  p.xorColor.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* xr = &img[xorAt + xorStride * (h - 1 - y)];
    const std::uint8_t* ar = &img[andAt + andStride * (h - 1 - y)];
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = 0;
      if (bits <= 8) {
        std::size_t bitPos = static_cast<std::size_t>(x) * bits;
        unsigned v = (xr[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        if (v >= colours) return false;
        const std::uint8_t* q = &img[paletteAt + v * 4];
        c = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
      } else {
        const std::uint8_t* q = xr + static_cast<std::size_t>(x) * (bits / 8);
        c = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
      }
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      p.xorColor[i] = c;
      p.andMask[i] = (ar[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  *out = std::move(p);
  return true;
}

// The directory of an icon or cursor file, every image within the file;
// false for a damaged file or one of the other type.
bool Entries(std::span<const std::uint8_t> file, bool wantIcon, std::vector<Entry>* entries) {
  if (file.size() < 6 || U16(file.data()) != 0) return false;
  const int type = U16(&file[2]);
  const int count = U16(&file[4]);
  if ((type != 1 && type != 2) || (type == 1) != wantIcon || count == 0) return false;
  if (6 + std::size_t{16} * count > file.size()) return false;
  entries->reserve(count);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* d = &file[6 + 16 * i];
    Entry e{d[0] ? d[0] : 256, d[1] ? d[1] : 256, type == 1 ? U16(d + 6) : 0,
            type == 2 ? POINT{static_cast<std::int16_t>(U16(d + 4)), static_cast<std::int16_t>(U16(d + 6))}
                      : POINT{0, 0},
            U32(d + 8), U32(d + 12)};
    if (e.offset > file.size() || e.size > file.size() - e.offset) return false;
    entries->push_back(e);
  }
  return true;
}

}  // namespace

bool ReadFile(std::span<const std::uint8_t> file, bool wantIcon, int width, int height, Picture* out) {
  std::vector<Entry> entries;
  if (!Entries(file, wantIcon, &entries)) return false;
  const Entry* best = nullptr;
  for (const Entry& e : entries) {
    const bool fits = e.width == width && e.height == height;
    if (!best) {
      best = &e;
      continue;
    }
    const bool bestFits = best->width == width && best->height == height;
    if (fits != bestFits) {
      if (fits) best = &e;
      continue;
    }
    if (fits ? e.bits > best->bits : e.width * e.height > best->width * best->height) best = &e;
  }
  Picture p;
  if (!ReadImage(file.subspan(best->offset, best->size), &p)) return false;
  p.isIcon = wantIcon;
  p.hotSpot = best->hot;
  if (p.hotSpot.x < 0 || p.hotSpot.x >= p.width || p.hotSpot.y < 0 || p.hotSpot.y >= p.height) p.hotSpot = {0, 0};
  *out = std::move(p);
  return true;
}

bool CheckFile(std::span<const std::uint8_t> file, bool wantIcon) {
  std::vector<Entry> entries;
  if (!Entries(file, wantIcon, &entries)) return false;
  Picture p;
  for (const Entry& e : entries)
    if (!ReadImage(file.subspan(e.offset, e.size), &p)) return false;
  return true;
}

}  // namespace win::icon
