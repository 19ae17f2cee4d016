// Putting pixels on a raster surface: the fast paths (see raster_paint.h).
//
// Each gives exactly the general path's pixels, by rows instead of pixels:
// a code whose result does not depend on the destination fills through
// pixman; a 1:1 copy without conversion is pixman's blit; every other code
// runs on whole words through its `WordOp` (one per pattern cell for a
// pattern), then through the device's colours on surfaces below 24 bits.
// Stretches read the source through tables of columns made once per call.
// A transfer within one surface takes its rows in the order that reads
// every source row before it is written, as memmove does.
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "gdi/raster_paint.h"
#include "win/dc.h"

// The row kernels come in two builds, for processors with AVX2 and for
// the others, chosen when the library loads: data in the cache goes at
// twice the width.
#define KV_ROW_KERNEL __attribute__((target_clones("avx2", "default")))

namespace win::gdi {
namespace {

using gfx::Rect32;
using gfx::Region;

bool IsCopy(const WordOp& op) { return op.x0 == 0 && op.m0 == 0 && op.x1 == 0 && op.m1 == 0xFFFFFF; }

// The pixels of a row mapped to the colours the device shows.
void ToDevice(std::uint32_t* d, std::int32_t n, DeviceColour& device) {
  if (device.depth >= 24) return;
  for (std::int32_t i = 0; i < n; ++i) d[i] = device(d[i]);
}


// A row of a pattern's 8 cells, the first at `phase`: eight pixels, then
// copies of what is written, doubling.
void FillPatternRow(std::uint32_t* d, std::int32_t n, const std::uint32_t* cells, int phase) {
  const std::int32_t first = std::min(n, 8);
  for (std::int32_t i = 0; i < first; ++i) d[i] = cells[(phase + i) & 7];
  for (std::int32_t done = first; done < n;) {
    const std::int32_t k = std::min(done, n - done);
    std::memcpy(d + done, d, static_cast<std::size_t>(k) * sizeof *d);
    done += k;
  }
}

// `v` where the mask has ink, over `rows` rows of `n` pixels (`pitch` and
// `maskPitch` apart): every pixel is written (with itself where not), eight
// at a time from eight mask bytes spread to the pixels' width, the last
// eight of a row where they fall (pixels written twice come out the same),
// rows narrower than eight a pixel at a time; all the rows in one call,
// since a glyph's are a few pixels each.
KV_ROW_KERNEL void MaskRows(std::uint32_t* d, std::size_t pitch, const std::uint8_t* m, std::ptrdiff_t maskPitch,
                            std::int32_t rows, std::int32_t n, std::uint32_t v) {
  if (n < 8) {
    for (std::int32_t y = 0; y < rows; ++y, d += pitch, m += maskPitch)
      for (std::int32_t i = 0; i < n; ++i) d[i] = m[i] ? v : d[i];
    return;
  }
  using Four = std::uint32_t __attribute__((vector_size(16)));
  using Words = std::uint64_t __attribute__((vector_size(16)));
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  const Four ink = {v, v, v, v};
  const auto eight = [&ink](std::uint32_t* p, const std::uint8_t* q) {
    std::uint64_t w;
    std::memcpy(&w, q, sizeof w);
    const auto off = reinterpret_cast<Bytes>(Words{w, 0}) == 0;  // all ones where the pixel is kept
    const auto keep0 = reinterpret_cast<Four>(__builtin_shufflevector(off, off, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    const auto keep1 = reinterpret_cast<Four>(__builtin_shufflevector(off, off, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7));
    Four a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    a = (a & keep0) | (ink & ~keep0);
    b = (b & keep1) | (ink & ~keep1);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + 4, &b, sizeof b);
  };
  const auto last = static_cast<std::size_t>(n - 8);
  for (std::int32_t y = 0; y < rows; ++y, d += pitch, m += maskPitch) {
    for (std::size_t i = 0; i < last; i += 8) eight(d + i, m + i);
    eight(d + last, m + last);
  }
}

// `rows` rows of `n` pixels from `d`, `pitch` pixels apart, set to `v`:
// eight pixels a store, the last eight of a row stored where they fall
// (over pixels already set, so with no test), rows narrower than eight a
// pixel at a time, a column (the side of a frame or a relief) a store a
// row. Where a row's stores end is worked out once for all its rows.
KV_ROW_KERNEL void FillRows(std::uint32_t* d, std::size_t pitch, std::int32_t rows, std::int32_t n,
                            std::uint32_t v) {
  if (n == 1) {
    for (std::int32_t y = 0; y < rows; ++y, d += pitch) *d = v;
    return;
  }
  if (n < 8) {
    for (std::int32_t y = 0; y < rows; ++y, d += pitch)
      for (std::int32_t i = 0; i < n; ++i) d[i] = v;
    return;
  }
  using Eight = std::uint32_t __attribute__((vector_size(32)));
  const Eight e = {v, v, v, v, v, v, v, v};
  const auto width = static_cast<std::size_t>(n);
  const std::size_t fours = width & ~std::size_t{31}, eights = width & ~std::size_t{7}, last = width - 8;
  for (std::int32_t y = 0; y < rows; ++y, d += pitch) {
    std::size_t i = 0;
    for (; i < fours; i += 32) {
      std::memcpy(d + i, &e, sizeof e);
      std::memcpy(d + i + 8, &e, sizeof e);
      std::memcpy(d + i + 16, &e, sizeof e);
      std::memcpy(d + i + 24, &e, sizeof e);
    }
    for (; i < eights; i += 8) std::memcpy(d + i, &e, sizeof e);
    std::memcpy(d + last, &e, sizeof e);
  }
}

// `r` (on the surface) filled with `v` (the rows of a control are too
// short for pixman's set-up to pay).
void Fill(gfx::Surface& s, const Rect32& r, std::uint32_t v) {
  if (r.Empty()) return;
  FillRows(s.Row(r.top) + r.left, static_cast<std::size_t>(s.width), r.bottom - r.top, r.right - r.left, v);
}

// d[i] = (d[i] & x0) ^ m0: an operation of the destination alone.
KV_ROW_KERNEL void DestRow(std::uint32_t* d, std::int32_t n, std::uint32_t x0, std::uint32_t m0) {
  for (std::int32_t i = 0; i < n; ++i) d[i] = (d[i] & x0) ^ m0;
}

// The rows of `area` band by band, downwards or upwards: visit(y, first,
// last) with the rectangles [first, last) of the row's band.
template <typename Visit>
void ForRows(const Region& area, bool upwards, Visit visit) {
  const std::span<const Rect32> rects = area.Rects();
  const std::size_t n = rects.size();
  if (!upwards) {
    for (std::size_t i = 0, j = 0; i < n; i = j) {
      while (j < n && rects[j].top == rects[i].top) ++j;
      for (std::int32_t y = rects[i].top; y < rects[i].bottom; ++y) visit(y, rects.data() + i, rects.data() + j);
    }
    return;
  }
  for (std::size_t j = n, i = n; j > 0; j = i) {
    while (i > 0 && rects[i - 1].top == rects[j - 1].top) --i;
    for (std::int32_t y = rects[i].bottom - 1; y >= rects[i].top; --y) visit(y, rects.data() + i, rects.data() + j);
  }
}

// d[i] = op(s[i], d[i]); `s` never overlaps `d`.
KV_ROW_KERNEL void WordRow(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, WordOp op) {
  for (std::int32_t i = 0; i < n; ++i) d[i] = op.Apply(s[i], d[i]);
}

void CombineRow(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, const WordOp& op) {
  if (IsCopy(op)) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof *d);
    return;
  }
  WordRow(d, s, n, op);
}

// The same with the operations of a pattern row's 8 cells, the first at `phase`.
void CombinePatternRow(std::uint32_t* d, const std::uint32_t* s, std::int32_t n, const WordOp* cells, int phase) {
  for (std::int32_t i = 0; i < n; ++i) d[i] = cells[(phase + i) & 7].Apply(s[i], d[i]);
}

// What source pixels read as on the destination.
struct SourceColours {
  bool srcMono;
  bool dstMono;
  std::uint32_t text;
  std::uint32_t back;
  std::uint32_t bk;
  DeviceColour colour;

