// A memory table of more columns than its row area shows, the first fixed:
// the table functions of Sarbo run by buttons change its rows, sort it and
// set its columns; the horizontal bar scrolls the other columns behind the
// fixed one; a header dragged onto another moves its column.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "articles.h"
#include "table_ecran.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "data/qf.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "tableau_fixture.h"
#include "vz.h"
#include "win/cursor.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/resource.h"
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
    // TableSelectPlus selects row 10; TableSelect, given a value, reads.
    {"SEL", "  PUSHSTR \"TAB\"\n  PUSHSTR \"10\"\n  CALLBI 0x331 2\n  PUSHSTR \"TAB\"\n  PUSHSTR \"3\"\n", 48, 2, true},
    {"OCC", "  PUSHSTR \"TAB\"\n", 55, 1, true},                                                    // TableOccurrence
    {"OCC1", "  PUSHSTR \"TAB\"\n  PUSHSTR \"1\"\n", 55, 2, true},
    {"POS", "  PUSHSTR \"TAB\"\n  PUSHSTR \"4\"\n", 52, 2, false},                                  // TablePosition
    {"MOD", "  PUSHSTR \"TAB\"\n  PUSHSTR \"Hugo\\x095\"\n  PUSHI16 3\n", 46, 3, false},            // TableModifie
    {"VID", "  PUSHSTR \"TAB\"\n", 59, 1, false},                                                   // TableSupprimeTout
    {"TRI", "  PUSHSTR \"-QTE\"\n", 117, 1, true},                                                  // TableTri
    {"TRI2", "  PUSHSTR \"PAYS\\x09-QTE\"\n", 117, 1, true},                                          // by two columns
    {"TRI0", "  PUSHSTR \"TAB\"\n  PUSHI16 0\n", 117, 2, true},
    {"AJU", "  PUSHSTR \"TAB\"\n  PUSHSTR \"\\x09-1\\x0AQuantite\\x097\\x09D\"\n", 100, 2, false},           // TableAjuste
};

