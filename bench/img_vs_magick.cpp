// Loading a large 24-bit BMP and a JPEG of the same size through the
// runtime's exported image call (the runtime's own BMP reader; the outside
// image library for the JPEG), against ImageMagick's library reading the
// same files into a buffer of blue-green-red pixels, and libjpeg-turbo
// decoding the JPEG straight. Drawing: the loaded BMP drawn at its natural
// size through the runtime's exported drawing call onto a memory bitmap of
// the same size (the first drawing makes the picture's device bitmap, a
// repaint reuses it), against ImageMagick compositing the loaded picture
// onto a canvas of that size. Each figure is the best of a few runs.
//
// img_vs_magick [width height] (default 4000 x 3000).
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <wand/MagickWand.h>
// The picture libraries define TRUE and FALSE as macros, which would stand
// in for the platform's constants of those names: their own "true" is kept
// as a constant of the JPEG library's type.
constexpr boolean kJpegTrue = TRUE;
#undef TRUE
#undef FALSE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "output/img_affiche.h"
#include "bench_args.h"
#include "output/img_cache.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/window.h"
#include "win/session.h"
#include "win/task.h"

namespace {

// A picture with some detail, so that the JPEG is not trivial.
std::vector<std::uint8_t> Picture(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  return px;
}

void WriteBmp(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgb) {
  const std::uint32_t row = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u, size = 54 + row * h;
  std::vector<std::uint8_t> f(size, 0);
  auto le = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  le(2, size, 4), le(10, 54, 4), le(14, 40, 4), le(18, w, 4), le(22, h, 4), le(26, 1, 2), le(28, 24, 2);
  le(34, row * h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* s = &rgb[(static_cast<std::size_t>(h - 1 - y) * w + x) * 3];
      std::uint8_t* d = &f[54 + y * row + x * 3];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

void WriteJpeg(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &mem, &len);
  c.image_width = static_cast<JDIMENSION>(w), c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, kJpegTrue);
  jpeg_start_compress(&c, kJpegTrue);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<std::uint8_t*>(&rgb[static_cast<std::size_t>(c.next_scanline) * w * 3]);
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mem), static_cast<std::streamsize>(len));
  free(mem);
  jpeg_destroy_compress(&c);
}

void DecodeJpeg(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), file.size());
  jpeg_read_header(&c, kJpegTrue);
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  out.resize(static_cast<std::size_t>(c.output_width) * c.output_height * 3);
  while (c.output_scanline < c.output_height) {
    JSAMPROW r = &out[static_cast<std::size_t>(c.output_scanline) * c.output_width * 3];
    jpeg_read_scanlines(&c, &r, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
}

bool Magick(const std::string& path, std::vector<std::uint8_t>& out) {
  MagickWand* wand = NewMagickWand();
  bool ok = MagickReadImage(wand, path.c_str()) == MagickTrue;
  if (ok) {
    size_t w = MagickGetImageWidth(wand), h = MagickGetImageHeight(wand);
    out.resize(w * h * 3);
    ok = MagickExportImagePixels(wand, 0, 0, w, h, "BGR", CharPixel, out.data()) == MagickTrue;
  }
  DestroyMagickWand(wand);
  return ok;
}

}  // namespace

