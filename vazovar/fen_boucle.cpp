// The window layer of a client: its start and end, and the message-loop
// step.
#include "vazovar/fen_boucle.h"

#include <cstring>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_procedures.h"
#include "controls/lst.h"
#include "controls/tab.h"
#include "core/cmd.h"
#include "core/fic.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/names.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "output/img_cache.h"
#include "sb/dbg_lien.h"
#include "vazovar/cmd.h"
#include "vazovar/chg.h"
#include "vazovar/eve_evenement.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen_forme.h"
#include "vazovar/fen_info.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_proc.h"
#include "vazovar/fen_statique.h"
#include "vazovar/gdi.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_timer.h"
#include "vazovar/son.h"
#include "win/resource.h"
#include "win/sysmetrics.h"
#include "win/task.h"

namespace kv {
namespace {

// Builds and tears down the window layer's state for one client, and runs its message loop as a
// step. bFEN_Initialise brings up the message files and then the layer; bFEN_Termine undoes both
// in reverse. nFEN_PrepareBoucle packs mode and poll into a parameter block which
// nFEN_BoucleMessages reads back when the step runs. The step serves runtime events first and
// Windows messages after them, and its numeric return tells the step machine how to go on. The
// layer's values live in g, one copy per client.
constexpr std::uint16_t TEXTE_TRAVAIL = 201;
constexpr std::int16_t ARRET_TEST = 9;

struct CoucheGlobals {
  std::int16_t bVersion4;           // the new look
  std::uint16_t wResultat;          // maximum length of results (205)
  win::HCURSOR hCurseurs[3];        // "DEPLACE", "FERME", "OUVERT"
  win::FARPTR lpTravail;            // work text of 200 characters
  std::int16_t nFlecheV, nFlecheH;  // scroll-bar arrow measures less 2
  std::int16_t nResolutionX, nResolutionY;  // reference screen resolution
};
win::PerClient<CoucheGlobals> g(KvSegment());

#pragma pack(push, 1)
struct ParamsBoucle {
  std::uint16_t wMode;
  // Non-zero makes Message poll instead of sleeping in a wait.
  std::uint16_t wPoll;
};
#pragma pack(pop)

bool NouveauLook() {
  // GetVersion's low word carries the major number in its low byte and the minor in its high byte:
  // 0x5F03 reads as major 3, minor 95, and so counts as the new look.
  win::WORD v = win::LOWORD(win::GetVersion());
  unsigned major = v & 0xFF, minor = v >> 8;
  return (dwFEN_GetWinFlags() & 0x7000) || minor == 95 || major > 3;
}

// A key or click that the host named ends its input (vazovar/cmd_sortie.cpp).
bool SortieHote(FEN_Contexte* w, const ParamsBoucle& p, const fen::MSG& msg) {
  return (p.wMode & FEN_BOUCLE_HOTE) && bCMD_SortieHote(w, &msg);
}

// One message: waited for or polled; the loop's next code, or 0 to go on.
std::int16_t Message(FEN_Contexte* w, const ParamsBoucle& p) {
  fen::MSG msg{};
  // Sleeping is allowed when nothing but a message can end the turn. With timers pending, a
  // blocking wait would hold them back until the next message came.
  if (!(p.wMode & FEN_BOUCLE_UNE_PASSE) && !p.wPoll && !bRUN_TimersEnAttente()) {
    if (!fen::PrendMessage(&msg)) return 3;
    if (SortieHote(w, p, msg)) return 1;
    if (!bMDI_Accelerateur(&msg)) fen::Distribue(&msg);
    return 0;
  }
  if (fen::RegardeMessage(&msg)) {
    // A quit message ends the step when it names this window; one for another window is dispatched
    // like the rest.
    if (msg.message == win::WM_QUIT && msg.hwnd == w->hFenetre) return 3;
    if (SortieHote(w, p, msg)) return 1;
    if (!bMDI_Accelerateur(&msg)) fen::Distribue(&msg);
  } else if (p.wMode & FEN_BOUCLE_UNE_PASSE) {
    // A handled message answers 0, so one pass keeps draining the queue and ends with 3 once
    // nothing waits.
    return 3;
  }
  if (!(p.wMode & FEN_BOUCLE_SANS_TIMERS) && bRUN_TimersEchus()) return nRUN_PrepareTimers(w);
  return 0;
}

}  // namespace

std::int16_t bFEN_Initialise(win::HINSTANCE task, std::uint16_t resultMax) {
  // Stored before the layer starts, because bFEN_InitCouche carries this value over its own
  // clearing.
  g->wResultat = resultMax;
  if (!bMTF_InitFichiers(pszINS_NomDll(DLL_EXE))) return 0;
  return bFEN_InitCouche(task);
}

std::int16_t bFEN_InitCouche(win::HINSTANCE task) {
  CoucheGlobals& c = *g;
  // A copied data area still names another client's blocks: forget them.
  std::uint16_t result = c.wResultat;
  c = {};
  c.wResultat = result;
  c.bVersion4 = NouveauLook() ? 1 : 0;
  if (!bGDI_InitCaches()) return 0;
  // The class set depends on the look, so bVersion4 must be known by now.
  if (!nCHP_InitClasses(task, c.bVersion4)) return 0;
  // Events cannot be taken without a queue: the layer does not start.
  if (!bEVE_InitFileMessages()) return 0;
  win::HMODULE runtime = win::GetModuleHandle(pszINS_NomDll(DLL_EXE));
  const char* cursors[3] = {"DEPLACE", "FERME", "OUVERT"};
  for (int i = 0; i < 3; ++i) c.hCurseurs[i] = win::LoadCursor(runtime, cursors[i]);
  vFEN_FixeInstanceDLL(task);
  if (!bFEN_EnregistreClasse(task, FEN_CLASSE_FENETRE)) return 0;
  vFEN_InitSouris();
  vFEN_InitMessageTest();
  vUTI_SuspendPompe(0);
  vCHP_InitProcedures();
  vFEN_InitOutils();
  vFEN_InitOuverture();
  // 201 bytes hold the 200 characters and their terminator.
  void* work = pMEM_AlloueSansErreur(TEXTE_TRAVAIL);
  if (!work) return 0;
  std::memset(work, 0, TEXTE_TRAVAIL);
  c.lpTravail = win::FarFromPtr(work);
  vRUN_RazFenetreEtape();
  vCHP_InitClavier();
  if (!bFEN_InitRegistre() || !bFEN_InitContextes()) return 0;
  vFEN_FixeRessourcesBasses(0);
  nBUL_InitBulle(task, 400, 400);
  vLST_RazNbStocks();
  nTAB_InitGlobaux();
  vTAB_RazSuiviColonne();
  if (!bRUN_InitTimers()) return 0;
  vEVE_InitLiaisons();
  if (!bIMG_Init(task)) return 0;
  vCHG_Init();
  vSON_Init();
  // A metric of 17 is kept as 15.
  c.nFlecheV = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYVSCROLL) - 2);
  c.nFlecheH = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXHSCROLL) - 2);
  return 1;
}

