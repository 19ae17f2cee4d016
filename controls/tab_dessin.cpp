// Colours of table cells.
#include "controls/tab_dessin.h"

#include "controls/lst_couleur.h"
#include "win/memory.h"
#include "win/syscolor.h"

namespace kv {
namespace {

constexpr std::uint8_t COUL_FOND_FAIT = 0x01;   // GDI_Couleurs: the background is set
constexpr std::uint8_t COUL_TEXTE_FAIT = 0x02;  // the text colour is set

// The row's record of the row-colour array for a period, null without one.
const GDI_Couleurs* CouleurLigne(const TAB_Tableau* t, std::int16_t row, std::int16_t period) {
  // A period below 1 means no row colouring and must stop here, since it is the divisor of the
  // modulo below.
  if (!t->lpCouleursLignes || period < 1 || t->nLignesPage < 1) return nullptr;
  auto* records = static_cast<const GDI_Couleurs*>(
      win::PtrFromFar(t->lpCouleursLignes, static_cast<win::DWORD>(sizeof(GDI_Couleurs) * t->nLignesPage)));
  if (!records) return nullptr;
  // Negative rows count as row 0. With a period of 3, row 7 takes record 1; a remainder at or past
  // nLignesPage lies outside the array and gives null.
  std::int16_t r = static_cast<std::int16_t>((row < 0 ? 0 : row) % period);
  return r < t->nLignesPage ? &records[r] : nullptr;
}

}  // namespace

TAB_CouleursCellule stTAB_CouleursCellule(const TAB_Tableau* t, bool highlighted, std::int16_t row,
                                          const LST_StockElements* store, LST_RefElement ref, std::int16_t columnNumber,
                                          const GDI_Couleurs* column) {
  // Both selection colours are taken together, ahead of any other rule. Without cPresent a
  // highlighted cell is coloured like the others.
  if (highlighted && t->stFondSelection.cPresent)
    return {lDES_CouleurSys2(&t->stFondSelection), lDES_CouleurSys(&t->stTexteSelection)};
  bool fond = false, texte = false;
  TAB_CouleursCellule out{win::GetSysColor(win::COLOR_WINDOW), win::GetSysColor(win::COLOR_WINDOWTEXT)};
  LST_Couleur e{};
  if (store && bLST_AttributColonne(store, ref, columnNumber, &e)) {
    // The assignments inside the conditions are intended: fond and texte record that a colour is
    // decided, so each later rule fills only the one still open.
    if ((fond = e.cFlags & LST_COUL_FOND)) out.dwFond = dwLST_CouleurDessin(e.dwFond, true);
    if ((texte = e.cFlags & LST_COUL_TEXTE)) out.dwTexte = dwLST_CouleurDessin(e.dwTexte, false);
  }
  if (column) {
    if (!fond && (fond = column->cFlags & COUL_FOND_FAIT)) out.dwFond = column->dwFond;
    if (!texte && (texte = column->cFlags & COUL_TEXTE_FAIT)) out.dwTexte = column->dwTexte;
  }
  // Background and text have separate periods, so they can alternate differently; a null record
  // leaves the window colour preset in out.
  if (!fond)
    if (const GDI_Couleurs* r = CouleurLigne(t, row, t->nPeriodeFond)) out.dwFond = lDES_CouleurSys2(&r->stFond);
  if (!texte)
    if (const GDI_Couleurs* r = CouleurLigne(t, row, t->nPeriodeTexte)) out.dwTexte = lDES_CouleurSys(&r->stTexte);
  return out;
}

}  // namespace kv
