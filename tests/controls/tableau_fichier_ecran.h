// The fixture of a file table on screen that another program shares: the
// table's program started on window FICHE (its table TAB), the table's
// cells, clicks on them and on the window's buttons, the thumb dragged,
// and the boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "articles.h"
#include "table_ecran.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "vz.h"
#include "win/inject.h"
#include "win/msgbox.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kvart {

// The buttons of a file table TAB's window, in a row at y 190: Ajouter (a
// row at the end), Ecrire (TableEnregistre), Supprimer (the current row)
// and Compter (TableMode "TOUS" again); their lines of the window
// description and their modules.
struct BoutonsTable {
  std::string lignes, modules;
};
inline BoutonsTable Boutons() {
  struct B {
    const char* name;
    const char* caption;
    const char* code;
  };
  const B list[] = {
      {"AJOUTE", "Ajouter", "  PUSHSTR \"TAB\"\n  PUSHSTR \"\"\n  CALLBI 0x32D 2\n"},
      {"ECRIT", "Ecrire", "  PUSHSTR \"TAB\"\n  CALLBI 0x327 1\n"},
      {"SUPPRIME", "Supprimer", "  PUSHSTR \"TAB\"\n  CALLBI 0x32F 1\n"},
      {"COMPTE", "Compter", "  PUSHSTR \"TAB\"\n  PUSHSTR \"TOUS\"\n  CALLBI 0x37C 2\n"},
  };
  BoutonsTable out;
  int x = 10;
  for (const B& b : list) {
    out.lignes += std::string("button ") + b.name + " " + std::to_string(x) + " 190 70 24 \"" + b.caption + "\"\n";
    out.modules += std::string("module ") + b.name + ".SOR\ncode\n" + b.code + "  RET\nend\n";
    x += 75;
  }
  return out;
}

class TableauFichierEcran : public ::testing::Test {
 protected:
  // The program of project APP.KVP started, its table showing a full page
  // of a file of `count` records.
  void Demarre(std::int32_t count) {
    win::MsgBoxClearJournal();
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    ASSERT_TRUE(table = TableFichier(prog->Key()));
    p = kv::pstTAB_Parcours(table);
    ASSERT_TRUE(vz::Attend([&] { return p->lNbEnr == count && p->nRemplies == T()->nLignesPage; })) << p->lNbEnr;
    win::GetWindowRect(table->hObjet, &ecran);
  }
  void TearDown() override {
    if (prog) {
      EXPECT_TRUE(vz::FermeAuClavier(*prog));
    }
  }
  const kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  // `count` numbers from `first` (a page's when 0), as the tests' Page()
  // shows them.
  std::string Attendue(int first, int count = 0) const {
    std::string out;
    for (int r = 0; r < (count ? count : T()->nLignesPage); ++r) out += (r ? " " : "") + std::to_string(first + r);
    return out;
  }
  // A cell's text, blanks trimmed.
  std::string Cellule(std::int16_t row, std::int16_t column) const {
    char cell[kv::TAB_CELLULE_MAX + 1];
    kv::pszTAB_TexteCellule(cell, kv::pszTAB_Ligne(T(), row), column);
    std::string s = cell;
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  void ClicCellule(std::int16_t row, std::int16_t column) {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    win::inject::Click(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                       ecran.top + T()->rcLignes.top + row * T()->nPas + T()->nPas / 2);
  }
  void Clic(const char* button) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The thumb dragged from where it stands to `y` on the screen.
  void Glisse(int y) { GlissePouce(T()->hVertical, y); }
  static std::vector<std::string> Boites() {
    std::vector<std::string> out;
    for (const auto& b : win::MsgBoxJournal()) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
  kv::TAB_Parcours* p = nullptr;
  win::RECT ecran{};
};

}  // namespace kvart
