// The current and next field of a window.
#include "vazovar/fen_champs.h"

#include <cstring>

#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"

namespace kv {

// Moves a window's next field, held in pDemande, and reads the current and next fields back as a
// name and an index. vFEN_ChangeChampCourant takes a window and a control, and queues focus events
// when that window is not the current one. vFEN_PlaceChampCourant works from the control's own
// window and replaces the focus event of the former next field. Both readers go through
// nFEN_IndiceChamp.
void vFEN_ChangeChampCourant(FEN_Contexte* w, FEN_Objet* o) {
  w->pDemande = o;
  // Input resumed in a table stays on its current row (unless a new row is
  // being typed), in the column named or the current one.
  if (FEN_Objet* table = pstRUN_TableDeColonne(o)) {
    TAB_Tableau* t = pstTAB_Description(table);
    if (o->bDansTableau) {
      w->dwFlags &= ~FEN_CELLULE;
      t->nColonneFocus = o->nElement;
    } else {
      t->nColonneFocus = t->nColonneCourante;
    }
    const TAB_Parcours* file = pstTAB_Parcours(table);
    if (!file || !file->nNouvelle) t->nLigneDemandee = t->nLigneCourante;
  }
  FEN_Contexte* current = pstFEN_ContexteCourantValide();
  if (w == current) {
    vEVE_FixeFocusAutreFenetre(0);
    return;
  }
  vEVE_FixeFocusAutreFenetre(1);
  if (current && (current->dwFlags & FEN_OUVERTURE) && (current->wOuverture & FEN_MODALE))
    bEVE_PosteEvenement(w, EVE_PRISE_FOCUS, current);
  // Queued in this order: the old window loses the focus, the new one takes it, then the field
  // gets it.
  if (current) bEVE_PosteEvenement(w, EVE_PERTE_FOCUS, current);
  bEVE_PosteEvenement(w, EVE_PRISE_FOCUS, w);
  bEVE_PosteEvenement(w, EVE_FOCUS, o);
}

void vFEN_PlaceChampCourant(FEN_Objet* o, std::int16_t post) {
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!w) return;
  // Cancelled before pDemande changes, since the queued event is identified by the former field's
  // handle.
  if (FEN_Objet* next = w->pDemande.get()) bEVE_AnnuleEvenement(w, EVE_FOCUS, static_cast<std::int16_t>(next->hObjet));
  w->pDemande = o;
  vFEN_MarqueFocusForce(w);
  vFEN_MarqueFocusDemande(w, 1);
  if (post) bEVE_PosteEvenement(w, EVE_FOCUS, o);
}

std::int16_t nFEN_IndiceChamp(FEN_Contexte* w, const FEN_Objet* o, std::int16_t, char* name) {
  name[0] = 0;
  if (!o || !w || o == w->pTete.get() || (o->wFlags2 & OBJ2_PSEUDO)) return -1;
  std::strncpy(name, pszCHP_Nom(o), FEN_NOM_OBJET - 1);
  // strncpy writes no terminator when the name fills the space.
  name[FEN_NOM_OBJET - 1] = 0;
  // Element 0 is reported as index 1.
  return static_cast<std::int16_t>(o->nElement + 1);
}

std::int16_t nFEN_IndiceCourant(FEN_Contexte* w, std::int16_t row, char* name) {
  return nFEN_IndiceChamp(w, w ? w->pCourant.get() : nullptr, row, name);
}

std::int16_t nFEN_IndiceSuivant(FEN_Contexte* w, std::int16_t row, char* name) {
  return nFEN_IndiceChamp(w, w ? w->pDemande.get() : nullptr, row, name);
}

}  // namespace kv
