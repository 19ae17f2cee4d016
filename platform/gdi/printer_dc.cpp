// Printer DCs of the PDF driver: the device procedures drawing through
// cairo, print jobs and escapes.
//
// The device's units are the printer's dots; cairo draws in them (the PDF's
// points scaled by 72 / dpi), so that shapes land where they would on a
// raster printer: lines through dot centres, a pen's outline inside the
// shape's box. Text goes into the PDF as text in its font file (cairo
// embeds the subset), each glyph at the place GDI laid it out. Binary
// raster operations other than copying have no vector form and draw as
// copies; reading pixels back answers CLR_INVALID.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "gdi/gdi_objects.h"
#include "gdi/glyph_map.h"
#include "gdi/printer_driver.h"
#include "gdi/text_internal.h"
#include "win/codepage.h"
#include "win/dc.h"
#include "win/dos.h"
#include "win/gdiobj.h"
#include "win/session.h"

extern char** environ;

namespace win::gdi {
namespace {

struct Printer {
  DEVMODE dm{};
  Page page{};
  std::string device, port;
  bool infoOnly = false;
  // The job.
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  bool pageDirty = false;
  std::string file;
  std::string docName;
  ABORTPROC abort = nullptr;
  int copies = 1;
  std::string last;  // the file of the last document ended
};

Printer& P(const DC& dc) { return *static_cast<Printer*>(dc.device); }

void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The drawing context for a call, clipped to where the DC may draw; null
// outside a document.
cairo_t* Begin(DC& dc) {
  Printer& p = P(dc);
  if (!p.cr) return nullptr;
  cairo_t* cr = p.cr;
  cairo_save(cr);
  cairo_new_path(cr);
  for (const gfx::Rect32& r : DrawRegion(dc).Rects()) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  cairo_clip(cr);
  cairo_new_path(cr);
  p.pageDirty = true;
  return cr;
}
void End(cairo_t* cr) { cairo_restore(cr); }

// Sets the brush as the source; false for a null brush.
bool SetBrush(DC& dc, cairo_t* cr, HBRUSH h) {
  const Brush* b = BrushOf(h);
  if (!b || b->style == BS_NULL) return false;
  if (b->style == BS_SOLID) {
    SetColor(cr, b->color);
    return true;
  }
  // Hatches and patterns: an 8x8 tile repeated from the brush origin.
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
  const int stride = cairo_image_surface_get_stride(tile) / 4;
  const auto argb = [](COLORREF c) {
    return 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t p = b->pattern[y * 8 + x];
      std::uint32_t out;
      if (b->style == BS_HATCHED) {
        out = p ? argb(b->color) : dc.s.bkMode == OPAQUE ? argb(dc.s.bkColor) : 0;
      } else if (b->mono) {
        out = p ? argb(dc.s.bkColor) : argb(dc.s.textColor);
      } else {
        out = 0xFF000000u | p;
      }
      px[y * stride + x] = out;
    }
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -dc.s.brushOrg.x, -dc.s.brushOrg.y);
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(tile);
  return true;
}

struct PenSet {
  bool none = true;
  double width = 1;
  bool inside = false;
};

// Sets the pen as the source and line style.
PenSet SetPen(DC& dc, cairo_t* cr) {
  PenSet ps;
  const Pen* pen = PenOf(dc.s.pen);
  if (!pen || pen->style == PS_NULL) return ps;
  ps.none = false;
  ps.width = std::max(1, pen->width ? DeviceLengthX(dc, pen->width) : 1);
  ps.inside = pen->style == PS_INSIDEFRAME;
  SetColor(cr, pen->color);
  cairo_set_line_width(cr, ps.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  static const double dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6}, dashDotDot[] = {9, 3, 3, 3, 3, 3};
  if (ps.width <= 1) {
    switch (pen->style) {
      case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
      case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
      case PS_DASHDOT: cairo_set_dash(cr, dashDot, 4, 0); break;
      case PS_DASHDOTDOT: cairo_set_dash(cr, dashDotDot, 6, 0); break;
      default: break;
    }
  }
  return ps;
}

// A closed shape in `box`: the path made by `path` through the centres of
// the box's outer dots (the pen centred on it, as the raster device draws
// it; held inside the box for PS_INSIDEFRAME), filled with the brush,
// outlined with the pen.
template <typename Path>
void Shape(DC& dc, const gfx::Rect32& box, Path path) {
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  const Pen* pen = PenOf(dc.s.pen);
  const bool outlined = pen && pen->style != PS_NULL;
  const double w = outlined ? std::max(1, pen->width ? DeviceLengthX(dc, pen->width) : 1) : 1;
  const double inset = outlined && pen->style == PS_INSIDEFRAME ? w / 2 : 0.5;
  const double l = box.left + inset, t = box.top + inset, r = box.right - inset, b = box.bottom - inset;
  if (r > l && b > t) {
    path(cr, l, t, r, b);
    if (SetBrush(dc, cr, dc.s.brush)) cairo_fill_preserve(cr);
    if (outlined) {
      SetPen(dc, cr);
      cairo_stroke(cr);
    }
  }
  cairo_new_path(cr);
  End(cr);
}

void DoRectangle(DC& dc, const gfx::Rect32& box) {
  Shape(dc, box, [](cairo_t* cr, double l, double t, double r, double b) { cairo_rectangle(cr, l, t, r - l, b - t); });
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  cairo_save(cr);
  cairo_translate(cr, (l + r) / 2, (t + b) / 2);
  cairo_scale(cr, (r - l) / 2, (b - t) / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void DoEllipse(DC& dc, const gfx::Rect32& box) { Shape(dc, box, EllipsePath); }

void DoRoundRect(DC& dc, const gfx::Rect32& box, std::int32_t ew, std::int32_t eh) {
  Shape(dc, box, [&](cairo_t* cr, double l, double t, double r, double b) {
    const double rx = std::min<double>(std::abs(ew) / 2.0, (r - l) / 2), ry = std::min<double>(std::abs(eh) / 2.0, (b - t) / 2);
    const auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx > 0 ? rx : 1e-3, ry > 0 ? ry : 1e-3);
      cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
      cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    corner(r - rx, t + ry, -M_PI / 2);
    corner(r - rx, b - ry, 0);
    corner(l + rx, b - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr);
  });
}

void DoArc(DC& dc, ArcKind kind, const gfx::Rect32& box, Point32 start, Point32 end) {
  // Counter-clockwise on the page from the start ray to the end ray.
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  const double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  const double a1 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  const auto path = [&](cairo_t* cr, double l, double t, double r, double b) {
    cairo_save(cr);
    cairo_translate(cr, (l + r) / 2, (t + b) / 2);
    cairo_scale(cr, (r - l) / 2, (b - t) / 2);
    if (kind == ArcKind::pie) cairo_move_to(cr, 0, 0);
    cairo_arc_negative(cr, 0, 0, 1, a0, a1 >= a0 ? a1 - 2 * M_PI : a1);
    if (kind != ArcKind::arc) cairo_close_path(cr);
    cairo_restore(cr);
  };
  if (kind != ArcKind::arc) {
    Shape(dc, box, path);
    return;
  }
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  const PenSet ps = SetPen(dc, cr);
  if (!ps.none) {
    path(cr, box.left + 0.5, box.top + 0.5, box.right - 0.5, box.bottom - 0.5);
    cairo_stroke(cr);
  }
  End(cr);
}

void DoPolygon(DC& dc, const Point32* pts, const int* counts, int polygons) {
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  int at = 0;
  for (int k = 0; k < polygons; ++k) {
    for (int i = 0; i < counts[k]; ++i) {
      const double x = pts[at + i].x + 0.5, y = pts[at + i].y + 0.5;
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    at += counts[k];
  }
  cairo_set_fill_rule(cr, dc.s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (SetBrush(dc, cr, dc.s.brush)) cairo_fill_preserve(cr);
  if (!SetPen(dc, cr).none) cairo_stroke(cr);
  cairo_new_path(cr);
  End(cr);
}

void DoPolyline(DC& dc, const Point32* pts, int count) {
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  if (!SetPen(dc, cr).none && count >= 2) {
    // Through the dots' centres, from the first dot's near edge to the
    // last dot's near edge: the last point is not drawn.
    const auto back = [&](int at, int from, double* x, double* y) {
      const double dx = pts[at].x - pts[from].x, dy = pts[at].y - pts[from].y;
      const double len = std::hypot(dx, dy);
      *x = pts[at].x + 0.5 - (len > 0 ? 0.5 * dx / len : 0);
      *y = pts[at].y + 0.5 - (len > 0 ? 0.5 * dy / len : 0);
    };
    double x, y;
    back(0, 1, &x, &y);
    x = 2 * (pts[0].x + 0.5) - x, y = 2 * (pts[0].y + 0.5) - y;  // half a dot before the first
    cairo_move_to(cr, x, y);
    for (int i = 1; i + 1 < count; ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
    back(count - 1, count - 2, &x, &y);
    cairo_line_to(cr, x, y);
    cairo_stroke(cr);
  }
  End(cr);
}

void FillRects(cairo_t* cr, const gfx::Region& area) {
  for (const gfx::Rect32& r : area.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

void DoPatBlt(DC& dc, const gfx::Region& area, HBRUSH brush, DWORD rop) {
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  switch (rop) {
    case 0x00000042: SetColor(cr, 0x000000); FillRects(cr, area); break;  // BLACKNESS
    case 0x00FF0062: SetColor(cr, 0xFFFFFF); FillRects(cr, area); break;  // WHITENESS
    case 0x00AA0029: break;                                                // the destination kept
    default:
      if (SetBrush(dc, cr, brush)) FillRects(cr, area);
      break;
  }
  End(cr);
}

void DoBlit(DC& dc, const gfx::Rect32& dst, const BlitSource& src, DWORD rop) {
  if (!src.surface) {
    DoPatBlt(dc, gfx::Region(gfx::Rect32{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom),
                                         std::max(dst.left, dst.right), std::max(dst.top, dst.bottom)}),
             dc.s.brush, rop);
    return;
  }
  const int w = src.rect.right - src.rect.left, h = src.rect.bottom - src.rect.top;
  if (w <= 0 || h <= 0) return;
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  // Pixels are 0x00RRGGBB, as cairo's RGB24 holds them.
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  auto* out = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < h; ++y) {
    std::memcpy(out + static_cast<std::ptrdiff_t>(y) * stride, src.surface->Row(src.rect.top + y) + src.rect.left,
                static_cast<std::size_t>(w) * 4);
  }
  cairo_surface_mark_dirty(img);
  cairo_translate(cr, dst.left, dst.top);
  cairo_scale(cr, static_cast<double>(dst.right - dst.left) / w, static_cast<double>(dst.bottom - dst.top) / h);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_surface_destroy(img);
  End(cr);
}

COLORREF DoSetPixel(DC& dc, std::int32_t x, std::int32_t y, COLORREF color) {
  cairo_t* cr = Begin(dc);
  if (!cr) return CLR_INVALID;
  SetColor(cr, color);
  cairo_rectangle(cr, x, y, 1, 1);
  cairo_fill(cr);
  End(cr);
  return color;
}

COLORREF DoGetPixel(DC&, std::int32_t, std::int32_t) { return CLR_INVALID; }

void DoMask(DC& dc, std::int32_t x, std::int32_t y, const std::uint8_t* mask, std::int32_t w, std::int32_t h,
            std::int32_t pitch, COLORREF color) {
  if (w <= 0 || h <= 0) return;
  cairo_t* cr = Begin(dc);
  if (!cr) return;
  cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  auto* out = cairo_image_surface_get_data(a);
  const int stride = cairo_image_surface_get_stride(a);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) out[j * stride + i] = mask[static_cast<std::ptrdiff_t>(j) * pitch + i] ? 0xFF : 0;
  }
  cairo_surface_mark_dirty(a);
  SetColor(cr, color);
  cairo_mask_surface(cr, a, x, y);
  cairo_surface_destroy(a);
  End(cr);
}

// The cairo face of a font file, kept for the process.
cairo_font_face_t* FaceFor(const PhysicalFont& font) {
  static std::map<std::string, cairo_font_face_t*> faces;
  const std::string key = font.File() + "#" + std::to_string(font.FileIndex()) + (font.SimulatedBold() ? "b" : "") +
                          (font.SimulatedItalic() ? "i" : "");
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8*>(font.File().c_str()));
  FcPatternAddInteger(p, FC_INDEX, font.FileIndex());
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(p);
  FcPatternDestroy(p);
  unsigned synth = 0;
  if (font.SimulatedBold()) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (font.SimulatedItalic()) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  faces[key] = face;
  return face;
}

BOOL DoTextRun(DC& dc, const TextRun& run) {
  cairo_t* cr = Begin(dc);
  if (!cr) return FALSE;
  for (const auto& [r, color] : run.fills) {
    if (r.Empty()) continue;
    SetColor(cr, color);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  }
  if (run.clipped) {
    cairo_rectangle(cr, run.clip.left, run.clip.top, run.clip.right - run.clip.left, run.clip.bottom - run.clip.top);
    cairo_clip(cr);
  }
  const PhysicalFont& font = *run.font;
  cairo_set_font_face(cr, FaceFor(font));
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, font.PixelsEmX(), font.PixelsEm());
  cairo_matrix_t turn;
  cairo_matrix_init_rotate(&turn, -font.Escapement() * M_PI / 1800.0);
  cairo_matrix_multiply(&m, &m, &turn);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // One glyph a character, each with its character, so that the text can
  // be found and copied from the document.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    const char32_t u = UnicodeOf(font.FaceOf().codePage, run.codes[i]);
    const std::size_t before = utf8.size();
    AppendUtf8(utf8, u ? u : U'?');
    glyphs.push_back({font.GlyphIndexOf(run.codes[i]), static_cast<double>(run.pens[i].x),
                      static_cast<double>(run.pens[i].y)});
    clusters.push_back({static_cast<int>(utf8.size() - before), 1});
  }
  SetColor(cr, run.color);
  if (!glyphs.empty()) {
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
  }
  for (const gfx::Rect32& r : run.bars) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  cairo_fill(cr);
  End(cr);
  return TRUE;
}

