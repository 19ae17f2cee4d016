// A memory table with two combo columns: cells hold element numbers and
// show the elements' texts, a drop-down button on the current row or on
// every row; a click on a combo cell or Alt+Down opens the column's list
// under the cell, a click or Enter in it writes the chosen number (a key
// moving its selection writes it at once), Escape closes it; the column's
// element operations.
#include <string>

#include "controls/chp_manip.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "display/png.h"
#include "tableau_fixture.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "vz.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/window.h"

namespace {

// `controls` go after the table, `modules` into its code.
std::string Fenetre(const std::string& controls = {}, const std::string& modules = {}) {
  std::string d = R"(window FICHE
title "Clients"
size 340 200
table TAB 10 10 320 140 flags 0682
column NOM 100 "Nom"
combocolumn PAYS 110 "Pays" items "France,Belgique,Suisse,Canada" rows 6 button current
combocolumn TAILLE 60 "Taille" items "S,M,L" button all
)" + controls + "sarbo\n" + modules + R"(module FENETRE.INF
code
)";
  // Row 1's country is beyond the list: it shows nothing.
  for (int i = 0; i < 12; ++i) {
    std::string row = "Client" + std::to_string(i) + "\\x09" + (i == 1 ? "9" : std::to_string(i % 4 + 1)) + "\\x09" +
                      std::to_string(i % 3 + 1);
    d += "  PUSHSTR \"TAB\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x32D 2\n";
  }
  d += "  RET\nend\nendsarbo\n";
  return d;
}

using vz::Touche;

class Combos : public vz::TableauFixture {
 protected:
  void SetUp() override { Ouvre(Fenetre()); }
  win::HWND Liste(std::int16_t n) const { return Colonne(n)->hControle; }
  std::string Cellule(std::int16_t row, std::int16_t column) const {
    std::string r = Ligne(row);
    for (int k = 0; k < column; ++k) r = r.substr(r.find('\t') + 1);
    return r.substr(0, r.find('\t'));
  }
  void Clique(std::int16_t inPage, std::int16_t column) {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    win::inject::Click(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                       ecran.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2);
  }
  bool Ouverte(std::int16_t column) const { return win::IsWindowVisible(Liste(column)); }
  // A click on an element of the open list.
  void Choisit(std::int16_t column, std::int16_t element) {
    win::POINT p{10, static_cast<std::int16_t>(element * Colonne(column)->nHauteurElement + 4)};
    win::ClientToScreen(Liste(column), &p);
    win::inject::Click(p.x, p.y);
  }
  std::int16_t Selection(std::int16_t column) const {
    return static_cast<std::int16_t>(win::SendMessage(Liste(column), win::LB_GETCURSEL, 0, 0));
  }
  std::int16_t Nombre(std::int16_t column) const {
    return static_cast<std::int16_t>(win::SendMessage(Liste(column), win::LB_GETCOUNT, 0, 0));
  }
  // A column's operation, its result not asked for.
  std::string Operation(std::int16_t code, std::int16_t column, std::int16_t index, const char* value = "") {
    return TableauFixture::Operation(code, column, index, value, 0x08);
  }
};

TEST_F(Combos, CellsShowTheirElementsAndTheButtons) {
  // The lists were filled at opening from their initial contents.
  EXPECT_EQ(Nombre(1), 4);
  EXPECT_EQ(Nombre(2), 3);
  // The current row's country shows its button, the sizes one on every
  // row; the country's list open under its cell.
  Clique(2, 1);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 2 && Ouverte(1); }));
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_combo.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

