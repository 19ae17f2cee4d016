// Sarbo event bindings: the sorted lists of the holders, the identifier
// tables that number bindings and commands, the offers the window
// procedures make, the bound procedure's run and its _EVE variables.
#include "vazovar/eve_liaisons.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/chp_objet.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/prj.h"
#include "data/qf.h"
#include "output/dde.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "sb/sbtypes.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vazovar/fen_code.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_timer.h"
#include "win/format.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_DEJA_DETRUIT = 4058;
constexpr std::uint16_t MSG_TROP = 4059;
constexpr std::uint16_t MSG_VARIABLE = 4025;
constexpr std::uint16_t LIAISONS_MAX = 4095;   // the largest block of bindings
constexpr std::uint16_t LIGNES_MAX = 10920;    // the largest block of rows
constexpr std::uint16_t LIGNES_PAS = 10;
constexpr std::size_t RETOUR_MAX = 10;
// RETOUR's value before the call. Whether the procedure answered is told by
// the interpreter, which watches assignments to RETOUR: a text equal to the
// preset is an answer too.
constexpr char RETOUR_NEUF[] = "Coucou !";

#pragma pack(push, 1)
struct Ligne {
  std::uint16_t wId, wPremier, wSecond;
};
#pragma pack(pop)

struct LiaisonGlobals {
  EVE_Liaisons stFenetres;          // bindings for every window
  EVE_Liaisons stObjets;            // bindings for every control
  EVE_TableIdentifiants stLiaisons; // the binding table
  EVE_TableIdentifiants stCommandes;// the command table
  EVE_Liaison stTrouvee;            // the binding the last offer found
  std::int16_t bApresTrouvee;
  std::int16_t nElement, nNbElements;  // of the control offered
  // The _EVE variables.
  std::int32_t lMessage, lWParam, lLParam, lHwnd;
  std::int16_t nApres;
  char szRetour[RETOUR_MAX + 1];
  char szType[4];
  char szNom[31];
};
win::PerClient<LiaisonGlobals> g(KvSegment());

// Bindings held by every list of every client of the process. Every
// message of every window and control is offered to the bindings, and most
// programs bind none: a count of zero answers the offer before any holder
// is read. It moves only where a list gains or loses a row (Insere,
// Retire, Vide), so it is exact whatever removes the binding.
std::uint32_t gNbLiaisons = 0;

// ---- lists ----

EVE_Liaison* Lignes(EVE_ListeLiaisons& l) {
  if (l.wNombre <= 2) return l.stEnPlace;
  return static_cast<EVE_Liaison*>(win::PtrFromFar(l.lpBloc, l.wNombre * sizeof(EVE_Liaison)));
}

// The first row whose message is not below `message`.
std::uint16_t Borne(EVE_ListeLiaisons& l, std::uint16_t message) {
  EVE_Liaison* rows = Lignes(l);
  if (!rows) return 0;
  EVE_Liaison* p =
      std::lower_bound(rows, rows + l.wNombre, message, [](const EVE_Liaison& b, std::uint16_t m) { return b.wMessage < m; });
  return static_cast<std::uint16_t>(p - rows);
}

bool Insere(EVE_ListeLiaisons& l, const EVE_Liaison& b) {
  if (l.wNombre >= LIAISONS_MAX) return false;
  std::uint16_t at = Borne(l, b.wMessage);
  std::uint16_t n = l.wNombre;
  EVE_Liaison* rows = nullptr;
  if (n < 2) {
    rows = l.stEnPlace;
  } else {
    EVE_Liaison* block = n == 2 ? nullptr : Lignes(l);
    std::uint16_t bytes = static_cast<std::uint16_t>((n + 1) * sizeof(EVE_Liaison));
    rows = static_cast<EVE_Liaison*>(block ? pMEM_RealloueSansErreur(block, bytes) : pMEM_AlloueSansErreur(bytes));
    if (!rows) return false;
    if (n == 2) std::memcpy(rows, l.stEnPlace, sizeof l.stEnPlace);
    l.lpBloc = win::FarFromPtr(rows);
  }
  std::memmove(rows + at + 1, rows + at, (n - at) * sizeof(EVE_Liaison));
  rows[at] = b;
  l.wNombre = static_cast<std::uint16_t>(n + 1);
  ++gNbLiaisons;
  return true;
}