// `flags` the table's, `qte` what ends the quantity column's line.
std::string Fenetre(const char* flags = "8682", const char* qte = "") {
  std::string d = std::string(R"(window FICHE
title "Table"
size 340 230
table TAB 10 10 250 130 flags )") + flags + R"(
column NOM 90 "Nom" options 10
column QTE 50 "Qte" kind numeric align right)" + qte + R"(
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
    Ouvre(Description());
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  virtual std::string Description() const { return Fenetre(); }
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
      {"SEL", [](TableauOps& t) {
         return Texte(t.res) == "10" && t.T()->nLigneCourante == 9 && t.T()->nPremiereLigne == 5;
       }},
      {"POS", [](TableauOps& t) { return t.T()->nPremiereLigne == 3; }},
      // A modified row of fewer cells reads its missing cells as empty.
      {"MOD", [](TableauOps& t) { return t.Ligne(2) == "Hugo\t5"; }},
      {"TRI", [](TableauOps& t) { return Texte(t.res) == "1" && t.Ligne(0) == "Durand\t100\tBrest\tFrance"; }},
      // By country, then by quantity from the greatest (the rows without a
      // country first).
      {"TRI2", [](TableauOps& t) {
         return Texte(t.res) == "1" && t.Ligne(0) == "Hugo\t5" && t.Ligne(1) == "Zola\t1\tRoubaix" &&
                t.Ligne(2) == "Durand\t100\tBrest\tFrance" && t.Ligne(3) == "David\t77\tArles\tFrance" &&
                t.Ligne(static_cast<std::int16_t>(t.T()->nLignes - 1)) == "Leroy\t23\tSion\tSuisse";
       }},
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

// Columns fixed by their header's box, the quantity's width kept.
class TableauSouris : public TableauOps {
 public:
  std::string Description() const override { return Fenetre("8782", " options 04"); }
  // The screen point of a column's header, `dx` from its left edge (a
  // negative `dx` from its right edge).
  win::POINT Tete(std::int16_t column, int dx) const {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    int x = dx >= 0 ? c->rcCellule.left + dx : c->rcCellule.right + 1 + dx;
    return {static_cast<std::int16_t>(ecran.left + x), static_cast<std::int16_t>(Entete())};
  }
};

TEST_F(TableauSouris, TheCursorFollowsTheHeaderZones) {
  const struct {
    const char* where;
    win::POINT at;
    win::LPCSTR cursor;
  } cases[] = {
      {"a separator", Tete(0, -1), win::IDC_SIZEWE},
      {"the separator of a column kept at its width", Tete(1, -1), win::IDC_ARROW},
      {"the fixing box of a free column", Tete(2, 3), win::IDC_UPARROW},
      {"the fixing box of a fixed column", Tete(0, 3), win::IDC_CROSS},
      {"the rest of a header", Tete(2, 40), win::IDC_ARROW},
      {"a cell", {Tete(2, 40).x, static_cast<std::int16_t>(ecran.top + T()->rcLignes.top + 5)}, win::IDC_ARROW},
  };
  for (const auto& c : cases) {
    win::inject::MouseMove(c.at.x, c.at.y);
    win::HCURSOR want = win::LoadCursor(0, c.cursor);
    EXPECT_TRUE(vz::Attend([&] { return win::GetCursor() == want; })) << c.where;
  }
}

// A click on a free column's box fixes it (behind the fixed ones); a click
// on a fixed column's box frees it.
TEST_F(TableauSouris, TheFixingBoxFixesAndFreesItsColumn) {
  auto fixed = [&](std::int16_t column) { return (kv::pTAB_Colonne(T(), column)->cFlags & kv::TAB_COL_FIXE) != 0; };
  ASSERT_FALSE(fixed(2));
  win::POINT box = Tete(2, 3);
  win::inject::Click(box.x, box.y);
  ASSERT_TRUE(vz::Attend([&] { return fixed(2); }));
  EXPECT_EQ(Ordre(), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(+kv::pTAB_Colonne(T(), 2)->rcCellule.left, kv::pTAB_Colonne(T(), 0)->rcCellule.right + 1);
  box = Tete(2, 3);
  win::inject::Click(box.x, box.y);
  ASSERT_TRUE(vz::Attend([&] { return !fixed(2); }));
  EXPECT_TRUE(fixed(0));
}

// A header dragged past the row area's right edge scrolls the table one
// column and brings the pointer back over the rows; the right button ends
// the drag, moving nothing.
TEST_F(TableauSouris, ADraggedHeaderScrollsAtTheEdgeAndTheRightButtonCancels) {
  win::POINT qte = Tete(1, 25);
  win::inject::MouseMove(qte.x, qte.y);
  win::HCURSOR arrow = win::LoadCursor(0, win::IDC_ARROW);
  ASSERT_TRUE(vz::Attend([&] { return win::GetCursor() == arrow; }));
  win::inject::MouseButton(win::inject::Button::left, true);
  ASSERT_TRUE(vz::Attend([&] { return win::GetCapture() == table->hObjet; }));
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(0, win::IDC_SIZEWE));
  int edge = ecran.left + T()->rcLignes.right;
  win::inject::MouseMove(edge + 6, qte.y);
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereNonFixe == 2; })) << T()->nPremiereNonFixe;
  // The fixed block now stands before "Ville", the first scrolled column.
  const std::vector<int> scrolled = Ordre();
  EXPECT_EQ(scrolled, (std::vector<int>{1, 0, 2, 3}));
  win::POINT p;
  win::GetCursorPos(&p);
  EXPECT_LT(p.x, edge);
  EXPECT_GT(p.x, ecran.left + kv::pTAB_Colonne(T(), 3)->rcCellule.left);
  // The mark on the boundary the header would drop on: before "Ville".
  win::inject::MouseMove(ecran.left + kv::pTAB_Colonne(T(), 2)->rcCellule.left + 10, qte.y);
  int turns = 0;
  vz::Attend([&] { return ++turns > 20; });
  std::string why = win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_glisse.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
  win::inject::MouseButton(win::inject::Button::right, true);
  win::inject::MouseButton(win::inject::Button::right, false);
  ASSERT_TRUE(vz::Attend([&] { return win::GetCapture() == 0; }));
  win::inject::MouseButton(win::inject::Button::left, false);
  turns = 0;
  vz::Attend([&] { return ++turns > 20; });
  EXPECT_EQ(Ordre(), scrolled);
  EXPECT_EQ(win::GetCursor(), arrow);
}