int DoCaps(const DC& dc, int index) {
  const Printer& p = P(dc);
  const bool color = p.dm.dmColor == DMCOLOR_COLOR;
  switch (index) {
    case DRIVERVERSION: return 0x0300;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return (p.page.widthTenthsMm + 5) / 10;
    case VERTSIZE: return (p.page.heightTenthsMm + 5) / 10;
    case HORZRES: return p.page.widthPx;
    case VERTRES: return p.page.heightPx;
    case BITSPIXEL: return color ? 24 : 1;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMCOLORS: return color ? -1 : 2;
    case NUMFONTS: return 0;
    case PDEVICESIZE: return static_cast<int>(sizeof(Printer));
    case CURVECAPS: return 0x00FF;
    case LINECAPS: return 0x00FE;
    case POLYGONALCAPS: return 0x00FF;
    case TEXTCAPS: return 0x7FFF;
    case CLIPCAPS: return CP_RECTANGLE | CP_REGION;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
             RC_STRETCHDIB;
    case ASPECTX: return p.page.dpiX;
    case ASPECTY: return p.page.dpiY;
    case ASPECTXY: return static_cast<int>(std::lround(std::hypot(p.page.dpiX, p.page.dpiY)));
    case LOGPIXELSX: return p.page.dpiX;
    case LOGPIXELSY: return p.page.dpiY;
    case COLORRES: return color ? 24 : 1;
    default: return 0;
  }
}

