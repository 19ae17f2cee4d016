// Codes in the rows of a memory table, as a person meets them: a cell
// drawn through caption codes is typed into as the plain text it shows.
#include <string>

#include "controls/lst_couleur.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "tableau_fixture.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"

namespace {

// Row 0's town is drawn after a rectangle; row 1's has its kept part
// between two ESC V marks; rows 2 and 3 begin with colour codes.
const char* const kLignes[] = {
    "Dupont\\x09\\x1BR(1,2,5,9,R,N)Lyon", "Martin\\x09\\x1BR(1,2,5,9,R,N)\\x1BVParis\\x1BV",
    "\\x1BFRGB(255,255,0)\\x1BTRGB(0,0,128)Bernard\\x09Nantes", "\\x1BTRPetit\\x09Lille",
    "Durand\\x09Brest",  "Leroy\\x09Angers", "Moreau\\x09Dijon", "Simon\\x09Caen",
    "Laurent\\x09Metz", "Michel\\x09Nice",   "Garcia\\x09Tours", "David\\x09Arles",
};

std::string Fenetre() {
  std::string d = R"(window FICHE
title "Codes"
size 300 170
table TAB 10 10 280 150 flags 0602
column NOM 110 "Nom"
column VILLE 130 "Ville"
sarbo
module FENETRE.INF
code
)";
  for (const char* row : kLignes) d += std::string("  PUSHSTR \"TAB\"\n  PUSHSTR \"") + row + "\"\n  CALLBI 0x32D 2\n";
  return d + "  RET\nend\nendsarbo\n";
}

void Touche(win::UINT vk, bool shift = false) {
  if (shift) win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
  if (shift) win::inject::Key(win::VK_SHIFT, 0, false);
}

class TableauCodes : public vz::TableauFixture {
 protected:
  void SetUp() override { Ouvre(Fenetre()); }
  // A click on the town of a row, its editor focused and its text shown.
  std::string Ville(std::int16_t row) {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 1);
    win::inject::Click(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                       ecran.top + T()->rcLignes.top + row * T()->nPas + T()->nPas / 2);
    if (!vz::Attend([&] { return T()->nLigneCourante == row && T()->nColonneCourante == 1 &&
                                 win::GetFocus() == T()->hEditeur; }))
      return "(no editor)";
    return vz::Texte(T()->hEditeur);
  }
  // The editor's text replaced by keys, then Enter.
  void Tape(const char* text) {
    Touche(win::VK_END);
    Touche(win::VK_HOME, true);
    win::inject::Type(text);
    Touche(win::VK_RETURN);
  }
};

TEST_F(TableauCodes, TheEditorShowsAndTakesTheTextWithoutItsCodes) {
  EXPECT_EQ(Ville(0), "Lyon");
  // Left as it was, the cell keeps its codes.
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 1; }));
  EXPECT_EQ(Ligne(0), "Dupont\t\x1BR(1,2,5,9,R,N)Lyon");
  // Typed into, it takes the text, its codes kept only round an ESC V part.
  EXPECT_EQ(Ville(0), "Lyon");
  Tape("Lille");
  ASSERT_TRUE(vz::Attend([&] { return Ligne(0) == "Dupont\tLille"; })) << Ligne(0);
  EXPECT_EQ(Ville(1), "Paris");
  Tape("Nice");
  ASSERT_TRUE(vz::Attend([&] { return Ligne(1) == "Martin\t\x1BR(1,2,5,9,R,N)\x1BVNice\x1BV"; })) << Ligne(1);
  EXPECT_EQ(Ville(1), "Nice");
}

}  // namespace
