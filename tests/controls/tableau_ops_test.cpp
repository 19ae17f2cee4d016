// A memory table of more columns than its row area shows, the first fixed:
// the table functions of Sarbo run by buttons change its rows, sort it and
// set its columns; the horizontal bar scrolls the other columns behind the
// fixed one; a header dragged onto another moves its column.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "tableau_fixture.h"
#include "vz.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

const char* const kLignes[] = {
    "Dupont\\x0912\\x09Lyon\\x09France",    "Martin\\x093\\x09Paris\\x09France",    "Bernard\\x0945\\x09Gand\\x09Belgique",
    "Petit\\x097\\x09Lille\\x09France",     "Durand\\x09100\\x09Brest\\x09France",  "Leroy\\x0923\\x09Sion\\x09Suisse",
    "Moreau\\x099\\x09Dijon\\x09France",    "Simon\\x0931\\x09Caen\\x09France",     "Laurent\\x0960\\x09Metz\\x09France",
    "Michel\\x092\\x09Nice\\x09France",     "Garcia\\x0918\\x09Tours\\x09France",   "David\\x0977\\x09Arles\\x09France",
};

// A button and the Sarbo that its click runs (family 3, member index).
struct Appel {
  const char* bouton;
  const char* arguments;
  int index, count;
  bool resultat;  // the result goes to RES
};
const Appel kAppels[] = {
    {"SUP", "  PUSHSTR \"TAB\"\n  PUSHSTR \"2\"\n", 47, 2, false},                                  // TableSupprime
    {"INS", "  PUSHSTR \"TAB\"\n  PUSHSTR \"Zola\\x091\\x09Roubaix\"\n  PUSHI16 1\n", 51, 3, false},  // TableInsere
    {"SEL", "  PUSHSTR \"TAB\"\n  PUSHSTR \"10\"\n", 48, 2, false},                                 // TableSelect
    {"OCC", "  PUSHSTR \"TAB\"\n", 55, 1, true},                                                    // TableOccurrence
    {"OCC1", "  PUSHSTR \"TAB\"\n  PUSHSTR \"1\"\n", 55, 2, true},
    {"POS", "  PUSHSTR \"TAB\"\n  PUSHSTR \"4\"\n", 52, 2, false},                                  // TablePosition
    {"MOD", "  PUSHSTR \"TAB\"\n  PUSHSTR \"Hugo\\x095\"\n  PUSHI16 3\n", 46, 3, false},            // TableModifie
    {"VID", "  PUSHSTR \"TAB\"\n", 59, 1, false},                                                   // TableSupprimeTout
    {"TRI", "  PUSHSTR \"-QTE\"\n", 117, 1, true},                                                  // TableTri
    {"TRI0", "  PUSHSTR \"TAB\"\n  PUSHI16 0\n", 117, 2, true},
    {"AJU", "  PUSHSTR \"TAB\"\n  PUSHSTR \"\\x09-1\\x0AQuantite\\x097\\x09D\"\n", 100, 2, false},           // TableAjuste
};

std::string Fenetre() {
  std::string d = R"(window FICHE
title "Table"
size 340 230
table TAB 10 10 250 130 flags 8682
column NOM 90 "Nom" options 10
column QTE 50 "Qte" kind numeric align right
column VILLE 90 "Ville"
column PAYS 90 "Pays"
field RES 10 150 100 -1 ""
)";
  int n = 0;
  for (const Appel& a : kAppels) {
    d += std::string("button ") + a.bouton + " " + std::to_string(10 + (n % 6) * 54) + " " +
         std::to_string(180 + (n / 6) * 24) + " 50 20 \"" + a.bouton + "\"\n";
    ++n;
  }
  d += "sarbo\nmodule FENETRE.INF\ncode\n";
  for (const char* row : kLignes) d += std::string("  PUSHSTR \"TAB\"\n  PUSHSTR \"") + row + "\"\n  CALLBI 0x32D 2\n";
  d += "  RET\nend\n";
  for (const Appel& a : kAppels) {
    char call[64];
    std::snprintf(call, sizeof call, "  CALLBI 0x%X %d\n", 0x300 | a.index, a.count);
    d += std::string("module ") + a.bouton + ".SOR\nvar RES none flags=ext\ncode\n";
    if (a.resultat) d += std::string("  PUSHREF RES\n  PUSHSTR \"\"\n") + a.arguments + call + "  PUSHRES\n  ADD\n  ASSIGN\n";
    else d += std::string(a.arguments) + call;
    d += "  RET\nend\n";
  }
  return d + "endsarbo\n";
}

