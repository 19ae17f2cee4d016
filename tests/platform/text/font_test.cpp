// Fonts without a DC: the mapper, the pinned metrics of the mapped faces,
// character sets, glyphs, enumeration and added font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/font_face.h"
#include "gdi/font_map.h"
#include "gdi/font_object.h"
#include "gdi/glyph_map.h"
#include "kernel/handles.h"
#include "../../support/support.h"
#include "win/dc.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/profile.h"
#include "win/text.h"

namespace {

using win::BYTE;
using win::LOGFONT;

LOGFONT Font(const char* face, int height, BYTE charSet = win::ANSI_CHARSET, BYTE pitchFamily = 0) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<std::int16_t>(height);
  lf.lfCharSet = charSet;
  lf.lfPitchAndFamily = pitchFamily;
  std::snprintf(lf.lfFaceName, win::LF_FACESIZE, "%s", face);
  return lf;
}

// TEXTMETRIC is packed: its fields are compared as values (+field), never
// bound to a reference.
int WidthOf(win::gdi::PhysicalFont& f, const char* text) {
  int w = 0;
  for (; *text; ++text) w += f.Width(static_cast<BYTE>(*text));
  return w;
}

// The metrics of every mapped face at a few sizes, pinned: a change of the
// machine's fonts, of FreeType's hinting or of the metric rules shows here.
// Columns: height, ascent, descent, internal and external leading, average
// and maximum width, weight, then the advances of a sample text. The raster
// faces' sizes of a bitmap font have that font's own metrics.
TEST(FontMetrics, MappedFacesArePinned) {
  struct Row {
    const char* face;
    BYTE charSet;
    int height;
    std::vector<int> tm;
    int sample;  // "Hello, World été"
  };
  const Row rows[] = {
      {"Arial", 0, -13, {15, 12, 3, 2, 0, 6, 17, 400}, 93},
      {"Arial", 0, 16, {16, 13, 3, 2, 0, 6, 19, 400}, 0},
      {"Arial", 0, 24, {23, 19, 4, 2, 1, 9, 28, 400}, 149},
      {"Times New Roman", 0, -13, {15, 12, 3, 2, 1, 5, 17, 400}, 87},
      {"Times New Roman", 0, 24, {24, 19, 5, 3, 1, 8, 28, 400}, 139},
      {"Courier New", 0, -13, {15, 11, 4, 2, 0, 8, 8, 400}, 128},
      {"Courier New", 0, 24, {23, 17, 6, 2, 0, 13, 13, 400}, 0},
      {"MS Sans Serif", 0, 0, {13, 11, 2, 2, 0, 5, 11, 400}, 76},
      {"MS Sans Serif", 0, 16, {16, 13, 3, 3, 0, 7, 14, 400}, 0},
      {"MS Sans Serif", 0, 20, {20, 16, 4, 4, 0, 8, 16, 400}, 0},
      {"MS Sans Serif", 0, 24, {23, 19, 4, 2, 1, 9, 28, 400}, 0},  // no bitmap font of 14 points
      {"MS Serif", 0, 0, {12, 10, 2, 1, 0, 4, 15, 400}, 0},
      {"System", 0, 0, {16, 13, 3, 3, 0, 7, 15, 700}, 105},
      {"Courier", 0, 0, {13, 11, 2, 0, 0, 8, 8, 400}, 128},
      {"Courier", 0, 16, {16, 12, 4, 2, 0, 9, 9, 400}, 144},  // 12 points: Windows' 9 wide
      {"Small Fonts", 0, 0, {11, 9, 2, 2, 0, 5, 9, 400}, 0},
      {"Fixedsys", 0, 0, {15, 12, 3, 3, 0, 8, 8, 400}, 128},
      {"Terminal", 255, -13, {11, 9, 2, 1, 0, 8, 8, 400}, 128},
      {"Symbol", 2, 16, {16, 13, 3, 2, 0, 7, 26, 400}, 121},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.face) + " " + std::to_string(r.height));
    auto font = win::gdi::Realize(Font(r.face, r.height, r.charSet));
    ASSERT_TRUE(font) << "pinned font files missing";
    const win::TEXTMETRIC& tm = font->Metrics();
    const std::vector<int> got = {tm.tmHeight,         tm.tmAscent,       tm.tmDescent,      tm.tmInternalLeading,
                                  tm.tmExternalLeading, tm.tmAveCharWidth, tm.tmMaxCharWidth, tm.tmWeight};
    EXPECT_EQ(got, r.tm);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    if (r.sample) {
      EXPECT_EQ(WidthOf(*font, "Hello, World \xE9t\xE9"), r.sample);
    }
    EXPECT_EQ(font->FaceOf().name, r.face);
  }
}