// A person's click on a cell of a table of the window.
void ClicCellule(const kv::FEN_Objet* table, std::int16_t row, std::int16_t column) {
  const kv::TAB_Tableau* t = kv::pstTAB_Description(table);
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(t, column);
  win::RECT r;
  win::GetWindowRect(table->hObjet, &r);
  win::inject::Click(r.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                     r.top + t->rcLignes.top + row * t->nPas + t->nPas / 2);
}

// The quantity column repeated: two columns named QTE. Buttons read the
// width of the instance a name chooses (its index, else the table's
// current column), make the second's cell the current one, and set and read the
// caret and selection end of each instance (by name and index, and by the
// table's column number).
const struct {
  const char* bouton;
  const char* code;
} kRepetees[] = {
    {"L0", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 8\n  PUSHVAL QTE\n  ADD\n  ASSIGN\n"},
    {"L2", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHREF QTE\n  PUSHI16 2\n  SETPROP 8\n  IDXVAL\n  ADD\n  ASSIGN\n"},
    {"POS", "  PUSHSTR \"QTE,2\"\n  CALLBI 0x334 1\n"},  // TablePosition of the column
    {"SEL", "  PUSHREF QTE\n  PUSHI16 2\n  SETPROP 20\n  IDXREF\n  PUSHI16 2\n  ASSIGN\n"
            "  PUSHREF QTE\n  PUSHI16 2\n  SETPROP 21\n  IDXREF\n  PUSHI16 4\n  ASSIGN\n"},
    {"LIT", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHREF QTE\n  PUSHI16 1\n  SETPROP 20\n  IDXVAL\n  ADD\n"
            "  PUSHSTR \",\"\n  ADD\n  PUSHREF QTE\n  PUSHI16 1\n  SETPROP 21\n  IDXVAL\n  ADD\n  PUSHSTR \"/\"\n  ADD\n"
            "  PUSHREF TAB\n  PUSHI16 1\n  IDXREF\n  PUSHI16 3\n  SETPROP 20\n  IDXVAL\n  ADD\n  PUSHSTR \",\"\n  ADD\n"
            "  PUSHREF TAB\n  PUSHI16 1\n  IDXREF\n  PUSHI16 3\n  SETPROP 21\n  IDXVAL\n  ADD\n  ASSIGN\n"},
    {"HORS", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHREF TAB\n  PUSHI16 1\n  IDXREF\n  PUSHI16 9\n  SETPROP 20\n"
             "  IDXVAL\n  ADD\n  ASSIGN\n"},
};

std::string FenetreRepetee() {
  std::string d = R"(window FICHE
title "Table"
size 340 230
table TAB 10 10 320 130 flags 8682
column NOM 90 "Nom"
column QTE 50 "Qte"
column QTE 70 "Ville"
column PAYS 90 "Pays"
field RES 10 150 100 -1 ""
)";
  int n = 0;
  for (const auto& b : kRepetees)
    d += std::string("button ") + b.bouton + " " + std::to_string(10 + n++ * 54) + " 180 50 20 \"" + b.bouton + "\"\n";
  d += "sarbo\nmodule FENETRE.INF\ncode\n";
  for (const char* row : kLignes) d += std::string("  PUSHSTR \"TAB\"\n  PUSHSTR \"") + row + "\"\n  CALLBI 0x32D 2\n";
  d += "  RET\nend\n";
  for (const auto& b : kRepetees)
    d += std::string("module ") + b.bouton + ".SOR\nvar RES none flags=ext\nvar QTE none flags=ext\n"
         "var TAB none flags=ext\ncode\n" + b.code + "  RET\nend\n";
  return d + "endsarbo\n";
}

class TableauRepete : public TableauOps {
 public:
  std::string Description() const override { return FenetreRepetee(); }
  // RES once it reads `expected`, or once a box has shown.
  std::string Clic(const char* button, const std::string& expected = {}) {
    std::size_t boxes = win::MsgBoxJournal().size();
    Bouton(button);
    vz::Attend([&] { return (!expected.empty() && Texte(res) == expected) || win::MsgBoxJournal().size() > boxes; });
    return Texte(res);
  }
};

TEST_F(TableauRepete, TheIndexOrTheCurrentColumnChoosesTheInstance) {
  const std::string first = std::to_string(Colonne(1)->nLargeur), second = std::to_string(Colonne(2)->nLargeur);
  ASSERT_NE(first, second);
  EXPECT_EQ(Clic("L2", second), second);
  // Without an index, the instance of the current column's rank.
  ClicCellule(table, 0, 1);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 1; }));
  EXPECT_EQ(Clic("L0", first), first);
  ClicCellule(table, 0, 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2; }));
  EXPECT_EQ(Clic("L0", second), second);
  ClicCellule(table, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 0; }));
  // A table function on "QTE,2" acts on the second instance: its cell
  // becomes the current one.
  Bouton("POS");
  EXPECT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2; })) << T()->nColonneCourante;
}