void Retire(EVE_ListeLiaisons& l, std::uint16_t at) {
  EVE_Liaison* rows = Lignes(l);
  if (!rows || at >= l.wNombre) return;
  std::memmove(rows + at, rows + at + 1, (l.wNombre - at - 1u) * sizeof(EVE_Liaison));
  --l.wNombre;
  --gNbLiaisons;
  if (l.wNombre == 2) {
    std::memcpy(l.stEnPlace, rows, sizeof l.stEnPlace);
    bMEM_Libere(rows);
    l.lpBloc = 0;
  }
}

void Vide(EVE_ListeLiaisons& l) {
  gNbLiaisons -= l.wNombre;
  if (l.wNombre > 2)
    if (EVE_Liaison* rows = Lignes(l)) bMEM_Libere(rows);
  std::memset(&l, 0, sizeof l);
}

// ---- identifier rows ----

Ligne* Rangs(const EVE_TableIdentifiants* t) {
  return static_cast<Ligne*>(win::PtrFromFar(t->lpLignes, t->wCapacite * sizeof(Ligne)));
}

std::uint16_t BorneId(const EVE_TableIdentifiants* t, std::uint16_t id) {
  Ligne* rows = Rangs(t);
  if (!rows) return 0;
  Ligne* p = std::lower_bound(rows, rows + t->wNombre, id, [](const Ligne& r, std::uint16_t i) { return r.wId < i; });
  return static_cast<std::uint16_t>(p - rows);
}

void RetireLigne(EVE_TableIdentifiants* t, std::uint16_t at) {
  Ligne* rows = Rangs(t);
  std::memmove(rows + at, rows + at + 1, (t->wNombre - at - 1u) * sizeof(Ligne));
  --t->wNombre;
}

// The holder and list a binding table row names; null when gone.
EVE_ListeLiaisons* ListeDe(std::uint16_t hwnd, std::uint16_t flags) {
  EVE_Liaisons* holder = nullptr;
  if (flags & EVE_CIBLE_TOUTES_FENETRES) {
    holder = &g->stFenetres;
  } else if (flags & EVE_CIBLE_TOUS_OBJETS) {
    holder = &g->stObjets;
  } else if (flags & EVE_CIBLE_OBJET) {
    if (FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(hwnd, nullptr)) holder = &o->stLiaisons;
  } else if (flags & EVE_CIBLE_FENETRE) {
    if (FEN_Contexte* w = pstFEN_ContexteDeHandle(hwnd))
      holder = (flags & EVE_CIBLE_OBJETS_FENETRE) ? &w->stLiaisonsObjets : &w->stLiaisons;
  }
  if (!holder) return nullptr;
  return (flags & EVE_CIBLE_AVANT) ? &holder->stAvant : &holder->stApres;
}

// A binding dropped without its table's callback: its own row goes too,
// so that ending it later finds nothing rather than an empty list.
void OublieLigne(std::uint16_t id, const EVE_ListeLiaisons* list) {
  EVE_TableIdentifiants* t = &g->stLiaisons;
  for (std::uint16_t i = BorneId(t, id); i < t->wNombre;) {
    Ligne r = Rangs(t)[i];
    if (r.wId != id) break;
    EVE_ListeLiaisons* named = ListeDe(r.wPremier, r.wSecond);
    if (!named || named == list) RetireLigne(t, i);
    else ++i;
  }
}

// ---- offers ----

