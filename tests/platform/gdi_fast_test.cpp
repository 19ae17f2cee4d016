// The raster device's fast paths against its general path: each scene is
// drawn with both on canvases of the same pseudo-random pixels and must
// leave the same pixels, over tables of operations, depths, brushes, clips,
// overlapping transfers, stretches and text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_rop.h"
#include "gdi/raster_paint.h"
#include "gdi_testing.h"
#include "win/mapping.h"
#include "win/rgn.h"
#include "win/text.h"

namespace {

using namespace win;
using gditest::Canvas;

constexpr int kW = 29, kH = 19;    // the destination
constexpr int kSW = 23, kSH = 17;  // the source

// Pixels of a surface from a seed: the colours its depth shows, or any.
void Scatter(gfx::Surface& s, std::uint32_t seed, bool deviceColours) {
  for (std::uint32_t& p : s.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = seed >> 8;
    if (deviceColours) p = gdi::NearestPixel(s.bitsPixel, p);
  }
}

struct Scene {
  int depth;
  int srcDepth;
  bool deviceColours = true;
  int width = kW;
  int height = kH;
};

using Drawing = std::function<void(Canvas&, Canvas&)>;

// Draws `reference(dst, src)`, then `tested`, on canvases of the same
// pixels, and compares.
void ExpectSameDrawing(const Scene& k, const Drawing& reference, const Drawing& tested, const std::string& what) {
  std::vector<std::uint32_t> got[2];
  for (int t = 0; t < 2; ++t) {
    Canvas dst(k.width, k.height, k.depth), src(kSW, kSH, k.srcDepth);
    Scatter(dst.Surface(), 7, k.deviceColours);
    Scatter(src.Surface(), 99, k.deviceColours);
    (t == 0 ? reference : tested)(dst, src);
    got[t] = dst.Surface().pixels;
  }
  int differ = 0, first = -1;
  for (std::size_t i = 0; i < got[0].size(); ++i) {
    if (got[0][i] == got[1][i]) continue;
    if (first < 0) first = static_cast<int>(i);
    ++differ;
  }
  EXPECT_EQ(differ, 0) << what << " depth " << k.depth << " from " << k.srcDepth << ": first at ("
                       << first % k.width << "," << first / k.width << ")";
}

// Draws `draw(dst, src)` with the fast paths off, then on, and compares.
void ExpectSamePixels(const Scene& k, const Drawing& draw, const std::string& what) {
  const Drawing general = [&](Canvas& d, Canvas& s) {
    gdi::SetFastPaths(false);
    draw(d, s);
    gdi::SetFastPaths(true);
  };
  ExpectSameDrawing(k, general, draw, what);
}

// The brushes a scene draws with, made on its destination.
enum class BrushKind { solid, dithered, monoPattern, colourPattern, hatchOpaque, hatchTransparent, none };
constexpr BrushKind kBrushes[] = {BrushKind::solid,         BrushKind::dithered,   BrushKind::monoPattern,
                                  BrushKind::colourPattern, BrushKind::hatchOpaque, BrushKind::hatchTransparent,
                                  BrushKind::none};

HBRUSH MakeBrush(Canvas& c, BrushKind kind) {
  SetTextColor(c.dc, RGB(200, 30, 90));
  SetBkColor(c.dc, RGB(20, 220, 120));
  SetBkMode(c.dc, kind == BrushKind::hatchTransparent ? TRANSPARENT : OPAQUE);
  SetBrushOrg(c.dc, 3, 5);
  switch (kind) {
    case BrushKind::solid: return CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    case BrushKind::dithered: return CreateSolidBrush(RGB(100, 150, 200));
    case BrushKind::monoPattern:
    case BrushKind::colourPattern: {
      HBITMAP b = CreateBitmap(8, 8, 1, kind == BrushKind::monoPattern ? 1 : 24, nullptr);
      Scatter(gdi::BitmapOf(b)->surface, 5, kind == BrushKind::monoPattern);
      HBRUSH brush = CreatePatternBrush(b);
      DeleteObject(b);
      return brush;
    }
    case BrushKind::hatchOpaque:
    case BrushKind::hatchTransparent: return CreateHatchBrush(HS_DIAGCROSS, RGB(250, 250, 0));
    case BrushKind::none: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return 0;
}

// The clips a scene draws under: none, a rectangle, a region with a hole.
enum class Clip { none, rect, complex };
constexpr Clip kClips[] = {Clip::none, Clip::rect, Clip::complex};

void SetClip(Canvas& c, Clip clip) {
  if (clip == Clip::rect) IntersectClipRect(c.dc, 4, 2, 21, 15);
  if (clip != Clip::complex) return;
  HRGN r = CreateEllipticRgn(1, 1, 27, 18);
  HRGN hole = CreateRectRgn(9, 6, 15, 11);
  CombineRgn(r, r, hole, RGN_DIFF);
  SelectClipRgn(c.dc, r);
  DeleteObject(r);
  DeleteObject(hole);
}

const char* Name(Clip c) { return c == Clip::none ? "unclipped" : c == Clip::rect ? "clip rect" : "clip region"; }

// The codes that read no source, and the named ones that do.
std::vector<std::uint8_t> PatternCodes() {
  std::vector<std::uint8_t> out;
  for (int code = 0; code < 256; ++code) {
    if (!gdi::UsesSource(static_cast<std::uint8_t>(code))) out.push_back(static_cast<std::uint8_t>(code));
  }
  return out;
}
constexpr std::uint8_t kNamedSourceCodes[] = {0xCC, 0xEE, 0x88, 0x66, 0x44, 0x33, 0x11, 0xC0, 0xBB,
                                             0xFB, 0x22, 0xE2, 0xB8, 0x1D, 0x6A};

TEST(GdiFastPaths, AreasInEveryPatternCodeDepthBrushAndClip) {
  for (int depth : {24, 8, 4, 1}) {
    for (std::uint8_t code : PatternCodes()) {
      for (BrushKind brush : kBrushes) {
        for (Clip clip : kClips) {
          ExpectSamePixels(
              {depth, depth},
              [&](Canvas& d, Canvas&) {
                HBRUSH b = MakeBrush(d, brush);
                SetClip(d, clip);
                SelectObject(d.dc, b);
                PatBlt(d.dc, 2, 3, 25, 14, static_cast<DWORD>(code) << 16);
                SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
                if (brush != BrushKind::none) DeleteObject(b);
              },
              "PatBlt " + std::to_string(code) + " brush " + std::to_string(static_cast<int>(brush)) + " " +
                  Name(clip));
        }
      }
    }
  }
  // Shapes through every binary mode, and pixels the surface's depth does not show.
  for (int depth : {24, 4}) {
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
      ExpectSamePixels(
          {depth, depth, false},
          [&](Canvas& d, Canvas&) {
            HBRUSH b = MakeBrush(d, BrushKind::monoPattern);
            SelectObject(d.dc, b);
            SetROP2(d.dc, mode);
            Rectangle(d.dc, 1, 1, 20, 15);
            Ellipse(d.dc, 8, 4, 28, 18);
            SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
            DeleteObject(b);
          },
          "ROP2 " + std::to_string(mode));
    }
  }
}

// Solid fills of every width up to past two rows of stores, from every
// alignment, each in a colour of its own two rows high over the last one's
// second row (so a row filled too far or too short shows); and columns one
// to seven pixels wide, the sides of frames.
TEST(GdiFastPaths, SolidFillsOfEveryWidth) {
  constexpr COLORREF kColours[] = {RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
                                   RGB(128, 0, 128), RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128),
                                   RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(255, 255, 0),   RGB(0, 0, 255),
                                   RGB(255, 0, 255), RGB(0, 255, 255),   RGB(255, 255, 255), RGB(0, 0, 0)};
  for (int depth : {24, 4}) {
    for (DWORD rop : {PATCOPY, WHITENESS}) {
      ExpectSamePixels(
          {depth, depth, true, 96, 80},
          [&](Canvas& d, Canvas&) {
            const auto fill = [&](int x, int y, int w, int h, COLORREF c) {
              HBRUSH b = CreateSolidBrush(c);
              HGDIOBJ old = SelectObject(d.dc, b);
              PatBlt(d.dc, x, y, w, h, rop);
              SelectObject(d.dc, old);
              DeleteObject(b);
            };
            for (int w = 1; w <= 72; ++w) fill(w % 8, w, w, 2, kColours[w % 16]);
            for (int w = 1; w <= 7; ++w) fill(80 + w, 3 * w, w, 30, kColours[w]);
          },
          "fills by " + std::to_string(rop >> 16));
    }
  }
}