using vz::Texte;

class TableauOps : public vz::TableauFixture {
 public:
  void SetUp() override {
    Ouvre(Fenetre());
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  // The columns in display order, by number.
  std::vector<int> Ordre() const {
    std::vector<int> order;
    const kv::TAB_Colonne* head = kv::pTAB_Colonne(T(), T()->nColonnes);
    for (const kv::TAB_Colonne* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get())
      order.push_back(static_cast<int>(c - kv::pTAB_Colonne(T(), 0)));
    return order;
  }
  int Entete() const { return ecran.top + T()->rcLignes.top / 2; }

  win::HWND res = 0;
};

struct Cas {
  const char* bouton;
  std::function<bool(TableauOps&)> fait;
};

TEST_F(TableauOps, TheTableFunctionsChangeItsRows) {
  // Each case on the rows the one before left.
  const Cas cas[] = {
      {"SUP", [](TableauOps& t) { return t.T()->nLignes == 11 && t.Ligne(1) == "Bernard\t45\tGand\tBelgique"; }},
      {"INS", [](TableauOps& t) { return t.T()->nLignes == 12 && t.Ligne(0) == "Zola\t1\tRoubaix"; }},
      {"OCC", [](TableauOps& t) { return Texte(t.res) == "12"; }},
      {"OCC1", [](TableauOps& t) { return Texte(t.res) == "5"; }},  // rows per page
      // Row 10 is below the page: it becomes the page's last row.
      {"SEL", [](TableauOps& t) { return t.T()->nLigneCourante == 9 && t.T()->nPremiereLigne == 5; }},
      {"POS", [](TableauOps& t) { return t.T()->nPremiereLigne == 3; }},
      // A modified row of fewer cells reads its missing cells as empty.
      {"MOD", [](TableauOps& t) { return t.Ligne(2) == "Hugo\t5"; }},
      {"TRI", [](TableauOps& t) { return Texte(t.res) == "1" && t.Ligne(0) == "Durand\t100\tBrest\tFrance"; }},
      {"TRI0", [](TableauOps& t) { return Texte(t.res) == "1" && t.T()->stTri.nCles == 0; }},
      {"VID", [](TableauOps& t) {
         return t.T()->nLignes == 0 && t.T()->nLigneCourante == -1 && !win::IsWindowEnabled(t.T()->hVertical);
       }},
  };
  for (const Cas& c : cas) {
    Bouton(c.bouton);
    EXPECT_TRUE(vz::Attend([&] { return c.fait(*this); })) << c.bouton << ": " << Texte(res) << " / " << T()->nLignes;
  }
}

TEST_F(TableauOps, TableAjusteSetsWidthsAlignmentsAndTitles) {
  std::int16_t first = kv::pTAB_Colonne(T(), 0)->nLargeur;
  Bouton("AJU");
  // Widths in widths of "E": the first kept, the second 7 of them, right-aligned.
  ASSERT_TRUE(vz::Attend([&] { return kv::pTAB_Colonne(T(), 1)->nLargeur != 50; }));
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 1);
  EXPECT_EQ(c->nLargeur % 7, 0);
  EXPECT_GT(+c->nLargeur, 7 * 4);
  EXPECT_EQ(+c->wFormat, 0x806);
  EXPECT_EQ(+kv::pTAB_Colonne(T(), 0)->nLargeur, first);
  // The second column's title given, the first's left as it was.
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(c->lpLibelle)), "Quantite");
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(kv::pTAB_Colonne(T(), 0)->lpLibelle)), "Nom");
}

