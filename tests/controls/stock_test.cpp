// Element stores: block choice of ring and fill-first stores, the full
// store's refusals, texts replaced under their reference; table rows and
// their cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/lst.h"
#include "controls/chp_manip.h"
#include "controls/tab_ligne.h"
#include "core/dyn.h"
#include "core/msg.h"
#include "win/msgbox.h"

namespace {

using namespace kv;

std::int16_t BlocDe(LST_RefElement r) { return static_cast<std::int16_t>(r >> 16); }

class Stock : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vLST_RazNbStocks();
    win::MsgBoxClearJournal();
  }
  void TearDown() override {
    for (auto& s : stores_) vLST_LibereStock(s.get());
    vDynTermine();  // fatal if a store left a block behind
  }
  LST_StockElements* Nouveau(std::int16_t kind, std::int16_t fixed) {
    stores_.push_back(std::make_unique<LST_StockElements>());
    EXPECT_EQ(bLST_InitStock(stores_.back().get(), kind, fixed), 1);
    return stores_.back().get();
  }
  std::string Texte(LST_StockElements* s, LST_RefElement r) {
    const char* t = pszLST_TexteElement(s, r);
    return t ? t : "<none>";
  }
  std::vector<std::unique_ptr<LST_StockElements>> stores_;
};

TEST_F(Stock, RingFillsBlocksInTurnAndRefusesPastCapacity) {
  LST_StockElements* s = Nouveau(LST_ANNEAU, 2);
  EXPECT_EQ(+s->nBlocs, 32);
  EXPECT_EQ(+s->nCapacite, 8000);
  std::vector<LST_RefElement> refs;
  for (int i = 0; i < 8000; ++i) {
    LST_RefElement r = lLST_AjouteElement(s, ("ligne " + std::to_string(i)).c_str());
    ASSERT_NE(r, 0u) << i;
    ASSERT_EQ(BlocDe(r), i % 32) << "consecutive additions go to consecutive blocks";
    refs.push_back(r);
  }
  EXPECT_EQ(+s->nElements, 8000);
  EXPECT_EQ(Texte(s, refs[0]), "ligne 0");
  EXPECT_EQ(Texte(s, refs[7999]), "ligne 7999");

  // Every refusal is the last error; the first of a run shows its box.
  EXPECT_EQ(lLST_AjouteElement(s, "en trop"), 0u);
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_NE(win::MsgBoxJournal()[0].text.find("Saturation"), std::string::npos);
  EXPECT_EQ(lLST_AjouteElement(s, "en trop"), 0u);
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(wMSG_DerniereErreur(), LST_MSG_SATURATION);

  // A removal: the next addition takes the freed place, and a later
  // refusal is reported again.
  ASSERT_EQ(bLST_SupprimeElement(s, refs[77]), 1);
  EXPECT_EQ(pszLST_TexteElement(s, refs[77]), nullptr);
  LST_RefElement r = lLST_AjouteElement(s, "remise");
  EXPECT_EQ(BlocDe(r), BlocDe(refs[77]));
  EXPECT_EQ(lLST_AjouteElement(s, "en trop"), 0u);
  EXPECT_EQ(win::MsgBoxJournal().size(), 2u);
}

TEST_F(Stock, SeventhRingStoreHasSixteenBlocksOfFiveHundred) {
  for (int i = 0; i < 6; ++i) EXPECT_EQ(+Nouveau(LST_ANNEAU, 2)->nBlocs, 32);
  LST_StockElements* s = Nouveau(LST_ANNEAU, 2);
  EXPECT_EQ(+s->nBlocs, 16);
  EXPECT_EQ(+s->nParBloc, 500);
  EXPECT_EQ(+s->nCapacite, 8000);
  for (int i = 0; i < 8000; ++i) ASSERT_NE(lLST_AjouteElement(s, "x"), 0u) << i;
  EXPECT_EQ(lLST_AjouteElement(s, "x"), 0u);
  // A ring store freed makes room for a store of 32 blocks again.
  vLST_LibereStock(stores_[0].get());
  EXPECT_EQ(+Nouveau(LST_ANNEAU, 2)->nBlocs, 16);
  vLST_LibereStock(stores_[1].get());
  vLST_LibereStock(stores_[2].get());
  EXPECT_EQ(+Nouveau(LST_ANNEAU, 2)->nBlocs, 32);
}