bool ChercheDans(EVE_ListeLiaisons& l, std::uint16_t message, std::int16_t after) {
  EVE_Liaison* rows = Lignes(l);
  if (!rows || !l.wNombre) return false;
  std::uint16_t at = Borne(l, message);
  if (at >= l.wNombre || rows[at].wMessage != message) {
    if (rows[0].wMessage != 0) return false;
    at = 0;
  }
  EVE_Liaison hit = rows[at];
  if (!bFEN_ContexteValide(hit.pFenetre.get())) {
    Retire(l, at);
    OublieLigne(hit.wIdentifiant, &l);
    return false;
  }
  LiaisonGlobals& c = *g;
  c.stTrouvee = hit;
  c.stTrouvee.wMessage = message;
  c.bApresTrouvee = after ? 1 : 0;
  return true;
}

// Most holders have no binding, and every message offered asks them: an
// empty list is answered here.
inline bool Cherche(EVE_Liaisons& holder, std::uint16_t message, std::int16_t after) {
  EVE_ListeLiaisons& l = after ? holder.stApres : holder.stAvant;
  return l.wNombre && ChercheDans(l, message, after);
}

// The bound procedure runs at once in its window, above the steps the
// window has, and the window that was current is current again after it.
bool Lance(FEN_Contexte* w, win::FARPTR code, FEN_Objet* object) {
  FEN_Contexte* before = pstFEN_ContexteCourant();
  if (w != before && !bFEN_ActiveContexte(w, 41)) return false;
  bool ok = nEVE_PrepareTraitement(w, code, 0, 0, object) == 2 && bRUN_ExecuteEtape(w, 2, 1);
  // A stop in the bound code ends at the barrier above the window's steps:
  // left standing, it would abandon the next code the window runs.
  if (!ok) vEVE_NouvelleExecution();
  if (before && before != pstFEN_ContexteCourant() && bFEN_ContexteValide(before)) bFEN_ActiveContexte(before, 42);
  return ok;
}

}  // namespace

std::int16_t bEVE_ExisteEvenement(const void* record, std::int16_t fenetre, win::UINT message, std::int16_t after) {
  if (!record || !gNbLiaisons) return 0;
  auto m = static_cast<std::uint16_t>(message);
  LiaisonGlobals& c = *g;
  if (fenetre) {
    auto* w = static_cast<FEN_Contexte*>(const_cast<void*>(record));
    c.nElement = 0;
    c.nNbElements = 1;
    return Cherche(w->stLiaisons, m, after) || Cherche(c.stFenetres, m, after);
  }
  auto* o = static_cast<FEN_Objet*>(const_cast<void*>(record));
  if (o->wFlags & OBJ_SANS_LIAISON) return 0;
  c.nElement = o->nElement;
  c.nNbElements = o->nNbInstances;
  if (Cherche(o->stLiaisons, m, after)) return 1;
  FEN_Contexte* w = o->pFenetre.get();
  return (w && Cherche(w->stLiaisonsObjets, m, after)) || Cherche(c.stObjets, m, after);
}

std::int16_t bEVE_AppelleEvenement(const char* name, win::HWND hwnd, win::UINT, std::uint32_t wParam,
                                   win::LPARAM lParam) {
  if (bEVE_CodeEnCours()) return 0;
  LiaisonGlobals& c = *g;
  EVE_Liaison b = c.stTrouvee;
  FEN_Contexte* w = b.pFenetre.get();
  if (!bFEN_ContexteValide(w)) return 0;
  c.lMessage = b.wMessage;
  c.lHwnd = hwnd;
  c.lWParam = static_cast<std::int32_t>(wParam);
  c.lLParam = static_cast<std::int32_t>(lParam);
  c.nApres = c.bApresTrouvee;
  std::snprintf(c.szRetour, sizeof c.szRetour, "%s", RETOUR_NEUF);
  if (!name || !*name) c.szNom[0] = 0;
  else if (c.nElement > 0 || c.nNbElements > 1)
    win::wsprintf(c.szNom, sizeof c.szNom, "%s,%d", {name, c.nElement + 1});
  else
    std::snprintf(c.szNom, sizeof c.szNom, "%s", name);
  bool debug = bWrFixeModeDebug(false);
  vWrSurveillePlace(c.szRetour);
  bool ok = Lance(w, b.lpCode, b.pObjet.get());
  bool answered = bWrPlaceAffectee();
  vWrSurveillePlace(nullptr);
  bWrFixeModeDebug(debug);
  // Its code may have closed the window: nothing more is done for it then.
  if (ok && bFEN_ContexteValide(w) && bFEN_FocusDemande(w)) bEVE_PosteEvenement(w, EVE_FOCUS, w->pDemande.get());
  return ok && answered;
}

