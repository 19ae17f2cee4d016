// Captions with escape codes: colours read, texts stripped and measured on
// tables of cases, the syntax errors by message, and what the drawing puts
// where on a memory bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../output/img_support.h"
#include "core/msg.h"
#include "output/img_cache.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/text.h"

namespace {

using namespace kv;
using win::RGB;

// The bitmap and the caption's zone share this size, so expectations can be written from W and H:
// a figure from x = 5 with its right edge left out measures W - 5 = 195.
constexpr int W = 200, H = 40;
constexpr std::uint32_t BLANC = 0xFFFFFF;

class Libelle : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the display off, an error leaves its number for wMSG_DerniereErreur instead of stopping
    // the run on a message box. TearDown turns the display on again for the tests that follow.
    bMSG_FixeAffichage(0);
    ASSERT_TRUE(bGDI_InitCaches());
    win::HDC screen = win::GetDC(0);
    dc_ = win::CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with that could not keep the colours the tests read back.
    bitmap_ = win::CreateCompatibleBitmap(screen, W, H);
    win::ReleaseDC(0, screen);
    oldBitmap_ = win::SelectObject(dc_, bitmap_);
    oldFont_ = win::SelectObject(dc_, hGDI_PoliceDefaut());
    Efface();
  }
  void TearDown() override {
    // The old font and bitmap go back first, because a GDI object must not be deleted while it is
    // selected in a context. The caches are freed after that.
    win::SelectObject(dc_, oldFont_);
    win::SelectObject(dc_, oldBitmap_);
    win::DeleteObject(bitmap_);
    win::DeleteDC(dc_);
    vGDI_LibereCaches();
    bMSG_FixeAffichage(1);
  }
  void Efface() {
    win::RECT all{0, 0, W, H};
    win::FillRect(dc_, &all, hGDI_BrosseUnie(BLANC));
  }
  // Black text on a transparent background over a white bitmap: whatever is not white was drawn by
  // the caption.
  GDI_ContexteLibelle Contexte(win::HDC dc) const {
    GDI_ContexteLibelle c{};
    c.lTexte = 0;
    c.lFond = GDI_COUL_TRANSPARENT;
    c.hDC = dc;
    c.rcZone = win::RECT{0, 0, W, H};
    return c;
  }
  // The caption goes in as a writable copy, since the stripping mode puts its result in the same
  // buffer. The callers' texts and the case tables stay intact.
  std::int32_t Rend(const std::string& text, std::int16_t mode, win::HDC dc) {
    GDI_ContexteLibelle c = Contexte(dc);
    std::string copy = text;
    return nGDI_DessineLibelle(nullptr, &c, copy.data(), mode);
  }
  std::int32_t Mesure(const std::string& text) { return Rend(text, GDI_LIB_MESURE, dc_); }
  // Erases first, so the pixels read afterwards belong to this caption alone.
  std::int32_t Dessine(const std::string& text, std::int16_t mode = GDI_LIB_DESSINE) {
    Efface();
    return Rend(text, mode, dc_);
  }
  std::string Epure(const std::string& text) {
    GDI_ContexteLibelle c = Contexte(0);
    std::string copy = text;
    nGDI_DessineLibelle(nullptr, &c, copy.data(), GDI_LIB_EPURE);
    // Going through c_str() cuts the result at its terminator; the string itself still has the
    // length of the text before stripping.
    return copy.c_str();
  }
  std::int32_t Taille(const char* text) {
    // The extent packs the width in the low word and the height in the high word, the same form as
    // the answer of a measured caption, so the two compare directly.
    std::uint32_t e = win::GetTextExtent(dc_, text, static_cast<int>(std::strlen(text)));
    return static_cast<std::int32_t>(e);
  }
  // The first column from the left holding a pixel other than white (-1 none).
  int PremiereColonne() {
    // Columns form the outer loop, so the first pixel met is in the leftmost inked column,
    // whatever its row.
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (win::GetPixel(dc_, x, y) != BLANC) return x;
    return -1;
  }
  bool Contient(std::uint32_t colour) {
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (win::GetPixel(dc_, x, y) == colour) return true;
    return false;
  }
  win::RECT Encre() {
    // Starts inside out, so that the first pixel sets all four sides. Right and bottom are
    // exclusive: a lone pixel at (17, 4) gives 17, 4, 18, 5. With no ink at all, right stays 0,
    // which a test below uses to prove that nothing was drawn.
    win::RECT r{W, H, 0, 0};
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (win::GetPixel(dc_, x, y) != BLANC) {
          r.left = std::min<std::int16_t>(r.left, static_cast<std::int16_t>(x));
          r.top = std::min<std::int16_t>(r.top, static_cast<std::int16_t>(y));
          r.right = std::max<std::int16_t>(r.right, static_cast<std::int16_t>(x + 1));
          r.bottom = std::max<std::int16_t>(r.bottom, static_cast<std::int16_t>(y + 1));
        }
    return r;
  }
  win::HDC dc_ = 0;
  win::HBITMAP bitmap_ = 0;
  win::HGDIOBJ oldBitmap_ = 0, oldFont_ = 0;
};

