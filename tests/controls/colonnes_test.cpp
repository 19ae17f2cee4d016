// The column ring: positions of the columns in ring order, horizontal
// scrolling with fixed columns kept at the left, columns moved and fixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "win/memory.h"
#include "win/scroll.h"

namespace {

using namespace kv;

// A table of columns with 2-pixel separators in a row area of 150 pixels
// at (20, 10), its column array and ring in a global block, and a control
// record for the second column; six columns of 40 pixels unless a test
// makes others.
class Anneau : public ::testing::Test {
 protected:
  void SetUp() override { Table({40, 40, 40, 40, 40, 40}); }
  void TearDown() override { win::GlobalFree(block_); }
  void Table(std::initializer_list<std::int16_t> widths) {
    if (block_) win::GlobalFree(block_);
    n_ = static_cast<int>(widths.size());
    block_ = win::GlobalAlloc(win::GMEM_ZEROINIT, sizeof(TAB_Colonne) * (n_ + 1) + sizeof(FEN_Objet));
    cols_ = static_cast<TAB_Colonne*>(win::GlobalLock(block_));
    objet_ = reinterpret_cast<FEN_Objet*>(cols_ + n_ + 1);
    t_.nColonnes = static_cast<std::int16_t>(n_);
    t_.lpColonnes = win::FarFromPtr(cols_);
    t_.rcLignes = {20, 10, 170, 200};
    t_.nLargeurLignes = 150;
    t_.nPas = 16;
    int i = 0;
    for (std::int16_t w : widths) {
      cols_[i].nLargeur = w;
      cols_[i++].cFlags = TAB_COL_SEPARATEUR;
    }
    cols_[1].pObjet = objet_;
    std::vector<int> order;
    for (int k = 0; k < n_; ++k) order.push_back(k);
    Ordre(order);
  }
  // The ring in that order, its first column shown `first` (-1: the
  // ring's first), and the positions.
  void Ordre(const std::vector<int>& order, int first = -1) {
    TAB_Colonne* head = &cols_[n_];
    TAB_Colonne* prev = head;
    for (int i : order) {
      prev->pSuivant = &cols_[i];
      cols_[i].pPrecedent = prev;
      prev = &cols_[i];
    }
    prev->pSuivant = head;
    head->pPrecedent = prev;
    t_.nPremiereColonne = static_cast<std::int16_t>(first < 0 ? order.front() : first);
    vTAB_CalculePositions(&t_, 2);
  }
  // The ring from its head, then the first column shown, then the columns
  // in view with their left edges.
  std::string Etat() {
    std::string out;
    TAB_Colonne* head = &cols_[n_];
    for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get()) {
      if (c->pSuivant.get()->pPrecedent.get() != c) return "broken ring";
      out += std::to_string(c - cols_);
    }
    out += " first " + std::to_string(t_.nPremiereColonne) + " view";
    for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get())
      if (!(c->cFlags & TAB_COL_HORS_VUE)) out += " " + std::to_string(c - cols_) + "@" + std::to_string(c->rcCellule.left);
    return out;
  }
  win::HGLOBAL block_ = 0;
  int n_ = 0;
  TAB_Colonne* cols_ = nullptr;
  FEN_Objet* objet_ = nullptr;
  TAB_Tableau t_{};
};

