// Table layout arithmetic: separator widths, header heights, the first row
// shown after a vertical scroll, the horizontal range.
#include <gtest/gtest.h>

#include <string>

#include "controls/chp_objet.h"
#include "controls/tab_desc.h"
#include "win/memory.h"
#include "win/scroll.h"

namespace {

using namespace kv;

TEST(Disposition, SeparatorWidthByMode) {
  struct Cas {
    std::uint8_t mode, width;
    std::int16_t relief, expected;
  };
  for (const Cas& c : {Cas{2, 4, 1, 4}, Cas{2, 0, 1, 1}, Cas{3, 9, 2, 4}, Cas{3, 9, 0, 1}, Cas{1, 9, 2, 1},
                       Cas{7, 9, 2, 1}, Cas{0, 9, 2, 1}}) {
    TAB_Tableau t{};
    t.cModeSeparateur = c.mode;
    t.cLargeurSeparateur = c.width;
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
  for (const Cas& c : {Cas{0, 0, 0, 17, 17}, Cas{12, 0, 0, 14, 14}, Cas{12, TAB_SANS_ENTETE, 0, 2, 14},
                       Cas{12, TAB_SANS_ENTETE, 2, 1, 14}, Cas{12, TAB_SANS_ENTETE | TAB_RELIEF, 0, 1, 14},
                       Cas{12, TAB_SANS_ENTETE, 4, 1, 14}}) {
    TAB_Tableau t{};
    t.cHauteurPolice = c.font;
    t.wFlags = c.flags;
    t.nStyle = c.style;
    vTAB_HauteurEntete(&t);
    EXPECT_EQ(t.cHauteurEntete, c.header) << int(c.font) << " " << c.flags << " " << c.style;
    EXPECT_EQ(t.cHauteurCellule, c.cell);
    EXPECT_EQ(t.nPas, c.cell - 1);
    EXPECT_EQ(t.cPasLigne, c.cell - 1);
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
  vTAB_PlageHorizontale(70000, 300, 69700, &range, &position);
  EXPECT_EQ(range, 32767);
  EXPECT_EQ(position, 32767);
  vTAB_PlageHorizontale(70000, 300, 34850, &range, &position);
  EXPECT_EQ(position, 16383);
}

// A table of four columns (the third of width 0), its column array and
// ring in a global block, and a control record for the second column.
class Colonnes : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = win::GlobalAlloc(win::GMEM_ZEROINIT, sizeof(TAB_Colonne) * 5 + sizeof(FEN_Objet));
    cols_ = static_cast<TAB_Colonne*>(win::GlobalLock(block_));
    objet_ = reinterpret_cast<FEN_Objet*>(cols_ + 5);
    t_.nColonnes = 4;
    t_.lpColonnes = win::FarFromPtr(cols_);
    t_.rcLignes = {20, 10, 170, 200};
    t_.nLargeurLignes = 150;
    t_.nPas = 16;
    const std::int16_t widths[] = {50, 60, 0, 80};
    for (int i = 0; i < 4; ++i) {
      cols_[i].nLargeur = widths[i];
      cols_[i].cFlags = TAB_COL_SEPARATEUR;
    }
    cols_[1].pObjet = objet_;
  }
  void TearDown() override { win::GlobalFree(block_); }
  // The ring in the given order of column numbers.
  void Anneau(std::initializer_list<int> order) {
    TAB_Colonne* prev = &cols_[4];
    for (int i : order) {
      prev->pSuivant = &cols_[i];
      cols_[i].pPrecedent = prev;
      prev = &cols_[i];
    }
    prev->pSuivant = &cols_[4];
    cols_[4].pPrecedent = prev;
  }
  std::string Vue() {
    std::string out;
    for (int i = 0; i < 4; ++i) {
      const TAB_Colonne& c = cols_[i];
      out += c.cFlags & TAB_COL_HORS_VUE ? "-" : std::to_string(c.rcCellule.left) + ".." + std::to_string(c.rcCellule.right);
      out += " ";
    }
    return out;
  }
  win::HGLOBAL block_ = 0;
  TAB_Colonne* cols_ = nullptr;
  FEN_Objet* objet_ = nullptr;
  TAB_Tableau t_{};
};

TEST_F(Colonnes, PositionsInRingOrderClippedToTheRowArea) {
  // A fixed column first, then the others in creation order.
  cols_[3].cFlags |= TAB_COL_FIXE;
  Anneau({3, 0, 1, 2});
  t_.nPremiereColonne = 3;
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(cols_[3].lPosition, 0);
  EXPECT_EQ(cols_[0].lPosition, 82);
  EXPECT_EQ(cols_[1].lPosition, 134);
  EXPECT_EQ(Vue(), "102..152 154..170 - 20..100 ") << "the third column is cut at the row area's edge";
  EXPECT_EQ(t_.lLargeurFixes, 82);
  EXPECT_EQ(t_.lLargeurVue, 52 + 62);
  EXPECT_EQ(t_.nPremiereNonFixe, 0);
  EXPECT_EQ(cols_[1].rcCellule.top, 11);
  EXPECT_EQ(cols_[1].rcCellule.bottom, 26);
  EXPECT_EQ(objet_->nX, 154);
  EXPECT_EQ(objet_->nLargeur, 16);
  EXPECT_TRUE(cols_[4].cFlags & TAB_COL_HORS_VUE);

  // Scrolled by one column: the fixed block stands before the first
  // scrolled column, and what lies left of the first column shown is out.
  Anneau({0, 3, 1, 2});
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(Vue(), "- 102..162 - 20..100 ");
  EXPECT_EQ(t_.nPremiereNonFixe, 1);

  // An invisible object hides its column whatever its width.
  objet_->cEtat = OBJ_INVISIBLE;
  Anneau({3, 0, 1, 2});
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(Vue(), "102..152 - - 20..100 ");
  EXPECT_TRUE(bTAB_ObjetCache(&cols_[1]));
  EXPECT_TRUE(bTAB_ObjetCache(&cols_[2]));
  EXPECT_FALSE(bTAB_ObjetCache(&cols_[0]));
}

}  // namespace
