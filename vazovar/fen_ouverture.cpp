// Windows of a program: opening, deferred opening, closing, the focus
// steps and the activation handler, and the giving of the focus.
#include "vazovar/fen_ouverture.h"

#include <algorithm>
#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_lien.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "vazovar/chg.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_statique.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_programme.h"
#include "vazovar/run_timer.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/sysmetrics.h"

namespace kv {
namespace {

// Opening, closing and focus changes run here as steps: a machine does part of its work, prepares
// another step or a piece of window code, and returns 2 so that the driver runs that first and
// calls it again. The step's phase, set before such a return, tells where to go on, and its
// parameters are copied out and must be written back when they change. A window is loaded, then
// its opening machine shows it, runs its opening code, initialises its controls and posts the
// first focus events. Closing empties the window of its children, runs its closing code, which may
// refuse, then destroys it. The functions at the end choose fields, link controls and record
// overlaps for the opening.
constexpr std::uint16_t MSG_FILLE_FERMETURE = 4015;
constexpr std::uint16_t MSG_MODALE_FILLE = 3873;
constexpr std::uint16_t MSG_HEAP = 1075, NOM_TABLE = 2653;  // a table's rows not prepared
constexpr std::uint16_t MSG_NON_TROUVEE = 2081, MSG_INVALIDE = 2082, MSG_INCOMPATIBLE = 2093;

struct OuvertureGlobals {
  char szParametres[256];   // text after the TAB of the host's last OUVR
  win::HWND hCouverture;    // full-screen cover of a deferred open
};
win::PerClient<OuvertureGlobals> g(KvSegment());

#pragma pack(push, 1)
// stRUN_Parametres hands out a copy of this block, so a changed member lasts until the next call
// only if vRUN_FixeParametres writes it back.
struct ParamsOuverture {
  Lien<FEN_Objet> pMarche;      // control of the walk of initialisation codes
  Lien<FEN_Contexte> pFenetre;  // the window opened
  Lien<FEN_Contexte> pAppelant; // the window whose code asked for the opening
};
// Windows are named by registry row and looked up again on each call, because code run between two
// phases may have closed them.
struct ParamsFermeture {
  std::int16_t nLigne;          // registry row of the window
  std::int16_t nMode;           // 0: its closing code runs; 1: skipped
  std::int16_t bFlag;           // finish with 6 instead of 3
  std::int16_t nLigneFocus;     // row of the window that keeps the focus
  std::int16_t nLigneDemandee;  // row whose close was asked
};
struct ParamsFocusFenetre {
  Lien<FEN_Contexte> pFenetre;
  Lien<FEN_Contexte> pPrecedente;
};
#pragma pack(pop)

bool Pseudo(const FEN_Objet* o) { return o->wFlags2 & OBJ2_PSEUDO; }

// The name without folder or extension, in capitals: c:\app\clients.win gives CLIENTS. The first
// dot ends it, so a.b.c gives A. Only the letters a to z are raised, and `out` needs FEN_NOM
// bytes.
void NomFichier(const char* path, char* out) {
  const char* base = path;
  for (const char* s = path; *s; ++s)
    if (*s == '\\' || *s == ':' || *s == '/') base = s + 1;
  std::size_t n = std::strcspn(base, ".");
  if (n > FEN_NOM - 1) n = FEN_NOM - 1;
  std::memcpy(out, base, n);
  out[n] = 0;
  for (char* c = out; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

FEN_Contexte* Appelante() {
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  return w ? w : pstFEN_ContexteCourantValide();
}

void DetruitCouverture() {
  // The handle is tested because the cover may have been destroyed already; setting it to 0
  // afterwards makes a second call harmless.
  if (g->hCouverture && win::IsWindow(g->hCouverture)) win::DestroyWindow(g->hCouverture);
  g->hCouverture = 0;
}

// The control window that has the focus, as a control of the window.
FEN_Objet* ObjetDuFocus(FEN_Contexte* w) {
  win::HWND f = win::GetFocus();
  return f ? pstFEN_ObjetDeHandle(f, w) : nullptr;
}

bool Intersection(win::RECT* out, const win::RECT& a, const win::RECT& b) {
  *out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only touch do not overlap: a right edge of 10 against a left edge of 10 gives
  // 10 < 10, false.
  return out->left < out->right && out->top < out->bottom;
}

bool FocusAuRuntime() {
  win::HWND f = win::GetFocus();
  // No focus window at all counts as ours, so that the focus can be given at start-up.
  if (!f) return true;
  // The focus is usually on a control, so its parents are climbed until one is a runtime window.
  for (win::HWND h = f; h; h = win::GetParent(h))
    if (pstFEN_ContexteDeHandle(h)) return true;
  return false;
}

}  // namespace

void vFEN_InitOuverture() { *g = OuvertureGlobals{}; }

void vFEN_FixeParametresHote(const char* text) {
  // A null text gives an empty list, and a text over 255 characters is cut.
  std::size_t n = strnlen(text ? text : "", sizeof g->szParametres - 1);
  std::memcpy(g->szParametres, text ? text : "", n);
  g->szParametres[n] = 0;
}

// --- opening ---

std::int16_t nFEN_OuvreFenetre(const char* file, const char* alias, std::int16_t x, std::int16_t y,
                               std::uint16_t flags) {
  FEN_Contexte* caller = Appelante();
  FEN_Contexte* parent = caller;
  // With this flag the new window becomes a sister of the caller, not its daughter.
  if ((flags & FEN_FILLE_PARENT) && caller) parent = caller->pParent.get();
  // A window whose closing code is running is about to lose its children, so it gets no new one,
  // except a modal window.
  if (parent && (parent->dwFlags & FEN_CODE_FERMETURE) && !(flags & FEN_MODALE)) {
    nMSG_Erreur(MSG_FILLE_FERMETURE, {file});
    return 4;
  }
  FEN_Demande request{};
  std::size_t n = strnlen(alias ? alias : "", FEN_NOM - 1);
  std::memcpy(request.szAlias, alias ? alias : "", n);
  request.nX = x;
  request.nY = y;
  request.wFlags = flags;
  request.pContexte = parent;
  // The code asking runs as a step of the window the driver runs now: a
  // modeless window goes back to it when its opening ends.
  FEN_Contexte* asking = pstRUN_FenetreEtape();
  std::int16_t r = nFEN_ChargeFenetre(file, &request);
  if (r) return r;
  // request.pContexte held the parent until the load; it now holds the window just made.
  r = nFEN_PrepareOuverture(0, request.pContexte);
  // The asking window is added to the step just prepared, for phase 3 of the opening machine to go
  // back to. Without a prepared step there is nothing to fill in.
  if (r == 2 && asking) {
    ParamsOuverture p = stRUN_Parametres<ParamsOuverture>(pstRUN_EtapePreparee());
    p.pAppelant = asking;
    vRUN_FixeParametres(pstRUN_EtapePreparee(), p);
  }
  return r;
}

std::int16_t nFEN_ChargeFenetre(const char* file, FEN_Demande* request) {
  // Whatever levels were left are dropped and exactly one is opened; phase 2 of the opening
  // machine ends it.
  nFEN_AnnuleSablier();
  nFEN_Sablier();
  CHG_Demande load{};
  std::memcpy(load.szAlias, request->szAlias, sizeof load.szAlias);
  load.nX = request->nX;
  load.nY = request->nY;
  load.pParent = request->pContexte;
  load.wOuverture = request->wFlags;
  load.bVolets = (request->wFlags & FEN_VOLETS) ? 1 : 0;
  std::int16_t r = nCHG_ChargeDescription(file, &load);
  vINS_ResultatTouche("");
  // A load that reports success without a window is a failure too. For a host with the option set
  // it gives only the error result, with no message; otherwise it is reported as an invalid
  // window.
  if (r == 0 && !load.pContexte) {
    if ((request->wFlags & FEN_HOTE) && *pnCMD_Option(OPT_CR)) {
      vINS_ResultatTouche("*E*");
      return 4;
    }
    r = 2;
  }
  if (r) {
    // 1 means not found and 3 incompatible; the other codes are reported as invalid.
    std::uint16_t id = r == 1 ? MSG_NON_TROUVEE : r == 3 ? MSG_INCOMPATIBLE : MSG_INVALIDE;
    nRUN_SignaleErreurOuverture(id, file);
    if (request->wFlags & FEN_HOTE) vINS_ResultatTouche("*E*");
    return 4;
  }
  FEN_Contexte* w = load.pContexte;
  request->pContexte = w;
  // While this flag is set vFEN_Activation posts no focus events for the window; phase 5 of the
  // opening clears it.
  w->dwFlags |= FEN_CHARGEMENT;
  if (request->wFlags & FEN_IMBRIQUEE) {
    // This nesting level is given back by bFEN_FermeContexte, which tests the same flag on the
    // window.
    vINS_EntreeImbrication();
    w->wOuverture |= FEN_IMBRIQUEE;
  }
  w->wOuverture |= request->wFlags;
  NomFichier(file, w->szFichier);
  // The styles are changed in the loaded description before vCHG_RecreeFenetre is called, since it
  // makes the window from it.
  if (auto* block = static_cast<CHG_BlocFenetre*>(win::PtrFromFar(w->lpAspect, sizeof(CHG_BlocFenetre)))) {
    if (request->wFlags & FEN_PREMIER_PLAN) block->wStyle |= CHG_STYLE_CACHEE;
    if (request->wFlags & FEN_FLOTTANTE) block->wStyle |= CHG_STYLE_FLOTTANTE;
  }
  vCHG_RecreeFenetre(w);
  vFEN_InitLiaisons(w);
  bFEN_LieObjets(w->pTete.get());
  vFEN_PlaceBarreMessage(w);
  if ((request->wFlags & FEN_MODALE) && (request->wFlags & FEN_FILLE_PARENT)) {
    nMSG_Erreur(MSG_MODALE_FILLE);
    return 4;
  }
  // Modeless windows opened by code owe an activation event, which phase 3 posts or drops.
  if (!(request->wFlags & (FEN_HOTE | FEN_MODALE))) w->dwFlags |= FEN_ACTIVATION_DUE;
  return 0;
}

std::int16_t nFEN_PrepareOuverture(std::int16_t phase, FEN_Contexte* w) {
  // The walk starts empty, and so does the asking window, which only nFEN_OuvreFenetre fills in.
  ParamsOuverture p{Lien<FEN_Objet>{}, Lien<FEN_Contexte>::De(w), Lien<FEN_Contexte>{}};
  return nRUN_PrepareEtape(nFEN_MachineOuverture, phase, &p, sizeof p);
}

// The phases run 0 (interpreter context, showing), 2 (opening code), 5 (end of loading), then 3
// (one visit for each control to initialise). Phase 6 replaces 3 when a close was asked during the
// loading, and 99 ends the machine. Each call reads the window afresh from the parameters.
std::int16_t nFEN_MachineOuverture(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  ParamsOuverture p = stRUN_Parametres<ParamsOuverture>(step);
  FEN_Contexte* w = p.pFenetre.get();
  // The window's link may be empty by now, which is treated like a failed step: the host reads the
  // error result.
  if (code == 4 || !w) {
    vINS_ResultatTouche("*E*");
    return 4;
  }
  if (code) return code;
  for (;;) {
    switch (step->nPhase) {
      case 0: {
        FEN_Contexte* parent = w->pParent.get();
        // A modal daughter runs in its parent's interpreter context. FEN_CONTEXTE_PROPRE is left
        // off then, so that closing the daughter does not free a context its parent still uses.
        bool shared = (w->wOuverture & FEN_MODALE) && (w->wOuverture & FEN_FILLE) && parent && parent->pInterp;
        if (shared) {
          w->pInterp = parent->pInterp;
        } else {
          WR_ContexteInterp* ctx = pstWrCreeContexte(nullptr, false);
          if (!ctx) return 4;
          w->pInterp = ctx;
          w->dwFlags |= FEN_CONTEXTE_PROPRE;
        }
        pstFEN_BoutonValidation(w);
        // The first field is chosen now and kept; phase 3 posts the focus event for it.
        w->pDemande = pstFEN_PremierChamp(w);
        w->dwFlags |= FEN_OUVERTURE;
        bFEN_CalculeRecouvrements(w);
        // The phase moves on before the window is shown, so that a call coming back after this
        // point does not create a second context.
        step->nPhase = 2;
        std::int16_t r = nFEN_MontreFenetre(w);
        if (r == 2) return 2;
        break;
      }
      case 2: {
        // The closing machine undoes this with its own vFEN_ActiveArbre call.
        if (w->wOuverture & FEN_MODALE) vFEN_ActiveArbre(0, w->hFenetre, 0);
        if (!bFEN_OuvreAnalyseFenetre(w)) {
          // This ends the level opened by the load; the path of success ends it too, below.
          nFEN_FinSablier();
          return 4;
        }
        // The cover of a deferred opening has kept the screen hidden until here, when the new
        // window is shown and its tables are filled.
        DetruitCouverture();
        // Set before the opening code is prepared: when that code has run, the machine comes back
        // at phase 5 and does not run it again.
        step->nPhase = 5;
        w->dwFlags |= FEN_EVENEMENTS;
        nFEN_FinSablier();
        win::FARPTR opening = lpEVE_CodeFenetre(w, w->nCodes[CHG_INF]);
        if (opening) {
          bFEN_ActiveContexte(w, 13);
          std::uint16_t flags = 0x0F;
          bool host = (w->wOuverture & FEN_HOTE) != 0;
          // The run takes its parameter count from the stack: a window of
          // its own context opened by code has an empty list there.
          if (host || (w->dwFlags & FEN_CONTEXTE_PROPRE)) {
            WR_Valeur v{};
            // A host's parameters are pushed first and their count after them; a window opened by
            // code pushes a count of 0.
            v.n = host ? nRUN_EmpileParametres(g->szParametres) : 0;
            WR_Type t{3, 0, 0, {}};
            vWrEmpile(&v, &t);
            if (host) flags = (w->wOuverture & FEN_BOUCLE_PROPRE) ? 0x8D : 0x8F;
          }
          return nEVE_PrepareTraitement(w, opening, flags, EVE_OUVERTURE_CODE, nullptr);
        }
        break;
      }
      case 5:
        w->dwFlags &= ~FEN_CHARGEMENT;
        // A close asked while the window was loading could not be done then. It is done now, the
        // window being both the one closed and the one asked for, and its closing code still runs.
        if (w->dwFlags & FEN_FERMETURE_HOTE) {
          step->nPhase = 6;
          std::int16_t row = nFEN_LigneDeContexte(w);
          return nFEN_PrepareFermeture(row, row, 0, 0);
        }
        step->nPhase = 3;
        break;
      case 3: {
        FEN_Objet* head = w->pTete.get();
        // The controls form a ring through the head in tab order. An empty pMarche starts after
        // the head, and meeting the head again ends the walk.
        FEN_Objet* o = p.pMarche ? p.pMarche->pTabSuivant.get() : (head ? head->pTabSuivant.get() : nullptr);
        if (o && o != head) {
          p.pMarche = o;
          // The control reached is saved before its code runs, so the next call goes on with the
          // one after it. With controls A and B, the call after A's code finds pMarche on A and
          // takes B.
          vRUN_FixeParametres(step, p);
          // A file table's initialisation is the reading of its first
          // record, run by its first page.
          if (!bTAB_EstFichier(o) && nEVE_ChoisitTraitement(o, EVE_INITIALISATION) == 2) return 2;
          break;
        }
        w->pCourant = head;
        if (w->dwFlags & FEN_OUVERTURE) {
          // The mark is read and cleared at once so that it does not act on a later opening. When
          // it was set, the focus and activation events below are left out, as they would take the
          // focus back.
          bool pending = bEVE_FocusAutreFenetre();
          vEVE_FixeFocusAutreFenetre(0);
          if (!pending) {
            FEN_Contexte* parent = w->pParent.get();
            if (w->wOuverture & FEN_MODALE) {
              bEVE_PosteEvenement(w, EVE_PERTE_FOCUS, parent);
              if (parent) bEVE_PosteEvenement(w, EVE_PRISE_FOCUS, w);
            }
            // An MDI daughter was made active by its MDI client when it was
            // made, before it had fields: it is entered at its first field
            // as a window of its own, and activating it again would take
            // the keyboard back to the daughter's own window.
            const bool daughter = bMDI_FilleMDI(w) != 0;
            // With the flag cleared, the activation test further down posts nothing for an MDI
            // daughter.
            if (daughter) w->dwFlags &= ~FEN_ACTIVATION_DUE;
            // Other daughters get no focus event: the field in use in the window around them keeps
            // the focus.
            if (daughter || (w->wOuverture & FEN_MODALE) || !(w->wOuverture & (FEN_FILLE | FEN_FILLE_PARENT)))
              bEVE_PosteEvenement(w, EVE_FOCUS, w->pDemande.get());
          }
          w->dwFlags &= ~FEN_OUVERTURE;
          step->nPhase = 99;
          // Without a loop of its own a hosted window is finished here, and no loop is prepared
          // for it.
          if ((w->wOuverture & FEN_HOTE) && !(w->wOuverture & FEN_BOUCLE_PROPRE)) return 3;
          if (w->dwFlags & FEN_ACTIVATION_DUE) {
            if (!pending) bEVE_PosteEvenement(w, EVE_ACTIVATION, w);
            w->dwFlags &= ~FEN_ACTIVATION_DUE;
          }
          std::int16_t loop = nFEN_PrepareBoucle((w->wOuverture & FEN_HOTE) ? 6 : 4, w->cBoucle);
          // A modeless window opened by code keeps its loop on its own
          // stack for later, and the code that opened it goes on at once:
          // run now, the loop would hold that code until the next event
          // of its window, and the openings after it with it.
          FEN_Contexte* asking = p.pAppelant.get();
          if (!(w->wOuverture & (FEN_MODALE | FEN_HOTE)) && asking && asking != w && bFEN_ContexteValide(asking)) {
            // The loop just prepared goes on the new window's stack before the asking window
            // becomes current.
            if (!bRUN_EmpileEtapePreparee(w) || !bFEN_ActiveContexte(asking, 16)) return 4;
            // The step ends in the asking window with 3, so the code that opened this window
            // continues there.
            step->nRetour = 3;
            step->pFenetreRetour = asking;
            return 3;
          }
          return loop;
        }
        // The flag was already clear, so this was a walk of the initialisations without an
        // opening: no event is posted and no loop prepared.
        w->dwFlags |= FEN_OUVERTURE;
        step->nPhase = 99;
        return 3;
      }
      case 6: {
        std::uint16_t status = 0;
        // The window closed during its own opening; what its code had begun is abandoned before
        // another window is made current.
        nEVE_AbandonneTraitement(w, &status);
        std::int16_t row = nFEN_LigneDeContexte(w);
        FEN_Contexte* keep = pstFEN_ContexteDeLigne(nFEN_FenetreCible(row, w));
        step->nPhase = 99;
        if (keep && keep != w && !bFEN_ActiveContexte(keep, 7)) return 4;
        return 3;
      }
      default:
        return 3;
    }
    // Phases that end with a break pass here, which saves the parameters before the next phase.
    vRUN_FixeParametres(step, p);
  }
}

std::int16_t nRUN_PrepareOuvertureDifferee(FEN_DemandeDifferee* request) {
  FEN_Contexte* root = pstFEN_ContexteProgramme();
  if (!root || !bFEN_ActiveContexte(root, 21)) return 4;
  // The step stores only the far pointer. The request must therefore stay allocated until the step
  // runs, and the step frees it.
  win::FARPTR fp = win::FarFromPtr(request);
  return nRUN_PrepareEtape(nFEN_EtapeOuvertureDifferee, 0, &fp, sizeof fp);
}

std::int16_t nFEN_EtapeOuvertureDifferee(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  auto fp = stRUN_Parametres<win::FARPTR>(step);
  auto* request = static_cast<FEN_DemandeDifferee*>(win::PtrFromFar(fp, sizeof(FEN_DemandeDifferee)));
  if (!request) return 4;
  if (step->nPhase == 0) {
    // Set before the close is prepared, so that the return from it skips to the opening.
    step->nPhase = 1;
    std::int16_t bx = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXBORDER));
    std::int16_t by = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYBORDER));
    // The cover is one border larger than the screen on each side, so its frame falls outside.
    // With a border of 1 and a width of 640 it starts at -1 and is 642 wide.
    g->hCouverture = win::CreateWindow(pszFEN_ClasseRuntime(), "toto", win::WS_POPUP | win::WS_VISIBLE, -bx, -by,
                                       win::GetSystemMetrics(win::SM_CXSCREEN) + 2 * bx,
                                       win::GetSystemMetrics(win::SM_CYSCREEN) + 2 * by, 0, 0, hFEN_InstanceDLL(),
                                       nullptr);
    if (FEN_Contexte* first = pstFEN_PremiereFenetre()) {
      std::int16_t row = nFEN_LigneDeContexte(first);
      // Mode 1 closes the first window without its closing code, so that code cannot refuse. If no
      // close had to be prepared, the opening follows in this same call.
      if (nFEN_PrepareFermeture(row, row, 1, 0) == 2) return 2;
    }
  }
  // The names are copied first because the opening reads them after the request is freed.
  FEN_DemandeDifferee copy = *request;
  bMEM_Libere(request);
  std::int16_t r = nFEN_OuvreFenetre(copy.szFichier, copy.szAlias, copy.nX, copy.nY, copy.wFlags);
  // A prepared opening is passed on as 8, where the other functions here return 2.
  return r == 2 ? 8 : r;
}