  bool Identity() const { return srcMono == dstMono && colour.depth >= 24; }
  // The pixels of a row converted in place, the conversion chosen once.
  void Row(std::uint32_t* p, std::int32_t n) {
    if (Identity()) return;
    if (srcMono && !dstMono) {
      for (std::int32_t i = 0; i < n; ++i) p[i] = p[i] ? back : text;
    } else if (!srcMono && dstMono) {
      for (std::int32_t i = 0; i < n; ++i) p[i] = p[i] == bk ? 0xFFFFFF : 0;
    } else {
      for (std::int32_t i = 0; i < n; ++i) p[i] = colour(p[i]);
    }
  }
};

SourceColours ColoursOf(const gfx::Surface& s, const Transfer& t) {
  return {t.src.surface->bitsPixel == 1, s.bitsPixel == 1, t.text, t.back, t.src.bkColor, DeviceColour{s.bitsPixel}};
}

// The pattern's operations, cell by cell.
std::array<WordOp, 64> CellOps(const Ink& ink, std::uint8_t code) {
  std::array<WordOp, 64> ops{};
  for (std::size_t c = 0; c < 64; ++c) ops[c] = WordOpOf(code, ink.pattern[c]);
  return ops;
}

// One row's spans [first, last) at y combined with the source row `src`
// (src[i] for destination x = x0 + i) through the transfer's operation.
struct RowWriter {
  gfx::Surface& s;
  const Transfer& t;
  WordOp op;
  std::array<WordOp, 64> cells;
  DeviceColour device;

