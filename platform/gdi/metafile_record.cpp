// The metafile DC: GDI calls recorded as metafile records.
//
// Attribute and mapping calls are written as they are given and leave the
// DC as it is, so that its mapping stays one unit a pixel and the device
// procedures receive the calls' own coordinates; the current position and
// the selected objects are kept by the DC as well, so that a line from the
// current position and a fill with the selected brush are known for what
// they are. An object is written as its creation the first time it is
// selected, in the first free slot; DeleteObject of a recorded object is
// not seen by the metafile, so its slot stays taken, as a player expects.
#include <cstring>
#include <map>

#include "gdi/font_object.h"
#include "gdi/gdi_objects.h"
#include "gdi/metafile_format.h"
#include "gdi/metafile_internal.h"
#include "gdi/text_internal.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/text.h"

namespace win::gdi {
namespace {

struct Recorder {
  mf::Writer writer;
  std::string file;
  std::map<HGDIOBJ, int> slots;  // recorded objects
  HGDIOBJ brush = 0;             // the brush selected as the records see it
};

Recorder& R(DC& dc) { return *static_cast<Recorder*>(dc.device); }

WORD W(std::int32_t v) { return static_cast<WORD>(v & 0xFFFF); }

void Add(DC& dc, WORD function, std::vector<WORD> params) { R(dc).writer.Add(function, params); }

// The slot of an object, written as its creation the first time; -1 for
// an object the metafile cannot carry.
int SlotOf(DC& dc, HGDIOBJ object) {
  Recorder& r = R(dc);
  if (auto it = r.slots.find(object); it != r.slots.end()) return it->second;
  std::vector<WORD> p;
  WORD function = 0;
  if (const Pen* pen = PenOf(object)) {
    function = META_CREATEPENINDIRECT;
    p = {W(pen->style), W(pen->width), 0};
    mf::PutDword(p, pen->color);
  } else if (const Brush* brush = BrushOf(object); brush && brush->style != BS_PATTERN) {
    function = META_CREATEBRUSHINDIRECT;
    p = {W(brush->style)};
    mf::PutDword(p, brush->color);
    p.push_back(W(brush->hatch));
  } else if (const LOGFONT* lf = LogFontOf(object)) {
    function = META_CREATEFONTINDIRECT;
    const auto* words = reinterpret_cast<const std::uint8_t*>(lf);
    for (std::size_t i = 0; i < sizeof(LOGFONT); i += 2) p.push_back(static_cast<WORD>(words[i] | (words[i + 1] << 8)));
  } else {
    return -1;
  }
  const int slot = r.writer.NewSlot();
  r.writer.Add(function, p);
  r.slots[object] = slot;
  return slot;
}

void Select(DC& dc, HGDIOBJ object) {
  const int slot = SlotOf(dc, object);
  if (slot < 0) return;
  Add(dc, META_SELECTOBJECT, {W(slot)});
  if (handles::KindOf(object) == handles::Kind::brush) R(dc).brush = object;
}

bool DoStateCall(DC& dc, gdi::StateCall call, const std::int32_t* a, int n) {
  using S = gdi::StateCall;
  const auto arg = [&](int i) { return i < n ? a[i] : 0; };
  const auto pair = [&](WORD f) { Add(dc, f, {W(arg(1)), W(arg(0))}); };
  const auto one = [&](WORD f) { Add(dc, f, {W(arg(0))}); };
  const auto color = [&](WORD f) {
    std::vector<WORD> p;
    mf::PutDword(p, static_cast<DWORD>(arg(0)));
    Add(dc, f, p);
  };
  const auto rect = [&](WORD f) { Add(dc, f, {W(arg(3)), W(arg(2)), W(arg(1)), W(arg(0))}); };
  switch (call) {
    case S::setBkColor: color(META_SETBKCOLOR); return true;
    case S::setTextColor: color(META_SETTEXTCOLOR); return true;
    case S::setMapperFlags: color(META_SETMAPPERFLAGS); return true;
    case S::setBkMode: one(META_SETBKMODE); return true;
    case S::setMapMode: one(META_SETMAPMODE); return true;
    case S::setROP2: one(META_SETROP2); return true;
    case S::setRelAbs: one(META_SETRELABS); return true;
    case S::setPolyFillMode: one(META_SETPOLYFILLMODE); return true;
    case S::setStretchBltMode: one(META_SETSTRETCHBLTMODE); return true;
    case S::setTextCharExtra: one(META_SETTEXTCHAREXTRA); return true;
    case S::setTextAlign: one(META_SETTEXTALIGN); return true;
    case S::restoreDC: one(META_RESTOREDC); return true;
    case S::setTextJustification: pair(META_SETTEXTJUSTIFICATION); return true;
    case S::setWindowOrg: pair(META_SETWINDOWORG); return true;
    case S::setWindowExt: pair(META_SETWINDOWEXT); return true;
    case S::setViewportOrg: pair(META_SETVIEWPORTORG); return true;
    case S::setViewportExt: pair(META_SETVIEWPORTEXT); return true;
    case S::offsetWindowOrg: pair(META_OFFSETWINDOWORG); return true;
    case S::offsetViewportOrg: pair(META_OFFSETVIEWPORTORG); return true;
    case S::offsetClipRgn: pair(META_OFFSETCLIPRGN); return true;
    case S::scaleWindowExt:
      Add(dc, META_SCALEWINDOWEXT, {W(arg(3)), W(arg(2)), W(arg(1)), W(arg(0))});
      return true;
    case S::scaleViewportExt:
      Add(dc, META_SCALEVIEWPORTEXT, {W(arg(3)), W(arg(2)), W(arg(1)), W(arg(0))});
      return true;
    case S::excludeClipRect: rect(META_EXCLUDECLIPRECT); return true;
    case S::intersectClipRect: rect(META_INTERSECTCLIPRECT); return true;
    case S::saveDC: Add(dc, META_SAVEDC, {}); return true;
    case S::realizePalette: Add(dc, META_REALIZEPALETTE, {}); return true;
    // The DC keeps these too (see above).
    case S::moveTo: pair(META_MOVETO); return false;
    case S::selectObject:
      if (handles::KindOf(static_cast<HGDIOBJ>(arg(0))) == handles::Kind::region) return true;
      Select(dc, static_cast<HGDIOBJ>(arg(0)));
      return false;
    case S::selectClipRgn:
    case S::selectPalette:
      return true;  // regions and palettes are not recorded
  }
  return true;
}

void Box(DC& dc, WORD function, const gfx::Rect32& b, std::vector<WORD> before = {}) {
  before.insert(before.end(), {W(b.bottom), W(b.right), W(b.top), W(b.left)});
  Add(dc, function, before);
}

void DoRectangle(DC& dc, const gfx::Rect32& b) { Box(dc, META_RECTANGLE, b); }
void DoEllipse(DC& dc, const gfx::Rect32& b) { Box(dc, META_ELLIPSE, b); }
void DoRoundRect(DC& dc, const gfx::Rect32& b, std::int32_t w, std::int32_t h) {
  Box(dc, META_ROUNDRECT, b, {W(h), W(w)});
}
void DoArc(DC& dc, ArcKind kind, const gfx::Rect32& b, Point32 s, Point32 e) {
  const WORD f = kind == ArcKind::arc ? META_ARC : kind == ArcKind::chord ? META_CHORD : META_PIE;
  Box(dc, f, b, {W(e.y), W(e.x), W(s.y), W(s.x)});
}

void Points(std::vector<WORD>& p, const Point32* pts, int count) {
  for (int i = 0; i < count; ++i) p.insert(p.end(), {W(pts[i].x), W(pts[i].y)});
}

void DoPolygon(DC& dc, const Point32* pts, const int* counts, int polygons) {
  std::vector<WORD> p;
  if (polygons == 1) {
    p.push_back(W(counts[0]));
    Points(p, pts, counts[0]);
    Add(dc, META_POLYGON, p);
    return;
  }
  p.push_back(W(polygons));
  int total = 0;
  for (int i = 0; i < polygons; ++i) p.push_back(W(counts[i])), total += counts[i];
  Points(p, pts, total);
  Add(dc, META_POLYPOLYGON, p);
}

void DoPolyline(DC& dc, const Point32* pts, int count) {
  // A line from the current position is LineTo's.
  if (count == 2 && pts[0] == dc.s.pos) {
    Add(dc, META_LINETO, {W(pts[1].y), W(pts[1].x)});
    return;
  }
  std::vector<WORD> p{W(count)};
  Points(p, pts, count);
  Add(dc, META_POLYLINE, p);
}

void DoPatBlt(DC& dc, const gfx::Region& area, HBRUSH brush, DWORD rop) {
  const HGDIOBJ selected = R(dc).brush ? R(dc).brush : dc.s.brush;
  if (brush != selected) Select(dc, brush);
  for (const gfx::Rect32& r : area.Rects()) {
    std::vector<WORD> p;
    mf::PutDword(p, rop);
    p.insert(p.end(), {W(r.bottom - r.top), W(r.right - r.left), W(r.top), W(r.left)});
    Add(dc, META_PATBLT, p);
  }
  if (brush != selected) Select(dc, selected);
}

// A block transfer: the source's pixels as a 24-bit DIB in the record
// (META_DIBSTRETCHBLT); without a source, the pattern alone (META_PATBLT).
void DoBlit(DC& dc, const gfx::Rect32& dst, const BlitSource& src, DWORD rop) {
  const std::int32_t w = src.rect.right - src.rect.left, h = src.rect.bottom - src.rect.top;
  std::vector<WORD> p;
  mf::PutDword(p, rop);
  if (!src.surface || w <= 0 || h <= 0) {
    p.insert(p.end(), {W(dst.bottom - dst.top), W(dst.right - dst.left), W(dst.top), W(dst.left)});
    Add(dc, META_PATBLT, p);
    return;
  }
  p.insert(p.end(), {W(h), W(w), 0, 0, W(dst.bottom - dst.top), W(dst.right - dst.left), W(dst.top), W(dst.left)});
  const std::int32_t stride = ((w * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride) * h, 0);
  BITMAPINFOHEADER bih{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
  std::memcpy(dib.data(), &bih, sizeof bih);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint32_t* row = src.surface->Row(src.rect.top + y) + src.rect.left;
    std::uint8_t* out = dib.data() + sizeof bih + static_cast<std::size_t>(h - 1 - y) * stride;  // bottom-up
    for (std::int32_t x = 0; x < w; ++x) {
      out[3 * x] = static_cast<std::uint8_t>(row[x] & 0xFF);
      out[3 * x + 1] = static_cast<std::uint8_t>((row[x] >> 8) & 0xFF);
      out[3 * x + 2] = static_cast<std::uint8_t>((row[x] >> 16) & 0xFF);
    }
  }
  for (std::size_t i = 0; i < dib.size(); i += 2) p.push_back(static_cast<WORD>(dib[i] | (dib[i + 1] << 8)));
  Add(dc, META_DIBSTRETCHBLT, p);
}

COLORREF DoSetPixel(DC& dc, std::int32_t x, std::int32_t y, COLORREF color) {
  std::vector<WORD> p;
  mf::PutDword(p, color);
  p.insert(p.end(), {W(y), W(x)});
  Add(dc, META_SETPIXEL, p);
  return color;
}

BOOL DoFloodFill(DC& dc, std::int32_t x, std::int32_t y, COLORREF color, UINT) {
  std::vector<WORD> p;
  mf::PutDword(p, color);
  p.insert(p.end(), {W(y), W(x)});
  Add(dc, META_FLOODFILL, p);
  return TRUE;
}

int DoCaps(const DC&, int index) { return index == TECHNOLOGY ? DT_METAFILE : 0; }

void DoDestroy(DC& dc) {
  delete static_cast<Recorder*>(dc.device);
  dc.device = nullptr;
}

const DeviceProcs kMetaDevice = {
    .name = "METAFILE",
    .caps = DoCaps,
    .rectangle = DoRectangle,
    .roundRect = DoRoundRect,
    .ellipse = DoEllipse,
    .arc = DoArc,
    .polygon = DoPolygon,
    .polyline = DoPolyline,
    .patBlt = DoPatBlt,
    .blit = DoBlit,
    .setPixel = DoSetPixel,
    .getPixel = nullptr,
    .floodFill = DoFloodFill,
    .mask = nullptr,
    .textRun = nullptr,  // text is recorded as it is called (RecordedText)
    .startPage = nullptr,
    .endPage = nullptr,
    .stateCall = DoStateCall,
    .destroy = DoDestroy,
};

}  // namespace

DC* NewMetaDC(const std::string& file) {
  DC* dc = NewDC(DCType::metafile, &kMetaDevice);
  if (!dc) return nullptr;
  dc->device = new Recorder{{}, file, {}, 0};
  SelectDefaults(*dc);
  return dc;
}

bool FinishMetaDC(DC& dc, std::vector<std::uint8_t>* bytes, std::string* file) {
  if (dc.type != DCType::metafile || dc.procs != &kMetaDevice) return false;
  Recorder& r = R(dc);
  *file = r.file;
  *bytes = r.writer.Finish(r.file.empty() ? 1 : 2);
  DoDestroy(dc);
  FreeDC(dc);
  return true;
}

bool RecordedText(DC& dc, int x, int y, UINT options, const RECT* rect, const char* text, int count,
                  const std::int16_t* dx, bool plain) {
  if (dc.procs != &kMetaDevice) return false;
  std::vector<WORD> p;
  if (plain) {
    p.push_back(W(count));
    mf::PutText(p, text, count);
    p.insert(p.end(), {W(y), W(x)});
    Add(dc, META_TEXTOUT, p);
    return true;
  }
  p = {W(y), W(x), W(count), W(options)};
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    p.insert(p.end(), {W(rect->left), W(rect->top), W(rect->right), W(rect->bottom)});
  } else {
    p[3] = W(options & ~(ETO_OPAQUE | ETO_CLIPPED));
  }
  mf::PutText(p, text, count);
  if (dx) {
    for (int i = 0; i < count; ++i) p.push_back(W(dx[i]));
  }
  Add(dc, META_EXTTEXTOUT, p);
  return true;
}

}  // namespace win::gdi