TEST(GdiFastPaths, TransfersInEveryCodeDepthAndClip) {
  struct Pair {
    int depth, srcDepth;
    bool allCodes;
  } pairs[] = {{24, 24, true}, {24, 1, false}, {1, 24, false}, {4, 24, false}, {8, 8, false}, {1, 1, false}};
  for (const Pair& p : pairs) {
    std::vector<std::uint8_t> codes(std::begin(kNamedSourceCodes), std::end(kNamedSourceCodes));
    if (p.allCodes) {
      codes.clear();
      for (int c = 0; c < 256; ++c) codes.push_back(static_cast<std::uint8_t>(c));
    }
    for (std::uint8_t code : codes) {
      for (BrushKind brush : {BrushKind::solid, BrushKind::colourPattern, BrushKind::hatchTransparent}) {
        for (Clip clip : kClips) {
          ExpectSamePixels(
              {p.depth, p.srcDepth},
              [&](Canvas& d, Canvas& s) {
                HBRUSH b = MakeBrush(d, brush);
                SetClip(d, clip);
                SelectObject(d.dc, b);
                SetBkColor(s.dc, gdi::ColorOf(s.At(3, 3)));  // colour to monochrome: this one is white
                BitBlt(d.dc, 2, 1, 20, 16, s.dc, 1, 0, static_cast<DWORD>(code) << 16);
                BitBlt(d.dc, 20, 10, 20, 16, s.dc, -3, -4, static_cast<DWORD>(code) << 16);  // partly off both
                SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
                DeleteObject(b);
              },
              "BitBlt " + std::to_string(code) + " brush " + std::to_string(static_cast<int>(brush)) + " " +
                  Name(clip));
        }
      }
    }
  }
}

