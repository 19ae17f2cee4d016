// Decoding TIFF, GIF, JPEG and PNG files held in memory.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstring>

#include "output/kvimg/kvimg.h"

namespace kvimg {
namespace {

constexpr std::uint64_t PIXELS_MAX = 64u << 20;  // 64 million pixels

// Each decoder calls this before asking for a row, because Row and the caller's row function
// compute places from the width and height set here. 8192 x 8192 is just accepted; 10000 x 7000 is
// refused although both sides are within 32767.
bool Dimensions(Image& out, std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0 || w > 32767 || h > 32767 || w * h > PIXELS_MAX) {
    out.erreur = "dimensions";
    return false;
  }
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  return true;
}

// The place of row y: the caller's, or in `pixels`.
std::uint8_t* Row(Image& out, std::uint32_t y) {
  if (out.ligne) return out.ligne(y);
  // The depth must be final before the first call. A 24-bit picture 5 wide has 15 bytes a line, so
  // row 2 starts at byte 30.
  const std::size_t line = static_cast<std::size_t>(out.width) * (out.bits / 8);
  if (out.pixels.empty()) out.pixels.resize(line * out.height);
  return out.pixels.data() + line * y;
}

// A cursor over the file's bytes for the libraries' read callbacks.
struct Lecteur {
  const std::vector<std::uint8_t>* file;
  std::size_t pos = 0;
  std::size_t Lit(void* dst, std::size_t n) {
    // Cut to what is left, so the position never passes the end; the callbacks see the end of the
    // file as a short count.
    n = std::min(n, file->size() - pos);
    if (n) std::memcpy(dst, file->data() + pos, n);
    pos += n;
    return n;
  }
};

// --- JPEG ---

struct ErreurJpeg {
  // Must stay first: libjpeg keeps only this member's address, and SortieJpeg casts it back to the
  // whole record.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// libjpeg does not expect its error exit to return, so this saves the text and jumps back into
// Jpeg.
void SortieJpeg(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErreurJpeg*>(cinfo->err);
  e->mgr.format_message(cinfo, e->text);
  std::longjmp(e->jump, 1);
}

bool Jpeg(const std::vector<std::uint8_t>& file, bool headerOnly, Image& out) {
  jpeg_decompress_struct cinfo;
  ErreurJpeg err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = SortieJpeg;
  err.mgr.output_message = [](j_common_ptr) {};
  err.text[0] = 0;
  // Zero on the first pass; an error in a later libjpeg call comes back here with 1, and the
  // decoder is released in one place.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out.erreur = err.text;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!Dimensions(out, cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (!headerOnly) {
    // A libjpeg-turbo colour space that writes blue, green, red directly. It is set after the
    // header is read, which chooses the default, and before decompression starts.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // jpeg_read_scanlines advances output_scanline, which both numbers the row and ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = Row(out, cinfo.output_scanline);
      if (!row) {
        jpeg_destroy_decompress(&cinfo);
        out.erreur = "memory";
        return false;
      }
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// --- PNG ---

bool Png(const std::vector<std::uint8_t>& file, bool headerOnly, Image& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                           [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
                                           [](png_structp, png_const_charp) {});
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  Lecteur lecteur{&file};
  // Declared before the setjmp, so that a jump back does not cross its construction and it is
  // still destroyed on return.
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.erreur = "png";
    return false;
  }
  png_set_read_fn(png, &lecteur, [](png_structp p, png_bytep data, png_size_t n) {
    // libpng's read callback returns nothing, so a truncated file can only be reported by
    // png_error, which jumps to the cleanup above.
    if (static_cast<Lecteur*>(png_get_io_ptr(p))->Lit(data, n) != n) png_error(p, "short");
  });
  png_read_info(png, info);
  if (!Dimensions(out, png_get_image_width(png, info), png_get_image_height(png, info))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!headerOnly) {
    // Together these steps bring palette, grey, 16-bit and transparent pictures to three 8-bit
    // samples, blue first, as the 24-bit rows need. The update call must follow them for them to
    // take effect.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // All row places are gathered before reading, since an interlaced picture is read in several
    // passes that return to the same rows.
    for (std::uint32_t y = 0; y < out.height; ++y) {
      rows.push_back(Row(out, y));
      if (!rows.back()) png_error(png, "memory");
    }
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- GIF: the first frame on the logical screen ---

bool Gif(const std::vector<std::uint8_t>& file, bool headerOnly, Image& out) {
  Lecteur lecteur{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&lecteur, [](GifFileType* g, GifByteType* data, int n) {
    return static_cast<int>(static_cast<Lecteur*>(g->UserData)->Lit(data, static_cast<std::size_t>(n)));
  }, &error);
  if (!gif) {
    out.erreur = GifErrorString(error) ? GifErrorString(error) : "gif";
    return false;
  }
  // Closes the GIF on every return from here on.
  struct Ferme {
    GifFileType* g;
    ~Ferme() { DGifCloseFile(g, nullptr); }
  } ferme{gif};
  // The size is the logical screen's; the first frame may be smaller or lie partly outside it.
  if (!Dimensions(out, static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)))
    return false;
  // Set before the first Row call, which sizes its lines by it, and before the header-only return,
  // so that the caller's record has room for a palette.
  out.bits = 8;
  if (headerOnly) return true;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    out.erreur = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "gif";
    return false;
  }
  const SavedImage& frame = gif->SavedImages[0];
  // The frame's own colour map takes precedence over the global one.
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!map) {
    out.erreur = "no colour map";
    return false;
  }
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    out.palette.insert(out.palette.end(), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  const GifImageDesc& d = frame.ImageDesc;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::uint8_t* row = Row(out, y);
    if (!row) return false;
    // Pixels the frame does not cover keep the background index.
    std::memset(row, gif->SBackGroundColor, out.width);
    // With Top 10 and Height 5, screen row 12 is frame row 2, while row 9 gives -1 and stays
    // background.
    std::int64_t fy = static_cast<std::int64_t>(y) - d.Top;
    if (fy < 0 || fy >= d.Height) continue;
    for (std::int64_t x = 0; x < d.Width; ++x) {
      std::int64_t sx = d.Left + x;
      // Clips to the screen: on a screen 100 wide, a frame at Left 90 and 20 wide shows its
      // columns 0 to 9. The source index still steps by the frame's full width.
      if (sx >= 0 && sx < out.width) row[sx] = frame.RasterBits[fy * d.Width + x];
    }
  }
  return true;
}

// --- TIFF ---

struct MemoireTiff {
  const std::vector<std::uint8_t>* file;
  toff_t pos = 0;
};

tsize_t LitTiff(thandle_t h, tdata_t dst, tsize_t n) {
  auto* m = static_cast<MemoireTiff*>(h);
  // A seek may leave the position beyond the end; the read then gives 0 bytes, and the subtraction
  // below cannot wrap.
  if (m->pos >= m->file->size()) return 0;
  std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), m->file->size() - m->pos);
  std::memcpy(dst, m->file->data() + m->pos, k);
  m->pos += k;
  return static_cast<tsize_t>(k);
}

