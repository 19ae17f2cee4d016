// Text on a DC: metrics, extents, TextOut/ExtTextOut and tabbed text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gdi/font_object.h"
#include "gdi/text_internal.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/text.h"

namespace win::gdi {
namespace {

// A one-row mask of ink read again for every row (pitch 0): fills.
void FillBox(DC& dc, const gfx::Rect32& r, COLORREF color) {
  if (r.Empty()) return;
  const std::vector<std::uint8_t> ones(static_cast<std::size_t>(r.right - r.left), 1);
  dc.procs->mask(dc, r.left, r.top, ones.data(), r.right - r.left, r.bottom - r.top, 0, color);
}

// An extent: the advances and, past a simulated style's last glyph, the
// font's overhang.
std::int32_t Extent(std::int32_t advances, const PhysicalFont& font, int count) {
  return count > 0 ? advances + font.Metrics().tmOverhang : advances;
}

}  // namespace

std::shared_ptr<PhysicalFont> FontOfDC(DC& dc) {
  const LOGFONT* logical = LogFontOf(dc.s.font);
  // A device that draws text itself takes outline fonts only.
  const bool outlines = dc.procs->textRun != nullptr;
  RealizedFont& kept = dc.realized;
  if (logical && kept.font && kept.handle == dc.s.font && kept.epoch == RealizedEpoch() &&
      kept.outlines == outlines && kept.windowExt == dc.s.windowExt && kept.viewportExt == dc.s.viewportExt) {
    return kept.font;
  }
  LOGFONT lf = logical ? *logical : *LogFontOf(GetStockObject(SYSTEM_FONT));
  if (lf.lfHeight) {
    const std::int32_t h = DeviceLengthY(dc, std::abs(lf.lfHeight));
    lf.lfHeight = Clamp16(lf.lfHeight < 0 ? -std::max(1, h) : std::max(1, h));
  }
  if (lf.lfWidth) lf.lfWidth = Clamp16(std::max(1, DeviceLengthX(dc, std::abs(lf.lfWidth))));
  std::shared_ptr<PhysicalFont> font = Realize(lf, outlines);
  // Only a live font object is kept by its handle: a deleted one moves the
  // epoch on.
  if (logical) kept = {font, dc.s.font, dc.s.windowExt, dc.s.viewportExt, outlines, RealizedEpoch()};
  return font;
}

std::pmr::vector<std::int32_t> Advances(const DC& dc, PhysicalFont& font, const char* text, int count,
                                        const std::int16_t* dx, std::pmr::memory_resource* mem) {
  std::pmr::vector<std::int32_t> adv(static_cast<std::size_t>(std::max(0, count)), mem);
  const std::int32_t extra = dc.s.charExtra ? DeviceLengthX(dc, dc.s.charExtra) : 0;
  const BYTE breakChar = font.Metrics().tmBreakChar;
  const std::int32_t breakExtra = dc.s.breakExtra ? DeviceLengthX(dc, dc.s.breakExtra) : 0;
  const int breaks = dc.s.breakCount;
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (dx) {
      adv[i] = dx[i] < 0 ? -DeviceLengthX(dc, -dx[i]) : DeviceLengthX(dc, dx[i]);
      continue;
    }
    adv[i] = font.Width(c) + extra;
    if (breaks > 0 && c == breakChar && seen < breaks) {
      adv[i] += breakExtra / breaks + (seen < breakExtra % breaks ? 1 : 0);
      ++seen;
    }
  }
  return adv;
}

void PaintRun(DC& dc, const TextRun& run) {
  if (dc.procs->textRun) {
    dc.procs->textRun(dc, run);
    return;
  }
  if (!dc.procs->mask) return;
  for (const auto& [r, color] : run.fills) FillBox(dc, r, color);
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    const Glyph& g = run.font->GlyphOf(run.codes[i]);
    if (g.width == 0 || g.rows == 0) continue;
    gfx::Rect32 box{run.pens[i].x + g.left, run.pens[i].y - g.top, run.pens[i].x + g.left + g.width,
                    run.pens[i].y - g.top + g.rows};
    gfx::Rect32 part = run.clipped ? gfx::Intersect(box, run.clip) : box;
    if (part.Empty()) continue;
    const std::uint8_t* start =
        g.mask.data() + static_cast<std::size_t>(part.top - box.top) * g.width + (part.left - box.left);
    dc.procs->mask(dc, part.left, part.top, start, part.right - part.left, part.bottom - part.top, g.width,
                   run.color);
  }
  for (const gfx::Rect32& bar : run.bars) {
    FillBox(dc, run.clipped ? gfx::Intersect(bar, run.clip) : bar, run.color);
  }
}

