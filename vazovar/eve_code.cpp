// Event code: the choice of an object's or a window's code for an event,
// the code step that runs it in the interpreter, the window-event step,
// and the running-code state other parts read.
#include "vazovar/eve_code.h"

#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen_aide.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_etape.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_REENTRANCE = 4044;

struct ExecutionGlobals {
  std::int16_t bEnCours;          // the interpreter runs code of a code step
  std::uint16_t nEvenement;       // current event id
  Lien<FEN_Objet> pObjet;         // current object (0 for window code)
  std::int16_t bRetourHote;       // the code asked to go back to the host
  std::int16_t bFocusAutre;       // cross-window focus request
};
win::PerClient<ExecutionGlobals> g(KvSegment());

#pragma pack(push, 1)
struct ParamsCode {               // the code step's parameters (16 bytes)
  win::HWND hFenetre;
  win::FARPTR lpCode;
  std::uint16_t wFlags;
  std::uint16_t nEvenement;
  std::uint16_t wStatut;          // end status written by the interpreter
  win::FARPTR lpObjet;
};
struct ParamsFenetre {            // the window-event step's parameters
  win::FARPTR lpCible;            // object, or the window itself
  std::uint16_t nEvenement;
  std::int16_t bFenetre;          // 1: the window's own code
};
#pragma pack(pop)
static_assert(sizeof(ParamsCode) == 16);

std::int16_t IndiceCode(const FEN_Objet* o, std::uint16_t event) {
  switch (event) {
    case EVE_ENTREE: return o->nCodes[CHG_ENT];
    case EVE_SORTIE: return o->nCodes[CHG_SOR];
    case EVE_MODIFIE: return o->nCodes[CHG_MOD];
    case EVE_ENTREE_LIGNE: return o->nCodes[CHG_LEN];
    case EVE_SORTIE_LIGNE: return o->nCodes[CHG_LSO];
    case EVE_INITIALISATION: return o->nCodes[CHG_INI];
    case EVE_CLIC: return o->nCodes[CHG_CLI];
    case EVE_AFFICHE: return o->nCodes[CHG_AFF];
    case EVE_LIGNE_SUIV: return o->nCodes[CHG_SUI];
    case EVE_LIGNE_PREC: return o->nCodes[CHG_PRE];
    default: return 0;
  }
}

// The click of an object: the host's, the help button's, the validation
// button's checks, or its click code (its index, 0 none).
std::int16_t Clic(FEN_Objet* o, std::int16_t* result) {
  if (o->wFlags2 & OBJ2_CLIC_HOTE) {
    if (o->lpCodeHote) {
      *result = nEVE_PrepareTraitement(o->pFenetre.get(), o->lpCodeHote, 0, EVE_CLIC, nullptr);
      return -1;
    }
    const char* number = reinterpret_cast<const char*>(o->pDesc.get());
    vINS_ResultatTouche("*M*");
    vINS_ResultatNumeroContenu(number, number + std::strlen(number) + 1);
    vEVE_DemandeRetourHote(1);
    *result = 1;
    return -1;
  }
  if (o->nType == O_BOUTON) {
    std::uint8_t kind = pCHP_Description<CHP_DescBouton>(o)->cGenre;
    if (kind == CHP_BOUTON_AIDE) {
      vFEN_AfficheAide(o);
      *result = 0;
      return -1;
    }
    if (kind == CHP_BOUTON_VALIDATION && bEVE_ValideChamps(o->pFenetre.get())) {
      *result = 0;
      return -1;
    }
    // A cancel button without code of its own cancels as the window's
    // close does: the host hears ESC, any other window closes.
    if (kind == CHP_BOUTON_ANNULATION && o->nCodes[CHG_CLI] <= 0 && o->pFenetre.get()) {
      bEVE_PosteEvenement(o->pFenetre.get(), EVE_FERMETURE, o->pFenetre.get());
      *result = 0;
      return -1;
    }
  }
  return o->nCodes[CHG_CLI];
}

}  // namespace

win::FARPTR lpEVE_CodeFenetre(const FEN_Contexte* w, std::int16_t index) {
  if (index <= 0 || index > w->nNbCodes) return 0;
  auto* table = static_cast<const win::FARPTR*>(win::PtrFromFar(w->lpCodes, (w->nNbCodes + 1u) * sizeof(win::FARPTR)));
  return table ? table[index] : 0;
}

