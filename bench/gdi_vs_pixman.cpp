// The raster device's drawing against pixman and cairo on the same
// surfaces: the pixels of two 24-bit memory bitmaps (0x00RRGGBB words, as
// pixman's x8r8g8b8 and cairo's RGB24) drawn by GDI calls, and by the
// nearest pixman or cairo operation over the same memory: block transfers
// in a few raster operations, pattern fills, solid and 8x8 pattern fills,
// stretches, a line of text, and a visible child window's creation on the
// headless screen (its erase at pixman's fill speed beside it). Each
// figure is the best of several runs, in microseconds a call.
//
// gdi_vs_pixman [WIDTH HEIGHT] (default 1024 x 768).
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_args.h"
#include "gdi/gdi_objects.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/session.h"
#include "win/text.h"
#include "win/window.h"

namespace {

using namespace win;

constexpr int kRuns = 15;

// Microseconds a call of each of two works: the best of several runs of
// `calls` calls, the runs of the two taking turns so that both meet the
// same load of the machine.
struct Pair {
  double ours;
  double theirs;
};

double Run(int calls, const std::function<void()>& work) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) work();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / calls;
}

Pair Compare(int calls, const std::function<void()>& ours, const std::function<void()>& theirs) {
  Pair best{1e30, 1e30};
  for (int r = 0; r < kRuns; ++r) {
    best.ours = std::min(best.ours, Run(calls, ours));
    best.theirs = std::min(best.theirs, Run(calls, theirs));
  }
  return best;
}

// A memory DC on a 24-bit bitmap of its own, seen by pixman and cairo too.
struct Target {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  pixman_image_t* pixman;
  cairo_surface_t* surface;
  cairo_t* cairo;

  Target(int w, int h, std::uint32_t seed) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bitmap);
    std::vector<std::uint32_t>& px = Pixels();
    for (std::uint32_t& p : px) {
      seed = seed * 1664525u + 1013904223u;
      p = seed >> 8;
    }
    pixman = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, px.data(), w * 4);
    surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_RGB24,
                                                  w, h, w * 4);
    cairo = cairo_create(surface);
  }
  ~Target() {
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    pixman_image_unref(pixman);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  std::vector<std::uint32_t>& Pixels() { return gdi::BitmapOf(bitmap)->surface.pixels; }
  std::uint32_t* Bits() { return Pixels().data(); }
};

void Row(const char* what, const char* other, Pair p) {
  std::printf("  %-28s %10.1f   %-22s %10.1f   ratio %5.2f\n", what, p.ours, other, p.theirs, p.ours / p.theirs);
}

void Composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* dst, int w, int h) {
  pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
}

// A source image scaled by `num / den` onto the destination, nearest or bilinear.
void Scaled(pixman_image_t* src, pixman_image_t* dst, int w, int h, int num, int den, pixman_filter_t filter) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_int_to_fixed(den) / num, pixman_int_to_fixed(den) / num);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, filter, nullptr, 0);
  Composite(PIXMAN_OP_SRC, src, dst, w, h);
  pixman_image_set_transform(src, nullptr);
}

HBITMAP PatternBitmap() {
  HBITMAP b = CreateBitmap(8, 8, 1, 24, nullptr);
  std::vector<std::uint32_t>& px = gdi::BitmapOf(b)->surface.pixels;
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i * 0x10305u) & 0xFFFFFF;
  return b;
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

}  // namespace

