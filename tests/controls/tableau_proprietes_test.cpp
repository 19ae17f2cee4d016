// Properties of a memory table assigned and read by its program's code,
// each run by a button a person clicks: row and cell colours (18 text, 22
// background), a column's width (8) and the empty mark (16).
#include <string>

#include "articles.h"
#include "controls/chp_objet.h"
#include "controls/lst_couleur.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "lib/kvd.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "tableau_fixture.h"
#include "vz.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/syscolor.h"
#include "win/window.h"

namespace {

// Each button's click code.
const struct {
  // One string serves as the button's name, its caption and the stem of its ".SOR" module, so the
  // three cannot drift apart.
  const char* bouton;
  // Body of the click module only: Fenetre() puts the variable declarations before it and adds the
  // closing RET.
  const char* code;
} kCodes[] = {
    // Row 3 (index 3) red, as a number; QTE's cell of row 5 blue text, as codes.
    {"ROUGE", "  PUSHREF TAB\n  PUSHI16 3\n  SETPROP 22\n  IDXREF\n  PUSHSTR \"255\"\n  ASSIGN\n"},
    {"BLEU", "  PUSHREF QTE\n  PUSHI16 5\n  SETPROP 18\n  IDXREF\n  PUSHSTR \"\\x1BTRGB(0,0,255)\"\n  ASSIGN\n"},
    // -3 on the whole table: every row back to the default colours.
    {"DEFAUT", "  SETPROP 22\n  PUSHREF TAB\n  PUSHSTR \"-3\"\n  ASSIGN\n"},
    // QTE 80 pixels wide, read back.
    {"LARGE", "  SETPROP 8\n  PUSHREF QTE\n  PUSHI16 80\n  ASSIGN\n"},
    {"LARG", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 8\n  PUSHVAL QTE\n  ADD\n  ASSIGN\n"},
    // The empty mark read; every row removed (TableSupprimeTout).
    {"VIDE", "  PUSHREF RES\n  PUSHSTR \"\"\n  SETPROP 16\n  PUSHVAL TAB\n  ADD\n  ASSIGN\n"},
    {"RAZ", "  PUSHSTR \"TAB\"\n  CALLBI 0x33B 1\n"},
};

// Builds the window text in the order it is laid out: table and field, buttons, then the program
// section with the opening code and one module per button. A new entry in kCodes gets both its
// button and its module from the two loops.
std::string Fenetre() {
  std::string d =
      "window FICHE\ntitle \"Table\"\nsize 300 220\ntable TAB 10 10 250 130 flags 8682\n"
      "column NOM 90 \"Nom\"\ncolumn QTE 50 \"Qte\" kind numeric align right\nfield RES 10 150 100 -1 \"\"\n";
  int n = 0;
  for (const auto& c : kCodes) {
    // Five buttons to a line, 56 pixels apart and 52 wide. The sixth (n = 5) wraps to x = 10 + 0
    // and y = 172 + 22 = 194, and ends at 214, inside the window's height of 220.
    d += std::string("button ") + c.bouton + " " + std::to_string(10 + (n % 5) * 56) + " " +
         std::to_string(172 + (n / 5) * 22) + " 52 20 \"" + c.bouton + "\"\n";
    ++n;
  }
  d += "sarbo\nmodule FENETRE.INF\ncode\n";
  // Twelve rows, so that rows 3 and 5 exist for the colour tests. The tab reaches the window text
  // still escaped and parts the two columns: row 5 is "Nom 5" and "5".
  for (int i = 1; i <= 12; ++i)
    d += "  PUSHSTR \"TAB\"\n  PUSHSTR \"Nom " + std::to_string(i) + "\\x09" + std::to_string(i) + "\"\n  CALLBI 0x32D 2\n";
  d += "  RET\nend\n";
  // All modules declare the same three external variables, whether or not their code uses each of
  // them.
  for (const auto& c : kCodes)
    d += std::string("module ") + c.bouton + ".SOR\nvar RES none flags=ext\nvar TAB none flags=ext\n"
         "var QTE none flags=ext\ncode\n" + c.code + "  RET\nend\n";
  return d + "endsarbo\n";
}

class TableauProprietes : public vz::TableauFixture {
 public:
  // The window must be open before the field's handle can be looked up, since the lookup takes the
  // running program's key.
  void SetUp() override {
    Ouvre(Fenetre());
    res = vz::Handle(prog->Key(), "FICHE.RES");
  }
  // Clicks a button whose code writes into RES and returns what it wrote. The "-" put there first
  // marks the field as not yet written, so no button read this way may produce "-" itself. If
  // nothing is written, "-" comes back and the caller's comparison fails.
  std::string Lit(const char* name) {
    win::SetWindowText(Zone(), "-");
    Bouton(name);
    vz::Attend([&] { return vz::Texte(Zone()) != "-"; });
    return vz::Texte(Zone());
  }
  win::HWND Zone() {
    return vz::DansClient(res, [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  }
  // The colour entry that applies to a cell (column -1: the whole row).
  bool Entree(std::int16_t row, std::int16_t column, kv::LST_Couleur* e) {
    // Rows count from 0 here, while the program's code counts from 1: its row 3 is row 2 in these
    // calls. The row number is first turned into the table's line reference, by which the colour
    // entries are looked up.
    return kv::bLST_AttributColonne(kv::pstTAB_Stock(T()), kv::lTAB_RefLigneTable(T(), row), column, e);
  }
  win::HWND res = 0;
};

TEST_F(TableauProprietes, RowsAndCellsTakeTheirColoursAndLoseThemTogether) {
  kv::LST_Couleur e{};
  Bouton("ROUGE");
  ASSERT_TRUE(vz::Attend([&] { return Entree(2, kv::LST_LIGNE, &e); }));
  // Both bits are masked and compared, so a text colour set by mistake along with the background
  // would fail too.
  EXPECT_EQ(e.cFlags & (kv::LST_COUL_FOND | kv::LST_COUL_TEXTE), kv::LST_COUL_FOND);
  // The program assigned the plain number 255; red is the low byte of a colour value, so that is
  // RGB(255, 0, 0).
  EXPECT_EQ(e.dwFond, win::RGB(255, 0, 0));
  Bouton("BLEU");
  // An entry alone is not enough to end the wait: its text bit must be set before dwTexte is
  // compared.
  ASSERT_TRUE(vz::Attend([&] { return Entree(4, 1, &e) && (e.cFlags & kv::LST_COUL_TEXTE); }));
  EXPECT_EQ(e.dwTexte, win::RGB(0, 0, 255));
  EXPECT_FALSE(Entree(4, 0, &e)) << "the other cells of the row keep theirs";
  EXPECT_EQ(vz::Perime(fiche), "");
  // The picture is taken while the red row and the blue cell are both present, so it must come
  // before DEFAUT.
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_couleurs.png", 0, 0);
  EXPECT_EQ(why, "");
  Bouton("DEFAUT");
  // One assignment to the table without an index must clear the row's entry and the single cell's
  // entry alike.
  ASSERT_TRUE(vz::Attend([&] { return !Entree(2, kv::LST_LIGNE, &e) && !Entree(4, 1, &e); }));
}

TEST_F(TableauProprietes, AColumnsWidthIsItsTablesColumnWidth) {
  Bouton("LARGE");
  // Column 1 is QTE, made 50 pixels wide, so 80 can only come from the click.
  ASSERT_TRUE(vz::Attend([&] { return kv::pTAB_Colonne(T(), 1)->nLargeur == 80; }));
  EXPECT_EQ(Lit("LARG"), "80");
  EXPECT_EQ(vz::Perime(fiche), "");
}

TEST_F(TableauProprietes, TheEmptyMarkFollowsTheRows) {
  EXPECT_EQ(Lit("VIDE"), "0");
  Bouton("RAZ");
  // The rows must be gone before the mark is read again, or the second reading could still see the
  // full table.
  ASSERT_TRUE(vz::Attend([&] { return T()->nLignes == 0; }));
  EXPECT_EQ(Lit("VIDE"), "1");
}

// A file table over an empty file is empty; once a record is written and
// the table read again, it is not.
TEST(TableFichierProprietes, TheEmptyMarkOfAFileTableFollowsItsFile) {
  vz::Application(R"(window FICHE
size 300 200
table TAB 10 10 280 120 flags 0602 rows file ARTICLE key CODE
column CODE 70 "Code" item CODE kind numeric align right
column NOM 170 "Nom" item NOM
field RES 10 140 100 -1 ""
button VIDE 120 140 50 20 "VIDE"
button AJOUT 180 140 50 20 "AJOUT"
sarbo
module FENETRE.INF
code
  PUSHSTR "ARTICLE"
  CALLBI 0x203 1
  PUSHSTR "TAB"
  PUSHSTR "TOUS"
  CALLBI 0x37C 2
  RET
end
module VIDE.SOR
var RES none flags=ext
var TAB none flags=ext
code
  PUSHREF RES
  PUSHSTR ""
  SETPROP 16
  PUSHVAL TAB
  ADD
  ASSIGN
  RET
end
module AJOUT.SOR
var AR.CODE long flags=ext
var AR.NOM chz len=21 flags=ext
code
  PUSHREF AR.CODE
  PUSHI32 7
  ASSIGN
  PUSHREF AR.NOM
  PUSHSTR "Article 7"
  ASSIGN
  PUSHSTR "ARTICLE"
  CALLBI 0x201 1
  PUSHSTR "TAB"
  PUSHSTR "TOUS"
  CALLBI 0x37C 2
  RET
end
endsarbo
)",
                  "window FICHE.KVW\nanalysis GESTION\n");
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd(kvart::kAnalyse, &a), "");
  std::string linux;
  // The program knows the analysis by its DOS path; the test writes it through the matching host
  // path, and does so before the program starts.
  ASSERT_EQ(win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux), 0);
  ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  auto record = [&](const char* name) {
    return static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), name)));
  };
  const win::HWND res = record("FICHE.RES")->hControle;
  auto clic = [&](const char* name) {
    win::RECT r;
    win::GetWindowRect(vz::Handle(prog.Key(), name), &r);
    win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Same "-" marker as in Lit(), for a window opened without the fixture.
  auto vide = [&] {
    win::SetWindowText(res, "-");
    clic("FICHE.VIDE");
    vz::Attend([&] { return vz::Texte(res) != "-"; });
    return vz::Texte(res);
  };
  kv::FEN_Objet* table = record("FICHE.TAB");
  // The table must be a file table before pstTAB_Parcours is used on it below.
  ASSERT_TRUE(table && kv::bTAB_EstFichier(table));
  EXPECT_EQ(vide(), "1");
  clic("FICHE.AJOUT");
  // AJOUT writes the record and then runs the opening code's count again; the wait ends when that
  // count has gone from 0 to 1.
  ASSERT_TRUE(vz::Attend([&] { return kv::pstTAB_Parcours(table)->lNbEnr == 1; }));
  EXPECT_EQ(vide(), "0");
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// A colour caption given to the table colours its columns: the k-th
// background code the k-th column's cells, the k-th text code their text;
// "D" gives a column back the colours it was made with.
class TableauLegende : public vz::TableauFixture {
 public:
  void SetUp() override {
    std::string d =
        "window FICHE\ntitle \"Table\"\nsize 300 200\ntable TAB 10 10 250 130 flags 8682\n"
        "column NOM 90 \"Nom\"\ncolumn QTE 50 \"Qte\" kind numeric align right\n"
        "button COUL 10 150 60 20 \"Couleurs\"\nbutton RAZ 80 150 60 20 \"Raz\"\nsarbo\nmodule FENETRE.INF\ncode\n";
    for (int i = 1; i <= 12; ++i)
      d += "  PUSHSTR \"TAB\"\n  PUSHSTR \"Nom " + std::to_string(i) + "\\x09" + std::to_string(i) + "\"\n  CALLBI 0x32D 2\n";
    d += "  RET\nend\n";
    // Background and text codes are numbered separately. In COUL the order is yellow background,
    // red text, cyan background: cyan is the second background and goes to column 1, while red is
    // the first text code and goes to column 0. RAZ resets just what COUL set.
    const struct {
      const char* bouton;
      const char* codes;
    } codes[] = {{"COUL", "\\x1BFRGB(255,255,0)\\x1BTRGB(255,0,0)\\x1BFRGB(0,255,255)"},
                 {"RAZ", "\\x1BFD\\x1BFD\\x1BTD"}};
    for (const auto& c : codes)
      d += std::string("module ") + c.bouton + ".SOR\nvar TAB none flags=ext\ncode\n  SETPROP 19\n  PUSHREF TAB\n"
           "  PUSHSTR \"\\x1F\\x43" + c.codes + "\"\n  ASSIGN\n  RET\nend\n";
    Ouvre(d + "endsarbo\n");
  }
  // Pixels of a colour in a column's cells on the screen.
  int Pixels(std::int16_t column, std::uint32_t rgb) const {
    const win::RECT c = kv::pTAB_Colonne(T(), column)->rcCellule;
    // The cell rectangle is relative to the table's window and the surface is the whole screen, so
    // both corners are converted. Right and bottom are exclusive, as in the loops below.
    win::POINT a{c.left, c.top}, b{c.right, c.bottom};
    win::ClientToScreen(table->hObjet, &a);
    win::ClientToScreen(table->hObjet, &b);
    const win::gfx::Surface& screen = win::gfx::Screen();
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) n += screen.Row(y)[x] == rgb;
    return n;
  }
};