TEST(GdiFastPaths, OverlappingTransfersWithinOneSurface) {
  for (int depth : {24, 4}) {
    for (std::uint8_t code : {std::uint8_t{0xCC}, std::uint8_t{0x66}, std::uint8_t{0x88}, std::uint8_t{0xBB}}) {
      for (int dx : {-3, 0, 3}) {
        for (int dy : {-2, 0, 2}) {
          for (Clip clip : kClips) {
            ExpectSamePixels(
                {depth, depth},
                [&](Canvas& d, Canvas&) {
                  SetClip(d, clip);
                  BitBlt(d.dc, 3 + dx, 3 + dy, 22, 13, d.dc, 3, 3, static_cast<DWORD>(code) << 16);
                },
                "in place " + std::to_string(code) + " by " + std::to_string(dx) + "," + std::to_string(dy) + " " +
                    Name(clip));
          }
        }
      }
    }
  }
}

TEST(GdiFastPaths, StretchesAndMirrorsInEveryMode) {
  struct Size {
    int x, y, w, h, sx, sy, sw, sh;
  } sizes[] = {
      {1, 1, 27, 17, 2, 2, 7, 5},     // enlarged
      {2, 2, 9, 6, 0, 0, 23, 17},     // shrunk
      {2, 2, 11, 8, 0, 0, 22, 16},    // halved: blocks of two side by side
      {1, 1, 7, 5, 1, 1, 21, 15},     // by three
      {12, 2, -11, 8, 0, 0, 22, 16},  // halved and mirrored: the blocks run backwards
      {0, 0, 29, 4, 3, 1, 11, 15},    // wider, shorter
      {2, 1, 20, 17, 1, 2, 20, 5},    // taller only: whole rows
      {1, 1, 9, 17, 0, 1, 23, 8},     // narrower, taller: a block of one row
      {27, 1, -25, 16, 1, 1, 9, 9},   // mirrored on the destination
      {1, 17, 25, -15, 20, 2, -9, 7}, // both ways, the source run backwards
      {0, 0, 29, 19, -4, -3, 30, 25}, // reaching past the source's edges
  };
  for (auto [depth, srcDepth] : {std::pair{24, 24}, {8, 24}, {24, 1}, {1, 24}}) {
    for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
      for (std::uint8_t code : {std::uint8_t{0xCC}, std::uint8_t{0x88}, std::uint8_t{0xC0}}) {
        for (const Size& z : sizes) {
          for (Clip clip : {Clip::none, Clip::complex}) {
            ExpectSamePixels(
                {depth, srcDepth},
                [&](Canvas& d, Canvas& s) {
                  HBRUSH b = MakeBrush(d, BrushKind::monoPattern);
                  SelectObject(d.dc, b);
                  SetClip(d, clip);
                  SetStretchBltMode(d.dc, mode);
                  StretchBlt(d.dc, z.x, z.y, z.w, z.h, s.dc, z.sx, z.sy, z.sw, z.sh, static_cast<DWORD>(code) << 16);
                  SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
                  DeleteObject(b);
                },
                "StretchBlt mode " + std::to_string(mode) + " code " + std::to_string(code) + " " +
                    std::to_string(z.w) + "x" + std::to_string(z.h) + " from " + std::to_string(z.sw) + "x" +
                    std::to_string(z.sh) + " " + Name(clip));
          }
        }
      }
    }
  }
}