// --- closing ---

std::int16_t nFEN_PrepareFermeture(std::int16_t row, std::int16_t asked, std::int16_t mode, std::int16_t flag) {
  // With no window left that has a handle there is nothing to close and no step is prepared.
  if (nFEN_NbFenetresAvecHandle() == 0) return 0;
  FEN_Contexte* w = pstFEN_ContexteDeLigne(row);
  // The window that will keep the focus is chosen while the closing one still has its row.
  std::int16_t focus = nFEN_FenetreCible(row, w);
  if (FEN_Contexte* keep = pstFEN_ContexteDeLigne(focus)) bFEN_ActiveContexte(keep, 115);
  ParamsFermeture p{row, mode, flag, focus, asked};
  return nRUN_PrepareEtape(nFEN_MachineFermeture, 0, &p, sizeof p);
}

// Phase 0 closes the children, 2 runs the closing code, 3 reads its verdict and 6 destroys the
// window. The window that holds this step can differ from the one being closed, so steps prepared
// here are told to return to it.
std::int16_t nFEN_MachineFermeture(FEN_Contexte* on, RUN_Etape* step, std::int16_t code) {
  ParamsFermeture p = stRUN_Parametres<ParamsFermeture>(step);
  // The close of a child asked with the flag ends with 6: its parent goes on
  // and closes itself once its children are gone.
  if (code == 6 && step->nPhase == 0) code = 0;
  if (code) return code;
  FEN_Contexte* w = pstFEN_ContexteDeLigne(p.nLigne);
  if (!w || !bFEN_ContexteValide(w)) {
    // The window is gone already: the close counts as done, and for rows other than 0 the window
    // meant to keep the focus becomes current.
    if (p.nLigne == 0) return 3;
    if (FEN_Contexte* keep = pstFEN_ContexteDeLigne(p.nLigneFocus))
      if (!bFEN_ActiveContexte(keep, 9)) return 4;
    return 3;
  }
  for (;;) {
    switch (step->nPhase) {
      case 0: {
        // The phase stays 0 while a child is being closed, so the next call asks for child number
        // 0 again. Three children thus take three rounds, and a fourth finds none.
        if (FEN_Contexte* child = pstFEN_EnfantNumero(w, 0)) {
          // The row first asked for travels down unchanged, so each child can tell that it closes
          // on behalf of another window.
          std::int16_t r = nFEN_PrepareFermeture(nFEN_LigneDeContexte(child), p.nLigneDemandee, p.nMode, p.bFlag);
          if (r == 2) {
            // The child's close ends back in the window whose stack holds
            // this step, which the child's close made current no more.
            vRUN_EtapeRetour(on, 3);
            return 2;
          }
        }
        step->nPhase = 2;
        break;
      }
      case 2: {
        if (!bFEN_ActiveContexte(w, 10)) return 4;
        win::FARPTR closing = lpEVE_CodeFenetre(w, w->nCodes[CHG_FEF]);
        if (closing && p.nMode == 0) {
          // While this is set nFEN_OuvreFenetre refuses to open modeless windows under this one.
          w->dwFlags |= FEN_CODE_FERMETURE;
          step->nPhase = 3;
          std::int16_t r = nEVE_PrepareTraitement(w, closing, 0, EVE_FERMETURE_CODE, nullptr);
          vRUN_EtapeRetour(on, 3);
          return r;
        }
        step->nPhase = 6;
        break;
      }
      case 3:
        // The closing code is over, whatever it decided, so daughters may be opened again if the
        // window stays.
        w->dwFlags &= ~FEN_CODE_FERMETURE;
        if (bFEN_FocusDemande(w)) {
          // The closing code refused the close.
          w->dwFlags &= ~FEN_FERMETURE_HOTE;
          // A refusal by a child also cancels the close of the window first asked for; its mark
          // would otherwise remain.
          if (FEN_Contexte* asked = pstFEN_ContexteDeLigne(p.nLigneDemandee)) asked->dwFlags &= ~FEN_FERMETURE_HOTE;
          vFEN_FixeDerniereFenetre(w);
          nFEN_DonneFocus(w, hRUN_HandleObjet(w->pCourant.get()));
          return 3;
        }
        step->nPhase = 6;
        break;
      default: {
        vFEN_ActiveArbre(0, 0, 1);
        FEN_Contexte* keep = pstFEN_ContexteDeLigne(p.nLigneFocus);
        if (keep && keep->hFenetre && w->wMDI != 2) {
          // The focus is moved while the closing window still exists, so that the system does not
          // choose the next one when it is destroyed.
          nFEN_DonneFocus(keep, keep->hFenetre);
          bEVE_PosteEvenement(keep, EVE_PRISE_FOCUS, on);
        }
        vFEN_FixeDerniereFenetre(w->pParent.get());
        // Only windows with a handle are counted, so only those are taken off.
        if (w->hFenetre) vFEN_CompteFenetre(-1);
        if (!bINS_ArretDemande()) vEVE_AbandonneImbriques(w);
        // Events still waiting for this window are dropped before the context they point to is
        // freed.
        vEVE_AnnuleFenetre(w);
        // Destroying a window sends messages to it and its neighbours; posting is suspended so
        // that these leave no events for a window being freed.
        vEVE_SuspendPostes(1);
        bool asked = p.nLigne == p.nLigneDemandee;
        // The context must not be used from here on; what follows relies on the row and on other
        // windows.
        bFEN_FermeContexte(w);
        vEVE_SuspendPostes(0);
        if (p.nLigne != 0) {
          // The window asked for gives way to the one that keeps the focus. A child gives way to
          // the window holding the step, which continues the parent's close.
          FEN_Contexte* next = asked ? keep : on;
          if (next && bFEN_ContexteValide(next) && !bFEN_ActiveContexte(next, asked ? 11 : 12)) return 4;
        }
        vFEN_RetireFenetre(p.nLigne);
        bUTI_TraiteMessages();
        // 6 reaches the parent's machine, which at phase 0 takes it as permission to go on.
        return p.bFlag ? 6 : 3;
      }
    }
  }
}

