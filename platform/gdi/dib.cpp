// Device-independent bitmaps: reading and writing DIB rows, and drawing
// them (see win/bitmap.h).
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"

namespace win {
namespace gdi {
namespace {

// Turns the rows and colour tables of device-independent bitmaps into pixels and back. Parse
// checks a header and fills a DibFormat, on whose ranges the other code relies; Decode then reads
// rows into a 24-bit image, top row first, through TableColors, ReadDib and, for run-length data,
// Unpack. SetDIBits copies that image into a bitmap, while SetDIBitsToDevice and StretchDIBits
// hand it to gdi::StretchSurface. GetDIBits goes the other way, with OutputTable and WriteDib.
// Stored rows and image rows can differ in order, so ImageRow converts between them, and the drawn
// mask keeps pixels skipped by run-length data from being painted.
struct DibFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, positive
  bool topDown = false;
  int bits = 0;
  int colors = 0;           // colour-table entries
  bool core = false;
  std::size_t headerSize = 0;
  DWORD compression = BI_RGB;  // BI_RLE8 and BI_RLE4 rows are unpacked first
  DWORD sizeImage = 0;         // bytes of compressed rows

  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to 128, so 16
  // bytes.
  std::int32_t Stride() const { return ((width * bits + 31) / 32) * 4; }
  // The image row (top-down) of stored row `i`.
  std::int32_t ImageRow(std::int32_t i) const { return topDown ? i : height - 1 - i; }
};

// The first four bytes, the header's own size, tell which layout follows. The fields are copied
// out with memcpy, so the caller's memory needs no alignment. On false, f may be partly filled and
// must not be used.
bool Parse(const void* info, DibFormat* f) {
  if (!info) return false;
  DWORD size = 0;
  std::memcpy(&size, info, sizeof size);
  if (size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, info, sizeof h);
    *f = {h.bcWidth, h.bcHeight, false, h.bcBitCount, 0, true, sizeof h};
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    *f = {h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biHeight < 0, h.biBitCount, 0, false, size,
          h.biCompression, h.biSizeImage};
    // Run-length rows are bottom-up, 8 or 4 bits, of a stated size.
    bool rle = (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
    // The stated size is the one limit Unpack has when reading, so a run-length picture without it
    // is refused.
    if (h.biCompression != BI_RGB && (!rle || f->topDown || h.biSizeImage == 0)) return false;
    if (f->bits <= 8 && h.biClrUsed) f->colors = static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << f->bits));
  } else {
    return false;
  }
  bool known = f->bits == 1 || f->bits == 4 || f->bits == 8 || f->bits == 24 || (!f->core && (f->bits == 16 || f->bits == 32));
  if (!known) return false;
  // These limits keep the 32-bit sum in Stride from overflowing: 32767 pixels of 32 bits are
  // 1048544 bits.
  if (f->width <= 0 || f->width > 32767 || f->height > 32767) return false;
  if (static_cast<std::int64_t>(f->width) * f->height > kMaxBitmapPixels) return false;
  // A count of 0 stands for a full table, 16 colours at 4 bits. Deeper formats keep 0, so
  // TableColors reads nothing for them.
  if (f->bits <= 8 && f->colors == 0) f->colors = 1 << f->bits;
  return true;
}

// The colours of a DIB's table.
std::vector<std::uint32_t> TableColors(const DibFormat& f, const void* info, UINT usage, const DC* dc) {
  std::vector<std::uint32_t> out;
  const auto* table = static_cast<const BYTE*>(info) + f.headerSize;
  for (int i = 0; i < f.colors; ++i) {
    // Here the table holds 16-bit indexes into the DC's palette, not colours. Without a palette,
    // or with an index past its end, the entry becomes black.
    if (usage == DIB_PAL_COLORS) {
      WORD index = 0;
      std::memcpy(&index, table + i * 2, 2);
      const Palette* pal = dc ? PaletteOf(dc->s.palette) : nullptr;
      out.push_back(pal && index < pal->entries.size() ? ColorOfEntry(pal->entries[index]) : 0);
    } else {
      // Entries are blue, green, red, with a fourth unused byte outside core headers; pixels are
      // built as 0xRRGGBB.
      const BYTE* e = table + i * (f.core ? 3 : 4);
      out.push_back((std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0]);
    }
  }
  return out;
}

