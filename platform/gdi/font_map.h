// The font mapper: the faces of the machine and the choice of one for a
// logical font.
//
// Each face carries the name programs know it by (what GetTextFace answers)
// and how it is drawn. TrueType faces stand on metric-compatible Debian
// fonts found through fontconfig; raster faces are the system's bitmap
// fonts in their fixed sizes, each size drawn from a pinned bitmap font
// file (fonts-wine) where one has it, else by the face's outline font at
// that size; vector faces scale freely on an outline font (sizes are cell
// heights in pixels at 96 dpi; printers draw every face on its outlines):
//
//   face             kind      sizes from .FON     outline font, other sizes
//   System           raster    16 (bold design)    Liberation Sans
//   MS Sans Serif    raster    13, 16, 20          24, 29, 37: Liberation Sans
//   MS Serif         raster    -                   Liberation Serif
//   Courier          raster    13                  16, 20: Liberation Mono
//   Small Fonts      raster    11                  3 to 10: Liberation Sans
//   Fixedsys         raster    15                  DejaVu Sans Mono
//   Terminal (OEM)   raster    -                   DejaVu Sans Mono
//   Arial, Times New Roman, Courier New             Liberation Sans, Serif, Mono
//   Symbol, Wingdings                               DejaVu Sans
//   Modern; Roman, Script (vector, OEM)             DejaVu Sans Mono; Serif
//
// A face name first goes through WIN.INI [FontSubstitutes], then the
// built-in substitutes (Helv, Tms Rmn, Helvetica, Times, MS Shell Dlg). The
// choice weighs what the logical font asks as Windows' mapper does:
// character set above all, then TrueType-only output, pitch, face name,
// family; ties go to the table's order. A raster face then takes the size
// the mapper's height penalties prefer, a whole multiple of one of its
// sizes.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "win/font.h"

namespace win::gdi {

enum class CodePage : std::uint8_t { ansi, oem, symbol };
enum class FaceKind : std::uint8_t { trueType, raster, vector };

// One of a raster face's sizes: its point size at 96 dpi, its cell height,
// and the bitmap font that draws it (a file of the raster fonts' folder and
// the font's index in it), or none: the face's outline font draws it, as
// wide as `width` on average when given (the fixed-pitch faces' cells).
struct RasterSize {
  std::int16_t points;
  std::int16_t height;
  const char* file;
  int index;
  std::int16_t width = 0;
  // The character height (cell less internal leading) the size is made for.
  int Em() const { return (points * 96 + 36) / 72; }
};

struct Face {
  std::string name;             // as programs know it
  BYTE pitchAndFamily;          // FIXED_PITCH or VARIABLE_PITCH | FF_*
  BYTE charSet;
  CodePage codePage;            // how character codes reach the font's glyphs
  FaceKind kind;
  std::int16_t defaultHeight;   // the cell height of lfHeight 0
  std::int16_t weight;          // the design's weight (System's is bold)
  std::string family;           // fontconfig family of the outline font
  std::vector<RasterSize> sizes;  // a raster face's sizes, smallest first
  std::string file;             // an added font: its Linux file (else empty)
  std::string resource;         // an added font: the DOS path it came from
  bool TrueType() const { return kind == FaceKind::trueType; }
};

// Every face: the built-in table, then the faces AddFontResource added
// (a face stays where it is until it is removed).
const std::list<Face>& Faces();

// The face a name names (after substitution), or null.
const Face* FindFace(const char* name);
// The face name after WIN.INI [FontSubstitutes] and the built-in table.
std::string SubstituteFace(const char* name);

struct Choice {
  const Face* face;
  bool bold;    // drawn bold: asked (FW_SEMIBOLD and above) or the design's
  bool italic;
};
Choice ChooseFace(const LOGFONT& lf);

// A raster face's size for a height in device pixels (Windows' signs: a
// cell, a character height when negative, the default cell when 0): one of
// its sizes scaled by a whole multiple, the one the mapper's penalties
// prefer (a pixel too large costs four times a pixel too small, a scaling
// a little more than none).
struct SizeChoice {
  const RasterSize* size;
  int scale;
};
SizeChoice ChooseSize(const Face& face, int height);
// The whole multiple (at most the largest raster scaling) of `unit` that
// best meets `wanted` by the same penalties.
int ChooseMultiple(int unit, int wanted);

// Added faces (AddFontResource): `families` of the file, each a new face;
// the answer is how many were new.
int AddFaces(const std::string& resource, const std::string& file,
             const std::vector<std::pair<std::string, bool>>& familiesFixed);
int RemoveFaces(const std::string& resource);

}  // namespace win::gdi
