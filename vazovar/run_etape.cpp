// The step machine: step stacks of window records, the prepared step, the
// driver and the direct run.
#include "vazovar/run_etape.h"

#include <cstring>

#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_focus.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_PAS_DE_CONTEXTE = 1071;  // "%d Pas de contexte courant"
constexpr std::uint16_t MSG_PARAMETRE = 3769;        // step parameters too large
constexpr std::uint16_t MSG_PILE_SATUREE = 3770;     // step stack full
constexpr std::uint16_t MSG_CONTINUER = 3771;        // code 0
constexpr std::int16_t CROISSANCE = 20;
constexpr std::uint32_t TAILLE_MAX = MEM_TAILLE_MAX;

struct EtapeGlobals {
  RUN_Etape stPreparee;           // the prepared step
  Lien<FEN_Contexte> pFenetre;    // window of the running step
};
win::PerClient<EtapeGlobals> g(KvSegment());

// Pushes the local step back on the current window and marks it pending.
std::int16_t Suspend(const RUN_Etape& local, std::int16_t code) {
  FEN_Contexte* w = pstFEN_ContexteCourant();
  if (!w || !bRUN_EmpileEtape(w, &local)) return 4;
  vRUN_MarqueEtapeEnAttente(w, 1);
  return code;
}

}  // namespace

std::int16_t nRUN_PrepareEtape(RUN_FonctionEtape fn, std::int16_t phase, const void* params,
                               std::uint16_t size) {
  if (size > RUN_PARAMETRES) {
    nMSG_Erreur(MSG_PARAMETRE, {size});
    return 4;
  }
  RUN_Etape& p = g->stPreparee;
  p.pfn = fn;
  p.nPhase = phase;
  p.nRetour = 0;
  std::memset(p.parametres, 0, sizeof p.parametres);
  if (params && size) std::memcpy(p.parametres, params, size);
  return 2;
}

void vRUN_EtapeRetour(FEN_Contexte* window, std::int16_t state) {
  g->stPreparee.pFenetreRetour = window;
  g->stPreparee.nRetour = state;
}

RUN_Etape* pstRUN_EtapePreparee() { return &g->stPreparee; }

std::int16_t bRUN_InitEtapes(FEN_Contexte* window) {
  auto* steps = static_cast<RUN_Etape*>(pMEM_Alloue(RUN_CAP_INITIALE * sizeof(RUN_Etape)));
  if (!steps) return 0;
  window->pEtapes = steps;
  window->nCapEtapes = RUN_CAP_INITIALE;
  window->nNbEtapes = 0;
  return 1;
}

std::int16_t bRUN_EmpileEtape(FEN_Contexte* window, const RUN_Etape* step) {
  if (window->nNbEtapes >= window->nCapEtapes) {
    std::uint32_t bytes = (window->nCapEtapes + CROISSANCE) * sizeof(RUN_Etape);
    RUN_Etape* old = window->pEtapes.get();
    void* grown = bytes <= TAILLE_MAX && old ? pMEM_RealloueSansErreur(old, static_cast<std::uint16_t>(bytes))
                                             : nullptr;
    if (!grown) return nMSG_Erreur(MSG_PILE_SATUREE);
    window->pEtapes = static_cast<RUN_Etape*>(grown);
    window->nCapEtapes = static_cast<std::uint16_t>(window->nCapEtapes + CROISSANCE);
  }
  // The array is read through its far pointer each time: a step function
  // may have grown it meanwhile.
  RUN_Etape* steps = static_cast<RUN_Etape*>(win::PtrFromFar(window->pEtapes.fp, window->nCapEtapes * sizeof(RUN_Etape)));
  if (!steps) return nMSG_Erreur(MSG_PILE_SATUREE);
  steps[window->nNbEtapes++] = *step;
  return 1;
}

std::int16_t bRUN_EmpileEtapePreparee(FEN_Contexte* window) {
  if (!window) return nMSG_Erreur(MSG_PAS_DE_CONTEXTE, {std::int16_t{201}});
  return bRUN_EmpileEtape(window, &g->stPreparee);
}

std::int16_t bRUN_EmpileBarriere(FEN_Contexte* window) {
  RUN_Etape barrier{};
  return bRUN_EmpileEtape(window, &barrier);
}

std::int16_t bRUN_DepileEtape(FEN_Contexte* window, RUN_Etape* out, std::int16_t caller) {
  if (!window) return nMSG_Erreur(MSG_PAS_DE_CONTEXTE, {caller});
  if (!window->nNbEtapes) return 0;
  auto* steps = static_cast<RUN_Etape*>(win::PtrFromFar(window->pEtapes.fp, window->nNbEtapes * sizeof(RUN_Etape)));
  if (!steps) return 0;
  *out = steps[--window->nNbEtapes];
  return 1;
}