// The run of a text output whose baseline starts at `origin` (device).
TextRun LayOut(DC& dc, PhysicalFont& font, Point32 origin, const char* text,
               int count, std::span<const std::int32_t> adv, std::pmr::memory_resource* mem) {
  const auto n = static_cast<std::size_t>(std::max(0, count));
  TextRun run(text, n, mem);
  run.font = &font;
  run.color = dc.s.textColor;
  std::int64_t along = 0;
  if (font.Escapement() == 0) {
    // Level: each pen the sum of the advances before it along the baseline.
    for (std::size_t i = 0; i < n; ++i) {
      run.pens[i] = {origin.x + static_cast<std::int32_t>(along), origin.y};
      along += adv[i];
    }
  } else {
    const double a = font.Escapement() * M_PI / 1800.0;
    const double ux = std::cos(a), uy = -std::sin(a);
    for (std::size_t i = 0; i < n; ++i) {
      const auto d = static_cast<double>(along);
      run.pens[i] = {origin.x + static_cast<std::int32_t>(std::lround(d * ux)),
                     origin.y + static_cast<std::int32_t>(std::lround(d * uy))};
      along += adv[i];
    }
  }
  const auto width = static_cast<std::int32_t>(along);
  // Boxes along the baseline: from `top` to `bottom` (y down, 0 = baseline)
  // over the run's length, turned with the escapement; a box off the axes
  // is left out.
  const auto box = [&](std::int32_t top, std::int32_t bottom, gfx::Rect32* out) {
    const int quarter = font.Escapement() % 900 == 0 ? font.Escapement() / 900 : -1;
    const std::int32_t x = origin.x, y = origin.y;
    switch (quarter) {
      case 0: *out = {x, y + top, x + width, y + bottom}; return true;
      case 1: *out = {x + top, y - width, x + bottom, y}; return true;
      case 2: *out = {x - width, y - bottom, x, y - top}; return true;
      case 3: *out = {x - bottom, y, x - top, y + width}; return true;
      default: return false;
    }
  };
  const TEXTMETRIC& tm = font.Metrics();
  gfx::Rect32 r;
  if (dc.s.bkMode == 2 /* OPAQUE */ && box(-tm.tmAscent, tm.tmDescent, &r)) {
    run.fills.push_back({r, dc.s.bkColor});
  }
  if (tm.tmUnderlined && box(font.UnderlineTop(), font.UnderlineTop() + font.UnderlineSize(), &r)) {
    run.bars.push_back(r);
  }
  if (tm.tmStruckOut && box(font.StrikeTop(), font.StrikeTop() + font.StrikeSize(), &r)) {
    run.bars.push_back(r);
  }
  return run;
}

std::int32_t Sum(std::span<const std::int32_t> v) {
  std::int32_t s = 0;
  for (std::int32_t x : v) s += x;
  return s;
}

BOOL TextOutAt(DC& dc, std::int32_t x, std::int32_t y, UINT options, const RECT* rect, const char* text,
               int count, const std::int16_t* dx, std::int32_t* advanced) {
  auto font = FontOfDC(dc);
  if (!font) return FALSE;
  ShortTextStore store;
  const std::pmr::vector<std::int32_t> adv = Advances(dc, *font, text, count, dx, &store);
  const std::int32_t width = Sum(adv);
  const UINT align = dc.s.textAlign;
  const bool updateCP = (align & TA_UPDATECP) != 0;
  Point32 ref = updateCP ? ToDevice(dc, dc.s.pos.x, dc.s.pos.y) : ToDevice(dc, x, y);
  // Alignment: along the baseline (left, centre, right) and across it
  // (top, baseline, bottom).
  std::int32_t along = 0;
  if ((align & TA_CENTER) == TA_CENTER) {
    along = -width / 2;
  } else if (align & TA_RIGHT) {
    along = -width;
  }
  const TEXTMETRIC& tm = font->Metrics();
  std::int32_t across = tm.tmAscent;  // TA_TOP
  if ((align & TA_BASELINE) == TA_BASELINE) {
    across = 0;
  } else if (align & TA_BOTTOM) {
    across = -tm.tmDescent;
  }
  const double a = font->Escapement() * M_PI / 1800.0;
  const Point32 origin{ref.x + static_cast<std::int32_t>(std::lround(along * std::cos(a) + across * std::sin(a))),
                       ref.y + static_cast<std::int32_t>(std::lround(-along * std::sin(a) + across * std::cos(a)))};
  TextRun run = LayOut(dc, *font, origin, text, count, adv, &store);
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    const gfx::Rect32 r = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    if (options & ETO_OPAQUE) run.fills.insert(run.fills.begin(), {r, dc.s.bkColor});
    if (options & ETO_CLIPPED) {
      run.clipped = true;
      run.clip = r;
      for (auto& f : run.fills) f.first = gfx::Intersect(f.first, r);
    }
  }
  PaintRun(dc, run);
  if (updateCP) {
    const std::int32_t moved = LogicalX(dc, width);
    // Left-aligned runs move the position past them, right-aligned ones
    // before them; a centred run leaves it.
    const bool centred = (align & TA_CENTER) == TA_CENTER;
    if (!centred) dc.s.pos.x += align & TA_RIGHT ? -moved : moved;
  }
  if (advanced) *advanced = width;
  return TRUE;
}