// Timers and links are released before the interpreter context, and the window's context goes last
// because the earlier lines still read it.
std::int16_t bFEN_FermeContexte(FEN_Contexte* w) {
  vRUN_RetireTimersFenetre(w);
  vEVE_LibereLiaisons(&w->stLiaisons);
  if (!bINS_ArretDemande() && w->nImbrication > 0) {
    std::uint16_t status = 0;
    nEVE_AbandonneTraitement(w, &status);
  }
  if ((w->dwFlags & FEN_CONTEXTE_PROPRE) && w->pInterp) {
    WR_ContexteInterp* mine = w->pInterp.get();
    WR_ContexteInterp* before = pstWrContexteCourant();
    // vWrLibereContexte takes no argument and works on the current context, so this window's own
    // is made current first. The earlier one is put back only if it is not the one just freed.
    vWrActiveContexte(mine);
    vWrLibereContexte();
    if (before != mine) vWrActiveContexte(before);
    w->pInterp = nullptr;
  }
  if (w->wOuverture & FEN_IMBRIQUEE) vINS_SortieImbrication();
  return bFEN_DetruitContexte(w);
}

// --- focus steps and activation ---

std::int16_t nRUN_PrepareFocusGagne(FEN_Contexte* w) {
  if (!w) return 3;
  // The window current now is recorded beside the one gaining the focus, so the step can make it
  // current again.
  ParamsFocusFenetre p{Lien<FEN_Contexte>::De(w), Lien<FEN_Contexte>::De(pstFEN_ContexteCourantValide())};
  std::int16_t r = nRUN_PrepareEtape(nRUN_EtapeFocusGagne, 0, &p, sizeof p);
  vRUN_EtapeRetour(pstFEN_ContexteCourantValide(), 3);
  return r;
}