  void Write(std::int32_t y, const Rect32* first, const Rect32* last, const std::uint32_t* src, std::int32_t x0) {
    for (const Rect32* r = first; r != last; ++r) {
      std::uint32_t* d = s.Row(y) + r->left;
      const std::uint32_t* sp = src + (r->left - x0);
      const std::int32_t n = r->right - r->left;
      if (t.ink.solid) {
        CombineRow(d, sp, n, op);
      } else {
        CombinePatternRow(d, sp, n, cells.data() + ((y - t.ink.oy) & 7) * 8, (r->left - t.ink.ox) & 7);
      }
      ToDevice(d, n, device);
    }
  }
};

RowWriter WriterOf(gfx::Surface& s, const Transfer& t) {
  return {s, t, WordOpOf(t.code, t.ink.color), t.ink.solid ? std::array<WordOp, 64>{} : CellOps(t.ink, t.code),
          DeviceColour{s.bitsPixel}};
}

// A transfer whose source and destination are the same size, unmirrored,
// the source wholly on its surface.
void OneToOne(gfx::Surface& s, const Region& area, const Transfer& t) {
  const gfx::Surface& ss = *t.src.surface;
  const std::int32_t dx = t.src.rect.left - t.dst.left, dy = t.src.rect.top - t.dst.top;
  SourceColours conv = ColoursOf(s, t);
  RowWriter writer = WriterOf(s, t);
  const Rect32 b = area.Bounds();
  const bool hazard = &ss == &s && !gfx::Intersect(b, {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}).Empty();
  if (t.ink.solid && IsCopy(writer.op) && conv.Identity() && !hazard) {
    auto* from = const_cast<std::uint32_t*>(ss.pixels.data());  // pixman reads it only
    for (const Rect32& r : area.Rects()) {
      const std::int32_t w = r.right - r.left;
      if (pixman_blt(from, s.pixels.data(), ss.width, s.width, 32, 32, r.left + dx, r.top + dy, r.left, r.top, w,
                     r.bottom - r.top)) {
        continue;
      }
      for (std::int32_t y = r.top; y < r.bottom; ++y) std::memcpy(s.Row(y) + r.left, ss.Row(y + dy) + r.left + dx, w * 4u);
    }
    return;
  }
  // A row is read first (converted, or about to be overwritten in place)
  // when it must be; rows run upwards when the source lies above.
  const bool stage = !conv.Identity() || (hazard && dy == 0);
  std::vector<std::uint32_t> row;
  ForRows(area, hazard && dy < 0, [&](std::int32_t y, const Rect32* first, const Rect32* last) {
    const std::int32_t x0 = first->left, x1 = (last - 1)->right;
    const std::uint32_t* src = ss.Row(y + dy) + x0 + dx;
    if (stage) {
      row.assign(src, src + (x1 - x0));
      conv.Row(row.data(), x1 - x0);
      src = row.data();
    }
    writer.Write(y, first, last, src, x0);
  });
}

// col[k] &= in[k], col[k] |= in[k]: a source row folded into the columns.
KV_ROW_KERNEL void AndRow(std::uint32_t* col, const std::uint32_t* in, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) col[k] &= in[k];
}
KV_ROW_KERNEL void OrRow(std::uint32_t* col, const std::uint32_t* in, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) col[k] |= in[k];
}
// col[k] = a[k] & b[k], col[k] = a[k] | b[k]: the first two rows.
KV_ROW_KERNEL void AndRows(std::uint32_t* col, const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) col[k] = a[k] & b[k];
}
KV_ROW_KERNEL void OrRows(std::uint32_t* col, const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) col[k] = a[k] | b[k];
}

