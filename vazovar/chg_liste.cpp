// Window loading of lists.
#include "vazovar/chg_liste.h"

#include <cstring>

#include "vazovar/chg_format.h"
#include "vazovar/sty.h"

namespace kv {
namespace {

// Reads a list's type record into a zeroed block, turning its words into counts and flag bits,
// then passes block and size to the style layer; Mot gives zero past the record's end, so a short
// record falls back to one column and zero rows.
std::int16_t Mot(const std::uint8_t* p, std::uint16_t size, std::uint16_t at) {
  std::int16_t v = 0;
  if (p && at + 2u <= size) std::memcpy(&v, p + at, 2);
  return v;
}

}  // namespace

void vCHG_DecritListe(const std::uint8_t* type, std::uint16_t size, const char* caption, std::uint16_t style,
                      std::uint8_t attribute, std::uint16_t shortcut, std::int16_t* width, std::int16_t* height,
                      CHP_DescListe* d) {
  namespace L = chg::liste;
  std::memset(d, 0, sizeof *d);
  d->cAttribut = attribute;
  d->wRaccourci = shortcut;
  std::int16_t columns = Mot(type, size, L::COLONNES);
  d->nColonnes = columns > 1 ? columns : std::int16_t{1};
  std::int16_t rows = Mot(type, size, L::LIGNES);
  d->nLignes = rows > 0 ? rows : std::int16_t{0};
  std::uint8_t flags = 0;
  if (Mot(type, size, L::TRI)) flags |= CHP_LISTE_TRI;
  // The raw column count decides: 3 gives a horizontal bar, 0 or 1 a vertical one.
  if (Mot(type, size, L::ASCENSEUR)) flags |= columns > 1 ? CHP_LISTE_HSCROLL : CHP_LISTE_VSCROLL;
  // Only a selection word of exactly 1 with MULTIPLE clear gives single selection, so a record too
  // short to hold either is multiple.
  if (Mot(type, size, L::SELECTION) != 1 || Mot(type, size, L::MULTIPLE)) flags |= CHP_LISTE_MULTIPLE;
  d->cFlags = flags;
  if (chg::LitChamp<std::uint8_t>(type, size, L::LIE)) {
    d->bLie = 1;
    d->wLie = static_cast<std::uint16_t>(Mot(type, size, L::MOT_LIE));
  }
  vSTY_DecritListe(caption, style, width, height, d);
}

}  // namespace kv
