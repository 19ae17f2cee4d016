// Runtime events a program's window takes as a person or the system gives
// them: a table moved a row down and up, a column's modification code run
// on the row being edited, a right click on a greyed field validating
// through the window's validation button, and the tooltip colours read
// again when the system says so.
#include <memory>
#include <string>

#include "controls/bul.h"
#include "controls/chp_manip.h"
#include "controls/chp_procedures.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen_proc.h"
#include "vz.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/profile.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

std::string Fenetre() {
  std::string d = R"(window FICHE
title "Lignes"
size 340 220
table TAB 10 10 200 100
column NOM 90 "Nom"
column QTE 50 "Qt" kind numeric length 3
field GRIS 10 130 100 -1 ""
field RES 120 130 100 -1 ""
field VU 230 130 60 -1 ""
button OK 230 160 60 24 "OK" role validation
sarbo
module FENETRE.INF
code
)";
  for (int i = 0; i < 12; ++i)
    d += "  PUSHSTR \"TAB\"\n  PUSHSTR \"L" + std::to_string(i) + "\\x09" + std::to_string(10 + i) +
         "\"\n  CALLBI 0x32D 2\n";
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
module OK.SOR
var RES none flags=ext
code
  PUSHREF RES
  PUSHSTR "valide"
  ASSIGN
  RET
end
endsarbo
)";
  return d;
}

class EtapeEvenement : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::Application(Fenetre());
    prog = std::make_unique<vz::Programme>(std::vector<std::string>{"PROG,APP.KVP"});
    fiche = vz::Montre(*prog, "FICHE");
    ASSERT_NE(fiche, 0);
    table = Objet("FICHE.TAB");
    ASSERT_TRUE(table && table->nType == kv::O_TABLEAU);
    ASSERT_TRUE(vz::Attend([&] { return T()->nLignes == 12; }));
  }
  void TearDown() override {
    if (prog) {
      EXPECT_TRUE(vz::FermeAuClavier(*prog));
    }
  }
  kv::FEN_Objet* Objet(const char* name) {
    win::HWND h = vz::Handle(prog->Key(), name);
    return h ? static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)) : nullptr;
  }
  kv::TAB_Tableau* T() const { return kv::pstTAB_Description(table); }
  // An event posted in the program's client, its loop woken to take it.
  void Poste(std::int16_t kind, kv::FEN_Objet* object) {
    vz::DansClient(fiche, [&](void* r) {
      return kv::bEVE_PosteEvenement(static_cast<kv::FEN_Contexte*>(r), kind, object);
    });
    win::PostMessage(fiche, win::WM_NULL, 0, 0);
  }
  std::unique_ptr<vz::Programme> prog;
  win::HWND fiche = 0;
  kv::FEN_Objet* table = nullptr;
};

// Next and previous row move the rows shown and the bar's thumb, never
// before the first row.
TEST_F(EtapeEvenement, NextAndPreviousRowScrollTheTable) {
  const struct {
    std::int16_t kind, first;
  } steps[] = {{kv::EVE_LIGNE_SUIVANTE, 1}, {kv::EVE_LIGNE_SUIVANTE, 2}, {kv::EVE_LIGNE_PRECEDENTE, 1},
               {kv::EVE_LIGNE_PRECEDENTE, 0}, {kv::EVE_LIGNE_PRECEDENTE, 0}};
  for (const auto& s : steps) {
    Poste(s.kind, table);
    EXPECT_TRUE(vz::Attend([&] { return kv::bEVE_FileVide() && T()->nPremiereLigne == s.first; }))
        << s.kind << " " << T()->nPremiereLigne;
    EXPECT_EQ(win::GetScrollPos(T()->hVertical, win::SB_CTL), s.first);
  }
  // Posted for a column, the row moves its table.
  Poste(kv::EVE_LIGNE_SUIVANTE, kv::pTAB_Colonne(T(), 0)->pObjet.get());
  EXPECT_TRUE(vz::Attend([&] { return T()->nPremiereLigne == 1; }));
}

