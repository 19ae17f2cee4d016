// Client registry: registration, selection, the per-client start and end
// sequences, the environment text and the client's flags.
#include "core/ins.h"

#include <cstring>

#include "controls/chp_lien.h"
#include "controls/chp_menuedition.h"
#include "core/cmd.h"
#include "core/dosprim.h"
#include "core/dynapi.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/names.h"
#include "core/prj.h"
#include "core/zon.h"
#include "data/qf.h"
#include "kv/segment.h"
#include "output/imp.h"
#include "output/dde.h"
#include "output/vbx.h"
#include "sb/sb.h"
#include "sb/dbg_lien.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/fen_bib.h"
#include "vazovar/chg.h"
#include "vazovar/cmd.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_info.h"
#include "vazovar/fen_outils.h"
#include "vazovar/mnu.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_programme.h"
#include "win/memory.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_INIT_NOYAU = 2078;
constexpr std::uint16_t MSG_DLL_INCOMPATIBLE = 4289;
constexpr std::uint16_t NB_HANDLES_DOS = 100;
constexpr std::uint16_t TAILLE_RESULTAT = 205;
constexpr std::uint16_t TAMPON = 32768;
constexpr std::uint16_t TAMPON_COURT = 4097;
constexpr const char* VERSION_DLL = "4.00A";

// How far a client's start went: its end undoes only what was started, so
// that a failed start never ends what a copied data area points at.
enum Niveau : std::uint16_t {
  N_RIEN,
  N_DOS,       // file primitives
  N_FEN,       // window layer (and the file and message layers)
  N_DYN,       // object spaces
  N_HOTE,      // host string space
  N_PRJ,       // runtime context and project layer
  N_WR,        // interpreter
  N_IMP,       // printing
  N_ZON,       // memory zones
  N_CHP,       // edit menu
  N_DDE,       // DDE
  N_DBG,       // debugger link
  N_COMPLET,   // work buffers and data-access glue: the client runs
};

// State shared by every client: the registry and the home data's words.
struct Partage {
  INS_Instance slots[INS_NB_CLIENTS];
  bool bCharge;           // the load routine ran
  bool bHomeOccupe;       // a client holds the home data
  FEN_Table* pstHandles;  // the shared window-handle map
  std::uint16_t wTaille1 = 0xFFFF, wTaille2 = 0xFFFF;  // creation size
};

struct InsGlobals {
  std::uint16_t wCle;           // this client's key
  std::uint16_t wNiveau;        // how far the start went (Niveau)
  char* pszEnv;                 // environment text, null when none
  std::int16_t bArret;          // stop-after-error
  std::int16_t bModeTest;       // DLL test mode
  std::int16_t nImbrication;    // window-opening nesting count
  std::int16_t bFenetreOuverte; // a window was opened
  std::int16_t bGardeTermine;   // re-entry guard of the fatal end
  char* pTampon;                // 32,768-byte work buffer
  char* pTamponCourt;           // 4,097-byte work buffer
  dyn::Espace pEspaceHote;      // host string space "DFP1"
};

Partage& P() {
  static Partage p;
  return p;
}
win::PerClient<InsGlobals> g(KvSegment());

void vINS_LibereTablesPartagees() {
  if (P().pstHandles) bFEN_LibereTableHandles(P().pstHandles);
  P().pstHandles = nullptr;
}

// The library's exit routine frees the shared tables.
struct Dechargement {
  ~Dechargement() {
    if (P().bCharge) vINS_LibereTablesPartagees();
  }
} dechargement;

void vINS_LibMainInit() {
  Partage& p = P();
  if (p.bCharge) return;
  p.bCharge = true;
  p.bHomeOccupe = false;
  p.pstHandles = pstFEN_CreeTableHandles();
}

// Every entry loads the home data first and restores the caller's on return.
struct EntreeHome {
  win::SegmentGuard guard{KvSegment()};
  EntreeHome() {
    vINS_LibMainInit();
    KvSegment().Select(KvSegment().Home());
  }
};

bool TacheVivante(win::HINSTANCE inst) {
  win::TASKENTRY te{};
  te.dwSize = sizeof te;
  for (bool ok = win::TaskFirst(&te); ok; ok = win::TaskNext(&te))
    if (te.hInst == inst) return true;
  return false;
}