std::int16_t nEVE_ChoisitTraitement(FEN_Objet* o, std::uint16_t event) {
  if (!o) return 0;
  std::int16_t index = 0;
  if (event == EVE_CLIC) {
    std::int16_t result = 0;
    index = Clic(o, &result);
    if (index < 0) return result;
  } else {
    index = IndiceCode(o, event);
  }
  FEN_Contexte* w = o->pFenetre.get();
  win::FARPTR code = w ? lpEVE_CodeFenetre(w, index) : 0;
  if (!code) return 0;
  return nEVE_PrepareTraitement(w, code, 0, event, o);
}

std::int16_t nEVE_PrepareTraitement(FEN_Contexte* w, win::FARPTR code, std::uint16_t flags, std::uint16_t event,
                                    FEN_Objet* object) {
  if (!code) return 0;
  FEN_Contexte* current = pstFEN_ContexteCourantValide();
  if (event == EVE_FERMETURE_CODE) vEVE_AbandonneImbriques(w);
  ParamsCode p{w->hFenetre, code, flags, event, 0, object ? win::FarFromPtr(object) : 0};
  std::int16_t r = nRUN_PrepareEtape(nEVE_ExecuteCode, 0, &p, sizeof p);
  if (w != current) {
    vRUN_EtapeRetour(current, 3);
    bFEN_ActiveContexte(w, 156);
  }
  return r;
}

std::int16_t nEVE_ExecuteCode(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  ExecutionGlobals& c = *g;
  ParamsCode p = stRUN_Parametres<ParamsCode>(step);
  if (bINS_ArretDemande()) code = 4;
  if (c.bEnCours) {
    nMSG_Erreur(MSG_REENTRANCE);
    return 3;
  }
  if (code == 6 && p.wStatut == ST_ATTENTE) return 1;
  if (code == 4) {
    if (!(p.wFlags & EVE_SANS_ABANDON)) nEVE_AbandonneTraitement(w, &p.wStatut);
    vRUN_FixeParametres(step, p);
    return 4;
  }
  if (code != 0) return code;
  std::uint16_t error = 0;
  c.nEvenement = p.nEvenement;
  c.pObjet = Lien<FEN_Objet>{p.lpObjet};
  if (step->nPhase == 0) {
    ++w->nImbrication;
    vFEN_MarqueFocusDemande(w, 0);
    c.bRetourHote = 0;
    std::int16_t mode = (p.wFlags & EVE_MODE2) ? 2 : p.nEvenement == EVE_FERMETURE_CODE ? 3 : 1;
    std::uint16_t second = (p.wFlags & EVE_ARG2_1) ? 1 : (p.wFlags & EVE_ARG2_2) ? 2 : 0;
    c.bEnCours = 1;
    error = nWrExecuteTraitement(win::PtrFromFar(p.lpCode), mode, second, (p.wFlags & EVE_ARG3) != 0, &p.wStatut);
    c.bEnCours = 0;
    step->nPhase = 1;
  } else if (step->nPhase == 1) {
    if (bFEN_FermetureEnCours(w) && p.nEvenement != EVE_FERMETURE_CODE) {
      p.wStatut = 64;
    } else {
      c.bEnCours = 1;
      error = nWrRepriseTraitement(&p.wStatut);
      c.bEnCours = 0;
    }
  } else {
    p.wStatut = ST_FINI;
  }
  vRUN_FixeParametres(step, p);
  if (error) {
    vINS_FixeArretDemande(1);
    // The error's place is read from the failed run's frames; then the run
    // is over and no longer nests in its window.
    std::int16_t r = nMSG_SignaleArret();
    if (bWrAbandonneEchec() && w->nImbrication > 0) --w->nImbrication;
    return r;
  }
  std::int16_t result;
  switch (p.wStatut) {
    case ST_ETAPE:
      return 2;
    case ST_ATTENTE:
      // The code waits with the host back in control: a return it asked
      // for (RetourHote) is made here, not once more when it ends.
      c.bRetourHote = 0;
      return 1;
    case ST_ARRET_DEMANDE: case ST_FINI: case ST_FIN_BLOC:
      if (p.wStatut != ST_FIN_BLOC) --w->nImbrication;
      result = c.bRetourHote ? 7 : 3;
      c.bRetourHote = 0;
      break;
    case 64:
      if (p.nEvenement == EVE_OUVERTURE_CODE) vWrQuitteTraitements();
      else nEVE_AbandonneTraitement(w, &p.wStatut);
      if (c.bRetourHote) {
        c.bRetourHote = 0;
        return 7;
      }
      if (bFEN_FermetureEnCours(w) && !bFEN_FocusDemande(w) && step->nRetour == 3) step->nRetour = 0;
      return 3;
    default:
      vINS_FixeArretDemande(1);
      // A run that a built-in's own report stopped (error 0) ends as well.
      if ((p.wStatut & ST_ERREUR) && bWrAbandonneEchec() && w->nImbrication > 0) --w->nImbrication;
      return 4;
  }
  if (p.wStatut == ST_FINI) vFEN_MarqueAffichage(w, 0);
  return result;
}

