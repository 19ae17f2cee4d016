// Window loading of the further control kinds.
#include "vazovar/chg_champs.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "win/sysmetrics.h"

namespace kv {

using chg::Lit;

// Fills a scroll bar's block from its type record in one pass: the block is cleared, the range is
// put in order before the position is taken from it, and a size of -1 is replaced in the caller's
// variables.
void vCHG_DecritAscenseur(const std::uint8_t* type, std::uint16_t size, std::uint8_t attribute,
                          std::uint16_t shortcut, std::int16_t* width, std::int16_t* height, CHP_DescAscenseur* d) {
  namespace A = chg::ascenseur;
  std::memset(d, 0, sizeof *d);
  bool vertical = Lit<std::int16_t>(type, size, A::VERTICAL) != 0;
  // Only the CHP_ASCENSEUR_IMMEDIAT bit of the record's kind byte is kept; the orientation comes
  // from its own field.
  d->cGenre = static_cast<std::uint8_t>((Lit<std::uint8_t>(type, size, A::GENRE) & CHP_ASCENSEUR_IMMEDIAT) |
                                        (vertical ? 0 : CHP_ASCENSEUR_HORIZONTAL));
  d->cAttribut = attribute;
  d->wRaccourci = shortcut;
  std::int16_t low = Lit<std::int16_t>(type, size, A::MIN), high = Lit<std::int16_t>(type, size, A::MAX);
  // A range given upside down is read the right way up.
  d->nMin = low < high ? low : high;
  d->nMax = low < high ? high : low;
  d->nPosition = d->nMin;
  d->nLigne = 1;
  std::int16_t page = Lit<std::int16_t>(type, size, A::PAGE);
  // A zero or negative page becomes 1.
  d->nPage = page > 0 ? page : 1;
  // Only the thickness is defaulted: a vertical bar's height of -1 is left as it is.
  if (vertical && *width == -1) *width = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXVSCROLL));
  if (!vertical && *height == -1) *height = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYHSCROLL));
}

}  // namespace kv