// out[k] = row[cols[k]]: a stretched row.
KV_ROW_KERNEL void Gather(std::uint32_t* out, const std::uint32_t* row, const std::int32_t* cols, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = row[cols[k]];
}

// out[k] = row[2 k]: a row halved.
KV_ROW_KERNEL void EveryOther(std::uint32_t* out, const std::uint32_t* row, std::int32_t n) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = row[2 * k];
}

// Each of `n` pixels' block of columns [f[i] - lo, e[i] - lo) of `col`
// combined, AND or else OR; `w` is the blocks' one width when they lie side
// by side (else 0), and halving has a loop of its own.
template <bool And>
void FoldColumns(std::uint32_t* out, const std::uint32_t* col, const std::int32_t* f, const std::int32_t* e,
                 std::int32_t n, std::int32_t lo, std::int32_t w) {
  const auto fold = [](std::uint32_t a, std::uint32_t b) { return And ? a & b : a | b; };
  if (w == 2) {
    const std::uint32_t* c = col + (n > 0 ? f[0] - lo : 0);
    for (std::int32_t i = 0; i < n; ++i) out[i] = fold(c[2 * i], c[2 * i + 1]);
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t* p = col + (f[i] - lo);
    const std::uint32_t* end = col + (e[i] - lo);
    std::uint32_t acc = *p++;
    while (p < end) acc = fold(acc, *p++);
    out[i] = acc;
  }
}

// The same for HALFTONE: the average of the blocks' channel sums (`sum`,
// three a column, over `rows` rows), in the nearest colour of `depth`.
void AverageColumns(std::uint32_t* out, const std::uint32_t* sum, const std::int32_t* f, const std::int32_t* e,
                    std::int32_t n, std::int32_t lo, std::int32_t rows, int depth) {
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t red = 0, green = 0, blue = 0;
    for (std::int32_t k = f[i] - lo; k < e[i] - lo; ++k) {
      red += sum[3 * k];
      green += sum[3 * k + 1];
      blue += sum[3 * k + 2];
    }
    const auto count = static_cast<std::uint32_t>(rows * (e[i] - f[i]));
    out[i] = NearestPixel(depth, ((red / count) << 16) | ((green / count) << 8) | (blue / count));
  }
}

