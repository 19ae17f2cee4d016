// Programs: opening a project, its start and end steps, the root context,
// the analysis, the run flags and the window bookkeeping of a client.
#include "vazovar/run_programme.h"

#include <cstring>

#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/msg.h"
#include "core/prj.h"
#include "data/qf.h"
#include "kv/segment.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "vazovar/chg.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_etape.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_PROJET_OUVERT = 4001;
constexpr std::uint16_t MSG_FERMER_FENETRES = 4024;
constexpr std::uint16_t MSG_INCONNU = 2096, MSG_INVALIDE = 2097, MSG_EN_COURS = 2098, MSG_INCOMPATIBLE = 2101;
constexpr std::uint16_t MSG_CHARGEMENT = 3768;
constexpr std::uint16_t MSG_INIT = 2070, MSG_KVD = 2071, MSG_MIGRER = 3893, MSG_DLL = 2074, MSG_DLL_VERSION = 2075;
constexpr std::uint16_t MSG_ANALYSE = 3892;
const char kInitialisation[] = "<PROGRAMME>.INP";

struct ProgrammeGlobals {
  std::int16_t bLance;             // a program is started
  std::int16_t bRacineHote;        // its root was made for windows the host opened
  std::int16_t bAnalyse;           // an analysis is open
  std::int16_t bAnalyseHote;       // the host opened it (APPL)
  std::int16_t bCodeRacine;        // the root ran the initialisation code
  Lien<FEN_Contexte> pFocus;       // the window that has the focus
  Lien<FEN_Contexte> pFocusPerdu;  // the window that lost it last
  Lien<FEN_Contexte> pDesactivee;  // the window deactivated last
};
win::PerClient<ProgrammeGlobals> g(KvSegment());

#pragma pack(push, 1)
struct ParamsDebut {
  std::int16_t bHote;
};
struct ParamsFin {
  std::int16_t nMode;
};
#pragma pack(pop)

std::int16_t Erreur(std::int16_t host) {
  if (host) vINS_ResultatTouche("*E*");
  return 4;
}

}  // namespace

std::int16_t bRUN_ProgrammeLance() { return g->bLance; }
std::int16_t bRUN_RacineHote() { return g->bRacineHote; }
std::int16_t bRUN_AnalyseOuverte() { return g->bAnalyse; }

void vRUN_InitIndicateurs() {
  ProgrammeGlobals& c = *g;
  c.bLance = c.bRacineHote = c.bAnalyse = c.bAnalyseHote = c.bCodeRacine = 0;
}

FEN_Contexte* pstRUN_CreeContexteProgramme() {
  FEN_Contexte* root = pstFEN_CreeContexte();
  if (!root) return nullptr;
  std::memcpy(root->szNom, "<PROGRAMME>", sizeof "<PROGRAMME>");
  vFEN_FixeContexteProgramme(root);
  return root;
}

std::int16_t bRUN_PrepareProgramme() {
  ProgrammeGlobals& c = *g;
  if (c.bLance) return 1;
  vINS_ResultatTouche("");
  FEN_Contexte* root = pstRUN_CreeContexteProgramme();
  WR_ContexteInterp* ctx = root ? pstWrCreeContexte(nullptr, false) : nullptr;
  if (!ctx) {
    if (root) vRUN_DetruitProgramme(root);
    vINS_ResultatTouche("*E*");
    return 0;
  }
  root->pInterp = ctx;
  c.bLance = c.bRacineHote = 1;
  return 1;
}