TEST(FontMetrics, HeightsFollowWindowsSigns) {
  // Negative: the em is the height asked; positive: the largest cell that
  // does not exceed it; the width scales the average.
  auto em = win::gdi::Realize(Font("Arial", -20));
  EXPECT_EQ(em->PixelsEm(), 20);
  EXPECT_EQ(em->Metrics().tmHeight - em->Metrics().tmInternalLeading, 20);
  for (int cell : {9, 13, 20, 31, 47}) {
    auto f = win::gdi::Realize(Font("Times New Roman", cell));
    EXPECT_LE(f->Metrics().tmHeight, cell);
    EXPECT_GE(f->Metrics().tmHeight, cell - 2);
  }
  LOGFONT wide = Font("Arial", -20);
  wide.lfWidth = 20;
  auto w = win::gdi::Realize(wide);
  EXPECT_NEAR(w->Metrics().tmAveCharWidth, 20, 1);
  EXPECT_GT(w->Width('n'), em->Width('n') * 3 / 2);
  // A hostile size is held to a bounded em.
  auto huge = win::gdi::Realize(Font("Arial", -32000));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->PixelsEm(), 1000);
}

TEST(FontMetrics, StylesAndPitchFlags) {
  LOGFONT lf = Font("Arial", -13);
  lf.lfWeight = win::FW_BOLD;
  lf.lfItalic = 1;
  lf.lfUnderline = 1;
  auto f = win::gdi::Realize(lf);
  const win::TEXTMETRIC& tm = f->Metrics();
  EXPECT_EQ(+tm.tmWeight, 700);
  EXPECT_EQ(tm.tmItalic, 1);
  EXPECT_EQ(tm.tmUnderlined, 1);
  EXPECT_FALSE(f->SimulatedBold());
  EXPECT_NE(f->File().find("LiberationSans-BoldItalic"), std::string::npos);
  // Variable pitch sets TMPF_FIXED_PITCH (Windows' inverted bit); TrueType
  // faces carry TMPF_TRUETYPE | TMPF_VECTOR, the older faces neither.
  EXPECT_EQ(tm.tmPitchAndFamily, win::FF_SWISS | win::TMPF_FIXED_PITCH | win::TMPF_TRUETYPE | win::TMPF_VECTOR);
  auto courier = win::gdi::Realize(Font("Courier", 0));
  EXPECT_EQ(courier->Metrics().tmPitchAndFamily, win::FF_MODERN);
  auto terminal = win::gdi::Realize(Font("Terminal", 0, win::OEM_CHARSET));
  EXPECT_EQ(terminal->Metrics().tmCharSet, win::OEM_CHARSET);
  EXPECT_EQ(terminal->Metrics().tmFirstChar, 0);
  auto under = win::gdi::Realize(Font("Arial", 24));
  EXPECT_GT(under->UnderlineTop(), 0);
  EXPECT_LE(under->UnderlineTop() + under->UnderlineSize(), under->Metrics().tmDescent);
  EXPECT_LT(under->StrikeTop(), 0);
}