// This mirrors nRUN_PrepareFocusGagne with the losing step; a null window counts as done.
std::int16_t nRUN_PrepareFocusPerdu(FEN_Contexte* w) {
  if (!w) return 3;
  ParamsFocusFenetre p{Lien<FEN_Contexte>::De(w), Lien<FEN_Contexte>::De(pstFEN_ContexteCourantValide())};
  std::int16_t r = nRUN_PrepareEtape(nRUN_EtapeFocusPerdu, 0, &p, sizeof p);
  vRUN_EtapeRetour(pstFEN_ContexteCourantValide(), 3);
  return r;
}

namespace {

// The window's focus code of a slot prepared to run in it, the step's own
// window current again after it; 0 when the window has none.
std::int16_t CodeFocus(FEN_Contexte* on, FEN_Contexte* w, RUN_Etape* step, int slot, std::uint16_t event,
                       std::int16_t reason) {
  win::FARPTR code = lpEVE_CodeFenetre(w, w->nCodes[slot]);
  if (!code) return 0;
  // Phase 1 is set only when there is code to run. When it has run, the gained step simply ends,
  // while the lost step looks whether the code asked for the focus.
  step->nPhase = 1;
  bFEN_ActiveContexte(w, reason);
  std::int16_t r = nEVE_PrepareTraitement(w, code, 0, event, nullptr);
  vRUN_EtapeRetour(on, 3);
  return r;
}

}  // namespace

