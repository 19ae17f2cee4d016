// The management timer and the ring of language timers.
#include "vazovar/run_timer.h"

#include <cstring>

#include "controls/chp_objet.h"
#include "core/mem.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen_code.h"
#include "vazovar/fen_forme.h"
#include "vazovar/run_etape.h"
#include "win/input.h"
#include "win/task.h"
#include "win/timer.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr win::UINT TIMER_GESTION = 10;
constexpr win::UINT PERIODE_GESTION = 100;
constexpr std::uint16_t FERMETURE_AUTO = 0x1, SUSPENDU = 0x2;

struct TimerGlobals {
  win::UINT wId;                   // management timer id, 0 none
  win::HWND hFenetre;              // window it is attached to
  std::uint16_t wMode;             // FERMETURE_AUTO, SUSPENDU
  std::uint32_t dwDebut;           // start time
  std::uint32_t dwDelai;           // closing delay
  Lien<RUN_TimerCode> pTete;       // head record of the language timers
};
win::PerClient<TimerGlobals> g(KvSegment());

#pragma pack(push, 1)
struct ParamsTimers {
  Lien<RUN_TimerCode> pTimer;      // the record looked at
  Lien<FEN_Contexte> pFenetre;     // the window whose message loop runs the timers
  std::int16_t bDebug;             // the debugger mode saved while its code runs
};
#pragma pack(pop)

RUN_TimerCode* Tete() { return g->pTete.get(); }

template <class F>
void PourTimers(F f) {
  RUN_TimerCode* head = Tete();
  for (RUN_TimerCode* t = head ? head->pSuivant.get() : nullptr; t && t != head;) {
    RUN_TimerCode* next = t->pSuivant.get();
    f(t);
    t = next;
  }
}

// A timer's code may have closed its window, which frees its timers.
bool DansLAnneau(const RUN_TimerCode* record) {
  bool found = false;
  PourTimers([&](RUN_TimerCode* t) { found = found || t == record; });
  return found;
}

void RetireMarques() {
  PourTimers([](RUN_TimerCode* r) {
    if (r->bRetire) bRUN_RetireTimer(r);
  });
}

void ActeTimer(win::HWND hwnd, std::uint32_t) {
  // The timer's window names its client's data.
  win::SegmentGuard guard(KvSegment());
  if (hwnd) pstFEN_RecordDeHandle(hwnd);
  TimerGlobals& c = *g;
  if (c.wMode != FERMETURE_AUTO || win::GetTickCount() - c.dwDebut < c.dwDelai) return;
  win::HWND active = win::GetActiveWindow();
  char cls[101] = {};
  // Only a box of this client's own task: another program's box is not its to close.
  win::HTASK own = hwnd ? win::GetWindowTask(hwnd) : win::GetCurrentTask();
  if (active && win::GetWindowTask(active) == own && win::GetClassName(active, cls, sizeof cls) && cls[0] == '#')
    fen::Envoie(active, win::WM_CLOSE, 0, 0);
}

}  // namespace

std::int16_t bRUN_InitTimers() {
  TimerGlobals& c = *g;
  c = {};
  auto* head = static_cast<RUN_TimerCode*>(pMEM_AlloueSansErreur(sizeof(RUN_TimerCode)));
  if (!head) return 0;
  std::memset(head, 0, sizeof *head);
  head->pSuivant = head->pPrecedent = head;
  c.pTete = head;
  return 1;
}

void vRUN_LibereTimers() {
  vRUN_ArreteTimerGestion();
  PourTimers([](RUN_TimerCode* t) { bMEM_Libere(t); });
  if (RUN_TimerCode* head = Tete()) bMEM_Libere(head);
  g->pTete = nullptr;
}

void vRUN_LanceTimerGestion(std::int16_t plainBox) {
  TimerGlobals& c = *g;
  if (c.wId) return;
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  c.dwDebut = win::GetTickCount();
  if (plainBox != 1) c.wMode |= SUSPENDU;
  c.hFenetre = w ? w->hFenetre : 0;
#if KV_WIN32
  c.wId = static_cast<win::UINT>(win::w32::SetTimer(c.hFenetre, TIMER_GESTION, PERIODE_GESTION, WndGereTimer));
#else
  c.wId = win::SetTimer(c.hFenetre, TIMER_GESTION, PERIODE_GESTION, WNDGERETIMER);
#endif
}

void vRUN_ArreteTimerGestion() {
  TimerGlobals& c = *g;
  c.wMode &= static_cast<std::uint16_t>(~SUSPENDU);
  if (c.wId) win::KillTimer(c.hFenetre, c.wId);
  c.wId = 0;
  c.hFenetre = 0;
}

void vRUN_FixeFermetureAuto(std::int16_t on, std::uint32_t delay) {
  g->wMode = on ? FERMETURE_AUTO : 0;
  g->dwDelai = delay;
}

std::int16_t nRUN_AjouteTimer(const RUN_TimerCode* record) {
  RUN_TimerCode* head = Tete();
  if (!head) return 0;
  std::int16_t number = record->nNumero;
  if (number) {
    RUN_TimerCode* old = nullptr;
    PourTimers([&](RUN_TimerCode* t) {
      if (t->nNumero == number && !t->bRetire) old = t;
    });
    if (old && !bRUN_RetireTimer(old)) return 0;
  } else {
    bool used = true;
    for (number = 1; used; ++number) {
      used = false;
      PourTimers([&](RUN_TimerCode* t) { used = used || t->nNumero == number; });
      if (!used) break;
    }
  }
  auto* t = static_cast<RUN_TimerCode*>(pMEM_Alloue(sizeof(RUN_TimerCode)));
  if (!t) return 0;
  *t = *record;
  t->nNumero = number;
  t->cEtat = 0;
  t->bRetire = 0;
  t->dwDernier = win::GetTickCount();
  RUN_TimerCode* last = head->pPrecedent.get();
  t->pSuivant = head;
  t->pPrecedent = last;
  last->pSuivant = t;
  head->pPrecedent = t;
  return number;
}