void CloseJob(Printer& p) {
  if (p.cr) cairo_destroy(p.cr);
  if (p.pdf) cairo_surface_destroy(p.pdf);
  p.cr = nullptr;
  p.pdf = nullptr;
  p.pageDirty = false;
}

void DoDestroy(DC& dc) {
  Printer* p = static_cast<Printer*>(dc.device);
  if (p->cr) {
    CloseJob(*p);
    std::filesystem::remove(p->file);  // a document never ended is not printed
  }
  delete p;
  dc.device = nullptr;
}

int DoStartPage(DC& dc) { return P(dc).cr ? 1 : SP_ERROR; }

int DoEndPage(DC& dc) {
  Printer& p = P(dc);
  if (!p.cr) return SP_ERROR;
  cairo_show_page(p.cr);
  p.pageDirty = false;
  if (p.abort && !p.abort(dc.handle, 0)) {
    AbortDoc(dc.handle);
    return SP_APPABORT;
  }
  return 1;
}

const DeviceProcs kPrinterDevice = {
    .name = "PDF",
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
    .getPixel = DoGetPixel,
    .floodFill = nullptr,  // no pixels to fill from
    .mask = DoMask,
    .textRun = DoTextRun,
    .startPage = DoStartPage,
    .endPage = DoEndPage,
    .stateCall = nullptr,
    .destroy = DoDestroy,
};