// A button the runtime holds pushed after a double click is let go when
// the mouse is released over the window, the button's capture lost on the
// way (a box took it).
TEST_F(EtapeEvenement, AButtonHeldPushedIsLetGoByAReleaseOverTheWindow) {
  kv::FEN_Objet* o = Objet("FICHE.OK");
  ASSERT_TRUE(o);
  win::HWND ok = o->hControle ? o->hControle : o->hObjet;
  auto pushed = [&] { return (win::SendMessage(ok, win::crack::ButtonMessage(2), 0, 0) & 0x4) != 0; };
  win::RECT b;
  win::GetWindowRect(ok, &b);
  int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
  win::inject::Click(x, y);
  win::inject::MouseButton(win::inject::Button::left, true);
  ASSERT_TRUE(vz::Attend([&] { return win::GetCapture() == ok && pushed(); }))
      << win::GetCapture() << " " << ok << " " << pushed();
  vz::DansClient(fiche, [](void*) {
    win::ReleaseCapture();
    return 0;
  });
  win::inject::MouseMove(b.left - 20, y);
  win::inject::MouseButton(win::inject::Button::left, false);
  EXPECT_TRUE(vz::Attend([&] { return !pushed(); }));
}

// A column's modification code reads the row being edited, whatever row
// an operation looked at last.
TEST_F(EtapeEvenement, AColumnsModificationCodeReadsTheCurrentRow) {
  vz::DansClient(fiche, [&](void*) {
    kv::vTAB_ChoisitCellule(table, 3, 1, false);
    T()->nLigneOperation = 7;
    return 0;
  });
  Poste(kv::EVE_MODIFICATION, kv::pTAB_Colonne(T(), 1)->pObjet.get());
  win::HWND vu = vz::Handle(prog->Key(), "FICHE.VU");
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(vu) == "13"; })) << vz::Texte(vu);
}

// A greyed field takes no mouse input: its right click reaches the window,
// which validates through the window's validation button all the same;
// one over no control does nothing.
TEST_F(EtapeEvenement, ARightClickOnAGreyedFieldValidatesThroughTheWindowsButton) {
  kv::FEN_Objet* gris = Objet("FICHE.GRIS");
  ASSERT_NE(gris, nullptr);
  vz::DansClient(fiche, [&](void*) { return kv::nCHP_ChangeEtat(gris, gris->cEtat, kv::OBJ_GRISE, -1, 0); });
  ASSERT_TRUE(vz::Attend([&] { return !win::IsWindowEnabled(gris->hControle); }));
  win::HWND res = vz::Handle(prog->Key(), "FICHE.RES");
  win::POINT empty{300, 40};
  win::ClientToScreen(fiche, &empty);
  win::inject::Click(empty.x, empty.y, win::inject::Button::right);
  vz::Attend([] { return false; });
  EXPECT_EQ(vz::Texte(res), "");
  win::RECT r;
  win::GetWindowRect(gris->hControle, &r);
  win::inject::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, win::inject::Button::right);
  EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "valide"; })) << vz::Texte(res);
}

