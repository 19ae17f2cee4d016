// Physical fonts over FreeType and fontconfig.
#include "gdi/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <strings.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "gdi/glyph_map.h"

namespace win::gdi {
namespace {

// Sizes above this are taken as this: a glyph bitmap stays small whatever a
// logical font asks.
constexpr int kMaxPixelsEm = 1000;

// Where fonts-wine puts the raster faces' bitmap fonts.
constexpr const char* kRasterFolder = "/usr/share/wine/fonts/";

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(l, "truetype", "interpreter-version", &version);
    return l;
  }();
  return lib;
}

FT_Face F(void* p) { return static_cast<FT_Face>(p); }

struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

bool HasFamily(FcPattern* m, const std::string& family) {
  FcChar8* s = nullptr;
  for (int n = 0; FcPatternGetString(m, FC_FAMILY, n, &s) == FcResultMatch; ++n) {
    if (strcasecmp(reinterpret_cast<const char*>(s), family.c_str()) == 0) return true;
  }
  return false;
}

// The file of a family in a style, from fontconfig; false when the machine
// has no font of that family.
bool FindFile(const std::string& family, bool bold, bool italic, FontFile* out) {
  static const bool ready = FcInit() == FcTrue;
  FcConfig* config = nullptr;  // the current configuration, cairo's too
  static std::map<std::string, FontFile> found;
  const std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  if (auto it = found.find(key); it != found.end()) {
    *out = it->second;
    return true;
  }
  if (!ready) return false;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(p, FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(config, p, &result);
  FcPatternDestroy(p);
  bool ok = false;
  if (m && HasFamily(m, family)) {
    FcChar8* file = nullptr;
    int index = 0, weight = 0, slant = 0;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(m, FC_SLANT, 0, &slant);
      *out = {reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_DEMIBOLD,
              slant != FC_SLANT_ROMAN};
      found[key] = *out;
      ok = true;
    }
  }
  if (m) FcPatternDestroy(m);
  return ok;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The average width in font units, weighted by the frequency of the small
// letters and the space in text, as the first TrueType fonts defined it
// (later fonts average every glyph of a large repertoire instead, which
// would make a metric-compatible font report another average).
int WeightedAverage(FT_Face f) {
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2,  166};
  long sum = 0;
  for (int i = 0; i < 27; ++i) {
    const FT_ULong ch = i < 26 ? 'a' + i : ' ';
    const FT_UInt index = FT_Get_Char_Index(f, ch);
    if (!index || FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE) != 0) return f->units_per_EM / 2;
    sum += f->glyph->advance.x * kWeights[i];
  }
  return std::max(1, static_cast<int>(sum / 1000));
}

// A glyph's pixels repeated `sx` times across and `sy` times down.
void Scale(Glyph& g, int sx, int sy) {
  Glyph big;
  big.left = g.left * sx;
  big.top = g.top * sy;
  big.width = g.width * sx;
  big.rows = g.rows * sy;
  big.mask.resize(static_cast<std::size_t>(big.width) * big.rows);
  for (int y = 0; y < big.rows; ++y) {
    for (int x = 0; x < big.width; ++x) {
      big.mask[static_cast<std::size_t>(y) * big.width + x] = g.On(x / sx, y / sy);
    }
  }
  g = std::move(big);
}

// The glyph drawn again one pixel to its right: one column wider.
void Overstrike(Glyph& g) {
  Glyph bold = g;
  bold.width = g.width + 1;
  bold.mask.assign(static_cast<std::size_t>(bold.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < bold.width; ++x) {
      const bool ink = (x < g.width && g.On(x, y)) || (x > 0 && g.On(x - 1, y));
      bold.mask[static_cast<std::size_t>(y) * bold.width + x] = ink;
    }
  }
  g = std::move(bold);
}