std::int16_t bFEN_LibereCouche() {
  CoucheGlobals& c = *g;
  // Windows are destroyed first, while the registry, timers, captures and classes released below
  // still exist.
  bFEN_DetruitTous();
  vCHG_Fin();
  vSON_Termine();
  vIMG_Fin();
  vFEN_LibereRegistre();
  vRUN_LibereTimers();
  vFEN_LibereCaptures();
  if (void* work = win::PtrFromFar(c.lpTravail)) bMEM_Libere(work);
  // Zeroed so that a second release finds no block to free.
  c.lpTravail = 0;
  vBUL_FinBulle();
  vEVE_FinLiaisons();
  vGDI_LibereCaches();
  vFEN_LibereClasses();
  vCHP_LibereClasseEdit(1);
  vEVE_LibereFileMessages();
  vFEN_LibereContextes();
  vFEN_FinMessageTest();
  return 1;
}

std::int16_t bFEN_Termine(std::int16_t postQuit) {
  bFEN_LibereCouche();
  if (postQuit) win::PostQuitMessage(0);
  vMTF_FinFichiers();
  return 1;
}

void vFEN_FixeResolution(std::int16_t x, std::int16_t y) {
  g->nResolutionX = x;
  g->nResolutionY = y;
}

std::int16_t nFEN_PrepareBoucle(std::uint16_t mode, std::uint16_t poll) {
  ParamsBoucle p{mode, poll};
  // The answer is that of the step machine; bRUN_BoucleMessages reads 2 as a step that is ready to
  // execute.
  return nRUN_PrepareEtape(nFEN_BoucleMessages, 0, &p, sizeof p);
}