// A column's caret and selection are its own: set on the second quantity
// while it is the current column, the editor shows them; the first keeps
// its own; the table's third column is that second quantity; a column
// number beyond the table's is reported.
TEST_F(TableauRepete, EachColumnKeepsItsOwnSelection) {
  ClicCellule(table, 0, 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2; }));
  ASSERT_EQ(vz::Texte(T()->hEditeur), "Lyon");
  Bouton("SEL");
  ASSERT_TRUE(vz::Attend([&] { return Colonne(2)->nSelFin == 3; }));
  EXPECT_EQ(+Colonne(2)->nSelDebut, 1);
  auto sel = static_cast<std::uint32_t>(win::SendMessage(T()->hEditeur, win::EM_GETSEL, 0, 0));
  EXPECT_EQ(sel & 0xFFFF, 1u);
  EXPECT_EQ(sel >> 16, 3u);
  EXPECT_EQ(Clic("LIT", "1,1/2,4"), "1,1/2,4");
  win::MsgBoxClearJournal();
  Clic("HORS");
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  const std::string box = win::MsgBoxJournal().back().text;
  EXPECT_NE(box.find("Indice de colonne 9 trop grand pour la table TAB."), std::string::npos) << box;
}

// A table browsing a file of 30 articles: buttons read the current
// record's number, end the browse's reading and refuse the record; the
// same calls on a list and on a memory table are reported.
const struct {
  const char* bouton;
  const char* code;
} kFichier[] = {
    {"NUM", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"TAB\"\n  CALLBI 0x346 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
    {"FIN", "  PUSHSTR \"TAB\"\n  CALLBI 0x349 1\n"},
    {"REF", "  PUSHSTR \"TAB\"\n  CALLBI 0x34A 1\n"},
    {"NUML", "  PUSHREF RES\n  PUSHSTR \"\"\n  PUSHSTR \"LST\"\n  CALLBI 0x346 1\n  PUSHRES\n  ADD\n  ASSIGN\n"},
    {"FINM", "  PUSHSTR \"MEM\"\n  CALLBI 0x349 1\n  PUSHREF RES\n  PUSHSTR \"fait\"\n  ASSIGN\n"},
    {"REFN", "  PUSHI16 3\n  CALLBI 0x34A 1\n  PUSHREF RES\n  PUSHSTR \"rien\"\n  ASSIGN\n"},
};

class TableauFichierOps : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string d = R"(window FICHE
title "Articles"
size 400 230
table TAB 10 10 280 130 flags 0602 file ARTICLE key CODE
column CODE 70 "Code" item CODE kind numeric align right
column NOM 170 "Nom" item NOM
list LST 300 10 90 60 ""
table MEM 300 80 90 60 flags 8682
column X 60 "X"
field RES 10 150 100 -1 ""
)";
    int n = 0;
    std::string modules;
    for (const auto& b : kFichier) {
      d += std::string("button ") + b.bouton + " " + std::to_string(10 + n++ * 54) + " 180 50 20 \"" + b.bouton + "\"\n";
      modules += std::string("module ") + b.bouton + ".SOR\nvar RES none flags=ext\ncode\n" + b.code + "  RET\nend\n";
    }
    d += "sarbo\n" + kvart::Remplissage(30, "", "  PUSHSTR \"TAB\"\n  PUSHSTR \"TOUS\"\n  CALLBI 0x37C 2\n") + modules +
         "endsarbo\n";
    vz::Application(d, "window FICHE.KVW\nanalysis GESTION\n");
    ASSERT_EQ(kvart::EcritAnalyse(), "");
    win::MsgBoxClearJournal();
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog->Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
    ASSERT_TRUE(table = kvart::TableFichier(prog->Key()));
    p = kv::pstTAB_Parcours(table);
    ASSERT_TRUE(vz::Attend([&] { return p->lNbEnr == 30; })) << p->lNbEnr;
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  void TearDown() override {
    if (prog) {
      EXPECT_TRUE(vz::FermeAuClavier(*prog));
    }
  }
  // RES once it reads `expected` (when one is given), or once a box has
  // shown.
  std::string Clic(const char* button, const std::string& expected = {}) {
    std::size_t boxes = win::MsgBoxJournal().size();
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog->Key(), (std::string("FICHE.") + button).c_str()), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (!expected.empty()) vz::Attend([&] { return Texte(res) == expected || win::MsgBoxJournal().size() > boxes; });
    return Texte(res);
  }

  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0, res = 0;
  kv::FEN_Objet* table = nullptr;
  kv::TAB_Parcours* p = nullptr;
};