TEST_F(TableauOps, TheFixedColumnStaysWhileTheOthersScroll) {
  const kv::TAB_Tableau* t = T();
  ASSERT_TRUE(t->wFlags & kv::TAB_DEBORDE);
  EXPECT_EQ(+t->nLignesPage, 5);  // the horizontal bar takes 17 pixels
  EXPECT_EQ(Ordre(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(+t->nPremiereNonFixe, 1);
  win::RECT bar;
  win::GetWindowRect(t->hHorizontal, &bar);
  ASSERT_GT(bar.left, 0);
  // The bar in view under the rows, the last column cut at the edge.
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_defile.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  win::inject::Click(bar.right - 4, (bar.top + bar.bottom) / 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereNonFixe == 2; })) << T()->nPremiereNonFixe;
  // The fixed column is still at the left, the next shown behind it.
  const kv::TAB_Colonne* nom = kv::pTAB_Colonne(T(), 0);
  const kv::TAB_Colonne* ville = kv::pTAB_Colonne(T(), 2);
  EXPECT_EQ(+nom->rcCellule.left, +T()->rcLignes.left);
  EXPECT_EQ(+ville->rcCellule.left, nom->rcCellule.right + 1);
  EXPECT_TRUE(kv::pTAB_Colonne(T(), 1)->cFlags & kv::TAB_COL_HORS_VUE);
  // The thumb: the scrolled offset (the width of "Qte" and its separator)
  // in a range of the scrolled columns' width less the room they have.
  EXPECT_TRUE(vz::Attend([&] { return win::GetScrollPos(T()->hHorizontal, win::SB_CTL) == 51; }))
      << win::GetScrollPos(T()->hHorizontal, win::SB_CTL);
  // Back to the left end.
  win::inject::Click(bar.left + 4, (bar.top + bar.bottom) / 2);
  EXPECT_TRUE(vz::Attend([&] { return T()->nPremiereNonFixe == 1; })) << T()->nPremiereNonFixe;
}

TEST_F(TableauOps, AHeaderDraggedOntoAnotherMovesItsColumn) {
  // "Ville" onto the left half of "Qte": before it, behind the fixed column.
  const kv::TAB_Colonne* qte = kv::pTAB_Colonne(T(), 1);
  const kv::TAB_Colonne* ville = kv::pTAB_Colonne(T(), 2);
  int y = Entete();
  win::inject::MouseMove(ecran.left + (ville->rcCellule.left + ville->rcCellule.right) / 2, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(ecran.left + qte->rcCellule.left + 5, y);
  win::inject::MouseButton(win::inject::Button::left, false);
  ASSERT_TRUE(vz::Attend([&] { return Ordre() == std::vector<int>{0, 2, 1, 3}; }));
  // Dropped onto the fixed column: the front of its own group, no change.
  const kv::TAB_Colonne* nom = kv::pTAB_Colonne(T(), 0);
  qte = kv::pTAB_Colonne(T(), 1);
  win::inject::MouseMove(ecran.left + (qte->rcCellule.left + qte->rcCellule.right) / 2, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(ecran.left + nom->rcCellule.left + 5, y);
  win::inject::MouseButton(win::inject::Button::left, false);
  ASSERT_TRUE(vz::Attend([&] { return Ordre() == std::vector<int>{0, 1, 2, 3}; }));
  // A press and release on one header still sorts.
  win::inject::Click(ecran.left + (nom->rcCellule.left + nom->rcCellule.right) / 2, y);
  EXPECT_TRUE(vz::Attend([&] { return Ligne(0) == "Bernard\t45\tGand\tBelgique"; })) << Ligne(0);
}

}  // namespace