DC* OpenPrinter(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData, bool infoOnly) {
  if (!IsPdfDriver(driver) && !(driver == nullptr && IsPdfDevice(device))) return nullptr;
  DC* dc = NewDC(infoOnly ? DCType::info : DCType::printer, &kPrinterDevice);
  if (!dc) return nullptr;
  auto* p = new Printer;
  p->device = device && *device ? device : "PDF";
  p->port = output ? output : "";
  p->infoOnly = infoOnly;
  p->dm = Settings(p->device.c_str(), p->port.c_str(), static_cast<const DEVMODE*>(initData));
  p->page = PageOf(p->dm);
  p->copies = p->dm.dmCopies;
  dc->device = p;
  dc->visible = gfx::Region(gfx::Rect32{0, 0, p->page.widthPx, p->page.heightPx});
  ClipChanged(*dc);
  SelectDefaults(*dc);
  return dc;
}

const bool kRegistered = [] {
  RegisterDevice(OpenPrinter);
  return true;
}();

Printer* PrinterOf(HDC hdc) {
  DC* dc = DCOf(hdc);
  return dc && dc->procs == &kPrinterDevice ? &P(*dc) : nullptr;
}

std::string SpoolFolder() {
  const std::string folder = session::Setting("Printing", "Spool", "");
  return folder.empty() ? session::Root() + "/spool" : folder;
}