std::int16_t nRUN_EtapeFocusGagne(FEN_Contexte* on, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsFocusFenetre p = stRUN_Parametres<ParamsFocusFenetre>(step);
  FEN_Contexte* w = p.pFenetre.get();
  if (!w || !bFEN_ContexteValide(w) || step->nPhase != 0) return 3;
  // The focus records are updated before the window's code runs, so that code finds the new state.
  vFEN_FixeFocus(w);
  if (pstFEN_FocusPerdu() == w) vFEN_FixeFocusPerdu(nullptr);
  vFEN_MarqueFocusDemande(w, 0);
  if (std::int16_t r = CodeFocus(on, w, step, CHG_PRF, EVE_PRISE_FOCUS_CODE, 133)) return r;
  // Reached only when the window has no such code; otherwise the step returned above.
  if (FEN_Contexte* before = p.pPrecedente.get(); before && bFEN_ContexteValide(before)) bFEN_ActiveContexte(before, 314);
  return 3;
}

std::int16_t nRUN_EtapeFocusPerdu(FEN_Contexte* on, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsFocusFenetre p = stRUN_Parametres<ParamsFocusFenetre>(step);
  FEN_Contexte* w = p.pFenetre.get();
  if (!w || !bFEN_ContexteValide(w)) return 3;
  if (step->nPhase == 0) {
    vFEN_FixeFocusPerdu(w);
    // Cleared before the code runs, so a request found afterwards comes from that code.
    vFEN_MarqueFocusDemande(w, 0);
    if (std::int16_t r = CodeFocus(on, w, step, CHG_PEF, EVE_PERTE_FOCUS_CODE, 312)) return r;
    if (FEN_Contexte* before = p.pPrecedente.get(); before && bFEN_ContexteValide(before))
      bFEN_ActiveContexte(before, 313);
    return 3;
  }
  // The code run on losing the focus asked to keep it, so the window is activated again.
  if (bFEN_FocusDemande(w)) bEVE_PosteEvenement(w, EVE_ACTIVATION, w);
  return 3;
}

