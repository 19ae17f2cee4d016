// A table and a list of 8,000 elements each, filled by the window's opening
// code: the table's rows in a ring store (its blocks made at once), the
// list's in a fill-first store. Both are scrolled to their end and their
// last element chosen as a person does it.
#include <string>

#include "controls/chp_objet.h"
#include "controls/chp_desc.h"
#include "controls/lst.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_ligne.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

constexpr int kElements = 8000;

// TableAjoute and ListeAjoute of "Ligne N" for N from 1 to 8,000.
std::string Fenetre() {
  return R"(window FICHE
title "Elements"
size 340 200
table TAB 10 10 200 130 flags 0682
column NOM 150 "Nom"
list LST 220 10 110 -1 "" rows 8 scroll
sarbo
module FENETRE.INF
var I long
var S dyn
code
  PUSHREF I
  PUSHI32 0
  ASSIGN
suivant:
  PUSHREF I
  PUSHVAL I
  PUSHI32 1
  ADD
  ASSIGN
  PUSHREF S
  PUSHSTR "Ligne "
  PUSHVAL I
  ADD
  ASSIGN
  PUSHSTR "TAB"
  PUSHVAL S
  CALLBI 0x32D 2
  PUSHSTR "LST"
  PUSHVAL S
  CALLBI 0x304 2
  PUSHVAL I
  PUSHI32 )" + std::to_string(kElements) +
         R"(
  LT
  JF fin
  JMP suivant
fin:
  RET
end
endsarbo
)";
}

win::LRESULT Lb(win::HWND h, win::UINT m, win::WPARAM w = 0) { return win::SendMessage(h, m, w, 0); }

TEST(TableauElements, EightThousandRowsInARingAndElementsInFillFirstBlocks) {
  vz::Application(Fenetre());
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  auto* table = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), "FICHE.TAB")));
  auto* liste = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), "FICHE.LST")));
  ASSERT_TRUE(table && liste && liste->hControle);
  auto T = [&] { return kv::pstTAB_Description(table); };
  win::HWND list = liste->hControle;
  ASSERT_TRUE(vz::Attend([&] { return T()->nLignes == kElements && Lb(list, win::LB_GETCOUNT) == kElements; }))
      << T()->nLignes << " " << Lb(list, win::LB_GETCOUNT);
  const kv::LST_StockElements* rows = kv::pstTAB_Stock(T());
  EXPECT_EQ(+rows->nGenre, kv::LST_ANNEAU);
  EXPECT_EQ(+rows->nElements, kElements);
  const kv::LST_StockElements* elements = &kv::pCHP_Description<kv::CHP_DescListe>(liste)->stStock;
  EXPECT_EQ(+elements->nGenre, kv::LST_REMPLISSAGE_ATTRIBUTS);
  EXPECT_EQ(+elements->nElements, kElements);

  // The table's thumb dragged to the bottom: the last page; its last row
  // clicked is the current row.
  win::RECT bar, screen;
  win::GetWindowRect(T()->hVertical, &bar);
  win::GetWindowRect(table->hObjet, &screen);
  int x = (bar.left + bar.right) / 2, arrow = bar.right - bar.left;
  win::inject::MouseMove(x, bar.top + arrow + arrow / 2);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(x, (bar.top + bar.bottom) / 2);
  win::inject::MouseMove(x, bar.bottom + 20);
  win::inject::MouseButton(win::inject::Button::left, false);
  const int page = T()->nLignesPage;
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereLigne == kElements - page; })) << T()->nPremiereLigne;
  const kv::TAB_Colonne* nom = kv::pTAB_Colonne(T(), 0);
  win::inject::Click(screen.left + (nom->rcCellule.left + nom->rcCellule.right) / 2,
                     screen.top + T()->rcLignes.top + (page - 1) * T()->nPas + T()->nPas / 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == kElements - 1; })) << T()->nLigneCourante;
  EXPECT_STREQ(kv::pszTAB_Ligne(T(), kElements - 1), "Ligne 8000");
  EXPECT_STREQ(kv::pszTAB_Ligne(T(), 0), "Ligne 1");

  // The list: clicked, then End chooses its last element.
  win::RECT r;
  win::GetWindowRect(list, &r);
  win::inject::Click(r.left + 20, r.top + 6);
  ASSERT_TRUE(vz::Attend([&] { return Lb(list, win::LB_GETCURSEL) == 0; })) << Lb(list, win::LB_GETCURSEL);
  vz::Touche(win::VK_END);
  ASSERT_TRUE(vz::Attend([&] { return Lb(list, win::LB_GETCURSEL) == kElements - 1; })) << Lb(list, win::LB_GETCURSEL);
  auto ref = static_cast<kv::LST_RefElement>(Lb(list, win::LB_GETITEMDATA, kElements - 1));
  EXPECT_STREQ(kv::pszLST_TexteElement(elements, ref), "Ligne 8000");
  EXPECT_GT(Lb(list, win::LB_GETTOPINDEX), kElements - 10);
  ASSERT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
