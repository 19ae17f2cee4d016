// A memory table between two fields, used as a person uses it: clicks and
// keys moving into the table, between its rows and out of it run the codes
// in the focus machine's order (the control left, its row, the row reached,
// the control reached), each code appending its mark to a hidden field; a
// row exit code that sends the input back keeps the row, and a mandatory
// field left empty keeps the focus out of the table.
#include <functional>
#include <string>
#include <vector>

#include "tableau_fixture.h"
#include "vz.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace {

const char* const kLignes[] = {
    "Dupont\\x0912\\x09Lyon",   "Martin\\x093\\x09Paris",   "Bernard\\x0945\\x09Nantes", "Petit\\x097\\x09Lille",
    "Durand\\x09100\\x09Brest", "Leroy\\x0923\\x09Angers",  "Moreau\\x099\\x09Dijon",    "Simon\\x0931\\x09Caen",
    "Laurent\\x0960\\x09Metz",  "Michel\\x092\\x09Nice",    "Garcia\\x0918\\x09Tours",   "David\\x0977\\x09Arles",
};

// A module appending `mark` to TRACE, then running `then`.
std::string Marque(const char* module, const std::string& mark, const std::string& then = "") {
  return std::string("module ") + module + "\nvar TRACE none flags=ext\ncode\n  PUSHREF TRACE\n  PUSHVAL TRACE\n" +
         "  PUSHSTR \"" + mark + ",\"\n  ADD\n  ASSIGN\n" + then + "  RET\nend\n";
}

// Field A, the table (row entry TAB.ENL, row exit TAB.ACC), field B.
// `refus` is the row exit's code after its mark; `a` ends A's line.
std::string Fenetre(const std::string& refus = "", const char* a = "") {
  std::string d = std::string(R"(window FICHE
title "Lignes"
size 340 240
field A 10 10 150 -1 "")") + a + R"(
table TAB 10 40 320 130 flags 0682
column NOM 110 "Nom"
column QTE 50 "Qt\xE9" kind numeric align right length 3
column VILLE 110 "Ville"
field B 10 180 150 -1 ""
field TRACE 10 210 150 -1 "" hidden length 200
sarbo
module FENETRE.INF
code
)";
  for (const char* row : kLignes) d += std::string("  PUSHSTR \"TAB\"\n  PUSHSTR \"") + row + "\"\n  CALLBI 0x32D 2\n";
  d += "  RET\nend\n";
  d += Marque("A.ENT", "eA") + Marque("A.SOR", "sA") + Marque("B.ENT", "eB") + Marque("B.SOR", "sB");
  d += Marque("TAB.ENT", "eT") + Marque("TAB.SOR", "sT") + Marque("TAB.ENL", "eL") + Marque("TAB.ACC", "sL", refus);
  d += Marque("NOM.ENT", "eN") + Marque("NOM.SOR", "sN") + Marque("VILLE.ENT", "eV") + Marque("VILLE.SOR", "sV");
  return d + "endsarbo\n";
}

void Touche(win::UINT vk, bool shift = false) {
  if (shift) win::inject::Key(win::VK_SHIFT, 0, true);
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
  if (shift) win::inject::Key(win::VK_SHIFT, 0, false);
}

class TableauFocus : public vz::TableauFixture {
 protected:
  void SetUp() override {
    win::MsgBoxOnScreen(true);
    win::MsgBoxClearJournal();
  }
  void TearDown() override {
    vz::TableauFixture::TearDown();
    win::MsgBoxOnScreen(false);
  }
  void Demarre(const std::string& window) {
    Ouvre(window);
    a = vz::Handle(prog->Key(), "FICHE.A");
    b = vz::Handle(prog->Key(), "FICHE.B");
    trace = vz::Handle(prog->Key(), "FICHE.TRACE");
    ASSERT_TRUE(a && b && trace);
    ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a && Trace() == "eA,"; })) << Trace();
  }

 public:
  // The screen point of a cell of the page (its column by number), and a
  // click on it.
  win::POINT Point(std::int16_t inPage, std::int16_t column) const {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    return {static_cast<std::int16_t>(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2),
            static_cast<std::int16_t>(ecran.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2)};
  }
  void Cellule(std::int16_t inPage, std::int16_t column) const {
    win::POINT at = Point(inPage, column);
    win::inject::Click(at.x, at.y);
  }
  static void Clic(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  std::string Trace() const {
    char t[512] = {};
    win::GetWindowText(trace, t, sizeof t);
    return t;
  }
  bool DansLaCellule(std::int16_t row, std::int16_t column) const {
    return win::GetFocus() == T()->hEditeur && T()->nLigneCourante == row && T()->nColonneCourante == column;
  }
  win::HWND a = 0, b = 0, trace = 0;
};

