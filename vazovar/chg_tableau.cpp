// Window loading of tables.
#include "vazovar/chg_tableau.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "win/memory.h"
#include "win/syscolor.h"

namespace kv {
namespace {

using chg::LitChamp;

}  // namespace

bool bCHG_TableauPredefini(const std::uint8_t* type, std::uint16_t size) {
  return LitChamp<std::uint8_t>(type, size, chg::tableau::PREDEFINI) != 0;
}

void vCHG_DecritTableau(const std::uint8_t* type, std::uint16_t size, win::FARPTR caption, std::uint16_t shortcut,
                        TAB_Style* look, std::int16_t* width, TAB_Tableau* d) {
  namespace T = chg::tableau;
  std::memset(d, 0, sizeof *d);
  std::int16_t style = LitChamp<std::int16_t>(type, size, T::STYLE);
  style = style >= 0 && style <= TAB_STYLE_MAX ? style : std::int16_t{0};
  const char* text = static_cast<const char*>(win::PtrFromFar(caption));
  if (look) {
    bool titled = text && text[std::strspn(text, " ")];
    vTAB_StyleTableau(d, look, width, titled, style);
  } else {
    d->cHauteurPolice = LitChamp<std::uint8_t>(type, size, T::POLICE);
    d->cModeSeparateur = LitChamp<std::uint8_t>(type, size, T::SEPARATEUR);
    d->cLargeurSeparateur = LitChamp<std::uint8_t>(type, size, T::LARGEUR_SEPARATEUR);
    d->nStyle = style;
    // Selected rows take the system's highlight.
    d->stFondSelection.cCode = win::COLOR_HIGHLIGHT + 1;
    d->stFondSelection.cPresent = 1;
    d->stTexteSelection.cCode = win::COLOR_HIGHLIGHTTEXT + 1;
    d->stGrille.cCode = win::COLOR_WINDOWFRAME + 1;
  }
  // The file table's bit is the window opening's, from the table's link;
  // style 4 keeps its 3-D header.
  d->wFlags = static_cast<std::uint16_t>((d->wFlags & TAB_RELIEF) |
                                         (LitChamp<std::uint16_t>(type, size, T::FLAGS) & ~TAB_FICHIER));
  d->cOptionsEditeur = LitChamp<std::uint8_t>(type, size, T::EDITEUR);
  d->cEtatInitial = LitChamp<std::uint8_t>(type, size, T::ETAT);
  d->wRaccourci = shortcut;
  d->lpLibelle = caption;
}

}  // namespace kv