void vINS_LibereTampons() {
  if (g->pTampon) bMEM_Libere(g->pTampon);
  if (g->pTamponCourt) bMEM_Libere(g->pTamponCourt);
  g->pTampon = g->pTamponCourt = nullptr;
}

void vINS_LibereEspaceHote() {
  if (g->pEspaceHote) dyn::vDynLibereEspace(g->pEspaceHote);
  g->pEspaceHote = {};
}

// The client's end, in its own data, for the parts its start reached.
void vINS_FinSequence() {
  std::uint16_t n = g->wNiveau;
  if (n >= N_CHP) nCHP_DetruitMenuEdition();
  if (n >= N_DDE) nDDE_Fin();
  if (n >= N_WR && g->bArret) vINS_ArreteInterpreteur();
  if (n >= N_COMPLET && pstFEN_ContexteProgramme()) {
    FEN_Contexte* racine = pstFEN_ContexteProgramme();
    std::int16_t prepare = nRUN_PrepareFinProgramme(1);
    if (bFEN_ActiveContexte(racine, 20) && prepare == 2 && bRUN_EmpileEtapePreparee(racine))
      nRUN_ExecutePile();
  }
  if (n >= N_WR && !g->bArret) vINS_ArreteInterpreteur();
  vINS_LibereEspaceHote();
  vINS_LibereTampons();
  if (n >= N_DBG) vDBG_Quitte();
  if (n >= N_PRJ) bVBX_Termine();
  if (n >= N_PRJ) vPRJ_FinContexte();
  if (n >= N_IMP) nIMP_Fin();
  if (n >= N_ZON) bZON_Fin();
  // The windows still open and the loader's spaces (descriptions, styles,
  // libraries) go before the object spaces end, which holds any space left
  // for a fault.
  if (n >= N_FEN) {
    bFEN_DetruitTous();
    vCHG_Fin();
  }
  if (n >= N_DYN) dyn::vDynTermine();
  vINS_LibereEnvironnement();
  if (n >= N_FEN) bFEN_Termine(0);
  if (n >= N_DOS) vDOS_FinModule();
  g->wNiveau = N_RIEN;
}

}  // namespace

// --- registration ---

std::int16_t bINS_Enregistre(void* clientData, INS_TableVersions* table) {
  Partage& p = P();
  std::uint16_t key = win::SelectorOf(clientData);
  if (!key) return 0;
  if (nINS_ChercheCle(key) >= 0) {
    bINS_FinInstance(key, 1);
    vFEN_NettoieTableHandles();
  } else {
    vFEN_NettoieTableHandles();
    for (const INS_Instance& s : p.slots)
      if (s.hInstance && !TacheVivante(s.hInstance)) bINS_FinInstance(s.wCle, 1);
  }
  int slot = -1;
  for (int i = 0; i < INS_NB_CLIENTS && slot < 0; ++i)
    if (!p.slots[i].wCle) slot = i;
  if (slot < 0) return 0;  // a 21st client: nothing taken, nothing changed

  win::DataSegment& seg = KvSegment();
  win::SEL data = seg.Home();
  win::SEL copy = 0;
  if (p.bHomeOccupe) {
    copy = seg.Copy(seg.Home());
    if (!copy) return 0;
    data = copy;
  } else {
    p.bHomeOccupe = true;
  }
  p.slots[slot] = INS_Instance{key, data, copy, hFEN_InstanceTache()};
  vINS_ChangeDonnees(data);
  g->wCle = key;
  vINS_FixeTableVersions(table);
  pszINS_FixeVersionDll(DLL_EXE, VERSION_DLL);
  if (!bINS_InitInstance(p.slots[slot].hInstance)) {
    bINS_FinInstance(key, 0);
    return 0;
  }
  return 1;
}