std::int32_t lEVE_ValeurRetour() { return std::atol(g->szRetour); }

std::int16_t bEVE_AjouteLiaison(const EVE_DemandeLiaison* r) {
  if (!r || !r->pHolder) return 0;
  EVE_ListeLiaisons& l = r->bApres ? r->pHolder->stApres : r->pHolder->stAvant;
  EVE_TableIdentifiants* t = &g->stLiaisons;
  std::uint16_t id = r->stLiaison.wIdentifiant;
  // The row first: a binding never exists that its identifier cannot end.
  if (!bEVE_AjouteIdentifiant(t, id, r->hCible, r->wCible)) return 0;
  if (Insere(l, r->stLiaison)) return 1;
  Ligne* rows = Rangs(t);
  for (std::uint16_t i = BorneId(t, id); i < t->wNombre && rows[i].wId == id; ++i)
    if (rows[i].wPremier == r->hCible && rows[i].wSecond == r->wCible) {
      RetireLigne(t, i);
      break;
    }
  return 0;
}

std::int16_t bEVE_AjouteLiaisonGlobale(std::int16_t everyWindow, const EVE_DemandeLiaison* r) {
  if (!r) return 0;
  EVE_DemandeLiaison copy = *r;
  copy.pHolder = everyWindow ? &g->stFenetres : &g->stObjets;
  return bEVE_AjouteLiaison(&copy);
}

void vEVE_RetireLiaisonsId(std::uint16_t id, std::uint16_t hwnd, std::uint16_t flags) {
  EVE_ListeLiaisons* l = ListeDe(hwnd, flags);
  if (!l) return;
  if (!l->wNombre) {
    nMSG_Erreur(MSG_DEJA_DETRUIT);
    return;
  }
  for (std::uint16_t i = 0; i < l->wNombre;) {
    if (Lignes(*l)[i].wIdentifiant == id) Retire(*l, i);
    else ++i;
  }
}

std::int16_t nEVE_FinLiaison(std::uint16_t id) { return bEVE_RetireIdentifiant(&g->stLiaisons, id); }

void vEVE_LibereLiaisons(EVE_Liaisons* holder) {
  if (!holder) return;
  for (EVE_ListeLiaisons* l : {&holder->stAvant, &holder->stApres}) {
    for (std::uint16_t i = 0; i < l->wNombre; ++i) OublieLigne(Lignes(*l)[i].wIdentifiant, l);
    Vide(*l);
  }
}

void vEVE_RetireLiaisonsDe(const FEN_Contexte* w, const FEN_Objet* o) {
  LiaisonGlobals& c = *g;
  for (EVE_ListeLiaisons* l : {&c.stFenetres.stAvant, &c.stFenetres.stApres, &c.stObjets.stAvant, &c.stObjets.stApres}) {
    for (std::uint16_t i = 0; i < l->wNombre;) {
      EVE_Liaison b = Lignes(*l)[i];
      if ((w && b.pFenetre == w) || (o && b.pObjet == o)) {
        Retire(*l, i);
        OublieLigne(b.wIdentifiant, l);
      } else {
        ++i;
      }
    }
  }
}

