// Tabs of the older kind: the pane objects, their members' states and the
// change of pane asked by the application.
#include "controls/chp_onglet_ancien.h"

#include <cstdio>
#include <cstring>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/msg.h"
#include "vazovar/chg.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/run_etape.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_VOLET_VIDE = 4021, MSG_VOLET_HORS_LIMITE = 4053;

void NomVolet(std::int16_t number, char* out, std::size_t size) { std::snprintf(out, size, "_ONGLET%d", number); }

FEN_Objet* Volet(FEN_Contexte* w, std::int16_t number) {
  char name[FEN_NOM_OBJET];
  NomVolet(number, name, sizeof name);
  FEN_Objet* o = pstFEN_ChercheObjet(w, name, nullptr);
  return o && o->nType == O_ONGLET ? o : nullptr;
}

#pragma pack(push, 1)
struct ParamsChangement {
  Lien<FEN_Contexte> pFenetre;
  std::int16_t nPage;
  std::uint8_t cEtat;        // the state to apply
  std::uint8_t bHote;        // back to the host program when done
  Lien<FEN_Objet> pVolet;    // the pane, once found
  Lien<FEN_Objet> pMembre;   // the member whose initialisation code ran last
};
#pragma pack(pop)
static_assert(sizeof(ParamsChangement) <= RUN_PARAMETRES);

// The change of pane as a step: the page's controls made the first time
// it is shown, each new member's initialisation code run in turn, then the
// state applied.
std::int16_t Changement(FEN_Contexte*, RUN_Etape* step, std::int16_t) {
  ParamsChangement p = stRUN_Parametres<ParamsChangement>(step);
  FEN_Contexte* w = p.pFenetre.get();
  if (!w) return 4;
  switch (step->nPhase) {
    case 0: {
      FEN_Objet* pane = Volet(w, p.nPage);
      step->nPhase = 2;
      if (!pane) {
        // First shown: its controls are made (at the end of the tab order)
        // and bound to their pane.
        std::int16_t made = nCHG_CreeObjetsDecrits(w, p.nPage);
        if (!made) {
          char name[FEN_NOM_OBJET];
          NomVolet(p.nPage, name, sizeof name);
          nMSG_Erreur(MSG_VOLET_VIDE, {name});
          return 3;
        }
        if (!(pane = Volet(w, p.nPage))) return 4;
        step->nPhase = 1;
      }
      p.pVolet = p.pMembre = pane;
      vRUN_FixeParametres(step, p);
      return 9;
    }
    case 1: {
      FEN_Objet* pane = p.pVolet.get();
      for (FEN_Objet* m = p.pMembre->pMembreSuivant.get(); m && m != pane; m = m->pMembreSuivant.get()) {
        p.pMembre = m;
        vRUN_FixeParametres(step, p);
        if (nEVE_ChoisitTraitement(m, EVE_INITIALISATION) == 2) return 2;
      }
      step->nPhase = 2;
      return 9;
    }
    default:
      nONG_ChangeOngletAncien(p.pVolet.get(), p.cEtat);
      return p.bHote ? 7 : 3;
  }
}

}  // namespace

FEN_Objet* pstONG_Volet(FEN_Contexte* w, const char* name) {
  FEN_Objet* found = pstFEN_ChercheObjet(w, name, nullptr);
  if (found && found->nType == O_ONGLET) return found;
  win::RECT none{0, 0, 0, 0};
  FEN_Objet* o = pstCHP_AlloueObjet(O_ONGLET, &none, nullptr, 0, w, -1, nullptr);
  if (!o) return nullptr;
  o->cEtat = OBJ_INVISIBLE | OBJ_HORS_TAB;
  std::snprintf(o->stEntete.szNom, sizeof o->stEntete.szNom, "%s", name);
  // Out of the tab order: a pane never takes the focus.
  o->pTabPrecedent->pTabSuivant = o->pTabSuivant.get();
  o->pTabSuivant->pTabPrecedent = o->pTabPrecedent.get();
  o->pTabSuivant = o->pTabPrecedent = o;
  if (!bFEN_IndexeNomObjet(o)) {
    vRUN_DetruitObjet(w, o);
    return nullptr;
  }
  return o;
}

void vONG_LibereVolet(FEN_Objet* pane) {
  for (FEN_Objet* m = pane->pMembreSuivant.get(); m && m != pane; m = m->pMembreSuivant.get()) m->pOnglet = nullptr;
}

std::int16_t nONG_EtatMembres(FEN_Objet* pane, std::uint8_t state) {
  std::uint8_t old = static_cast<std::uint8_t>(pane->cEtat & OBJ_AFFICHAGE);
  // The pane's state first: the members' effective states read it.
  pane->cEtat = static_cast<std::uint8_t>((pane->cEtat & ~OBJ_AFFICHAGE) | (state & OBJ_AFFICHAGE));
  for (FEN_Objet* m = pane->pMembreSuivant.get(); m && m != pane; m = m->pMembreSuivant.get()) {
    std::uint8_t bits = (state & OBJ_INVISIBLE) ? std::uint8_t{OBJ_INVISIBLE} : static_cast<std::uint8_t>(m->cEtat & OBJ_AFFICHAGE);
    nCHP_ChangeEtat(m, old, bits, -1, 0x01);
  }
  return 1;
}

std::int16_t nONG_ChangeOngletAncien(FEN_Objet* pane, std::uint8_t state) {
  if (!pane || pane->nType != O_ONGLET) return 0;
  FEN_Contexte* w = pane->pFenetre.get();
  if (state == 0 && w) {
    FEN_Objet* head = w->pTete.get();
    for (FEN_Objet* o = head->pSuivant.get(); o && o != head; o = o->pSuivant.get())
      if (o != pane && o->nType == O_ONGLET && !(o->cEtat & OBJ_INVISIBLE)) nONG_EtatMembres(o, OBJ_INVISIBLE);
  }
  return nONG_EtatMembres(pane, state);
}

std::int16_t nONG_LanceChangement(FEN_Contexte* w, std::int16_t number, std::uint8_t state, std::int16_t host) {
  if (!w) return 3;
  if (number < 1 || number > ONG_MAX_VOLETS) {
    nMSG_Signale(1, MSG_VOLET_HORS_LIMITE, {number});
    return 3;
  }
  ParamsChangement p{};
  p.pFenetre = w;
  p.nPage = number;
  p.cEtat = state;
  p.bHote = host ? 1 : 0;
  return nRUN_PrepareEtape(Changement, 0, &p, sizeof p);
}

}  // namespace kv