TEST_F(Anneau, PositionsInRingOrderClippedToTheRowArea) {
  Table({50, 60, 0, 80});
  // A fixed column first, then the others in creation order.
  cols_[3].cFlags |= TAB_COL_FIXE;
  Ordre({3, 0, 1, 2});
  t_.nPremiereColonne = 3;
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(+cols_[3].lPosition, 0);
  EXPECT_EQ(+cols_[0].lPosition, 82);
  EXPECT_EQ(+cols_[1].lPosition, 134);
  EXPECT_EQ(Etat(), "3012 first 3 view 3@20 0@102 1@154") << "the second column is cut at the row area's edge";
  EXPECT_EQ(+cols_[1].rcCellule.right, 170);
  EXPECT_TRUE(cols_[2].cFlags & TAB_COL_HORS_VUE);
  EXPECT_EQ(+t_.lLargeurFixes, 82);
  EXPECT_EQ(+t_.lLargeurVue, 52 + 62);
  EXPECT_EQ(+t_.nPremiereNonFixe, 0);
  EXPECT_EQ(+cols_[1].rcCellule.top, 11);
  EXPECT_EQ(+cols_[1].rcCellule.bottom, 26);
  EXPECT_EQ(+objet_->nX, 154);
  EXPECT_EQ(+objet_->nLargeur, 16);
  EXPECT_TRUE(cols_[4].cFlags & TAB_COL_HORS_VUE) << "the ring head";

  // Scrolled by one column: the fixed block stands before the first
  // scrolled column, and what lies left of the first column shown is out.
  Ordre({0, 3, 1, 2}, 3);
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(Etat(), "0312 first 3 view 3@20 1@102");
  EXPECT_EQ(+cols_[1].rcCellule.right, 162);
  EXPECT_EQ(+t_.nPremiereNonFixe, 1);

  // An invisible object hides its column whatever its width.
  objet_->cEtat = OBJ_INVISIBLE;
  Ordre({3, 0, 1, 2});
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(Etat(), "3012 first 3 view 3@20 0@102");
  EXPECT_TRUE(bTAB_ObjetCache(&cols_[1]));
  EXPECT_TRUE(bTAB_ObjetCache(&cols_[2]));
  EXPECT_FALSE(bTAB_ObjetCache(&cols_[0]));
}

TEST_F(Anneau, ScrollingKeepsFixedColumnsAtTheLeft) {
  cols_[0].cFlags |= TAB_COL_FIXE;
  cols_[1].cFlags |= TAB_COL_FIXE;
  Ordre({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(+t_.lLargeurFixes, 84);
  EXPECT_FALSE(bTAB_DefilementHoriz(&t_, win::SB_LINELEFT, 0, 2)) << "already at the left";

  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_LINERIGHT, 0, 2));
  EXPECT_EQ(Etat(), "201345 first 0 view 0@20 1@62 3@104 4@146");
  std::int32_t total = 0;
  EXPECT_EQ(lTAB_DecalageHoriz(&t_, 2, &total), 42);
  EXPECT_EQ(total, 168);

  // The right end: the offset 102 falls inside column 4, so column 5 is
  // the first scrolled; page left keeps the column it falls in.
  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_BOTTOM, 0, 2));
  EXPECT_EQ(Etat(), "234015 first 0 view 0@20 1@62 5@104");
  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_PAGELEFT, 0, 2));
  EXPECT_EQ(Etat(), "201345 first 0 view 0@20 1@62 3@104 4@146");
  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_THUMBTRACK, 90, 2));
  EXPECT_EQ(Etat(), "234015 first 0 view 0@20 1@62 5@104");
  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_TOP, 0, 2));
  EXPECT_EQ(Etat(), "012345 first 0 view 0@20 1@62 2@104 3@146");
}

TEST_F(Anneau, ScrollingWithoutFixedColumns) {
  ASSERT_TRUE(bTAB_DefilementHoriz(&t_, win::SB_PAGERIGHT, 0, 2));
  EXPECT_EQ(Etat(), "012345 first 3 view 3@20 4@62 5@104") << "the offset falls inside column 2: the next one";
  EXPECT_FALSE(bTAB_DefilementHoriz(&t_, win::SB_ENDSCROLL, 0, 2));
}

