// A memory table used as a person uses it: filled by the window's opening
// code through Sarbo, scrolled by clicks on its bar and by keys, a cell
// typed into through the cell editor and read back by code, a header
// clicked to sort (a second click sorts the other way), a column resized
// by dragging its header's edge.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/chp_objet.h"
#include "controls/lst_couleur.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_ligne.h"
#include "controls/tab_style.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "display/png.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "vazovar/fen_fonctions.h"
#include "win/msgbox.h"
#include "tableau_fixture.h"
#include "vz.h"
#include "win/controls.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/session.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace {

const char* const kLignes[] = {
    "Dupont\\x0912\\x09Lyon",   "Martin\\x093\\x09Paris",   "Bernard\\x0945\\x09Nantes", "Petit\\x097\\x09Lille",
    "Durand\\x09100\\x09Brest", "Leroy\\x0923\\x09Angers",  "Moreau\\x099\\x09Dijon",    "Simon\\x0931\\x09Caen",
    "Laurent\\x0960\\x09Metz",  "Michel\\x092\\x09Nice",    "Garcia\\x0918\\x09Tours",   "David\\x0977\\x09Arles",
};

// `options` ends the table's line.
std::string Fenetre(const char* options = "") {
  std::string d = std::string(R"(window FICHE
title "Clients"
size 340 190
table TAB 10 10 320 130 flags 0682)") + options + R"(
column NOM 110 "Nom" mandatory
column QTE 50 "Qt\xE9" kind numeric align right length 3
column VILLE 110 "Ville"
field LU 10 150 150 -1 "Lu :"
field VU 170 150 60 -1 ""
button LIRE 250 150 60 24 "Lire"
sarbo
module FENETRE.INF
code
)";
  for (const char* row : kLignes)
    d += std::string("  PUSHSTR \"TAB\"\n  PUSHSTR \"") + row + "\"\n  CALLBI 0x32D 2\n";
  d += R"(  RET
end
module QTE.ACC
var VU none flags=ext
var QTE none flags=ext
code
  PUSHREF VU
  PUSHVAL QTE
  ASSIGN
  RET
end
module LIRE.SOR
var LU none flags=ext
var NOM none flags=ext
var QTE none flags=ext
code
  PUSHREF LU
  PUSHVAL NOM
  PUSHSTR "/"
  ADD
  PUSHVAL QTE
  ADD
  ASSIGN
  RET
end
endsarbo
)";
  return d;
}

using vz::Tables;
using vz::Texte;

void Clic(int x, int y) { win::inject::Click(x, y); }

void Touche(win::UINT vk) {
  win::inject::Key(vk, 0, true);
  win::inject::Key(vk, 0, false);
}

class Tableau : public vz::TableauFixture {
 protected:
  void SetUp() override { Ouvre(Fenetre()); }
  // The screen point of a cell of the page (its column by number).
  win::POINT Cellule(std::int16_t inPage, std::int16_t column) const {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    return {static_cast<std::int16_t>(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2),
            static_cast<std::int16_t>(ecran.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2)};
  }
  win::POINT Entete(std::int16_t column) const {
    win::POINT p = Cellule(0, column);
    p.y = static_cast<std::int16_t>(ecran.top + T()->rcLignes.top / 2);
    return p;
  }
  bool Golden(const char* name) const {
    std::string why =
        win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/" + name, 0, 0);
    if (!why.empty()) ADD_FAILURE() << why;
    return why.empty();
  }
  // The box of a mandatory cell left empty shown after `key` (the
  // fixture's boxes answer themselves), the input back in the cell editor.
  void RefusObligatoire(win::UINT key) {
    std::size_t before = win::MsgBoxJournal().size();
    Touche(key);
    ASSERT_TRUE(vz::Attend([&] { return win::MsgBoxJournal().size() > before; })) << key;
    EXPECT_EQ(win::MsgBoxJournal().back().text, "Saisie obligatoire");
    EXPECT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur; }));
    vz::Pompe();
  }
};