void vEVE_RetireLiaisonsModule(std::int16_t slot) {
  // Every list holding a binding is named by a row of the binding table;
  // the lists are gathered first, as dropping a binding drops its row.
  std::vector<EVE_ListeLiaisons*> lists;
  const EVE_TableIdentifiants* t = &g->stLiaisons;
  for (std::uint16_t i = 0; i < t->wNombre; ++i) {
    Ligne r = Rangs(t)[i];
    EVE_ListeLiaisons* l = ListeDe(r.wPremier, r.wSecond);
    if (l && std::find(lists.begin(), lists.end(), l) == lists.end()) lists.push_back(l);
  }
  for (EVE_ListeLiaisons* l : lists)
    for (std::uint16_t i = 0; i < l->wNombre;) {
      EVE_Liaison b = Lignes(*l)[i];
      if (!bEVE_CodeDuModule(slot, b.lpCode)) {
        ++i;
        continue;
      }
      Retire(*l, i);
      OublieLigne(b.wIdentifiant, l);
    }
}

std::uint32_t nEVE_NbLiaisons() { return gNbLiaisons; }

EVE_TableIdentifiants* pstEVE_TableLiaisons() { return &g->stLiaisons; }
EVE_TableIdentifiants* pstEVE_TableIdentifiants() { return &g->stCommandes; }

std::uint16_t nEVE_IdentifiantLibre(const EVE_TableIdentifiants* t) {
  const Ligne* rows = Rangs(t);
  std::uint16_t expected = static_cast<std::uint16_t>(t->wBase + 1);
  for (std::uint16_t i = 0; rows && i < t->wNombre; ++i) {
    if (rows[i].wId > expected) return expected;
    if (rows[i].wId == expected) ++expected;
  }
  return expected;
}

std::int16_t bEVE_AjouteIdentifiant(EVE_TableIdentifiants* t, std::uint16_t id, std::uint16_t first,
                                    std::uint16_t second) {
  if (t->wNombre + 1u >= t->wCapacite) {
    std::uint32_t capacity = t->wCapacite + LIGNES_PAS;
    // A grown block keeps two bytes of its own: the rows stop short of the
    // nominal limit, and the full table must still say so.
    if (capacity > LIGNES_MAX || capacity * sizeof(Ligne) > MEM_TAILLE_MAX - 2u) {
      nMSG_Signale(1, MSG_TROP);
      return 0;
    }
    Ligne* old = Rangs(t);
    auto bytes = static_cast<std::uint16_t>(capacity * sizeof(Ligne));
    Ligne* rows = static_cast<Ligne*>(old ? pMEM_RealloueSansErreur(old, bytes) : pMEM_AlloueSansErreur(bytes));
    if (!rows) return 0;
    t->lpLignes = win::FarFromPtr(rows);
    t->wCapacite = static_cast<std::uint16_t>(capacity);
  }
  Ligne* rows = Rangs(t);
  std::uint16_t at = BorneId(t, id);
  std::memmove(rows + at + 1, rows + at, (t->wNombre - at) * sizeof(Ligne));
  rows[at] = t->wGenre == 1 ? Ligne{id, first, second} : Ligne{id, 0, 0};
  ++t->wNombre;
  return 1;
}

std::int16_t bEVE_RetireIdentifiant(EVE_TableIdentifiants* t, std::uint16_t id) {
  std::int16_t removed = 0;
  for (;;) {
    std::uint16_t at = BorneId(t, id);
    if (at >= t->wNombre || Rangs(t)[at].wId != id) return removed;
    Ligne r = Rangs(t)[at];
    // The row goes first: the callback may look the table up again.
    RetireLigne(t, at);
    if (t->wGenre == 1 && t->pfnRappel) t->pfnRappel(r.wId, r.wPremier, r.wSecond);
    removed = 1;
  }
}

std::int16_t bEVE_InitIdentifiants(EVE_TableIdentifiants* t, EVE_RappelIdentifiant callback, std::uint16_t kind,
                                   std::uint16_t base, std::uint16_t capacity) {
  *t = {0, kind, 0, 0, base, callback};
  auto* rows = static_cast<Ligne*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(capacity * sizeof(Ligne))));
  if (!rows) return 0;
  t->lpLignes = win::FarFromPtr(rows);
  t->wCapacite = capacity;
  return 1;
}