// Answer 1 is a colour read, 2 an empty place before a comma, 0 a refusal. Colours are COLORREFs
// with blue in the high byte, and a component keeps its low eight bits: 300 becomes 44, so
// RVB(0,0,300) is 0x2C0000. The length counts leading blanks ("  T" is 3) and stops before the
// text that follows.
TEST(LitCouleur, LettersRgbFormsAndRefusals) {
  struct Cas {
    const char* text;
    std::int16_t answer;
    std::int32_t colour;
    std::int16_t length;
  } cases[] = {
      {"R", 1, 0x0000FF, 1},          {"b", 1, 0x800000, 1},        {"G", 1, 0xC0C0C0, 1},
      {"  T", 1, -1, 3},              {"S", 1, -2, 1},              {"D", 1, -3, 1},
      {"RVB(0,0,300)x", 1, 0x2C0000, 12}, {"RGB ( 1 , 2 , 3 )", 1, 0x030201, 17},
      {", R", 2, 0, 0},               {"Z", 0, 0, 0},               {"RGB(1,2)", 0, 0, 0},
      {"RVB(1,2,", 0, 0, 0},
  };
  for (const Cas& c : cases) {
    std::int32_t colour = 0;
    std::int16_t length = 0;
    EXPECT_EQ(nGDI_LitCouleur(c.text, &colour, &length), c.answer) << c.text;
    // The colour means something for answer 1 alone; the length is also checked for 2, where
    // nothing is consumed. After a refusal neither is looked at.
    if (c.answer == 1) {
      EXPECT_EQ(colour, c.colour) << c.text;
    }
    if (c.answer) {
      EXPECT_EQ(length, c.length) << c.text;
    }
  }
}

// Some literals are cut after \x1B because a hexadecimal escape takes in every hex digit that
// follows: B, C, D, E or F would become part of the number. Letters such as T or R need no cut. A
// '&' goes and its next character stays, except after \x1F or just before an escape, where the '&'
// itself is kept.
TEST_F(Libelle, StripsToThePlainText) {
  struct Cas {
    const char* text;
    const char* plain;
  } cases[] = {
      {"\x1BTRRouge", "Rouge"},
      {"&Fichier", "Fichier"},
      {"&&x", "x"},
      {"a\x1F&b", "a&b"},
      {"&\x1BTRx", "&x"},
      {"\x1B" "B2,[3]suite", "2,3suite"},
      {"\x1B" "B1[]", "1,1"},
      {"\x1B" "BN logo.bmp []x", "LOGO.BMPx"},
      {"\x1B" "CC(\x1Emot\x1E,5)!", "mot!"},
      {"\x1BR(1,2,3,4,R,N)x", "x"},
      {"avant\x1BV garde\x1BV apres", " garde"},
      {"debut\x1BWreste \x1BT brut", "debutreste \x1BT brut"},
      {"fin\x1B", "fin"},
      {"\x1B\x1BTx\x1B\x1BX10y\x1BG\x1BH\x1BLz", "yz"},
  };
  for (const Cas& c : cases) EXPECT_EQ(Epure(c.text), c.plain) << c.text;
}