std::int16_t nRUN_OuvreProgramme(const char* name, std::int16_t host) {
  ProgrammeGlobals& c = *g;
  if (!name || !*name) return c.bLance ? nRUN_PrepareFinProgramme(1) : 3;
  if (c.bLance) {
    if (!c.bRacineHote) {
      nMSG_Erreur(MSG_PROJET_OUVERT);
      return Erreur(host);
    }
    if (pstFEN_PremiereFenetre()) {
      nMSG_Erreur(MSG_FERMER_FENETRES, {name});
      return Erreur(host);
    }
    vRUN_DetruitProgramme(pstFEN_ContexteProgramme());
  }
  PRJ_Analyse analysis{};
  std::int16_t r = nPRJ_OuvreProjet(name, 1, &analysis);
  if (r) {
    std::uint16_t id = r == 1 ? MSG_INCONNU : r == 2 ? MSG_INVALIDE : r == 3 ? MSG_EN_COURS
                     : r == 4 ? MSG_INCOMPATIBLE : MSG_CHARGEMENT;
    nMSG_Signale(2, id, {name});
    return Erreur(host);
  }
  if (!pstRUN_CreeContexteProgramme()) return Erreur(host);
  if (!c.bAnalyseHote) vRUN_FermeAnalyse();
  if (analysis.szNom[0] && !bRUN_OuvreAnalyse(analysis.szNom, host)) return 4;
  return nRUN_LanceProgramme(host);
}

std::int16_t nRUN_LanceProgramme(std::int16_t host) {
  ParamsDebut p{host};
  return nRUN_PrepareEtape(nRUN_EtapeDebutProgramme, 0, &p, sizeof p);
}

std::int16_t nRUN_EtapeDebutProgramme(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  ProgrammeGlobals& c = *g;
  ParamsDebut p = stRUN_Parametres<ParamsDebut>(step);
  if (code == 4) return Erreur(p.bHote);
  if (code) return code;
  switch (step->nPhase) {
    case 0: {
      WR_ContexteInterp* ctx = pstWrCreeContexte(nullptr, false);
      if (!ctx) return Erreur(p.bHote);
      w->pInterp = ctx;
      step->nPhase = 1;
      dyn::Espace space{};
      DYN_HandleObjet handle = 0;
      void* init = pstLOC_ChercheProcedure(kInitialisation, nullptr, &space, &handle) ? pWrDeclareObjet(space, handle)
                                                                                    : nullptr;
      if (init) {
        c.bCodeRacine = 1;
        return nEVE_PrepareTraitement(w, win::FarFromPtr(init), EVE_MODE2 | EVE_SANS_ABANDON, EVE_OUVERTURE_CODE,
                                      nullptr);
      }
      [[fallthrough]];
    }
    case 1: {
      if (bFEN_FermetureEnCours(w)) return 3;
      c.bLance = 1;
      step->nPhase = 99;
      char first[FEN_NOM] = {};
      if (bPRJ_NomFenetreDepart(first, sizeof first) && first[0] != '<')
        return nFEN_OuvreFenetre(first, "", -1, -1, p.bHote ? 99 : 3);
      return 3;
    }
    default:
      return 3;
  }
}

std::int16_t nRUN_PrepareFinProgramme(std::int16_t mode) {
  ParamsFin p{mode};
  return nRUN_PrepareEtape(nRUN_EtapeFinProgramme, 0, &p, sizeof p);
}

std::int16_t nRUN_EtapeFinProgramme(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  ProgrammeGlobals& c = *g;
  ParamsFin p = stRUN_Parametres<ParamsFin>(step);
  if (code != 0 && code != 6) return code;
  if (step->nPhase == 0) {
    if (FEN_Contexte* first = pstFEN_PremiereFenetre()) {
      std::int16_t row = nFEN_LigneDeContexte(first);
      std::int16_t r = nFEN_PrepareFermeture(row, row, 1, 0);
      if (r == 2) return 2;
    }
    step->nPhase = 1;
  }
  FEN_Contexte* root = pstFEN_ContexteProgramme();
  if (root && c.bCodeRacine) {
    std::uint16_t status = 0;
    nEVE_AbandonneTraitement(root, &status);
    c.bCodeRacine = 0;
  }
  if (!c.bRacineHote || p.nMode != 0) {
    if (!c.bRacineHote) {
      vRUN_FermeAnalyse();
      nPRJ_OuvreProjet("", 1, nullptr);
      nCHG_Bibliotheque(nullptr, 0, 1);
    }
    if (root) vRUN_DetruitProgramme(root);
  }
  return 3;
}

