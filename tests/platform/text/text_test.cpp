// Text on a DC: metrics and extents through the DC, TextOut and ExtTextOut
// pixels, alignment, DrawText's flags and golden pictures of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi_objects.h"
#include "gdi/text_internal.h"
#include "kernel/handles.h"
#include "display/png.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/metafile.h"
#include "win/text.h"

namespace {

using win::gfx::Rect32;
using win::gfx::Surface;

// Checks text output by drawing into memory bitmaps and looking at the pixels. Canvas owns a white
// bitmap with its DC and answers questions about the ink, Selected puts a font on that DC for a
// scope, and Extent gives the expected widths. Some tests compare with computed boxes or stored
// pictures, others draw the same text in two ways on two canvases and demand identical pixels. A
// Selected must be declared after its Canvas, because its destructor still uses the DC that the
// Canvas deletes.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A memory DC on a white 24-bit bitmap.
struct Canvas {
  win::HDC dc = 0;
  win::HBITMAP bitmap = 0;
  win::HGDIOBJ old = 0;
  // The bitmap is selected before it is whitened, since drawing on the DC goes to whatever bitmap
  // it holds. The one it replaces is kept for the destructor.
  Canvas(int w, int h) {
    dc = win::CreateCompatibleDC(0);
    bitmap = win::CreateBitmap(w, h, 1, 24, nullptr);
    old = win::SelectObject(dc, bitmap);
    win::PatBlt(dc, 0, 0, w, h, 0x00FF0062);  // WHITENESS
  }
  // The order matters: a bitmap cannot be deleted properly while a DC holds it, so the first one
  // is put back, then the DC goes and the bitmap last.
  ~Canvas() {
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  // A reference into the live bitmap, not a copy. Later drawing shows through it, so a test that
  // needs an earlier state must copy the pixel vector.
  const Surface& Pixels() const { return win::gdi::BitmapOf(bitmap)->surface; }
  // Values are 0x00RRGGBB, the reverse of the order in which RGB packs a COLORREF. The coordinates
  // are not checked against the bitmap's size.
  std::uint32_t At(int x, int y) const { return Pixels().Row(y)[x]; }
  // The box of every pixel not white (empty when none).
  Rect32 Ink(std::uint32_t background = kWhite) const {
    const Surface& s = Pixels();
    // The box starts inside out, so the first pixel found sets all four sides through min and max.
    // Right and bottom lie one past the ink: a lone pixel at (5, 5) gives {5, 5, 6, 6}.
    Rect32 r{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        if (s.Row(y)[x] == background) continue;
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
    }
    // With no ink the box is still inside out and is replaced by zeros, so callers never see the
    // starting values.
    return r.Empty() ? Rect32{0, 0, 0, 0} : r;
  }
  int Count(std::uint32_t color) const {
    int n = 0;
    for (std::uint32_t p : Pixels().pixels) n += p == color;
    return n;
  }
};

win::BYTE CharSetOf(const char* face) {
  // Terminal and Symbol have character sets of their own. Asking for them with the ANSI set could
  // make the font mapper choose another face.
  if (std::strcmp(face, "Terminal") == 0) return win::OEM_CHARSET;
  return std::strcmp(face, "Symbol") == 0 ? win::SYMBOL_CHARSET : win::ANSI_CHARSET;
}

// A font selected into a DC for the scope.
struct Selected {
  win::HDC dc;
  win::HFONT font;
  win::HGDIOBJ old;
  // A negative height asks for the size of the letters and a positive one for the height of the
  // whole cell. The escapement is in tenths of a degree and is also passed as the orientation, so
  // the glyphs turn with the line.
  Selected(win::HDC d, const char* face, int height, int weight = win::FW_NORMAL, int escapement = 0,
           bool underline = false, bool strike = false)
      : dc(d) {
    font = win::CreateFont(height, 0, escapement, escapement, weight, 0, underline, strike,
                           CharSetOf(face), 0, 0, 0, 0, face);
    old = win::SelectObject(dc, font);
  }
  // Objects of a scope are destroyed in reverse order, so this runs while the Canvas's DC still
  // exists. The font is taken off the DC before it is deleted.
  ~Selected() {
    win::SelectObject(dc, old);
    win::DeleteObject(font);
  }
};

// The extent packs the width in the low word and the height in the high word. Only the width is
// kept here, in logical units.
int Extent(win::HDC dc, const char* s) { return win::LOWORD(win::GetTextExtent(dc, s, static_cast<int>(std::strlen(s)))); }

TEST(TextMetricsOnDC, ExtentsWidthsAndFace) {
  Canvas c(10, 10);
  Selected f(c.dc, "Arial", -13);
  win::TEXTMETRIC tm{};
  ASSERT_TRUE(win::GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 15);
  EXPECT_EQ(tm.tmAveCharWidth, 6);
  char face[40];
  // The answer counts the copied characters without the terminator, 5 for "Arial". With room for 3
  // the name is cut to "Ar" and its terminator, and the answer is 2.
  EXPECT_EQ(win::GetTextFace(c.dc, sizeof face, face), 5);
  EXPECT_STREQ(face, "Arial");
  EXPECT_EQ(win::GetTextFace(c.dc, 3, face), 2);
  EXPECT_STREQ(face, "Ar");

  const int hello = Extent(c.dc, "Hello");
  EXPECT_EQ(win::HIWORD(win::GetTextExtent(c.dc, "Hello", 5)), 15);
  std::int16_t widths[5];
  // Both ends of the range belong to it, so 'H' to 'L' fills exactly the five entries.
  ASSERT_TRUE(win::GetCharWidth(c.dc, 'H', 'L', widths));
  std::int16_t w[256];
  ASSERT_TRUE(win::GetCharWidth(c.dc, 0, 255, w));
  // The cast keeps characters above 127 from becoming negative indexes.
  auto W = [&](char ch) { return w[static_cast<unsigned char>(ch)]; };
  // The width of a run is the plain sum of its characters' widths, with nothing taken off between
  // pairs.
  EXPECT_EQ(W('H') + W('e') + 2 * W('l') + W('o'), hello);
  EXPECT_EQ(widths[0], W('H'));
  // A range that runs backwards is refused, and so is one that goes past character 255.
  EXPECT_FALSE(win::GetCharWidth(c.dc, 'b', 'a', widths));
  EXPECT_FALSE(win::GetCharWidth(c.dc, 0, 256, w));

  // Character extra goes on every character, justification on the breaks.
  win::SetTextCharacterExtra(c.dc, 2);
  // Five characters with 2 extra each make 10, so the last character gets its share too.
  EXPECT_EQ(Extent(c.dc, "Hello"), hello + 10);
  win::SetTextCharacterExtra(c.dc, 0);
  const int spaced = Extent(c.dc, "a b c");
  // 7 units are spread over 2 breaks. They do not divide evenly, yet the total must come out as
  // the full 7 with no remainder lost.
  win::SetTextJustification(c.dc, 7, 2);
  EXPECT_EQ(Extent(c.dc, "a b c"), spaced + 7);
  win::SetTextJustification(c.dc, 0, 0);

  // Tabs: every 8 average characters, every N units, at given stops.
  const int a = W('a');
  // The default stops lie 8 average widths apart, and 8 * 6 is 48. The "a" is narrower than that,
  // so "b" starts at 48.
  EXPECT_EQ(win::LOWORD(win::GetTabbedTextExtent(c.dc, "a\tb", 3, 0, nullptr)), 48 + W('b'));
  const std::int16_t every[] = {20};
  // A single stop value repeats: the tabs lead to 20 and then to 40, where the last "a" starts.
  EXPECT_EQ(win::LOWORD(win::GetTabbedTextExtent(c.dc, "a\ta\ta", 5, 1, every)), 40 + a);
  const std::int16_t stops[] = {10, 50};
  // Several values are taken as the positions themselves, so the tabs lead to 10 and 50. This
  // needs an "a" narrower than 10.
  EXPECT_EQ(win::LOWORD(win::GetTabbedTextExtent(c.dc, "a\ta\ta", 5, 2, stops)), 50 + a);
  EXPECT_EQ(win::GetTextExtent(0, "x", 1), 0u);
}

TEST(TextMetricsOnDC, SimulatedBoldExtentsTakeTheOverhang) {
  // A raster face made bold: every character a pixel wider, and an extent
  // a pixel more than its advances.
  Canvas c(10, 10);
  Selected f(c.dc, "MS Sans Serif", -11, win::FW_BOLD);
  win::TEXTMETRIC tm{};  // packed: fields compared as values
  ASSERT_TRUE(win::GetTextMetrics(c.dc, &tm));
  // The plus sign makes a value out of the member. A reference, as the check takes its arguments,
  // cannot be bound to a packed field.
  EXPECT_EQ(+tm.tmOverhang, 1);
  EXPECT_EQ(+tm.tmAveCharWidth, 6);
  EXPECT_EQ(+tm.tmHeight, 13);
  std::int16_t w[256];
  ASSERT_TRUE(win::GetCharWidth(c.dc, 0, 255, w));
  auto W = [&](char ch) { return w[static_cast<unsigned char>(ch)]; };
  EXPECT_EQ(W('H'), 9);  // 8 regular
  // The widths already hold the extra pixel of the bold, character by character. The 1 at the end
  // is the overhang, added once for the whole run.
  EXPECT_EQ(Extent(c.dc, "Hello"), W('H') + W('e') + 2 * W('l') + W('o') + 1);
  EXPECT_EQ(Extent(c.dc, ""), 0);
  // The tab goes to 8 * 6, which is 48, from the bold face's average width, and the overhang is
  // again added just once, at the end of the line.
  EXPECT_EQ(win::LOWORD(win::GetTabbedTextExtent(c.dc, "a\tb", 3, 0, nullptr)), 8 * 6 + W('b') + 1);
}

// The Win32 form measures as the 16-bit one, at its edges too.
TEST(TextMetricsOnDC, TheWin32ExtentIsTheSame) {
  Canvas c(10, 10);
  Selected f(c.dc, "Arial", -13);
  // A character extra is set so that the two calls have to agree on more than the font's bare
  // widths.
  win::SetTextCharacterExtra(c.dc, 3);
  for (const char* s : {"Hello", "a b", ""}) {
    win::SIZE one{}, two{};
    const int n = static_cast<int>(std::strlen(s));
    ASSERT_TRUE(win::GetTextExtentPoint(c.dc, s, n, &one));
    ASSERT_TRUE(win::GetTextExtentPoint32(c.dc, s, n, &two));
    EXPECT_EQ(two.cx, one.cx) << s;
    EXPECT_EQ(two.cy, 15) << s;
  }
  win::SIZE sz{};
  // A negative count, a missing text with a count, no DC and no place for the answer are each
  // reported as a failure.
  EXPECT_FALSE(win::GetTextExtentPoint32(c.dc, "x", -1, &sz));
  EXPECT_FALSE(win::GetTextExtentPoint32(c.dc, nullptr, 2, &sz));
  EXPECT_FALSE(win::GetTextExtentPoint32(0, "x", 1, &sz));
  EXPECT_FALSE(win::GetTextExtentPoint32(c.dc, "x", 1, nullptr));
}

TEST(TextMetricsOnDC, LogicalUnitsFollowTheMapping) {
  Canvas c(100, 100);
  Selected f(c.dc, "Times New Roman", -20);
  win::TEXTMETRIC at1{}, at2{};
  win::GetTextMetrics(c.dc, &at1);
  const int ext1 = Extent(c.dc, "Mapping");
  // Two device pixels a logical unit: the font realises twice as large and
  // answers in logical units, so the numbers stay near.
  win::SetMapMode(c.dc, win::MM_ANISOTROPIC);
  win::SetWindowExt(c.dc, 1, 1);
  win::SetViewportExt(c.dc, 2, 2);
  win::GetTextMetrics(c.dc, &at2);
  // The numbers are near and not equal, since the larger font's metrics are rounded on the way
  // back to logical units. The string's seven characters gather more of that rounding than the
  // height, hence the allowance of 3.
  EXPECT_NEAR(at2.tmHeight, at1.tmHeight, 1);
  EXPECT_NEAR(Extent(c.dc, "Mapping"), ext1, 3);
  win::TextOut(c.dc, 0, 0, "x", 1);
  EXPECT_GT(c.Ink().bottom, 0);
}

TEST(TextOutPixels, AlignmentBackgroundAndCurrentPosition) {
  Canvas c(200, 60);
  Selected f(c.dc, "Courier New", -16);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(c.dc, &tm);
  const int w = Extent(c.dc, "Text");
  struct Case {
    win::UINT align;
    int left, top;  // where the cell of "Text" drawn at (100, 30) starts
  };
  const Case cases[] = {
      {win::TA_LEFT | win::TA_TOP, 100, 30},
      {win::TA_RIGHT | win::TA_TOP, 100 - w, 30},
      {win::TA_CENTER | win::TA_TOP, 100 - w / 2, 30},
      {win::TA_LEFT | win::TA_BASELINE, 100, 30 - tm.tmAscent},
      {win::TA_LEFT | win::TA_BOTTOM, 100, 30 - tm.tmHeight},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.align);
    // The canvas is whitened for every case, since the box of ink would otherwise take in the
    // cells drawn before.
    win::PatBlt(c.dc, 0, 0, 200, 60, 0x00FF0062);
    win::SetTextAlign(c.dc, k.align);
    win::SetBkMode(c.dc, win::OPAQUE);
    win::SetBkColor(c.dc, win::RGB(0, 0, 255));
    // The reference point stays at (100, 30) and only the alignment moves the cell, as the table
    // works out from the width, the ascent and the height.
    ASSERT_TRUE(win::TextOut(c.dc, 100, 30, "Text", 4));
    // The opaque background is exactly the text cell.
    EXPECT_EQ(c.Ink(), (Rect32{k.left, k.top, k.left + w, k.top + tm.tmHeight}));
    // More than half of the cell must remain background, which a solidly filled box would fail.
    EXPECT_GT(c.Count(0x0000FF), w * tm.tmHeight / 2);  // blue background (0x00RRGGBB)
    EXPECT_GT(c.Count(0x000000), 10);                   // black glyphs
  }
  // Transparent: only glyphs, inside the cell.
  win::PatBlt(c.dc, 0, 0, 200, 60, 0x00FF0062);
  win::SetTextAlign(c.dc, win::TA_LEFT | win::TA_TOP);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  win::SetTextColor(c.dc, win::RGB(255, 0, 0));
  win::TextOut(c.dc, 10, 10, "Text", 4);
  // The background colour is still blue from the loop, so a count of zero shows that transparent
  // mode leaves the background alone.
  EXPECT_EQ(c.Count(0x0000FF), 0);
  const Rect32 ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + w);
  // Glyphs begin below the internal leading, which is part of the cell's height. One pixel is
  // allowed for rounding.
  EXPECT_GE(ink.top, 10 + tm.tmInternalLeading - 1);
  EXPECT_LE(ink.bottom, 10 + tm.tmHeight);
  // Red and white account for all of the 12,000 pixels, so no blended edge colours occur.
  EXPECT_EQ(c.Count(0xFF0000) + c.Count(kWhite), 200 * 60);  // aliased: two colours only