TEST_F(Libelle, MeasuresTheRegionCovered) {
  const std::int32_t hello = Taille("Hello");
  const int h = static_cast<std::uint16_t>(hello >> 16);
  // Packs as GetTextExtent does: size(20, 10) is 20 in the low word and 10 in the high one.
  auto size = [](int w, int height) { return w | (height << 16); };
  struct Cas {
    std::string text;
    std::int32_t answer;
  } cases[] = {
      {"", 0},
      {"Hello", hello},
      {"He&llo", hello},
      // Each run is measured apart.
      {"\x1BTRHe\x1BT" "Bllo", size(static_cast<std::uint16_t>(Taille("He")) + static_cast<std::uint16_t>(Taille("llo")),
                                    h)},
      {"\x1BX10Hello", hello},  // the region starts at 10: its width is the text's
      {"\x1BY5Hello", size(static_cast<std::uint16_t>(hello), h)},
      {"\x1BR(0,0,20,10)", size(20, 10)},
      {"\x1BR(5,0,,)", size(W - 5, H)},
      {"ab\x1BXA100c", size(100 + static_cast<std::uint16_t>(Taille("c")), h)},
      {"\x1B\x1BX10Hello", -3},
  };
  // The answer spans from the leftmost to the rightmost point covered, gaps included: "ab" at 0
  // and "c" at 100 give 100 plus the width of "c". A starting offset adds nothing by itself, which
  // is why X10 and Y5 leave the size of "Hello" as it was.
  for (const Cas& c : cases) EXPECT_EQ(Mesure(c.text), c.answer) << c.text;
  // Only measuring refuses a text longer than the line buffer.
  EXPECT_EQ(Mesure(std::string(600, 'x')) & 0xFFFF, static_cast<std::uint16_t>(Taille(std::string(600, 'x').c_str())));
  // 600 characters still pass and 601 is the first length refused. A measured size is positive
  // too, so the message number is what shows the refusal.
  EXPECT_GT(Mesure(std::string(601, 'x')), 0);
  EXPECT_EQ(wMSG_DerniereErreur(), 2337);
}

// A value may be left blank but its comma counts: R(1,2) is refused here, while R(5,0,,) measures
// well above. R takes two colours after its four numbers and D takes one, so a seventh value for R
// and a sixth for D give the same message, 2323.
TEST_F(Libelle, SyntaxErrorsStopWithTheirMessage) {
  struct Cas {
    const char* text;
    std::uint16_t message;
  } cases[] = {
      {"\x1BQ", 2333},           {"\x1BX", 2318},           {"\x1BX9999", 2334},      {"\x1BXq", 2332},
      {"\x1BM", 2318},           {"\x1BNXq", 2332},         {"\x1B" "FZ", 2326},      {"\x1BTZ", 2327},
      {"\x1BR1,2)", 2322},       {"\x1BR(1,2)", 2324},      {"\x1BR(1,2,3,4,R,N,G)", 2323},
      {"\x1BR(a,2,3)", 2328},    {"\x1BR(1,2,3", 2318},     {"\x1B" "D(1,2,3,4,R,N)", 2323},
      {"\x1B" "Bx", 2317},       {"\x1B" "B1x", 2314},      {"\x1B" "B1[x]", 2313},   {"\x1B" "B1[2]", 2319},
      {"\x1B" "BNx", 2314},      {"\x1B" "BNx[y", 2335},    {"\x1B\x1B" "B1p[0][2]", 2315},
      {"\x1B\x1B" "B1p[2][0]", 2316}, {"\x1B\x1B" "B0p[1][1]", 2317}, {"\x1B\x1BQ", 2333},
      {"\x1B" "C(x)", 2325},     {"\x1B" "C(\x1E" "a\x1E,Z)", 2325},
      {"\x1B" "C(\x1E\x1B" "C(\x1E)", 2338},
  };
  for (const Cas& c : cases) {
    bMSG_FixeAffichage(0);
    // Clears the number left by the previous case, which could otherwise pass for this one's where
    // neighbours expect the same message.
    nMSG_NoteErreur(0);
    EXPECT_GT(Mesure(c.text), 0) << c.text;  // the answer of a box not shown: its severity
    EXPECT_EQ(wMSG_DerniereErreur(), c.message) << c.text;
  }
}

