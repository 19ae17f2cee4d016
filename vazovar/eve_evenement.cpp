// The runtime event step: what each event kind does.
#include "vazovar/eve_evenement.h"

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_menuedition.h"
#include "controls/chp_objet.h"
#include "controls/chp_selecteur.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msg.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_etape.h"
#include "win/scroll.h"

namespace kv {
namespace {

#pragma pack(push, 1)
// Turns one event taken from the queue into the work it calls for: a focus move, an object's or
// window's code, a scroll, a field operation or a close. nEVE_PrepareEvenement copies the event
// and two window flags into a new step; when the step runs, nEVE_TraiteEvenement reads them back
// and hands them to Traite, which picks the handler by kind. Handlers steer the focus machine
// through the window's pDemande and pAlterne, set before it is launched. Results follow one
// convention: 3 ends the event with nothing more to do, 2 means a further step was prepared, 1
// goes back to the host.
struct ParamsEvenement {
  EVE_Evenement stEvenement;
  std::int16_t bHote;       // the window's open flag 0x20
  std::int16_t bBouclePropre;  // and 0x40
};
#pragma pack(pop)
static_assert(sizeof(ParamsEvenement) == 16);

// Kinds 1 and 3: the object's linked button is validated or clicked.
std::int16_t Bouton(FEN_Contexte* w, FEN_Objet* o, bool second) {
  FEN_Objet* button = o ? (second ? o->pLien2.get() : o->pLien1.get()) : nullptr;
  if (!button || button->nType != O_BOUTON || (button->cEtat & (OBJ_GRISE | OBJ_INACTIF))) return 3;
  // An invisible button gets no focus move, so its click code is prepared directly; with no code
  // (0) the event just ends.
  if (button->cEtat & OBJ_INVISIBLE) {
    std::int16_t r = nEVE_ChoisitTraitement(button, EVE_CLIC);
    return r ? r : 3;
  }
  // Both are set because phase 8 of the focus machine prefers pAlterne to pDemande: a stale
  // pAlterne would win over this button.
  w->pDemande = w->pAlterne = button;
  return nEVE_LanceFocus(w, EVE_FOCUS_VALIDATION);
}

// A column asked for becomes its table's column to go to.
void ColonneDemandee(FEN_Objet* o) {
  FEN_Objet* table = o && o->bDansTableau ? pstTAB_TableDe(o) : nullptr;
  // When the focus enters a table from outside, the machine replaces the requested column by the
  // table itself, then finds the column again through nColonneFocus. Without this the move would
  // lose the column asked for.
  if (table) pstTAB_Description(table)->nColonneFocus = o->nElement;
}

// Kinds 12 and 13: the table scrolled one row down or up; a file table's
// by its browse machine, as its bar's arrows move it.
std::int16_t Ligne(FEN_Objet* o, bool next) {
  FEN_Objet* table = pstTAB_TableDe(o);
  if (!table) return 3;
  if (bTAB_EstFichier(table)) {
    vTAB_Defilement(table, true, next ? win::SB_LINEDOWN : win::SB_LINEUP, 0);
    return 3;
  }
  // Only the view scrolls; the requested and current rows stay as they are. With first row 4, next
  // asks for 5 and previous for 3.
  std::int16_t first = pstTAB_Description(table)->nPremiereLigne;
  vTAB_DefileVers(table, static_cast<std::int16_t>(next ? first + 1 : first - 1));
  return 3;
}

// Kind 22: a column of a file table is validated through its browse (the
// row it asks for fetched first).
std::int16_t Validation(FEN_Contexte* w, FEN_Objet* o) {
  if (o) w->pDemande = w->pAlterne = o;
  ColonneDemandee(o);
  FEN_Objet* table = o && o->bDansTableau ? pstTAB_TableDe(o) : nullptr;
  if (table && bTAB_EstFichier(table)) {
    // A row key's own move (next row, page) rides with the validation.
    TAB_Parcours* file = pstTAB_Parcours(table);
    std::int16_t request = file && file->nRequeteTouche ? file->nRequeteTouche : std::int16_t{TAB_VA_LIGNE};
    // Cleared once taken, so that a later validation does not repeat the key's move.
    if (file) file->nRequeteTouche = 0;
    // nEVE_LanceFocus would pass -1 as the browse request; here it must reach phase 6, which
    // changes the row.
    return nEVE_PrepareFocus(w, EVE_FOCUS_VALIDATION, request, pstTAB_Description(table)->nLigneDemandee);
  }
  return nEVE_LanceFocus(w, EVE_FOCUS_VALIDATION);
}

// Kind 9: the cancel button's click, the host's "ESC", or the close.
std::int16_t Fermeture(FEN_Contexte* w, const ParamsEvenement& p) {
  bool closing = bFEN_FermetureEnCours(w);
  // With a close already under way, the cancel button and the host are both passed over, so that
  // the close itself goes ahead.
  if (!bINS_ModeTest() && !bCHP_ErreurSignalee() && !closing) {
    FEN_Objet* head = w->pTete.get();
    // The tab list is a ring: the walk starts after the head and stops on coming back to it.
    for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get()) {
      if (o->nType != O_BOUTON || !bCHP_PeutPrendreFocus(o)) continue;
      if (pCHP_Description<CHP_DescBouton>(o)->cGenre != CHP_BOUTON_ANNULATION) continue;
      vFEN_AfficheAideChamp(o);
      // Only the first cancel button counts; without code it runs nothing.
      bool code = o->nCodes[CHG_CLI] > 0 || (o->wFlags2 & OBJ2_CLIC_HOTE);
      std::int16_t r = code ? nEVE_ChoisitTraitement(o, EVE_CLIC) : 0;
      // Once the cancel button's code is prepared or its click goes to the host, the window is not
      // closed here.
      if (r) return r;
      break;
    }
  }
  if (p.bHote && !p.bBouclePropre && !closing) {
    vINS_ResultatTouche("ESC");
    return 1;
  }
  std::int16_t row = nFEN_LigneDeContexte(w);
  std::int16_t r = nFEN_PrepareFermeture(row, row, 0, 0);
  return r ? r : 3;
}

std::int16_t Traite(FEN_Contexte* w, const ParamsEvenement& p) {
  const EVE_Evenement& e = p.stEvenement;
  // Meaningful only for kinds whose lpObjet is a control. Focus gain, focus loss and deferred
  // opening store another record there and must read e.lpObjet themselves.
  FEN_Objet* o = pstEVE_Objet(e);
  switch (e.nType) {
    case EVE_LIEN1: return Bouton(w, o, false);
    case EVE_LIEN2: return Bouton(w, o, true);
    case EVE_SUIVANT: case EVE_PRECEDENT: {
      bool forward = e.nType == EVE_SUIVANT;
      // The direction outlives this event: phase 3 of the focus machine reads it to step past an
      // empty table the same way.
      if (forward) w->dwFlags |= FEN_AVANT;
      else w->dwFlags &= ~FEN_AVANT;
      FEN_Objet* target = pstFEN_ObjetSuivant(w, o, forward);
      ColonneDemandee(target);
      vCHP_PremiereCaseLibre(target, forward);
      w->pDemande = w->pAlterne = target;
      return nEVE_LanceFocus(w, EVE_FOCUS_NORMAL);
    }
    case EVE_FOCUS:
      // Without an object the pending request stands, and pAlterne is aligned on it.
      if (o) w->pDemande = w->pAlterne = o;
      else w->pAlterne = w->pDemande.get();
      return nEVE_LanceFocus(w, EVE_FOCUS_NORMAL);
    case EVE_FERMETURE:
      return Fermeture(w, p);
    case EVE_LIGNE_SUIVANTE: case EVE_LIGNE_PRECEDENTE:
      return Ligne(o, e.nType == EVE_LIGNE_SUIVANTE);
    case EVE_MODIFICATION: {
      if (!o) return 3;
      if (o->nType != O_TABLEAU) w->pDernierTableau = nullptr;
      // A column's code works on the row being edited.
      if (FEN_Objet* table = o->bDansTableau ? pstTAB_TableDe(o) : nullptr) {
        TAB_Tableau* t = pstTAB_Description(table);
        // With row 3 being edited, the code works on row 3; a negative current row leaves the
        // operation row unchanged.
        if (t->nLigneCourante >= 0) t->nLigneOperation = t->nLigneCourante;
      }
      return nEVE_PrepareEvenementsFenetre(o, EVE_MODIFIE, 0);
    }
    case EVE_VALIDATION:
      return Validation(w, o);
    case EVE_PRISE_FOCUS:
      return nRUN_PrepareFocusGagne(Lien<FEN_Contexte>{e.lpObjet}.get());
    case EVE_ACTIVATION: {
      FEN_Contexte* target = e.pFenetre.get();
      if (!target) return 3;
      if (!bFEN_ActiveContexte(target, 6)) return 4;
      nFEN_DonneFocus(target, target->hFenetre);
      return 3;
    }
    case EVE_TAILLE:
      // The target is untyped: the last argument is 1 for a window record, 0 for an object as in
      // the modification case.
      return nEVE_PrepareEvenementsFenetre(w, EVE_TAILLE_CODE, 1);
    case EVE_OUVERTURE_DIFFEREE:
      return nRUN_PrepareOuvertureDifferee(static_cast<FEN_DemandeDifferee*>(win::PtrFromFar(e.lpObjet)));
    case EVE_REAFFICHAGE: {
      CHP_Operation op{};
      FEN_Objet* target = o ? pstCHP_PrepareManip(CHP_REAFFICHE, -1, o, &op) : nullptr;
      return target ? nCHP_Manip(target, &op, 0) : 3;
    }
    case EVE_PERTE_FOCUS:
      return nRUN_PrepareFocusPerdu(Lien<FEN_Contexte>{e.lpObjet}.get());
    case EVE_FERMETURE_TOUTES: {
      std::int16_t r = nFEN_PrepareFermeture(0, 0, 1, 0);
      return r ? r : 3;
    }
    case EVE_COPIER: case EVE_COLLER: case EVE_COUPER: case EVE_SUPPRIMER: case EVE_INSERER:
      return o ? nEVE_OperationEdition(o, e.nType) : 3;
    case EVE_MENU_EDITION: {
      // Shown only while the popup is still pending for this very object;
      // its commands go to the object's window.
      CHP_MenuEdition popup{};
      const FEN_Contexte* owner = o ? o->pFenetre.get() : nullptr;
      if (owner && bCHP_LitMenuEdition(&popup) && popup.pObjet == o)
        vCHP_AfficheMenuEdition(o, owner->hFenetre, popup.nX, popup.nY);
      return 3;
    }
    default:
      // Kinds 2, 19 and 25 end up here and do nothing.
      return 3;
  }
}

}  // namespace