TEST_F(Combos, AClickOpensTheDropDownAndAChoiceIsWritten) {
  Clique(2, 1);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1) && win::GetFocus() == Liste(1); }));
  // The editor has no place over a combo cell; the list stands under the
  // cell, on the cell's element.
  win::RECT editor{}, list{};
  win::GetWindowRect(T()->hEditeur, &editor);
  EXPECT_LT(editor.left, 0);
  win::GetWindowRect(Liste(1), &list);
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 1);
  EXPECT_EQ(list.left, ecran.left + c->rcCellule.left + 6);
  EXPECT_EQ(list.top, ecran.top + T()->rcLignes.top + 3 * T()->nPas);
  EXPECT_EQ(list.bottom - list.top, 4 * Colonne(1)->nHauteurElement + 2);
  EXPECT_EQ(Selection(1), 2);
  Choisit(1, 3);
  ASSERT_TRUE(vz::Attend([&] { return !Ouverte(1); }));
  EXPECT_EQ(Cellule(2, 1), "4");
  EXPECT_EQ(Ligne(2), "Client2\t4\t3");
  EXPECT_EQ(win::GetFocus(), T()->hEditeur);
  // A cell beyond its list opens on the first element.
  Clique(1, 1);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1); }));
  EXPECT_EQ(Selection(1), 0);
  // A second click on the table closes it unchanged.
  Clique(1, 1);
  ASSERT_TRUE(vz::Attend([&] { return !Ouverte(1); }));
  EXPECT_EQ(Cellule(1, 1), "9");
}

// The open list takes the colours of the cell it opened from (here the
// table's row colour), not the window's.
TEST_F(Combos, TheOpenListHasTheColoursOfItsCell) {
  const win::COLORREF jaune = win::RGB(255, 255, 0);
  vz::DansClient(fiche, [&](void*) {
    auto* rows = static_cast<kv::GDI_Couleurs*>(win::PtrFromFar(T()->lpCouleursLignes));
    kv::GDI_Fond fond{jaune, 0, 1};
    kv::nGDI_FixeCouleurs(&rows[0], &fond, nullptr);
    win::InvalidateRect(table->hObjet, nullptr, 0);
    return 0;
  });
  Clique(2, 1);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1); }));
  vz::Attend([] { return false; });  // painted
  win::RECT list;
  win::GetWindowRect(Liste(1), &list);
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 0);
  win::HDC screen = win::GetDC(0);
  // The list's first element (not the selected one) near its right edge,
  // and a cell of the first column on the same row colour.
  win::COLORREF inList = win::GetPixel(screen, list.right - 6, list.top + 3);
  win::COLORREF inCell = win::GetPixel(screen, ecran.left + c->rcCellule.right - 3, ecran.top + T()->rcLignes.top + 3);
  win::ReleaseDC(0, screen);
  EXPECT_EQ(inCell, jaune);
  EXPECT_EQ(inList, jaune);
}

// Alt+Down opens the list; a key that moves its selection writes the cell
// at once, Escape and Enter close it.
TEST_F(Combos, AltDownOpensAndTheListsKeysWriteTheCell) {
  Clique(4, 0);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 4 && win::GetFocus() == T()->hEditeur; }));
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 1; }));
  EXPECT_FALSE(Ouverte(1));
  auto altDown = [] {
    win::inject::Key(win::VK_MENU, 0, true);
    Touche(win::VK_DOWN);
    win::inject::Key(win::VK_MENU, 0, false);
  };
  altDown();
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1) && win::GetFocus() == Liste(1); }));
  EXPECT_EQ(Selection(1), 0);  // row 4 holds 1
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Cellule(4, 1) == "2"; })) << Cellule(4, 1);
  EXPECT_TRUE(Ouverte(1));
  EXPECT_TRUE(T()->wModifie & 0x04);
  Touche(win::VK_ESCAPE);
  ASSERT_TRUE(vz::Attend([&] { return !Ouverte(1); }));
  EXPECT_EQ(Cellule(4, 1), "2");
  altDown();
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1); }));
  EXPECT_EQ(Selection(1), 1);
  Touche(win::VK_DOWN);
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Selection(1) == 3; })) << Selection(1) << " focus " << (win::GetFocus() == Liste(1));
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return !Ouverte(1); }));
  EXPECT_EQ(Cellule(4, 1), "4");
}

