// Named code, the code-run step, the reset step and the timed wait.
#include "vazovar/fen_code.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/loc.h"
#include "core/prj.h"
#include "core/msg.h"
#include "sb/sb.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/run_etape.h"

namespace kv {
namespace {

// Resolves the written name of a piece of code and provides the steps that run code, reset
// controls, initialise a window again and wait for a time. bEVE_AnalyseTraitement splits a name
// with bFEN_DecoupeTraitement, then tries control codes, procedures and window codes. The Lance
// functions store their arguments in a packed parameter block and prepare a step; the matching
// Etape function reads the block back on each entry and uses nPhase to know how far it got. A
// non-zero code coming in from a step above is passed on.
constexpr std::uint16_t MSG_SYNTAXE = 2107, MSG_FENETRE = 2081, MSG_PROCEDURE = 2111, MSG_FONCTION = 2104;
constexpr std::uint16_t MSG_SANS_FENETRE = 1071;
constexpr std::int16_t RAISON_CIBLE = 40, RAISON_RETOUR = 41;
constexpr std::int32_t CENTIEMES_JOUR = 8640000;

// The words a process part may be, compared on their first three letters.
constexpr const char* kMots[] = {
    "ACC", "AFFICHE", "API", "APL", "AVI", "CAL", "CLIC", "ENL", "ENTREE", "FEF", "FIL", "INF", "INITIALISATION",
    "LAC", "LENTREE", "LIA", "LSORTIE", "MODIFIE", "PEF", "PRECEDENT", "PRF", "PRO", "REA", "SORTIE", "SUIVANT", "VIS"};
// A control's ten codes, and the aliases at the same places.
const char kCodesObjet[] = "INIENTSORMODCLILENLSOAFFPRESUI";
// Position links the two lists: ACC at place 3 stands for MOD, VIS at 7 for AFF. The first match
// wins, so the later SOR and ACC serve as fillers that keep the places aligned.
const char kAliasObjet[] = "INIENTSORACCSORENLACCVISLIALAC";
// A code's place is its index in the window's nCodes: INF is 0, MOD is 4.
const char kCodesFenetre[] = "INFFEFPRFPEFMOD";

// Accepts a prefix of at least three letters of a listed word: INIT passes for INITIALISATION,
// while IN is too short and CLICK is longer than CLIC.
bool MotTraitement(const char* p) {
  std::size_t n = std::strlen(p);
  if (n < 3) return false;
  for (const char* w : kMots)
    if (n <= std::strlen(w) && !std::strncmp(p, w, n)) return true;
  return false;
}

// The place (0-based) of a three-letter code in a list of them, -1 none.
int Place(const char* list, const char* code) {
  // The list is read three letters at a time up to its terminator; MOD starts at letter 9 of
  // kCodesObjet and gives 3.
  for (int i = 0; list[3 * i]; ++i)
    if (!std::strncmp(list + 3 * i, code, 3)) return i;
  return -1;
}

void Copie(char* out, std::size_t size, const char* from, std::size_t n) {
  // Cuts text that is too long. The size must be at least 1, because size - 1 is unsigned and
  // would wrap.
  if (n > size - 1) n = size - 1;
  std::memcpy(out, from, n);
  out[n] = 0;
}

// The code slot of a control for a process, -1 when the process is none of
// a control's: the exit of a button is its click, the modification of a
// table its row exit.
int Place(const FEN_Objet* o, const char* process) {
  // These exceptions come before the lists, where SOR would give place 2 and ACC place 3.
  bool click = o->nType == O_BOUTON || o->nType == O_BOUTONIMAGE || o->nType == O_ONGLET95;
  if (!std::strcmp(process, "SOR") && click) return CHG_CLI;
  if (!std::strcmp(process, "ACC") && o->nType == O_TABLEAU) return CHG_LSO;
  int i = Place(kCodesObjet, process);
  return i >= 0 ? i : Place(kAliasObjet, process);
}

// A procedure of the window's context, the window made current for the
// look-up.
win::FARPTR Procedure(FEN_Contexte* w, const char* name, const char* process) {
  // Room for a name of up to FEN_NOM - 1 characters, the dot, a three-letter process and the
  // terminator, which are the lengths bFEN_DecoupeTraitement delivers.
  char full[FEN_NOM + 8];
  Copie(full, sizeof full, name, std::strlen(name));
  if (process[0]) {
    std::strcat(full, ".");
    std::strcat(full, process);
  }
  FEN_Contexte* before = pstFEN_ContexteCourantValide();
  if (w) bFEN_ActiveContexte(w, RAISON_CIBLE);
  void* code = pstLOC_ChercheProcedure(full);
  if (before) bFEN_ActiveContexte(before, RAISON_RETOUR);
  return code ? win::FarFromPtr(code) : 0;
}

// The control's code, then a procedure; `found` tells whether a control
// with a code slot for the process decided.
win::FARPTR ObjetOuProcedure(FEN_Contexte* w, const char* name, const char* process, FEN_Objet** control,
                             bool* found) {
  *found = false;
  if (FEN_Objet* o = pstFEN_ChercheObjet(w, name, nullptr); o && process[0]) {
    int slot = Place(o, process);
    if (slot >= 0) {
      *found = true;
      *control = o;
      // The control has decided even if this gives 0; through found, the callers tell a control
      // without code from an unknown name.
      return lpEVE_CodeFenetre(w, o->nCodes[slot]);
    }
  }
  return Procedure(w, name, process);
}

#pragma pack(push, 1)
// Windows and controls are kept as far pointers and resolved on each entry of the step, as they
// may be gone by then. nMode 0 makes the target window current for the run; nMode 1 ends the step
// with 7.
struct ParamsCode {
  win::FARPTR lpFenetre;
  win::FARPTR lpObjet;
  win::FARPTR lpCode;
  std::int16_t nMode;
};
struct ParamsRaz {
  win::FARPTR lpFenetre;
  win::FARPTR lpObjet;     // the control being reset
  std::int16_t nValeur;
};
struct ParamsInit {
  win::FARPTR lpFenetre;
  std::int16_t bRaz;       // the controls are reset first
};
// Both times are in hundredths of a second; nDebut is filled in when the step first runs.
struct ParamsAttente {
  std::int32_t nDuree;
  std::int32_t nDebut;
  std::int16_t bSecond;
  std::int16_t bVariante;
};
#pragma pack(pop)

// A step prepared for the window `target`; the window current before
// becomes its return window when it is another.
template <class P>
std::int16_t PreparePour(FEN_Contexte* target, RUN_FonctionEtape fn, const P& p) {
  FEN_Contexte* before = pstFEN_ContexteCourantValide();
  std::int16_t r = nRUN_PrepareEtape(fn, 0, &p, sizeof p);
  if (before && before != target) vRUN_EtapeRetour(before, 3);
  return r;
}

}  // namespace

// Splits the written forms: F.C.SORTIE gives window F, control C, process SOR; C..SORTIE and
// C.SORTIE give control C and SOR; F.C gives window F and control C, as C is no process word. A
// leading @ sets silent. Answers 0 for an empty control, an unknown process or a window name that
// is too long.
std::int16_t bFEN_DecoupeTraitement(const char* name, char* window, char* control, std::int16_t size, char* process,
                                    std::int16_t* silent) {
  window[0] = control[0] = process[0] = 0;
  *silent = 0;
  if (*name == '@') {
    *silent = 1;
    ++name;
  }
  const char* dot = std::strchr(name, '.');
  std::size_t csize = static_cast<std::size_t>(size);
  const char* part = nullptr;  // the process part
  if (!dot) {
    Copie(control, csize, name, std::strlen(name));
  } else if (dot[1] == '.') {
    Copie(control, csize, name, static_cast<std::size_t>(dot - name));
    part = dot + 2;
  } else if (const char* second = std::strchr(dot + 1, '.')) {
    // An overlong window name is refused, not cut, since the cut name could match another window.
    if (dot - name > FEN_NOM - 1) return 0;
    Copie(window, FEN_NOM, name, static_cast<std::size_t>(dot - name));
    Copie(control, csize, dot + 1, static_cast<std::size_t>(second - dot - 1));
    part = second[1] == '.' ? second + 2 : second + 1;
  } else if (MotTraitement(dot + 1)) {
    Copie(control, csize, name, static_cast<std::size_t>(dot - name));
    part = dot + 1;
  } else {
    if (dot - name > FEN_NOM - 1) return 0;
    Copie(window, FEN_NOM, name, static_cast<std::size_t>(dot - name));
    Copie(control, csize, dot + 1, std::strlen(dot + 1));
  }
  if (part) {
    if (!MotTraitement(part)) return 0;
    // Shortened to the three letters the code lists use.
    Copie(process, 4, part, 3);
  }
  return control[0] != 0;
}

win::FARPTR bEVE_AnalyseTraitement(const char* given, FEN_Contexte** window, FEN_Objet** control,
                                   std::uint16_t* message) {
  *window = nullptr;
  *control = nullptr;
  *message = 0;
  char name[FEN_NOM + 64];
  Copie(name, sizeof name, given, std::strlen(given));
  // The word and code lists are in capitals and compared case by case, so a lower-case name would
  // not match them.
  for (char* c = name; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  char part[FEN_NOM], field[FEN_NOM], process[4];
  std::int16_t silent = 0;
  auto fail = [&](std::uint16_t id) -> win::FARPTR {
    if (!silent) *message = id;
    return 0;
  };
  if (!bFEN_DecoupeTraitement(name, part, field, FEN_NOM, process, &silent)) return fail(MSG_SYNTAXE);
  bool found = false;
  if (part[0]) {
    FEN_Contexte* w = pstFEN_ChercheFenetre(part);
    if (!w) return fail(MSG_FENETRE);
    *window = w;
    win::FARPTR code = ObjetOuProcedure(w, field, process, control, &found);
    return code || found ? code : fail(MSG_PROCEDURE);
  }
  // Without a window part, the window of the window functions comes before the current one.
  FEN_Contexte* w = pstFEN_FenetreDesFonctions();
  if (!w) w = pstFEN_ContexteCourantValide();
  if (!w) {
    // Reported here directly, so the caller finds message still 0.
    nMSG_Signale(2, MSG_SANS_FENETRE);
    return 0;
  }
  *window = w;
  win::FARPTR code = ObjetOuProcedure(w, field, process, control, &found);
  if (code || found) return code;
  // The name is tried as a window last, so a control or procedure of the same name wins. For
  // MAIN.MODIFIE, a window MAIN then gives its nCodes[4].
  FEN_Contexte* named = pstFEN_ChercheFenetre(field);
  if (!named) return fail(MSG_FONCTION);
  *window = named;
  int i = process[0] ? Place(kCodesFenetre, process) : -1;
  code = i >= 0 ? lpEVE_CodeFenetre(named, named->nCodes[i]) : 0;
  return code ? code : fail(MSG_SYNTAXE);
}

std::int16_t bEVE_CodeDuModule(std::int16_t slot, win::FARPTR code) {
  if (slot < 0 || !code) return 0;
  DYN_HandleObjet list = 0;
  dyn::Espace e = pstPRJ_EspaceModule(static_cast<std::uint16_t>(slot), &list);
  // No name is asked for; the look-up just tells whether the code belongs to the module.
  return e && bLOC_NomParCode(list, e, nullptr, win::PtrFromFar(code));
}

std::int16_t nEVE_LanceCode(FEN_Contexte* w, FEN_Objet* o, win::FARPTR code, std::int16_t mode) {
  if (!code) return 4;
  ParamsCode p{w ? win::FarFromPtr(w) : 0, o ? win::FarFromPtr(o) : 0, code, mode};
  return nRUN_PrepareEtape(nEVE_EtapeCode, 0, &p, sizeof p);
}

// Runs in two entries: phase 0 switches to the target window and prepares its code, and the next
// entry, once that code has ended, returns to the owning window.
std::int16_t nEVE_EtapeCode(FEN_Contexte* own, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsCode p = stRUN_Parametres<ParamsCode>(step);
  FEN_Contexte* target = Lien<FEN_Contexte>{p.lpFenetre}.get();
  // A target destroyed in the meantime is replaced by the step's own window.
  if (!target || !bFEN_ContexteValide(target)) target = own;
  if (step->nPhase == 0) {
    step->nPhase = 1;
    if (p.nMode == 0 && target != own) {
      WR_ContexteInterp* before = pstWrContexteCourant();
      if (!bFEN_ActiveContexte(target, RAISON_CIBLE)) return 4;
      // Activation can switch the interpreter context, so the parameters are brought over from the
      // one that was current before.
      if (pstWrContexteCourant() != before) vWrImporteParametres(before);
    }
    std::uint16_t flags = p.nMode == 0 ? EVE_ARG2_1 : EVE_ARG2_2;
    std::int16_t r = nEVE_PrepareTraitement(target, p.lpCode, flags, 0, Lien<FEN_Objet>{p.lpObjet}.get());
    if (r == 2 && target != own) vRUN_EtapeRetour(own, 3);
    return r;
  }
  if (p.nMode == 1) return 7;
  if (bFEN_ContexteValide(own)) bFEN_ActiveContexte(own, RAISON_RETOUR);
  return 3;
}

std::int16_t nFEN_LanceRaz(FEN_Contexte* w, std::int16_t value) {
  if (!w) return 4;
  FEN_Objet* head = w->pTete.get();
  // The controls form a ring: when it is empty, the head's next is the head itself and the step
  // ends at once.
  FEN_Objet* first = head ? head->pSuivant.get() : nullptr;
  return PreparePour(w, nFEN_EtapeRaz, ParamsRaz{win::FarFromPtr(w), first ? win::FarFromPtr(first) : 0, value});
}

std::int16_t nFEN_EtapeRaz(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsRaz p = stRUN_Parametres<ParamsRaz>(step);
  FEN_Contexte* w = Lien<FEN_Contexte>{p.lpFenetre}.get();
  FEN_Objet* head = w && bFEN_ContexteValide(w) ? w->pTete.get() : nullptr;
  for (;;) {
    FEN_Objet* o = Lien<FEN_Objet>{p.lpObjet}.get();
    if (!head || !o || o == head) return 3;
    if (step->nPhase == 0) {
      // Set before the operation: if nCHP_Manip answers other than 3, the step leaves here, and
      // its next entry skips the control already handled.
      step->nPhase = 1;
      CHP_Operation op{};
      op.nCode = CHP_RAZ;
      op.nIndice = -1;
      op.wOptions = p.nValeur == 0 ? CHP_OPT_RAZ : 0;
      std::int16_t r = nCHP_Manip(o, &op, 0);
      if (r != 3) return r;
    }
    step->nPhase = 0;
    FEN_Objet* next = o->pSuivant.get();
    p.lpObjet = next ? win::FarFromPtr(next) : 0;
    // The next control is written back to the step, so a later entry resumes from it.
    vRUN_FixeParametres(step, p);
  }
}

std::int16_t nFEN_LanceInit(FEN_Contexte* w, std::int16_t reset) {
  if (!w) return 4;
  return PreparePour(w, nFEN_EtapeInit, ParamsInit{win::FarFromPtr(w), reset});
}

std::int16_t nFEN_EtapeInit(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  if (code) return code;
  ParamsInit p = stRUN_Parametres<ParamsInit>(step);
  FEN_Contexte* w = Lien<FEN_Contexte>{p.lpFenetre}.get();
  if (!w || !bFEN_ContexteValide(w)) return 3;
  switch (step->nPhase) {
    case 0:
      // Advanced before the reset is launched, so that its end leads to the opening instead of a
      // second reset.
      step->nPhase = 1;
      if (p.bRaz) return nFEN_LanceRaz(w, 0);
      [[fallthrough]];
    case 1:
      // The opening runs again from the controls' initialisation codes.
      step->nPhase = 2;
      w->dwFlags &= ~(FEN_OUVERTURE | FEN_FOCUS_SUIVI);
      return nFEN_PrepareOuverture(3, w);
    default:
      return 3;
  }
}

std::int16_t nFEN_LanceAttente(std::int32_t duration, std::int16_t second, std::int16_t variant) {
  ParamsAttente p{duration, 0, second, variant};
  return nRUN_PrepareEtape(nFEN_EtapeAttente, 0, &p, sizeof p);
}

std::int16_t nFEN_EtapeAttente(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  ParamsAttente p = stRUN_Parametres<ParamsAttente>(step);
  std::uint32_t bits = FEN_ATTENTE | (p.bSecond ? FEN_ATTENTE2 : 0);
  // A code from above ends the wait early, and the wait flags must not outlive it.
  if (code) {
    w->dwFlags &= ~bits;
    return code;
  }
  switch (step->nPhase) {
    case 0:
      w->dwFlags |= bits;
      p.nDebut = lFEN_HeureCentiemes();
      vRUN_FixeParametres(step, p);
      [[fallthrough]];
    case 1:
      break;
    default: {
      std::int32_t elapsed = lFEN_HeureCentiemes() - p.nDebut;
      // Started at 8639900 and read at 100, the difference is -8639800, which becomes 200, or two
      // seconds.
      if (elapsed < 0) elapsed += CENTIEMES_JOUR;  // past midnight
      if (elapsed >= p.nDuree) {
        w->dwFlags &= ~bits;
        return 3;
      }
    }
  }
  // One pass of the message loop, then the clock again.
  step->nPhase = 2;
  // Base 17 is one pass (0x01) without activation events (0x10); 19 adds the host loop (0x02), and
  // 4 takes runtime events unless bSecond is set. With neither flag the mode is 21.
  std::uint16_t mode = static_cast<std::uint16_t>((p.bVariante ? 19 : 17) | (p.bSecond ? 0 : 4));
  return nFEN_PrepareBoucle(mode, 0);
}

// Local time of day in hundredths, back to 0 at midnight: 01:02:03.450 gives 360000 + 12000 + 300
// + 45 = 372345.
std::int32_t lFEN_HeureCentiemes() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return tm.tm_hour * 360000 + tm.tm_min * 6000 + tm.tm_sec * 100 + static_cast<std::int32_t>(ms / 10);
}

}  // namespace kv