TEST_F(Libelle, DrawsColoursWhereTheCursorStands) {
  Dessine("\x1BTRRouge");
  EXPECT_TRUE(Contient(RGB(255, 0, 0)));
  // No black pixel is left: the colour code replaced the context's text colour for the whole run.
  EXPECT_FALSE(Contient(0));
  Dessine("\x1BTRVB(0,0,300)x");
  EXPECT_TRUE(Contient(RGB(0, 0, 44)));
  // An opaque background behind the text only.
  Dessine("\x1B" "FJab");
  EXPECT_TRUE(Contient(RGB(255, 255, 0)));
  EXPECT_EQ(win::GetPixel(dc_, 1, H - 1), BLANC);

  // The same place however it is reached.
  Dessine("c");
  // The letter's own left margin is measured at position 0, and later positions are compared with
  // it, so the test does not depend on the font.
  const int c = PremiereColonne();
  ASSERT_GE(c, 0);
  // Four ways to 10: a plain position, the XA form, 4 + 6 relative, and 30 - 20 relative.
  for (const char* text : {"\x1BX10c", "\x1BXA10c", "\x1BX+4\x1BX+6c", "\x1BX30\x1BX-20c"}) {
    Dessine(text);
    EXPECT_EQ(PremiereColonne(), c + 10) << text;
  }
  // M1 keeps position 40, X0 moves away and N1 comes back to it; without the return the letter
  // would start at c.
  Dessine("\x1BX40\x1BM1\x1BX0\x1BN1c");
  EXPECT_EQ(PremiereColonne(), c + 40);
  Dessine("\x1B\x1BX20\x1BX10c");  // the offset adds to every position
  EXPECT_EQ(PremiereColonne(), c + 30);
}

TEST_F(Libelle, UnderlinesTheMnemonic) {
  const int f = static_cast<std::uint16_t>(Taille("F")), word = static_cast<std::uint16_t>(Taille("Fichier"));
  // Row h - 1 is the last of the text's height. "Fichier" has no descender, and the first check
  // finds that row empty, so ink counted there is the underline. A word with a 'g' or a 'p' would
  // spoil the count.
  const int h = static_cast<std::uint16_t>(Taille("F") >> 16);
  auto ink = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) n += win::GetPixel(dc_, x, h - 1) != BLANC;
    return n;
  };
  Dessine("Fichier");
  EXPECT_EQ(ink(0, word), 0);
  Dessine("&Fichier");
  // Every column of the F is inked, so the line is as wide as the letter and stops where the next
  // one starts.
  EXPECT_EQ(ink(0, f), f);
  EXPECT_EQ(ink(f, word), 0);
  Dessine("&&Fichier");  // each '&' marks the next character: no '&' shown
  EXPECT_EQ(ink(0, f), f);
  Dessine("\x1F&Fichier");
  EXPECT_EQ(ink(0, word), 0);
}

TEST_F(Libelle, FiguresAndAlignedBlocks) {
  Dessine("\x1BR(10,5,30,15,R,B)");
  // The fifth value fills the inside and the sixth draws the edge: red at (20, 10), blue at the
  // corner (10, 5), and white again just past the right edge at 31.
  EXPECT_EQ(win::GetPixel(dc_, 20, 10), RGB(255, 0, 0));
  EXPECT_EQ(win::GetPixel(dc_, 10, 5), RGB(0, 0, 255));
  EXPECT_EQ(win::GetPixel(dc_, 31, 10), BLANC);
  Dessine("\x1BR(0,0,10,10,T,T)\x1B" "E(0,0,10,10,T,T)");
  EXPECT_EQ(Encre().right, 0);
  // The third value is left out, so the line runs on to the zone's right side and crosses the
  // middle column.
  Dessine("\x1B" "D(0,3,,3,V)");
  EXPECT_EQ(win::GetPixel(dc_, W / 2, 3), RGB(0, 255, 0));
  // After a figure the text goes on one pixel beyond its right edge.
  Dessine("c");
  const int c = PremiereColonne();
  Dessine("\x1BR(0,0,20,10,T,T)c");
  EXPECT_EQ(PremiereColonne(), c + 21);

  // Centred both ways in the whole area.
  const std::int32_t size = Taille("mot");
  const int w = static_cast<std::uint16_t>(size), h = static_cast<std::uint16_t>(size >> 16);
  Dessine("mot");
  const win::RECT plain = Encre();
  Dessine("\x1B" "CC(\x1Emot\x1E)");
  const win::RECT centred = Encre();
  // Both captions have the same letters, so subtracting the plain one's ink cancels the font's
  // margins and leaves the shift alone.
  EXPECT_EQ(centred.left - plain.left, (W - w) / 2);
  // The two halves are rounded apart: for a text 15 high, 20 - 7 is 13, where (40 - 15) / 2 would
  // give 12.
  EXPECT_EQ(centred.top - plain.top, H / 2 - h / 2);
  // Right-aligned at the bottom of a box.
  Dessine("\x1B" "CBD(\x1Emot\x1E,0,0,100,30)");
  const win::RECT right = Encre();
  EXPECT_EQ(right.left - plain.left, 100 - w);
  EXPECT_EQ(right.top - plain.top, 30 - h);
}

