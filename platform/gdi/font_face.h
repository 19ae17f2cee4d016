// Physical fonts: a logical font realised at its device size.
//
// TrueType and vector faces: the face's outline font is found on disk
// through fontconfig (the family and style must be the pinned font's own:
// no fallback to another design) and loaded by FreeType at the pixel size
// the logical font asks. Glyphs are hinted by the TrueType bytecode
// interpreter in its version 35 (the classic, full hinting) and rendered
// one bit a pixel, so that screen text is aliased and the same on every
// machine. A style the font has no file for is simulated (emboldened,
// slanted). Metrics follow Windows' TrueType rules: ascent and descent are
// the OS/2 table's Windows ascent and descent at the size, the cell height
// their sum, internal leading the cell less the em, external leading what
// the horizontal header's line gap adds beyond the cell; the average width
// is the OS/2 average, the maximum the widest advance; widths are the
// hinted advances.
//
// Raster faces on a raster device: the size the mapper chooses, drawn from
// its bitmap font (.FON, through FreeType) with that font's own metrics,
// or by the outline font at the size's cell where no bitmap font has it;
// scaled by whole multiples by repeating pixels; never turned. Bold and
// italic are simulated as Windows does for raster fonts: bold overstrikes
// each glyph one pixel to the right, making every advance one pixel wider;
// italic shifts each row right by half its height above the cell's bottom;
// both report the extra width a string takes as tmOverhang. A device that
// draws text itself (a printer) takes raster faces on their outline font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi/font_map.h"
#include "win/font.h"

namespace win::gdi {

struct Glyph {
  std::int32_t left = 0;  // bitmap's left edge from the pen
  std::int32_t top = 0;   // bitmap's top row above the pen (y up)
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::vector<std::uint8_t> mask;   // width * rows, 1 = ink
  bool On(std::int32_t x, std::int32_t y) const { return mask[static_cast<std::size_t>(y) * width + x] != 0; }
};

class PhysicalFont {
 public:
  ~PhysicalFont();
  PhysicalFont(const PhysicalFont&) = delete;
  PhysicalFont& operator=(const PhysicalFont&) = delete;

  const TEXTMETRIC& Metrics() const { return tm_; }
  const Face& FaceOf() const { return face_; }
  // The advance of a character code (unrotated), a simulated bold's pixel
  // included.
  std::int16_t Width(std::uint8_t code) const { return widths_[code]; }
  // Escapement in tenths of a degree (0 to 3599).
  int Escapement() const { return escapement_; }
  // The glyph of a code, drawn along the escapement (at its first use).
  const Glyph& GlyphOf(std::uint8_t code) { return loaded_[code] ? glyphs_[code] : Draw(code); }
  // Underline and strike-out bars: top row below the baseline (negative:
  // above) and thickness.
  std::int32_t UnderlineTop() const { return underlineTop_; }
  std::int32_t UnderlineSize() const { return underlineSize_; }
  std::int32_t StrikeTop() const { return strikeTop_; }
  std::int32_t StrikeSize() const { return strikeSize_; }
  // The font file and size behind it (vector drawing on printers).
  const std::string& File() const { return file_; }
  int FileIndex() const { return index_; }
  int PixelsEm() const { return ppemY_; }
  int PixelsEmX() const { return ppemX_; }
  // The font file's glyph of a code (its missing-glyph box for a code
  // without a character).
  std::uint32_t GlyphIndexOf(std::uint8_t code) const;
  bool SimulatedBold() const { return fakeBold_; }
  bool SimulatedItalic() const { return fakeItalic_; }

 private:
  friend std::shared_ptr<PhysicalFont> Realize(const LOGFONT& lf, bool outlines);
  PhysicalFont() = default;
  bool Open(const LOGFONT& lf, bool outlines);
  bool OpenOutline(const LOGFONT& lf, int height, int width, bool bold, bool italic);
  bool OpenBitmap(const LOGFONT& lf, const RasterSize& size, int scale);
  void SimulateRaster(bool bold, bool italic);
  void MeasureWidths();
  BYTE PitchAndFamily() const;
  std::uint32_t GlyphIndex(std::uint8_t code) const;
  bool Load(std::uint32_t index);
  bool Absent(std::uint8_t code) const;
  const Glyph& Draw(std::uint8_t code);

  Face face_;  // a copy: an added face may go while the font is in use
  void* ft_ = nullptr;  // FT_Face
  std::string file_;
  int index_ = 0;
  bool fakeBold_ = false;     // FreeType's emboldening (outline faces)
  bool fakeItalic_ = false;
  bool bitmap_ = false;       // a bitmap font's size
  int scaleX_ = 1, scaleY_ = 1;  // its pixels repeated
  bool overstrike_ = false;   // a raster face's simulated bold
  bool slant_ = false;        // a raster face's simulated italic
  int ppemX_ = 0;
  int ppemY_ = 0;
  int escapement_ = 0;
  TEXTMETRIC tm_{};
  std::int16_t widths_[256] = {};
  std::int32_t underlineTop_ = 0, underlineSize_ = 1, strikeTop_ = 0, strikeSize_ = 1;
  Glyph glyphs_[256];
  bool loaded_[256] = {};
};

// The physical font of a logical font in device pixels (shared and kept:
// the same logical font realises once), on outline fonts only when
// `outlines` (a device that draws text itself). Null only when the pinned
// font files are missing from the machine.
std::shared_ptr<PhysicalFont> Realize(const LOGFONT& lf, bool outlines = false);
// Forgets the physical fonts of faces that were removed.
void ForgetRealizedFonts();
// Counts what may make a font handle realise differently than before: the
// realised fonts forgotten, a font object deleted (its handle may come
// back naming another font).
std::uint32_t RealizedEpoch();
void FontObjectDeleted();

// The face name of a font file's families (AddFontResource); empty when
// FreeType cannot read it. Each family comes with whether it is fixed pitch.
std::vector<std::pair<std::string, bool>> FamiliesOfFile(const std::string& file);

}  // namespace win::gdi