// Each row shifted right by half its height above the cell's bottom
// (`descent` rows below the baseline); `overhang` more columns.
void Slant(Glyph& g, int descent, int overhang) {
  Glyph slanted = g;
  slanted.width = g.width + overhang;
  slanted.mask.assign(static_cast<std::size_t>(slanted.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const int shift = std::clamp((g.top - 1 - y + descent) / 2, 0, overhang);
    for (int x = 0; x < g.width; ++x) {
      slanted.mask[static_cast<std::size_t>(y) * slanted.width + x + shift] = g.On(x, y);
    }
  }
  g = std::move(slanted);
}

// A realised font's key: the logical font, its face name padded with NULs,
// and whether only outlines would do. Fixed in size, so that the look-up
// each text output makes allocates nothing.
using FontKey = std::array<char, sizeof(LOGFONT) + 1>;
struct KeyOrder {
  bool operator()(const FontKey& a, const FontKey& b) const { return std::memcmp(a.data(), b.data(), a.size()) < 0; }
};

std::map<FontKey, std::shared_ptr<PhysicalFont>, KeyOrder>& Cache() {
  static std::map<FontKey, std::shared_ptr<PhysicalFont>, KeyOrder> cache;
  return cache;
}

std::uint32_t realizedEpoch = 0;

}  // namespace

PhysicalFont::~PhysicalFont() {
  if (ft_) FT_Done_Face(F(ft_));
}

std::uint32_t PhysicalFont::GlyphIndex(std::uint8_t code) const {
  if (bitmap_) {
    // Codes outside the font's range draw its default character.
    const bool inside = code >= tm_.tmFirstChar && code <= tm_.tmLastChar;
    return FT_Get_Char_Index(F(ft_), inside ? code : tm_.tmDefaultChar);
  }
  const char32_t u = UnicodeOf(face_.codePage, code);
  return u ? FT_Get_Char_Index(F(ft_), u) : 0;
}

std::uint32_t PhysicalFont::GlyphIndexOf(std::uint8_t code) const {
  return code < tm_.tmFirstChar ? 0 : GlyphIndex(code);
}

// An outline font's code without a character takes its missing-glyph box.
bool PhysicalFont::Absent(std::uint8_t code) const {
  return !bitmap_ && (code < tm_.tmFirstChar || (code != ' ' && GlyphIndex(code) == 0));
}

bool PhysicalFont::Load(std::uint32_t index) {
  FT_Face f = F(ft_);
  if (FT_Load_Glyph(f, index, bitmap_ ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO | FT_LOAD_NO_AUTOHINT) != 0) {
    return false;
  }
  if (fakeItalic_) FT_GlyphSlot_Oblique(f->glyph);
  if (fakeBold_) FT_GlyphSlot_Embolden(f->glyph);
  return true;
}

BYTE PhysicalFont::PitchAndFamily() const {
  const bool fixed = (face_.pitchAndFamily & 0x03) == FIXED_PITCH;
  BYTE kind = 0;
  if (face_.kind == FaceKind::trueType) kind = TMPF_TRUETYPE | TMPF_VECTOR;
  if (face_.kind == FaceKind::vector) kind = TMPF_VECTOR;
  return static_cast<BYTE>((face_.pitchAndFamily & 0xF0) | (fixed ? 0 : TMPF_FIXED_PITCH) | kind);
}

// The advances, scaled across.
void PhysicalFont::MeasureWidths() {
  int widest = 0;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    widths_[c] = 0;
    if (Load(Absent(code) ? 0 : GlyphIndex(code))) {
      widths_[c] = static_cast<std::int16_t>(((F(ft_)->glyph->advance.x + 32) >> 6) * scaleX_);
    }
    widest = std::max<int>(widest, widths_[c]);
  }
  tm_.tmMaxCharWidth = static_cast<std::int16_t>(std::max<int>(tm_.tmMaxCharWidth, widest));
}

