// Sorting table rows: keys by kind, several keys, the header click's
// toggle, the insertion point, and the rows of a list box re-ordered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/lst.h"
#include "controls/tab_ligne.h"
#include "controls/tab_tri.h"
#include "core/dyn.h"
#include "win/controls.h"
#include "win/message.h"
#include "win/window.h"

namespace {

using namespace kv;

// Sorts and searches rows that are tab-separated texts, and checks the order that results. The
// fixture sorts references: `refs_` is permuted in place while the texts stay in the stock `s_`,
// and `Ordre` reads them back through the references. Keys are added first, then
// `vTAB_OrdonneClesTri` puts them in order, and only then are rows compared or sorted. `t_` lives
// through a whole test, which lets a second header click see the direction of the first.
class Tri : public ::testing::Test {
 protected:
  void SetUp() override {
    vDynInit();
    vLST_RazNbStocks();
    ASSERT_EQ(bLST_InitStock(&s_, LST_REMPLISSAGE_ATTRIBUTS, 2), 1);
  }
  void TearDown() override {
    vLST_LibereStock(&s_);
    vDynTermine();
  }
  void Lignes(std::initializer_list<const char*> rows) {
    for (const char* r : rows) refs_.push_back(lLST_AjouteElement(&s_, r));
  }
  std::string Ordre() {
    std::string out;
    for (LST_RefElement r : refs_) out += std::string(pszLST_TexteElement(&s_, r)) + "|";
    return out;
  }
  // A non-null `current` is a row index that the sort rewrites to follow its row. A failed ASSERT
  // returns from this helper only, so the calling test would go on.
  void Trie(std::int16_t* current = nullptr) {
    ASSERT_EQ(bTAB_TrieLignes(&t_, &s_, refs_.data(), static_cast<std::int32_t>(refs_.size()), current), 1);
  }
  // A click on a sortable header: keys cleared, one ascending key, sorted.
  void Clic(std::int16_t column, std::int16_t kind = TAB_TRI_TEXTE) {
    // Clearing with false lets the state remember the last click, so the same column turns its
    // direction round. Clearing with true returns the old mode and leaves TAB_TRI_DONNE.
    nTAB_RazClesTri(&t_, false);
    bTAB_AjouteCleTri(&t_, kind, 0, column, 1, 0);
    vTAB_OrdonneClesTri(&t_);
    Trie();
  }
  LST_StockElements s_{};
  TAB_Tri t_{};
  std::vector<LST_RefElement> refs_;
};

TEST_F(Tri, KindsCompareTheirOwnWay) {
  struct Cas {
    std::int16_t kind, sub;
    const char *a, *b;
    int sign;
  };
  const Cas cases[] = {
      {TAB_TRI_NUMERIQUE, 0, "9", "10", -1},
      {TAB_TRI_TEXTE, 0, "9", "10", 1},
      {TAB_TRI_NUMERIQUE2, 0, "-5", "3", -1},
      {TAB_TRI_NUMERIQUE, TAB_TRI_REEL, "2.5", "2.25", 1},
      {TAB_TRI_NUMERIQUE, TAB_TRI_DECIMAL, "12345678901.5", "12345678901.25", 1},
      {TAB_TRI_TEXTE, 0, "ab", "abc", -1},
      {TAB_TRI_TEXTE, 0, "\xE9t\xE9", "zoo", 1},  // bytes, unsigned
      {TAB_TRI_DATE, 0, "19991231", "20000101", -1},
  };
  for (const Cas& c : cases) {
    TAB_Tri t{};
    bTAB_AjouteCleTri(&t, c.kind, c.sub, 1, 1, 0);
    vTAB_OrdonneClesTri(&t);
    // The compared cell is column 1. It ends at a tab in the first row but at the terminator in
    // the second, so both ends of a cell are read.
    std::string a = std::string("x\t") + c.a + "\tz", b = std::string("x\t") + c.b;
    int d = nTAB_CompareLignes(&t, a.c_str(), b.c_str());
    EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.a << " / " << c.b;
    t.stCles[0].nSens = 0;
    d = nTAB_CompareLignes(&t, a.c_str(), b.c_str());
    EXPECT_EQ((d > 0) - (d < 0), -c.sign) << "descending " << c.a << " / " << c.b;
  }
}

TEST_F(Tri, SeveralKeysInTheOrderGiven) {
  Lignes({"b\t2\tx", "a\t2\ty", "b\t1\tz", "a\t10\tw", "ab\t2"});
  // First by column 1 (numeric, descending), then by column 0: the keys
  // are kept in column order but compared in the order given.
  bTAB_AjouteCleTri(&t_, TAB_TRI_NUMERIQUE, 0, 1, 0, 0);
  bTAB_AjouteCleTri(&t_, TAB_TRI_TEXTE, 0, 0, 1, 0);
  vTAB_OrdonneClesTri(&t_);
  EXPECT_EQ(+t_.stCles[0].nColonne, 0);
  std::int16_t current = 2;  // "b\t1\tz"
  Trie(&current);
  // Column 1 descending puts 10 first, then the three rows with 2, then 1; among the 2s column 0
  // ascending gives a, ab, b. The row at index 2 is the one with 1, so it ends at index 4.
  EXPECT_EQ(Ordre(), "a\t10\tw|a\t2\ty|ab\t2|b\t2\tx|b\t1\tz|");
  EXPECT_EQ(current, 4) << "the current row follows its row";

  for (int i = 0; i < 8; ++i) ASSERT_EQ(bTAB_AjouteCleTri(&t_, TAB_TRI_TEXTE, 0, 2, 1, 0), 1);
  EXPECT_EQ(bTAB_AjouteCleTri(&t_, TAB_TRI_TEXTE, 0, 2, 1, 0), 0) << "ten keys at most";
}

TEST_F(Tri, HeaderClicksSortThenReverseThenSortAnotherColumn) {
  Lignes({"c\t1", "a\t3", "b\t2", "d\t1"});
  Clic(0);
  EXPECT_EQ(+t_.nMode, TAB_TRI_CROISSANT);
  EXPECT_EQ(Ordre(), "a\t3|b\t2|c\t1|d\t1|");
  Clic(0);
  EXPECT_EQ(+t_.nMode, TAB_TRI_BASCULE);
  EXPECT_EQ(Ordre(), "d\t1|c\t1|b\t2|a\t3|") << "the same header sorts in the reversed direction";
  Clic(0);
  EXPECT_EQ(Ordre(), "a\t3|b\t2|c\t1|d\t1|");
  // A row changed between clicks is placed by the sort, not by a reversal.
  lLST_RemplaceTexte(&s_, refs_[3], "0\t0");
  // `refs_[3]` held d and now holds 0. The rows a, b, c, 0 sorted descending give c, b, a, 0,
  // whereas reversing them would give 0, c, b, a.
  Clic(0);
  EXPECT_EQ(Ordre(), "c\t1|b\t2|a\t3|0\t0|");
  Clic(1, TAB_TRI_NUMERIQUE);
  EXPECT_EQ(+t_.nMode, TAB_TRI_CROISSANT);
  EXPECT_EQ(Ordre(), "0\t0|c\t1|b\t2|a\t3|");
  EXPECT_EQ(nTAB_RazClesTri(&t_, true), TAB_TRI_CROISSANT);
  EXPECT_EQ(+t_.nMode, TAB_TRI_DONNE);
}

TEST_F(Tri, InsertionPointAndCombosByTheirText) {
  bTAB_AjouteCleTri(&t_, TAB_TRI_NUMERIQUE, 0, 0, 1, 0);
  vTAB_OrdonneClesTri(&t_);
  EXPECT_EQ(nTAB_PositionTriee(&t_, &s_, refs_.data(), 0, "5"), 0);
  Lignes({"3"});
  EXPECT_EQ(nTAB_PositionTriee(&t_, &s_, refs_.data(), 1, "5"), 1);
  EXPECT_EQ(nTAB_PositionTriee(&t_, &s_, refs_.data(), 1, "1"), 0);
  // With 3, 5, 5, 9 a new 5 goes to index 3, and 10 goes to 4 because the key is numeric; as text
  // it would come before 3.
  Lignes({"5", "5", "9"});
  EXPECT_EQ(nTAB_PositionTriee(&t_, &s_, refs_.data(), 4, "5"), 3) << "after the equal rows";
  EXPECT_EQ(nTAB_PositionTriee(&t_, &s_, refs_.data(), 4, "10"), 4);

  // Combo cells hold element numbers; they sort by their elements' texts.
  static const char* const textes[] = {"", "poire", "abricot", "mangue"};
  auto combo = [](void*, win::FARPTR, std::int32_t n, char*) -> const char* {
    return n >= 1 && n <= 3 ? textes[n] : nullptr;
  };
  TAB_Tri t{};
  bTAB_AjouteCleTri(&t, TAB_TRI_COMBO, TAB_TRI_SOUS_COMBO, 0, 1, 0);
  vTAB_OrdonneClesTri(&t);
  // Elements 2 and 1 are abricot and poire, so 2 sorts before 1, the opposite of their numbers.
  EXPECT_LT(nTAB_CompareLignes(&t, "2", "1", combo), 0);
  EXPECT_GT(nTAB_CompareLignes(&t, "3", "2", combo), 0);
  EXPECT_LT(nTAB_CompareLignes(&t, "7", "1", combo), 0) << "a number out of range is an empty text";
}

TEST_F(Tri, ListBoxItemsTakeTheirSortedOrder) {
  win::HWND list = win::CreateWindow("LISTBOX", "", win::WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(list, 0);
  Lignes({"delta", "alpha", "charlie", "bravo"});
  // The list box strings stay empty and the item data carries the row reference, so the sort has
  // to move the item data. The box has no sorting style, so items start in the order of `refs_`.
  for (LST_RefElement r : refs_) {
    auto i = win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(""));
    win::SendMessage(list, win::LB_SETITEMDATA, static_cast<win::WPARAM>(i), static_cast<win::LPARAM>(r));
  }
  bTAB_AjouteCleTri(&t_, TAB_TRI_TEXTE, 0, 0, 1, 0);
  vTAB_OrdonneClesTri(&t_);
  std::int16_t current = 0;
  ASSERT_EQ(bTAB_TrieListe(&t_, &s_, list, &current), 1);
  std::string order;
  for (int i = 0; i < 4; ++i)
    order += std::string(pszLST_TexteElement(&s_, lTAB_RefLigne(list, static_cast<std::int16_t>(i)))) + " ";
  EXPECT_EQ(order, "alpha bravo charlie delta ");
  EXPECT_EQ(current, 3);
  EXPECT_EQ(lTAB_RefLigne(list, 4), 0u) << "no such item";

  // Searching a column of the rows: equal up to the cell's end or its
  // beginning, ASCII letters without case, from a start row.
  nTAB_ModifieLigne(nullptr, &s_, lTAB_RefLigne(list, 1), "bravo\tZulu\tx");
  nTAB_ModifieLigne(nullptr, &s_, lTAB_RefLigne(list, 3), "delta\tzul\t\xC9t\xE9");
  struct Cas {
    std::int32_t start;
    std::int16_t cell;
    const char* value;
    bool prefix;
    std::int32_t expected;
  };
  // Results count rows from 1 and -1 means not found, while `start` 2 begins at the third row. The
  // prefix "zul" finds bravo's Zulu at 2 from the top but delta's zul at 4 from there; without the
  // prefix flag Zulu is passed over and the answer is 4 at once.
  for (const Cas& c : {Cas{0, 1, "zulu", false, 2}, Cas{0, 1, "zul", false, 4}, Cas{0, 1, "zul", true, 2},
                       Cas{2, 1, "zul", true, 4}, Cas{0, 0, "CHARLIE", false, 3}, Cas{0, 2, "\xE9t\xE9", false, -1},
                       Cas{0, 2, "\xC9T\xE9", false, 4}, Cas{0, 5, "", false, 1}, Cas{0, 0, "echo", true, -1}}) {
    EXPECT_EQ(nTAB_ChercheLigne(&s_, list, c.start, c.cell, c.value, c.prefix), c.expected) << c.value;
  }
  win::DestroyWindow(list);
}

}  // namespace