TEST(GdiFastPaths, TextUnderEveryClip) {
  for (int depth : {24, 4}) {
    for (Clip clip : kClips) {
      for (int bkMode : {OPAQUE, TRANSPARENT}) {
        ExpectSamePixels(
            {depth, depth},
            [&](Canvas& d, Canvas&) {
              SetClip(d, clip);
              SetBkMode(d.dc, bkMode);
              SetTextColor(d.dc, RGB(10, 20, 200));
              SetBkColor(d.dc, RGB(250, 240, 100));
              TextOut(d.dc, -3, 1, "Wavy", 4);
              RECT r{2, 9, 20, 16};
              ExtTextOut(d.dc, 1, 6, ETO_OPAQUE | ETO_CLIPPED, &r, "Clipped", 7, nullptr);
            },
            std::string("text ") + Name(clip) + (bkMode == OPAQUE ? " opaque" : " transparent"));
      }
    }
  }
}

// Coverage masks (glyphs) of every width up to five vectors, rows longer
// than the mask's width, one row read again, in part off the canvas, under
// each clip.
TEST(GdiFastPaths, MasksOfEveryWidth) {
  constexpr int kPitch = 40;
  std::vector<std::uint8_t> mask(kPitch * 4);
  std::uint32_t seed = 5;
  for (std::uint8_t& m : mask) {
    seed = seed * 1664525u + 1013904223u;
    m = (seed >> 29) < 3 ? static_cast<std::uint8_t>(seed >> 20) | 1 : 0;
  }
  for (int depth : {24, 4}) {
    for (Clip clip : kClips) {
      ExpectSamePixels(
          {depth, depth, true, 96, 80},
          [&](Canvas& d, Canvas&) {
            SetClip(d, clip);
            gdi::DC& dc = *gdi::DCOf(d.dc);
            for (int w = 1; w <= kPitch; ++w) {
              dc.procs->mask(dc, (w * 13) % 70 - 6, (w * 2) % 78 - 1, mask.data() + w % 3, w, 3, kPitch, RGB(10, 20, 200));
              dc.procs->mask(dc, w % 9, 60 + w % 19, mask.data() + 2 * w, w, 2, 0, RGB(200, 40, 10));
            }
          },
          std::string("masks ") + Name(clip));
    }
  }
}

