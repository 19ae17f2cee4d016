// A memory table whose columns carry masks: a date column and a
// right-aligned numeric column show their cells through their masks, the
// cell editor stands where the column puts its text and types through the
// column's mask, values come back in their stored form; the mask's
// reformat operation, the formatted read; the current row copied to the
// clipboard and the clipboard's text inserted by the edit events.
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/chp_manip.h"
#include "controls/masque/msq.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "display/png.h"
#include "tableau_fixture.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/clipboard.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/window.h"

namespace {

std::string Fenetre() {
  std::string d = R"(window FICHE
title "Livraisons"
size 340 190
table TAB 10 10 320 130 flags 0682
column NOM 100 "Nom"
column JOUR 90 "Date" kind date mask 2
column PRIX 80 "Prix" kind numeric mask "999,99" align right
sarbo
module FENETRE.INF
code
)";
  for (int i = 0; i < 12; ++i) {
    std::string row = "Client" + std::to_string(i) + "\\x09" + (i == 1 ? "" : "2812202" + std::to_string(i % 10)) +
                      "\\x09" + std::to_string(i) + ".5";
    d += "  PUSHSTR \"TAB\"\n  PUSHSTR \"" + row + "\"\n  CALLBI 0x32D 2\n";
  }
  d += "  RET\nend\nendsarbo\n";
  return d;
}

using vz::Touche;

using vz::Presse;
using vz::PressePapiers;

class Masques : public vz::TableauFixture {
 protected:
  void SetUp() override { Ouvre(Fenetre()); }
  void Clique(std::int16_t inPage, std::int16_t column) {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    win::inject::Click(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                       ecran.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2);
    ASSERT_TRUE(vz::Attend([&] {
      return T()->nLigneCourante == inPage && T()->nColonneCourante == column && win::GetFocus() == T()->hEditeur;
    }));
  }
  std::string Editeur() const { return vz::Texte(T()->hEditeur); }
  // A field operation on a column at a row.
  std::string Operation(std::int16_t code, std::int16_t column, std::int16_t row, const char* value = "") {
    return TableauFixture::Operation(code, column, static_cast<std::int16_t>(row + 1), value);
  }
  void Evenement(std::int16_t kind) {
    vz::DansClient(fiche, [&](void*) { return kv::bEVE_PosteEvenement(table->pFenetre.get(), kind, table); });
    win::PostMessage(fiche, win::WM_NULL, 0, 0);
  }
};

TEST_F(Masques, CellsShowAndLoadThroughTheirMasks) {
  Clique(0, 1);
  EXPECT_EQ(Editeur(), "28/12/2020");
  EXPECT_FALSE(win::GetWindowLong(T()->hEditeur, win::GWL_STYLE) & win::ES_RIGHT);
  // An empty date shows its mask's empty positions.
  Clique(1, 1);
  EXPECT_EQ(Editeur(), "__/__/____");
  // The editor over the right-aligned column puts its text at the right.
  Clique(2, 2);
  EXPECT_EQ(Editeur(), "2,50");
  EXPECT_TRUE(win::GetWindowLong(T()->hEditeur, win::GWL_STYLE) & win::ES_RIGHT);
  // Leaving a cell unchanged writes nothing back in the screen's form.
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 3; }));
  EXPECT_EQ(Ligne(2), "Client2\t28122022\t2.5");
  Clique(2, 2);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_masques.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

TEST_F(Masques, TheEditorTypesThroughTheColumnMask) {
  Clique(1, 1);
  // A letter has no place in a date; the digits fill the day and month,
  // the year is completed from today.
  win::inject::Type("x0103");
  ASSERT_TRUE(vz::Attend([&] { return Editeur() == "01/03/____"; })) << Editeur();
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2; }));
  EXPECT_EQ(Ligne(1), "Client1\t0103" + std::to_string(kv::stMSQ_Aujourdhui().nAnnee) + "\t1.5");
  // The numeric cell, selected whole on entry, takes a new number.
  win::inject::Type("7,25");
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 2; }));
  EXPECT_EQ(Ligne(1), "Client1\t0103" + std::to_string(kv::stMSQ_Aujourdhui().nAnnee) + "\t7.25");
}

TEST_F(Masques, ReformatPutsAnAssignedValueInTheMaskForm) {
  const struct {
    std::int16_t column;
    const char* assigned;
    const char* stored;  // after operation 37
    const char* shown;   // operation 4; null: the date of the year
  } kCas[] = {
      {2, "3.1", "3.10", "3,10"},
      {2, "1234", "1234", "+++"},  // too wide for the mask: the value stays
      {1, "0207", "0207", nullptr},         // the year completed from today
      {1, "01022021", "01022021", "01/02/2021"},
  };
  for (const auto& c : kCas) {
    Operation(kv::CHP_AFFECTE, c.column, 4, c.assigned);
    Operation(kv::CHP_REFORMATE, c.column, 4);
    std::string row = Ligne(4);
    std::size_t a = row.find('\t'), b = row.find('\t', a + 1);
    std::string cell = c.column == 1 ? row.substr(a + 1, b - a - 1) : row.substr(b + 1);
    std::string year = std::to_string(kv::stMSQ_Aujourdhui().nAnnee);
    EXPECT_EQ(cell, c.shown ? c.stored : c.stored + year) << c.assigned;
    EXPECT_EQ(Operation(kv::CHP_BRUT, c.column, 4), c.shown ? c.shown : "02/07/" + year) << c.assigned;
  }
}

TEST_F(Masques, TheEditEventsCopyTheRowAndInsertTheClipboard) {
  Clique(3, 0);
  Evenement(kv::EVE_COPIER);
  ASSERT_TRUE(vz::Attend([] { return PressePapiers() == "Client3\t28122023\t3.5"; })) << PressePapiers();
  Presse("Neuf\t01012024\t9");
  Evenement(kv::EVE_INSERER);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLignes == 13; })) << T()->nLignes;
  EXPECT_EQ(Ligne(3), "Neuf\t01012024\t9");
  EXPECT_EQ(Ligne(4), "Client3\t28122023\t3.5");
}

}  // namespace