// A file name from a document name: letters, digits and a few signs.
std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += ok ? c : '_';
    if (out.size() >= 40) break;
  }
  return out.empty() ? "document" : out;
}

// Hands the document to the system's spooler; false when it refused.
bool SendToSystem(const Printer& p, const std::string& file) {
  const std::string printer = session::Setting("Printing", "SystemPrinter", "");
  if (printer.empty()) return true;
  std::vector<std::string> args = {"lp", "-d", printer, "-n", std::to_string(std::max(1, p.copies)), "-t",
                                   p.docName.empty() ? "document" : p.docName, "--", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int DrawPatternRect(HDC hdc, const PRECT_STRUCT* r) {
  DC* dc = DCOf(hdc);
  if (!dc || !r) return 0;
  cairo_t* cr = Begin(*dc);
  if (!cr) return SP_ERROR;
  const Point32 at = ToDevice(*dc, r->prPosition.x, r->prPosition.y);
  switch (r->prStyle) {
    case 1: SetColor(cr, 0xFFFFFF); break;
    case 2: {
      const double g = 1.0 - std::min<WORD>(r->prPattern, 100) / 100.0;
      cairo_set_source_rgb(cr, g, g, g);
      break;
    }
    default: SetColor(cr, 0x000000); break;
  }
  cairo_rectangle(cr, at.x, at.y, r->prSize.x, r->prSize.y);
  cairo_fill(cr);
  End(cr);
  return 1;
}

}  // namespace
}  // namespace win::gdi

namespace win {

using gdi::Printer;
using gdi::PrinterOf;

int SetAbortProc(HDC dc, ABORTPROC proc) {
  Printer* p = PrinterOf(dc);
  if (!p) return SP_ERROR;
  p->abort = proc;
  return 1;
}

int StartDoc(HDC hdc, const DOCINFO* doc) {
  Printer* p = PrinterOf(hdc);
  if (!p || p->infoOnly || p->cr) return SP_ERROR;
  p->docName = doc && doc->lpszDocName ? doc->lpszDocName : "";
  std::string file;
  if (doc && doc->lpszOutput && *doc->lpszOutput) {
    if (dos::LinuxPath(doc->lpszOutput, &file) != 0) return SP_ERROR;
  } else {
    const std::string folder = gdi::SpoolFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string base = folder + "/" + gdi::SafeName(p->docName);
    file = base + ".pdf";
    for (int n = 2; std::filesystem::exists(file); ++n) file = base + "-" + std::to_string(n) + ".pdf";
  }
  const double wPt = p->page.widthPx * 72.0 / p->page.dpiX, hPt = p->page.heightPx * 72.0 / p->page.dpiY;
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), wPt, hPt);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    return SP_OUTOFDISK;
  }
  if (!p->docName.empty()) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, p->docName.c_str());
  p->pdf = pdf;
  p->cr = cairo_create(pdf);
  cairo_scale(p->cr, 72.0 / p->page.dpiX, 72.0 / p->page.dpiY);
  p->file = file;
  return 1;
}

