// Cell colours: selection, the row's entries, the column's own colours and
// the row colours by period, each chosen apart for background and text.
#include <gtest/gtest.h>

#include "controls/lst_couleur.h"
#include "controls/tab_dessin.h"
#include "core/dyn.h"
#include "win/memory.h"
#include "win/syscolor.h"

namespace {

using namespace kv;
using win::RGB;

class CouleursCellule : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vLST_RazNbStocks();
    ASSERT_EQ(bLST_InitStock(&s_, LST_REMPLISSAGE_ATTRIBUTS, 2), 1);
    row_ = lLST_AjouteElement(&s_, "a\tb\tc");
    block_ = win::GlobalAlloc(win::GMEM_ZEROINIT, 2 * sizeof(GDI_Couleurs));
    auto* rows = static_cast<GDI_Couleurs*>(win::GlobalLock(block_));
    rows[0].stFond = {RGB(1, 1, 1), 0, 1};
    rows[0].stTexte = {RGB(2, 2, 2), 0};
    rows[1].stFond = {0, static_cast<std::uint8_t>(win::COLOR_BTNFACE + 1), 1};  // a system colour
    rows[1].stTexte = {RGB(4, 4, 4), 0};
    t_.lpCouleursLignes = win::FarFromPtr(rows);
    t_.nLignesPage = 2;
    t_.nPeriodeFond = 2;
    t_.nPeriodeTexte = 1;
  }
  void TearDown() override {
    win::GlobalFree(block_);
    vLST_LibereStock(&s_);
    vDynTermine();
  }
  LST_StockElements s_{};
  LST_RefElement row_ = 0;
  win::HGLOBAL block_ = 0;
  TAB_Tableau t_{};
};

TEST_F(CouleursCellule, FirstRuleThatGivesEachColour) {
  const std::uint32_t face = win::GetSysColor(win::COLOR_BTNFACE);
  auto is = [](TAB_CouleursCellule c, std::uint32_t fond, std::uint32_t texte) {
    return c.dwFond == fond && c.dwTexte == texte;
  };
  // Row colours by their periods: backgrounds alternate, the text does not.
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 0, &s_, row_, 1, nullptr), RGB(1, 1, 1), RGB(2, 2, 2)));
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 1, &s_, row_, 1, nullptr), face, RGB(2, 2, 2)));
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 2, &s_, row_, 1, nullptr), RGB(1, 1, 1), RGB(2, 2, 2)));

  // The column's own colours come before the row's.
  GDI_Couleurs column{};
  column.cFlags = 0x02;
  column.dwTexte = RGB(9, 9, 9);
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 0, &s_, row_, 1, &column), RGB(1, 1, 1), RGB(9, 9, 9)));

  // The element's entries come before both: the column's own, else the row's.
  nLST_FixeAttributLigne(&s_, row_, 1, "\x1B" "FR", false);
  nLST_FixeAttributLigne(&s_, row_, LST_LIGNE, "\x1BTT", true);
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 0, &s_, row_, 1, &column), RGB(255, 0, 0), RGB(9, 9, 9)));
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 0, &s_, row_, 2, &column), RGB(1, 1, 1), 0));

  // Highlighted: the selection colours only when the table has them.
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, true, 0, &s_, row_, 1, &column), RGB(255, 0, 0), RGB(9, 9, 9)));
  t_.stFondSelection = {RGB(0, 0, 128), 0, 1};
  t_.stTexteSelection = {RGB(255, 255, 255), 0};
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, true, 0, &s_, row_, 1, &column), RGB(0, 0, 128), RGB(255, 255, 255)));

  // No row colours at all: the window's.
  t_.lpCouleursLignes = 0;
  EXPECT_TRUE(is(stTAB_CouleursCellule(&t_, false, 0, nullptr, 0, 1, nullptr), win::GetSysColor(win::COLOR_WINDOW),
                 win::GetSysColor(win::COLOR_WINDOWTEXT)));
}

}  // namespace