// Each step as a person takes it, with the marks it adds and where the
// input is afterwards (row -1: field B has it).
struct Pas {
  const char* quoi;
  std::function<void(TableauFocus*)> fait;
  const char* marques;
  std::int16_t ligne, colonne;
};

TEST_F(TableauFocus, ClicksAndKeysRunTheCodesOfFieldsRowsAndColumnsInOrder) {
  Demarre(Fenetre());
  const Pas pas[] = {
      {"click into the table from A", [](TableauFocus* f) { f->Cellule(2, 2); }, "sA,eT,eL,eV,", 2, 2},
      {"click on another row", [](TableauFocus* f) { f->Cellule(4, 0); }, "sV,sL,eL,eN,", 4, 0},
      {"Down", [](TableauFocus*) { Touche(win::VK_DOWN); }, "sN,sL,eL,eN,", 5, 0},
      {"Up", [](TableauFocus*) { Touche(win::VK_UP); }, "sN,sL,eL,eN,", 4, 0},
      {"click on the same row", [](TableauFocus* f) { f->Cellule(4, 2); }, "sN,eV,", 4, 2},
      {"Tab past the last column", [](TableauFocus*) { Touche(win::VK_TAB); }, "sV,sL,eL,eN,", 5, 0},
      // A page down keeps the page's last row in view: a page less one.
      {"Page Down", [](TableauFocus*) { Touche(win::VK_NEXT); }, "sN,sL,eL,eN,", 10, 0},
      {"Down to the last row", [](TableauFocus*) { Touche(win::VK_DOWN); }, "sN,sL,eL,eN,", 11, 0},
      {"Tab within the row", [](TableauFocus*) { Touche(win::VK_TAB); }, "sN,", 11, 1},
      {"Tab to the last cell", [](TableauFocus*) { Touche(win::VK_TAB); }, "eV,", 11, 2},
      {"Tab out to B", [](TableauFocus*) { Touche(win::VK_TAB); }, "sV,sL,sT,eB,", -1, 0},
      {"Shift+Tab back into the table", [](TableauFocus*) { Touche(win::VK_TAB, true); }, "sB,eT,eL,eV,", 11, 2},
      {"click out to B", [](TableauFocus* f) { Clic(f->b); }, "sV,sL,sT,eB,", -1, 0},
      // The current cell's editor itself clicked: the focus it takes enters
      // the table as any other move does.
      {"click on the editor",
       [](TableauFocus* f) {
         EXPECT_EQ(win::WindowFromPoint(f->Point(5, 2)), f->T()->hEditeur);
         f->Cellule(5, 2);
       },
       "sB,eT,eL,eV,", 11, 2},
  };
  std::string expected = "eA,";
  for (const Pas& p : pas) {
    SCOPED_TRACE(p.quoi);
    p.fait(this);
    expected += p.marques;
    EXPECT_TRUE(vz::Attend([&] {
      return Trace() == expected && (p.ligne < 0 ? win::GetFocus() == b : DansLaCellule(p.ligne, p.colonne));
    })) << Trace() << " row " << T()->nLigneCourante << " column " << T()->nColonneCourante;
  }
  // The table's rows are as they were filled: no move wrote over a cell.
  EXPECT_EQ(Ligne(11), "David\t77\tArles");
}

