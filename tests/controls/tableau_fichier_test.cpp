// A table browsing a QF file as a person uses it: the window's opening code
// fills the file with 3,000 articles and puts the table into TableMode
// "TOUS"; the page is checked after clicks on the table's bar (line and
// page moves) and after Page Down and Page Up.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "articles.h"
#include "table_ecran.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "controls/tab_masque.h"
#include "display/png.h"
#include "lib/kvd.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

constexpr int kArticles = 3000;

constexpr const char* kColonnes = R"(column CODE 70 "Code" item CODE kind numeric align right
column NOM 170 "Nom" item NOM
)";

// `controls` and `modules` go after the table and into its code; the
// table takes the focus as a whole (`rows`) unless `cells`.
std::string Fenetre(int height = 190, const std::string& controls = {}, const std::string& modules = {},
                    const std::string& columns = kColonnes, bool cells = false) {
  return R"(window FICHE
title "Articles"
size 300 )" + std::to_string(height) + R"(
table TAB 10 10 280 170 flags 0602 )" + (cells ? "" : "rows ") + R"(file ARTICLE key CODE
)" + columns + controls + "sarbo\n" +
         kvart::Remplissage(kArticles, "", "  PUSHSTR \"TAB\"\n  PUSHSTR \"TOUS\"\n  CALLBI 0x37C 2\n") + modules +
         "endsarbo\n";
}

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

class TableFichier : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Description(), "window FICHE.KVW\nanalysis GESTION\n");
    ASSERT_EQ(kvart::EcritAnalyse(), "");
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    ASSERT_TRUE(table = kvart::TableFichier(prog->Key()));
    p = kv::pstTAB_Parcours(table);
    // The opening code writes the whole file first.
    bool filled = false;
    for (int i = 0; i < 30 && !filled; ++i) filled = vz::Attend([&] { return p->lNbEnr == kArticles; });
    ASSERT_TRUE(filled) << p->lNbEnr;
  }
  void TearDown() override {
    if (!prog) return;
    win::inject::Key(win::VK_MENU, 0, true);
    win::inject::Key(win::VK_F4, 0, true);
    win::inject::Key(win::VK_F4, 0, false);
    win::inject::Key(win::VK_MENU, 0, false);
    EXPECT_TRUE(vz::Attend([&] { return prog->Done(); }));
  }
  virtual std::string Description() const { return Fenetre(); }
  const kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  // The codes of the page, blank rows as "-".
  std::string Page() const {
    std::string out;
    for (std::int16_t r = 0; r < T()->nLignesPage; ++r) {
      std::string s = kv::pszTAB_Ligne(T(), r);
      if (!out.empty()) out += ' ';
      out += s.empty() ? "-" : s.substr(0, s.find('\t'));
    }
    return out;
  }
  std::string Attendue(int first) const {
    std::string out;
    for (int r = 0; r < T()->nLignesPage; ++r) out += (r ? " " : "") + std::to_string(first + r);
    return out;
  }
  bool Golden(const char* name) const {
    std::string why =
        win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + name, 0, 0);
    if (!why.empty()) ADD_FAILURE() << why;
    return why.empty();
  }

  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
  kv::TAB_Parcours* p = nullptr;
};

TEST_F(TableFichier, ShowsThePageScrolledByTheBarAndByKeys) {
  const int page = T()->nLignesPage;
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(T(), 1)), "2\tArticle 2");
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 0);

  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  int x = (bar.left + bar.right) / 2;
  // Below the thumb: a page down.
  win::inject::Click(x, bar.bottom - 24);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == page; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(page + 1));
  // The bottom arrow moves the current row, then the page at its edge.
  for (int i = 0; i < page; ++i) win::inject::Click(x, bar.bottom - 4);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == page + 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(page + 2));
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), page + 1 + p->nLigneCourante);
  Golden("tableau_fichier.png");

  Touche(win::VK_NEXT);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == 2 * page + 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(2 * page + 2));
  Touche(win::VK_PRIOR);
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(2));
  EXPECT_EQ(+p->lNbEnr, kArticles);
}

