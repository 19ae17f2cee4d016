// The font mapper: face table, substitutes and the weighted choice.
#include "gdi/font_map.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "win/profile.h"

namespace win::gdi {
namespace {

constexpr BYTE kSwiss = VARIABLE_PITCH | FF_SWISS;
constexpr BYTE kRoman = VARIABLE_PITCH | FF_ROMAN;
constexpr BYTE kModern = FIXED_PITCH | FF_MODERN;
constexpr BYTE kDecorative = VARIABLE_PITCH | FF_DECORATIVE;

// Windows 3.1's sizes of its raster faces at 96 dpi; those fonts-wine
// draws name their bitmap font.
constexpr RasterSize kSystemSizes[] = {{10, 16, "vgasys.fon", 0}};
constexpr RasterSize kSansSizes[] = {{8, 13, "sserife.fon", 0}, {10, 16, "sserife.fon", 1},
                                     {12, 20, "sserife.fon", 2}, {14, 24, nullptr, 0},
                                     {18, 29, nullptr, 0}, {24, 37, nullptr, 0}};
constexpr RasterSize kSerifSizes[] = {{8, 13, nullptr, 0},  {10, 16, nullptr, 0}, {12, 19, nullptr, 0},
                                      {14, 21, nullptr, 0}, {18, 27, nullptr, 0}, {24, 35, nullptr, 0}};
constexpr RasterSize kCourierSizes[] = {{10, 13, "coure.fon", 0}, {12, 16, nullptr, 0, 9}, {15, 20, nullptr, 0, 12}};
constexpr RasterSize kSmallSizes[] = {{2, 3, nullptr, 0}, {3, 5, nullptr, 0},  {4, 6, nullptr, 0},
                                      {5, 8, nullptr, 0}, {6, 10, nullptr, 0}, {7, 11, "smalle.fon", 0}};
constexpr RasterSize kFixedsysSizes[] = {{9, 15, "vgafix.fon", 0}};
constexpr RasterSize kTerminalSizes[] = {{9, 12, nullptr, 0, 8}};

template <std::size_t N>
std::vector<RasterSize> Sizes(const RasterSize (&sizes)[N]) {
  return {sizes, sizes + N};
}

std::list<Face> BuiltIn() {
  const char* sans = "Liberation Sans";
  const char* serif = "Liberation Serif";
  const char* mono = "Liberation Mono";
  const char* oem = "DejaVu Sans Mono";
  const char* symbol = "DejaVu Sans";
  const char* oemSerif = "DejaVu Serif";
  constexpr auto tt = FaceKind::trueType;
  constexpr auto raster = FaceKind::raster;
  constexpr auto vector = FaceKind::vector;
  constexpr auto ansi = CodePage::ansi;
  constexpr std::int16_t regular = FW_NORMAL;
  return {
      // The mapper's default face comes first.
      {"System", kSwiss, ANSI_CHARSET, ansi, raster, 16, FW_BOLD, sans, Sizes(kSystemSizes), {}, {}},
      {"Arial", kSwiss, ANSI_CHARSET, ansi, tt, 16, regular, sans, {}, {}, {}},
      {"Times New Roman", kRoman, ANSI_CHARSET, ansi, tt, 16, regular, serif, {}, {}, {}},
      {"Courier New", kModern, ANSI_CHARSET, ansi, tt, 16, regular, mono, {}, {}, {}},
      {"MS Sans Serif", kSwiss, ANSI_CHARSET, ansi, raster, 13, regular, sans, Sizes(kSansSizes), {}, {}},
      {"MS Serif", kRoman, ANSI_CHARSET, ansi, raster, 13, regular, serif, Sizes(kSerifSizes), {}, {}},
      {"Courier", kModern, ANSI_CHARSET, ansi, raster, 13, regular, mono, Sizes(kCourierSizes), {}, {}},
      {"Small Fonts", kSwiss, ANSI_CHARSET, ansi, raster, 11, regular, sans, Sizes(kSmallSizes), {}, {}},
      {"Fixedsys", kModern, ANSI_CHARSET, ansi, raster, 15, regular, oem, Sizes(kFixedsysSizes), {}, {}},
      {"Terminal", kModern, OEM_CHARSET, CodePage::oem, raster, 12, regular, oem, Sizes(kTerminalSizes), {}, {}},
      {"Symbol", kDecorative, SYMBOL_CHARSET, CodePage::symbol, tt, 16, regular, symbol, {}, {}, {}},
      {"Wingdings", kDecorative, SYMBOL_CHARSET, ansi, tt, 16, regular, symbol, {}, {}, {}},
      {"Modern", kModern, OEM_CHARSET, CodePage::oem, vector, 16, regular, oem, {}, {}, {}},
      {"Roman", kRoman, OEM_CHARSET, CodePage::oem, vector, 16, regular, oemSerif, {}, {}, {}},
      {"Script", VARIABLE_PITCH | FF_SCRIPT, OEM_CHARSET, CodePage::oem, vector, 16, regular, oemSerif, {}, {}, {}},
  };
}

std::list<Face>& Table() {
  static std::list<Face> faces = BuiltIn();
  return faces;
}

constexpr const char* kSubstitutes[][2] = {
    {"Helv", "MS Sans Serif"},
    {"Tms Rmn", "MS Serif"},
    {"Helvetica", "Arial"},
    {"Times", "Times New Roman"},
    {"MS Shell Dlg", "MS Sans Serif"},
};

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

const std::list<Face>& Faces() { return Table(); }

std::string SubstituteFace(const char* name) {
  if (!name || !*name) return {};
  char value[LF_FACESIZE + 8] = {};
  if (GetProfileString("FontSubstitutes", name, "", value, sizeof value) > 0) {
    // The later form "Face,charset" keeps the face only.
    if (char* comma = std::strchr(value, ',')) *comma = 0;
    if (*value) return value;
  }
  for (const auto& s : kSubstitutes) {
    if (strcasecmp(s[0], name) == 0) return s[1];
  }
  return name;
}

const Face* FindFace(const char* name) {
  const std::string face = SubstituteFace(name);
  for (const Face& f : Table()) {
    if (Same(f.name, face.c_str())) return &f;
  }
  return nullptr;
}

Choice ChooseFace(const LOGFONT& lf) {
  char asked[LF_FACESIZE + 1] = {};
  std::memcpy(asked, lf.lfFaceName, LF_FACESIZE);
  const std::string name = SubstituteFace(asked);
  const BYTE pitch = lf.lfPitchAndFamily & 0x03;
  const BYTE family = lf.lfPitchAndFamily & 0xF0;

  const Face* best = nullptr;
  long bestPenalty = 0;
  for (const Face& f : Table()) {
    long p = 0;
    if (lf.lfCharSet != DEFAULT_CHARSET && lf.lfCharSet != f.charSet) p += 65000;
    if (lf.lfOutPrecision == OUT_TT_ONLY_PRECIS && !f.TrueType()) p += 19000;
    const bool fixed = (f.pitchAndFamily & 0x03) == FIXED_PITCH;
    if (pitch == FIXED_PITCH && !fixed) p += 15000;
    if (pitch == VARIABLE_PITCH && fixed) p += 350;
    if (!name.empty() && !Same(f.name, name.c_str())) p += 10000;
    if (family != FF_DONTCARE && family != (f.pitchAndFamily & 0xF0)) p += 9000;
    // Without a name, family or pitch the mapper keeps to ANSI faces when
    // the character set is left to it.
    if (lf.lfCharSet == DEFAULT_CHARSET && f.charSet != ANSI_CHARSET && !Same(f.name, name.c_str()))
      p += 100;
    if (!best || p < bestPenalty) {
      best = &f;
      bestPenalty = p;
    }
  }
  const int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  return {best, best->weight >= FW_SEMIBOLD || weight >= FW_SEMIBOLD, lf.lfItalic != 0};
}

namespace {

// Raster fonts scale by whole multiples up to this.
constexpr int kMaxScale = 8;

// The mapper's height penalties: a pixel above what was asked costs four
// times a pixel below it; scaling costs a little, and more the larger.
long SizePenalty(int wanted, int got, int scale) {
  const long off = got > wanted ? (got - wanted) * 600L : (wanted - got) * 150L;
  return off + (scale > 1 ? 50 + 20 * (scale - 1) : 0);
}

}  // namespace

SizeChoice ChooseSize(const Face& face, int height) {
  const int wanted = height ? std::abs(height) : face.defaultHeight;
  SizeChoice best{nullptr, 1};
  long bestPenalty = 0;
  for (const RasterSize& s : face.sizes) {
    const int unit = height < 0 ? s.Em() : s.height;
    for (int m = 1; m <= kMaxScale; ++m) {
      const long p = SizePenalty(wanted, m * unit, m);
      if (!best.size || p < bestPenalty) {
        best = {&s, m};
        bestPenalty = p;
      }
      if (m * unit >= wanted) break;  // larger multiples only cost more
    }
  }
  return best;
}

int ChooseMultiple(int unit, int wanted) {
  if (unit <= 0 || wanted <= 0) return 1;
  int best = 1;
  for (int m = 2; m <= kMaxScale && (m - 1) * unit < wanted; ++m) {
    if (SizePenalty(wanted, m * unit, m) < SizePenalty(wanted, best * unit, best)) best = m;
  }
  return best;
}

int AddFaces(const std::string& resource, const std::string& file,
             const std::vector<std::pair<std::string, bool>>& familiesFixed) {
  int added = 0;
  for (const auto& [family, fixed] : familiesFixed) {
    if (FindFace(family.c_str())) continue;
    Table().push_back({family, static_cast<BYTE>(fixed ? kModern : kSwiss), ANSI_CHARSET, CodePage::ansi,
                       FaceKind::trueType, 16, FW_NORMAL, family, {}, file, resource});
    ++added;
  }
  return added;
}

int RemoveFaces(const std::string& resource) {
  auto& t = Table();
  const auto before = t.size();
  t.remove_if([&](const Face& f) { return !f.resource.empty() && Same(f.resource, resource.c_str()); });
  return static_cast<int>(before - t.size());
}

}  // namespace win::gdi