std::int16_t nRUN_ExecutePile() {
  FEN_Contexte* w = pstFEN_ContexteCourant();
  RUN_Etape local{};
  if (!bRUN_DepileEtape(w, &local, 201)) return 4;
  if (!local.pfn) return 3;
  std::int16_t code = 0;
  for (;;) {
    g->pFenetre = w;
    code = local.pfn(w, &local, code);
    switch (code) {
      case 0:
        // Fatal: the client ends here and nothing runs on its records.
        nMSG_Erreur(MSG_CONTINUER);
        return 4;
      case 1:
        return Suspend(local, 1);
      case 2:
      case 8: {
        // Steps that hand control to another window clean up first.
        while (local.nRetour != 0 && local.nRetour != 3) {
          code = local.pfn(w, &local, 5);
          std::int16_t state = local.nRetour;
          if (code == 4 || !bRUN_DepileEtape(w, &local, 202)) {
            code = 4;
            break;
          }
          local.nRetour = state;
        }
        bool pushed = true;
        if (code == 2) pushed = bRUN_EmpileEtape(w, &local) != 0;
        w = pstFEN_ContexteCourant();
        local = g->stPreparee;
        code = pushed ? 0 : 4;
        break;
      }
      case 3:
      case 4:
      case 6: {
        if (local.nRetour == 3) {
          FEN_Contexte* back = local.pFenetreRetour.get();
          w = back && bFEN_ContexteValide(back) ? back : pstFEN_ContexteCourantValide();
        } else {
          w = pstFEN_ContexteCourantValide();
        }
        if (!w) return code;
        std::int16_t next = code == 3 ? 0 : code;
        if (!bRUN_DepileEtape(w, &local, 203) || !local.pfn) return code;
        code = next;
        break;
      }
      case 7:
        if (FEN_Contexte* v = pstFEN_ContexteCourantValide()) vRUN_MarqueEtapeEnAttente(v, 1);
        return 7;
      default:
        break;  // 5 and above 8: the same step again with the code
    }
  }
}

std::int16_t bRUN_ExecuteEtape(FEN_Contexte* window, std::int16_t code, std::int16_t direct) {
  if (code != 2) return code != 4;
  FEN_Contexte* before = pstFEN_ContexteCourant();
  if (window != before && !bFEN_ActiveContexte(window, 41)) return 0;
  if (direct) window->dwFlags |= FEN_DIRECT;
  vEVE_NouvelleExecution();
  // The barrier stops the driver above the steps the window had before.
  std::int16_t result = bRUN_EmpileBarriere(window) && bRUN_EmpileEtapePreparee(window) ? nRUN_ExecutePile() : 4;
  if (direct && bFEN_ContexteValide(window)) window->dwFlags &= ~FEN_DIRECT;
  // The step may have closed the window that was current, or the last one.
  if (before && bFEN_ContexteValide(before) && before != pstFEN_ContexteCourantValide() &&
      !bFEN_ActiveContexte(before, 42))
    return 0;
  return result != 4;
}

void vRUN_MarqueEtapeEnAttente(FEN_Contexte* window, std::int16_t on) {
  if (on) window->dwFlags |= FEN_ETAPE_EN_ATTENTE;
  else window->dwFlags &= ~FEN_ETAPE_EN_ATTENTE;
}

std::int16_t bRUN_EtapeEnAttente(const FEN_Contexte* window) {
  return (window->dwFlags & FEN_ETAPE_EN_ATTENTE) != 0;
}

FEN_Contexte* pstRUN_FenetreEtape() { return g->pFenetre.get(); }

void vRUN_RazFenetreEtape() {
  g->pFenetre = nullptr;
  std::memset(&g->stPreparee, 0, sizeof g->stPreparee);
}

std::int16_t bRUN_PileVide(const FEN_Contexte* window) { return window->nNbEtapes == 0; }

void vRUN_LibereEtapes(FEN_Contexte* window) {
  auto* steps = static_cast<RUN_Etape*>(win::PtrFromFar(window->pEtapes.fp, window->nNbEtapes * sizeof(RUN_Etape)));
  for (std::uint16_t i = 0; steps && i < window->nNbEtapes; ++i)
    if (steps[i].pfn == nEVE_MachineFocus) vEVE_LibereEtapeFocus(&steps[i]);
  if (RUN_Etape* p = window->pEtapes.get()) bMEM_Libere(p);
  window->pEtapes = nullptr;
  window->nNbEtapes = window->nCapEtapes = 0;
}

}  // namespace kv
