// The font mapper: the faces of the machine and the choice of one for a
// logical font.
//
// Each face carries the name programs know it by (what GetTextFace answers)
// and the fontconfig family of the Debian font that draws it. The built-in
// faces are the system's own faces, each on a pinned font package:
//
//   Arial, Helv, MS Sans Serif, Small Fonts, System   Liberation Sans
//   Times New Roman, Tms Rmn, MS Serif                Liberation Serif
//   Courier New, Courier                              Liberation Mono
//   Fixedsys, Terminal                                DejaVu Sans Mono
//   Symbol, Wingdings                                 DejaVu Sans
//   Modern; Roman, Script                             DejaVu Sans Mono; Serif
//
// Liberation is metric-compatible with the TrueType faces; the older faces
// (raster and vector fonts in the system they come from) take the nearest
// design, DejaVu where a face needs box drawing (OEM) or Greek and
// mathematics (Symbol). A face name first goes through WIN.INI
// [FontSubstitutes], then the built-in substitutes (Helv, Tms Rmn,
// Helvetica, Times, MS Shell Dlg). The choice weighs what the logical font
// asks as Windows' mapper does: character set above all, then TrueType-only
// output, pitch, face name, family; ties go to the table's order.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "win/font.h"

namespace win::gdi {

enum class CodePage : std::uint8_t { ansi, oem, symbol };

struct Face {
  std::string name;             // as programs know it
  BYTE pitchAndFamily;          // FIXED_PITCH or VARIABLE_PITCH | FF_*
  BYTE charSet;
  CodePage codePage;            // how character codes reach the font's glyphs
  bool trueType;                // false: reported as a raster face
  std::int16_t defaultHeight;   // the cell height of lfHeight 0
  bool alwaysBold;              // System
  std::string family;           // fontconfig family of the font behind it
  std::string file;             // an added font: its Linux file (else empty)
  std::string resource;         // an added font: the DOS path it came from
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
  bool bold;
  bool italic;
};
Choice ChooseFace(const LOGFONT& lf);

// Added faces (AddFontResource): `families` of the file, each a new face;
// the answer is how many were new.
int AddFaces(const std::string& resource, const std::string& file,
             const std::vector<std::pair<std::string, bool>>& familiesFixed);
int RemoveFaces(const std::string& resource);

}  // namespace win::gdi