constexpr bench::Usage kUsage{
    "gdi_vs_pixman", "[WIDTH HEIGHT]",
    "GDI's raster drawing on two WIDTH x HEIGHT 24-bit memory bitmaps (default\n"
    "1,024 x 768) against pixman and cairo drawing on the same pixels: BitBlt in\n"
    "several raster operations, PatBlt, FillRect, StretchBlt, TextOut of a line,\n"
    "and a visible child window's CreateWindow on the headless screen; best of\n"
    "several runs, in microseconds a call, with the ratio GDI / other."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int w = static_cast<int>(bench::Number(argc, argv, 1, 1024, 16, 4096, kUsage));
  const int h = static_cast<int>(bench::Number(argc, argv, 2, 768, 16, 4096, kUsage));
  const std::string root = bench::WorkFolder(kUsage);
  setenv("KV_SESSION", root.c_str(), 1);
  session::Open(root.c_str());
  // Calls a run: about 16 million pixels for the whole-surface ones, at most 64.
  const int calls = std::clamp((1 << 24) / (w * h), 1, 64);

  Target a(w, h, 1), b(w, h, 2);
  std::printf("surfaces %d x %d x 32, best of %d runs, microseconds a call\n", w, h, kRuns);
  const auto blit = [&](DWORD rop) { return [&, rop] { BitBlt(a.dc, 0, 0, w, h, b.dc, 0, 0, rop); }; };
  const auto add = [&] { Composite(PIXMAN_OP_ADD, b.pixman, a.pixman, w, h); };
  Row("BitBlt SRCCOPY", "memcpy", Compare(calls, blit(SRCCOPY), [&] { std::memcpy(a.Bits(), b.Bits(), w * h * 4u); }));
  Row("BitBlt SRCCOPY", "pixman_blt", Compare(calls, blit(SRCCOPY), [&] {
        pixman_blt(b.Bits(), a.Bits(), w, w, 32, 32, 0, 0, 0, 0, w, h);
      }));
  Row("BitBlt SRCCOPY", "pixman SRC",
      Compare(calls, blit(SRCCOPY), [&] { Composite(PIXMAN_OP_SRC, b.pixman, a.pixman, w, h); }));
  Row("BitBlt SRCINVERT", "pixman ADD", Compare(calls, blit(SRCINVERT), add));
  Row("BitBlt SRCAND", "pixman ADD", Compare(calls, blit(SRCAND), add));
  Row("BitBlt SRCPAINT", "pixman ADD", Compare(calls, blit(SRCPAINT), add));
  const HBRUSH solid = CreateSolidBrush(RGB(40, 120, 200));
  SelectObject(a.dc, solid);
  Row("BitBlt MERGECOPY (solid)", "pixman ADD", Compare(calls, blit(MERGECOPY), add));

  const auto fill = [&] { pixman_fill(a.Bits(), w, 32, 0, 0, w, h, 0x2878C8); };
  Row("PatBlt PATCOPY", "pixman_fill", Compare(calls, [&] { PatBlt(a.dc, 0, 0, w, h, PATCOPY); }, fill));
  pixman_color_t grey{0x8000, 0x8000, 0x8000, 0xFFFF};
  pixman_image_t* greyImage = pixman_image_create_solid_fill(&grey);
  Row("PatBlt DSTINVERT", "pixman ADD solid", Compare(calls, [&] { PatBlt(a.dc, 0, 0, w, h, DSTINVERT); }, [&] {
        Composite(PIXMAN_OP_ADD, greyImage, a.pixman, w, h);
      }));
  pixman_image_unref(greyImage);
  const RECT all{0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
  const auto fillRect = [&] { FillRect(a.dc, &all, solid); };
  Row("FillRect solid", "pixman_fill", Compare(calls, fillRect, fill));
  cairo_set_operator(a.cairo, CAIRO_OPERATOR_SOURCE);
  Row("FillRect solid", "cairo fill", Compare(calls, fillRect, [&] {
        cairo_set_source_rgb(a.cairo, 40 / 255.0, 120 / 255.0, 200 / 255.0);
        cairo_rectangle(a.cairo, 0, 0, w, h);
        cairo_fill(a.cairo);
      }));
  const HBITMAP patternBits = PatternBitmap();
  const HBRUSH pattern = CreatePatternBrush(patternBits);
  pixman_image_t* tile = pixman_image_create_bits(PIXMAN_x8r8g8b8, 8, 8,
                                                  gdi::BitmapOf(patternBits)->surface.pixels.data(), 32);
  pixman_image_set_repeat(tile, PIXMAN_REPEAT_NORMAL);
  Row("FillRect 8x8 pattern", "pixman SRC repeat", Compare(calls, [&] { FillRect(a.dc, &all, pattern); }, [&] {
        Composite(PIXMAN_OP_SRC, tile, a.pixman, w, h);
      }));
  pixman_image_unref(tile);

  SetStretchBltMode(a.dc, COLORONCOLOR);
  Row("StretchBlt x2", "pixman nearest x2",
      Compare(calls, [&] { StretchBlt(a.dc, 0, 0, w, h, b.dc, 0, 0, w / 2, h / 2, SRCCOPY); },
              [&] { Scaled(b.pixman, a.pixman, w, h, 2, 1, PIXMAN_FILTER_NEAREST); }));
  const auto half = [&] { StretchBlt(a.dc, 0, 0, w / 2, h / 2, b.dc, 0, 0, w, h, SRCCOPY); };
  Row("StretchBlt /2", "pixman nearest /2",
      Compare(calls, half, [&] { Scaled(b.pixman, a.pixman, w / 2, h / 2, 1, 2, PIXMAN_FILTER_NEAREST); }));
  SetStretchBltMode(a.dc, BLACKONWHITE);
  Row("StretchBlt /2 BLACKONWHITE", "pixman bilinear /2",
      Compare(calls, half, [&] { Scaled(b.pixman, a.pixman, w / 2, h / 2, 1, 2, PIXMAN_FILTER_BILINEAR); }));

  // A line of text in a 16-pixel em, glyphs only, at rows taking turns.
  const char* line = "The quick brown fox jumps over the lazy dog, 0123456789.";
  const int n = static_cast<int>(std::strlen(line));
  LOGFONT lf{};
  lf.lfHeight = -16;
  std::strcpy(lf.lfFaceName, "Arial");
  const HFONT font = CreateFontIndirect(&lf);
  SelectObject(a.dc, font);
  SetBkMode(a.dc, TRANSPARENT);
  cairo_set_operator(a.cairo, CAIRO_OPERATOR_OVER);
  cairo_select_font_face(a.cairo, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(a.cairo, 16);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(a.cairo, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(a.cairo, 0, 0, 0);
  int y = 0;
  const auto nextRow = [&] { y = (y + 17) % std::max(1, h - 20); };
  Row("TextOut 56 characters", "cairo_show_text", Compare(2000, [&] {
        TextOut(a.dc, 4, y, line, n);
        nextRow();
      }, [&] {
        cairo_move_to(a.cairo, 4, y + 13);
        cairo_show_text(a.cairo, line);
        nextRow();
      }));

  // A visible child on the headless screen: made and painted (its
  // background erased); the children are destroyed between runs.
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.hInstance = 1;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = "KvBenchChild";
  RegisterClass(&wc);
  wc.lpszClassName = "KvBenchFrame";
  RegisterClass(&wc);
  const int cw = std::min(300, w / 2), ch = std::min(200, h / 2);
  const HWND frame = CreateWindow("KvBenchFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, cw + 40, ch + 40, 0, 0, 1, nullptr);
  UpdateWindow(frame);
  const int children = 100;
  std::vector<HWND> made;
  Pair child{1e30, 1e30};
  for (int r = 0; r < kRuns; ++r) {
    child.ours = std::min(child.ours, Run(children, [&] {
      made.push_back(CreateWindow("KvBenchChild", "", WS_CHILD | WS_VISIBLE, 10, 10, cw, ch, frame, 0, 1, nullptr));
      UpdateWindow(made.back());
    }));
    for (HWND c : made) DestroyWindow(c);
    made.clear();
    UpdateWindow(frame);
    child.theirs = std::min(child.theirs, Run(children, [&] { pixman_fill(a.Bits(), w, 32, 10, 10, cw, ch, 0xC0C0C0); }));
  }
  Row("CreateWindow visible child", "pixman_fill its area", child);
  DestroyWindow(frame);

  SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(a.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(font);
  DeleteObject(solid);
  DeleteObject(pattern);
  DeleteObject(patternBits);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