TEST_F(TableauLegende, TheKthCodeColoursTheKthColumn) {
  // Screen pixels are 0xRRGGBB, the reverse of win::RGB: RGB(255, 255, 0) is 0x00FFFF, which would
  // be cyan here.
  constexpr std::uint32_t kYellow = 0xFFFF00, kRed = 0xFF0000, kCyan = 0x00FFFF;
  const std::uint32_t window = win::GetSysColor(win::COLOR_WINDOW);
  const std::uint32_t ink = win::GetSysColor(win::COLOR_WINDOWTEXT);
  // Neither colour may be on the screen beforehand, or the wait after the click would pass without
  // any change.
  ASSERT_EQ(Pixels(0, kYellow) + Pixels(1, kCyan), 0);
  Bouton("COUL");
  ASSERT_TRUE(vz::Attend([&] { return Pixels(0, kYellow) && Pixels(1, kCyan); }));
  EXPECT_EQ(Pixels(0, kCyan) + Pixels(1, kYellow), 0) << "each column takes its own code";
  EXPECT_GT(Pixels(0, kRed), 0);
  EXPECT_EQ(Pixels(1, kRed), 0) << "one text code colours the first column only";
  // The second column's text keeps the system's window text colour although its background
  // changed.
  EXPECT_GT(Pixels(1, ink), 0);
  EXPECT_EQ(vz::Perime(fiche), "");
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_legende.png", 0, 0);
  EXPECT_EQ(why, "");
  Bouton("RAZ");
  // Once both backgrounds have gone, the checks below make sure that the red text went with them
  // and that the window colour is back in both columns.
  ASSERT_TRUE(vz::Attend([&] { return !Pixels(0, kYellow) && !Pixels(1, kCyan); }));
  EXPECT_EQ(Pixels(0, kRed), 0);
  EXPECT_GT(Pixels(0, window), 0);
  EXPECT_GT(Pixels(1, window), 0);
  EXPECT_EQ(vz::Perime(fiche), "") << "the cell editor is redrawn too";
}

}  // namespace
