// Window loading of combo boxes.
#include "vazovar/chg_combo.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "vazovar/gdi.h"
#include "vazovar/sty.h"

namespace kv {
using chg::LitChamp;

// Fills a combo box's block in two stages: the type record gives the flags, line count and link,
// then vSTY_DecritCombo receives the block with the caption, style and sizes. The clearing must
// stay first, as later steps set some fields only on a condition.
void vCHG_DecritCombo(const std::uint8_t* type, std::uint16_t size, std::uint8_t attribute, std::uint16_t shortcut,
                      const char* caption, std::uint16_t style, const char* contents, std::int16_t* width,
                      std::int16_t* height, CHP_DescCombo* d) {
  namespace C = chg::combo;
  std::memset(d, 0, sizeof *d);
  auto on = [&](std::uint16_t at) { return LitChamp<std::int16_t>(type, size, at) != 0; };
  std::uint16_t f = 0;
  if (on(C::VSCROLL)) f |= CHP_COMBO_VSCROLL;
  // The test is inverted: a zero field sets the list flag.
  if (!on(C::SAISIE)) f |= CHP_COMBO_LISTE;
  if (on(C::SIMPLE)) f |= CHP_COMBO_SIMPLE;
  if (on(C::TRI)) f |= CHP_COMBO_TRI;
  if (on(C::AUTOH)) f |= CHP_COMBO_AUTOH;
  if (on(C::MOT43)) f |= 0x4000;
  // One word drives two exclusive bits: 2 sets 0x0200, 3 sets 0x0100, other values neither.
  std::int16_t w37 = LitChamp<std::int16_t>(type, size, C::MOT37);
  if (w37 == 2) f |= 0x0200;
  if (w37 == 3) f |= 0x0100;
  if (on(C::MOT39)) f |= 0x0400;
  if (on(C::MOT0)) f |= 0x1000;
  // A drop-down list takes no edit part even when it is asked to be simple.
  if ((f & CHP_COMBO_LISTE) && (f & CHP_COMBO_SIMPLE)) f &= static_cast<std::uint16_t>(~CHP_COMBO_SIMPLE);
  // With SAISIE 0 and SIMPLE 1, both flags were set above and only CHP_COMBO_LISTE remains here.
  d->wFlags = f;
  d->cAttribut = attribute;
  d->wRaccourci = shortcut;
  d->nLignes = LitChamp<std::int16_t>(type, size, C::LIGNES);
  d->nSelection = -1;
  d->wMot30 = LitChamp<std::uint16_t>(type, size, C::MOT30);
  if (LitChamp<std::uint8_t>(type, size, C::LIE)) {
    d->bLie = 1;
    d->wLie = LitChamp<std::uint16_t>(type, size, C::MOT_LIE);
  }
  if (on(C::COULEUR)) d->cCodeCouleur = GDI_COULEUR_AUCUNE;
  // Null and empty contents both give 0.
  d->lpContenu = contents && *contents ? win::FarFromPtr(const_cast<char*>(contents)) : 0;
  vSTY_DecritCombo(caption, style, width, height, d);
}

}  // namespace kv