// The row exit code sends the input back to the table: clicks, keys and
// a click on a field leave the current row and the focus where they were,
// the column left entered again.
TEST_F(TableauFocus, ARowExitCodeThatResumesInputKeepsTheRow) {
  Demarre(Fenetre("  PUSHSTR \"TAB\"\n  CALLBI 0x301 1\n"));
  Cellule(1, 0);
  ASSERT_TRUE(vz::Attend([&] { return DansLaCellule(1, 0) && Trace() == "eA,sA,eT,eL,eN,"; }))
      << Trace();
  std::string expected = Trace();
  const Pas pas[] = {
      {"click on another row", [](TableauFocus* f) { f->Cellule(3, 2); }, "sN,sL,eN,", 1, 0},
      {"Down", [](TableauFocus*) { Touche(win::VK_DOWN); }, "sN,sL,eN,", 1, 0},
      {"click on B", [](TableauFocus* f) { Clic(f->b); }, "sN,sL,eN,", 1, 0},
  };
  for (const Pas& p : pas) {
    SCOPED_TRACE(p.quoi);
    p.fait(this);
    expected += p.marques;
    EXPECT_TRUE(vz::Attend([&] { return Trace() == expected && DansLaCellule(p.ligne, p.colonne); }))
        << Trace() << " row " << T()->nLigneCourante;
  }
  // Typing still goes into the kept row's cell.
  win::inject::Type("Z");
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return Ligne(1) == "Z\t3\tParis"; })) << Ligne(1);
}

// A mandatory field left empty refuses a click into the table: its box is
// answered, the focus stays in the field, no exit or table code runs and
// the table's current row is unchanged; once filled, the same click enters.
TEST_F(TableauFocus, AnEmptyMandatoryFieldKeepsTheFocusOutOfTheTable) {
  Demarre(Fenetre("", " mandatory"));
  std::int16_t before = T()->nLigneCourante;
  Cellule(3, 0);
  win::HWND box = 0;
  ASSERT_TRUE(vz::Attend([&] { return (box = win::GetActiveWindow()) && box != fiche; }));
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindow(box); }));
  ASSERT_FALSE(win::MsgBoxJournal().empty());
  EXPECT_EQ(win::MsgBoxJournal().back().text, "Saisie obligatoire");
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == a; }));
  EXPECT_EQ(Trace(), "eA,");
  EXPECT_EQ(+T()->nLigneCourante, before);
  win::inject::Type("x");
  Cellule(3, 0);
  EXPECT_TRUE(vz::Attend([&] { return DansLaCellule(3, 0) && Trace() == "eA,sA,eT,eL,eN,"; }))
      << Trace();
}

// A table without rows is passed: Tab and Shift+Tab reach it, run its
// entry and exit codes and go on to the next field in the direction of the
// move.
TEST(TableauVide, TabPassesATableWithoutRowsInTheDirectionOfTheMove) {
  // The window without its opening code, which fills the table.
  std::string d = Fenetre();
  const std::string end = "  RET\nend\n";
  std::size_t from = d.find("module FENETRE.INF");
  d.erase(from, d.find(end, from) + end.size() - from);
  vz::Application(d);
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = 0;
  ASSERT_TRUE(vz::Attend([&] { return (fiche = vz::Handle(prog.Key(), "FICHE")) && win::IsWindowVisible(fiche); }));
  win::HWND a = vz::Handle(prog.Key(), "FICHE.A"), b = vz::Handle(prog.Key(), "FICHE.B");
  win::HWND trace = vz::Handle(prog.Key(), "FICHE.TRACE");
  ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == a && vz::Texte(trace) == "eA,"; })) << vz::Texte(trace);
  Touche(win::VK_TAB);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == b && vz::Texte(trace) == "eA,sA,eT,sT,eB,"; }))
      << vz::Texte(trace);
  Touche(win::VK_TAB, true);
  EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == a && vz::Texte(trace) == "eA,sA,eT,sT,eB,sB,eT,sT,eA,"; }))
      << vz::Texte(trace);
  win::PostMessage(fiche, win::WM_CLOSE, 0, 0);
  ASSERT_TRUE(vz::Attend([&] { return prog.Done(); }));
}

}  // namespace