TEST(FontMapper, ChoosesAsWindowsWeighs) {
  kvtest::FreshSession();
  struct Case {
    const char* face;
    BYTE charSet;
    BYTE pitchFamily;
    const char* chosen;
  };
  const Case cases[] = {
      {"Arial", 0, 0, "Arial"},
      {"times new roman", 0, 0, "Times New Roman"},
      {"Helv", 0, 0, "MS Sans Serif"},
      {"Tms Rmn", 0, 0, "MS Serif"},
      {"Helvetica", 0, 0, "Arial"},
      {"", 0, 0, "System"},
      {"", 0, win::FF_ROMAN, "Times New Roman"},
      {"", 0, win::FIXED_PITCH, "Courier New"},
      {"No Such Face", 0, win::FF_MODERN, "Courier New"},
      {"No Such Face", 0, win::FF_DONTCARE, "System"},
      {"", win::SYMBOL_CHARSET, 0, "Symbol"},
      {"Wingdings", win::SYMBOL_CHARSET, 0, "Wingdings"},
      {"", win::OEM_CHARSET, 0, "Terminal"},
      // The character set outweighs the name.
      {"Arial", win::OEM_CHARSET, 0, "Terminal"},
      {"Symbol", win::DEFAULT_CHARSET, 0, "Symbol"},
      {"", win::DEFAULT_CHARSET, win::FF_MODERN, "Courier New"},
  };
  for (const Case& c : cases) {
    LOGFONT lf = Font(c.face, -12, c.charSet, c.pitchFamily);
    EXPECT_EQ(win::gdi::ChooseFace(lf).face->name, c.chosen) << c.face << " " << int(c.pitchFamily);
  }
  // OUT_TT_ONLY_PRECIS keeps to TrueType faces.
  LOGFONT tt = Font("MS Sans Serif", -12);
  tt.lfOutPrecision = win::OUT_TT_ONLY_PRECIS;
  EXPECT_TRUE(win::gdi::ChooseFace(tt).face->TrueType());
  // WIN.INI [FontSubstitutes] comes before the built-in substitutes, in
  // either form.
  win::WriteProfileString("FontSubstitutes", "Helv", "Arial");
  win::WriteProfileString("FontSubstitutes", "Geneva,0", "Times New Roman,0");
  win::WriteProfileString("FontSubstitutes", "Chicago", "Courier New,0");
  EXPECT_EQ(win::gdi::ChooseFace(Font("Helv", -12)).face->name, "Arial");
  EXPECT_EQ(win::gdi::ChooseFace(Font("Chicago", -12)).face->name, "Courier New");
  EXPECT_EQ(win::gdi::ChooseFace(Font("Tms Rmn", -12)).face->name, "MS Serif");
  // Weight 600 and above takes the bold design; System is always bold.
  LOGFONT semi = Font("Arial", -12);
  semi.lfWeight = win::FW_SEMIBOLD;
  EXPECT_TRUE(win::gdi::ChooseFace(semi).bold);
  semi.lfWeight = win::FW_MEDIUM;
  EXPECT_FALSE(win::gdi::ChooseFace(semi).bold);
  EXPECT_TRUE(win::gdi::ChooseFace(Font("System", 0)).bold);
}

TEST(GlyphMap, CharacterSets) {
  using win::gdi::CodePage;
  using win::gdi::UnicodeOf;
  struct Case {
    CodePage set;
    BYTE code;
    char32_t unicode;
  };
  const Case cases[] = {
      {CodePage::ansi, 'A', U'A'},      {CodePage::ansi, 0x80, 0x20AC}, {CodePage::ansi, 0x92, 0x2019},
      {CodePage::ansi, 0xE9, 0xE9},     {CodePage::ansi, 0x81, 0},      {CodePage::ansi, 0x0A, 0},
      {CodePage::oem, 0x01, 0x263A},    {CodePage::oem, 0x7F, 0x2302},  {CodePage::oem, 0x82, 0xE9},
      {CodePage::oem, 0xC4, 0x2500},    {CodePage::oem, 0xDB, 0x2588},  {CodePage::oem, 0xFE, 0x25A0},
      {CodePage::oem, 0xFF, 0xA0},      {CodePage::symbol, 'a', 0x3B1}, {CodePage::symbol, 'W', 0x3A9},
      {CodePage::symbol, 0x22, 0x2200}, {CodePage::symbol, 0xA0, 0x20AC}, {CodePage::symbol, 0xB3, 0x2265},
      {CodePage::symbol, 0xD6, 0x221A}, {CodePage::symbol, 0xFE, 0x23AD}, {CodePage::symbol, 0x90, 0},
      {CodePage::symbol, 0xFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeOf(c.set, c.code), c.unicode) << int(c.set) << " " << int(c.code);
  }
  // The OEM face draws box drawing where the ANSI face has accented letters.
  auto oem = win::gdi::Realize(Font("Terminal", -16, win::OEM_CHARSET));
  const win::gdi::Glyph& box = oem->GlyphOf(0xC4);  // a horizontal line across the cell
  EXPECT_EQ(box.width, oem->Width(0xC4));
  EXPECT_LE(box.rows, 3);
}