TEST_F(Libelle, SelectedWithAFocusRectangle) {
  const std::int32_t size = Taille("ok");
  Dessine("\x1BX20ok", GDI_LIB_SELECTION);
  EXPECT_GE(Encre().left, 20);
  Dessine("\x1BX20\x1BY5  ok", GDI_LIB_FOCUS);  // the first run with more than blanks
  const win::RECT focused = Encre();
  // The frame stands 3 pixels out on the left and right and 1 above and below: 20 - 3 = 17 and 5 -
  // 1 = 4. Its width takes in the run's leading blanks.
  EXPECT_EQ(focused.left, 17);
  EXPECT_EQ(focused.top, 4);
  EXPECT_EQ(focused.right, 20 + static_cast<std::uint16_t>(Taille("  ok")) + 3);
  EXPECT_EQ(focused.bottom, 5 + static_cast<std::uint16_t>(size >> 16) + 1);
  // Drawing needs a device context; measuring takes the screen's.
  EXPECT_EQ(Rend("ok", GDI_LIB_DESSINE, 0), -1);
  EXPECT_EQ(Rend("ok", GDI_LIB_MESURE, 0), Taille("ok"));
}

// Pictures named by captions, in a context's cache: loaded by measuring,
// shared by name, released by use, drawn with magenta transparent.
class CacheLibelle : public imgtest::Session {
 protected:
  void SetUp() override {
    imgtest::Session::SetUp();
    bMSG_FixeAffichage(0);
    ASSERT_TRUE(bGDI_InitCaches());
  }
  // Undone in the reverse order of SetUp: the caches go while the session beneath them still
  // stands.
  void TearDown() override {
    vGDI_LibereCaches();
    bMSG_FixeAffichage(1);
    imgtest::Session::TearDown();
  }
  // A 24-bit picture of w x h: red, its left column magenta.
  static std::string Image(int w, int h) {
    // Bitmap bytes run blue, green, red, so 00 00 FF is red. The explicit length 3 keeps the zero
    // bytes, which would end a plain literal. The widths used, 12, 8 and 4, give rows of 36, 24
    // and 12 bytes, multiples of four that need no padding.
    std::string bits;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits += x ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\xff", 3);
    return imgtest::Bmp(w, h, 24, "", bits);
  }
  std::int32_t Rend(GDI_ContexteLibelle* c, const std::string& text, std::int16_t mode) {
    std::string copy = text;
    return nGDI_DessineLibelle(nullptr, c, copy.data(), mode);
  }
  // The row table is looked up from lpCache at each call, so no pointer is held across a rendering
  // that grows the cache.
  static std::string Nom(const GDI_ContexteLibelle& c, int row) {
    const auto* rows = static_cast<const GDI_ImageLibelle*>(win::PtrFromFar(c.lpCache, c.nCapacite * 87u));
    return rows[row].szNom;
  }
  static int Utilisations(const GDI_ContexteLibelle& c, int row) {
    const auto* rows = static_cast<const GDI_ImageLibelle*>(win::PtrFromFar(c.lpCache, c.nCapacite * 87u));
    return rows[row].nUtilisations;
  }
};