TEST_F(Tableau, IsLaidOutAndFilledFromCode) {
  const kv::TAB_Tableau* t = T();
  EXPECT_EQ(+t->nColonnes, 3);
  // 130 pixels less the frame and the header, 16 a row: six rows.
  EXPECT_EQ(+t->nLignesPage, 6);
  EXPECT_FALSE(t->wFlags & kv::TAB_DEBORDE);
  EXPECT_EQ(Ligne(0), "Dupont\t12\tLyon");
  EXPECT_EQ(Ligne(11), "David\t77\tArles");
  // The columns fit: the horizontal bar is parked out of sight.
  win::RECT h;
  win::GetWindowRect(t->hHorizontal, &h);
  EXPECT_LT(h.left, 0);
  EXPECT_TRUE(win::IsWindowEnabled(t->hVertical));
  Golden("tableau.png");
}

TEST_F(Tableau, ScrollsByTheBarAndByKeys) {
  win::RECT bar;
  win::GetWindowRect(T()->hVertical, &bar);
  int x = (bar.left + bar.right) / 2;
  auto flags = [&] { return vz::DansClient(fiche, [](void* r) { return static_cast<kv::FEN_Contexte*>(r)->dwFlags; }); };
  vz::DansClient(fiche, [](void* r) { return static_cast<kv::FEN_Contexte*>(r)->dwFlags |= kv::FEN_CELLULE; });
  Clic(x, bar.bottom - 4);
  Clic(x, bar.bottom - 4);
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereLigne == 2; })) << T()->nPremiereLigne;
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 2);
  // A scroll leaves no cell marked as hit and gives the message pump back.
  EXPECT_FALSE(flags() & kv::FEN_CELLULE);
  EXPECT_FALSE(vz::DansClient(fiche, [](void*) { return kv::bUTI_PompeSuspendue(); }));
  // A page down stops at the last page; the up arrow comes back a row.
  Clic(x, bar.bottom - 24);
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereLigne == 6; })) << T()->nPremiereLigne;
  Clic(x, bar.top + 4);
  ASSERT_TRUE(vz::Attend([&] { return T()->nPremiereLigne == 5; })) << T()->nPremiereLigne;

  // A click on the page's last row, then Down: the page follows the
  // current row; Page Up goes a page less one back.
  win::POINT p = Cellule(5, 0);
  Clic(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 10; })) << T()->nLigneCourante;
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 11; }));
  EXPECT_EQ(+T()->nPremiereLigne, 6);
  Touche(win::VK_DOWN);  // no row below the last
  Touche(win::VK_PRIOR);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 6; })) << T()->nLigneCourante;
  EXPECT_EQ(+T()->nPremiereLigne, 6);
  EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), 6);
}