int Ink(const win::gdi::Glyph& g) {
  int n = 0;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x) n += g.On(x, y);
  return n;
}

TEST(Glyphs, AliasedAndRotated) {
  auto upright = win::gdi::Realize(Font("Arial", -20));
  LOGFONT lf = Font("Arial", -20);
  lf.lfEscapement = 900;
  auto rotated = win::gdi::Realize(lf);
  ASSERT_NE(upright, rotated);
  EXPECT_EQ(rotated->Escapement(), 900);
  lf.lfEscapement = -900;
  EXPECT_EQ(win::gdi::Realize(lf)->Escapement(), 2700);
  const win::gdi::Glyph& a = upright->GlyphOf('L');
  const win::gdi::Glyph& b = rotated->GlyphOf('L');
  // A quarter turn counter-clockwise swaps the box and keeps the ink:
  // (x, y up) goes to (-y, x), so the top of the upright glyph becomes the
  // left edge of the turned one.
  EXPECT_EQ(a.width, b.rows);
  EXPECT_EQ(a.rows, b.width);
  EXPECT_NEAR(Ink(a), Ink(b), Ink(a) / 10);
  EXPECT_GT(Ink(a), 20);
  EXPECT_EQ(b.left, -a.top);
  EXPECT_EQ(b.top, a.left + a.width);
  // A code without a character draws the missing-glyph box, not nothing.
  EXPECT_GT(Ink(upright->GlyphOf(0x81)), 0);
  EXPECT_EQ(Ink(upright->GlyphOf(' ')), 0);
}

bool FromBitmapFont(const win::gdi::PhysicalFont& f) {
  return f.File().size() > 4 && f.File().compare(f.File().size() - 4, 4, ".fon") == 0;
}