// Indexed pixels are packed from the high bits down: at 1 bit, pixel 3 is bit 4 of byte 0; at 4
// bits, pixel 0 is the high half of its byte. Deeper pixels return their colour directly, with
// blue in the lowest byte.
std::uint32_t ReadDib(const BYTE* row, std::int32_t x, int bits, const std::vector<std::uint32_t>& table) {
  std::size_t i = 0;
  switch (bits) {
    case 1: i = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: i = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
    case 8: i = row[x]; break;
    case 16: {  // 5-5-5, each channel widened to 8 bits
      unsigned v = row[x * 2] | (unsigned{row[x * 2 + 1]} << 8);
      // Repeating the top bits at the bottom makes full intensity stay full: 31 gives 248 | 7 =
      // 255, and 0 stays 0.
      auto wide = [](unsigned c) { return (c << 3) | (c >> 2); };
      return (wide((v >> 10) & 31) << 16) | (wide((v >> 5) & 31) << 8) | wide(v & 31);
    }
    case 32: return (std::uint32_t{row[x * 4 + 2]} << 16) | (std::uint32_t{row[x * 4 + 1]} << 8) | row[x * 4];
    default: return (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
  }
  // A table may have fewer entries than the depth can index, so an index past the end reads as
  // black.
  return i < table.size() ? table[i] : 0;
}

// Pixels of 1 and 4 bits are merged in with OR, so the row must be zeroed before its first pixel
// is written; GetDIBits does that.
void WriteDib(BYTE* row, std::int32_t x, int bits, std::uint32_t p, const std::vector<std::uint32_t>& table) {
  if (bits == 24 || bits == 32) {
    BYTE* px = row + x * (bits / 8);
    px[0] = static_cast<BYTE>(p);
    px[1] = static_cast<BYTE>(p >> 8);
    px[2] = static_cast<BYTE>(p >> 16);
    if (bits == 32) px[3] = 0;
    return;
  }
  if (bits == 16) {
    auto v = static_cast<unsigned>((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31));
    row[x * 2] = static_cast<BYTE>(v);
    row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
    return;
  }
  auto i = static_cast<BYTE>(NearestIndexOf(table.data(), table.size(), p));
  switch (bits) {
    case 1: row[x / 8] = static_cast<BYTE>(row[x / 8] | (i << (7 - x % 8))); break;
    case 4: row[x / 2] = static_cast<BYTE>(row[x / 2] | (x % 2 ? i : i << 4)); break;
    default: row[x] = i; break;
  }
}

// Run-length rows (BI_RLE8, BI_RLE4) unpacked into plain rows. Runs are
// (count, index) pairs (RLE4: two indexes taking turns); a 0 count escapes:
// 0 ends the row, 1 the picture, 2 moves by (dx, dy), n >= 3 gives n
// literal pixels padded to a word. Nothing is read or written out of bounds.
// The pixels the runs skip (by a move or an early end) hold no picture:
// `drawn` marks the others, a byte a pixel, rows as stored.
struct Unpacked {
  std::vector<BYTE> rows;
  std::vector<BYTE> drawn;
};

Unpacked Unpack(const DibFormat& f, const BYTE* in) {
  Unpacked out{std::vector<BYTE>(static_cast<std::size_t>(f.Stride()) * f.height, 0),
               std::vector<BYTE>(static_cast<std::size_t>(f.width) * f.height, 0)};
  bool four = f.compression == BI_RLE4;
  std::int32_t x = 0, y = 0;
  auto put = [&](int index) {
    // Pixels beyond the picture are dropped, but x still advances, so an overlong run doesn't wrap
    // into the next row.
    if (x < f.width && y < f.height) {
      BYTE* row = out.rows.data() + static_cast<std::ptrdiff_t>(y) * f.Stride();
      if (four) {
        row[x / 2] = static_cast<BYTE>(row[x / 2] | (x % 2 ? index & 0xF : (index & 0xF) << 4));
      } else {
        row[x] = static_cast<BYTE>(index);
      }
      out.drawn[static_cast<std::size_t>(y) * f.width + x] = 1;
    }
    ++x;
  };
  std::size_t i = 0, n = f.sizeImage;
  while (i + 1 < n && y < f.height) {
    BYTE count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves: count 3 with value 0x12 puts 1, 2, 1.
      for (int k = 0; k < count; ++k) put(four ? (k % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= n) break;
      x += in[i];
      y += in[i + 1];
      i += 2;
    } else {
      // Two 4-bit pixels share a byte: 5 literals take 3 bytes, and the padding below moves i by
      // 4.
      std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (i + bytes > n) break;
      for (int k = 0; k < value; ++k) put(four ? (k % 2 ? in[i + k / 2] & 0xF : in[i + k / 2] >> 4) : in[i + k]);
      i += (bytes + 1) & ~std::size_t{1};
    }
  }
  return out;
}

// The stored rows [start, start + scans) of a DIB into `out` (image rows,
// top-down); for run-length rows `drawn` gets which pixels they hold
// (image rows, a byte a pixel), else it is left empty: all of them.
int Decode(const DibFormat& f, const void* bits, const void* info, UINT usage, const DC* dc, UINT start,
           UINT scans, gfx::Surface& out, std::vector<BYTE>& drawn) {
  std::vector<std::uint32_t> table = TableColors(f, info, usage, dc);
  const auto* in = static_cast<const BYTE*>(bits);
  Unpacked unpacked;
  const UINT first = std::min<UINT>(start, static_cast<UINT>(f.height));
  // Compressed rows have no fixed offset, so the whole picture is unpacked and then entered at row
  // `first`. Plain data starts with row `start` already, which is why both cases index by k below.
  if (f.compression != BI_RGB) {
    unpacked = Unpack(f, in);
    in = unpacked.rows.data() + static_cast<std::ptrdiff_t>(first) * f.Stride();
    drawn.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  }
  int done = 0;
  for (UINT k = 0; k < scans; ++k) {
    std::int32_t i = static_cast<std::int32_t>(start + k);
    if (i >= f.height) break;
    const BYTE* row = in + static_cast<std::ptrdiff_t>(k) * f.Stride();
    std::uint32_t* dst = out.Row(f.ImageRow(i));
    for (std::int32_t x = 0; x < f.width && x < out.width; ++x) dst[x] = ReadDib(row, x, f.bits, table);
    if (!drawn.empty()) {
      std::memcpy(drawn.data() + static_cast<std::size_t>(f.ImageRow(i)) * out.width,
                  unpacked.drawn.data() + static_cast<std::size_t>(i) * f.width, static_cast<std::size_t>(out.width));
    }
    ++done;
  }
  return done;
}

// The colour table GetDIBits answers for a depth.
std::vector<std::uint32_t> OutputTable(int bits, UINT usage, const DC* dc) {
  std::vector<std::uint32_t> t;
  int n = bits <= 8 ? 1 << bits : 0;
  if (usage == DIB_PAL_COLORS) {
    const Palette* pal = dc ? PaletteOf(dc->s.palette) : nullptr;
    for (int i = 0; i < n; ++i) {
      t.push_back(pal && static_cast<std::size_t>(i) < pal->entries.size() ? ColorOfEntry(pal->entries[static_cast<std::size_t>(i)]) : 0);
    }
  } else if (bits == 1) {
    t = {0x000000, 0xFFFFFF};
  } else if (bits == 4) {
    t.assign(Vga16().begin(), Vga16().end());
  } else if (bits == 8) {
    for (const PaletteEntry& e : SystemPalette().entries) t.push_back(PixelOfEntry(e));
  }
  return t;
}

}  // namespace
}  // namespace gdi