toff_t PlaceTiff(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoireTiff*>(h);
  // Offsets are unsigned, so a backward seek works by wrapping: -8 from the end of a 1000-byte
  // file gives 992.
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->file->size() : 0;
  m->pos = base + off;
  return m->pos;
}

bool Tiff(const std::vector<std::uint8_t>& file, bool headerOnly, Image& out) {
  // These handlers are global to libtiff; null silences its messages, and failures are seen
  // through return values.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  MemoireTiff m{&file};
  // The m in the mode turns off memory mapping, so the two mapping callbacks are stubs. Closing
  // does nothing because the bytes belong to the caller.
  TIFF* tif = TIFFClientOpen(
      "image", "rm", &m, LitTiff, [](thandle_t, tdata_t, tsize_t) -> tsize_t { return 0; }, PlaceTiff,
      [](thandle_t) { return 0; }, [](thandle_t h) { return static_cast<toff_t>(static_cast<MemoireTiff*>(h)->file->size()); },
      [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {});
  if (!tif) {
    out.erreur = "tiff";
    return false;
  }
  struct Ferme {
    TIFF* t;
    ~Ferme() { TIFFClose(t); }
  } ferme{tif};
  // A missing tag leaves its zero, which Dimensions refuses.
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (!Dimensions(out, w, h)) return false;
  if (headerOnly) return true;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // libtiff converts the picture to one 32-bit value per pixel, top row first. The last argument,
  // 0, lets it go on after a read error where it can.
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    out.erreur = "tiff";
    return false;
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = Row(out, y);
    if (!row) return false;
    const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      // The macros take each sample out of the packed value whatever the machine's byte order;
      // alpha is dropped.
      row[3 * x] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
      row[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
      row[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
    }
  }
  return true;
}

}  // namespace

// Each test checks the length before the bytes, so short or empty input gives -1. TIFF is accepted
// in both byte orders, with 42 stored as 2A 00 after II and 00 2A after MM.
std::int16_t Type(const std::uint8_t* b, std::size_t n) {
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
    return TIF;
  if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return GIF;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return JPG;
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1A\n", 8) == 0) return PNG;
  return -1;
}

// Expects the kind given by Type; -1 or another value fails with a text of its own.
bool Decode(std::int16_t kind, const std::vector<std::uint8_t>& file, bool headerOnly, Image& out) {
  switch (kind) {
    case TIF: return Tiff(file, headerOnly, out);
    case GIF: return Gif(file, headerOnly, out);
    case JPG: return Jpeg(file, headerOnly, out);
    case PNG: return Png(file, headerOnly, out);
    default: out.erreur = "kind"; return false;
  }
}

}  // namespace kvimg