// A stretched or mirrored transfer from another surface: each destination
// pixel reads the source pixel its offset scales to, or combines the block
// up to the next one's as the stretch mode says when shrinking.
void Stretched(gfx::Surface& s, const Region& area, const Transfer& t) {
  const gfx::Surface& ss = *t.src.surface;
  const Rect32& d = t.dst;
  const Rect32& sr = t.src.rect;
  const std::int64_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const std::int64_t dw = d.right - d.left, dh = d.bottom - d.top;
  const int mode = t.stretchMode;
  const bool combine = (mode == BLACKONWHITE || mode == WHITEONBLACK || mode == HALFTONE) && (sw > dw || sh > dh);
  SourceColours conv = ColoursOf(s, t);
  RowWriter writer = WriterOf(s, t);
  const bool copy = t.ink.solid && IsCopy(writer.op) && conv.Identity();
  const auto column = [&](std::int32_t sx) { return std::clamp(sr.left + sx, 0, ss.width - 1); };
  const auto line = [&](std::int32_t sy) { return std::clamp(sr.top + sy, 0, ss.height - 1); };
  // Over the area's columns: each one's first source offset, the end of its
  // block, and the source column it reads when not combining.
  const Rect32 b = area.Bounds();
  const auto width = static_cast<std::size_t>(b.right - b.left);
  std::vector<std::int32_t> from(width), to(width), at(width);
  std::int32_t lo = INT32_MAX, hi = INT32_MIN;
  std::int32_t even = 0;  // the blocks' one width when they lie side by side, else 0
  std::int32_t step = 0;  // the columns' one step when they run evenly forwards, else 0
  for (std::size_t i = 0; i < width; ++i) {
    const std::int64_t c = b.left + static_cast<std::int64_t>(i) - d.left;
    const std::int64_t u = t.mirrorX ? dw - 1 - c : c;
    from[i] = static_cast<std::int32_t>(u * sw / dw);
    to[i] = std::max(from[i] + 1, static_cast<std::int32_t>((u + 1) * sw / dw));
    at[i] = column(from[i]);
    lo = std::min(lo, from[i]);
    hi = std::max(hi, to[i]);
    const std::int32_t w = to[i] - from[i];
    if (i == 0) even = w;
    if (w != even || (i > 0 && from[i] != to[i - 1])) even = 0;
    if (i == 1) step = at[1] - at[0];
    if (i > 1 && at[i] - at[i - 1] != step) step = 0;
  }
  // When combining: a source row over the columns [lo, hi) the area reads,
  // and what the block's rows give in each of them.
  const auto span = combine ? static_cast<std::size_t>(hi - lo) : 0;
  std::vector<std::uint32_t> row(width), source(span), columns(span), sums(mode == HALFTONE ? span * 3 : 0);
  const Rect32* band = nullptr;
  std::int32_t bandLine = -1;
  ForRows(area, false, [&](std::int32_t y, const Rect32* first, const Rect32* last) {
    const std::int64_t v = t.mirrorY ? dh - 1 - (y - d.top) : y - d.top;
    const auto y0 = static_cast<std::int32_t>(v * sh / dh);
    const std::int32_t y1 = std::max(y0 + 1, static_cast<std::int32_t>((v + 1) * sh / dh));
    if (!combine) {
      // A copy of the row above when it read the same source row.
      if (copy && first == band && y0 == bandLine) {
        for (const Rect32* r = first; r != last; ++r) {
          std::memcpy(s.Row(y) + r->left, s.Row(y - 1) + r->left, static_cast<std::size_t>(r->right - r->left) * 4);
        }
        return;
      }
      band = first;
      bandLine = y0;
      const std::uint32_t* srow = ss.Row(line(y0));
      for (const Rect32* r = first; r != last; ++r) {
        const std::int32_t* cols = at.data() + (r->left - b.left);
        std::uint32_t* out = copy ? s.Row(y) + r->left : row.data() + (r->left - b.left);
        const std::int32_t n = r->right - r->left;
        if (step == 1) {
          std::memcpy(out, srow + cols[0], static_cast<std::size_t>(n) * sizeof *out);
        } else if (step == 2) {
          EveryOther(out, srow + cols[0], n);
        } else {
          Gather(out, srow, cols, n);
        }
        if (!copy) conv.Row(out, n);
      }
      if (!copy) writer.Write(y, first, last, row.data(), b.left);
      return;
    }
    // The block's source rows, converted once a row, taken in column by
    // column (AND and OR in any order), then each pixel's columns; rows
    // that need no conversion are read where they lie.
    std::uint32_t* const col = columns.data();
    std::uint32_t* const sum = sums.data();
    const std::int32_t* const f = from.data();
    const std::int32_t* const e = to.data();
    std::uint32_t* const out = row.data();
    const bool direct = sr.left + lo >= 0 && sr.left + hi <= ss.width && conv.Identity();
    const auto rowAt = [&](std::int32_t sy) { return ss.Row(line(sy)) + sr.left + lo; };
    const std::uint32_t* folded = col;
    if (mode != HALFTONE && direct) {
      if (y1 - y0 == 1) {
        folded = rowAt(y0);
      } else {
        (mode == BLACKONWHITE ? AndRows : OrRows)(col, rowAt(y0), rowAt(y0 + 1), span);
        for (std::int32_t sy = y0 + 2; sy < y1; ++sy) (mode == BLACKONWHITE ? AndRow : OrRow)(col, rowAt(sy), span);
      }
    } else {
      if (mode == HALFTONE) std::fill(sums.begin(), sums.end(), 0);
      for (std::int32_t sy = y0; sy < y1; ++sy) {
        const std::uint32_t* in = source.data();
        if (direct) {
          in = rowAt(sy);
        } else {
          const std::uint32_t* p = ss.Row(line(sy));
          for (std::size_t k = 0; k < span; ++k) source[k] = p[column(lo + static_cast<std::int32_t>(k))];
          conv.Row(source.data(), static_cast<std::int32_t>(span));
        }
        if (mode == HALFTONE) {
          for (std::size_t k = 0; k < span; ++k) {
            sum[3 * k] += (in[k] >> 16) & 0xFF;
            sum[3 * k + 1] += (in[k] >> 8) & 0xFF;
            sum[3 * k + 2] += in[k] & 0xFF;
          }
        } else if (sy == y0) {
          std::memcpy(col, in, span * sizeof *col);
        } else {
          (mode == BLACKONWHITE ? AndRow : OrRow)(col, in, span);
        }
      }
    }
    for (const Rect32* r = first; r != last; ++r) {
      const std::int32_t i = r->left - b.left, n = r->right - r->left;
      std::uint32_t* o = copy ? s.Row(y) + r->left : out + i;
      if (mode == BLACKONWHITE) {
        FoldColumns<true>(o, folded, f + i, e + i, n, lo, even);
      } else if (mode == WHITEONBLACK) {
        FoldColumns<false>(o, folded, f + i, e + i, n, lo, even);
      } else {
        AverageColumns(o, sum, f + i, e + i, n, lo, y1 - y0, s.bitsPixel);
      }
    }
    if (!copy) writer.Write(y, first, last, out, b.left);
  });
}

}  // namespace