void vRUN_DetruitProgramme(FEN_Contexte* root) {
  ProgrammeGlobals& c = *g;
  if (root) {
    if (WR_ContexteInterp* ctx = root->pInterp.get()) {
      vWrActiveContexte(ctx);
      vWrLibereContexte();
      root->pInterp = nullptr;
    }
    bFEN_DetruitContexte(root);
  }
  vFEN_FixeContexteProgramme(nullptr);
  c.bLance = c.bRacineHote = 0;
}

std::int16_t bRUN_OuvreAnalyse(const char* name, std::int16_t host) {
  ProgrammeGlobals& c = *g;
  if (c.bAnalyse || !name || !*name) return 1;
  std::int16_t r = nQF_OuvreAnalyse(name[0] == '<' ? "" : name, nullptr);
  if (r == 0) {
    c.bAnalyse = 1;
    vINS_ResultatTouche("");
    return 1;
  }
  std::uint16_t id = r <= 3 ? MSG_INIT : r == 4 ? MSG_KVD : r == 5 ? MSG_MIGRER : r == 6 ? MSG_DLL
                   : r == 7 ? MSG_DLL_VERSION : MSG_ANALYSE;
  if (!(r == 4 && host)) nMSG_Signale(2, id, {r});
  vINS_ResultatTouche("*E*");
  return 0;
}

void vRUN_FermeAnalyse() {
  ProgrammeGlobals& c = *g;
  if (!c.bAnalyse) return;
  vQF_FermeAnalyse();
  c.bAnalyse = c.bAnalyseHote = 0;
}

void vRUN_MarqueAnalyseHote() { g->bAnalyseHote = 1; }

void vFEN_FixeFocus(FEN_Contexte* w) { g->pFocus = w; }
FEN_Contexte* pstFEN_Focus() { return g->pFocus.get(); }
void vFEN_FixeFocusPerdu(FEN_Contexte* w) { g->pFocusPerdu = w; }
FEN_Contexte* pstFEN_FocusPerdu() { return g->pFocusPerdu.get(); }
void vFEN_FixeDesactivee(FEN_Contexte* w) { g->pDesactivee = w; }
FEN_Contexte* pstFEN_Desactivee() { return g->pDesactivee.get(); }

void vFEN_RazCourant() {
  g->pFocus = g->pFocusPerdu = g->pDesactivee = nullptr;
}

void vFEN_OublieFenetre(const FEN_Contexte* w) {
  ProgrammeGlobals& c = *g;
  for (Lien<FEN_Contexte>* p : {&c.pFocus, &c.pFocusPerdu, &c.pDesactivee})
    if (*p == w) *p = nullptr;
}

std::int16_t nFEN_SansValidationDDE() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  FEN_Objet* head = w ? w->pTete.get() : nullptr;
  if (!head) return 0;
  head->wFlags |= OBJ_SANS_VALIDATION;
  return 1;
}

std::int16_t nRUN_EmpileParametres(const char* text) {
  std::int16_t n = 0;
  for (const char* p = text && *text ? text : nullptr; p;) {
    const char* tab = std::strchr(p, '\t');
    std::size_t len = tab ? static_cast<std::size_t>(tab - p) : std::strlen(p);
    std::uint16_t h = hWrNouvelleChaine(p, static_cast<std::uint16_t>(len), 0);
    WR_Valeur v{};
    v.w = h;
    WR_Type t{12, 0, 0, {}};
    vWrEmpile(&v, &t);
    ++n;
    p = tab ? tab + 1 : nullptr;
  }
  return n;
}

std::int16_t nRUN_SignaleErreurOuverture(std::uint16_t message, const char* name) {
  nFEN_FinSablier();
  return nMSG_Signale(1, message, {name});
}

}  // namespace kv