bool PhysicalFont::Open(const LOGFONT& lf, bool outlines) {
  const Choice choice = ChooseFace(lf);
  face_ = *choice.face;
  escapement_ = ((lf.lfEscapement % 3600) + 3600) % 3600;
  if (face_.kind != FaceKind::raster || outlines) {
    return OpenOutline(lf, lf.lfHeight, lf.lfWidth, choice.bold, choice.italic);
  }
  const SizeChoice size = ChooseSize(face_, lf.lfHeight);
  const RasterSize& s = *size.size;
  const bool ok = s.file ? OpenBitmap(lf, s, size.scale)
                         : OpenOutline(lf, size.scale * s.height, lf.lfWidth ? lf.lfWidth : size.scale * s.width,
                                       false, false);
  if (!ok) return false;
  escapement_ = 0;  // raster text is never turned
  SimulateRaster(choice.bold && face_.weight < FW_SEMIBOLD, choice.italic);
  return true;
}

bool PhysicalFont::OpenOutline(const LOGFONT& lf, int height, int width, bool bold, bool italic) {
  FontFile ff;
  if (!face_.file.empty()) {
    ff = {face_.file, 0, false, false};
  } else if (!FindFile(face_.family, bold, italic, &ff)) {
    return false;
  }
  FT_Face f = nullptr;
  if (!Library() || FT_New_Face(Library(), ff.path.c_str(), ff.index, &f) != 0) return false;
  ft_ = f;
  file_ = ff.path;
  index_ = ff.index;
  fakeBold_ = bold && !ff.bold;
  fakeItalic_ = italic && !ff.italic;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  const double upem = f->units_per_EM ? f->units_per_EM : 2048;
  const int winAscent = os2 ? os2->usWinAscent : f->ascender;
  const int winDescent = os2 ? os2->usWinDescent : -f->descender;
  const int avg = WeightedAverage(f);

  // A cell height takes the largest size whose cell does not exceed it.
  if (!height) height = face_.defaultHeight;
  const auto cellAt = [&](int ppem) {
    return Round(winAscent * double(ppem) / upem) + Round(winDescent * double(ppem) / upem);
  };
  if (height < 0) {
    ppemY_ = std::clamp(-height, 1, kMaxPixelsEm);
  } else {
    ppemY_ = std::clamp(static_cast<int>(height * upem / std::max(1, winAscent + winDescent)) + 1, 1,
                        kMaxPixelsEm);
    while (ppemY_ > 1 && cellAt(ppemY_) > height) --ppemY_;
  }
  ppemX_ = width ? Round(std::abs(width) * upem / avg) : ppemY_;
  ppemX_ = std::clamp(ppemX_, 1, kMaxPixelsEm);
  if (FT_Set_Pixel_Sizes(f, ppemX_, ppemY_) != 0) return false;
  const auto sy = [&](double v) { return Round(v * ppemY_ / upem); };
  const auto sx = [&](double v) { return Round(v * ppemX_ / upem); };

  tm_.tmAscent = static_cast<std::int16_t>(sy(winAscent));
  tm_.tmDescent = static_cast<std::int16_t>(sy(winDescent));
  tm_.tmHeight = static_cast<std::int16_t>(tm_.tmAscent + tm_.tmDescent);
  tm_.tmInternalLeading = static_cast<std::int16_t>(std::max(0, tm_.tmHeight - ppemY_));
  if (hhea) {
    const int beyond = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    tm_.tmExternalLeading = static_cast<std::int16_t>(std::max(0, sy(beyond)));
  }
  tm_.tmFirstChar = face_.codePage == CodePage::oem ? 0 : 0x20;
  tm_.tmLastChar = 0xFF;
  tm_.tmDefaultChar = 0x80;
  tm_.tmBreakChar = 0x20;
  tm_.tmPitchAndFamily = PitchAndFamily();
  tm_.tmCharSet = face_.charSet;
  tm_.tmItalic = italic ? 1 : 0;
  tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  const int fileWeight = os2 && os2->usWeightClass ? os2->usWeightClass : FW_NORMAL;
  tm_.tmWeight = static_cast<std::int16_t>(fakeBold_ ? FW_BOLD : fileWeight);
  tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;

  tm_.tmMaxCharWidth = static_cast<std::int16_t>(hhea ? sx(hhea->advance_Width_Max) : 0);
  MeasureWidths();
  const bool fixed = (face_.pitchAndFamily & 0x03) == FIXED_PITCH;
  tm_.tmAveCharWidth = static_cast<std::int16_t>(fixed ? widths_[static_cast<unsigned char>('x')] : sx(avg));

  underlineSize_ = std::max(1, post ? sy(post->underlineThickness) : 1);
  underlineTop_ = std::max(1, post ? sy(-post->underlinePosition) : tm_.tmDescent / 2);
  if (underlineTop_ + underlineSize_ > tm_.tmDescent) {
    underlineTop_ = std::max(1, tm_.tmDescent - underlineSize_);
  }
  strikeSize_ = std::max(1, os2 ? sy(os2->yStrikeoutSize) : 1);
  strikeTop_ = -(os2 ? sy(os2->yStrikeoutPosition) : tm_.tmAscent / 3);
  return true;
}