std::int32_t TextWidth(const DC& dc, PhysicalFont& font, const char* text, int count) {
  ShortTextStore store;
  return Sum(Advances(dc, font, text, count, nullptr, &store));
}

// Where the next tab stop after `x` (device, from the tab origin) lies.
std::int32_t NextTab(const DC& dc, const PhysicalFont& font, std::int32_t x, int tabs,
                     const std::int16_t* stops) {
  if (tabs <= 1 || !stops) {
    std::int32_t step = tabs == 1 && stops && stops[0] > 0 ? DeviceLengthX(dc, stops[0])
                                                             : 8 * font.Metrics().tmAveCharWidth;
    step = std::max<std::int32_t>(1, step);
    return (x / step + 1) * step;
  }
  for (int i = 0; i < tabs; ++i) {
    const std::int32_t stop = DeviceLengthX(dc, stops[i]);
    if (stop > x) return stop;
  }
  return x + font.Width(' ');  // past the last stop a tab is a space
}

std::int32_t TabbedWidth(const DC& dc, PhysicalFont& font, const char* text, int count, int tabs,
                         const std::int16_t* stops, std::int32_t start) {
  std::int32_t x = start;
  int i = 0;
  while (i < count) {
    int j = i;
    while (j < count && text[j] != '\t') ++j;
    x += TextWidth(dc, font, text + i, j - i);
    if (j < count) x = NextTab(dc, font, x, tabs, stops);
    i = j + 1;
  }
  return x - start;
}

}  // namespace win::gdi

namespace win {

using gdi::DC;
using gdi::DCOf;

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  DC* dc = DCOf(hdc);
  if (!dc || !tm) return FALSE;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return FALSE;
  *tm = font->Metrics();
  // The record is packed: its fields are read and written by value.
  const auto y = [&](std::int16_t v) { return gdi::Clamp16(gdi::LogicalY(*dc, v)); };
  const auto x = [&](std::int16_t v) { return gdi::Clamp16(gdi::LogicalX(*dc, v)); };
  tm->tmHeight = y(tm->tmHeight);
  tm->tmAscent = y(tm->tmAscent);
  tm->tmDescent = y(tm->tmDescent);
  tm->tmInternalLeading = y(tm->tmInternalLeading);
  tm->tmExternalLeading = y(tm->tmExternalLeading);
  tm->tmAveCharWidth = x(tm->tmAveCharWidth);
  tm->tmMaxCharWidth = x(tm->tmMaxCharWidth);
  tm->tmOverhang = x(tm->tmOverhang);
  return TRUE;
}