std::int16_t nEVE_PrepareEvenement(const EVE_Evenement* event, FEN_Contexte* w, std::int16_t host,
                                   std::int16_t ownLoop) {
  // The event is copied by value, so the step does not depend on the caller's record.
  ParamsEvenement p{*event, static_cast<std::int16_t>(host ? 1 : 0), static_cast<std::int16_t>(ownLoop ? 1 : 0)};
  std::int16_t r = nRUN_PrepareEtape(nEVE_TraiteEvenement, 0, &p, sizeof p);
  std::int16_t k = event->nType;
  if (k == EVE_PRISE_FOCUS || k == EVE_TAILLE || k == EVE_PERTE_FOCUS) vRUN_EtapeRetour(w, 3);
  return r;
}

std::int16_t nEVE_TraiteEvenement(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  // A nonzero code is handed back unchanged, before the event is looked at.
  if (code) return code;
  if (step->nPhase == 99) return 3;
  ParamsEvenement p = stRUN_Parametres<ParamsEvenement>(step);
  // Set before the event is handled: when control returns here after a prepared step, phase 99
  // ends this one instead of handling the event twice.
  step->nPhase = 99;
  std::int16_t r = Traite(w, p);
  // 0 means that no code was found, which ends the step like 3.
  return r == 0 ? 3 : r;
}

std::int16_t nEVE_OperationEdition(FEN_Objet* o, std::int16_t kind) {
  auto run = [&](std::int16_t code) {
    CHP_Operation op{};
    FEN_Objet* target = pstCHP_PrepareManip(code, -1, o, &op);
    return target ? nCHP_Manip(target, &op, 0) : std::int16_t{3};
  };
  switch (kind) {
    case EVE_COPIER: return run(70);
    case EVE_COLLER: return run(71);
    // The copy comes first, while there is still something to copy; the result returned is the
    // deletion's.
    case EVE_COUPER: run(70); return run(CHP_SUPPRIME);
    case EVE_SUPPRIMER: return run(CHP_SUPPRIME);
    case EVE_INSERER: return run(72);
    default: return 3;
  }
}

}  // namespace kv