TEST_F(Tableau, ACellTypedIntoIsReadBackByCode) {
  win::POINT p = Cellule(1, 0);
  Clic(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 1 && win::GetFocus() == T()->hEditeur; }));
  EXPECT_EQ(Texte(T()->hEditeur), "Martin");
  // The editor lies over the cell.
  win::RECT e;
  win::GetWindowRect(T()->hEditeur, &e);
  EXPECT_TRUE(p.x > e.left && p.x < e.right && p.y >= e.top && p.y < e.bottom);
  // The whole text is selected: typing replaces it; Tab takes the value
  // and goes to the next column, Enter to the next.
  // The name may not be left empty: Tab shows the box of a mandatory
  // field, and the input stays in the emptied cell.
  EXPECT_FALSE(Colonne(0)->cEtat & kv::OBJ_MODIFIE);
  Touche(win::VK_DELETE);
  ASSERT_TRUE(vz::Attend([&] { return Texte(T()->hEditeur).empty(); }));
  // The editor's change marks its column (and the table) modified at once.
  EXPECT_TRUE(vz::Attend([&] { return (Colonne(0)->cEtat & kv::OBJ_MODIFIE) && (table->cEtat & kv::OBJ_MODIFIE); }));
  RefusObligatoire(win::VK_TAB);
  EXPECT_EQ(+T()->nColonneCourante, 0);
  EXPECT_EQ(Ligne(1), "\t3\tParis");
  // A row key is refused the same way, on the row.
  RefusObligatoire(win::VK_DOWN);
  EXPECT_EQ(+T()->nLigneCourante, 1);
  win::inject::Type("Mercier");
  Touche(win::VK_TAB);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 1; }));
  EXPECT_EQ(Ligne(1), "Mercier\t3\tParis");
  win::inject::Type("8");
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nColonneCourante == 2; }));
  EXPECT_EQ(Ligne(1), "Mercier\t8\tParis");
  // The town is not cut to the quantity's three characters.
  EXPECT_EQ(Texte(T()->hEditeur), "Paris");
  // The quantity's modification code ran with the new value.
  win::HWND vu = vz::Handle(prog->Key(), "FICHE.VU");
  EXPECT_TRUE(vz::Attend([&] { return Texte(vu) == "8"; })) << Texte(vu);
  EXPECT_TRUE(T()->wModifie & 0x04);
  // Enter on the last column goes to the next row's first.
  Touche(win::VK_RETURN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 2 && T()->nColonneCourante == 0; }));
  EXPECT_EQ(Ligne(1), "Mercier\t8\tParis");
  // The columns read the current row: row 1 again, by a click.
  p = Cellule(1, 2);
  Clic(p.x, p.y);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 1; }));
  win::RECT b;
  win::GetWindowRect(vz::Handle(prog->Key(), "FICHE.LIRE"), &b);
  Clic((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  win::HWND lu = vz::Handle(prog->Key(), "FICHE.LU");
  EXPECT_TRUE(vz::Attend([&] { return Texte(lu) == "Mercier/8"; })) << Texte(lu);
  Golden("tableau_saisie.png");
}

// A table whose record cannot be had (its caption alone passes a block)
// is the heap's fatal error naming the table: its box, then the end.
TEST_F(Tableau, ATableThatCannotBeMadeIsReported) {
  // In a global block, as far addresses reach it.
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, kv::MEM_TAILLE_MAX + 1);
  char* caption = static_cast<char*>(win::GlobalLock(h));
  std::memset(caption, 'x', kv::MEM_TAILLE_MAX);
  EXPECT_EXIT(
      {
        win::MsgBoxClearJournal();
        win::SetFatalExitHook([](const char*) {
          for (const auto& box : win::MsgBoxJournal()) std::fprintf(stderr, "[%s]", box.text.c_str());
          std::fprintf(stderr, "error %u\n", kv::wMSG_DerniereErreur());
          std::fflush(stderr);
          std::_Exit(7);
        });
        vz::DansClient(fiche, [&](void* record) {
          kv::TAB_Tableau d{};
          d.lpLibelle = win::FarFromPtr(caption);
          win::RECT r{10, 10, 200, 100};
          return kv::pstTAB_CreeTableau(static_cast<kv::FEN_Contexte*>(record), &r, &d, nullptr);
        });
        std::_Exit(0);
      },
      testing::ExitedWithCode(7), "\\[[^]]*cr.er l'objet table\\.[^]]*\\]error 1075");
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

TEST_F(Tableau, AHeaderClickSortsAndASecondReverses) {
  win::POINT city = Entete(2);
  Clic(city.x, city.y);
  ASSERT_TRUE(vz::Attend([&] { return Ligne(0) == "Leroy\t23\tAngers"; })) << Ligne(0);
  EXPECT_EQ(Ligne(1), "David\t77\tArles");
  EXPECT_EQ(Ligne(11), "Garcia\t18\tTours");
  Clic(city.x, city.y);
  ASSERT_TRUE(vz::Attend([&] { return Ligne(0) == "Garcia\t18\tTours"; })) << Ligne(0);
  // A numeric column sorts by value: 2 before 12 before 100.
  win::POINT qty = Entete(1);
  Clic(qty.x, qty.y);
  ASSERT_TRUE(vz::Attend([&] { return Ligne(0) == "Michel\t2\tNice"; })) << Ligne(0);
  EXPECT_EQ(Ligne(11), "Durand\t100\tBrest");
  Golden("tableau_tri.png");
}

TEST_F(Tableau, AHeaderEdgeDraggedResizesItsColumn) {
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 0);
  int edge = ecran.left + c->rcCellule.right;
  int y = Entete(0).y;
  win::inject::MouseMove(edge, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(edge - 40, y);
  // While the button is held a bar marks the new edge; the column waits.
  ASSERT_TRUE(vz::Attend([&] { return win::GetCapture() == table->hObjet; }));
  int turns = 0;
  vz::Attend([&] { return ++turns > 20; });
  Golden("tableau_redimension.png");
  EXPECT_EQ(+kv::pTAB_Colonne(T(), 0)->nLargeur, 110);
  win::inject::MouseButton(win::inject::Button::left, false);
  ASSERT_TRUE(vz::Attend([&] { return kv::pTAB_Colonne(T(), 0)->nLargeur == 70; })) << kv::pTAB_Colonne(T(), 0)->nLargeur;
  // The next column follows the new edge.
  const kv::TAB_Colonne* next = kv::pTAB_Colonne(T(), 1);
  EXPECT_EQ(+next->rcCellule.left, c->rcCellule.left + 70 + 1);
  // No column narrower than 4 pixels.
  edge = ecran.left + c->rcCellule.right;
  win::inject::MouseMove(edge, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  win::inject::MouseMove(ecran.left + c->rcCellule.left + 1, y);
  win::inject::MouseButton(win::inject::Button::left, false);
  ASSERT_TRUE(vz::Attend([&] { return kv::pTAB_Colonne(T(), 0)->nLargeur == 4; })) << kv::pTAB_Colonne(T(), 0)->nLargeur;
}

// What each invalidation leaves to paint, flat and 3-D header: the rows,
// the rows from the header's top, the window less the bar's width beside
// a 3-D header; the cell editor each time.
TEST_F(Tableau, InvalidationsCoverTheirAreasAndTheEditor) {
  struct Cas {
    bool relief;
    int form;  // 0 rows, 1 rows with header, 2 header form
  };
  for (Cas c : {Cas{false, 0}, Cas{false, 1}, Cas{false, 2}, Cas{true, 0}, Cas{true, 1}, Cas{true, 2}}) {
    SCOPED_TRACE(std::to_string(c.relief) + " " + std::to_string(c.form));
    vz::DansClient(fiche, [&](void*) {
      kv::TAB_Tableau* t = T();
      std::uint16_t flags = t->wFlags;
      t->wFlags = static_cast<std::uint16_t>(c.relief ? flags | kv::TAB_RELIEF : flags & ~kv::TAB_RELIEF);
      win::RECT client;
      win::GetClientRect(table->hObjet, &client);
      win::ValidateRect(table->hObjet, nullptr);
      win::ValidateRect(t->hEditeur, nullptr);
      if (c.form == 2) kv::vTAB_InvalideEntete(table);
      else kv::vTAB_InvalideTableau(table, c.form == 1);
      win::RECT want = t->rcLignes;
      if (c.form == 1) want.top = c.relief ? std::int16_t{0} : kv::nTAB_HautEntete(t);
      if (c.form == 2) {
        want = client;
        if (c.relief) want.right = static_cast<std::int16_t>(want.right - 17);
      }
      win::RECT got{}, editor{};
      EXPECT_TRUE(win::GetUpdateRect(table->hObjet, &got, 0));
      EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom}),
                std::vector<int>({want.left, want.top, want.right, want.bottom}));
      EXPECT_TRUE(win::GetUpdateRect(t->hEditeur, &editor, 0));
      t->wFlags = flags;
      kv::vTAB_InvalideTableau(table);
      return 0;
    });
  }
}