void FastPaint(gfx::Surface& s, std::span<const Rect32> area, const Ink& ink, std::uint8_t code) {
  DeviceColour device{s.bitsPixel};
  if (ink.solid) {
    const WordOp op = WordOpOf(code, ink.color);
    if (op.x0 == 0) {
      const std::uint32_t v = device(op.m0);
      for (const Rect32& r : area) Fill(s, r, v);
      return;
    }
    for (const Rect32& r : area) {
      for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint32_t* d = s.Row(y) + r.left;
        const std::int32_t n = r.right - r.left;
        DestRow(d, n, op.x0, op.m0);
        ToDevice(d, n, device);
      }
    }
    return;
  }
  const std::array<WordOp, 64> ops = CellOps(ink, code);
  bool fills = !ink.anySkip;
  std::array<std::uint32_t, 64> fill{};
  for (std::size_t c = 0; c < 64; ++c) {
    fills = fills && ops[c].x0 == 0;
    fill[c] = device(ops[c].m0);
  }
  for (const Rect32& r : area) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = s.Row(y);
      const std::size_t base = static_cast<std::size_t>(((y - ink.oy) & 7) * 8);
      if (fills) {
        FillPatternRow(row + r.left, r.right - r.left, fill.data() + base, (r.left - ink.ox) & 7);
        continue;
      }
      for (std::int32_t x = r.left; x < r.right; ++x) {
        const std::size_t c = base + static_cast<std::size_t>((x - ink.ox) & 7);
        if (!ink.skip[c]) row[x] = device((row[x] & ops[c].x0) ^ ops[c].m0);
      }
    }
  }
}