std::int16_t bINS_InitInstance(win::HINSTANCE task) {
  InsGlobals& c = *g;
  // A copied data area still points at another client's blocks: forget them.
  c.wNiveau = N_RIEN;
  c.bGardeTermine = 0;
  c.pszEnv = nullptr;
  c.pTampon = c.pTamponCourt = nullptr;
  c.pEspaceHote = {};
  vFEN_FixeResolution(800, 800);
  std::int16_t dosOk = bDOS_InitModule(NB_HANDLES_DOS);
  c.wNiveau = N_DOS;
  if (!bFEN_Initialise(task, TAILLE_RESULTAT)) {
    // Reported without ending the program, so that the client learns of
    // the failure from the registration's result.
    nMSG_Erreur(MSG_INIT_NOYAU);
    return 0;
  }
  c.wNiveau = N_FEN;
  if (!dosOk) nMSG_Erreur(MSG_DLL_INCOMPATIBLE, {pszINS_NomDll(DLL_FIC), pszINS_NomDll(DLL_EXE)});
  c.bArret = 0;
  // The hourglass of the start, taken back on every way out of it.
  nFEN_Sablier();
  struct FinSablier {
    ~FinSablier() { nFEN_FinSablier(); }
  } finSablier;
  vCMD_InitMotsCles();
  dyn::vDynInit();
  c.wNiveau = N_DYN;
  char mode[8];
  win::GetProfileString("Korvan", "DllModeTest", "NON", mode, sizeof mode);
  c.bModeTest = mode[0] == 'O' ? 1 : 0;
  c.nImbrication = 0;
  c.bFenetreOuverte = 0;
  vINS_InitHote();
  c.pEspaceHote = dyn::pstDynCreeEspace(4096);
  if (c.pEspaceHote) dyn::vDynNommeEspace(c.pEspaceHote, "DFP1");
  c.wNiveau = N_HOTE;
  vINS_RazCommande();
  vFEN_FixeTableHandles(P().pstHandles);
  bPRJ_InitContexte();
  bVBX_Init(nLOC_Langue() == 5 ? "/F" : "/A", hFEN_InstanceTache());
  c.wNiveau = N_PRJ;
  bWrDemarre();
  vFEN_EnregistreBibFenetre();
  c.wNiveau = N_WR;
  bIMP_Init();
  c.wNiveau = N_IMP;
  bZON_Init();
  c.wNiveau = N_ZON;
  vCHP_CreeMenuEdition();
  c.wNiveau = N_CHP;
  bDDE_Init();
  c.wNiveau = N_DDE;
  vMNU_Init();
  vEVE_InitExecution();
  vCHP_EffaceContexteErreur();
  vFEN_RazTitreBoite();
  vRUN_InitIndicateurs();
  vFEN_InitDefilement();
  vFEN_InitInfo();
  vFEN_RazCourant();
  vCHP_FixeModeLiaison(1);
  bDBG_InitLien();
  c.wNiveau = N_DBG;
  // Taken silently: a shortage fails the registration instead of ending
  // the client program.
  c.pTampon = static_cast<char*>(pMEM_AlloueSansErreur(TAMPON));
  c.pTamponCourt = static_cast<char*>(pMEM_AlloueSansErreur(TAMPON_COURT));
  if (!c.pTampon || !c.pTamponCourt) return 0;
  std::memset(c.pTampon, 0, TAMPON);
  std::memset(c.pTamponCourt, 0, TAMPON_COURT);
  vQF_InitGlue();
  c.wNiveau = N_COMPLET;
  return 1;
}

// --- selection ---

std::int16_t nINS_ChercheCle(std::uint16_t key) {
  if (!key) return -1;
  for (int i = 0; i < INS_NB_CLIENTS; ++i)
    if (P().slots[i].wCle == key) return static_cast<std::int16_t>(i);
  return -1;
}

std::int16_t bINS_SelectionneClient(std::uint16_t key) {
  std::int16_t i = nINS_ChercheCle(key);
  if (i < 0) return 0;
  vINS_ChangeDonnees(P().slots[i].wSegment);
  return 1;
}

void vINS_ChangeDonnees(win::SEL segment) { KvSegment().Select(segment); }

std::uint16_t wINS_SegmentTache(win::HTASK task) {
  win::HINSTANCE inst = win::TaskInstance(task);
  if (!inst) return 0;
  for (const INS_Instance& s : P().slots)
    if (s.wCle && s.hInstance == inst) return s.wCle;
  return 0;
}