// The cell editor takes its cell's colours: the second row yellow on navy.
class TableauCouleurs : public vz::TableauFixture {
 protected:
  void SetUp() override {
    Ouvre(Fenetre());
    vz::DansClient(fiche, [&](void*) {
      kv::nLST_FixeAttributLigne(kv::pstTAB_Stock(T()), kv::lTAB_RefLigneTable(T(), 1), kv::LST_LIGNE,
                                 "\x1B" "FRGB(255,255,0)\x1B" "TRGB(0,0,128)", false);
      kv::vTAB_InvalideTableau(table);
      return 0;
    });
  }
};

TEST_F(TableauCouleurs, TheCellEditorTakesTheColoursOfItsCell) {
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 0);
  auto cell = [&](std::int16_t inPage) {
    return win::POINT{static_cast<std::int16_t>(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2),
                      static_cast<std::int16_t>(ecran.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2)};
  };
  // The editor's background at its right end (the text is at its left),
  // and the background of the town's cell of the same row.
  auto fonds = [&] {
    win::RECT e, w;
    win::GetWindowRect(T()->hEditeur, &e);
    win::GetWindowRect(fiche, &w);
    win::gfx::Surface s = vz::Capture(fiche);
    const std::uint32_t* line = s.Row(e.bottom - 3 - w.top);
    return std::pair{line[e.right - 4 - w.left], line[ecran.left + kv::pTAB_Colonne(T(), 2)->rcCellule.right - 4 - w.left]};
  };
  for (std::int16_t row : {1, 2}) {
    win::POINT p = cell(row);
    Clic(p.x, p.y);
    ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == row && win::GetFocus() == T()->hEditeur; }));
    EXPECT_TRUE(vz::Attend([&] { return fonds().first == fonds().second; }))
        << row << std::hex << " " << fonds().first << " " << fonds().second;
    if (row == 1) {
      EXPECT_EQ(fonds().first, 0xFFFF00u);
    }
  }
}