// Entered with 0 to start or resume looping, or with the code of a step that ran above it. The
// loop leaves by returning: either a code from Message, or the result of preparing an event's
// step.
std::int16_t nFEN_BoucleMessages(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  ParamsBoucle p = stRUN_Parametres<ParamsBoucle>(step);
  if (!(w->dwFlags & FEN_ATTENTE)) nFEN_AnnuleSablier();
  if (p.wMode & FEN_BOUCLE_UNE_PASSE) {
    if (!(w->dwFlags & FEN_ATTENTE) && (w->dwFlags & FEN_AVANT)) vINS_ResultatTouche("*N*");
    w->dwFlags |= FEN_UNE_PASSE;
  } else {
    w->dwFlags &= ~FEN_UNE_PASSE;
  }
  vDBG_SignaleRepos();
  if (code == 4) return 4;
  // Code 6 ends the host's input loop with 1; in another mode it becomes 0 and looping resumes.
  if (code == 6) {
    if (p.wMode & FEN_BOUCLE_HOTE) return 1;
    code = 0;
  }
  if (code) return code;
  while (code == 0) {
    // Tested on each turn before events and messages, so a stop request goes ahead of whatever is
    // queued.
    if (bFEN_EchapTest()) {
      vINS_ResultatTouche("ESC");
      return 1;
    }
    if (p.wMode & FEN_BOUCLE_EVENEMENTS) {
      EVE_Evenement e{};
      if (bEVE_PrendEvenement(&e, p.wMode & FEN_BOUCLE_SANS_ACTIVATION)) {
        // The code is still 0 here, so the next runtime event is tried without pumping a Windows
        // message in between.
        if (e.nType == EVE_IGNORE) continue;
        FEN_Contexte* on = e.pFenetre.get();
        std::uint16_t open = on ? on->wOuverture : 0;
        return nEVE_PrepareEvenement(&e, on, open & FEN_HOTE, open & FEN_BOUCLE_PROPRE);
      }
    }
    // Reached when runtime events are not asked for or none is waiting.
    code = Message(w, p);
  }
  return code;
}

std::int16_t bRUN_BoucleMessages() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (!w || !bFEN_ContexteValide(w)) {
    fen::MSG msg{};
    while (fen::RegardeMessage(&msg)) fen::Distribue(&msg);
    return 0;
  }
  const std::uint32_t flags = w->dwFlags;
  // Both wait flags mark the window as waiting, so the step leaves the hourglass alone and does
  // not record the "*N*" key.
  w->dwFlags |= FEN_ATTENTE | FEN_ATTENTE2;
  std::int16_t r = 0;
  if (nFEN_PrepareBoucle(FEN_BOUCLE_UNE_PASSE | FEN_BOUCLE_SANS_TIMERS, 0) == 2) r = bRUN_ExecuteEtape(w, 2, 1);
  // The pass may have destroyed the window, hence the new check before writing. The saved word
  // replaces the flags whole, which also drops FEN_UNE_PASSE if the step set it.
  if (bFEN_ContexteValide(w)) w->dwFlags = flags;
  return r;
}

std::int16_t bFEN_EchapTest() {
  if (!bINS_ModeTest() || nDBG_DemandeArret() != ARRET_TEST) return 0;
  vDBG_FixeDemandeArret(0);
  return 1;
}

std::int16_t bFEN_Version4() { return g->bVersion4; }
std::uint16_t wFEN_LongueurResultat() { return g->wResultat; }

}  // namespace kv