std::int16_t nEVE_PrepareEvenementsFenetre(void* target, std::uint16_t event, std::int16_t windowCode) {
  ParamsFenetre p{win::FarFromPtr(target), event, windowCode};
  return nRUN_PrepareEtape(nEVE_EvenementsFenetre, 0, &p, sizeof p);
}

std::int16_t nEVE_EvenementsFenetre(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsFenetre p = stRUN_Parametres<ParamsFenetre>(step);
  if (step->nPhase == 0) {
    step->nPhase = 1;
    std::int16_t r = 3;
    if (p.bFenetre) {
      win::FARPTR resize = lpEVE_CodeFenetre(w, w->nCodes[CHG_TAI]);
      if (p.nEvenement == EVE_TAILLE_CODE && resize) r = nEVE_PrepareTraitement(w, resize, 0, p.nEvenement, nullptr);
    } else {
      r = nEVE_ChoisitTraitement(Lien<FEN_Objet>{p.lpCible}.get(), p.nEvenement);
    }
    if (r != 0) return r;
  }
  if (bFEN_FocusDemande(w)) bEVE_PosteEvenement(w, EVE_FOCUS, w->pDemande.get());
  return 3;
}

std::int16_t nEVE_AbandonneTraitement(FEN_Contexte* w, std::uint16_t* status) {
  if (bINS_ArretDemande()) return 32;
  if (w->nImbrication > 0) --w->nImbrication;
  return static_cast<std::int16_t>(nWrDepileTraitements(status));
}

void vEVE_AbandonneImbriques(FEN_Contexte* w) {
  std::uint16_t status = 0;
  for (std::int16_t n = w->nImbrication - 1; n > 0; --n) nEVE_AbandonneTraitement(w, &status);
}

std::uint16_t nEVE_TraitementEnCours() { return g->nEvenement; }

FEN_Objet* pstEVE_TraitementCourant(std::int16_t* event) {
  if (event) *event = static_cast<std::int16_t>(g->nEvenement);
  return g->pObjet.get();
}

std::int16_t bEVE_CodeEnCours() { return g->bEnCours; }

void vEVE_NouvelleExecution() {
  if (!g->bEnCours) vINS_FixeArretDemande(0);
}
void vEVE_DemandeRetourHote(std::int16_t on) { g->bRetourHote = on ? 1 : 0; }
std::int16_t bEVE_RetourHoteDemande() { return g->bRetourHote; }
void vEVE_FixeFocusAutreFenetre(std::int16_t on) { g->bFocusAutre = on ? 1 : 0; }
std::int16_t bEVE_FocusAutreFenetre() { return g->bFocusAutre; }

void vFEN_MarqueFocusDemande(FEN_Contexte* w, std::int16_t on) {
  if (on) w->dwFlags |= FEN_FOCUS_DEMANDE;
  else w->dwFlags &= ~FEN_FOCUS_DEMANDE;
}
std::int16_t bFEN_FocusDemande(const FEN_Contexte* w) { return (w->dwFlags & FEN_FOCUS_DEMANDE) != 0; }
void vFEN_MarqueAffichage(FEN_Contexte* w, std::int16_t on) {
  if (on) w->dwFlags |= FEN_AFFICHAGE;
  else w->dwFlags &= ~FEN_AFFICHAGE;
}
std::int16_t bFEN_Affichage(const FEN_Contexte* w) { return (w->dwFlags & FEN_AFFICHAGE) != 0; }
void vFEN_MarqueExecutionDirecte(FEN_Contexte* w, std::int16_t on) {
  if (on) w->dwFlags |= FEN_DIRECT;
  else w->dwFlags &= ~FEN_DIRECT;
}
std::int16_t bFEN_FermetureEnCours(const FEN_Contexte* w) { return (w->dwFlags & FEN_FERMETURE_HOTE) != 0; }

void vEVE_InitExecution() { *g = {}; }

}  // namespace kv
