// DrawText and GrayString: formatted text in a rectangle, grayed text.
//
// DrawText lays lines out in device units: lines end at CR, LF or CR LF
// (DT_SINGLELINE keeps one line), DT_WORDBREAK breaks between words where a
// line would pass the rectangle's width (a word wider than the rectangle
// stands alone on its line), tabs expand with DT_EXPANDTABS every 8 average
// characters or as DT_TABSTOP's high byte says, '&' underlines the next
// character ("&&" is one '&') unless DT_NOPREFIX. Lines are aligned left,
// centred or right; one line is placed at the top, the middle or the bottom.
#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "gdi/gdi_objects.h"
#include "gdi/text_internal.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/text.h"

namespace win::gdi {
namespace {

// A line of the text: its characters, from `start` in the call's
// characters (the caller's text itself, or a copy with the prefixes taken
// out), the prefixed one and its width.
struct Line {
  std::size_t start = 0;
  std::size_t size = 0;
  int underline = -1;   // the index of the prefixed character
  std::int32_t width = 0;
};

struct Lines {
  const char* chars;
  std::pmr::vector<Line> list;
};

struct Layout {
  DC& dc;
  PhysicalFont& font;
  UINT flags;
  std::int32_t tab;    // device units; 0: tabs are characters
  std::int32_t extra;  // the DC's character extra, device units

  // Where the pen goes from `x` past character `c`.
  std::int32_t Next(std::int32_t x, char c) const {
    if (c == '\t' && tab > 0) return (x / tab + 1) * tab;
    return x + font.Width(static_cast<std::uint8_t>(c)) + extra;
  }
  // Where the pen goes from `x` past `n` characters, tabs expanded.
  std::int32_t Width(const char* s, std::size_t n, std::int32_t x = 0) const {
    for (std::size_t i = 0; i < n; ++i) x = Next(x, s[i]);
    return x;
  }
};

// Whether the breaker would keep the text whole, as one line of the
// caller's characters: no prefix to take out, no line to end or break.
bool Straight(const char* text, int count, UINT flags) {
  const bool single = flags & DT_SINGLELINE;
  if (!single && (flags & DT_WORDBREAK)) return false;
  const bool prefix = !(flags & DT_NOPREFIX);
  for (int i = 0; i < count; ++i) {
    const char c = text[i];
    if ((prefix && c == '&') || (!single && (c == '\r' || c == '\n'))) return false;
  }
  return true;
}

Lines OneLine(const Layout& lay, const char* text, int count, std::pmr::memory_resource* store) {
  const auto n = static_cast<std::size_t>(count);
  Lines lines{text, std::pmr::vector<Line>(store)};
  lines.list.push_back({0, n, -1, lay.Width(text, n)});
  return lines;
}

// The lines of a text: prefixes resolved, hard breaks and word breaks. The
// characters kept are copied once into a buffer from `store`.
Lines BreakLines(const Layout& lay, const char* text, int count, std::int32_t maxWidth,
                 std::pmr::memory_resource* store) {
  char* chars = static_cast<char*>(store->allocate(static_cast<std::size_t>(std::max(1, count)), 1));
  Lines lines{chars, std::pmr::vector<Line>(1, store)};
  const bool single = lay.flags & DT_SINGLELINE;
  const bool prefix = !(lay.flags & DT_NOPREFIX);
  const bool wrap = (lay.flags & DT_WORDBREAK) && !single;
  std::size_t end = 0;        // characters kept so far
  std::size_t wordStart = 0;  // in the current line
  std::int32_t width = 0;     // of the current line, kept as it grows
  for (int i = 0; i < count; ++i) {
    char c = text[i];
    Line* line = &lines.list.back();
    if (!single && (c == '\r' || c == '\n')) {
      if (c == '\r' && i + 1 < count && text[i + 1] == '\n') ++i;
      lines.list.push_back({end});
      wordStart = 0;
      width = 0;
      continue;
    }
    if (prefix && c == '&') {
      if (i + 1 < count && text[i + 1] == '&') {
        ++i;
      } else {
        if (i + 1 < count) line->underline = static_cast<int>(line->size);
        continue;
      }
    }
    chars[end++] = c;
    ++line->size;
    width = lay.Next(width, c);
    if (!wrap) continue;
    if (c == ' ' || c == '\t') {
      wordStart = line->size;
      continue;
    }
    if (width <= maxWidth || wordStart == 0) continue;
    // The word that passes the edge goes to a new line; the blanks before
    // it are dropped.
    Line next{line->start + wordStart, line->size - wordStart};
    if (line->underline >= static_cast<int>(wordStart)) {
      next.underline = line->underline - static_cast<int>(wordStart);
      line->underline = -1;
    }
    std::size_t keep = wordStart;
    while (keep > 0 && (chars[line->start + keep - 1] == ' ' || chars[line->start + keep - 1] == '\t')) --keep;
    line->size = keep;
    width = lay.Width(chars + next.start, next.size);
    lines.list.push_back(next);
    wordStart = 0;
  }
  for (Line& l : lines.list) l.width = lay.Width(chars + l.start, l.size);
  return lines;
}

// One line at `topLeft` (device): the pieces between expanded tabs, each at
// its place, then the prefixed character's underline. Advances and runs
// take their arrays from `store`.
void DrawLine(DC& dc, const Layout& lay, const std::shared_ptr<PhysicalFont>& font, const char* text,
              const Line& line, Point32 topLeft, const gfx::Rect32* clip, std::pmr::memory_resource* store) {
  const char* s = text + line.start;
  const std::size_t n = line.size;
  const std::int32_t baseline = topLeft.y + font->Metrics().tmAscent;
  std::int32_t x = 0;  // the pen, from the line's left
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && !(s[j] == '\t' && lay.tab > 0)) ++j;
    if (j > i && dc.type == DCType::metafile) {
      // A metafile takes each piece as a text output at its place (its
      // mapping is one unit a pixel).
      const RECT r = clip ? gfx::ToRECT(*clip) : RECT{};
      RecordedText(dc, topLeft.x + x, topLeft.y, clip ? ETO_CLIPPED : 0, clip ? &r : nullptr, s + i,
                   static_cast<int>(j - i), nullptr, false);
    } else if (j > i) {
      const int count = static_cast<int>(j - i);
      const std::pmr::vector<std::int32_t> adv = Advances(dc, *font, s + i, count, nullptr, store);
      TextRun run = LayOut(dc, *font, {topLeft.x + x, baseline}, s + i, count, adv, store);
      if (clip) {
        run.clipped = true;
        run.clip = *clip;
        for (auto& f : run.fills) f.first = gfx::Intersect(f.first, *clip);
      }
      PaintRun(dc, run);
    }
    if (j < n) x = lay.Next(lay.Width(s + i, j - i, x), s[j]);
    i = j + 1;
  }
  if (line.underline >= 0 && line.underline < static_cast<int>(n)) {
    const auto u = static_cast<std::size_t>(line.underline);
    const std::int32_t left = topLeft.x + lay.Width(s, u);
    const std::int32_t right = topLeft.x + lay.Width(s, u + 1);
    TextRun bar;
    bar.font = font.get();
    bar.color = dc.s.textColor;
    const std::int32_t top = baseline + font->UnderlineTop();
    bar.bars.push_back({left, top, right, top + font->UnderlineSize()});
    if (clip) {
      bar.clipped = true;
      bar.clip = *clip;
    }
    PaintRun(dc, bar);
  }
}

}  // namespace
}  // namespace win::gdi