// Next and previous row events move a file table through its browse, as
// its bar's arrows do: the current row first, then the page at its edge;
// posted for a column, they move its table.
TEST_F(TableFichier, NextAndPreviousRowEventsGoThroughTheBrowse) {
  const int page = T()->nLignesPage;
  auto poste = [&](std::int16_t kind, kv::FEN_Objet* object) {
    vz::DansClient(fiche, [&](void* r) {
      return kv::bEVE_PosteEvenement(static_cast<kv::FEN_Contexte*>(r), kind, object);
    });
    win::PostMessage(fiche, win::WM_NULL, 0, 0);
  };
  for (int i = 0; i < page; ++i) poste(kv::EVE_LIGNE_SUIVANTE, table);
  ASSERT_TRUE(vz::Attend([&] { return kv::bEVE_FileVide() && p->lPremier == 1; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(2));
  EXPECT_EQ(+p->nLigneCourante, page - 1);
  kv::FEN_Objet* column = kv::pTAB_Colonne(T(), 0)->pObjet.get();
  for (int i = 0; i < page; ++i) poste(kv::EVE_LIGNE_PRECEDENTE, column);
  ASSERT_TRUE(vz::Attend([&] { return kv::bEVE_FileVide() && p->lPremier == 0; })) << p->lPremier;
  EXPECT_EQ(Page(), Attendue(1));
  EXPECT_EQ(+p->nLigneCourante, 0);
}

// A double click on a row clicks the window's validation button on that
// row's record; one on the header only sorts or moves, clicking nothing.
class TableFichierBouton : public TableFichier {
 protected:
  std::string Description() const override {
    return Fenetre(230, "field VU 10 190 150 -1 \"\"\nbutton OK 200 190 80 24 \"OK\" role validation\n",
                   "module OK.SOR\nvar VU none flags=ext\nvar AR.NOM chz len=21 flags=ext\ncode\n"
                   "  PUSHREF VU\n  PUSHVAL AR.NOM\n  ASSIGN\n  RET\nend\n");
  }
};

TEST_F(TableFichierBouton, DoubleClickOnARowClicksTheLinkedButton) {
  win::HWND h = table->hObjet;
  win::HWND vu = vz::Handle(prog->Key(), "FICHE.VU");
  ASSERT_TRUE(h && vu);
  // A point of the table, `dy` below its row area's top.
  auto doubleClick = [&](int dy) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::DoubleClick(r.left + T()->rcLignes.left + 20, r.top + T()->rcLignes.top + dy);
  };
  doubleClick(-4);
  vz::Attend([] { return false; });
  EXPECT_EQ(vz::Texte(vu), "");

  doubleClick(3 * T()->nPas + 2);
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(vu) == "Article 4"; })) << vz::Texte(vu);
  std::int16_t current = T()->nLigneCourante;  // the record is packed: read by value
  EXPECT_EQ(current, 3);
}

// A column of a numeric mask shows its item's value through the mask
// (zeros in front, the regional separators) while the row keeps the value.
class TableFichierMasque : public TableFichier {
 protected:
  std::string Description() const override {
    return Fenetre(190, {}, {},
                   "column CODE 60 \"Code\" item CODE kind numeric align right\n"
                   "column NOM 110 \"Nom\" item NOM\n"
                   "column PRIX 90 \"Prix\" item CODE kind numeric mask \"0.000,00\" align right\n");
  }
};

TEST_F(TableFichierMasque, CellsShowTheirValueThroughTheColumnMask) {
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(T(), 1)), "2\tArticle 2\t2");
  auto shown = [&](std::int16_t column) {
    char value[kv::TAB_CELLULE_MAX + 1], cell[kv::TAB_CELLULE_MAX + 1];
    kv::pszTAB_TexteCellule(value, kv::pszTAB_Ligne(T(), 1), column);
    kv::vTAB_TexteCellule(kv::pTAB_Colonne(T(), column)->pObjet.get(), value, cell);
    return std::string(cell);
  };
  EXPECT_EQ(shown(2), "0.002,00");
  EXPECT_EQ(shown(0), "2");
  Golden("tableau_fichier_masque.png");
}

// A combo column of a file table shows the element its item's value
// names (nothing beyond its list), and a click on its cell opens its list
// under that cell of the page.
class TableFichierCombo : public TableFichier {
 protected:
  std::string Description() const override {
    return Fenetre(190, {}, {},
                   "column CODE 60 \"Code\" item CODE kind numeric align right\n"
                   "combocolumn RANG 90 \"Rang\" item CODE items \"Un,Deux,Trois\" button current\n"
                   "column NOM 110 \"Nom\" item NOM\n", true);
  }
};

TEST_F(TableFichierCombo, CellsShowTheirElementAndTheListOpensOnThePage) {
  kv::FEN_Objet* rang = kv::pTAB_Colonne(T(), 1)->pObjet.get();
  auto shown = [&](std::int16_t row) {
    char value[kv::TAB_CELLULE_MAX + 1], cell[kv::TAB_CELLULE_MAX + 1];
    kv::pszTAB_TexteCellule(value, kv::pszTAB_Ligne(T(), row), 1);
    kv::vTAB_TexteCombo(table, rang, value, cell, sizeof cell);
    return std::string(cell);
  };
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(T(), 1)), "2\t2\tArticle 2");
  EXPECT_EQ(shown(0), "Un");
  EXPECT_EQ(shown(2), "Trois");
  EXPECT_EQ(shown(3), "");
  // A click on the third row's cell, after a page down: the list stands
  // under that cell of the page, on its element.
  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  win::inject::Click((bar.left + bar.right) / 2, bar.bottom - 24);
  ASSERT_TRUE(vz::Attend([&] { return p->lPremier == T()->nLignesPage; })) << p->lPremier;
  win::RECT r;
  win::GetWindowRect(table->hObjet, &r);
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 1);
  win::inject::Click(r.left + (c->rcCellule.left + c->rcCellule.right) / 2 - 10,
                     r.top + T()->rcLignes.top + 2 * T()->nPas + T()->nPas / 2);
  ASSERT_TRUE(vz::Attend([&] { return win::IsWindowVisible(rang->hControle); }));
  std::int16_t current = T()->nLigneCourante;
  EXPECT_EQ(current, 2);
  win::RECT list;
  win::GetWindowRect(rang->hControle, &list);
  EXPECT_EQ(list.top, r.top + T()->rcLignes.top + 3 * T()->nPas);
  Touche(win::VK_ESCAPE);
  EXPECT_TRUE(vz::Attend([&] { return !win::IsWindowVisible(rang->hControle); }));
}

}  // namespace