// The focused cell editor of a table with solid row lines, in a row of
// yellow cells: a one-pixel frame of its cell's colour left of and above
// it, inside its cell, the grid lines round the cell as they were before
// the cell was chosen, whether the table, the editor or both paint again.
class TableauCadreEditeur : public vz::TableauFixture {
 protected:
  void SetUp() override {
    std::string d = Fenetre();
    d.replace(d.find("flags 0682"), 10, "flags 068A");
    Ouvre(d);
    vz::DansClient(fiche, [&](void*) {
      kv::nLST_FixeAttributLigne(kv::pstTAB_Stock(T()), kv::lTAB_RefLigneTable(T(), 1), kv::LST_LIGNE,
                                 "\x1B" "FRGB(255,255,0)\x1B" "TRGB(0,0,128)", false);
      kv::vTAB_InvalideTableau(table);
      return 0;
    });
  }
  std::uint32_t Pixel(int x, int y) const { return win::gfx::Screen().Row(y)[x] & 0xFFFFFFu; }
  // The grid's pixels round a cell of the page: the line above it, the
  // separator left of it, both one pixel longer than the cell.
  std::vector<std::uint32_t> Grille(std::int16_t inPage, std::int16_t column) const {
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), column);
    const int left = ecran.left + c->rcCellule.left, right = ecran.left + c->rcCellule.right;
    const int top = ecran.top + T()->rcLignes.top + 1 + inPage * T()->nPas, bottom = top + T()->nPas - 1;
    std::vector<std::uint32_t> out;
    for (int x = left - 1; x <= right; ++x) out.push_back(Pixel(x, top - 1));
    for (int y = top - 1; y <= bottom; ++y) out.push_back(Pixel(left - 1, y));
    return out;
  }
};