namespace win {

using gdi::DC;

namespace {

// DrawText; `placed`, when given, takes the rectangle its lines were drawn
// in (logical), as DT_CALCRECT measures it, where the format put it. A text
// the breaker would keep whole is drawn from the caller's characters,
// unless `broken` asks for the breaker anyway.
int DrawLines(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format, RECT* placed, bool broken) {
  DC* dc = gdi::DCOf(hdc);
  if (!dc || !rect || (count != 0 && !text)) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  auto font = gdi::FontOfDC(*dc);
  if (!font) return 0;
  // With DT_TABSTOP the high byte is the tab width, not flags.
  const UINT flags = format & DT_TABSTOP ? format & 0xFF : format;
  const int tabChars = format & DT_TABSTOP ? (format >> 8) & 0xFF : 8;
  const TEXTMETRIC& tm = font->Metrics();
  gdi::Layout lay{*dc, *font, flags, flags & DT_EXPANDTABS ? tabChars * tm.tmAveCharWidth : 0,
                  dc->s.charExtra ? gdi::DeviceLengthX(*dc, dc->s.charExtra) : 0};

  const gfx::Rect32 box = gdi::ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  // One buffer for the whole call: the lines, the characters kept, each
  // piece's advances and run; a long text spills to the heap.
  gdi::ShortTextStore store;
  const gdi::Lines lines = !broken && gdi::Straight(text, count, flags)
                               ? gdi::OneLine(lay, text, count, &store)
                               : gdi::BreakLines(lay, text, count, box.right - box.left, &store);
  const std::int32_t lineHeight = tm.tmHeight + (flags & DT_EXTERNALLEADING ? tm.tmExternalLeading : 0);
  const std::int32_t height = lineHeight * static_cast<std::int32_t>(lines.list.size());

  if (flags & DT_CALCRECT) {
    std::int32_t widest = 0;
    for (const gdi::Line& l : lines.list) widest = std::max(widest, l.width);
    const gdi::Point32 corner = gdi::ToLogical(*dc, box.left + widest, box.top + height);
    const gdi::Point32 origin = gdi::ToLogical(*dc, box.left, box.top);
    rect->right = gdi::Clamp16(rect->left + (corner.x - origin.x));
    rect->bottom = gdi::Clamp16(rect->top + (corner.y - origin.y));
    return gdi::LogicalY(*dc, height);
  }

  std::int32_t top = box.top;
  if (flags & DT_SINGLELINE) {
    if (flags & DT_BOTTOM) {
      top = box.bottom - lineHeight;
    } else if (flags & DT_VCENTER) {
      top = box.top + (box.bottom - box.top - lineHeight) / 2;
    }
  }
  const gfx::Rect32* clip = flags & DT_NOCLIP ? nullptr : &box;
  gfx::Rect32 drawn{box.right, top, box.left, top + height};
  for (const gdi::Line& l : lines.list) {
    std::int32_t left = box.left;
    if (flags & DT_CENTER) {
      left = box.left + (box.right - box.left - l.width) / 2;
    } else if (flags & DT_RIGHT) {
      left = box.right - l.width;
    }
    drawn.left = std::min(drawn.left, left);
    drawn.right = std::max(drawn.right, left + l.width);
    gdi::DrawLine(*dc, lay, font, lines.chars, l, {left, top}, clip, &store);
    top += lineHeight;
  }
  if (placed) {
    const gdi::Point32 from = gdi::ToLogical(*dc, drawn.left, drawn.top);
    const gdi::Point32 to = gdi::ToLogical(*dc, drawn.right, drawn.bottom);
    *placed = {gdi::Clamp16(from.x), gdi::Clamp16(from.y), gdi::Clamp16(to.x), gdi::Clamp16(to.y)};
  }
  return gdi::LogicalY(*dc, height);
}

}  // namespace

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
  return DrawLines(hdc, text, count, rect, format, nullptr, false);
}

