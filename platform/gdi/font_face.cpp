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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gdi/glyph_map.h"

namespace win::gdi {
namespace {

// Sizes above this are taken as this: a glyph bitmap stays small whatever a
// logical font asks.
constexpr int kMaxPixelsEm = 1000;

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

std::map<std::string, std::shared_ptr<PhysicalFont>>& Cache() {
  static std::map<std::string, std::shared_ptr<PhysicalFont>> cache;
  return cache;
}

}  // namespace

PhysicalFont::~PhysicalFont() {
  if (ft_) FT_Done_Face(F(ft_));
}

std::uint32_t PhysicalFont::GlyphIndex(std::uint8_t code) const {
  const char32_t u = UnicodeOf(face_.codePage, code);
  return u ? FT_Get_Char_Index(F(ft_), u) : 0;
}

std::uint32_t PhysicalFont::GlyphIndexOf(std::uint8_t code) const {
  return code < tm_.tmFirstChar ? 0 : GlyphIndex(code);
}

bool PhysicalFont::Load(std::uint32_t index) {
  FT_Face f = F(ft_);
  if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_AUTOHINT) != 0) return false;
  if (fakeItalic_) FT_GlyphSlot_Oblique(f->glyph);
  if (fakeBold_) FT_GlyphSlot_Embolden(f->glyph);
  return true;
}

bool PhysicalFont::Open(const LOGFONT& lf) {
  const Choice choice = ChooseFace(lf);
  face_ = *choice.face;
  FontFile ff;
  if (!face_.file.empty()) {
    ff = {face_.file, 0, false, false};
  } else if (!FindFile(face_.family, choice.bold, choice.italic, &ff)) {
    return false;
  }
  FT_Face f = nullptr;
  if (!Library() || FT_New_Face(Library(), ff.path.c_str(), ff.index, &f) != 0) return false;
  ft_ = f;
  file_ = ff.path;
  index_ = ff.index;
  fakeBold_ = choice.bold && !ff.bold;
  fakeItalic_ = choice.italic && !ff.italic;

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  const double upem = f->units_per_EM ? f->units_per_EM : 2048;
  const int winAscent = os2 ? os2->usWinAscent : f->ascender;
  const int winDescent = os2 ? os2->usWinDescent : -f->descender;
  const int avg = WeightedAverage(f);

  // A cell height takes the largest size whose cell does not exceed it.
  const int height = lf.lfHeight ? lf.lfHeight : face_.defaultHeight;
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
  ppemX_ = lf.lfWidth ? Round(std::abs(lf.lfWidth) * upem / avg) : ppemY_;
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
  const bool fixed = (face_.pitchAndFamily & 0x03) == FIXED_PITCH;
  tm_.tmFirstChar = face_.codePage == CodePage::oem ? 0 : 0x20;
  tm_.tmLastChar = 0xFF;
  tm_.tmDefaultChar = 0x80;
  tm_.tmBreakChar = 0x20;
  tm_.tmPitchAndFamily = static_cast<BYTE>((face_.pitchAndFamily & 0xF0) | (fixed ? 0 : TMPF_FIXED_PITCH) |
                                           (face_.trueType ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
  tm_.tmCharSet = face_.charSet;
  tm_.tmItalic = choice.italic ? 1 : 0;
  tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  const int fileWeight = os2 && os2->usWeightClass ? os2->usWeightClass : FW_NORMAL;
  tm_.tmWeight = static_cast<std::int16_t>(fakeBold_ ? FW_BOLD : fileWeight);
  tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;

  // Widths: the hinted advances; a code without a character takes the
  // font's missing-glyph box.
  int widest = 0;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const bool absent = c < tm_.tmFirstChar || (c != ' ' && GlyphIndex(code) == 0);
    widths_[c] = 0;
    if (Load(absent ? 0 : GlyphIndex(code))) {
      widths_[c] = static_cast<std::int16_t>((f->glyph->advance.x + 32) >> 6);
    }
    widest = std::max<int>(widest, widths_[c]);
  }
  tm_.tmAveCharWidth = static_cast<std::int16_t>(fixed ? widths_[static_cast<unsigned char>('x')] : sx(avg));
  tm_.tmMaxCharWidth = static_cast<std::int16_t>(std::max(widest, hhea ? sx(hhea->advance_Width_Max) : 0));

  underlineSize_ = std::max(1, post ? sy(post->underlineThickness) : 1);
  underlineTop_ = std::max(1, post ? sy(-post->underlinePosition) : tm_.tmDescent / 2);
  if (underlineTop_ + underlineSize_ > tm_.tmDescent) {
    underlineTop_ = std::max(1, tm_.tmDescent - underlineSize_);
  }
  strikeSize_ = std::max(1, os2 ? sy(os2->yStrikeoutSize) : 1);
  strikeTop_ = -(os2 ? sy(os2->yStrikeoutPosition) : tm_.tmAscent / 3);

  escapement_ = ((lf.lfEscapement % 3600) + 3600) % 3600;
  return true;
}

const Glyph& PhysicalFont::GlyphOf(std::uint8_t code) {
  Glyph& g = glyphs_[code];
  if (loaded_[code]) return g;
  loaded_[code] = true;
  FT_Face f = F(ft_);
  if (escapement_) {
    const double a = escapement_ * M_PI / 1800.0;
    const FT_Fixed c = std::lround(std::cos(a) * 65536.0);
    const FT_Fixed s = std::lround(std::sin(a) * 65536.0);
    FT_Matrix m{c, -s, s, c};
    FT_Set_Transform(f, &m, nullptr);
  }
  const bool absent = code < tm_.tmFirstChar || (code != ' ' && GlyphIndex(code) == 0);
  const bool ok = Load(absent ? 0 : GlyphIndex(code)) && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) == 0;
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
  return g;
}

std::shared_ptr<PhysicalFont> Realize(const LOGFONT& lf) {
  LOGFONT k = lf;
  const std::size_t len = strnlen(k.lfFaceName, LF_FACESIZE);
  std::memset(k.lfFaceName + len, 0, LF_FACESIZE - len);
  const std::string key(reinterpret_cast<const char*>(&k), sizeof k);
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<PhysicalFont> font(new PhysicalFont);
  if (!font->Open(k)) return nullptr;
  // Kept within bounds: fonts in use live on in their holders.
  if (cache.size() >= 256) cache.clear();
  cache[key] = font;
  return font;
}

void ForgetRealizedFonts() { Cache().clear(); }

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