// A right click on a table's cell validates through its column's button,
// on a cell that the editor covers as on any other.
TEST_F(EtapeEvenement, ARightClickOnATablesCellValidatesThroughTheWindowsButton) {
  win::HWND res = vz::Handle(prog->Key(), "FICHE.RES");
  auto cell = [&](std::int16_t inPage) {
    win::RECT r;
    win::GetWindowRect(table->hObjet, &r);
    const kv::TAB_Colonne* c = kv::pTAB_Colonne(T(), 0);
    return win::POINT{static_cast<std::int16_t>(r.left + (c->rcCellule.left + c->rcCellule.right) / 2),
                      static_cast<std::int16_t>(r.top + T()->rcLignes.top + inPage * T()->nPas + T()->nPas / 2)};
  };
  for (std::int16_t row : {2, 3}) {
    if (row == 3) {
      // The editor over the cell first.
      win::POINT p = cell(row);
      win::inject::Click(p.x, p.y);
      ASSERT_TRUE(vz::Attend([&] { return win::GetFocus() == T()->hEditeur && kv::bEVE_FileVide(); }));
      vz::DansClient(fiche, [&](void*) { return win::SetWindowText(res, ""); });
    }
    win::POINT p = cell(row);
    win::inject::Click(p.x, p.y, win::inject::Button::right);
    EXPECT_TRUE(vz::Attend([&] { return vz::Texte(res) == "valide"; })) << row << " " << vz::Texte(res);
  }
}

// A table whose own window takes no mouse input: a right click on one of
// its cells reaches the window, which hit-tests the table and validates
// for the column under the point; its row selectors, on a table offering
// the edit menu, show the menu and validate nothing.
TEST_F(EtapeEvenement, ARightClickThroughToTheWindowIsForTheColumnUnderThePoint) {
  win::EnableWindow(table->hObjet, 0);
  win::RECT r;
  win::GetWindowRect(table->hObjet, &r);
  const kv::TAB_Colonne* qte = kv::pTAB_Colonne(T(), 1);
  const win::POINT cell{static_cast<std::int16_t>(r.left + (qte->rcCellule.left + qte->rcCellule.right) / 2),
                        static_cast<std::int16_t>(r.top + T()->rcLignes.top + 2 * T()->nPas + T()->nPas / 2)};
  // The type of the object a right click left waiting for the focus (0 none).
  auto attente = [&] {
    return vz::DansClient(fiche, [](void*) {
      const kv::FEN_Objet* o = kv::pstCHP_ObjetEnAttente();
      return static_cast<std::uint32_t>(o ? o->nType : 0);
    });
  };
  win::inject::Click(cell.x, cell.y, win::inject::Button::right);
  ASSERT_TRUE(vz::Attend([&] { return attente() == kv::O_SAISIE; })) << attente();
  EXPECT_EQ(vz::DansClient(fiche, [](void*) { return static_cast<std::uint32_t>(kv::pstCHP_ObjetEnAttente()->nElement); }), 1u);

  // The row selectors of a table offering the edit menu.
  vz::DansClient(fiche, [&](void*) {
    T()->wFlags = static_cast<std::uint16_t>(T()->wFlags | kv::TAB_MENU_EDITION);
    kv::vCHP_FixeObjetEnAttente(nullptr);
    return 0;
  });
  const win::POINT selectors{static_cast<std::int16_t>(r.left + T()->rcSelecteurs.left + 2), cell.y};
  win::inject::Click(selectors.x, selectors.y, win::inject::Button::right);
  ASSERT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) != 0; }));
  vz::Touche(win::VK_ESCAPE);
  EXPECT_TRUE(vz::Attend([] { return win::FindWindow("#32768", nullptr) == 0; }));
  EXPECT_EQ(attente(), 0u);  // nothing validated
}

// The tooltip colours come from the system's settings, read again on the
// window's message for it.
TEST_F(EtapeEvenement, TheTooltipColoursAreReadAgainWhenTheSystemSaysSo) {
  char before[32] = {};
  win::GetProfileString("COLOR", "INFOWINDOW", "", before, sizeof before);
  win::WriteProfileString("COLOR", "INFOWINDOW", "1 2 3");
  win::SendMessage(fiche, kv::FEN_MSG_COULEURS_BULLE, 0, 0);
  std::uint32_t fond = vz::DansClient(fiche, [](void*) { return kv::pstBUL_Bulle()->dwFond; });
  win::WriteProfileString("COLOR", "INFOWINDOW", before[0] ? before : nullptr);
  EXPECT_EQ(fond, 0x030201u);
}

}  // namespace