TEST_F(TableauCadreEditeur, TheFocusedEditorIsFramedInItsCellsColourInsideTheGrid) {
  vz::Attend([] { return false; });
  const std::vector<std::uint32_t> grid = Grille(1, 2);
  ASSERT_EQ(grid.front(), 0u) << "a solid line above the row";
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 2);
  Clic(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
       ecran.top + T()->rcLignes.top + T()->nPas + T()->nPas / 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 1 && win::GetFocus() == T()->hEditeur; }));
  const std::uint32_t yellow = 0xFFFF00u;
  auto Cadre = [&](const char* when) {
    vz::Attend([] { return false; });
    win::RECT e;
    win::GetWindowRect(T()->hEditeur, &e);
    std::vector<std::uint32_t> frame;
    for (int x = e.left - 1; x < e.right; ++x) frame.push_back(Pixel(x, e.top - 1));
    for (int y = e.top - 1; y < e.bottom; ++y) frame.push_back(Pixel(e.left - 1, y));
    EXPECT_EQ(frame, std::vector<std::uint32_t>(frame.size(), yellow)) << when << ": the frame left of and above the editor";
    EXPECT_EQ(Grille(1, 2), grid) << when << ": the grid round the cell";
  };
  Cadre("the cell chosen");
  EXPECT_EQ(vz::Perime(fiche), "");
  // The line above the editor spoilt in the table's window: the editor
  // painted again alone edges itself anew.
  win::RECT e;
  win::GetWindowRect(T()->hEditeur, &e);
  win::HDC dc = win::GetDC(table->hObjet);
  win::RECT line{static_cast<std::int16_t>(e.left - 1 - ecran.left), static_cast<std::int16_t>(e.top - 1 - ecran.top),
                 static_cast<std::int16_t>(e.right - ecran.left), static_cast<std::int16_t>(e.top - ecran.top)};
  win::HBRUSH red = win::CreateSolidBrush(0x0000FF);
  win::FillRect(dc, &line, red);
  win::DeleteObject(red);
  win::ReleaseDC(table->hObjet, dc);
  ASSERT_EQ(Pixel(e.left, e.top - 1), 0xFF0000u);
  win::InvalidateRect(T()->hEditeur, nullptr, 1);
  Cadre("the editor painted again");
  win::InvalidateRect(table->hObjet, nullptr, 1);
  Cadre("the table painted again");
}

// Rows chosen whole: the current row highlighted across its cells, no
// cell editor shown, the keys still moving it.
class TableauLignes : public vz::TableauFixture {
 protected:
  void SetUp() override { Ouvre(Fenetre(" rows")); }
};

