// Window loading of selectors and check boxes.
#include "vazovar/chg_selecteur.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "vazovar/sty_selecteur.h"

namespace kv {

void vCHG_DecritSelecteur(const std::uint8_t* type, std::uint16_t size, bool checkBoxes, const char* caption,
                          const char* labels, std::uint16_t style, std::uint8_t attribute, std::uint16_t shortcut,
                          std::int16_t* width, std::int16_t* height, CHP_DescSelecteur* d) {
  std::memset(d, 0, sizeof *d);
  d->byType = checkBoxes ? CHP_INTERRUPTEURS : CHP_OPTIONS_RADIO;
  d->cAttribut = attribute;
  d->wRaccourci = shortcut;
  std::int16_t columns = 0;
  if (type && chg::selecteur::COLONNES + sizeof columns <= size)
    std::memcpy(&columns, type + chg::selecteur::COLONNES, sizeof columns);
  d->nColonnes = columns > 0 ? columns : std::int16_t{1};
  d->lpOptions = labels ? win::FarFromPtr(labels) : 0;
  d->nChoix = d->nAppuye = -1;
  vSTY_DecritOptions(caption, style, width, height, d);
}

}  // namespace kv