TEST_F(Anneau, ColumnsMovedAndFixed) {
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[4], &cols_[1], 0, 2), 5) << "mode 0 only answers";
  EXPECT_EQ(Etat().substr(0, 6), "012345");
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[4], &cols_[1], 1, 2), 5);
  EXPECT_EQ(Etat(), "014235 first 0 view 0@20 1@62 4@104 2@146");
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[4], &cols_[1], 1, 2), -3) << "already behind it";
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[4], &cols_[4], 1, 2), -3);
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[3], nullptr, 1, 2), 5);
  EXPECT_EQ(Etat(), "301425 first 3 view 3@20 0@62 1@104 4@146");

  EXPECT_EQ(nTAB_FigeColonne(&t_, &cols_[2], 1, 2), 0);
  EXPECT_EQ(Etat(), "230145 first 2 view 2@20 3@62 0@104 1@146");
  EXPECT_EQ(nTAB_FigeColonne(&t_, &cols_[2], 0, 2), 1);
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[1], &cols_[2], 1, 2), -2) << "another fixed state";
  EXPECT_EQ(nTAB_FigeColonne(&t_, &cols_[5], 1, 2), 0);
  EXPECT_EQ(Etat(), "253014 first 2 view 2@20 5@62 3@104 0@146");
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[5], nullptr, 1, 2), 2) << "to the front of the fixed block";
  EXPECT_EQ(Etat(), "523014 first 5 view 5@20 2@62 3@104 0@146");
  EXPECT_EQ(nTAB_FigeColonne(&t_, &cols_[5], 2, 2), 1);
  EXPECT_EQ(Etat(), "253014 first 2 view 2@20 5@62 3@104 0@146");

  TAB_Colonne foreign{};
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &foreign, nullptr, 1, 2), -1);
  EXPECT_EQ(nTAB_DeplaceColonne(&t_, &cols_[6], nullptr, 1, 2), -1) << "the ring head is no column";
  EXPECT_EQ(nTAB_FigeColonne(&t_, &foreign, 1, 2), -1);
}

// A column hidden or shown keeps the current column and the first column
// shown valid (each call on the layout before the change, as the column's
// state change makes it).
TEST_F(Anneau, AColumnHiddenOrShownKeepsTheCurrentAndFirstColumnsValid) {
  Ordre({0, 1, 2, 3, 4, 5}, 1);
  t_.nColonneCourante = 1;
  EXPECT_EQ(nTAB_ColonneVisibleAjustee(&t_, &cols_[1], false), 1);
  objet_->cEtat |= OBJ_INVISIBLE;
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(+t_.nColonneCourante, 2) << "the next usable column";
  EXPECT_EQ(Etat(), "012345 first 2 view 2@20 3@62 4@104 5@146");
  // Shown again before the first column shown while nothing overflows: it
  // is shown first again; the current column stays, others being in view.
  EXPECT_EQ(nTAB_ColonneVisibleAjustee(&t_, &cols_[1], true), 1);
  objet_->cEtat &= static_cast<std::uint8_t>(~OBJ_INVISIBLE);
  vTAB_CalculePositions(&t_, 2);
  EXPECT_EQ(Etat(), "012345 first 1 view 1@20 2@62 3@104 4@146");
  EXPECT_EQ(+t_.nColonneCourante, 2);

  // A fixed column shown at the head of the ring is the first shown.
  cols_[3].cFlags |= TAB_COL_FIXE;
  cols_[3].nLargeur = 0;
  Ordre({3, 0, 1, 2, 4, 5}, 0);
  cols_[3].nLargeur = 40;
  EXPECT_EQ(nTAB_ColonneVisibleAjustee(&t_, &cols_[3], true), 1);
  EXPECT_EQ(+t_.nPremiereColonne, 3);

  // The current column hidden with no other usable one: 0, nothing moved.
  Table({40, 40});
  t_.nColonneCourante = 0;
  objet_->cEtat = OBJ_GRISE;
  EXPECT_EQ(nTAB_ColonneVisibleAjustee(&t_, &cols_[0], false), 0);
  EXPECT_EQ(+t_.nColonneCourante, 0);
  EXPECT_EQ(+t_.nPremiereColonne, 1) << "the next column wholly in view is shown first";
}

