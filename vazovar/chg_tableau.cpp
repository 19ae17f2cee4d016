// Window loading of tables.
#include "vazovar/chg_tableau.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "win/syscolor.h"

namespace kv {
namespace {

using chg::LitChamp;
constexpr std::uint8_t STYLE_MAX = 4;

}  // namespace

void vCHG_DecritTableau(const std::uint8_t* type, std::uint16_t size, win::FARPTR caption, std::uint16_t shortcut,
                        TAB_Tableau* d) {
  namespace T = chg::tableau;
  std::memset(d, 0, sizeof *d);
  // The file table's bit is the window opening's, from the table's link.
  d->wFlags = static_cast<std::uint16_t>(LitChamp<std::uint16_t>(type, size, T::FLAGS) & ~TAB_FICHIER);
  d->cHauteurPolice = LitChamp<std::uint8_t>(type, size, T::POLICE);
  d->cModeSeparateur = LitChamp<std::uint8_t>(type, size, T::SEPARATEUR);
  d->cLargeurSeparateur = LitChamp<std::uint8_t>(type, size, T::LARGEUR_SEPARATEUR);
  std::int16_t style = LitChamp<std::int16_t>(type, size, T::STYLE);
  d->nStyle = style >= 0 && style <= STYLE_MAX ? style : 0;
  d->cOptionsEditeur = LitChamp<std::uint8_t>(type, size, T::EDITEUR);
  d->cEtatInitial = LitChamp<std::uint8_t>(type, size, T::ETAT);
  d->wRaccourci = shortcut;
  d->lpLibelle = caption;
  // Selected rows take the system's highlight.
  d->stFondSelection.cCode = win::COLOR_HIGHLIGHT + 1;
  d->stFondSelection.cPresent = 1;
  d->stTexteSelection.cCode = win::COLOR_HIGHLIGHTTEXT + 1;
  d->stGrille.cCode = win::COLOR_WINDOWFRAME + 1;
}

}  // namespace kv