TEST_F(Stock, FillFirstMakesBlocksAsNeeded) {
  LST_StockElements* s = Nouveau(LST_REMPLISSAGE_ATTRIBUTS, 6);
  EXPECT_EQ(+s->nBlocs, 1);
  std::vector<LST_RefElement> refs;
  for (int i = 0; i < 8000; ++i) {
    LST_RefElement r = lLST_AjouteElement(s, std::to_string(i).c_str());
    ASSERT_EQ(BlocDe(r), i / 250) << i;
    refs.push_back(r);
  }
  EXPECT_EQ(+s->nBlocs, 32);
  EXPECT_EQ(lLST_AjouteElement(s, "x"), 0u);
  // The fixed attribute part is zeroed and the text behind it.
  std::uint16_t size = 0;
  const std::uint8_t* p = pLST_Element(s, refs[4321], &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 6u + 5u);
  EXPECT_EQ(std::string(p, p + 6), std::string(6, '\0'));
  EXPECT_EQ(Texte(s, refs[4321]), "4321");
  // The lowest block with room takes the next addition.
  ASSERT_EQ(bLST_SupprimeElement(s, refs[260]), 1);
  EXPECT_EQ(BlocDe(lLST_AjouteElement(s, "x")), 1);

  LST_StockElements* plain = Nouveau(LST_REMPLISSAGE, 2);
  LST_RefElement r = lLST_AjouteElement(plain, "abc");
  pLST_Element(plain, r, &size);
  EXPECT_EQ(size, 4u) << "a store without attributes keeps the text alone";
}

// A partly filled store: a slot freed in an early block is taken before
// the last block's room, whichever other store was filled meanwhile, and a
// store begun again at the same place starts from its first block.
TEST_F(Stock, FillFirstTakesTheLowestFreedSlot) {
  LST_StockElements* s = Nouveau(LST_REMPLISSAGE_ATTRIBUTS, 2);
  LST_StockElements* other = Nouveau(LST_REMPLISSAGE, 0);
  std::vector<LST_RefElement> refs;
  for (int i = 0; i < 1100; ++i) refs.push_back(lLST_AjouteElement(s, std::to_string(i).c_str()));
  ASSERT_EQ(BlocDe(refs.back()), 4);
  ASSERT_EQ(bLST_SupprimeElement(s, refs[600]), 1);
  ASSERT_EQ(bLST_SupprimeElement(s, refs[10]), 1);
  for (int i = 0; i < 700; ++i) lLST_AjouteElement(other, "o");
  EXPECT_EQ(BlocDe(lLST_AjouteElement(s, "a")), 0);
  EXPECT_EQ(BlocDe(lLST_AjouteElement(s, "b")), 2);
  EXPECT_EQ(BlocDe(lLST_AjouteElement(s, "c")), 4);
  EXPECT_EQ(BlocDe(lLST_AjouteElement(other, "o")), 2);

  vLST_LibereStock(s);
  ASSERT_EQ(bLST_InitStock(s, LST_REMPLISSAGE_ATTRIBUTS, 2), 1);
  for (int i = 0; i < 251; ++i) ASSERT_EQ(BlocDe(lLST_AjouteElement(s, "n")), i / 250) << i;
}