TEST_F(TableauFichierOps, TheCurrentRecordsNumberTheEndOfReadingAndARefusal) {
  // Records written in the order of their codes: the fourth row is record 4.
  ClicCellule(table, 3, 1);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 3; }));
  EXPECT_EQ(Clic("NUM", "4"), "4");
  ClicCellule(table, 1, 1);
  ASSERT_TRUE(vz::Attend([&] { return p->nLigneCourante == 1; }));
  EXPECT_EQ(Clic("NUM", "2"), "2");
  EXPECT_EQ(p->bFin, 0);
  Clic("FIN");
  ASSERT_TRUE(vz::Attend([&] { return p->bFin == 1; }));
  EXPECT_TRUE(vz::DansClient(fiche, [](void*) { return kv::bQF_EnDehors("ARTICLE") != 0; }));
  EXPECT_EQ(p->bRefus, 0);
  Clic("REF");
  EXPECT_TRUE(vz::Attend([&] { return p->bRefus == 1; }));
  EXPECT_TRUE(win::MsgBoxJournal().empty()) << win::MsgBoxJournal().back().text;
  // Reported, then the code goes on: TableNumEnr's result stays -1; a
  // name that is no text does nothing.
  const struct {
    const char* button;
    const char* result;
    const char* box;
  } refusals[] = {
      {"NUML", "-1", "LST n'est pas une table"},
      {"FINM", "fait", "MEM n'est pas une table fichier"},
      {"REFN", "rien", nullptr},
  };
  for (const auto& r : refusals) {
    win::MsgBoxClearJournal();
    EXPECT_EQ(Clic(r.button, r.result), r.result) << r.button;
    if (r.box) {
      ASSERT_TRUE(vz::Attend([&] { return !win::MsgBoxJournal().empty(); })) << r.button;
    }
    if (r.box) {
      ASSERT_FALSE(win::MsgBoxJournal().empty()) << r.button;
      EXPECT_NE(win::MsgBoxJournal().back().text.find(r.box), std::string::npos) << win::MsgBoxJournal().back().text;
    } else {
      EXPECT_TRUE(win::MsgBoxJournal().empty()) << r.button;
    }
  }
}

}  // namespace
