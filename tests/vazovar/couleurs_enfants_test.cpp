// The colours a runtime window gives its children when they ask before
// painting: a table's own area takes the table's brush, an edit that is no
// input field takes the button colours, and what the window does not
// colour keeps the default. Each answer is painted and read back from the
// screen.
#include <cstdint>
#include <string>

#include "controls/chp_objet.h"
#include "gdi/surface.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "vz.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/window.h"

namespace {

constexpr std::uint32_t VERT = 0x008000;  // the table's own background (0x00RRGGBB on the screen)

TEST(CouleursEnfants, EachKindOfChildTakesTheColoursOfItsObject) {
  vz::Application(R"(window FICHE
title "Couleurs"
size 260 140
background rgb 0 0 128
label ETI 10 10 100 16 "Etiquette"
table TAB 10 40 200 70
column C1 90 "Nom"
)");
  vz::Programme prog({"PROG,APP.KVP"});
  win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  win::HWND eti = vz::Handle(prog.Key(), "FICHE.ETI"), tab = vz::Handle(prog.Key(), "FICHE.TAB");
  ASSERT_TRUE(eti && tab);
  ASSERT_TRUE(vz::DansClient(tab, [](void* r) {
    kv::GDI_Fond fond{0x008000, 0, 1};
    if (!r) return false;
    kv::nGDI_FixeCouleurs(&static_cast<kv::FEN_Objet*>(r)->stCouleurs, &fond, nullptr);
    return static_cast<kv::FEN_Objet*>(r)->stCouleurs.hFond != 0;
  }));
  const std::uint32_t window = win::GetSysColor(win::COLOR_WINDOW), face = win::GetSysColor(win::COLOR_BTNFACE);
  auto ecran = [](std::uint32_t ref) { return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF); };

  const struct {
    const char* nom;
    win::HWND child;
    win::UINT kind;
    std::uint32_t fill;  // as the screen shows it
    bool buttonText;     // the text colour and its background are the button's
  } cases[] = {
      {"table as static", tab, win::CTLCOLOR_STATIC, VERT, false},
      {"table as scroll bar", tab, win::CTLCOLOR_SCROLLBAR, ecran(win::GetSysColor(win::COLOR_SCROLLBAR)), false},
      {"label as static", eti, win::CTLCOLOR_STATIC, ecran(window), false},
      {"label as edit", eti, win::CTLCOLOR_EDIT, ecran(face), true},
  };
  // Each answer is painted into the label, a child that shows.
  for (const auto& c : cases) {
    win::HDC dc = win::GetDC(eti);
    win::SetTextColor(dc, 0x123456);
    auto brush = static_cast<win::HBRUSH>(win::SendMessage(
        fiche, win::WM_CTLCOLOR, static_cast<win::WPARAM>(dc),
        static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(c.child), static_cast<win::WORD>(c.kind)))));
    ASSERT_NE(brush, 0) << c.nom;
    win::RECT r{0, 0, 8, 8};
    win::FillRect(dc, &r, brush);
    if (c.buttonText) {
      EXPECT_EQ(win::GetTextColor(dc), win::GetSysColor(win::COLOR_BTNTEXT)) << c.nom;
      EXPECT_EQ(win::GetBkColor(dc), face) << c.nom;
    }
    win::ReleaseDC(eti, dc);
    win::POINT p{4, 4};
    win::ClientToScreen(eti, &p);
    EXPECT_EQ(win::gfx::Screen().Row(p.y)[p.x] & 0xFFFFFFu, c.fill) << c.nom;
  }
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