  // TA_UPDATECP draws at the current position and moves it.
  win::SetTextAlign(c.dc, win::TA_UPDATECP);
  win::MoveTo(c.dc, 5, 5);
  // With TA_UPDATECP the coordinates given here are ignored. The second string must follow the
  // first directly, as the summed width below shows.
  win::TextOut(c.dc, 150, 50, "ab", 2);
  win::TextOut(c.dc, 150, 50, "cd", 2);
  EXPECT_EQ(win::LOWORD(win::GetCurrentPosition(c.dc)), 5 + Extent(c.dc, "abcd"));
  win::SetTextAlign(c.dc, win::TA_UPDATECP | win::TA_RIGHT);
  win::TextOut(c.dc, 0, 0, "ab", 2);
  // Aligned right, the text ends at the current position and moves it back by the text's width.
  EXPECT_EQ(win::LOWORD(win::GetCurrentPosition(c.dc)), 5 + Extent(c.dc, "abcd") - Extent(c.dc, "ab"));
}

TEST(TextOutPixels, ExtTextOutOptionsAndWidths) {
  Canvas c(120, 40);
  Selected f(c.dc, "Arial", -20);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  win::SetBkColor(c.dc, win::RGB(0, 255, 0));
  // ETO_OPAQUE fills the rectangle even in transparent mode; ETO_CLIPPED
  // holds the glyphs to it.
  const win::RECT r{10, 5, 40, 30};
  // The text starts left of the rectangle and above it and is also wider, so any glyph pixel that
  // was not clipped would enlarge the box of ink.
  ASSERT_TRUE(win::ExtTextOut(c.dc, 5, 0, win::ETO_OPAQUE | win::ETO_CLIPPED, &r, "WWWWW", 5, nullptr));
  EXPECT_EQ(c.Ink(), (Rect32{10, 5, 40, 30}));
  EXPECT_GT(c.Count(0x000000), 20);
  // Only the opaque rectangle, no text.
  win::PatBlt(c.dc, 0, 0, 120, 40, 0x00FF0062);
  // A missing text is accepted here because its count is 0 and there is a rectangle to fill. With
  // a count of 3, as at the end of this test, it is refused.
  win::ExtTextOut(c.dc, 0, 0, win::ETO_OPAQUE, &r, nullptr, 0, nullptr);
  // The right and bottom edges are not filled, so the rectangle covers 40 - 10 by 30 - 5 pixels.
  EXPECT_EQ(c.Count(0x00FF00), 30 * 25);
  // Widths given: each character at its place.
  win::PatBlt(c.dc, 0, 0, 120, 40, 0x00FF0062);
  const std::int16_t dx[] = {50, 50};
  win::ExtTextOut(c.dc, 0, 0, 0, nullptr, "ll", 2, dx);
  const Rect32 ink = c.Ink();
  // The first advance of 50 puts the second "l" at x = 50 whatever its natural width is. The
  // letter is narrow, so its ink ends before 60.
  EXPECT_GE(ink.right, 50);
  EXPECT_LT(ink.right, 60);
  EXPECT_FALSE(win::ExtTextOut(c.dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
}

// TextCells leaves the pixels of one TextOut a character, in turn: with
// glyphs that reach out of their cells (italics), cells that follow each
// other, leave gaps or overlap, and what changes a lone character's
// advance (character extra, justification) or its place (the mapping).
TEST(TextOutPixels, TextCellsDrawAsOneTextOutACharacter) {
  struct Case {
    const char* face;
    bool italic, underline;
    int bkMode, charExtra, breakExtra, viewportX;
    int gap;  // added after each character's advance
  };
  const Case cases[] = {
      {"Arial", false, false, win::OPAQUE, 0, 0, 0, 0},      {"Arial", false, true, win::OPAQUE, 0, 0, 1, 0},
      {"Times New Roman", true, false, win::OPAQUE, 0, 0, 0, 0}, {"Times New Roman", true, true, win::OPAQUE, 0, 0, 0, -2},
      {"Arial", false, false, win::TRANSPARENT, 0, 0, 0, 1}, {"Arial", false, false, win::OPAQUE, 3, 0, 0, 0},
      {"Arial", false, false, win::OPAQUE, 0, 7, 0, 0},      {"Courier New", false, false, win::OPAQUE, 0, 0, 0, 3},
  };
  const char text[] = "fifty jolly (wavy) f/j";
  const int n = static_cast<int>(std::strlen(text));
  for (const Case& k : cases) {
    // got[0] takes the pixels of the separate TextOut calls and got[1] those of TextCells. Each
    // run has a canvas and a font of its own, so nothing carries over.
    std::vector<std::uint32_t> got[2];
    for (int cells = 0; cells < 2; ++cells) {
      Canvas c(260, 40);
      win::HFONT font = win::CreateFont(-22, 0, 0, 0, win::FW_NORMAL, k.italic, k.underline, 0, win::ANSI_CHARSET, 0,
                                        0, 0, 0, k.face);
      win::HGDIOBJ old = win::SelectObject(c.dc, font);
      win::SetViewportOrg(c.dc, k.viewportX, 0);
      win::SetBkMode(c.dc, k.bkMode);
      win::SetBkColor(c.dc, win::RGB(0, 200, 0));
      win::SetTextColor(c.dc, win::RGB(200, 0, 0));
      win::SetTextCharacterExtra(c.dc, k.charExtra);
      if (k.breakExtra) win::SetTextJustification(c.dc, k.breakExtra, 2);
      std::vector<int> lefts;
      int x = 3;
      for (int i = 0; i < n; ++i) {
        lefts.push_back(x);
        // One character is measured at a time, with the DC's extra and justification in force, so
        // the positions are those that separate calls would follow. A gap of -2 makes neighbouring
        // cells overlap and a gap of 3 leaves a strip between them.
        x += win::LOWORD(win::GetTextExtent(c.dc, text + i, 1)) + k.gap;
      }
      if (cells) {
        ASSERT_TRUE(win::TextCells(c.dc, lefts.data(), 6, text, n));
      } else {
        for (int i = 0; i < n; ++i) win::TextOut(c.dc, lefts[i], 6, text + i, 1);
      }
      // The pixels are copied because the canvas ends with this turn of the loop.
      got[cells] = c.Pixels().pixels;
      win::SelectObject(c.dc, old);
      win::DeleteObject(font);
    }
    // Compared as a plain truth value, so a failure names the case and does not print both lists
    // of 10,400 pixels.
    EXPECT_TRUE(got[0] == got[1]) << k.face << (k.italic ? " italic" : "") << " gap " << k.gap << " extra "
                                  << k.charExtra << " justified " << k.breakExtra;
  }
}

TEST(TextOutPixels, TabbedTextOutPlacesPiecesAtTheStops) {
  Canvas c(120, 20);
  Selected f(c.dc, "Arial", -13);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  const int b = Extent(c.dc, "I");
  const std::int16_t stops[] = {40};
  // Stops are measured from the tab origin.
  win::LONG ext = win::TabbedTextOut(c.dc, 10, 0, "I\tI", 3, 1, stops, 10);
  EXPECT_EQ(win::LOWORD(ext), 40 + b);
  EXPECT_EQ(win::HIWORD(ext), 15);
  EXPECT_GE(c.Ink().right, 50);
  EXPECT_LE(c.Ink().right, 50 + b);
  win::PatBlt(c.dc, 0, 0, 120, 20, 0x00FF0062);
  // With the origin at 0 the same stop lies at x = 40. The text still starts at 10, so the extent
  // shrinks to 30 plus the letter.
  ext = win::TabbedTextOut(c.dc, 10, 0, "I\tI", 3, 1, stops, 0);
  EXPECT_EQ(win::LOWORD(ext), 30 + b);
  EXPECT_LE(c.Ink().right, 40 + b);
  EXPECT_EQ(win::TabbedTextOut(c.dc, 0, 0, nullptr, 2, 0, nullptr, 0), 0);
}

TEST(TextOutPixels, QuarterTurnsStandTheRunUp) {
  Canvas c(100, 100);
  Selected up(c.dc, "Arial", -16, win::FW_NORMAL, 900);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  win::TextOut(c.dc, 50, 90, "Upward", 6);
  const Rect32 ink = c.Ink();
  // A font of the same face and size without the turn measures how long the run must be. The
  // turned font is selected again afterwards, so Selected finds the DC as it left it.
  win::HFONT flat = win::CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  win::HGDIOBJ prev = win::SelectObject(c.dc, flat);
  const int length = Extent(c.dc, "Upward");
  win::SelectObject(c.dc, prev);
  win::DeleteObject(flat);
  // The run goes up from the reference point, its top to the left of it.
  EXPECT_GT(ink.bottom - ink.top, length - 6);
  EXPECT_LT(ink.right - ink.left, 17);
  EXPECT_LE(ink.bottom, 90);
  EXPECT_GE(ink.left, 50);
}

// Golden pictures: a table of faces and styles, and DrawText's flags.
std::string Golden(const char* name) { return std::string(KV_TEXT_GOLDEN_DIR) + "/" + name; }

TEST(TextGolden, FacesAndStyles) {
  Canvas c(390, 330);
  struct Row {
    const char* face;
    int height;
    int weight;
    bool underline, strike;
    int escapement;
  };
  const Row rows[] = {
      {"System", 0, 700, false, false, 0},          {"MS Sans Serif", -11, 400, false, false, 0},
      {"Arial", -13, 400, false, false, 0},         {"Arial", -16, 700, true, false, 0},
      {"Times New Roman", -16, 400, false, true, 0}, {"Courier New", -13, 400, false, false, 0},
      {"Courier", 0, 400, false, false, 0},         {"Fixedsys", 0, 400, false, false, 0},
      {"Terminal", 0, 400, false, false, 0},        {"Symbol", -16, 400, false, false, 0},
      {"Small Fonts", 0, 400, false, false, 0},     {"Times New Roman", 24, 400, false, false, 0},
  };
  int y = 2;
  for (const Row& r : rows) {
    // The font lasts for one row of the table, and the height of that row's cell decides where the
    // next one starts. A row added or changed in size moves all those below it in the picture.
    Selected f(c.dc, r.face, r.height, r.weight, r.escapement, r.underline, r.strike);
    // Symbol and Terminal get strings of their own, since the same byte stands for a different
    // glyph in their character sets.
    const char* text = std::strcmp(r.face, "Symbol") == 0     ? "abgdp SWF \xA5\xB3\xD6"
                       : std::strcmp(r.face, "Terminal") == 0 ? "\xC9\xCD\xBB \x82t\x82 \x01\x03"
                                                              : "Hello, \xE9t\xE9 \x80 12,345";
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(c.dc, &tm);
    win::TextOut(c.dc, 4, y, r.face, static_cast<int>(std::strlen(r.face)));
    win::TextOut(c.dc, 160, y, text, static_cast<int>(std::strlen(text)));
    y += tm.tmHeight + 2;
  }
  {
    // The inner scope takes the turned font off the DC before the next one is selected. The text
    // colour is not put back, which is why both blocks set their own.
    Selected f(c.dc, "Arial", -14, win::FW_NORMAL, 900);
    win::SetTextColor(c.dc, win::RGB(0, 0, 160));
    win::TextOut(c.dc, 360, 300, "Escapement 900", 14);
  }
  {
    Selected f(c.dc, "Arial", -14, win::FW_NORMAL, 2700);
    win::SetTextColor(c.dc, win::RGB(160, 0, 0));
    win::TextOut(c.dc, 370, 20, "Escapement 2700", 15);
  }
  // The whole bitmap is compared with one stored picture, so a change in any row fails the test.
  EXPECT_EQ(win::gfx::png::CheckGolden(c.Pixels(), Golden("faces.png")), "");
}

TEST(TextGolden, RasterFacesInTheirSizesAndWeights) {
  struct Row {
    const char* face;
    int points;
    int weight;
    bool italic;
  };
  const Row rows[] = {
      {"System", 10, 700, false},        {"MS Sans Serif", 8, 400, false},  {"MS Sans Serif", 8, 700, false},
      {"MS Sans Serif", 8, 400, true},   {"MS Sans Serif", 10, 400, false}, {"MS Sans Serif", 10, 700, false},
      {"MS Sans Serif", 12, 400, false}, {"MS Sans Serif", 12, 700, false}, {"MS Sans Serif", 14, 400, false},
      {"MS Sans Serif", 14, 700, false}, {"MS Sans Serif", 20, 400, false},  // 10 points twice
      {"MS Serif", 8, 400, false},       {"MS Serif", 8, 700, false},       {"Courier", 10, 400, false},
      {"Courier", 10, 700, false},       {"Courier", 12, 400, false},       {"Small Fonts", 7, 400, false},
      {"Small Fonts", 7, 700, false},    {"Fixedsys", 9, 400, false},       {"Fixedsys", 9, 700, false},
      {"Terminal", 9, 400, false},       {"Terminal", 9, 700, false},
  };
  Canvas c(440, 372);
  int y = 2;
  for (const Row& r : rows) {
    // Points become pixels at 96 an inch, with 36 added to round to the nearest: 8 points give
    // (768 + 36) / 72, which is 11. The sign makes it a letter height, and the division cuts
    // towards zero, so it rounds alike for the negative number.
    win::HFONT font = win::CreateFont(-(r.points * 96 + 36) / 72, 0, 0, 0, r.weight, r.italic, 0, 0,
                                      CharSetOf(r.face), 0, 0, 0, 0, r.face);
    win::HGDIOBJ old = win::SelectObject(c.dc, font);
    char text[96];
    // Each line names its own face, size and style, so the stored picture can be read without the
    // table. snprintf cuts a label that would not fit.
    std::snprintf(text, sizeof text, "%s %d%s%s: Fox, \xE9t\xE9 12,345", r.face, r.points,
                  r.weight >= 700 ? " bold" : "", r.italic ? " italic" : "");
    win::TextOut(c.dc, 4, y, text, static_cast<int>(std::strlen(text)));
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(c.dc, &tm);
    y += tm.tmHeight + 1;
    win::SelectObject(c.dc, old);
    win::DeleteObject(font);
  }
  EXPECT_EQ(win::gfx::png::CheckGolden(c.Pixels(), Golden("raster.png")), "");
}

TEST(TextGolden, DrawTextFlags) {
  constexpr int kW = 150, kH = 56, kCols = 3;
  struct Cell {
    win::UINT format;
    const char* text;
  };
  // The cells fill the grid from left to right and then downwards, so a new one belongs at the end
  // if the others are to keep their places. With DT_TABSTOP the second byte of the format is the
  // tab width, so 4 << 8 sets a stop every four characters.
  const Cell cells[] = {
      {win::DT_LEFT | win::DT_SINGLELINE, "&Left single"},
      {win::DT_CENTER | win::DT_SINGLELINE | win::DT_VCENTER, "Centre && middle"},
      {win::DT_RIGHT | win::DT_SINGLELINE | win::DT_BOTTOM, "Right b&ottom"},
      {win::DT_WORDBREAK, "Words break where the line would pass the edge"},
      {win::DT_WORDBREAK | win::DT_CENTER, "Centred words that break into lines"},
      {win::DT_LEFT, "Hard\r\nbreaks\nhere"},
      {win::DT_EXPANDTABS, "a\tb\tc\r\n1\t22\t333"},
      {win::DT_EXPANDTABS | win::DT_TABSTOP | (4 << 8), "a\tb\tc\r\n1\t22\t333"},
      {win::DT_NOPREFIX | win::DT_SINGLELINE, "No &prefix here"},
      {win::DT_SINGLELINE, "Clipped at the right edge of the cell"},
      {win::DT_SINGLELINE | win::DT_NOCLIP, "Not clipped: this runs on past the edge"},
      {win::DT_WORDBREAK | win::DT_EXTERNALLEADING, "External leading between these lines"},
  };
  // Rounds the number of rows up: 12 cells give (12 + 2) / 3, which is 4, and a thirteenth would
  // open a fifth row.
  const int rows = (static_cast<int>(std::size(cells)) + kCols - 1) / kCols;
  Canvas c(kCols * (kW + 10), rows * (kH + 10));
  win::HBRUSH frame = win::CreateSolidBrush(win::RGB(200, 200, 200));
  Selected f(c.dc, "MS Sans Serif", -11);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  for (int i = 0; i < static_cast<int>(std::size(cells)); ++i) {
    // Cell 4 is in column 1 and row 1, so it starts at 5 + 160 across and 5 + 66 down.
    win::RECT r{static_cast<std::int16_t>(5 + (i % kCols) * (kW + 10)),
                static_cast<std::int16_t>(5 + (i / kCols) * (kH + 10)), 0, 0};
    r.right = static_cast<std::int16_t>(r.left + kW);
    r.bottom = static_cast<std::int16_t>(r.top + kH);
    win::FrameRect(c.dc, &r, frame);
    // Takes the rectangle inside its frame, so that clipped text cannot paint over the grey line.
    // A length of -1 lets DrawText find the end of the string itself.
    ++r.left, ++r.top, --r.right, --r.bottom;
    EXPECT_GT(win::DrawText(c.dc, cells[i].text, -1, &r, cells[i].format), 0) << i;
  }
  win::DeleteObject(frame);
  EXPECT_EQ(win::gfx::png::CheckGolden(c.Pixels(), Golden("drawtext.png")), "");
}

TEST(DrawTextLayout, CalcRectAndPlacement) {
  Canvas c(300, 100);
  Selected f(c.dc, "Arial", -13);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(c.dc, &tm);
  // Single line: the right edge bounds the text.
  win::RECT r{10, 10, 20, 20};
  // Measuring a single line does not keep to the rectangle given, 10 pixels wide here. The right
  // and bottom edges move to the text's size while the left and top stay.
  EXPECT_EQ(win::DrawText(c.dc, "Measure me", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.right, 10 + Extent(c.dc, "Measure me"));
  EXPECT_EQ(r.bottom, 10 + tm.tmHeight);
  // Word break: the width is kept, the bottom takes every line.
  win::RECT wrap{0, 0, 50, 0};
  const int h = win::DrawText(c.dc, "one two three four", -1, &wrap, win::DT_CALCRECT | win::DT_WORDBREAK);
  // The height is that of every line together. The rectangle starts at 0, so its new bottom is the
  // same number.
  EXPECT_EQ(h, 3 * tm.tmHeight);  // "one two", "three", "four"
  EXPECT_LE(wrap.right, 50);
  EXPECT_EQ(wrap.bottom, h);
  // A word wider than the rectangle stands alone on its line.
  win::RECT narrow{0, 0, 10, 0};
  // The long word does not fit in 10 pixels and is not split. It takes the first line and "word"
  // the second, so two lines are counted.
  EXPECT_EQ(win::DrawText(c.dc, "unbreakable word", -1, &narrow, win::DT_CALCRECT | win::DT_WORDBREAK),
            2 * tm.tmHeight);
  // Prefixes: '&' is not measured, "&&" is one '&'.
  win::RECT p{0, 0, 0, 0};
  // The same rectangle serves for several measurements, since each one sets the right edge anew
  // from the left.
  win::DrawText(c.dc, "&File", -1, &p, win::DT_CALCRECT | win::DT_SINGLELINE);
  EXPECT_EQ(p.right, Extent(c.dc, "File"));
  win::DrawText(c.dc, "a&&b", -1, &p, win::DT_CALCRECT | win::DT_SINGLELINE);
  EXPECT_EQ(p.right, Extent(c.dc, "a&b"));
  // With DT_NOPREFIX the '&' is an ordinary character and takes up width.
  win::DrawText(c.dc, "&File", -1, &p, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  EXPECT_EQ(p.right, Extent(c.dc, "&File"));
  // External leading adds to each line.
  win::RECT two{0, 0, 100, 0};
  EXPECT_EQ(win::DrawText(c.dc, "a\nb", -1, &two, win::DT_CALCRECT | win::DT_EXTERNALLEADING),
            2 * (tm.tmHeight + tm.tmExternalLeading));

  // Placement: bottom and vertical centre of one line.
  win::SetBkMode(c.dc, win::OPAQUE);
  win::SetBkColor(c.dc, win::RGB(0, 0, 255));
  win::RECT cell{0, 0, 300, 100};
  win::DrawText(c.dc, "Bottom", -1, &cell, win::DT_SINGLELINE | win::DT_BOTTOM | win::DT_RIGHT);
  // In opaque mode the ink is the whole text cell, so the box shows the placement exactly: the
  // cell ends in the rectangle's bottom right corner.
  EXPECT_EQ(c.Ink(), (Rect32{300 - Extent(c.dc, "Bottom"), 100 - tm.tmHeight, 300, 100}));
  win::PatBlt(c.dc, 0, 0, 300, 100, 0x00FF0062);
  win::DrawText(c.dc, "Mid", -1, &cell, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_CENTER);
  const int mw = Extent(c.dc, "Mid");
  // Half of the space left over lies before the text in both directions, with odd amounts rounded
  // down by the integer division.
  EXPECT_EQ(c.Ink(), (Rect32{(300 - mw) / 2, (100 - tm.tmHeight) / 2, (300 - mw) / 2 + mw,
                             (100 - tm.tmHeight) / 2 + tm.tmHeight}));
  // Clipped to the rectangle unless DT_NOCLIP.
  win::PatBlt(c.dc, 0, 0, 300, 100, 0x00FF0062);
  win::RECT small{10, 10, 30, 20};
  win::DrawText(c.dc, "Much wider than the box", -1, &small, win::DT_SINGLELINE);
  // The box is 10 pixels high and lower than a line of this font, so the text is cut at the bottom
  // as well as at the right, and the opaque background fills the box completely.
  EXPECT_EQ(c.Ink(), (Rect32{10, 10, 30, 20}));
  win::DrawText(c.dc, "Much wider than the box", -1, &small, win::DT_SINGLELINE | win::DT_NOCLIP);
  EXPECT_GT(c.Ink().right, 30);
}

// DrawTextPlaced draws as DrawText does and answers the box its line took:
// the measured line where the format put it, its background box when
// opaque, even when the rectangle is narrower than the text.
TEST(DrawTextLayout, PlacedAnswersTheLineWhereItWasDrawn) {
  struct Case {
    const char* text;
    win::UINT format;
    win::RECT rect;
  };
  const Case cases[] = {
      {"OK", win::DT_CENTER | win::DT_VCENTER, {10, 5, 90, 35}},
      {"&Annuler", win::DT_CENTER | win::DT_VCENTER, {10, 5, 90, 35}},
      {"Wider than its box", win::DT_CENTER | win::DT_VCENTER | win::DT_NOCLIP, {70, 10, 90, 20}},
      {"Right", win::DT_RIGHT | win::DT_BOTTOM, {0, 0, 117, 39}},
      {"Left", win::DT_LEFT, {3, 4, 100, 30}},
  };
  for (const Case& k : cases) {
    // One canvas is drawn through DrawTextPlaced and the other through DrawText, with the same
    // font and colours, so any difference between the pixels comes from the call.
    Canvas drawn(160, 40), reference(160, 40);
    Selected f1(drawn.dc, "Arial", -13), f2(reference.dc, "Arial", -13);
    for (win::HDC dc : {drawn.dc, reference.dc}) {
      win::SetBkMode(dc, win::OPAQUE);
      win::SetBkColor(dc, win::RGB(0, 0, 255));
    }
    // The impossible values at the start show that the box is really written.
    win::RECT r = k.rect, placed{-1, -1, -1, -1};
    const int height = win::DrawTextPlaced(drawn.dc, k.text, -1, &r, k.format | win::DT_SINGLELINE, &placed);
    win::RECT same = k.rect;
    EXPECT_EQ(height, win::DrawText(reference.dc, k.text, -1, &same, k.format | win::DT_SINGLELINE)) << k.text;
    EXPECT_TRUE(drawn.Pixels().pixels == reference.Pixels().pixels) << k.text;
    win::RECT m = k.rect;
    // Measured on its own, the line gives the size expected of the box, whatever place the format
    // chose for it.
    win::DrawText(drawn.dc, k.text, -1, &m, win::DT_SINGLELINE | win::DT_CALCRECT);
    EXPECT_EQ(placed.right - placed.left, m.right - m.left) << k.text;
    EXPECT_EQ(placed.bottom - placed.top, m.bottom - m.top) << k.text;
    const Rect32 ink = drawn.Ink();
    // The opaque background is the line's box, so the reported rectangle has to match the ink on
    // every side, even where the text reaches out of its rectangle.
    EXPECT_EQ((Rect32{placed.left, placed.top, placed.right, placed.bottom}), ink) << k.text;
  }
  // A measure is no drawing: nothing is placed.
  Canvas c(10, 10);
  win::RECT r{0, 0, 10, 10}, placed{};
  EXPECT_EQ(win::DrawTextPlaced(c.dc, "x", 1, &r, win::DT_CALCRECT, &placed), 0);
}

// Many long lines, tabs and a prefix far along a line draw as each line
// drawn alone: the layout holds beyond what short texts keep on the stack.
TEST(DrawTextLayout, ManyLongLinesDrawAsEachLineAlone) {
  std::vector<std::string> rows;
  for (int i = 0; i < 7; ++i) {
    std::string row = "row " + std::to_string(i) + "\t";
    // Each row starts one letter later in the alphabet than the one before, so rows drawn in the
    // wrong order would show.
    for (int j = 0; row.size() < 90; ++j) row += static_cast<char>('a' + (i + j) % 26);
    rows.push_back(row);
  }
  // The mark goes in at position 75 of the last row, beyond its tab, so the underline has to be
  // placed correctly far along a line.
  rows.back().insert(75, "&");
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  // Takes off the last line end, two characters, so that the text holds seven lines and not an
  // empty eighth.
  text.resize(text.size() - 2);
  Canvas whole(720, 120), lines(720, 120);
  Selected f1(whole.dc, "Arial", -11), f2(lines.dc, "Arial", -11);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(lines.dc, &tm);
  win::RECT r{2, 2, 718, 118};
  EXPECT_EQ(win::DrawText(whole.dc, text.c_str(), -1, &r, win::DT_EXPANDTABS), 7 * tm.tmHeight);
  for (int i = 0; i < 7; ++i) {
    // Line i starts i cell heights below the first, where the single call must put it without
    // external leading.
    win::RECT line{2, static_cast<std::int16_t>(2 + i * tm.tmHeight), 718, 118};
    win::DrawText(lines.dc, rows[i].c_str(), -1, &line, win::DT_EXPANDTABS | win::DT_SINGLELINE);
  }
  // Ink in the last line shows that the text was drawn that far. Two canvases that both stopped
  // early would also be equal.
  EXPECT_GT(whole.Ink().bottom, 2 + 6 * tm.tmHeight);
  EXPECT_TRUE(whole.Pixels().pixels == lines.Pixels().pixels);
}

TEST(DrawTextLayout, PrefixUnderlinesItsCharacter) {
  Canvas c(100, 30);
  Selected f(c.dc, "Arial", -16);
  win::SetBkMode(c.dc, win::TRANSPARENT);
  win::RECT r{0, 0, 100, 30};
  // The underscore shows that this font has ink below the ascent at all, which the last check
  // reads from its box.
  win::DrawText(c.dc, "_", -1, &r, win::DT_SINGLELINE);  // nothing under the baseline but '_' itself
  const Rect32 plain = c.Ink();
  win::PatBlt(c.dc, 0, 0, 100, 30, 0x00FF0062);
  win::DrawText(c.dc, "a&b", -1, &r, win::DT_SINGLELINE);
  // The underline runs under 'b' only, below the baseline.
  const int a = Extent(c.dc, "a"), b = Extent(c.dc, "b");
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(c.dc, &tm);
  int under = 0;
  // The cell starts at y = 0, so the baseline is at tmAscent. A column counts once when either of
  // the two rows below it has ink, which allows for the underline lying in one or the other.
  for (int x = 0; x < 100; ++x) under += c.At(x, tm.tmAscent + 1) != kWhite || c.At(x, tm.tmAscent + 2) != kWhite;
  // The underline is as wide as the "b", give or take a pixel, and the middle of the "a" must have
  // nothing below it.
  EXPECT_GE(under, b - 1);
  EXPECT_LE(under, b + 1);
  EXPECT_EQ(c.At(a / 2, tm.tmAscent + 1), kWhite);
  EXPECT_GT(plain.bottom, tm.tmAscent);
}

// A text the breaker keeps whole is drawn straight from the caller's
// characters: it must give what the general breaker gives, for every flag
// and DC state that the two could treat apart. The last cases go to the
// breaker on both sides (prefix, line ends, word breaks).
TEST(DrawTextLayout, StraightLinesDrawAsTheBreakerLaysThemOut) {
  struct Case {
    const char* text;
    win::UINT format;
    win::RECT rect;
  };
  // The flags of a button's caption: centred both ways on one line and not clipped, so a caption
  // wider than its button runs out on both sides.
  constexpr win::UINT kButton = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP;
  const Case cases[] = {
      {"OK", kButton, {10, 5, 90, 35}},
      {"Wider than its box", win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, {40, 10, 90, 24}},
      {"a\tbb\tccc", win::DT_EXPANDTABS | win::DT_SINGLELINE | win::DT_RIGHT, {0, 0, 150, 30}},
      {"a\tb", win::DT_EXPANDTABS | win::DT_TABSTOP | (3 << 8), {2, 2, 150, 30}},
      {"tab\tas a character", win::DT_LEFT, {2, 2, 150, 30}},
      {"No &prefix", win::DT_NOPREFIX | win::DT_SINGLELINE | win::DT_BOTTOM, {0, 0, 150, 38}},
      {"ends\r\nkept", win::DT_SINGLELINE | win::DT_CENTER, {0, 0, 150, 30}},
      {"one line, no break asked", win::DT_BOTTOM | win::DT_EXTERNALLEADING, {0, 0, 150, 38}},
      {"word break on one line", win::DT_WORDBREAK | win::DT_SINGLELINE, {0, 0, 60, 30}},
      {"", kButton, {0, 0, 150, 38}},
      {"&Annuler", kButton, {10, 5, 90, 35}},
      {"two\nlines", win::DT_CENTER, {0, 0, 150, 38}},
      {"words that break", win::DT_WORDBREAK, {0, 0, 60, 38}},
  };
  // DC states: plain, opaque, character extra and justification, a scaled
  // mapping.
  const std::function<void(win::HDC)> states[] = {
      [](win::HDC) {},
      [](win::HDC dc) {
        win::SetBkMode(dc, win::OPAQUE);
        win::SetBkColor(dc, win::RGB(0, 0, 255));
      },
      [](win::HDC dc) {
        // These spacings make a character's place depend on those before it, so both ways have to
        // carry them along the line alike.
        win::SetTextCharacterExtra(dc, 2);
        win::SetTextJustification(dc, 7, 2);
      },
      [](win::HDC dc) {
        // Three device pixels for two logical units is not a whole factor: 5 units become 7.5
        // pixels. Both ways must round such positions in the same direction.
        win::SetMapMode(dc, win::MM_ANISOTROPIC);
        win::SetWindowExt(dc, 2, 2);
        win::SetViewportExt(dc, 3, 3);
      },
  };
  for (const Case& k : cases) {
    // Every text is tried in every state on two new canvases, so what one state set on a DC cannot
    // reach the next.
    for (std::size_t st = 0; st < std::size(states); ++st) {
      const std::string what = std::string(k.text) + " state " + std::to_string(st);
      Canvas straight(160, 60), broken(160, 60);
      Selected f1(straight.dc, "Arial", -13), f2(broken.dc, "Arial", -13);
      states[st](straight.dc);
      states[st](broken.dc);
      win::RECT r1 = k.rect, r2 = k.rect, p1{-1, -1, -1, -1}, p2{-1, -1, -1, -1};
      // The left side takes the public route, which may choose the short way, and the right side
      // calls the breaker directly. Returned height, pixels and placed box must agree.
      EXPECT_EQ(win::DrawTextPlaced(straight.dc, k.text, -1, &r1, k.format, &p1),
                win::gdi::DrawTextBroken(broken.dc, k.text, -1, &r2, k.format, &p2))
          << what;
      EXPECT_TRUE(straight.Pixels().pixels == broken.Pixels().pixels) << what;
      EXPECT_EQ((Rect32{p1.left, p1.top, p1.right, p1.bottom}), (Rect32{p2.left, p2.top, p2.right, p2.bottom}))
          << what;
      win::RECT m1 = k.rect, m2 = k.rect;
      // Measuring is compared as well. It gets rectangles of its own, because DT_CALCRECT changes
      // the one it is given.
      EXPECT_EQ(win::DrawText(straight.dc, k.text, -1, &m1, k.format | win::DT_CALCRECT),
                win::gdi::DrawTextBroken(broken.dc, k.text, -1, &m2, k.format | win::DT_CALCRECT, nullptr))
          << what;
      EXPECT_EQ((Rect32{m1.left, m1.top, m1.right, m1.bottom}), (Rect32{m2.left, m2.top, m2.right, m2.bottom}))
          << what;
    }
    // A metafile records the same text outputs.
    std::vector<std::vector<std::uint8_t>> records;
    for (bool viaBreaker : {false, true}) {
      const win::HDC mf = win::CreateMetaFile(nullptr);
      win::RECT r = k.rect;
      {
        // The inner scope ends before CloseMetaFile, because the destructor still selects and
        // deletes on the recording DC, which closing makes invalid.
        Selected f(mf, "Arial", -13);
        if (viaBreaker) {
          win::gdi::DrawTextBroken(mf, k.text, -1, &r, k.format, nullptr);
        } else {
          win::DrawText(mf, k.text, -1, &r, k.format);
        }
      }
      const win::HMETAFILE done = win::CloseMetaFile(mf);
      // A call without a buffer answers the number of bytes, and a second one copies them. The
      // copy outlives the metafile, which is deleted straight away.
      std::vector<std::uint8_t> bytes(win::GetMetaFileBitsEx(done, 0, nullptr));
      win::GetMetaFileBitsEx(done, static_cast<win::UINT>(bytes.size()), bytes.data());
      win::DeleteMetaFile(done);
      records.push_back(bytes);
    }
    EXPECT_GT(records[0].size(), 0u) << k.text;
    // Compared byte by byte, so both ways must issue the same calls in the same order with the
    // same coordinates, not just end up with a similar picture.
    EXPECT_EQ(records[0], records[1]) << k.text;
  }
}

// A DC keeps the font it realised for its next outputs; every change that
// can make its font another shows in the next output, as on a DC that
// draws for the first time in that state.
TEST(DrawTextLayout, TheDCsFontFollowsEachChange) {
  // The two fonts differ in face, size and weight, so text drawn with the wrong one cannot pass
  // for the other.
  const win::HFONT small = win::CreateFont(-11, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  const win::HFONT large = win::CreateFont(-20, 0, 0, 0, win::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  // Set by the last case's first step and read by its later ones. The lambdas hold it by
  // reference, so they see the handle as it is when they run.
  win::HFONT reused = 0;  // a deleted font's handle, given to another font
  const auto scaled = [](win::HDC dc) {
    win::SetMapMode(dc, win::MM_ANISOTROPIC);
    win::SetWindowExt(dc, 1, 1);
    win::SetViewportExt(dc, 2, 2);
  };
  struct Case {
    const char* name;
    // before and change run on the same DC with a drawing in between, which is what makes the DC
    // hold a realised font. after sets up the final state on a DC that has drawn nothing yet.
    std::function<void(win::HDC)> before, change, after;  // `after`: the changed state on a new DC
  };
  const Case cases[] = {
      {"another font", [&](win::HDC dc) { win::SelectObject(dc, small); },
       [&](win::HDC dc) { win::SelectObject(dc, large); }, [&](win::HDC dc) { win::SelectObject(dc, large); }},
      {"the mapping", [&](win::HDC dc) { win::SelectObject(dc, small); }, scaled,
       [&](win::HDC dc) {
         win::SelectObject(dc, small);
         scaled(dc);
       }},
      {"a restored state",
       [&](win::HDC dc) {
         win::SelectObject(dc, small);
         // The saved state has the small font and the plain mapping. Both are changed afterwards,
         // so the restore has to bring back both, not just the font handle.
         win::SaveDC(dc);
         win::SelectObject(dc, large);
         scaled(dc);
       },
       [&](win::HDC dc) { win::RestoreDC(dc, -1); }, [&](win::HDC dc) { win::SelectObject(dc, small); }},
      {"a deleted font's handle",
       [&](win::HDC dc) {
         reused = win::CreateFont(-11, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
         win::SelectObject(dc, reused);
       },
       [&](win::HDC dc) {
         // The font is taken off the DC before it is deleted. Its handle is then free to be given
         // out again.
         win::SelectObject(dc, small);
         win::DeleteObject(reused);
         // Handles are given round the table: the freed one comes back.
         for (int i = 0; i <= win::handles::detail::kSlots; ++i) {
           const win::HFONT h = win::CreateFont(-20, 0, 0, 0, win::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
           if (h == reused) break;
           win::DeleteObject(h);
         }
         // Without the old handle in use again for a font, the case would prove nothing. The same
         // number now means a large bold font, so a DC that compares handles alone would go on
         // drawing the small one.
         ASSERT_EQ(win::handles::KindOf(reused), win::handles::Kind::font);
         win::SelectObject(dc, reused);
       },
       [&](win::HDC dc) { win::SelectObject(dc, reused); }},
  };
  for (const Case& k : cases) {
    Canvas kept(160, 60), fresh(160, 60);
    win::RECT r{2, 2, 78, 28};
    k.before(kept.dc);
    win::DrawText(kept.dc, "Hxg", -1, &r, win::DT_SINGLELINE);
    // A copy, since the canvas is whitened and drawn on again.
    const std::vector<std::uint32_t> first = kept.Pixels().pixels;
    win::PatBlt(kept.dc, 0, 0, 160, 60, 0x00FF0062);
    k.change(kept.dc);
    win::DrawText(kept.dc, "Hxg", -1, &r, win::DT_SINGLELINE);
    // Has to come after change, because the last case deletes and creates the font there that this
    // step selects.
    k.after(fresh.dc);
    win::DrawText(fresh.dc, "Hxg", -1, &r, win::DT_SINGLELINE);
    // Were the two drawings equal, the comparison with the fresh DC could pass with a stale font.
    EXPECT_FALSE(kept.Pixels().pixels == first) << k.name;  // the change does show
    EXPECT_TRUE(kept.Pixels().pixels == fresh.Pixels().pixels) << k.name;
    EXPECT_EQ(Extent(kept.dc, "Hxg"), Extent(fresh.dc, "Hxg")) << k.name;
    // The canvases do not take fonts off their DCs, so a stock font is selected to free the test's
    // own before they are deleted at the end.
    win::SelectObject(kept.dc, win::GetStockObject(win::SYSTEM_FONT));
    win::SelectObject(fresh.dc, win::GetStockObject(win::SYSTEM_FONT));
  }
  win::DeleteObject(reused);
  win::DeleteObject(small);
  win::DeleteObject(large);
}

// Paints a solid black square of 10 by 10 at the origin and ignores its data and count. It returns
// PatBlt's result, which tells the caller that the drawing succeeded.
win::BOOL Draw(win::HDC dc, win::LPARAM, int) { return win::PatBlt(dc, 0, 0, 10, 10, 0x00000042); }  // BLACKNESS

TEST(GrayStringOnDC, EveryOtherPixelOfTheInk) {
  Canvas c(40, 20);
  win::HBRUSH gray = win::CreateSolidBrush(win::RGB(128, 128, 128));
  // The procedure draws at (0, 0) and the ink is expected at (5, 5), so it is given a surface of
  // its own and the result is brought over to the place asked for.
  ASSERT_TRUE(win::GrayString(c.dc, gray, Draw, 0, 0, 5, 5, 10, 10));
  // Half of the 100 black pixels remain, in a chequered pattern: (5, 5) is grey and its neighbour
  // (6, 5) is left white.
  EXPECT_EQ(c.Count(0x808080), 50);
  EXPECT_EQ(c.Ink(), (Rect32{5, 5, 15, 15}));
  EXPECT_EQ(c.At(5, 5), 0x808080u);
  EXPECT_EQ(c.At(6, 5), kWhite);
  // A string without a procedure, its size measured.
  win::PatBlt(c.dc, 0, 0, 40, 20, 0x00FF0062);
  const char* text = "Gray";
  // Without a procedure the data parameter is the string itself and 4 its length. A width and
  // height of 0 ask for the size to be measured from the text.
  ASSERT_TRUE(win::GrayString(c.dc, gray, nullptr, reinterpret_cast<win::LPARAM>(text), 4, 0, 0, 0, 0));
  EXPECT_GT(c.Count(0x808080), 5);
  // No black may remain: the ink takes the brush's colour, not the text colour.
  EXPECT_EQ(c.Count(0x000000), 0);
  win::DeleteObject(gray);
}

}  // namespace