// A bitmap font's size, its pixels repeated `scale` times down and as many
// times across as lfWidth asks (as many as down without one).
bool PhysicalFont::OpenBitmap(const LOGFONT& lf, const RasterSize& size, int scale) {
  const std::string path = std::string(kRasterFolder) + size.file;
  FT_Face f = nullptr;
  if (!Library() || FT_New_Face(Library(), path.c_str(), size.index, &f) != 0) return false;
  ft_ = f;
  file_ = path;
  index_ = size.index;
  bitmap_ = true;
  FT_WinFNT_HeaderRec h{};
  if (f->num_fixed_sizes < 1 || FT_Select_Size(f, 0) != 0 || f->num_charmaps < 1 ||
      FT_Set_Charmap(f, f->charmaps[0]) != 0 || FT_Get_WinFNT_Header(f, &h) != 0) {
    return false;
  }
  scaleY_ = scale;
  scaleX_ = lf.lfWidth ? ChooseMultiple(h.avg_width, std::abs(lf.lfWidth)) : scale;
  ppemY_ = (h.pixel_height - h.internal_leading) * scaleY_;
  ppemX_ = ppemY_ * scaleX_ / scaleY_;

  tm_.tmHeight = static_cast<std::int16_t>(h.pixel_height * scaleY_);
  tm_.tmAscent = static_cast<std::int16_t>(h.ascent * scaleY_);
  tm_.tmDescent = static_cast<std::int16_t>(tm_.tmHeight - tm_.tmAscent);
  tm_.tmInternalLeading = static_cast<std::int16_t>(h.internal_leading * scaleY_);
  tm_.tmExternalLeading = static_cast<std::int16_t>(h.external_leading * scaleY_);
  tm_.tmAveCharWidth = static_cast<std::int16_t>(h.avg_width * scaleX_);
  tm_.tmMaxCharWidth = static_cast<std::int16_t>(h.max_width * scaleX_);
  tm_.tmWeight = static_cast<std::int16_t>(h.weight);
  tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm_.tmFirstChar = h.first_char;
  tm_.tmLastChar = h.last_char;
  tm_.tmDefaultChar = static_cast<BYTE>(h.first_char + h.default_char);
  tm_.tmBreakChar = static_cast<BYTE>(h.first_char + h.break_char);
  tm_.tmPitchAndFamily = PitchAndFamily();
  tm_.tmCharSet = face_.charSet;
  tm_.tmDigitizedAspectX = static_cast<std::int16_t>(h.horizontal_resolution);
  tm_.tmDigitizedAspectY = static_cast<std::int16_t>(h.vertical_resolution);
  MeasureWidths();

  // One row of the cell, scaled: the underline below the baseline, the
  // strike-out through the small letters.
  underlineSize_ = strikeSize_ = scaleY_;
  underlineTop_ = std::clamp(tm_.tmDescent / 2, 1, std::max(1, tm_.tmDescent - underlineSize_));
  strikeTop_ = -(tm_.tmAscent / 3);
  return true;
}