win::HINSTANCE hFEN_InstanceTache() {
  win::TASKENTRY te{};
  te.dwSize = sizeof te;
  win::HTASK cur = win::GetCurrentTask();
  for (bool ok = win::TaskFirst(&te); ok; ok = win::TaskNext(&te))
    if (te.hTask == cur) return te.hInst;
  return 0;
}

std::uint16_t wINS_CleCourante() { return g->wCle; }

INS_Instance stINS_Slot(int index) {
  return index >= 0 && index < INS_NB_CLIENTS ? P().slots[index] : INS_Instance{};
}

std::int16_t bINS_ClientVivant(int index) {
  INS_Instance s = stINS_Slot(index);
  return s.wCle && TacheVivante(s.hInstance) ? 1 : 0;
}

// --- end ---

std::int16_t bINS_FinInstance(std::uint16_t key, std::int16_t mode) {
  std::int16_t i = nINS_ChercheCle(key);
  if (i < 0) return 0;
  INS_Instance& s = P().slots[i];
  win::DataSegment& seg = KvSegment();
  win::SEL home = seg.Home();
  if (mode == 0) {
    vINS_ChangeDonnees(s.wSegment);
    vINS_FinSequence();
  }
  vINS_ChangeDonnees(home);
  if (s.hCopie) {
    if (mode == 0) seg.FreeCopy(s.hCopie);
  } else {
    P().bHomeOccupe = false;
  }
  s = INS_Instance{};
  return 1;
}

std::int16_t bINS_TermineTache(win::HINSTANCE task) {
  win::DataSegment& seg = KvSegment();
  for (INS_Instance& s : P().slots) {
    if (!s.wCle || s.hInstance != task) continue;
    vINS_ChangeDonnees(s.wSegment);
    vINS_LibereTampons();
    if (g->wNiveau >= N_FEN) bFEN_Termine(0);
    vINS_ChangeDonnees(seg.Home());
    if (s.hCopie)
      seg.FreeCopy(s.hCopie);
    else
      P().bHomeOccupe = false;
    s = INS_Instance{};
  }
  return 0;
}

// The client's data (its files, xBase files, analysis and SQL connections)
// is closed before the interpreter stops: its records hold strings of the
// interpreter's spaces, and the next client to take the home data would
// otherwise find them and free them in its own spaces.
void vINS_ArreteInterpreteur() {
  vRUN_FermeAnalyse();
  nQF_Termine();
  nWrArrete();
}

void vINS_Termine() {
  InsGlobals& c = *g;
  if (c.bGardeTermine) return;
  c.bGardeTermine = 1;
  std::uint16_t n = c.wNiveau;
  if (n >= N_FEN) nFEN_AnnuleSablier();
  if (n >= N_CHP) nCHP_DetruitMenuEdition();
  if (n >= N_DDE) nDDE_Fin();
  if (n >= N_DBG) vDBG_Quitte();
  if (n >= N_PRJ) bVBX_Termine();
  if (n >= N_PRJ) vPRJ_FinContexte();
  if (n >= N_WR) {
    bWrFixeFermeture(true);
    vINS_ArreteInterpreteur();
  }
  vINS_LibereEspaceHote();
  vINS_LibereTampons();
  if (n >= N_IMP) nIMP_Fin();
  if (n >= N_ZON) bZON_Fin();
  vINS_LibereEnvironnement();
  if (n >= N_FEN) bFEN_LibereCouche();
  if (n >= N_DOS) vDOS_FinModule();
  c.bGardeTermine = 0;
}

// --- environment text ---

void vINS_FixeEnvironnement(const char* block) {
  vINS_LibereEnvironnement();
  if (!block) return;
  std::size_t chars = 0, strings = 0;
  for (const char* s = block; *s; s += std::strlen(s) + 1, ++strings) chars += std::strlen(s);
  if (!strings) return;
  std::size_t size = chars + 2 * strings;
  if (size > MEM_TAILLE_MAX) return;
  char* out = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(size)));
  if (!out) return;
  char* o = out;
  for (const char* s = block; *s; s += std::strlen(s) + 1) {
    if (o != out) {
      *o++ = '\r';
      *o++ = '\n';
    }
    const char* c = s;
    while (*c == ' ') ++c;
    bool nom = true;
    for (; *c; ++c) {
      unsigned char ch = static_cast<unsigned char>(*c);
      bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
      nom = nom && alnum;
      *o++ = nom && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : *c;
    }
  }
  *o = 0;
  g->pszEnv = out;
}