TEST_F(Stock, ReplacedTextKeepsReferenceAndAttributes) {
  LST_StockElements* s = Nouveau(LST_REMPLISSAGE_ATTRIBUTS, 6);
  LST_RefElement a = lLST_AjouteElement(s, "court");
  LST_RefElement b = lLST_AjouteElement(s, "voisin");
  pLST_Element(s, a)[4] = 0x5A;  // a byte of the fixed part
  std::string longer(3000, 'L');
  EXPECT_EQ(lLST_RemplaceTexte(s, a, longer.c_str()), a);
  EXPECT_EQ(Texte(s, a), longer);
  EXPECT_EQ(pLST_Element(s, a)[4], 0x5A);
  EXPECT_EQ(Texte(s, b), "voisin");
  EXPECT_EQ(+s->nElements, 2);

  char buffer[8];
  EXPECT_EQ(lLST_CopieTexteElement(s, a, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "LLLLLLL");
  // References that name nothing: a free slot, a block never made, 0.
  bLST_SupprimeElement(s, b);
  for (LST_RefElement r : {b, (LST_RefElement{9} << 16) | 2u, LST_RefElement{0}}) {
    EXPECT_EQ(lLST_CopieTexteElement(s, r, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(lLST_RemplaceTexte(s, r, "x"), 0u);
    EXPECT_EQ(bLST_SupprimeElement(s, r), 0);
  }
  EXPECT_EQ(+s->nElements, 1);
}

TEST_F(Stock, CellsOfRowTexts) {
  char cell[TAB_CELLULE_MAX + 1];
  EXPECT_STREQ(pszTAB_TexteCellule(cell, "a\tbb\tccc", 1), "bb");
  EXPECT_STREQ(pszTAB_TexteCellule(cell, "a\tbb\tccc", 2), "ccc");
  EXPECT_STREQ(pszTAB_TexteCellule(cell, "a\tbb", 5), "");
  std::string wide(700, 'w');
  EXPECT_EQ(std::string(pszTAB_TexteCellule(cell, ("x\t" + wide).c_str(), 1)), std::string(600, 'w'));

  struct Cas {
    const char* row;
    std::int16_t cell, cells;
    const char* value;
    bool sansEspace;
    const char* expected;
  };
  const Cas cases[] = {
      {"a\tb", 2, 3, "x", true, "a\tb\tx"},
      {"a\tb", 2, 4, "x", true, "a\tb\tx\t"},
      {"a\tb\tc\td", 1, 4, "x", true, "a\tx\tc\td"},
      {"a\tb\tc", 2, 3, "x", true, "a\tb\tx"},
      {"a\tb\tc", 0, 3, "x\ty", true, "x\tb\tc"},        // cut at the TAB
      {"", 3, 5, "x", true, "\t\t\tx\t"},                // missing cells written empty
      {"a\tb", 3, 3, "x", true, "a\tb"},                 // no such cell
      {"a\tb", 0, 2, "x  ", true, "x\tb"},
      {"a\tb", 0, 2, "x  ", false, "x  \tb"},
  };
  LST_StockElements* s = Nouveau(LST_REMPLISSAGE_ATTRIBUTS, 2);
  for (const Cas& c : cases) {
    nCHP_FixeSansEspace(c.sansEspace);
    LST_RefElement r = lLST_AjouteElement(s, c.row);
    EXPECT_EQ(nTAB_ModifieCellule(nullptr, s, r, c.cell, c.cells, c.value), 1);
    EXPECT_EQ(Texte(s, r), c.expected) << c.row << " cell " << c.cell << " of " << c.cells;
  }
  EXPECT_EQ(nTAB_ModifieCellule(nullptr, s, 0, 0, 1, "x"), 0);
  // A changed row clears the table's sort keys and mode.
  TAB_Tri tri{};
  tri.nMode = TAB_TRI_BASCULE;
  bTAB_AjouteCleTri(&tri, TAB_TRI_TEXTE, 0, 0, 1, 0);
  EXPECT_EQ(nTAB_ModifieCellule(&tri, s, lLST_AjouteElement(s, "a"), 0, 1, "b"), 1);
  EXPECT_EQ(+tri.nCles, 0);
  EXPECT_EQ(+tri.nMode, TAB_TRI_DONNE);

  nCHP_FixeSansEspace(1);
  LST_RefElement r = lLST_AjouteElement(s, "");
  EXPECT_EQ(nTAB_ModifieLigne(nullptr, s, r, "a  \t  b \t\tc   "), 1);
  EXPECT_EQ(Texte(s, r), "a\t  b\t\tc");
  EXPECT_EQ(nCHP_FixeSansEspace(0), 1);
  EXPECT_EQ(nTAB_ModifieLigne(nullptr, s, r, "a  "), 1);
  EXPECT_EQ(Texte(s, r), "a  ");
}

}  // namespace
