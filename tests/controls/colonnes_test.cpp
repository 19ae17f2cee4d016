// The column ring: horizontal scrolling with fixed columns kept at the
// left, columns moved and fixed.
#include <gtest/gtest.h>

#include <string>

#include "controls/tab_colonnes.h"
#include "win/memory.h"
#include "win/scroll.h"

namespace {

using namespace kv;

// Six columns of 40 pixels with 2-pixel separators in a row area of 150.
class Anneau : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = win::GlobalAlloc(win::GMEM_ZEROINIT, sizeof(TAB_Colonne) * 7);
    cols_ = static_cast<TAB_Colonne*>(win::GlobalLock(block_));
    t_.nColonnes = 6;
    t_.lpColonnes = win::FarFromPtr(cols_);
    t_.rcLignes = {20, 10, 170, 200};
    t_.nLargeurLignes = 150;
    t_.nPas = 16;
    for (int i = 0; i < 6; ++i) {
      cols_[i].nLargeur = 40;
      cols_[i].cFlags = TAB_COL_SEPARATEUR;
    }
    Ordre({0, 1, 2, 3, 4, 5});
  }
  void TearDown() override { win::GlobalFree(block_); }
  void Ordre(std::initializer_list<int> order) {
    TAB_Colonne* prev = &cols_[6];
    for (int i : order) {
      prev->pSuivant = &cols_[i];
      cols_[i].pPrecedent = prev;
      prev = &cols_[i];
    }
    prev->pSuivant = &cols_[6];
    cols_[6].pPrecedent = prev;
    t_.nPremiereColonne = static_cast<std::int16_t>(*order.begin());
    vTAB_CalculePositions(&t_, 2);
  }
  // The ring from its head, then the first column shown, then the columns
  // in view with their left edges.
  std::string Etat() {
    std::string out;
    TAB_Colonne* head = &cols_[6];
    for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get()) {
      std::string n = std::to_string(c - cols_);
      if (c->pSuivant.get()->pPrecedent.get() != c) return "broken ring";
      out += n;
    }
    out += " first " + std::to_string(t_.nPremiereColonne) + " view";
    for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get())
      if (!(c->cFlags & TAB_COL_HORS_VUE)) out += " " + std::to_string(c - cols_) + "@" + std::to_string(c->rcCellule.left);
    return out;
  }
  win::HGLOBAL block_ = 0;
  TAB_Colonne* cols_ = nullptr;
  TAB_Tableau t_{};
};

TEST_F(Anneau, ScrollingKeepsFixedColumnsAtTheLeft) {
  cols_[0].cFlags |= TAB_COL_FIXE;
  cols_[1].cFlags |= TAB_COL_FIXE;
  Ordre({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(t_.lLargeurFixes, 84);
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

}  // namespace
