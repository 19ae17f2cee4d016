// The built-in table looks.
#include "controls/tab_style.h"

#include <algorithm>
#include <cstring>

#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "win/memory.h"
#include "win/syscolor.h"

namespace kv {
namespace {

// "MS Sans Serif" at 8 points, bold or light.
GDI_Police Police(std::int16_t weight) {
  GDI_Police f{};
  f.nHauteur = -11;
  f.nGraisse = weight;
  std::strcpy(f.szNom, "MS Sans Serif");
  f.cFamille = 34;
  return f;
}

// What every preset starts from: the system's highlight for the selected
// row, grid lines in the window-frame colour, solid one-pixel separators;
// a frame of a one-pixel sunken edge, relief separators in the button
// colours.
TAB_Tableau Modele() {
  TAB_Tableau t{};
  // System colours are stored as index plus one, here and in the other colour fields, so a bare
  // index must not be written.
  t.stFondSelection = GDI_Fond{0, win::COLOR_HIGHLIGHT + 1, 1};
  t.stTexteSelection = GDI_Couleur{0, win::COLOR_HIGHLIGHTTEXT + 1};
  t.stGrille = GDI_Couleur{0, win::COLOR_WINDOWFRAME + 1};
  t.cModeSeparateur = 2;
  t.cLargeurSeparateur = 1;
  return t;
}
TAB_Aspect AspectModele() {
  TAB_Aspect a{};
  a.stMarges = {1, 1, 1, 1};
  a.nBord = 1;
  a.nTrait = 0;
  a.stOmbre = GDI_Couleur{0, win::COLOR_BTNSHADOW + 1};
  a.stClair = GDI_Couleur{0, win::COLOR_BTNHIGHLIGHT + 1};
  return a;
}

// Per preset: bold fonts, the caption height (0: the light font's line
// height), the aspect's margin and the header's inset, the separator (mode
// 0: the template's), the aspect's frame (-1: the template's), font height
// (0: the template's), how far the header moves down.
struct Preset {
  bool gras;
  std::int16_t h, l, m;
  std::uint8_t mode, largeur;
  std::int16_t sansCadre, bord;
  std::uint8_t police;
  std::int16_t descente;
};
// The row number is the style number, and a missing row would still compile, as zeros. The neutral
// value is -1 for sansCadre and bord because 0 is a real setting there.
constexpr Preset kPresets[TAB_STYLE_MAX + 1] = {
    {true, 18, 3, 5, 3, 4, -1, 2, 0, 0},
    {true, 15, 3, 5, 3, 2, 0, -1, 0, 4},
    {false, 0, 0, 0, 0, 0, 1, 0, 14, 0},
    {false, 0, 3, 5, 0, 0, 0, -1, 14, 0},
    {false, 0, 0, 0, 0, 0, 1, 0, 14, 0},
};

}  // namespace

void vTAB_StyleTableau(TAB_Tableau* d, TAB_Style* s, std::int16_t* width, bool caption, std::int16_t number) {
  if (number < 0 || number > TAB_STYLE_MAX) number = 0;
  const Preset& p = kPresets[number];
  *d = Modele();
  s->stAspect = AspectModele();
  *width = std::max(*width, TAB_LARGEUR_STYLE_MIN);
  // This must follow the template assignments, which overwrite the whole description, flag word
  // included. The pointers set below lead into *s, so moving that block later would leave them
  // behind.
  d->nStyle = number;
  d->lpAspect = win::FarFromPtr(&s->stAspect);
  GDI_Police font = Police(p.gras ? 700 : 300);
  s->stPoliceLibelle = s->stPoliceEntete = s->stPoliceCellule = font;
  d->lpPoliceLibelle = win::FarFromPtr(&s->stPoliceLibelle);
  d->lpPoliceEntete = win::FarFromPtr(&s->stPoliceEntete);
  d->lpPoliceCellule = win::FarFromPtr(&s->stPoliceCellule);
  std::int16_t h = p.h ? p.h : nGDI_HauteurLigne(&font);
  if (p.mode) {
    d->cModeSeparateur = p.mode;
    d->cLargeurSeparateur = p.largeur;
  }
  if (p.sansCadre >= 0) s->stAspect.cSansCadre = static_cast<std::uint8_t>(p.sansCadre);
  // One value sets both widths: style 0 gets 2 and 2, styles 2 and 4 get 0 and 0, and styles 1 and
  // 3 keep the template's 1 and 0.
  if (p.bord >= 0) s->stAspect.nBord = s->stAspect.nTrait = p.bord;
  if (p.police) d->cHauteurPolice = p.police;
  // This has to come before the margins are chosen, since they depend on the caption.
  if (number == 4) caption = false;
  d->nHauteurLibelle = h;
  const std::int16_t w = *width, l = p.l, m = p.m;
  if (caption) {
    // With h = 18 the rows start 42 pixels down and the caption record runs from 17 to 35. Without
    // a caption the same h gives 23, and a record from 0 to 18.
    s->stAspect.stMarges = {l, static_cast<std::int16_t>(2 * h + 6), l, l};
    d->stLibelle = {m, static_cast<std::int16_t>(h - 1), m, static_cast<std::int16_t>(2 * h - 1)};
  } else {
    s->stAspect.stMarges = {l, static_cast<std::int16_t>(h + 5), l, l};
    d->stLibelle = {m, 0, m, h};
  }
  d->stEntete = {m, 3, m, static_cast<std::int16_t>(w - 3 - h)};
  d->stLibelle.nHaut = static_cast<std::int16_t>(d->stLibelle.nHaut + p.descente);
  d->stLibelle.nBas = static_cast<std::int16_t>(d->stLibelle.nBas + p.descente);
  if (number == 4) d->wFlags |= TAB_RELIEF;
}

const TAB_Aspect* pstTAB_Aspect(const TAB_Tableau* t) {
  return static_cast<const TAB_Aspect*>(win::PtrFromFar(t->lpAspect, sizeof(TAB_Aspect)));
}

std::int16_t nTAB_HautEntete(const TAB_Tableau* t) { return pstTAB_Aspect(t) ? t->stLibelle.nHaut : std::int16_t{1}; }

std::int16_t nTAB_BasEntete(const TAB_Tableau* t) {
  if (!pstTAB_Aspect(t) || bTAB_EnteteRelief(t)) return static_cast<std::int16_t>(t->rcLignes.top - 1);
  // The cap keeps the header off the rows: a record bottom of 33 with rows starting at 30 gives
  // 29.
  return std::min<std::int16_t>(t->stLibelle.nBas, static_cast<std::int16_t>(t->rcLignes.top - 1));
}

std::int16_t nTAB_RognureStyle(const TAB_Tableau* t, std::int16_t separator) {
  if (t->nStyle < 2 || t->nStyle > TAB_STYLE_MAX) return 0;
  bool fits = true, hidden = false, passes = false;
  std::int32_t x = 0;
  for (std::int16_t i = 0; i < t->nColonnes; ++i) {
    const TAB_Colonne* c = pTAB_Colonne(t, i);
    const FEN_Objet* object = c->pObjet.get();
    std::int16_t width = object ? object->nLargeur : c->nLargeur;
    // A hidden column takes no room, so x stays put. The test asks whether it would have crossed
    // the right edge at this place, which makes the column order matter.
    if (bTAB_ObjetCache(c)) {
      hidden = true;
      passes = passes || x + width > t->nLargeurLignes;
      continue;
    }
    // The separator after a column is added only once its edge is tested. In a 100-pixel row area,
    // widths 60 and 39 with a 1-pixel separator still fit, as the second column ends at 61 + 39 =
    // 100.
    fits = fits && x + c->nLargeur <= t->nLargeurLignes;
    x += c->nLargeur + ((c->cFlags & TAB_COL_SEPARATEUR) ? separator : 0);
  }
  if (t->nStyle == 3) return fits && passes ? 1 : 0;
  const TAB_Aspect* a = pstTAB_Aspect(t);
  std::int16_t bottom = a ? a->stMarges.nBas : std::int16_t{0};
  return static_cast<std::int16_t>(bottom + (hidden && fits ? 1 : 0));
}

}  // namespace kv
