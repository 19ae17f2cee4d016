// Table layout arithmetic: separator widths, header heights, the first row
// shown after a vertical scroll, the horizontal range.
#include <gtest/gtest.h>

#include "controls/tab_desc.h"
#include "win/scroll.h"

namespace {

using namespace kv;

TEST(Disposition, SeparatorWidthByMode) {
  struct Cas {
    std::uint8_t mode, width;
    std::int16_t relief, expected;
  };
  // Mode 2 takes the table's own width but never less than 1, so 0 gives 1. Mode 3 ignores the
  // width of 9 and follows the relief: 2 gives 4, 0 gives 1. The other modes tried give 1 whatever
  // the two values.
  for (const Cas& c : {Cas{2, 4, 1, 4}, Cas{2, 0, 1, 1}, Cas{3, 9, 2, 4}, Cas{3, 9, 0, 1}, Cas{1, 9, 2, 1},
                       Cas{7, 9, 2, 1}, Cas{0, 9, 2, 1}}) {
    TAB_Tableau t{};
    t.cModeSeparateur = c.mode;
    t.cLargeurSeparateur = c.width;
    // The casts print the 8-bit values as numbers; streamed as they are, they would come out as
    // characters.
    EXPECT_EQ(nTAB_LargeurSeparateur(&t, c.relief), c.expected) << int(c.mode) << " " << int(c.width);
  }
}

TEST(Disposition, HeaderAndCellHeights) {
  struct Cas {
    std::uint8_t font;
    std::uint16_t flags;
    std::int16_t style;
    std::uint8_t header, cell;
  };
  // A font height of 0 falls back to 17, and 12 gives 14. Without a header a strip of 2 remains,
  // or 1 under the relief flag or styles 2 and 4, while the cell height stays 14.
  for (const Cas& c : {Cas{0, 0, 0, 17, 17}, Cas{12, 0, 0, 14, 14}, Cas{12, TAB_SANS_ENTETE, 0, 2, 14},
                       Cas{12, TAB_SANS_ENTETE, 2, 1, 14}, Cas{12, TAB_SANS_ENTETE | TAB_RELIEF, 0, 1, 14},
                       Cas{12, TAB_SANS_ENTETE, 4, 1, 14}}) {
    TAB_Tableau t{};
    t.cHauteurPolice = c.font;
    t.wFlags = c.flags;
    t.nStyle = c.style;
    vTAB_HauteurEntete(&t);
    // The unary plus hands the macro a promoted copy, so a failure prints a number.
    EXPECT_EQ(+t.cHauteurEntete, c.header) << int(c.font) << " " << c.flags << " " << c.style;
    EXPECT_EQ(+t.cHauteurCellule, c.cell);
    EXPECT_EQ(+t.nPas, c.cell - 1);
    EXPECT_EQ(+t.cPasLigne, c.cell - 1);
  }
}

TEST(Disposition, FirstRowAfterVerticalScroll) {
  TAB_Tableau t{};
  t.nLignesPage = 10;
  t.nLignes = 95;
  t.nPremiereLigne = 40;
  struct Cas {
    std::uint16_t code;
    std::int16_t position, expected;
  };
  // Each case starts again from row 40. The last allowed first row is 95 - 10 = 85, which caps a
  // thumb dropped at 90.
  for (const Cas& c : {Cas{win::SB_LINEUP, 0, 39}, Cas{win::SB_LINEDOWN, 0, 41}, Cas{win::SB_PAGEUP, 0, 30},
                       Cas{win::SB_PAGEDOWN, 0, 50}, Cas{win::SB_THUMBTRACK, 77, 77}, Cas{win::SB_THUMBPOSITION, 90, 85},
                       Cas{win::SB_TOP, 0, 0}, Cas{win::SB_BOTTOM, 0, 85}, Cas{win::SB_ENDSCROLL, 0, 40}}) {
    EXPECT_EQ(nTAB_PremiereLigneApres(&t, c.code, c.position), c.expected) << c.code;
  }
  t.nPremiereLigne = 0;
  EXPECT_EQ(nTAB_PremiereLigneApres(&t, win::SB_LINEUP, 0), 0);
  t.nLignes = 4;  // fewer rows than a page: nothing scrolls
  EXPECT_EQ(nTAB_PremiereLigneApres(&t, win::SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(nTAB_PremiereLigneApres(&t, win::SB_BOTTOM, 0), 0);
}

TEST(Disposition, HorizontalRangeScaledPast32767) {
  std::int16_t range, position;
  vTAB_PlageHorizontale(500, 300, 120, &range, &position);
  EXPECT_EQ(range, 200);
  EXPECT_EQ(position, 120);
  vTAB_PlageHorizontale(250, 300, 20, &range, &position);
  EXPECT_EQ(range, 0);
  EXPECT_EQ(position, 0);
  // The travel, 70000 - 300 = 69700, does not fit a signed 16-bit range, so range and position are
  // both scaled to 32767.
  vTAB_PlageHorizontale(70000, 300, 69700, &range, &position);
  EXPECT_EQ(range, 32767);
  EXPECT_EQ(position, 32767);
  // Half the travel: 34850 * 32767 / 69700 is 16383.5, cut to 16383.
  vTAB_PlageHorizontale(70000, 300, 34850, &range, &position);
  EXPECT_EQ(position, 16383);
}

}  // namespace