constexpr bench::Usage kUsage{
    "img_vs_magick", "[WIDTH HEIGHT]",
    "Loading and drawing a WIDTH x HEIGHT picture (default 4,000 x 3,000) from a\n"
    "24-bit BMP and a JPEG through the runtime, against the same work through\n"
    "ImageMagick's library and libjpeg-turbo; best of several runs, in ms, with the\n"
    "ratio runtime / other. Files go under TMPDIR."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int w = static_cast<int>(bench::Number(argc, argv, 1, 4000, 16, 20000, kUsage));
  const int h = static_cast<int>(bench::Number(argc, argv, 2, 3000, 16, 20000, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  std::filesystem::create_directories(root + "/drive_c");
  const std::string bmp = root + "/drive_c/BIG.BMP", jpg = root + "/drive_c/BIG.JPG";
  {
    std::vector<std::uint8_t> rgb = Picture(w, h);
    WriteBmp(bmp, w, h, rgb);
    WriteJpeg(jpg, w, h, rgb);
  }

  win::HINSTANCE lib = win::LoadLibrary("KVEXE416");
  if (lib < 32) return std::fprintf(stderr, "img_vs_magick: KVEXE416 not found beside the program (code %u)\n", lib), 1;
  auto init = reinterpret_cast<std::int16_t (*)(void*)>(win::GetProcAddress(lib, "KVINITINSTANCE"));
  auto fin = reinterpret_cast<std::int16_t (*)(void*)>(win::GetProcAddress(lib, "FININSTANCE"));
  auto charge = reinterpret_cast<std::int16_t (*)(std::uint16_t, const char*, void*, std::uint16_t)>(
      win::GetProcAddress(lib, "BEXE_CHARGEIMAGE"));
  auto libere = reinterpret_cast<std::int16_t (*)(std::uint16_t, void*)>(win::GetProcAddress(lib, "BEXE_FINIMAGE"));
  auto affiche = reinterpret_cast<std::int16_t (*)(std::uint16_t, std::uint16_t, std::uint16_t, void*,
                                                   const kv::IMG_Rect*, std::int16_t, std::int16_t)>(
      win::GetProcAddress(lib, "BEXE_AFFICHEIMAGE"));
  win::HTASK task = win::TaskStart("BENCH", 1024);
  char* data = static_cast<char*>(win::TaskData(task));
  std::uint16_t key = win::SelectorOf(data);
  win::TaskSwitch(task);
  if (!init(data)) return std::fprintf(stderr, "img_vs_magick: the runtime refused the client\n"), 1;

  MagickWandGenesis();
  SetMagickResourceLimit(ThreadResource, 1);  // one thread, as the runtime
  const int runs = 5;
  bool ok = true;
  auto system = [&](const char* name) {
    return bench::Best(runs, [&] {
      kv::IMG_Image d{};
      ok = ok && charge(key, name, &d, 0x28);
      libere(key, &d);
    });
  };
  // Each load gets new memory for its pixels, as the runtime's does.
  double sysBmp = system("C:\\BIG.BMP"), sysJpg = system("C:\\BIG.JPG");
  double magBmp = bench::Best(runs, [&] {
    std::vector<std::uint8_t> buf;
    ok = ok && Magick(bmp, buf);
  });
  double magJpg = bench::Best(runs, [&] {
    std::vector<std::uint8_t> buf;
    ok = ok && Magick(jpg, buf);
  });
  double turbo = bench::Best(runs, [&] {
    std::vector<std::uint8_t> buf;
    DecodeJpeg(jpg, buf);
  });
  // Drawing: a window gives the area, a memory bitmap is the device.
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.hInstance = lib;
  wc.lpszClassName = "KvBench";
  win::RegisterClass(&wc);
  const win::HWND window = win::CreateWindow("KvBench", "", win::WS_POPUP, 0, 0, w, h, 0, 0, lib, nullptr);
  const win::HDC mem = win::CreateCompatibleDC(0);
  const win::HBITMAP target = win::CreateBitmap(w, h, 1, 24, nullptr);
  const win::HGDIOBJ old = win::SelectObject(mem, target);
  const kv::IMG_Rect all{0, 0, static_cast<kv::IMG_Coord>(w), static_cast<kv::IMG_Coord>(h)};
  double sysFirst = 1e30, sysRepaint = 1e30;
  for (int i = 0; i < runs; ++i) {
    kv::IMG_Image d{};
    ok = ok && charge(key, "C:\\BIG.BMP", &d, 0x28);
    sysFirst = std::min(sysFirst, bench::Best(1, [&] { ok = ok && affiche(key, window, mem, &d, &all, 0, 0); }));
    sysRepaint = std::min(sysRepaint, bench::Best(1, [&] { ok = ok && affiche(key, window, mem, &d, &all, 0, 0); }));
    libere(key, &d);
  }
  win::SelectObject(mem, old);
  win::DeleteObject(target);
  win::DeleteDC(mem);
  win::DestroyWindow(window);
  double magDraw = 0;
  {
    MagickWand* image = NewMagickWand();
    MagickWand* canvas = NewMagickWand();
    PixelWand* white = NewPixelWand();
    PixelSetColor(white, "white");
    ok = ok && MagickReadImage(image, bmp.c_str()) == MagickTrue &&
         MagickNewImage(canvas, static_cast<size_t>(w), static_cast<size_t>(h), white) == MagickTrue;
    magDraw = bench::Best(runs, [&] { ok = ok && MagickCompositeImage(canvas, image, CopyCompositeOp, 0, 0) == MagickTrue; });
    DestroyPixelWand(white);
    DestroyMagickWand(canvas);
    DestroyMagickWand(image);
  }
  MagickWandTerminus();
  fin(data);
  win::TaskEnd(task);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) return std::fprintf(stderr, "img_vs_magick: a load or a drawing failed\n"), 1;

  std::printf("images %d x %d, best of %d, milliseconds (system / other = ratio)\n", w, h, runs);
  std::printf("  BMP 24-bit   runtime %8.1f   ImageMagick %8.1f   ratio %.2f\n", sysBmp, magBmp, sysBmp / magBmp);
  std::printf("  JPEG q90     runtime %8.1f   ImageMagick %8.1f   ratio %.2f\n", sysJpg, magJpg, sysJpg / magJpg);
  std::printf("  JPEG q90     runtime %8.1f   libjpeg-turbo %6.1f   ratio %.2f\n", sysJpg, turbo, sysJpg / turbo);
  std::printf("  draw BMP     runtime %8.1f   ImageMagick %8.1f   ratio %.2f  (first drawing, device bitmap made)\n",
              sysFirst, magDraw, sysFirst / magDraw);
  std::printf("  repaint BMP  runtime %8.1f   ImageMagick %8.1f   ratio %.2f  (device bitmap kept)\n", sysRepaint,
              magDraw, sysRepaint / magDraw);
  std::filesystem::remove_all(root);
  return 0;
}