TEST_F(TableauLignes, TheCurrentRowIsChosenWhole) {
  const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 2);
  win::inject::Click(ecran.left + (c->rcCellule.left + c->rcCellule.right) / 2,
                     ecran.top + T()->rcLignes.top + 3 * T()->nPas + T()->nPas / 2);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 3; })) << T()->nLigneCourante;
  win::RECT e;
  win::GetWindowRect(T()->hEditeur, &e);
  EXPECT_LT(e.left, 0);
  Touche(win::VK_DOWN);
  ASSERT_TRUE(vz::Attend([&] { return T()->nLigneCourante == 4; })) << T()->nLigneCourante;
  win::GetWindowRect(T()->hEditeur, &e);
  EXPECT_LT(e.left, 0);
  std::string why =
      win::gfx::png::CheckGolden(vz::Capture(fiche), std::string(KV_CHP_GOLDEN_DIR) + "/tableau_lignes.png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

// The separators' kinds: dotted (1), relief (3) and, in a table of style 3
// without header and selectors, the line that marks the rows' left edge.
// Each column's right edge carries its separator down the whole row area.
TEST(TableauSeparateurs, DottedReliefAndTheStyleLine) {
  Tables w("Separateurs",
           {"POINTS 10 10 170 100 flags 0602 separator 1 1", "RELIEF 190 10 170 100 flags 0602 separator 3 1",
            "NUE 10 115 170 30 flags 0022 separator 2 1 style 3"},
           {"a\\x09b", "c\\x09d"});
  ASSERT_TRUE(w.fiche);
  ASSERT_EQ(+w.T("POINTS")->nLignes, 2);
  // A relief separator is two relief units wide, the others one pixel.
  EXPECT_EQ(kv::pTAB_Colonne(w.T("RELIEF"), 1)->lPosition - kv::pTAB_Colonne(w.T("RELIEF"), 0)->lPosition, 62);
  EXPECT_EQ(kv::pTAB_Colonne(w.T("POINTS"), 1)->lPosition - kv::pTAB_Colonne(w.T("POINTS"), 0)->lPosition, 61);
  w.Golden("tableau_separateurs.png");
}

// Headers: flat without the 3-D flag (captions alone on the button face,
// no relief, no separators), raised cells with it or in style 4.
TEST(TableauEntete, FlatWithoutTheReliefFlagRaisedWithItOrInStyleFour) {
  Tables w("Entetes", {"PLAT 10 10 170 60 flags 0202", "RELIEF 190 10 170 60 flags 0602", "STYLE4 10 80 170 60 flags 0202 style 4"},
           {"a\\x09b"});
  ASSERT_TRUE(w.fiche);
  ASSERT_EQ(+w.T("PLAT")->nLignes, 1);
  w.Golden("tableau_entetes.png");
}

// A pressed row selector is drawn sunken, the others raised; a column
// invalidates its strip, to the row area's edge, its header cell (which
// in a 3-D header reaches the client area's top and takes in the outline
// it shares with the cell before) or both.
TEST(TableauDessin, APressedSelectorIsSunkenAndAColumnInvalidatesWhatItsFlagsSay) {
  Tables w("Dessin", {"TAB 10 10 170 60 flags 0602"}, {"a\\x09b", "c\\x09d"});
  ASSERT_TRUE(w.fiche);
  win::HWND h = w.Fenetre("TAB");
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h));
  ASSERT_TRUE(o && o->hObjet);
  vz::Attend([] { return false; });
  const kv::TAB_Tableau* t = w.T("TAB");
  ASSERT_GE(t->nLignesPage, 2);
  vz::DansClient(w.fiche, [&](void*) { return kv::nTAB_RedessineSelecteurs(o, 1); });
  win::RECT frame, own;
  win::GetWindowRect(w.fiche, &frame);
  win::GetWindowRect(o->hObjet, &own);
  win::gfx::Surface shot = vz::Capture(w.fiche);
  auto at = [&](std::int16_t x, std::int16_t y) { return shot.Row(own.top - frame.top + y)[own.left - frame.left + x]; };
  const auto inner = [&](std::int16_t row) {
    return at(static_cast<std::int16_t>(t->rcSelecteurs.left + 1), static_cast<std::int16_t>(t->rcLignes.top + row * t->nPas + 1));
  };
  EXPECT_EQ(inner(0), win::GetSysColor(win::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(inner(1), win::GetSysColor(win::COLOR_BTNSHADOW) & 0xFFFFFF);

  kv::FEN_Objet* column = kv::pTAB_Colonne(t, 1)->pObjet.get();
  const win::RECT cell = kv::pTAB_Colonne(t, 1)->rcCellule, rows = t->rcLignes;
  auto invalid = [&](std::uint16_t flags) {
    win::RECT r{};
    vz::DansClient(w.fiche, [&](void*) {
      win::ValidateRect(o->hObjet, nullptr);
      kv::vTAB_InvalideColonne(column, flags);
      win::GetUpdateRect(o->hObjet, &r, 0);
      return 0;
    });
    return r;
  };
  struct Case {
    std::uint16_t flags;
    win::RECT expected;
  } cases[] = {
      {0, {cell.left, rows.top, cell.right, rows.bottom}},
      {kv::TAB_INV_A_DROITE, {cell.left, rows.top, rows.right, rows.bottom}},
      {kv::TAB_INV_ENTETE, {static_cast<std::int16_t>(cell.left - 1), 0, static_cast<std::int16_t>(cell.right + kv::nTAB_Separateur(o)),
                            static_cast<std::int16_t>(rows.top + 1)}},
      {kv::TAB_INV_ENTETE | kv::TAB_INV_BANDE,
       {static_cast<std::int16_t>(cell.left - 1), 0, static_cast<std::int16_t>(cell.right + kv::nTAB_Separateur(o)), rows.bottom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    win::RECT r = invalid(c.flags);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // A column, which has no window, given colours by a caption: its cells
  // are to be drawn again.
  win::RECT r{};
  vz::DansClient(w.fiche, [&](void*) {
    win::ValidateRect(o->hObjet, nullptr);
    kv::bRUN_FixeLibelle(column, "\x1F" "C\x1B" "FRGB(255,0,0)");
    win::GetUpdateRect(o->hObjet, &r, 0);
    return 0;
  });
  EXPECT_EQ(r.left, cell.left);
  EXPECT_EQ(r.right, cell.right);
  EXPECT_EQ(r.bottom, rows.bottom);
}

// A query's rows loaded by SQLTable from the data source `source`: into a
// memory table whose column titles and widths it sets, and at most two of
// them into a list.
void SqlTableChargeUneRequete(const char* source, const char* user) {
#if defined(__SANITIZE_ADDRESS__)
  // A library the ODBC stack loads and unloads while the program runs
  // keeps allocations the leak checker can no longer name (nor suppress).
  GTEST_SKIP() << "the ODBC stack's unloaded library leaks under the leak checker";
#endif
  auto exec = [](const char* query, const char* name) {
    return std::string("  PUSHSTR \"") + query + "\"\n  PUSHSTR \"" + name + "\"\n  CALLBI 0x42F 2\n";
  };
  std::string d = R"(window FICHE
title "Requete"
size 380 170
table TAB 10 10 250 120 flags 0602
column NOM 90 "Nom"
column QTE 50 "Qte"
list LST 270 10 100 120 ""
sarbo
module FENETRE.INF
code
  PUSHSTR ")" + std::string(source) + R"("
  PUSHSTR ")" + user + R"("
  PUSHSTR ""
  CALLBI 0x431 3
)";
  d += exec("CREATE TABLE IF NOT EXISTS stock(nom VARCHAR(20), qte INTEGER)", "");
  d += exec("DELETE FROM stock", "");
  d += exec("INSERT INTO stock VALUES ('Vis', 120), ('Clou', 45), ('Boulon', 7)", "");
  d += exec("SELECT nom, qte FROM stock ORDER BY qte", "TOUT");
  d += "  PUSHSTR \"TOUT\"\n  PUSHSTR \"TAB\"\n  PUSHSTR \"Article\\x09Stock\"\n  PUSHSTR \"12 5\"\n  CALLBI 0x433 4\n";
  d += exec("SELECT nom FROM stock ORDER BY nom", "NOMS");
  d += "  PUSHSTR \"NOMS\"\n  PUSHSTR \"LST\"\n  PUSHI16 2\n  CALLBI 0x433 3\n";
  d += "  RET\nend\nendsarbo\n";
  vz::Application(d);
  win::MsgBoxClearJournal();
  if (const char* port = std::getenv("KV_PG_PORT"))
    std::ofstream(win::session::WindowsDirLinux() + "/odbc.ini")
        << "[KVPG]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=" << port << "\nDatabase=postgres\n";
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_TRUE(fiche);
  auto* o = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(vz::Handle(prog.Key(), "FICHE.TAB")));
  ASSERT_TRUE(o);
  const kv::TAB_Tableau* t = kv::pstTAB_Description(o);
  ASSERT_TRUE(vz::Attend([&] { return t->nLignes == 3; })) << t->nLignes;
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(t, 0)), "Boulon\t7");
  EXPECT_EQ(std::string(kv::pszTAB_Ligne(t, 2)), "Vis\t120");
  // The widths in widths of "E": twelve against five; the titles given.
  EXPECT_EQ(kv::pTAB_Colonne(t, 0)->nLargeur * 5, kv::pTAB_Colonne(t, 1)->nLargeur * 12);
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(kv::pTAB_Colonne(t, 0)->lpLibelle)), "Article");
  EXPECT_STREQ(static_cast<const char*>(win::PtrFromFar(kv::pTAB_Colonne(t, 1)->lpLibelle)), "Stock");
  win::HWND list = vz::Handle(prog.Key(), "FICHE.LST");
  ASSERT_TRUE(list);
  auto* l = static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(list));
  ASSERT_TRUE(vz::Attend([&] { return win::SendMessage(l->hControle, win::LB_GETCOUNT, 0, 0) == 2; }));
  EXPECT_TRUE(win::MsgBoxJournal().empty()) << win::MsgBoxJournal()[0].text;
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

// The session's own data source, a database file of the session.
TEST(TableauSql, SqlTableLoadsAQueryIntoATableAndAList) {
  SqlTableChargeUneRequete("KVLOCAL", "");
}

// The PostgreSQL server that the run started (tests/data/pg_serveur.sh).
TEST(TableauSqlServeur, SqlTableLoadsAServerQuery) {
  if (!std::getenv("KV_PG_PORT")) GTEST_SKIP() << "no PostgreSQL server (run through pg_serveur.sh)";
  SqlTableChargeUneRequete("KVPG", "kv");
}

}  // namespace
