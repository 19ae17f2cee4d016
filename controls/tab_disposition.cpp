// Table layout arithmetic: separators, header and cell heights, the rows
// shown after a vertical scroll, the horizontal range.
#include <algorithm>

#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_desc.h"
#include "win/memory.h"
#include "win/scroll.h"

namespace kv {
namespace {

constexpr std::uint8_t HAUTEUR_POLICE = 15;  // a font height of 0 in the description
constexpr std::int32_t PLAGE_MAX = 32767;
constexpr std::int16_t BARRE = 17;  // height of the horizontal scroll bar

TAB_Colonne* Colonnes(const TAB_Tableau* t) {
  // The array holds nColonnes + 1 records: the extra one, at index nColonnes, is the head of the
  // ring that links the columns in display order.
  return static_cast<TAB_Colonne*>(
      win::PtrFromFar(t->lpColonnes, static_cast<win::DWORD>(sizeof(TAB_Colonne) * (t->nColonnes + 1u))));
}

std::int16_t Separateur(const TAB_Colonne* c, std::int16_t separator) {
  return c->cFlags & TAB_COL_SEPARATEUR ? separator : 0;
}

}  // namespace

// A column without an object is hidden only by its width.
bool bTAB_ObjetCache(const TAB_Colonne* c) {
  const FEN_Objet* o = c->pObjet.get();
  return c->nLargeur <= 0 || (o && (o->cEtat & OBJ_INVISIBLE));
}

// Walks the ring twice: the first pass lays visible columns end to end from 0, the second shifts
// them by the first shown column's position and clips them to the row area. The second needs every
// position from the first.
void vTAB_CalculePositions(TAB_Tableau* t, std::int16_t separator) {
  TAB_Colonne* cols = Colonnes(t);
  if (!cols || t->nPremiereColonne < 0 || t->nPremiereColonne > t->nColonnes) return;
  TAB_Colonne* head = &cols[t->nColonnes];
  head->cFlags |= TAB_COL_HORS_VUE;
  head->nLargeur = 0;
  // nColonnes stands for "none found" until the second pass meets a visible column that is not
  // fixed.
  t->nPremiereNonFixe = t->nColonnes;
  std::int32_t x = 0;
  for (TAB_Colonne* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get()) {
    if (bTAB_ObjetCache(c)) {
      c->cFlags |= TAB_COL_HORS_VUE;
      continue;
    }
    c->cFlags = static_cast<std::uint8_t>(c->cFlags & ~TAB_COL_HORS_VUE);
    c->lPosition = x;
    x += c->nLargeur + Separateur(c, separator);
  }
  std::int32_t origin = cols[t->nPremiereColonne].lPosition;
  t->lLargeurFixes = 0;
  t->lLargeurVue = 0;
  for (TAB_Colonne* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get()) {
    if (bTAB_ObjetCache(c)) continue;
    std::int32_t left = c->lPosition - origin, right = left + c->nLargeur;
    // With an origin of 100, a column at 60 of width 40 ends at 0 and is out of view. One starting
    // exactly at nLargeurLignes stays in, with an empty rectangle.
    if (right <= 0 || left > t->nLargeurLignes) {
      c->cFlags |= TAB_COL_HORS_VUE;
      continue;
    }
    // Clamped relative to the row area, then moved to its left edge: with rcLignes.left 10, a
    // column from -30 to 50 is drawn from 10 to 60.
    auto clip = [&](std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, 0, t->nLargeurLignes) + t->rcLignes.left); };
    c->rcCellule.left = clip(left);
    c->rcCellule.right = clip(right);
    c->rcCellule.top = static_cast<std::int16_t>(t->rcLignes.top + 1);
    c->rcCellule.bottom = static_cast<std::int16_t>(c->rcCellule.top + t->nPas - 1);
    if (FEN_Objet* o = c->pObjet.get()) {
      o->nX = c->rcCellule.left;
      o->nY = c->rcCellule.top;
      o->nLargeur = static_cast<std::int16_t>(c->rcCellule.right - c->rcCellule.left);
    }
    if (c->cFlags & TAB_COL_FIXE) {
      // The sums take full widths, not clipped ones, and only of columns still in view.
      t->lLargeurFixes += c->nLargeur + Separateur(c, separator);
    } else {
      t->lLargeurVue += c->nLargeur + Separateur(c, separator);
      if (t->nPremiereNonFixe == t->nColonnes) t->nPremiereNonFixe = static_cast<std::int16_t>(c - cols);
    }
  }
}