// The open list shares the controls' keys: Tab chooses and moves on to the
// next cell, an Alt shortcut clicks its button.
class CombosBouton : public Combos {
 protected:
  void SetUp() override {
    Ouvre(Fenetre("label VU 110 160 100 16 \"\"\nbutton OK 10 156 80 24 \"&Valider\"\n",
                  "module OK.SOR\nvar VU none flags=ext\ncode\n  PUSHREF VU\n  PUSHSTR \"vu\"\n  ASSIGN\n  RET\nend\n"));
  }
};

TEST_F(CombosBouton, TheOpenListTakesTabAndShortcuts) {
  win::HWND vu = vz::Handle(prog->Key(), "FICHE.VU");
  ASSERT_TRUE(vu);
  Clique(4, 0);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 4 && win::GetFocus() == T()->hEditeur; }));
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 1; }));
  auto alt = [](win::UINT vk) {
    win::inject::Key(win::VK_MENU, 0, true);
    Touche(vk);
    win::inject::Key(win::VK_MENU, 0, false);
  };
  // Tab in the open list writes its choice and moves on.
  alt(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(1) && win::GetFocus() == Liste(1); }));
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Selection(1) == 1; }));
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2 && !Ouverte(1); }));
  EXPECT_EQ(Cellule(4, 1), "2");
  std::int16_t row = T()->nLigneCourante;
  EXPECT_EQ(row, 4);
  // The button's shortcut reaches the window from the next column's list.
  alt(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return Ouverte(2) && win::GetFocus() == Liste(2); }));
  alt('V');
  ASSERT_TRUE(vz::Attend([&] { return vz::Texte(vu) == "vu"; })) << vz::Texte(vu);
}

TEST_F(Combos, ColumnOperationsActOnTheListAndTheCells) {
  Operation(kv::CHP_AJOUTE, 1, -1, "Italie");
  EXPECT_EQ(Nombre(1), 5);
  // Assigning writes the number into the operation's row; a text read gives
  // the number as it stands.
  Operation(kv::CHP_AFFECTE, 1, 1, "5");
  EXPECT_EQ(Cellule(0, 1), "5");
  EXPECT_EQ(Operation(kv::CHP_TEXTE, 1, 1), "5");
  char text[32] = {};
  vz::DansClient(fiche, [&](void*) {
    kv::vTAB_TexteCombo(table, Colonne(1), "5", text, sizeof text);
    return 0;
  });
  EXPECT_STREQ(text, "Italie");
  Operation(kv::CHP_INSERE, 1, 0, "Allemagne");
  EXPECT_EQ(Nombre(1), 6);
  Operation(kv::CHP_SUPPRIME, 1, 0);
  Operation(kv::CHP_VIDE, 2, -1);
  EXPECT_EQ(Nombre(1), 5);
  EXPECT_EQ(Nombre(2), 0);
  vz::DansClient(fiche, [&](void*) {
    kv::vTAB_TexteCombo(table, Colonne(2), "1", text, sizeof text);
    return 0;
  });
  EXPECT_STREQ(text, "");
  Operation(kv::CHP_REMPLIT, 2, -1);
  EXPECT_EQ(Nombre(2), 3);
}

}  // namespace

namespace {

TEST_F(Combos, SortingByAComboColumnOrdersByTheElementsTexts) {
  // Countries 1..4 are France, Belgique, Suisse, Canada: in their texts'
  // order the numbers run 2, 4, 1, 3 (9, beyond the list, empty, first).
  vz::DansClient(fiche, [&](void*) {
    kv::bTAB_AjouteCleColonne(table, Colonne(1), 1);
    return kv::bTAB_Trie(table);
  });
  std::string order;
  for (std::int16_t r = 0; r < 12; ++r) order += Cellule(r, 1);
  EXPECT_EQ(order, "922444111333");
}

}  // namespace