// Raster faces: the size the mapper prefers among a face's sizes and their
// whole multiples, drawn from its bitmap font where it has one, never
// turned, reported as raster.
TEST(RasterFaces, SizesAreChosenAsTheMapperWeighs) {
  struct Case {
    const char* face;
    int height;
    int cell;     // tmHeight
    bool bitmap;  // drawn from the .FON
  };
  const Case cases[] = {
      {"MS Sans Serif", 0, 13, true},   {"MS Sans Serif", 13, 13, true},  {"MS Sans Serif", 15, 13, true},
      {"MS Sans Serif", 16, 16, true},  {"MS Sans Serif", 19, 16, true},  {"MS Sans Serif", 8, 13, true},
      {"MS Sans Serif", -11, 13, true}, {"MS Sans Serif", -13, 16, true}, {"MS Sans Serif", -16, 20, true},
      {"MS Sans Serif", 26, 26, true},  {"MS Sans Serif", 40, 40, true},  {"MS Sans Serif", 24, 23, false},
      {"MS Sans Serif", 37, 37, false},  {"System", 20, 16, true},         {"System", 32, 32, true},
      {"Small Fonts", 22, 22, true},    {"Small Fonts", 8, 7, false},     {"Courier", 26, 26, true},
      {"Fixedsys", 200, 120, true},  // eight times at most
      {"MS Serif", 19, 19, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    auto f = win::gdi::Realize(Font(c.face, c.height));
    ASSERT_TRUE(f);
    EXPECT_EQ(+f->Metrics().tmHeight, c.cell);
    EXPECT_EQ(FromBitmapFont(*f), c.bitmap) << f->File();
    EXPECT_EQ(f->FaceOf().name, c.face);
    EXPECT_EQ(f->Metrics().tmPitchAndFamily & (win::TMPF_TRUETYPE | win::TMPF_VECTOR), 0);
  }
  // Twice the size repeats each pixel; a width asks for its own multiple.
  auto one = win::gdi::Realize(Font("MS Sans Serif", 13));
  auto two = win::gdi::Realize(Font("MS Sans Serif", 26));
  const win::gdi::Glyph& a = one->GlyphOf('A');
  const win::gdi::Glyph& b = two->GlyphOf('A');
  ASSERT_EQ(b.width, 2 * a.width);
  ASSERT_EQ(b.rows, 2 * a.rows);
  EXPECT_EQ(b.top, 2 * a.top);
  int differ = 0;
  for (int y = 0; y < b.rows; ++y)
    for (int x = 0; x < b.width; ++x) differ += b.On(x, y) != a.On(x / 2, y / 2);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(Ink(a), 10);
  EXPECT_EQ(two->Width('A'), 2 * one->Width('A'));
  LOGFONT wide = Font("MS Sans Serif", 13);
  wide.lfWidth = 10;
  auto w = win::gdi::Realize(wide);
  EXPECT_EQ(+w->Metrics().tmHeight, 13);
  EXPECT_EQ(+w->Metrics().tmAveCharWidth, 10);
  EXPECT_EQ(w->Width('A'), 2 * one->Width('A'));
  // Not turned: the escapement is left to outline fonts.
  LOGFONT turned = Font("MS Sans Serif", 13);
  turned.lfEscapement = 900;
  auto t = win::gdi::Realize(turned);
  EXPECT_EQ(t->Escapement(), 0);
  EXPECT_EQ(t->GlyphOf('A').width, a.width);
}

TEST(RasterFaces, BoldOverstrikesOnePixelToTheRight) {
  LOGFONT lf = Font("MS Sans Serif", -11);  // 8 points, as dialogs ask it
  auto regular = win::gdi::Realize(lf);
  lf.lfWeight = win::FW_BOLD;
  auto bold = win::gdi::Realize(lf);
  ASSERT_TRUE(FromBitmapFont(*bold));
  const win::TEXTMETRIC& tm = bold->Metrics();
  EXPECT_EQ(+tm.tmWeight, 700);
  EXPECT_EQ(+tm.tmOverhang, 1);
  EXPECT_EQ(+tm.tmHeight, 13);
  EXPECT_EQ(+tm.tmAveCharWidth, 6);  // dialog base units 6 x 13
  EXPECT_EQ(+tm.tmMaxCharWidth, regular->Metrics().tmMaxCharWidth + 1);
  EXPECT_EQ(+regular->Metrics().tmOverhang, 0);
  for (int c = ' '; c < 256; ++c) {
    ASSERT_EQ(bold->Width(static_cast<BYTE>(c)), regular->Width(static_cast<BYTE>(c)) + 1) << c;
  }
  const win::gdi::Glyph& r = regular->GlyphOf('H');
  const win::gdi::Glyph& g = bold->GlyphOf('H');
  ASSERT_EQ(g.width, r.width + 1);
  ASSERT_EQ(g.rows, r.rows);
  int differ = 0;
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const bool ink = (x < r.width && r.On(x, y)) || (x > 0 && r.On(x - 1, y));
      differ += g.On(x, y) != ink;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(Ink(g), Ink(r) * 3 / 2);  // two-pixel stems
  // A size no bitmap font has is drawn regular and overstruck the same way.
  LOGFONT big = Font("MS Sans Serif", 24);
  auto bigRegular = win::gdi::Realize(big);
  big.lfWeight = win::FW_BOLD;
  auto bigBold = win::gdi::Realize(big);
  EXPECT_EQ(bigBold->File(), bigRegular->File());
  EXPECT_FALSE(bigBold->SimulatedBold());
  EXPECT_EQ(+bigBold->Metrics().tmOverhang, 1);
  EXPECT_EQ(bigBold->Width('m'), bigRegular->Width('m') + 1);
  // System's design is bold: asked regular or bold, it is the same font.
  LOGFONT sys = Font("System", 0);
  auto sysRegular = win::gdi::Realize(sys);
  sys.lfWeight = win::FW_BOLD;
  auto sysBold = win::gdi::Realize(sys);
  for (const auto& f : {sysRegular, sysBold}) {
    EXPECT_EQ(+f->Metrics().tmWeight, 700);
    EXPECT_EQ(+f->Metrics().tmOverhang, 0);
    EXPECT_EQ(f->Width('m'), 12);
  }
}

TEST(RasterFaces, ItalicShiftsRowsByHalfTheirHeight) {
  LOGFONT lf = Font("MS Sans Serif", 13);
  auto upright = win::gdi::Realize(lf);
  lf.lfItalic = 1;
  auto italic = win::gdi::Realize(lf);
  EXPECT_EQ(italic->Metrics().tmItalic, 1);
  EXPECT_EQ(+italic->Metrics().tmOverhang, 6);  // (13 - 1) / 2
  EXPECT_EQ(italic->Width('l'), upright->Width('l'));
  // The stem of 'l' leans: its foot on the baseline moves one pixel, its
  // top, nine rows up, five.
  const win::gdi::Glyph& u = upright->GlyphOf('l');
  const win::gdi::Glyph& i = italic->GlyphOf('l');
  EXPECT_EQ(i.width, u.width + 6);
  const auto firstInk = [](const win::gdi::Glyph& g, int y) {
    for (int x = 0; x < g.width; ++x)
      if (g.On(x, y)) return x;
    return -1;
  };
  const int foot = u.top - 1, top = u.top - 9;
  ASSERT_GE(firstInk(u, foot), 0);
  EXPECT_EQ(firstInk(u, top), firstInk(u, foot));
  EXPECT_EQ(firstInk(i, foot), firstInk(u, foot) + 1);
  EXPECT_EQ(firstInk(i, top), firstInk(u, top) + 5);
}

TEST(RasterFaces, DevicesThatDrawTextTakeOutlines) {
  // A printer draws vector text: raster faces come on their outline font,
  // freely scaled, under their own name.
  LOGFONT lf = Font("MS Sans Serif", -42);
  auto f = win::gdi::Realize(lf, true);
  ASSERT_TRUE(f);
  EXPECT_NE(f->File().find("LiberationSans-Regular"), std::string::npos);
  EXPECT_EQ(f->PixelsEm(), 42);
  EXPECT_EQ(f->FaceOf().name, "MS Sans Serif");
  lf.lfWeight = win::FW_BOLD;
  auto bold = win::gdi::Realize(lf, true);
  EXPECT_NE(bold->File().find("LiberationSans-Bold"), std::string::npos);
  EXPECT_EQ(+bold->Metrics().tmOverhang, 0);
  EXPECT_NE(win::gdi::Realize(lf), bold);
}

struct Seen {
  std::vector<std::string> names;
  std::vector<int> types;
  std::vector<int> heights;
  std::vector<int> pitches;
  int stopAfter = 1000;
};

int Collect(const LOGFONT* lf, const win::TEXTMETRIC* tm, int type, win::LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  const auto* elf = reinterpret_cast<const win::ENUMLOGFONT*>(lf);
  seen->names.push_back(elf->elfFullName);
  seen->types.push_back(type);
  seen->heights.push_back(tm->tmHeight);
  seen->pitches.push_back(tm->tmPitchAndFamily);
  EXPECT_GT(tm->tmHeight, 0);
  EXPECT_STREQ(lf->lfFaceName, elf->elfLogFont.lfFaceName);
  return static_cast<int>(seen->names.size()) < seen->stopAfter ? 1 : 0;
}

TEST(FontEnum, FamiliesAndStyles) {
  Seen all;
  EXPECT_EQ(win::EnumFontFamilies(0, nullptr, Collect, reinterpret_cast<win::LPARAM>(&all)), 1);
  for (const char* face : {"Arial", "Courier New", "MS Sans Serif", "System", "Symbol", "Terminal"}) {
    EXPECT_EQ(std::count(all.names.begin(), all.names.end(), face), 1) << face;
  }
  Seen arial;
  win::EnumFontFamilies(0, "arial", Collect, reinterpret_cast<win::LPARAM>(&arial));
  EXPECT_EQ(arial.names, (std::vector<std::string>{"Arial", "Arial Bold", "Arial Italic", "Arial Bold Italic"}));
  EXPECT_EQ(arial.types, std::vector<int>(4, win::TRUETYPE_FONTTYPE));
  // A raster face comes in each of its sizes; a vector face once, with
  // neither the raster nor the TrueType bit.
  Seen raster;
  win::EnumFonts(0, "MS Sans Serif", Collect, reinterpret_cast<win::LPARAM>(&raster));
  EXPECT_EQ(raster.types, std::vector<int>(6, win::RASTER_FONTTYPE));
  EXPECT_EQ(raster.heights, (std::vector<int>{13, 16, 20, 23, 28, 37}));
  Seen vector;
  win::EnumFonts(0, "Modern", Collect, reinterpret_cast<win::LPARAM>(&vector));
  EXPECT_EQ(vector.types, std::vector<int>{0});
  EXPECT_EQ(vector.pitches, std::vector<int>{win::FF_MODERN | win::TMPF_VECTOR});
  // The procedure's 0 stops the enumeration and is the answer.
  Seen two;
  two.stopAfter = 2;
  EXPECT_EQ(win::EnumFontFamilies(0, nullptr, Collect, reinterpret_cast<win::LPARAM>(&two)), 0);
  EXPECT_EQ(two.names.size(), 2u);
  Seen none;
  EXPECT_EQ(win::EnumFonts(0, "No Such Face", Collect, reinterpret_cast<win::LPARAM>(&none)), 1);
  EXPECT_TRUE(none.names.empty());
}

TEST(FontResource, AddedFileIsAFaceUntilRemoved) {
  const std::string root = kvtest::FreshSession();
  const std::string math = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
  ASSERT_TRUE(std::filesystem::exists(math)) << "fonts-dejavu-core";
  std::filesystem::create_directories(root + "/drive_c/fonts");
  std::filesystem::copy_file(math, root + "/drive_c/fonts/math.ttf");
  kvtest::WriteFile(root + "/drive_c/fonts/bad.ttf", "not a font at all");

  EXPECT_EQ(win::AddFontResource("C:\\FONTS\\BAD.TTF"), 0);
  EXPECT_EQ(win::AddFontResource("C:\\FONTS\\NONE.TTF"), 0);
  ASSERT_EQ(win::AddFontResource("C:\\FONTS\\MATH.TTF"), 1);
  EXPECT_EQ(win::AddFontResource("C:\\FONTS\\MATH.TTF"), 0);  // already there
  auto f = win::gdi::Realize(Font("DejaVu Math TeX Gyre", -14));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->FaceOf().name, "DejaVu Math TeX Gyre");
  EXPECT_EQ(f->Metrics().tmPitchAndFamily & win::TMPF_TRUETYPE, win::TMPF_TRUETYPE);
  // No bold design in the file: bold is simulated and wider.
  LOGFONT bold = Font("DejaVu Math TeX Gyre", -14);
  bold.lfWeight = win::FW_BOLD;
  auto b = win::gdi::Realize(bold);
  EXPECT_TRUE(b->SimulatedBold());
  EXPECT_EQ(b->Metrics().tmWeight, 700);
  EXPECT_GE(b->Width('m'), f->Width('m'));

  // A DC that drew in the added face.
  const win::HDC dc = win::CreateCompatibleDC(0);
  const LOGFONT added = Font("DejaVu Math TeX Gyre", -14);
  const win::HGDIOBJ old = win::SelectObject(dc, win::CreateFontIndirect(&added));
  char face[40] = {};
  win::GetTextFace(dc, sizeof face, face);
  EXPECT_STREQ(face, "DejaVu Math TeX Gyre");

  EXPECT_TRUE(win::RemoveFontResource("c:\\fonts\\math.ttf"));
  // The DC's font is realised again, without the face.
  win::GetTextFace(dc, sizeof face, face);
  EXPECT_STREQ(face, "System");
  win::DeleteObject(win::SelectObject(dc, old));
  win::DeleteDC(dc);
  EXPECT_FALSE(win::RemoveFontResource("C:\\FONTS\\MATH.TTF"));
  EXPECT_EQ(win::gdi::Realize(Font("DejaVu Math TeX Gyre", -14))->FaceOf().name, "System");
  // A font still held keeps its face.
  EXPECT_EQ(f->FaceOf().name, "DejaVu Math TeX Gyre");
}

