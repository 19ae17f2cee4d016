// Colours given to whole controls by code.
#include "vazovar/fen_couleurs.h"

#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_selecteur.h"
#include "controls/lst_couleur.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/paint.h"
#include "win/syscolor.h"

namespace kv {
namespace {

// The style's own colours: the window text, the button face.
constexpr std::uint8_t CODE_TEXTE_STYLE = win::COLOR_WINDOWTEXT + 1;
constexpr std::uint8_t CODE_FOND_STYLE = win::COLOR_BTNFACE + 1;

GDI_Couleur EntreeTexte(const FEN_Objet* o, std::int32_t c) {
  if (c == GDI_COUL_D) return o->stTexteInitial;
  // A text has no transparent colour: -1 is the style's own, as -2.
  if (c == GDI_COUL_SYSTEME || c == GDI_COUL_TRANSPARENT) return GDI_Couleur{0, CODE_TEXTE_STYLE};
  return GDI_Couleur{static_cast<std::uint32_t>(c), 0};
}

GDI_Fond EntreeFond(const FEN_Objet* o, std::int32_t c) {
  if (c == GDI_COUL_D) return o->stFondInitial;
  if (c == GDI_COUL_TRANSPARENT) return GDI_Fond{0, 0, 0};
  if (c == GDI_COUL_SYSTEME) return GDI_Fond{0, CODE_FOND_STYLE, 1};
  return GDI_Fond{static_cast<std::uint32_t>(c), 0, 1};
}

// The text cell of a control's description, null for a type without one.
GDI_Couleur* TexteDescription(const FEN_Objet* o) {
  switch (o->nType) {
    case O_LIBELLE: return &pCHP_Description<CHP_DescLibelle>(o)->stCouleurs.stTexte;
    case O_SAISIE: return &pCHP_Description<CHP_DescSaisie>(o)->stCouleurs[0].stTexte;
    case O_BOUTON: return &pCHP_Description<CHP_DescBouton>(o)->stCouleurs.stTexte;
    case O_LISTE: return &pCHP_Description<CHP_DescListe>(o)->stCouleurs[0].stTexte;
    case O_COMBO: return &pCHP_Description<CHP_DescCombo>(o)->stCouleurs[0].stTexte;
    case O_MULTISELECT: return &pCHP_Description<CHP_DescSelecteur>(o)->stCouleurs.stTexte;
    default: return nullptr;
  }
}

// Every column of a table, or the column itself.
template <class F>
void ChaqueColonne(FEN_Objet* o, F f) {
  if (o->bDansTableau) {
    f(o);
    return;
  }
  const TAB_Tableau* t = pstTAB_Description(o);
  for (std::int16_t n = 0; t && n < t->nColonnes; ++n)
    if (const TAB_Colonne* c = pTAB_Colonne(t, n))
      if (FEN_Objet* column = c->pObjet.get()) f(column);
}

// A selection cell from parsed codes: a background "T" takes the cell out
// of use; "S" is the system's selection colour. A text given to a cell out
// of use brings the system's background with it.
void CelluleSelection(const LST_Couleur& e, GDI_Fond* back, GDI_Couleur* text) {
  if (e.cFlags & LST_COUL_FOND) {
    if (e.dwFond == LST_COULEUR_T) *back = GDI_Fond{0, 0, 0};
    else if (e.dwFond == LST_COULEUR_S) *back = GDI_Fond{0, win::COLOR_HIGHLIGHT + 1, 1};
    else *back = GDI_Fond{e.dwFond, 0, 1};
  }
  if (e.cFlags & LST_COUL_TEXTE) {
    if (e.dwTexte == LST_COULEUR_T) *text = GDI_Couleur{0, win::COLOR_WINDOWTEXT + 1};
    else if (e.dwTexte == LST_COULEUR_S) *text = GDI_Couleur{0, win::COLOR_HIGHLIGHTTEXT + 1};
    else *text = GDI_Couleur{e.dwTexte, 0};
    if (!back->cPresent && !(e.cFlags & LST_COUL_FOND)) *back = GDI_Fond{0, win::COLOR_HIGHLIGHT + 1, 1};
  }
}

// A selection pair of a packed description, changed by value.
template <class F>
void ChangePaire(GDI_Fond* backCell, GDI_Couleur* textCell, F f) {
  GDI_Fond back = *backCell;
  GDI_Couleur text = *textCell;
  f(&back, &text);
  *backCell = back;
  *textCell = text;
}

}  // namespace

std::int16_t bRUN_FixeCouleurs(FEN_Objet* o, std::int32_t colour) {
  if (!o) return 0;
  if (o->nType == O_TABLEAU || o->bDansTableau) {
    ChaqueColonne(o, [&](FEN_Objet* column) {
      GDI_Couleur text = EntreeTexte(column, colour);
      nGDI_FixeCouleurs(&column->stCouleurs, nullptr, &text);
    });
  } else if (GDI_Couleur* cell = TexteDescription(o)) {
    GDI_Couleur text = EntreeTexte(o, colour);
    *cell = text;
    nGDI_FixeCouleurs(&o->stCouleurs, nullptr, &text);
  } else if (o->nType == O_ASCENSEUR || o->nType == O_IMAGE || o->nType == O_BOUTONIMAGE) {
    GDI_Fond back = EntreeFond(o, colour);
    if (o->nType != O_ASCENSEUR) pCHP_Description<CHP_DescImage>(o)->stCouleurs.stFond = back;
    nGDI_FixeCouleurs(&o->stCouleurs, &back, nullptr);
  } else {
    return 0;
  }
  vRUN_ReafficheCouleurs(o);
  return 1;
}

std::int16_t bRUN_CouleursSelection(FEN_Objet* o, const char* codes) {
  if (!o) return 0;
  LST_Couleur e{};
  if (!bLST_ParseCouleurs(*codes ? codes : "\x1B" "FS\x1B" "TS", &e)) return 0;
  auto set = [&](GDI_Fond* back, GDI_Couleur* text) { CelluleSelection(e, back, text); };
  FEN_Objet* table = o->nType == O_TABLEAU || o->bDansTableau ? pstTAB_TableDe(o) : nullptr;
  if (TAB_Tableau* t = table ? pstTAB_Description(table) : nullptr) {
    ChangePaire(&t->stFondSelection, &t->stTexteSelection, set);
    if (t->nLigneCourante >= 0) vTAB_RedessineLigne(table, t->nLigneCourante);
    return 1;
  }
  if (o->nType == O_LISTE) {
    auto* d = pCHP_Description<CHP_DescListe>(o);
    ChangePaire(&d->stCouleurs[1].stFond, &d->stCouleurs[1].stTexte, set);
  } else if (o->nType == O_COMBO) {
    auto* d = pCHP_Description<CHP_DescCombo>(o);
    ChangePaire(&d->stCouleurs[1].stFond, &d->stCouleurs[1].stTexte, set);
  } else {
    return 0;
  }
  vRUN_ReafficheCouleurs(o);
  return 1;
}

}  // namespace kv