int StartPage(HDC hdc) {
  gdi::DC* dc = gdi::DCOf(hdc);
  return dc && dc->procs->startPage ? dc->procs->startPage(*dc) : SP_ERROR;
}

int EndPage(HDC hdc) {
  gdi::DC* dc = gdi::DCOf(hdc);
  return dc && dc->procs->endPage ? dc->procs->endPage(*dc) : SP_ERROR;
}

int EndDoc(HDC hdc) {
  Printer* p = PrinterOf(hdc);
  if (!p || !p->cr) return SP_ERROR;
  if (p->pageDirty) cairo_show_page(p->cr);
  cairo_surface_finish(p->pdf);
  const bool written = cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS;
  gdi::CloseJob(*p);
  if (!written) return SP_OUTOFDISK;
  p->last = p->file;
  return gdi::SendToSystem(*p, p->file) ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc) {
  Printer* p = PrinterOf(hdc);
  if (!p || !p->cr) return SP_ERROR;
  gdi::CloseJob(*p);
  std::error_code ec;
  std::filesystem::remove(p->file, ec);
  return 1;
}

const char* LastPrintedFile(HDC hdc) {
  Printer* p = PrinterOf(hdc);
  return p ? p->last.c_str() : "";
}

int Escape(HDC hdc, int escape, int count, const void* in, void* out) {
  Printer* p = PrinterOf(hdc);
  if (!p) return 0;
  const auto in16 = [&]() -> int {
    std::int16_t v = 0;
    if (in) std::memcpy(&v, in, sizeof v);
    return v;
  };
  const auto point = [&](int x, int y) {
    if (!out) return 0;
    const POINT pt{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    std::memcpy(out, &pt, sizeof pt);
    return 1;
  };
  switch (escape) {
    case QUERYESCSUPPORT:
      switch (in16()) {
        case NEWFRAME: case ABORTDOC: case DRAFTMODE: case QUERYESCSUPPORT: case SETABORTPROC: case STARTDOC:
        case ENDDOC: case GETPHYSPAGESIZE: case GETPRINTINGOFFSET: case GETSCALINGFACTOR: case SETCOPYCOUNT:
        case GETTECHNOLOGY: case DRAWPATTERNRECT:
          return 1;
        default:
          return 0;
      }
    case STARTDOC: {
      std::string name = in ? std::string(static_cast<const char*>(in), static_cast<std::size_t>(std::max(0, count))) : "";
      name = name.substr(0, name.find('\0'));
      const DOCINFO doc{sizeof(DOCINFO), name.c_str(), nullptr};
      return StartDoc(hdc, &doc);
    }
    case NEWFRAME: {
      const int r = EndPage(hdc);
      return r > 0 ? StartPage(hdc) : r;
    }
    case ENDDOC: return EndDoc(hdc);
    case ABORTDOC: return AbortDoc(hdc);
    case SETABORTPROC: return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<void*>(in)));
    case GETPHYSPAGESIZE: return point(p->page.widthPx, p->page.heightPx);
    case GETPRINTINGOFFSET: return point(0, 0);
    case GETSCALINGFACTOR: return point(0, 0);
    case SETCOPYCOUNT: {
      if (in) p->copies = std::clamp(in16(), 1, 99);
      if (out) {
        const std::int16_t c = static_cast<std::int16_t>(p->copies);
        std::memcpy(out, &c, sizeof c);
      }
      return 1;
    }
    case DRAFTMODE: return 1;  // a PDF has one quality
    case GETTECHNOLOGY:
      if (out) std::memcpy(out, "PDF", 4);
      return 1;
    case DRAWPATTERNRECT: return gdi::DrawPatternRect(hdc, static_cast<const PRECT_STRUCT*>(in));
    default: return 0;
  }
}

}  // namespace win