bool FastTransfer(gfx::Surface& s, const Region& area, const Transfer& t) {
  const gfx::Surface& ss = *t.src.surface;
  const Rect32& sr = t.src.rect;
  if (t.src.drawn || ss.width <= 0 || ss.height <= 0) return false;
  const bool sameSize = sr.right - sr.left == t.dst.right - t.dst.left && sr.bottom - sr.top == t.dst.bottom - t.dst.top;
  const bool onSource = sr.left >= 0 && sr.top >= 0 && sr.right <= ss.width && sr.bottom <= ss.height;
  if (sameSize && !t.mirrorX && !t.mirrorY && onSource) {
    OneToOne(s, area, t);
    return true;
  }
  if (&ss == &s) return false;  // the general path copies the source first
  Stretched(s, area, t);
  return true;
}

void PaintMask(gfx::Surface& s, const Region& clip, std::int32_t x, std::int32_t y, const std::uint8_t* mask,
               std::int32_t w, std::int32_t h, std::int32_t pitch, std::uint32_t pixel) {
  DeviceColour device{s.bitsPixel};
  const std::uint32_t v = device(pixel);
  const Rect32 box = gfx::Intersect({x, y, x + w, y + h}, {0, 0, s.width, s.height});
  const bool filled = pitch == 0 && std::all_of(mask, mask + w, [](std::uint8_t m) { return m != 0; });
  for (const Rect32& r : clip.Rects()) {
    if (r.top >= box.bottom) break;
    const Rect32 part = gfx::Intersect(r, box);
    if (part.Empty()) continue;
    s.Touch(part);
    if (filled) {
      Fill(s, part, v);
      continue;
    }
    const std::uint8_t* m = mask + static_cast<std::ptrdiff_t>(part.top - y) * pitch + (part.left - x);
    MaskRows(s.Row(part.top) + part.left, static_cast<std::size_t>(s.width), m, pitch, part.bottom - part.top,
             part.right - part.left, v);
  }
}

void InvertDottedFrame(gfx::Surface& s, const Region& clip, const Rect32& f, std::int32_t phase) {
  constexpr WordOp op = WordOpOf(0x55, 0);  // DSTINVERT
  DeviceColour device{s.bitsPixel};
  // `n` pixels from `p`, `step` apart.
  const auto invert = [&](std::uint32_t* p, std::int32_t n, std::ptrdiff_t step) {
    for (; n > 0; --n, p += step) *p = device((*p & op.x0) ^ op.m0);
  };
  // Every other pixel from `from` to `end`, starting on the phase: how many.
  const auto dots = [&](std::int32_t& from, std::int32_t end, std::int32_t other) {
    if (((from + other) & 1) != phase) ++from;
    return from < end ? (end - from + 1) / 2 : 0;
  };
  // Pixels [x0, x1) of row y, and [y0, y1) of column x, under each
  // rectangle of the clip (which lies on the surface).
  const auto row = [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
    for (const Rect32& c : clip.Rects()) {
      if (c.top > y) break;
      if (y >= c.bottom) continue;
      std::int32_t x = std::max(x0, c.left);
      const std::int32_t n = dots(x, std::min(x1, c.right), y);
      if (n > 0) invert(s.Row(y) + x, n, 2);
    }
  };
  const auto column = [&](std::int32_t x, std::int32_t y0, std::int32_t y1) {
    for (const Rect32& c : clip.Rects()) {
      if (c.top >= y1) break;
      if (x < c.left || x >= c.right) continue;
      std::int32_t y = std::max(y0, c.top);
      const std::int32_t n = dots(y, std::min(y1, c.bottom), x);
      if (n > 0) invert(s.Row(y) + x, n, 2 * static_cast<std::ptrdiff_t>(s.width));
    }
  };
  row(f.top, f.left, f.right);
  if (f.bottom - 1 > f.top) row(f.bottom - 1, f.left, f.right);
  column(f.left, f.top + 1, f.bottom - 1);
  if (f.right - 1 > f.left) column(f.right - 1, f.top + 1, f.bottom - 1);
  s.Touch(gfx::Intersect(f, clip.Bounds()));
}

}  // namespace win::gdi
