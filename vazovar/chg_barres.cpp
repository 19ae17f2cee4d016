// Window loading of message bars and icon bars.
#include "vazovar/chg_barres.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "vazovar/fen_barres.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/gdi.h"

namespace kv {
namespace {

// Where the description keeps the bar made for it (window handle) and its
// flag.
constexpr std::uint16_t BARRE_OBJET = 675, BARRE_DRAPEAU = 677;
constexpr std::int16_t MARGE = 2, PREMIER_VOLET = 480, DEUXIEME_VOLET = 160;

}  // namespace

void vSTY_DecritBarreMessage(CHP_DescBarMess* d) {
  std::memset(d, 0, sizeof *d);
  GDI_Police large, font;
  bGDI_PolicesBarre(&large, &font);
  d->pPolice = pstGDI_PartagePolice(&font);
  for (std::size_t i = 0; i < sizeof d->nMarges / sizeof d->nMarges[0]; ++i) d->nMarges[i] = MARGE;
  d->nNbVolets = CHP_NB_VOLETS;
  d->nLargeurs[0] = PREMIER_VOLET;
  d->nLargeurs[1] = DEUXIEME_VOLET;
  // Line, the panes' edges and the margins; the border of the bar's
  // window outside them.
  d->nHauteur = static_cast<std::int16_t>(nGDI_HauteurLigne(&font) + 2 * MARGE + 2 + 2);
}

void vCHG_CreeBarreMessage(FEN_Contexte* w, std::uint8_t* desc, std::uint16_t size) {
  namespace F = chg::fen;
  std::int16_t asked = 0, object = -1, flag = -1;
  if (F::BARRE + 2u <= size) std::memcpy(&asked, desc + F::BARRE, 2);
  if (asked) {
    // Controls are made in the current window.
    FEN_Contexte* before = pstFEN_ContexteCourantValide();
    if (before != w) bFEN_ActiveContexte(w, 0);
    CHP_DescBarMess block;
    vSTY_DecritBarreMessage(&block);
    std::int32_t made = hRUN_CreeObjet(O_BARMESS, 0, 0, -1, -1, &block, nullptr, nullptr);
    if (made >= 0) object = static_cast<std::int16_t>(made), flag = 0;
    if (before && before != w) bFEN_ActiveContexte(before, 0);
  }
  if (BARRE_DRAPEAU + 2u > size) return;
  std::memcpy(desc + BARRE_OBJET, &object, 2);
  std::memcpy(desc + BARRE_DRAPEAU, &flag, 2);
}

void vCHG_FinBarres(FEN_Contexte* w) {
  if (!pstFEN_BarreCourante(w) && !pstFEN_BarIconeCourante(w)) return;
  vFEN_PlaceBarres(w);
  vFEN_AdopteBoutonsBarIcone(w);
  vMDI_PlaceClient(w);
}

}  // namespace kv