// The layout when the table is made, on a row area 190 pixels high with a
// row step of 16: whether the columns overflow the 150 pixels, what that
// takes off the rows, and the horizontal maximum.
TEST_F(Anneau, LayoutWhenMadeOverflowAndRowsPerPage) {
  struct Cas {
    std::initializer_list<std::int16_t> widths;
    bool overflow;
    std::int16_t rows, max;
  } cases[] = {
      {{40, 40, 40}, false, 11, 2},
      {{40, 40, 40, 24}, false, 11, 3},      // the last one ends on the edge: 126 + 24 = 150
      {{40, 40, 40, 25}, true, 10, 3},       // one pixel too many
      {{40, 0, 40, 40, 40}, true, 10, 3},    // a hidden column counts for nothing
      {{200}, true, 10, 0},
  };
  for (const Cas& k : cases) {
    Table(k.widths);
    t_.wFlags = 0;
    t_.rcLignes = {20, 10, 170, 200};
    t_.nHauteurLignes = 190;
    t_.cPasLigne = 16;
    t_.cHauteurCellule = 17;
    t_.cHauteurEntete = 17;
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::int16_t>(k.widths)));
    EXPECT_EQ(nTAB_DisposeColonnes(&t_, 2), 0);
    EXPECT_EQ((t_.wFlags & TAB_DEBORDE) != 0, k.overflow);
    EXPECT_EQ(+t_.nHauteurLignes, k.overflow ? 173 : 190);
    EXPECT_EQ(+t_.rcLignes.bottom, k.overflow ? 183 : 200);
    EXPECT_EQ(+t_.nLignesPage, k.rows);
    EXPECT_EQ(+t_.cMaxHorizontal, k.max);
    EXPECT_TRUE(cols_[n_ - 1].cFlags & TAB_COL_SEPARATEUR) << "the last column always has its separator";
    EXPECT_EQ(t_.wFlags & (TAB_VERTICAL | TAB_SANS_VERTICAL), TAB_VERTICAL);
    EXPECT_EQ(+t_.rcSelecteurs.left, 3);
    EXPECT_EQ(+t_.rcSelecteurs.right, 20);
    EXPECT_EQ(+t_.rcSelecteurs.bottom, 10 + (k.rows - 1) * 16 + 17);
  }

  // Without a vertical bar the flag word says so, and no columns is no table.
  t_.wFlags = TAB_SANS_VERTICAL | TAB_VERTICAL;
  EXPECT_EQ(nTAB_DisposeColonnes(&t_, 2), 0);
  EXPECT_EQ(t_.wFlags & TAB_VERTICAL, 0);
  t_.nColonnes = 0;
  EXPECT_EQ(nTAB_DisposeColonnes(&t_, 2), -1);
}

// Columns whose options mark them fixed come first in display order,
// whatever their creation order, and the first of them is shown first;
// the current column is the first that is visible and not greyed.
TEST_F(Anneau, LayoutWhenMadeFixedFirstAndCurrentColumn) {
  Table({0, 40, 40, 40, 40, 40});
  t_.cPasLigne = 16;
  t_.nHauteurLignes = 190;
  cols_[2].wOptions = TAB_OPT_FIXE;
  cols_[4].wOptions = TAB_OPT_FIXE | TAB_OPT_NON_DEPLACABLE;
  cols_[3].cFlags |= TAB_COL_FIXE;  // a fixed flag without the option does not stay
  objet_->cEtat = OBJ_GRISE;        // the second column's object
  EXPECT_EQ(nTAB_DisposeColonnes(&t_, 2), 2) << "0 is hidden and 1 greyed";
  EXPECT_EQ(+t_.nColonneCourante, 2);
  EXPECT_EQ(+t_.nColonneFocus, 2);
  EXPECT_EQ(Etat(), "240135 first 2 view 2@20 4@62 1@104 3@146");
  EXPECT_TRUE(cols_[2].cFlags & TAB_COL_FIXE);
  EXPECT_TRUE(cols_[4].cFlags & TAB_COL_FIXE);
  EXPECT_FALSE(cols_[3].cFlags & TAB_COL_FIXE);
  EXPECT_EQ(+t_.lLargeurFixes, 84);

  // Put back after the columns were moved: creation order again, fixed first.
  Ordre({5, 3, 1, 0, 2, 4}, 5);
  vTAB_AnneauInitial(&t_, 2);
  EXPECT_EQ(Etat(), "240135 first 2 view 2@20 4@62 1@104 3@146");

  // No fixed column: the first column is shown first.
  cols_[2].wOptions = 0;
  cols_[4].wOptions = 0;
  vTAB_AnneauInitial(&t_, 2);
  EXPECT_EQ(Etat(), "012345 first 0 view 1@20 2@62 3@104 4@146");
  EXPECT_EQ(+t_.lLargeurFixes, 0);
}

}  // namespace