// Returns the column made current, or -1 without columns. The row heights must already be set, as
// vTAB_HauteurEntete does, because the page size and selector rectangle derive from them.
std::int16_t nTAB_DisposeColonnes(TAB_Tableau* t, std::int16_t separator) {
  TAB_Colonne* cols = Colonnes(t);
  if (!cols || t->nColonnes <= 0) return -1;
  t->wFlags = static_cast<std::uint16_t>(t->wFlags & ~(TAB_DEBORDE | TAB_VERTICAL));
  if (!(t->wFlags & TAB_SANS_VERTICAL)) t->wFlags |= TAB_VERTICAL;
  cols[t->nColonnes - 1].cFlags |= TAB_COL_SEPARATEUR;
  std::int16_t current = -1, visible = 0;
  std::int32_t x = 0;
  for (std::int16_t i = 0; i < t->nColonnes; ++i) {
    TAB_Colonne* c = &cols[i];
    if (bTAB_ObjetCache(c)) continue;
    const FEN_Objet* o = c->pObjet.get();
    // The first visible column whose object lacks OBJ_AFFICHAGE becomes current; a column without
    // an object qualifies too. Column 0 is the fallback.
    if (current < 0 && !(o && (o->cEtat & OBJ_AFFICHAGE))) current = i;
    ++visible;
    // Tested before the separator is added, so a last separator alone does not overflow: in 200
    // pixels, widths 100 and 99 with a separator of 1 end at exactly 200.
    if (x + c->nLargeur > t->nLargeurLignes) t->wFlags |= TAB_DEBORDE;
    x += c->nLargeur + Separateur(c, separator);
  }
  t->cMaxHorizontal = static_cast<std::uint8_t>(std::max<std::int16_t>(visible - 1, 0));
  if (t->wFlags & TAB_DEBORDE) {
    // Reduced in place, so both values must describe the full area on entry; the page size below
    // depends on the reduced height.
    t->nHauteurLignes = static_cast<std::int16_t>(t->nHauteurLignes - BARRE);
    t->rcLignes.bottom = static_cast<std::int16_t>(t->rcLignes.bottom - BARRE);
  }
  t->nLignesPage = t->cPasLigne ? static_cast<std::int16_t>(t->nHauteurLignes / t->cPasLigne) : 0;
  if (current < 0) current = 0;
  t->nColonneCourante = current;
  t->nColonneFocus = current;
  vTAB_AnneauInitial(t, separator);
  t->rcSelecteurs.left = static_cast<std::int16_t>(t->rcLignes.left - t->cHauteurEntete);
  t->rcSelecteurs.top = t->rcLignes.top;
  t->rcSelecteurs.right = t->rcLignes.left;
  // The last row adds a full cell height, not a step: 7 rows with a step of 16 and cells of 17
  // give 6 * 16 + 17 = 113.
  t->rcSelecteurs.bottom =
      static_cast<std::int16_t>(t->rcLignes.top + (t->nLignesPage - 1) * t->nPas + t->cHauteurCellule);
  return current;
}

std::int16_t nTAB_LargeurSeparateur(const TAB_Tableau* t, std::int16_t reliefUnit) {
  std::int16_t w = 1;
  if (t->cModeSeparateur == 2) w = t->cLargeurSeparateur;
  if (t->cModeSeparateur == 3) w = static_cast<std::int16_t>(2 * reliefUnit);
  return std::max<std::int16_t>(w, 1);
}

bool bTAB_EnteteRelief(const TAB_Tableau* t) { return t->nStyle == 4 || (t->wFlags & TAB_RELIEF); }

// A font height of 15 gives a row step of 16 and cells of 17, so neighbouring cells share one
// pixel line.
void vTAB_HauteurEntete(TAB_Tableau* t) {
  if (!t->cHauteurPolice) t->cHauteurPolice = HAUTEUR_POLICE;
  t->cPasLigne = static_cast<std::uint8_t>(t->cHauteurPolice + 1);
  t->cHauteurCellule = static_cast<std::uint8_t>(t->cHauteurPolice + 2);
  t->nPas = static_cast<std::int16_t>(t->cHauteurCellule - 1);
  if (t->wFlags & TAB_SANS_ENTETE)
    t->cHauteurEntete = !bTAB_EnteteRelief(t) && t->nStyle != 2 ? 2 : 1;
  else
    t->cHauteurEntete = static_cast<std::uint8_t>(t->cHauteurPolice + 2);
}

std::int16_t nTAB_PremiereLigneApres(const TAB_Tableau* t, std::uint16_t code, std::int16_t position) {
  std::int32_t n = t->nLignesPage, first = t->nPremiereLigne;
  // The last first row that still fills the page: 100 rows with 7 shown give 93, and a table
  // shorter than its page gives 0.
  std::int32_t last = std::max<std::int32_t>(0, t->nLignes - n);
  switch (code) {
    case win::SB_LINEUP: --first; break;
    case win::SB_LINEDOWN: ++first; break;
    case win::SB_PAGEUP: first -= n; break;
    case win::SB_PAGEDOWN: first += n; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: first = position; break;
    case win::SB_TOP: first = 0; break;
    case win::SB_BOTTOM: first = last; break;
    default: break;
  }
  // Computed in 32 bits, so a page step is clamped before it is narrowed; an unknown code keeps
  // the current row, clamped too.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(first, 0, last));
}

void vTAB_PlageHorizontale(std::int32_t total, std::int32_t view, std::int32_t offset, std::int16_t* range,
                           std::int16_t* position) {
  std::int32_t r = std::max<std::int32_t>(0, total - std::max<std::int32_t>(view, 0));
  std::int32_t p = std::clamp<std::int32_t>(offset, 0, r);
  // Scroll bars take 16-bit values, so longer ranges are scaled: a range of 99600 becomes 32767
  // and offset 49800 becomes 16383. The product needs 64 bits, as 99600 * 32767 exceeds 32.
  if (r > PLAGE_MAX) {
    p = static_cast<std::int32_t>(static_cast<std::int64_t>(p) * PLAGE_MAX / r);
    r = PLAGE_MAX;
  }
  *range = static_cast<std::int16_t>(r);
  *position = static_cast<std::int16_t>(p);
}

}  // namespace kv