TEST_F(CacheLibelle, PicturesAreSharedByNameAndReleasedByUse) {
  imgtest::Place("A.BMP", Image(12, 10));
  imgtest::Place("B.BMP", Image(8, 6));
  imgtest::Place("C.BMP", Image(4, 4));
  GDI_ContexteLibelle c{};
  c.wFlags = GDI_LIB_CACHE;
  c.lTexte = 0;
  c.lFond = GDI_COUL_TRANSPARENT;
  c.rcZone = win::RECT{0, 0, W, H};
  ASSERT_TRUE(bRUN_InitListeImages(&c, 0, nullptr, 1));
  EXPECT_EQ(+c.nCapacite, 2);
  EXPECT_TRUE(c.wFlags & GDI_LIB_MAGENTA);

  // B is named first, and A in lower case with blanks around it. The rows come out sorted, in
  // upper case and trimmed, which lets differently written names share one picture.
  const std::string two = "\x1B" "BNC:\\IMG\\B.BMP[]\x1B" "BN c:\\img\\a.bmp []";
  // The pictures stand side by side: 8 + 12 = 20 wide, and as high as the taller one, 10. No
  // context is set yet; measuring does without.
  EXPECT_EQ(Rend(&c, two, GDI_LIB_MESURE), 20 | (10 << 16));
  ASSERT_EQ(+c.nNombre, 2);
  EXPECT_EQ(Nom(c, 0), "C:\\IMG\\A.BMP");
  EXPECT_EQ(Nom(c, 1), "C:\\IMG\\B.BMP");
  Rend(&c, two, GDI_LIB_MESURE);
  EXPECT_EQ(+c.nNombre, 2);
  // One use is counted for each rendering that names the picture, so two measures make 2 although
  // it was loaded once.
  EXPECT_EQ(Utilisations(c, 0), 2);
  // A third name grows the cache by two rows.
  Rend(&c, "\x1B" "BNC:\\IMG\\C.BMP[]", GDI_LIB_MESURE);
  EXPECT_EQ(+c.nNombre, 3);
  EXPECT_EQ(+c.nCapacite, 4);
  // A file that is not there: its message, nothing cached.
  nMSG_NoteErreur(0);
  Rend(&c, "\x1B" "BNC:\\IMG\\NONE.BMP[]", GDI_LIB_MESURE);
  EXPECT_EQ(wMSG_DerniereErreur(), 2329);
  EXPECT_EQ(+c.nNombre, 3);

  // Releasing takes one use; the last one frees the picture.
  Rend(&c, "\x1B" "BNC:\\IMG\\C.BMP[]", GDI_LIB_LIBERE);
  // C had a single use, so its row goes. A and B had two each and keep one after the next release.
  EXPECT_EQ(+c.nNombre, 2);
  Rend(&c, two, GDI_LIB_LIBERE);
  EXPECT_EQ(+c.nNombre, 2);
  EXPECT_EQ(Utilisations(c, 1), 1);

  // Drawn where the text stands, magenta left transparent.
  win::HDC screen = win::GetDC(0);
  win::HDC dc = win::CreateCompatibleDC(screen);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, W, H);
  win::ReleaseDC(0, screen);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  win::RECT all{0, 0, W, H};
  win::FillRect(dc, &all, hGDI_BrosseUnie(BLANC));
  c.hDC = dc;
  EXPECT_EQ(Rend(&c, "\x1BX30\x1B" "BNC:\\IMG\\A.BMP[]", GDI_LIB_DESSINE), 12 | (10 << 16));
  // A starts at 30: its magenta column leaves the white background, red begins at 31, and 30 + 12
  // = 42 is the first column past it.
  EXPECT_EQ(win::GetPixel(dc, 30, 5), BLANC);
  EXPECT_EQ(win::GetPixel(dc, 31, 5), RGB(255, 0, 0));
  EXPECT_EQ(win::GetPixel(dc, 42, 5), BLANC);
  win::SelectObject(dc, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);

  // Empties the list although A and B still have uses counted: freeing the whole cache does not
  // wait for single releases.
  bRUN_LibereListeImages(&c);
  EXPECT_EQ(+c.nNombre, 0);
  EXPECT_EQ(+c.lpCache, 0u);
  kv::IMG_Cache* head = kv::pstIMG_Tete();
  const win::FARPTR next = head->lpSuivant;
  // The list of loaded pictures is circular, so a head whose next link is itself means an empty
  // list.
  EXPECT_EQ(next, win::FarFromPtr(head)) << "every picture released";
}

}  // namespace