int GetTextFace(HDC hdc, int count, LPSTR face) {
  DC* dc = DCOf(hdc);
  if (!dc) return 0;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return 0;
  const std::string& name = font->FaceOf().name;
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  const int n = std::min<int>(count - 1, static_cast<int>(name.size()));
  std::memcpy(face, name.data(), n);
  face[n] = 0;
  return n;
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
  DC* dc = DCOf(hdc);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return FALSE;
  const std::int32_t width = gdi::Extent(gdi::TextWidth(*dc, *font, text, count), *font, count);
  size->cx = gdi::Clamp16(gdi::LogicalX(*dc, width));
  size->cy = gdi::Clamp16(gdi::LogicalY(*dc, font->Metrics().tmHeight));
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size) {
  return GetTextExtentPoint(dc, text, count, size);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
  SIZE s{};
  if (!GetTextExtentPoint(dc, text, count, &s)) return 0;
  return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, std::int16_t* widths) {
  DC* dc = DCOf(hdc);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    widths[c - first] = gdi::Clamp16(gdi::LogicalX(*dc, font->Width(static_cast<std::uint8_t>(c))));
  }
  return TRUE;
}

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int tabs, const std::int16_t* stops) {
  DC* dc = DCOf(hdc);
  if (!dc || count < 0 || (count && !text)) return 0;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return 0;
  const std::int32_t w = gdi::Extent(gdi::TabbedWidth(*dc, *font, text, count, tabs, stops, 0), *font, count);
  return MAKELONG(static_cast<WORD>(gdi::LogicalX(*dc, w)),
                  static_cast<WORD>(gdi::LogicalY(*dc, font->Metrics().tmHeight)));
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const std::int16_t* dx) {
  DC* dc = DCOf(hdc);
  if (!dc || (count && !text)) return FALSE;
  if (gdi::RecordedText(*dc, x, y, options, rect, text, static_cast<int>(count), dx, false)) return TRUE;
  return gdi::TextOutAt(*dc, x, y, options, rect, text, static_cast<int>(count), dx, nullptr);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  DC* dc = DCOf(hdc);
  if (!dc || count < 0 || (count && !text)) return FALSE;
  if (gdi::RecordedText(*dc, x, y, 0, nullptr, text, count, nullptr, true)) return TRUE;
  return gdi::TextOutAt(*dc, x, y, 0, nullptr, text, count, nullptr, nullptr);
}

BOOL TextCells(HDC hdc, const int* lefts, int y, LPCSTR text, int count) {
  DC* dc = DCOf(hdc);
  if (!dc || count < 0 || (count && (!text || !lefts))) return FALSE;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return FALSE;
  // Drawn alone, each character fills its cell (its advance) in opaque mode
  // and then inks its glyph; a later cell's fill would cover what an earlier
  // glyph put beyond its own cell. Where every glyph stays inside its cell
  // and the cells follow each other, one run (fills, then glyphs) leaves
  // the same pixels. Runs are taken only where a lone character's advance
  // is the run's: no justification, no rotation, left and top alignment.
  const bool runs = dc->procs == &gdi::RasterDevice() && dc->s.textAlign == 0 && !dc->s.breakExtra &&
                    font->Escapement() == 0;
  const std::int32_t extra = dc->s.charExtra ? gdi::DeviceLengthX(*dc, dc->s.charExtra) : 0;
  const auto inCell = [&](int i, std::int32_t* advance) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    *advance = font->Width(c) + extra;
    const gdi::Glyph& g = font->GlyphOf(c);
    return g.width == 0 || g.rows == 0 || (g.left >= 0 && g.left + g.width <= *advance);
  };
  for (int i = 0; i < count;) {
    int j = i + 1;
    std::int32_t advance = 0;
    if (runs && inCell(i, &advance)) {
      std::int32_t next = gdi::ToDevice(*dc, lefts[i], y).x + advance;
      while (j < count && gdi::ToDevice(*dc, lefts[j], y).x == next && inCell(j, &advance)) {
        next += advance;
        ++j;
      }
    }
    if (!gdi::RecordedText(*dc, lefts[i], y, 0, nullptr, text + i, j - i, nullptr, true))
      gdi::TextOutAt(*dc, lefts[i], y, 0, nullptr, text + i, j - i, nullptr, nullptr);
    i = j;
  }
  return TRUE;
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabs, const std::int16_t* stops,
                   int tabOrigin) {
  DC* dc = DCOf(hdc);
  if (!dc || count < 0 || (count && !text)) return 0;
  auto font = gdi::FontOfDC(*dc);
  if (!font) return 0;
  // Each piece between tabs is drawn at its place; positions run in device
  // units from the tab origin.
  const std::int32_t origin = gdi::ToDevice(*dc, tabOrigin, y).x;
  const gdi::Point32 start = gdi::ToDevice(*dc, x, y);
  std::int32_t pos = start.x - origin;
  int i = 0;
  while (i <= count) {
    int j = i;
    while (j < count && text[j] != '\t') ++j;
    const gdi::Point32 at = gdi::ToLogical(*dc, origin + pos, start.y);
    std::int32_t advanced = 0;
    if (j > i) gdi::TextOutAt(*dc, at.x, y, 0, nullptr, text + i, j - i, nullptr, &advanced);
    pos += advanced;
    if (j >= count) break;
    pos = gdi::NextTab(*dc, *font, pos, tabs, stops);
    i = j + 1;
  }
  const std::int32_t width = gdi::Extent(pos - (start.x - origin), *font, count);
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(gdi::LogicalX(*dc, width)),
                                    static_cast<WORD>(gdi::LogicalY(*dc, font->Metrics().tmHeight))));
}

}  // namespace win