using gdi::DibFormat;

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  DibFormat f;
  if (!gdi::Parse(header, &f)) return 0;
  HBITMAP h = CreateCompatibleBitmap(hdc, f.width, f.height);
  // The stock bitmap is shared by memory DCs, so it can't be handed out as a new bitmap or written
  // to.
  if (h == gdi::StockBitmap()) return 0;
  if (h && (init & CBM_INIT) && bits) SetDIBits(hdc, h, 0, static_cast<UINT>(f.height), bits, info, usage);
  return h;
}

// The DC matters only for its palette, when usage is DIB_PAL_COLORS. Returns the rows decoded,
// including rows that lie below the bitmap's bottom edge.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT scans, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  gdi::Bitmap* b = gdi::BitmapOf(bitmap);
  DibFormat f;
  if (!b || !bits || !gdi::Parse(info, &f)) return 0;
  gfx::Surface image = gfx::MakeSurface(f.width, f.height, 24, 0);
  std::vector<BYTE> drawn;
  int done = gdi::Decode(f, bits, info, usage, gdi::DCOf(hdc), start, scans, image, drawn);
  gfx::Surface& s = b->surface;
  for (UINT k = 0; k < static_cast<UINT>(done); ++k) {
    std::int32_t y = f.ImageRow(static_cast<std::int32_t>(start + k));
    // Skipped rather than ended: bottom-up rows start with the lowest image row, so rows that fit
    // may still follow.
    if (y >= s.height) continue;
    for (std::int32_t x = 0; x < std::min(s.width, f.width); ++x) {
      // Pixels a run-length picture skips keep what the bitmap had.
      if (drawn.empty() || drawn[static_cast<std::size_t>(y) * f.width + x]) {
        s.Row(y)[x] = gdi::NearestPixel(s.bitsPixel, image.Row(y)[x]);
      }
    }
  }
  s.Touch({0, 0, s.width, s.height});
  return done;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT scans, void* bits, BITMAPINFO* info, UINT usage) {
  const gdi::Bitmap* b = gdi::BitmapOf(bitmap);
  if (!b || !info) return 0;
  const gfx::Surface& s = b->surface;
  DWORD size = info->bmiHeader.biSize;
  bool core = size == sizeof(BITMAPCOREHEADER);
  if (!core && size < sizeof(BITMAPINFOHEADER)) return 0;
  int depth = core ? reinterpret_cast<BITMAPCOREHEADER*>(info)->bcBitCount : info->bmiHeader.biBitCount;
  if (depth == 0) {
    // Only the bitmap's own format is asked for.
    info->bmiHeader.biWidth = s.width;
    info->bmiHeader.biHeight = s.height;
    info->bmiHeader.biPlanes = 1;
    // A 32-bit surface is reported as 24 bits, and the size below follows that: 10 pixels give 240
    // bits, so 32 bytes a row.
    info->bmiHeader.biBitCount = static_cast<WORD>(s.bitsPixel == 32 ? 24 : s.bitsPixel);
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = static_cast<DWORD>(((s.width * info->bmiHeader.biBitCount + 31) / 32) * 4 * s.height);
    info->bmiHeader.biClrUsed = 0;
    info->bmiHeader.biClrImportant = 0;
    return 1;
  }
  // Read before the header is rewritten, since the sign of the caller's height chooses the row
  // order.
  bool topDown = !core && info->bmiHeader.biHeight < 0;
  if (core) {
    auto* h = reinterpret_cast<BITMAPCOREHEADER*>(info);
    h->bcWidth = static_cast<WORD>(s.width);
    h->bcHeight = static_cast<WORD>(s.height);
    h->bcPlanes = 1;
  } else {
    info->bmiHeader.biWidth = s.width;
    info->bmiHeader.biHeight = topDown ? -s.height : s.height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biClrUsed = 0;
  }
  DibFormat f;
  // Parses the header just written, so an unsupported depth fails here, and f describes the output
  // rather than what the caller passed in.
  if (!gdi::Parse(info, &f)) return 0;
  if (!core) info->bmiHeader.biSizeImage = static_cast<DWORD>(f.Stride() * f.height);
  const gdi::DC* dc = gdi::DCOf(hdc);
  std::vector<std::uint32_t> table = gdi::OutputTable(f.bits, usage, dc);
  auto* out = reinterpret_cast<BYTE*>(info) + f.headerSize;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      auto index = static_cast<WORD>(i);
      std::memcpy(out + i * 2, &index, 2);
    } else {
      BYTE* e = out + i * (core ? 3 : 4);
      e[0] = static_cast<BYTE>(table[i]);
      e[1] = static_cast<BYTE>(table[i] >> 8);
      e[2] = static_cast<BYTE>(table[i] >> 16);
      if (!core) e[3] = 0;
    }
  }
  // A null buffer asks for the header and colour table alone, which are complete by now.
  if (!bits) return 1;
  auto* rows = static_cast<BYTE*>(bits);
  int done = 0;
  for (UINT k = 0; k < scans; ++k) {
    std::int32_t i = static_cast<std::int32_t>(start + k);
    if (i >= f.height) break;
    BYTE* row = rows + static_cast<std::ptrdiff_t>(k) * f.Stride();
    // WriteDib ORs small pixels into place, and the padding bytes must have a defined value.
    std::memset(row, 0, static_cast<std::size_t>(f.Stride()));
    const std::uint32_t* src = s.Row(f.ImageRow(i));
    for (std::int32_t x = 0; x < f.width; ++x) gdi::WriteDib(row, x, f.bits, src[x], table);
    ++done;
  }
  return done;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, UINT start, UINT scans,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  gdi::DC* dc = gdi::DCOf(hdc);
  DibFormat f;
  if (!dc || !bits || !gdi::Parse(info, &f) || width <= 0 || height <= 0) return 0;
  gfx::Surface image = gfx::MakeSurface(f.width, f.height, 24, 0);
  std::vector<BYTE> drawn;
  int done = gdi::Decode(f, bits, info, usage, dc, start, scans, image, drawn);
  // The source rectangle in image rows, held to the rows given.
  std::int32_t top = f.topDown ? ySrc : f.height - ySrc - height;
  gfx::Rect32 src{xSrc, top, xSrc + width, top + height};
  std::int32_t first = static_cast<std::int32_t>(start);
  // The image rows actually decoded. For a bottom-up DIB of 100 rows with start 0 and 30 rows
  // done, that is 70 to 100.
  gfx::Rect32 band = f.topDown ? gfx::Rect32{0, first, f.width, first + done}
                               : gfx::Rect32{0, f.height - first - done, f.width, f.height - first};
  gfx::Rect32 in = gfx::Intersect(src, band);
  if (in.Empty()) return done;
  gdi::Point32 d = gdi::ToDevice(*dc, x, y);
  // The destination corner moves by as much as was cut from the source's left and top, so the
  // remaining part stays in its place. The size is passed on in pixels, without mapping.
  d = {d.x + in.left - src.left, d.y + in.top - src.top};
  gdi::StretchSurface(*dc, d, {d.x + in.right - in.left, d.y + in.bottom - in.top}, image, {in.left, in.top},
                      {in.right, in.bottom}, gdi::PenPixel(*dc, dc->s.bkColor), SRCCOPY,
                      drawn.empty() ? nullptr : drawn.data());
  return done;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  gdi::DC* dc = gdi::DCOf(hdc);
  DibFormat f;
  if (!dc || !bits || !gdi::Parse(info, &f)) return 0;
  gfx::Surface image = gfx::MakeSurface(f.width, f.height, 24, 0);
  std::vector<BYTE> drawn;
  gdi::Decode(f, bits, info, usage, dc, 0, static_cast<UINT>(f.height), image, drawn);
  // The DIB's rows run upwards unless it is top-down: its upright picture lands upright.
  gdi::Point32 sa{xSrc, f.topDown ? ySrc : f.height - ySrc - srcHeight};
  // For a bottom-up DIB ySrc counts from the bottom: with 100 rows, ySrc 10 and srcHeight 20, the
  // image rows are 70 to 90.
  gdi::Point32 sb{xSrc + srcWidth, f.topDown ? ySrc + srcHeight : f.height - ySrc};
  if (!gdi::StretchSurface(*dc, gdi::ToDevice(*dc, x, y), gdi::ToDevice(*dc, x + width, y + height), image, sa, sb,
                           gdi::PenPixel(*dc, dc->s.bkColor), rop, drawn.empty() ? nullptr : drawn.data())) {
    return 0;
  }
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

}  // namespace win