void vFEN_Activation(FEN_Contexte* w, std::int16_t state, win::HWND other) {
  vFEN_PremierPlan(w, state != 0);
  // Changes of activation during a load, or caused by nFEN_DonneFocus itself, are not the user's
  // and post no events.
  if (w->dwFlags & (FEN_CHARGEMENT | FEN_DONNE_FOCUS)) return;
  FEN_Contexte* o = other ? pstFEN_ContexteDeHandle(other) : nullptr;
  bool busy = o && (o->dwFlags & (FEN_CHARGEMENT | FEN_DONNE_FOCUS));
  if (state == 0) {
    if (busy) return;
    // A deactivation is only recorded. The events wait for the next activation, when it is known
    // which window gains.
    vFEN_FixeFocusPerdu(w);
    vFEN_FixeDesactivee(w);
    return;
  }
  if (busy && o != w && win::IsWindow(other)) return;
  FEN_Contexte* last = pstFEN_Desactivee();
  // Coming back to the window that was left last, for instance from another application, is
  // neither a loss nor a gain.
  if (!last || last == w) return;
  // The remembered window may have been closed since, so its handle must still lead back to the
  // same context.
  if (last->hFenetre && pstFEN_ContexteDeHandle(last->hFenetre) == last) bEVE_PosteEvenement(last, EVE_PERTE_FOCUS, last);
  bEVE_PosteEvenement(w, EVE_PRISE_FOCUS, w);
}