void PhysicalFont::SimulateRaster(bool bold, bool italic) {
  if (bold) {
    overstrike_ = true;
    for (std::int16_t& w : widths_) ++w;
    ++tm_.tmAveCharWidth;
    ++tm_.tmMaxCharWidth;
    ++tm_.tmOverhang;
    tm_.tmWeight = FW_BOLD;
  }
  if (italic) {
    slant_ = true;
    tm_.tmItalic = 1;
    tm_.tmOverhang = static_cast<std::int16_t>(tm_.tmOverhang + (tm_.tmHeight - 1) / 2);
  }
}

const Glyph& PhysicalFont::Draw(std::uint8_t code) {
  Glyph& g = glyphs_[code];
  loaded_[code] = true;
  FT_Face f = F(ft_);
  if (escapement_) {
    const double a = escapement_ * M_PI / 1800.0;
    const FT_Fixed c = std::lround(std::cos(a) * 65536.0);
    const FT_Fixed s = std::lround(std::sin(a) * 65536.0);
    FT_Matrix m{c, -s, s, c};
    FT_Set_Transform(f, &m, nullptr);
  }
  const bool ok = Load(Absent(code) ? 0 : GlyphIndex(code)) && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) == 0;
  if (escapement_) FT_Set_Transform(f, nullptr, nullptr);
  if (!ok) return g;
  const FT_Bitmap& b = f->glyph->bitmap;
  g.left = f->glyph->bitmap_left;
  g.top = f->glyph->bitmap_top;
  g.width = static_cast<std::int32_t>(b.width);
  g.rows = static_cast<std::int32_t>(b.rows);
  g.mask.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const unsigned char* src = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x) {
      g.mask[static_cast<std::size_t>(y) * g.width + x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
  if (scaleX_ > 1 || scaleY_ > 1) Scale(g, scaleX_, scaleY_);
  if (overstrike_) Overstrike(g);
  if (slant_) Slant(g, tm_.tmDescent, (tm_.tmHeight - 1) / 2);
  return g;
}

std::shared_ptr<PhysicalFont> Realize(const LOGFONT& lf, bool outlines) {
  LOGFONT k = lf;
  const std::size_t len = strnlen(k.lfFaceName, LF_FACESIZE);
  std::memset(k.lfFaceName + len, 0, LF_FACESIZE - len);
  FontKey key{};
  std::memcpy(key.data(), &k, sizeof k);
  key[sizeof k] = outlines ? 'o' : 0;
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<PhysicalFont> font(new PhysicalFont);
  if (!font->Open(k, outlines)) return nullptr;
  // Kept within bounds: fonts in use live on in their holders.
  if (cache.size() >= 256) ForgetRealizedFonts();
  cache[key] = font;
  return font;
}

void ForgetRealizedFonts() {
  Cache().clear();
  ++realizedEpoch;
}

std::uint32_t RealizedEpoch() { return realizedEpoch; }
void FontObjectDeleted() { ++realizedEpoch; }

std::vector<std::pair<std::string, bool>> FamiliesOfFile(const std::string& file) {
  std::vector<std::pair<std::string, bool>> out;
  FT_Face f = nullptr;
  if (!Library() || FT_New_Face(Library(), file.c_str(), -1, &f) != 0) return out;
  const long count = f->num_faces;
  FT_Done_Face(f);
  for (long i = 0; i < count && i < 64; ++i) {
    if (FT_New_Face(Library(), file.c_str(), i, &f) != 0) continue;
    if (f->family_name && FT_IS_SCALABLE(f)) {
      const std::pair<std::string, bool> one{f->family_name, FT_IS_FIXED_WIDTH(f) != 0};
      if (std::find(out.begin(), out.end(), one) == out.end()) out.push_back(one);
    }
    FT_Done_Face(f);
  }
  return out;
}

}  // namespace win::gdi