TEST(FontObjects, HandlesAndStockFonts) {
  LOGFONT lf = Font("Courier New", -13);
  std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName);  // not ended
  const win::HFONT h = win::CreateFontIndirect(&lf);
  ASSERT_NE(h, 0);
  EXPECT_EQ(win::handles::KindOf(h), win::handles::Kind::font);
  LOGFONT back{};
  EXPECT_EQ(win::GetObject(h, sizeof back, &back), 50);
  EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
  EXPECT_EQ(win::GetObject(h, 0, nullptr), 50);
  EXPECT_EQ(win::GetObject(h, 10, &back), 10);
  // A selected font is not deleted; once out of the DC it is.
  const win::HDC dc = win::CreateCompatibleDC(0);
  const win::HGDIOBJ old = win::SelectObject(dc, h);
  EXPECT_EQ(old, win::GetStockObject(win::SYSTEM_FONT));
  EXPECT_FALSE(win::DeleteObject(h));
  win::SelectObject(dc, old);
  EXPECT_TRUE(win::DeleteObject(h));
  EXPECT_EQ(win::handles::KindOf(h), win::handles::Kind::none);
  win::DeleteDC(dc);
  EXPECT_EQ(win::CreateFontIndirect(nullptr), 0);

  const win::HFONT made = win::CreateFont(-20, 0, 900, 900, win::FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Arial");
  const LOGFONT* lf2 = win::gdi::LogFontOf(made);
  EXPECT_EQ(lf2->lfHeight, -20);
  EXPECT_EQ(lf2->lfEscapement, 900);
  EXPECT_STREQ(lf2->lfFaceName, "Arial");
  win::DeleteObject(made);

  struct Stock {
    int index;
    const char* face;
    int height;
  };
  for (Stock st : {Stock{win::SYSTEM_FONT, "System", 16}, Stock{win::DEVICE_DEFAULT_FONT, "System", 16},
                   Stock{win::OEM_FIXED_FONT, "Terminal", 11}, Stock{win::ANSI_FIXED_FONT, "Courier", 13},
                   Stock{win::ANSI_VAR_FONT, "MS Sans Serif", 13}, Stock{win::SYSTEM_FIXED_FONT, "Fixedsys", 15}}) {
    const win::HGDIOBJ f = win::GetStockObject(st.index);
    ASSERT_NE(f, 0) << st.index;
    EXPECT_EQ(f, win::GetStockObject(st.index));
    EXPECT_TRUE(win::DeleteObject(f));  // answered, kept
    ASSERT_NE(win::gdi::LogFontOf(f), nullptr);
    auto p = win::gdi::Realize(*win::gdi::LogFontOf(f));
    EXPECT_EQ(p->FaceOf().name, st.face);
    EXPECT_EQ(p->Metrics().tmHeight, st.height) << st.face;
  }
}

}  // namespace