std::int16_t nFEN_DonneFocus(FEN_Contexte* w, win::HWND target) {
  // When the focus is in another application's window it is not taken from there.
  if (!w || !target || !FocusAuRuntime()) return 0;
  if (target == w->hFenetre) {
    win::HWND f = win::GetFocus();
    // Giving the focus to the window itself takes it out of a field inside. That field must pass
    // its required and range checks, and a control that cannot be identified blocks the move.
    if (f && f != target && win::IsChild(target, f)) {
      FEN_Objet* o = ObjetDuFocus(w);
      if (!o || bEVE_ControleObligatoire(o) || bEVE_ControleBornes(o)) return 0;
    }
  }
  // SetFocus sends its activation messages before it returns; the flag makes vFEN_Activation
  // ignore them.
  w->dwFlags |= FEN_DONNE_FOCUS;
  win::SetFocus(target);
  w->dwFlags &= ~FEN_DONNE_FOCUS;
  // A field out of sight in a scrollable window is scrolled into view.
  if (target != w->hFenetre) vFEN_MontreObjet(w, pstFEN_ObjetDeHandle(target, w));
  return 1;
}

FEN_Objet* pstFEN_PremierChamp(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  // Searches in tab order from the control after the head and stops when the ring closes.
  auto first = [&](auto ok) -> FEN_Objet* {
    for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get())
      if (ok(o)) return o;
    return nullptr;
  };
  // Each pass is looser than the one before: real fields, then anything but buttons, then tables
  // that take the focus, then the validation button if it is visible and enabled. The head is the
  // answer when nothing fits, so callers must allow for a result that is no field.
  if (FEN_Objet* o = first([](FEN_Objet* x) { return bCHP_PeutPrendreFocus(x) && !Pseudo(x); })) return o;
  if (FEN_Objet* o = first([](FEN_Objet* x) { return bCHP_PeutPrendreFocus(x) && x->nType != O_BOUTON; })) return o;
  if (FEN_Objet* o = first([](FEN_Objet* x) { return x->nType == O_TABLEAU && (x->cEtat & OBJ_FOCUS_TABLE); })) return o;
  FEN_Objet* button = pstFEN_BoutonValidation(w);
  if (button && button != head && !(button->cEtat & (OBJ_INVISIBLE | OBJ_GRISE | OBJ_INACTIF))) return button;
  return head;
}

FEN_Objet* pstFEN_ObjetSuivant(FEN_Contexte* w, FEN_Objet* o, std::int16_t forward) {
  FEN_Objet* head = w->pTete.get();
  if (!o) o = head;
  FEN_Objet* x = o;
  // The bound ends the search even if the ring never comes back to its start.
  for (int guard = 0; guard < 10000; ++guard) {
    x = forward ? x->pTabSuivant.get() : x->pTabPrecedent.get();
    if (!x || x == o) break;
    if (x != head && bCHP_PeutPrendreFocus(x)) return x;
  }
  // After a full turn the starting control is returned if it can take the focus itself, which
  // covers a window with a single field.
  return o != head && bCHP_PeutPrendreFocus(o) ? o : head;
}