std::int16_t bRUN_RetireTimer(RUN_TimerCode* t) {
  t->pPrecedent->pSuivant = t->pSuivant.get();
  t->pSuivant->pPrecedent = t->pPrecedent.get();
  bMEM_Libere(t);
  return 1;
}

std::int16_t nRUN_FinTimer(std::int16_t number) {
  RUN_TimerCode* target = nullptr;
  if (!number) target = pstRUN_TimerCourant();
  std::int16_t wanted = number ? number : 1;
  if (!target) PourTimers([&](RUN_TimerCode* t) {
      if (!target && t->nNumero == wanted) target = t;
    });
  if (!target) return 0;
  target->bRetire = 1;
  return target->nNumero;
}

RUN_TimerCode* pstRUN_TimerCourant() {
  RUN_TimerCode* running = nullptr;
  PourTimers([&](RUN_TimerCode* t) {
    if (t->cEtat == 2) running = t;
  });
  return running;
}

std::int16_t bRUN_TimersEchus() {
  std::int16_t due = 0;
  std::uint32_t now = win::GetTickCount();
  PourTimers([&](RUN_TimerCode* t) {
    if (t->cEtat == 0 && now - t->dwDernier >= t->dwPeriode) {
      t->dwDernier = now;
      t->cEtat = 1;
      due = 1;
    }
  });
  return due;
}

std::int16_t bRUN_TimersEnAttente() {
  RUN_TimerCode* head = Tete();
  return head && head->pSuivant != head;
}

void vRUN_RetireTimersFenetre(const FEN_Contexte* w) {
  PourTimers([&](RUN_TimerCode* t) {
    if (t->pFenetre == w) bRUN_RetireTimer(t);
  });
}

void vRUN_FinTimersModule(std::int16_t slot) {
  PourTimers([&](RUN_TimerCode* t) {
    if (bEVE_CodeDuModule(slot, t->lpCode)) t->bRetire = 1;
  });
}

std::int16_t nRUN_PrepareTimers(FEN_Contexte* w) {
  RUN_TimerCode* head = Tete();
  ParamsTimers p{head ? head->pSuivant : Lien<RUN_TimerCode>{}, Lien<FEN_Contexte>::De(w), 0};
  return nRUN_PrepareEtape(nRUN_EtapeTimers, 0, &p, sizeof p);
}

std::int16_t nRUN_EtapeTimers(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  ParamsTimers p = stRUN_Parametres<ParamsTimers>(step);
  if (code == 4 && step->nPhase == 2) {
    // The timer's code failed: the stop goes on down, but the debugger mode
    // comes back and the timer waits for its next period as after any run.
    bWrFixeModeDebug(p.bDebug != 0);
    if (RUN_TimerCode* t = p.pTimer.get(); t && DansLAnneau(t)) t->cEtat = 0;
    RetireMarques();
    return 4;
  }
  if (code) return code;
  RUN_TimerCode* head = Tete();
  FEN_Contexte* loop = p.pFenetre.get();
  for (;;) {
    RUN_TimerCode* t = p.pTimer.get();
    switch (step->nPhase) {
      case 0:
        if (t && t != head && t->cEtat == 1 && !t->bRetire && bFEN_ContexteValide(t->pFenetre.get())) {
          t->cEtat = 2;
          p.bDebug = bWrFixeModeDebug(false);
          FEN_Contexte* w = t->pFenetre.get();
          nEVE_PrepareTraitement(w, t->lpCode, 0, EVE_TIMER_CODE, nullptr);
          vRUN_EtapeRetour(loop, 3);
          step->nPhase = 2;
          vRUN_FixeParametres(step, p);
          return 2;
        }
        step->nPhase = 1;
        break;
      case 1:
        p.pTimer = t && t != head ? t->pSuivant : Lien<RUN_TimerCode>{};
        if (p.pTimer.get() && p.pTimer.get() != head) {
          step->nPhase = 0;
          break;
        }
        if (loop && !bFEN_ActiveContexte(loop, 14)) return 4;
        step->nPhase = 99;
        break;
      case 2:
        bWrFixeModeDebug(p.bDebug != 0);
        if (loop && bFEN_FocusDemande(loop)) bEVE_PosteEvenement(loop, EVE_FOCUS, loop->pDemande.get());
        if (t && DansLAnneau(t)) {
          t->cEtat = 0;
          step->nPhase = 1;
          break;
        }
        // Its code closed the timer's window, and the record went with it.
        if (loop && !bFEN_ActiveContexte(loop, 15)) return 4;
        step->nPhase = 99;
        break;
      default: {
        RetireMarques();
        vRUN_FixeParametres(step, p);
        return 3;
      }
    }
    vRUN_FixeParametres(step, p);
  }
}

}  // namespace kv

#if KV_WIN32
KV_EXPORT void WndGereTimer(win::HWND hwnd, std::uint32_t, std::uintptr_t, win::DWORD time) {
  kv::ActeTimer(hwnd, time);
}
#else
KV_EXPORT void WNDGERETIMER(win::HWND hwnd, win::UINT, win::UINT, win::DWORD time) { kv::ActeTimer(hwnd, time); }
#endif