std::int16_t bINS_ChercheEnvironnement(char* name, char* out, std::uint16_t size) {
  if (size) out[0] = 0;
  for (char* c = name; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  const char* env = g->pszEnv;
  if (!env || !size) return 0;
  std::size_t len = std::strlen(name);
  for (const char* line = env; *line;) {
    const char* end = std::strpbrk(line, "\r");
    std::size_t n = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    if (n >= len && std::strncmp(line, name, len) == 0) {
      if (n > size - 1u) n = size - 1u;
      std::memcpy(out, line, n);
      out[n] = 0;
      return 1;
    }
    if (!end) break;
    line = end + (end[1] == '\n' ? 2 : 1);
  }
  return 0;
}

const char* pszINS_Environnement() { return g->pszEnv; }
void vINS_RazEnvironnement() { g->pszEnv = nullptr; }

void vINS_LibereEnvironnement() {
  if (g->pszEnv) bMEM_Libere(g->pszEnv);
  g->pszEnv = nullptr;
}

// --- flags and counters ---

void vINS_FixeArretDemande(std::int16_t flag) { g->bArret = flag; }
std::int16_t bINS_ArretDemande() { return g->bArret; }
std::int16_t bINS_ModeTest() { return g->bModeTest; }
void vINS_FixeModeTest(std::int16_t on) { g->bModeTest = on ? 1 : 0; }

void vINS_EntreeImbrication() {
  ++g->nImbrication;
  g->bFenetreOuverte = 1;
}

void vINS_SortieImbrication() { --g->nImbrication; }
std::int16_t nINS_NiveauImbrication() { return g->nImbrication; }

std::int16_t bINS_LitFenetreOuverte() {
  std::int16_t was = g->bFenetreOuverte;
  g->bFenetreOuverte = 0;
  return was;
}

void vINS_FixeTailleCreation(std::uint16_t first, std::uint16_t second) {
  P().wTaille1 = first;
  P().wTaille2 = second;
}

std::int32_t lINS_TailleCreation() {
  return static_cast<std::int32_t>(win::MAKELONG(P().wTaille1, P().wTaille2));
}

char* pszINS_Tampon() { return g->pTampon; }
char* pszINS_TamponCourt() { return g->pTamponCourt; }
dyn::Espace pstINS_EspaceHote() { return g->pEspaceHote; }

}  // namespace kv

// --- exports ---

KV_EXPORT std::int16_t ZO4RIZIDAVAZUVI(void* clientData, kv::INS_TableVersions* table) {
  kv::EntreeHome entree;
  return kv::bINS_Enregistre(clientData, table);
}

KV_EXPORT std::int16_t KVINITINSTANCE(void* clientData) { return ZO4RIZIDAVAZUVI(clientData, nullptr); }
KV_EXPORT std::int16_t INITINSTANCE(void* clientData) { return ZO4RIZIDAVAZUVI(clientData, nullptr); }
KV_EXPORT std::int16_t KVINITKORVAN(void* clientData) { return ZO4RIZIDAVAZUVI(clientData, nullptr); }

KV_EXPORT std::uint16_t RETDSINSTANCE(std::uint16_t key, std::uint16_t) {
  kv::EntreeHome entree;
  std::int16_t i = kv::nINS_ChercheCle(key);
  return i < 0 ? 0 : kv::stINS_Slot(i).wSegment;
}

KV_EXPORT std::int16_t FININSTANCE(void* clientData) {
  kv::EntreeHome entree;
  return kv::bINS_FinInstance(win::SelectorOf(clientData), 0);
}

KV_EXPORT std::int16_t BTERMINEINSTANCE(win::HINSTANCE task) {
  kv::EntreeHome entree;
  return kv::bINS_TermineTache(task);
}