// --- routines of the opening ---

// Every control's link from its bound item name (the element of its rank
// among its homonyms); tables decide their columns' links themselves.
void vFEN_InitLiaisons(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get()) {
    if (o->nType == O_TABLEAU && !nTAB_PrepareFichier(o)) nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_TABLE)});
    // Columns are left to their table, and a control that already names a file keeps the link it
    // has.
    if (o->nType == O_TABLEAU || o->bDansTableau || o->stLien.szFichier[0]) continue;
    vCHP_LienDeNom(o);
    o->stLien.nRang = o->nRangHomonyme;
  }
}

std::int16_t bFEN_LieObjets(FEN_Objet* head) {
  if (!head) return 0;
  FEN_Contexte* w = head->pFenetre.get();
  FEN_Objet* button = w ? pstFEN_BoutonValidation(w) : nullptr;
  // The head standing for the button means the window has none; the links are then emptied.
  if (button == head) button = nullptr;
  for (FEN_Objet* o = head->pSuivant.get(); o && o != head; o = o->pSuivant.get()) {
    o->pLien1 = button;
    o->pLien2 = button;
    // A table's columns, outside the ring, click the same button.
    const TAB_Tableau* t = o->nType == O_TABLEAU ? pstTAB_Description(o) : nullptr;
    for (std::int16_t n = 0; t && t->lpColonnes && n < t->nColonnes; ++n)
      if (FEN_Objet* c = pTAB_Colonne(t, n)->pObjet.get()) c->pLien1 = c->pLien2 = button;
  }
  return 1;
}

std::int16_t bFEN_OuvreAnalyseFenetre(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get())
    vCHP_MarqueModifie(o, 0);
  // Every table reset: file tables show their first page.
  vFEN_OperationTousChamps(head);
  // A file table counted from its file at once.
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get()) {
    TAB_Parcours* p = pstTAB_Parcours(o);
    // The test on the table's description follows the test on its file walk, so controls without
    // one are passed over.
    if (p && (pstTAB_Description(o)->wFlags & TAB_COMPTE_FICHIER)) lTAB_ModeFichier(p, 1, "");
  }
  return 1;
}

std::int16_t bFEN_CalculeRecouvrements(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  w->nNbRecouvrements = 0;
  for (FEN_Objet* a = head ? head->pSuivant.get() : nullptr; a && a != head; a = a->pSuivant.get()) {
    // The inner walk starts after the outer control, so each pair is met once: three controls that
    // all overlap give 3 rows, not 6.
    for (FEN_Objet* b = a->pSuivant.get(); b && b != head; b = b->pSuivant.get()) {
      win::RECT ra{a->nX, a->nY, static_cast<std::int16_t>(a->nX + a->nLargeur), static_cast<std::int16_t>(a->nY + a->nHauteur)};
      win::RECT rb{b->nX, b->nY, static_cast<std::int16_t>(b->nX + b->nLargeur), static_cast<std::int16_t>(b->nY + b->nHauteur)};
      win::RECT common{};
      // A control at 10,10 of 50 by 20 ends at 60,30. Another at 40,20 of the same size shares
      // 40,20 to 60,30 with it, and that is stored as the common part.
      if (!Intersection(&common, ra, rb)) continue;
      if (w->nNbRecouvrements >= w->nCapRecouvrements) {
        // Room is added five rows at a time. The size is computed in 32 bits and compared with the
        // limit before it is narrowed to 16, so it cannot wrap to a small block.
        std::uint32_t bytes = (w->nCapRecouvrements + 5u) * sizeof(FEN_Recouvrement);
        void* grown = bytes <= MEM_TAILLE_MAX ? pMEM_Realloue(w->pRecouvrements.get(), static_cast<std::uint16_t>(bytes))
                                              : nullptr;
        // The rows recorded so far and their count stay as they are when the table cannot grow.
        if (!grown) return 0;
        w->pRecouvrements = static_cast<FEN_Recouvrement*>(grown);
        w->nCapRecouvrements = static_cast<std::uint16_t>(w->nCapRecouvrements + 5);
      }
      // The address is taken again for each row, since growing may have moved the table.
      FEN_Recouvrement* rows = static_cast<FEN_Recouvrement*>(
          win::PtrFromFar(w->pRecouvrements.fp, w->nCapRecouvrements * sizeof(FEN_Recouvrement)));
      rows[w->nNbRecouvrements++] = FEN_Recouvrement{Lien<FEN_Objet>::De(a), ra, common};
      // Both controls are marked, though the row names only the first.
      a->wFlags |= OBJ_RECOUVRE;
      b->wFlags |= OBJ_RECOUVRE;
    }
  }
  return 1;
}

std::int16_t nFEN_MontreFenetre(FEN_Contexte* w) {
  if (!w->hFenetre) return 3;
  // The flag is up only during ShowWindow, so code handling the messages sent meanwhile can tell
  // that the runtime is showing the window.
  w->dwFlags |= FEN_MONTRE;
  win::ShowWindow(w->hFenetre, win::SW_SHOWNORMAL);
  w->dwFlags &= ~FEN_MONTRE;
  // The window is painted at once, before the opening goes on to its tables and its code.
  win::UpdateWindow(w->hFenetre);
  return 3;
}

}  // namespace kv