TEST(GdiFastPaths, DottedFocusFramesUnderEveryClipAndOrigin) {
  const RECT frames[] = {{2, 3, 25, 14}, {-4, -2, 9, 30}, {5, 5, 6, 12}, {3, 8, 20, 9}, {7, 7, 9, 9}, {11, 4, 12, 5}};
  for (int depth : {24, 8, 4, 1}) {
    for (Clip clip : kClips) {
      for (int shift : {0, 1}) {
        ExpectSamePixels(
            {depth, depth, false},
            [&](Canvas& d, Canvas&) {
              SetClip(d, clip);
              SetViewportOrg(d.dc, shift, 0);
              for (const RECT& f : frames) DrawFocusRect(d.dc, &f);
            },
            std::string("focus frames ") + Name(clip) + (shift ? " shifted" : ""));
      }
    }
  }
}

// A solid one-pixel path along the axes is painted in one go; the same path
// drawn with more segments than that takes, the extra ones of no length,
// is painted segment by segment: the two must agree in every binary mode,
// depth, clip and mapping, for frames, reliefs, runs back over themselves
// (each combined in turn), paths off the canvas and closed ones.
TEST(GdiFastPaths, AxisPathsAgainstTheirSegments) {
  const std::vector<POINT> paths[] = {
      {{2, 15}, {2, 2}, {20, 2}, {20, 3}, {19, 3}, {3, 3}, {3, 15}},  // a relief's light side
      {{1, 1}, {25, 1}, {25, 17}, {1, 17}, {1, 1}},                    // a frame
      {{5, 8}, {22, 8}, {10, 8}, {10, 2}, {10, 16}, {10, 12}},         // back over itself
      {{-3, 5}, {35, 5}, {35, -2}, {12, -2}, {12, 30}},                // off the canvas
      {{4, 4}, {4, 4}, {9, 4}, {9, 11}, {3, 11}},                      // a segment of no length
  };
  const auto padded = [](std::vector<POINT> p) {
    p.resize(p.size() + 17, p.back());
    return p;
  };
  for (int depth : {24, 4, 1}) {
    for (int mode : {R2_COPYPEN, R2_XORPEN, R2_NOT, R2_MASKPEN, R2_MERGENOTPEN}) {
      for (Clip clip : {Clip::none, Clip::rect}) {
        for (int shift : {0, 1}) {
          for (bool closed : {false, true}) {
            const auto draw = [&](bool segmentwise) {
              return [&, segmentwise](Canvas& d, Canvas&) {
                SetClip(d, clip);
                SetROP2(d.dc, mode);
                SetViewportOrg(d.dc, shift, -shift);
                SetWindowOrg(d.dc, -shift, 0);
                HPEN pen = CreatePen(PS_SOLID, shift, RGB(200, 30, 90));  // 0 and 1 both a pixel wide
                HGDIOBJ old = SelectObject(d.dc, pen);
                SelectObject(d.dc, GetStockObject(NULL_BRUSH));
                for (const std::vector<POINT>& p : paths) {
                  const std::vector<POINT> q = segmentwise ? padded(p) : p;
                  if (closed) {
                    Polygon(d.dc, q.data(), static_cast<int>(q.size()));
                  } else {
                    Polyline(d.dc, q.data(), static_cast<int>(q.size()));
                  }
                }
                SelectObject(d.dc, old);
                DeleteObject(pen);
              };
            };
            ExpectSameDrawing({depth, depth, false}, draw(true), draw(false),
                              std::string(closed ? "polygons" : "polylines") + " mode " + std::to_string(mode) + " " +
                                  Name(clip) + (shift ? " shifted" : ""));
          }
        }
      }
    }
  }
}

}  // namespace