std::int16_t bEVE_LibereIdentifiants(EVE_TableIdentifiants* t) {
  if (Ligne* rows = Rangs(t)) bMEM_Libere(rows);
  *t = {};
  return 1;
}

std::int16_t nEVE_ChercheMessage(const char* group, const char* name, WR_RefVariable* out) {
  struct Variable {
    const char* nom;
    std::uint8_t type;
    std::size_t place;
    std::uint16_t longueur;
  };
  // Sorted by name; texts by their storage, the NUL included.
  static constexpr Variable kVariables[] = {
      {"AFTER", TYP_ENTIER, offsetof(LiaisonGlobals, nApres), 2},
      {"APRES", TYP_ENTIER, offsetof(LiaisonGlobals, nApres), 2},
      {"HWND", TYP_LONG, offsetof(LiaisonGlobals, lHwnd), 4},
      {"LPARAM", TYP_LONG, offsetof(LiaisonGlobals, lLParam), 4},
      {"NAME", TYP_CHZ, offsetof(LiaisonGlobals, szNom), sizeof LiaisonGlobals::szNom},
      {"NOM", TYP_CHZ, offsetof(LiaisonGlobals, szNom), sizeof LiaisonGlobals::szNom},
      {"RETOUR", TYP_CHZ, offsetof(LiaisonGlobals, szRetour), RETOUR_MAX + 1},
      {"RETURN", TYP_CHZ, offsetof(LiaisonGlobals, szRetour), RETOUR_MAX + 1},
      {"TYPE", TYP_CHZ, offsetof(LiaisonGlobals, szType), sizeof LiaisonGlobals::szType},
      {"WMESSAGE", TYP_LONG, offsetof(LiaisonGlobals, lMessage), 4},
      {"WPARAM", TYP_LONG, offsetof(LiaisonGlobals, lWParam), 4},
  };
  char prefix[8] = {}, key[16] = {};
  for (std::size_t i = 0; group && group[i] && i + 1 < sizeof prefix; ++i)
    prefix[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(group[i])));
  for (std::size_t i = 0; name && name[i] && i + 1 < sizeof key; ++i)
    key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  if (!out) return MSG_VARIABLE;
  // The DDE statements keep the variables of their own group.
  if (std::strcmp(prefix, "_DDE") == 0) return nDDE_ResoutVariable(prefix, key, out) ? 0 : MSG_VARIABLE;
  if (std::strcmp(prefix, "_EVE") != 0) return MSG_VARIABLE;
  const Variable* end = std::end(kVariables);
  const Variable* v = std::lower_bound(std::begin(kVariables), end, key,
                                       [](const Variable& a, const char* k) { return std::strcmp(a.nom, k) < 0; });
  if (v == end || std::strcmp(v->nom, key) != 0) return MSG_VARIABLE;
  auto* base = reinterpret_cast<std::uint8_t*>(&*g);
  *out = WR_RefVariable{win::FarFromPtr(base + v->place), v->type, v->longueur, 1, 0};
  return 0;
}

namespace {

// Bindings and timers keep code addresses into a module: they end with it.
void ModuleLibere(std::int16_t slot) {
  vEVE_RetireLiaisonsModule(slot);
  vRUN_FinTimersModule(slot);
}

}  // namespace

void vEVE_InitLiaisons() {
  LiaisonGlobals& c = *g;
  c = {};
  vPRJ_FixeAvantLiberation(ModuleLibere);
  bEVE_InitIdentifiants(&c.stLiaisons, vEVE_RetireLiaisonsId, 1, 0, LIGNES_PAS);
  bEVE_InitIdentifiants(&c.stCommandes, nullptr, 0, wMSG_PremierIdLibre(), LIGNES_PAS);
}

void vEVE_FinLiaisons() {
  vEVE_LibereLiaisons(&g->stFenetres);
  vEVE_LibereLiaisons(&g->stObjets);
  bEVE_LibereIdentifiants(&g->stLiaisons);
  bEVE_LibereIdentifiants(&g->stCommandes);
}

}  // namespace kv
