// Colour attributes: escape codes read into entries, entries stored,
// merged and removed in sorted order under the element's reference.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/lst.h"
#include "controls/lst_couleur.h"
#include "core/dyn.h"
#include "win/syscolor.h"

namespace {

using namespace kv;

// Each case parses into a zeroed entry, so a field that no code gives must still be 0 afterwards.
// Flags are compared as a whole, which also catches a bit set for a field that was not given.
TEST(Couleurs, EscapeCodesFillOnlyTheFieldsGiven) {
  struct Cas {
    const char* codes;
    bool read;
    std::uint8_t flags, styles;
    std::uint32_t fond, texte;
  };
  const std::uint32_t rouge = win::RGB(255, 0, 0);
  // Blanks inside the parentheses are accepted and a component keeps its low byte: 259 - 256 = 3.
  // SB3 puts its digit in the high half of the styles and SR its raw byte 2 in the low half,
  // giving 0x32. The literals are split after \x1B because a hex escape would otherwise swallow a
  // following F.
  const Cas cases[] = {
      {"\x1B" "FR", true, LST_COUL_FOND, 0, rouge, 0},
      {"\x1B" "TRVB( 1, 2 ,259)", true, LST_COUL_TEXTE, 0, 0, win::RGB(1, 2, 3)},
      {"\x1B" "FRGB(10,20,30)\x1B" "Tb", true, LST_COUL_FOND | LST_COUL_TEXTE, 0, win::RGB(10, 20, 30),
       win::RGB(0, 0, 128)},
      {"\x1B" "FT\x1B" "TS", true, LST_COUL_FOND | LST_COUL_TEXTE, 0, LST_COULEUR_T, LST_COULEUR_S},
      {"\x1B" "SB3\x1B" "SR\x02", true, LST_COUL_LIGNE | LST_COUL_STYLE2, 0x32, 0, 0},
      {"\x1B" "SD1", true, LST_COUL_STYLE2, 0x01, 0, 0},
      {"\x1B" "SB9\x1B" "FR", true, LST_COUL_FOND, 0, rouge, 0},   // a bad digit still counts as a code
      {"\x1B" "FRGB(1,2)\x1B" "TR", false, 0, 0, 0, 0},            // unreadable colour ends the parse
      {"\x1B" "FR\x1B" "SX1\x1B" "TR", true, LST_COUL_FOND, 0, rouge, 0},
      {"\x1B" "FR" "texte\x1B" "TR", true, LST_COUL_FOND, 0, rouge, 0},
      {"\x1B" "FZ", false, 0, 0, 0, 0},
      {"R", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  // The unary plus turns each byte field into an int, so a failure prints a number and not a
  // character.
  for (const Cas& c : cases) {
    LST_Couleur e{};
    EXPECT_EQ(bLST_ParseCouleurs(c.codes, &e), c.read) << c.codes + 1;
    EXPECT_EQ(+e.cFlags, c.flags) << c.codes + 1;
    EXPECT_EQ(+e.cStyles, c.styles) << c.codes + 1;
    EXPECT_EQ(+e.dwFond, c.fond) << c.codes + 1;
    EXPECT_EQ(+e.dwTexte, c.texte) << c.codes + 1;
  }
  // A code given again replaces only its own field.
  LST_Couleur e{LST_COUL_TEXTE, 0x20, 3, 0, rouge};
  // SB0 clears the high half of the styles, 0x20 becoming 0x00, yet still raises LST_COUL_LIGNE: a
  // style of zero that was given differs from none given.
  EXPECT_TRUE(bLST_ParseCouleurs("\x1B" "SB0\x1B" "FG", &e));
  EXPECT_EQ(+e.dwTexte, rouge);
  EXPECT_EQ(+e.dwFond, win::RGB(192, 192, 192));
  EXPECT_EQ(+e.cStyles, 0x00);
  EXPECT_EQ(+e.cFlags, LST_COUL_TEXTE | LST_COUL_FOND | LST_COUL_LIGNE);
}

TEST(Couleurs, NumbersWrittenAsCodesAndDrawnColours) {
  // The longest code, with three components of 255, takes 18 characters and a terminator, so 24
  // bytes are enough.
  char out[24];
  EXPECT_STREQ(pszLST_CodeCouleur(out, -1, true), "\x1BTT");
  EXPECT_STREQ(pszLST_CodeCouleur(out, -2, false), "\x1B" "FS");
  EXPECT_STREQ(pszLST_CodeCouleur(out, -3, false), "\x1B" "FD");
  EXPECT_STREQ(pszLST_CodeCouleur(out, static_cast<std::int32_t>(win::RGB(1, 2, 250)), true), "\x1BTRVB(1,2,250)");
  LST_Couleur e{};
  // Written and read back, a plain colour must survive unchanged; the writer returns the buffer it
  // filled.
  EXPECT_TRUE(bLST_ParseCouleurs(pszLST_CodeCouleur(out, static_cast<std::int32_t>(win::RGB(7, 8, 9)), false), &e));
  EXPECT_EQ(+e.dwFond, win::RGB(7, 8, 9));

  // Here true yields the button face for the S marker and false the window text, while in
  // pszLST_CodeCouleur true writes the T code.
  EXPECT_EQ(dwLST_CouleurDessin(LST_COULEUR_T, true), 0u);
  EXPECT_EQ(dwLST_CouleurDessin(LST_COULEUR_S, true), win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(dwLST_CouleurDessin(LST_COULEUR_S, false), win::GetSysColor(win::COLOR_WINDOWTEXT));

  // The high half of the styles wins over the table's own style only when LST_COUL_LIGNE is set
  // and the value is accepted: 0x20 gives 2, 0x50 falls back to 3, and 0x30 without the flag is
  // ignored.
  LST_Couleur dotted{LST_COUL_LIGNE, 0x20, -1, 0, 0}, bad{LST_COUL_LIGNE, 0x50, -1, 0, 0}, unset{0, 0x30, -1, 0, 0};
  EXPECT_EQ(nLST_StyleLigne(0x0008, nullptr), 3);
  EXPECT_EQ(nLST_StyleLigne(0x0004, nullptr), 2);
  EXPECT_EQ(nLST_StyleLigne(0x0000, nullptr), 1);
  EXPECT_EQ(nLST_StyleLigne(0x0008, &dotted), 2);
  EXPECT_EQ(nLST_StyleLigne(0x0008, &bad), 3);
  EXPECT_EQ(nLST_StyleLigne(0x0004, &unset), 2);
}

class Entrees : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vLST_RazNbStocks();
    ASSERT_EQ(bLST_InitStock(&s_, LST_REMPLISSAGE_ATTRIBUTS, 6), 1);
    row_ = lLST_AjouteElement(&s_, "a\tb\tc");
  }
  void TearDown() override {
    // The stock is released before vDynTermine, the reverse of the order in SetUp.
    vLST_LibereStock(&s_);
    vDynTermine();
  }
  // The columns of the row's entries in their order.
  std::string Colonnes() {
    // An element starts with a little-endian entry count within a 6-byte header, followed by
    // entries of 12 bytes: three entries make 42. The pointer is fetched again on each call, since
    // only the reference is kept across edits.
    const std::uint8_t* p = pLST_Element(&s_, row_);
    std::uint16_t n = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    EXPECT_EQ(nLST_TailleAttributs(&s_, p), 6u + 12u * n);
    std::string out;
    for (std::uint16_t i = 0; i < n; ++i) {
      LST_Couleur e;
      std::memcpy(&e, p + 6 + 12 * i, 12);
      out += std::to_string(e.nColonne) + " ";
    }
    return out;
  }
  LST_StockElements s_{};
  LST_RefElement row_ = 0;
};

TEST_F(Entrees, SortedInsertMergeAndRemoveKeepTheReference) {
  ASSERT_EQ(nLST_FixeAttributLigne(&s_, row_, 2, "\x1B" "FR", false), 1);
  ASSERT_EQ(nLST_FixeAttributLigne(&s_, row_, 2, "\x1BTV", false), 1);
  ASSERT_EQ(nLST_FixeAttributLigne(&s_, row_, 0, "\x1BTB", false), 1);
  // LST_LIGNE is -1, so the row's entry sorts ahead of column 0 although it is added last. The
  // final true is what adds LST_COUL_TABLE to its flags.
  ASSERT_EQ(nLST_FixeAttributLigne(&s_, row_, LST_LIGNE, "\x1B" "FG", true), 1);
  EXPECT_EQ(Colonnes(), "-1 0 2 ");
  EXPECT_STREQ(pszLST_TexteElement(&s_, row_), "a\tb\tc");

  LST_Couleur e{};
  ASSERT_TRUE(bLST_AttributColonne(&s_, row_, 2, &e));
  EXPECT_EQ(+e.cFlags, LST_COUL_FOND | LST_COUL_TEXTE) << "the background and text colour merged in one entry";
  EXPECT_EQ(+e.dwFond, win::RGB(255, 0, 0));
  EXPECT_EQ(+e.dwTexte, win::RGB(0, 255, 0));
  ASSERT_TRUE(bLST_AttributColonne(&s_, row_, 1, &e));
  EXPECT_EQ(+e.nColonne, LST_LIGNE) << "a column without an entry takes the row's";
  EXPECT_EQ(+e.cFlags, LST_COUL_TABLE | LST_COUL_FOND);
  ASSERT_TRUE(bLST_AttributColonne(&s_, row_, LST_LIGNE, &e));
  EXPECT_EQ(+e.nColonne, LST_LIGNE);

  // Codes that read nothing remove the column's entry; none there: 0.
  EXPECT_EQ(nLST_FixeAttributLigne(&s_, row_, 0, "", false), 1);
  EXPECT_EQ(Colonnes(), "-1 2 ");
  // Removal does not fall back as reading does: column 1 reads the row's entry, but has none of
  // its own to remove, so that entry stays.
  EXPECT_EQ(nLST_FixeAttributLigne(&s_, row_, 1, "", false), 0);
  EXPECT_EQ(Colonnes(), "-1 2 ");
  EXPECT_EQ(nLST_FixeAttributLigne(&s_, row_, LST_TOUTES, "", false), 1);
  EXPECT_EQ(Colonnes(), "");
  // With the row's entry gone too, column 2 has nothing left to fall back on.
  EXPECT_FALSE(bLST_AttributColonne(&s_, row_, 2, &e));
  EXPECT_STREQ(pszLST_TexteElement(&s_, row_), "a\tb\tc");

  // The whole row's colours can be emptied while its text stays.
  nLST_FixeAttributLigne(&s_, row_, 1, "\x1B" "FR\x1BTR", false);
  EXPECT_EQ(lLST_VideAttributs(&s_, row_), 1);
  EXPECT_EQ(Colonnes(), "");
  EXPECT_STREQ(pszLST_TexteElement(&s_, row_), "a\tb\tc");
  EXPECT_EQ(nLST_FixeAttributLigne(&s_, 0, 1, "\x1B" "FR", false), 0) << "no element";
}

}  // namespace