int DrawTextPlaced(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format, RECT* placed) {
  if (!placed || (format & DT_CALCRECT)) return 0;
  return DrawLines(hdc, text, count, rect, format, placed, false);
}

int gdi::DrawTextBroken(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format, RECT* placed) {
  return DrawLines(hdc, text, count, rect, format, placed, true);
}

BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int cx,
                int cy) {
  DC* dc = gdi::DCOf(hdc);
  if (!dc) return FALSE;
  const char* text = reinterpret_cast<const char*>(data);
  if (!proc && !text) return FALSE;
  if (!proc && count <= 0) count = static_cast<int>(std::strlen(text));
  if (cx == 0 || cy == 0) {
    if (!text || proc) return FALSE;
    const DWORD ext = GetTextExtent(hdc, text, count);
    if (cx == 0) cx = LOWORD(ext);
    if (cy == 0) cy = HIWORD(ext);
  }
  // The output is drawn black on white in a monochrome bitmap of its size,
  // with the DC's font.
  const HDC mem = CreateCompatibleDC(hdc);
  const HBITMAP bits = CreateBitmap(cx, cy, 1, 1, nullptr);
  if (!mem || !bits) {
    if (mem) DeleteDC(mem);
    if (bits) DeleteObject(bits);
    return FALSE;
  }
  const HGDIOBJ oldBitmap = SelectObject(mem, bits);
  const HGDIOBJ oldFont = SelectObject(mem, dc->s.font);
  PatBlt(mem, 0, 0, cx, cy, 0x00FF0062);  // WHITENESS
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  const BOOL drawn = proc ? proc(mem, data, count) : TextOut(mem, 0, 0, text, count);
  if (drawn) {
    // Every other pixel of the ink, in a checkerboard, in the brush's colour.
    const gfx::Surface& s = gdi::BitmapOf(bits)->surface;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(cx) * cy, 0);
    for (int j = 0; j < cy; ++j) {
      for (int i = 0; i < cx; ++i) {
        if ((s.Row(j)[i] & 0xFFFFFF) == 0 && ((i + j) & 1) == 0) mask[static_cast<std::size_t>(j) * cx + i] = 1;
      }
    }
    const gdi::Brush* b = gdi::BrushOf(brush);
    const COLORREF color = b ? b->color : dc->s.textColor;
    const gdi::Point32 at = gdi::ToDevice(*dc, x, y);
    if (dc->procs->mask) dc->procs->mask(*dc, at.x, at.y, mask.data(), cx, cy, cx, color);
  }
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteDC(mem);
  DeleteObject(bits);
  return drawn ? TRUE : FALSE;
}

}  // namespace win
