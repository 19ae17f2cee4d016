// Codes in the rows of a memory table, as a person meets them: colour
// codes that begin a row's text become the row's colours, and a cell drawn
// through caption codes is typed into as the plain text it shows.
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

TEST_F(TableauCodes, ColourCodesBeforeARowsTextAreItsColours) {
  auto entry = [&](std::int16_t row) {
    kv::LST_Couleur e{};
    bool found = kv::bLST_AttributColonne(kv::pstTAB_Stock(T()), kv::lTAB_RefLigneTable(T(), row), 0, &e);
    return std::pair{found, e};
  };
  auto expected = [](const char* codes) {
    kv::LST_Couleur e{};
    EXPECT_TRUE(kv::bLST_ParseCouleurs(codes, &e));
    return e;
  };
  EXPECT_EQ(Ligne(2), "Bernard\tNantes");
  EXPECT_EQ(Ligne(3), "Petit\tLille");
  const kv::LST_Couleur yellow = expected("\x1B" "FRGB(255,255,0)\x1B" "TRGB(0,0,128)");
  auto [found2, e2] = entry(2);
  ASSERT_TRUE(found2);
  EXPECT_EQ(+e2.dwFond, +yellow.dwFond);
  EXPECT_EQ(+e2.dwTexte, +yellow.dwTexte);
  auto [found3, e3] = entry(3);
  ASSERT_TRUE(found3);
  EXPECT_EQ(e3.cFlags & (kv::LST_COUL_FOND | kv::LST_COUL_TEXTE), +kv::LST_COUL_TEXTE);
  EXPECT_EQ(+e3.dwTexte, +expected("\x1BTR").dwTexte);
  EXPECT_FALSE(entry(4).first);
  // A row modified by code with codes takes them too, its other colours kept.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, 64);
  char* value = static_cast<char*>(win::GlobalLock(h));
  std::snprintf(value, 64, "%s", "\x1B" "TRGB(0,128,0)Bernard\tNancy");
  vz::DansClient(fiche, [&](void*) {
    kv::CHP_Operation op{};
    kv::FEN_Objet* target = kv::pstCHP_PrepareManip(kv::CHP_MODIFIE, 3, table, &op);
    op.lpValeur = win::FarFromPtr(value);
    std::int16_t r = target ? kv::nCHP_Manip(target, &op, 0) : 0;
    win::UpdateWindow(table->hObjet);
    return r;
  });
  win::GlobalUnlock(h);
  win::GlobalFree(h);
  EXPECT_EQ(Ligne(2), "Bernard\tNancy");
  auto [found, e] = entry(2);
  ASSERT_TRUE(found);
  EXPECT_EQ(+e.dwFond, +yellow.dwFond);
  EXPECT_EQ(+e.dwTexte, +expected("\x1B" "TRGB(0,128,0)").dwTexte);
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_codes.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

}  // namespace
