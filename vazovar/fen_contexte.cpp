// The context table of a client: window records by number, the current
// record, look-ups by window handle, and the control-handle index and
// object lists of a window record.
#include <algorithm>
#include <cstring>

#include "controls/chp_objet.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "vazovar/fen.h"
#include "vazovar/fen_statique.h"
#include "vazovar/run_etape.h"
#include "win/syscolor.h"
#include "win/window.h"

namespace kv {
namespace {

// The message numbers come first. The growth steps after them are counts of entries, not bytes, so
// each use multiplies them by the size of its own row type.
constexpr std::uint16_t MSG_TABLE_SATUREE = 1025;
constexpr std::uint16_t MSG_NON_INITIALISE = 1026;
constexpr std::uint16_t MSG_INVALIDE = 1027;
constexpr std::uint16_t MSG_MEMOIRE = 1067;
constexpr std::uint16_t MSG_PAS_DE_CONTEXTE = 1071;
constexpr std::int16_t CROISSANCE = 20;
constexpr std::uint16_t CROISSANCE_HANDLES = 100;
constexpr std::uint16_t NOMS_INITIAUX = 20;
constexpr std::uint16_t RECOUVREMENTS = 5;

// The state of one client's table. Rows below nHaut have been used at some time and may be empty
// again, so the scans stop at nHaut and still test each record. No free row lies below nLibre:
// creation takes that row without looking at it, and freeing a lower row brings nLibre back down.
struct ContexteGlobals {
  std::int16_t nCapacite;              // rows
  std::int16_t nHaut;                  // high-water count
  std::int16_t nCourant;               // current row, -1 none
  std::int16_t nLibre;                 // next free row
  Lien<FEN_LigneContexte> pLignes;     // the rows
  std::int16_t bRessourcesBasses;      // a creation found resources low
};
win::PerClient<ContexteGlobals> g(KvSegment());

// The address is worked out again at each call because growing the table can move it. A pointer to
// a row must not be kept across a creation.
FEN_LigneContexte* Lignes() {
  return static_cast<FEN_LigneContexte*>(
      win::PtrFromFar(g->pLignes.fp, static_cast<std::uint32_t>(g->nCapacite) * sizeof(FEN_LigneContexte)));
}

// Null when no row is current, and also when the current row has been freed, since
// vFEN_LibereLigne leaves nCourant as it was.
FEN_Contexte* Courant() {
  ContexteGlobals& c = *g;
  FEN_LigneContexte* rows = Lignes();
  if (!rows || c.nCourant < 0 || c.nCourant >= c.nCapacite) return nullptr;
  return rows[c.nCourant].pContexte.get();
}

// Adds CROISSANCE rows, or leaves the table and its capacity as they were when it cannot.
bool Agrandit() {
  ContexteGlobals& c = *g;
  std::uint32_t bytes = static_cast<std::uint32_t>(c.nCapacite + CROISSANCE) * sizeof(FEN_LigneContexte);
  // The size is compared with the limit while still 32 bits wide, before it is narrowed to 16.
  void* grown = bytes <= MEM_TAILLE_MAX ? pMEM_RealloueSansErreur(Lignes(), static_cast<std::uint16_t>(bytes)) : nullptr;
  if (!grown) return false;
  auto* rows = static_cast<FEN_LigneContexte*>(grown);
  // Only the new rows are cleared. They must read as empty, as ProchainLibre finds a free row by
  // its null record.
  std::memset(rows + c.nCapacite, 0, CROISSANCE * sizeof(FEN_LigneContexte));
  c.pLignes = rows;
  c.nCapacite = static_cast<std::int16_t>(c.nCapacite + CROISSANCE);
  return true;
}

// The first row from `from` on with no record, growing the table when none.
std::int16_t ProchainLibre(std::int16_t from) {
  ContexteGlobals& c = *g;
  for (std::int16_t i = from; i < c.nCapacite; ++i)
    if (!Lignes()[i].pContexte) return i;
  // Nothing grows here: a full table gives its capacity, and the next creation enlarges it. With
  // 20 rows all taken the result is 20, and that creation then finds nLibre >= nCapacite and goes
  // to 40 rows.
  return c.nCapacite;
}

// The colours of a new window: window text on the window colour.
void CouleursDefaut(FEN_Contexte* w) {
  // A system colour is stored as its index plus one, because index 0 is a valid one and a 0 code
  // goes with a plain RGB value. The last 1 marks the background as present.
  GDI_Fond fond{0, win::COLOR_WINDOW + 1, 1};
  GDI_Couleur texte{0, win::COLOR_WINDOWTEXT + 1};
  nGDI_FixeCouleurs(&w->stCouleurs, &fond, &texte);
}

// The growable array of far pointers at *list (count *n).
std::int16_t Ajoute(win::FARPTR* list, std::uint16_t* n, FEN_Objet* control) {
  // The block grows by exactly one entry at each call, so the count is also its capacity as far as
  // this function is concerned.
  std::uint32_t bytes = (*n + 1u) * sizeof(win::FARPTR);
  void* old = *list ? win::PtrFromFar(*list, *n * sizeof(win::FARPTR)) : nullptr;
  void* grown = old ? pMEM_Realloue(old, static_cast<std::uint16_t>(bytes))
                    : pMEM_Alloue(static_cast<std::uint16_t>(bytes));
  // The list and its count are still untouched here, so a failed addition leaves the caller's list
  // usable.
  if (!grown) return 0;
  auto* rows = static_cast<win::FARPTR*>(grown);
  rows[(*n)++] = win::FarFromPtr(control);
  *list = win::FarFromPtr(rows);
  return 1;
}

// Removes the first entry holding the control's address and closes the gap, keeping the order of
// the others. The block is neither shrunk nor moved, so *list stays the same.
std::int16_t Retire(win::FARPTR* list, std::uint16_t* n, const FEN_Objet* control) {
  if (!*n) return 0;
  auto* rows = static_cast<win::FARPTR*>(win::PtrFromFar(*list, *n * sizeof(win::FARPTR)));
  if (!rows) return 0;
  win::FARPTR fp = win::FarFromPtr(control);
  for (std::uint16_t i = 0; i < *n; ++i) {
    if (rows[i] != fp) continue;
    // With 5 entries and i = 1, the 3 entries after it move down by one.
    std::memmove(rows + i, rows + i + 1, (*n - i - 1u) * sizeof(win::FARPTR));
    --*n;
    return 1;
  }
  return 0;
}

FEN_HandleObjet* Handles(const FEN_Contexte* w) {
  return static_cast<FEN_HandleObjet*>(win::PtrFromFar(w->pHandles.fp, w->nCapHandles * sizeof(FEN_HandleObjet)));
}

// Lower bound of a handle in a window's control-handle index.
std::uint16_t Place(const FEN_HandleObjet* rows, std::uint16_t n, win::HWND hwnd) {
  // The index must stay sorted by handle for this search. With handles 10, 20, 30, asking for 25
  // gives 2 and asking for 40 gives 3, which is the count: callers must test both the bound and
  // the handle found.
  auto* end = std::lower_bound(rows, rows + n, hwnd, [](const FEN_HandleObjet& r, win::HWND h) { return r.hwnd < h; });
  return static_cast<std::uint16_t>(end - rows);
}

}  // namespace

std::int16_t bFEN_InitContextes() {
  ContexteGlobals& c = *g;
  c = {};
  // Zero is a valid row, so "none" has to be set apart from the cleared state.
  c.nCourant = -1;
  auto* rows = static_cast<FEN_LigneContexte*>(pMEM_AlloueSansErreur(CROISSANCE * sizeof(FEN_LigneContexte)));
  if (!rows) return 0;
  std::memset(rows, 0, CROISSANCE * sizeof(FEN_LigneContexte));
  c.pLignes = rows;
  c.nCapacite = CROISSANCE;
  return 1;
}

// Frees the table of rows alone; the records they point to are not destroyed here.
void vFEN_LibereContextes() {
  if (FEN_LigneContexte* rows = Lignes()) bMEM_Libere(rows);
  g->pLignes = nullptr;
  g->nCapacite = g->nHaut = 0;
  g->nCourant = -1;
  g->nLibre = 0;
}

// Builds a record in the lowest free row and makes it the current one. The row has no window
// handle yet; nFEN_LieFenetre gives it one through vFEN_FixeHandle.
FEN_Contexte* pstFEN_CreeContexte() {
  ContexteGlobals& c = *g;
  if (!Lignes()) return static_cast<FEN_Contexte*>(pMSG_Erreur(MSG_TABLE_SATUREE));
  if (c.nLibre >= c.nCapacite && !Agrandit()) return static_cast<FEN_Contexte*>(pMSG_Erreur(MSG_TABLE_SATUREE));
  auto* w = static_cast<FEN_Contexte*>(pMEM_Alloue(sizeof(FEN_Contexte)));
  auto* names = static_cast<FEN_NomObjet*>(pMEM_Alloue(NOMS_INITIAUX * sizeof(FEN_NomObjet)));
  auto* overlaps = static_cast<FEN_Recouvrement*>(pMEM_Alloue(RECOUVREMENTS * sizeof(FEN_Recouvrement)));
  if (!w || !names || !overlaps || !bRUN_InitEtapes(w)) return nullptr;
  std::int16_t n = c.nLibre;
  // Lignes() is called again after the possible growth above, which may have moved the rows.
  Lignes()[n] = FEN_LigneContexte{0, Lien<FEN_Contexte>::De(w)};
  w->nContexte = n;
  w->pNoms = names;
  w->nCapNoms = NOMS_INITIAUX;
  w->pRecouvrements = overlaps;
  w->nCapRecouvrements = RECOUVREMENTS;
  w->wSegment = KvSegment().CurrentSelector();
  w->nBarreCourante = w->nBarIconeCourante = -1;
  c.nCourant = n;
  if (n + 1 > c.nHaut) c.nHaut = static_cast<std::int16_t>(n + 1);
  // The search can start just after n because every row below it is taken.
  c.nLibre = ProchainLibre(static_cast<std::int16_t>(n + 1));
  FEN_Objet* head = pstCHP_CreeObjetInterne(w);
  FEN_Objet* groups = pstCHP_CreeObjetInterne(w);
  FEN_Objet* tabs = pstCHP_CreeObjetInterne(w);
  if (!head || !groups || !tabs) return nullptr;
  // The heads are objects themselves, not null ends: a walk of the window's controls starts at
  // pTete's successor and stops on coming back to pTete.
  w->pTete = head;
  w->pTeteGroupes = groups;
  w->pTeteOnglets = tabs;
  w->pCourant = w->pDemande = w->pPrecedent = head;
  CouleursDefaut(w);
  return w;
}

// Gives an existing window a record of its own. The new record stays current; the result is the
// number that was current before, or the new number when there was none. With row 0 current and
// row 3 taken, the result is 0 and row 3 is current.
std::int16_t nFEN_LieFenetre(win::HWND hwnd, std::int16_t own) {
  // Read before the creation, which changes nCourant.
  const std::int16_t before = Courant() ? g->nCourant : -1;
  FEN_Contexte* w = pstFEN_CreeContexte();
  if (!w) return nMSG_ErreurMoinsUn(MSG_PAS_DE_CONTEXTE, {std::int16_t{12}});
  win::GetWindowRect(hwnd, &w->rcSauve);
  w->hFenetre = hwnd;
  w->hInstance = hFEN_InstanceDLL();
  vFEN_FixeHandle(w->nContexte, hwnd);
  if (!bFEN_AjouteHandle(hwnd, w->wSegment, w)) {
    // Without its entry in the shared handle map the window could not be found from its handle, so
    // the record is given up.
    bFEN_DetruitContexte(w);
    return -1;
  }
  if (!own) w->dwFlags |= FEN_EXTERNE;
  return before >= 0 ? before : w->nContexte;
}

FEN_Contexte* pstFEN_ContexteCourant() {
  FEN_Contexte* w = Courant();
  if (!w) nMSG_Erreur(MSG_PAS_DE_CONTEXTE, {std::int16_t{4}});
  return w;
}

// The silent form of pstFEN_ContexteCourant: null without a message, for callers to whom no
// current window is a normal case.
FEN_Contexte* pstFEN_ContexteCourantValide() { return Courant(); }

std::int16_t bFEN_ContexteValide(const FEN_Contexte* record) {
  // Asked of records that may be freed already: found by address alone.
  if (!record) return 0;
  FEN_LigneContexte* rows = Lignes();
  for (std::int16_t i = 0; rows && i < g->nHaut; ++i)
    if (rows[i].pContexte == record) return 1;
  return 0;
}

// Returns the previous row so that the caller can go back to it afterwards.
std::int16_t nFEN_ChangeCourant(std::int16_t number) {
  ContexteGlobals& c = *g;
  std::int16_t old = c.nCourant;
  if (number < 0 || number >= c.nCapacite) return nMSG_ErreurMoinsUn(MSG_INVALIDE, {number});
  FEN_LigneContexte& row = Lignes()[number];
  // Row 0 is accepted even without a window; any other row must have its handle set.
  if (number != 0 && !row.hCle) return nMSG_ErreurMoinsUn(MSG_NON_INITIALISE, {number});
  c.nCourant = number;
  return old;
}

std::int16_t bFEN_ActiveContexte(FEN_Contexte* record, std::int16_t code) {
  // The check compares addresses without reading the record, so it must come before
  // record->nContexte is used. The caller's code is reported plus 1000: 3 shows as 1003.
  if (!bFEN_ContexteValide(record)) return nMSG_Erreur(MSG_INVALIDE, {static_cast<std::int16_t>(code + 1000)});
  g->nCourant = record->nContexte;
  // A record with an interpreter context has that context activated too, so that both change
  // together.
  if (WR_ContexteInterp* ctx = record->pInterp.get()) vWrActiveContexte(ctx);
  return 1;
}

std::int16_t nFEN_NumeroCourant() { return Courant() ? g->nCourant : -1; }

// Makes the window's row current, or returns 0 and leaves the current row alone. A zero handle is
// refused, since rows without a window hold 0 as their key.
std::int16_t nFEN_SelectionneParHandle(win::HWND hwnd) {
  FEN_LigneContexte* rows = Lignes();
  for (std::int16_t i = 0; hwnd && rows && i < g->nHaut; ++i) {
    if (rows[i].hCle == hwnd && rows[i].pContexte) {
      g->nCourant = i;
      return 1;
    }
  }
  return 0;
}

FEN_Contexte* pstFEN_ContexteDeNumero(std::int16_t number) {
  FEN_LigneContexte* row = pstFEN_LigneContexte(number);
  FEN_Contexte* w = row ? row->pContexte.get() : nullptr;
  if (!w) nMSG_Erreur(MSG_PAS_DE_CONTEXTE, {std::int16_t{9}});
  return w;
}

// A number out of range is reported here, whereas a free row gives null silently. The result
// points into the table and does not outlast its growth.
FEN_LigneContexte* pstFEN_LigneContexte(std::int16_t number) {
  if (number < 0 || number >= g->nCapacite) {
    nMSG_Erreur(MSG_PAS_DE_CONTEXTE, {std::int16_t{10}});
    return nullptr;
  }
  FEN_LigneContexte* rows = Lignes();
  return rows && rows[number].pContexte ? &rows[number] : nullptr;
}

FEN_Contexte* pstFEN_ContexteDeHandle(win::HWND hwnd) {
  FEN_LigneContexte* rows = Lignes();
  for (std::int16_t i = 0; hwnd && rows && i < g->nHaut; ++i)
    if (rows[i].hCle == hwnd)
      if (FEN_Contexte* w = rows[i].pContexte.get()) return w;
  return nullptr;
}

win::HWND hFEN_HandleContexte(std::int16_t number) {
  FEN_LigneContexte* rows = Lignes();
  return rows && number >= 0 && number < g->nCapacite ? rows[number].hCle : 0;
}

void vFEN_FixeHandle(std::int16_t number, win::HWND hwnd) {
  FEN_LigneContexte* rows = Lignes();
  // The bound is nHaut, not the capacity: a handle can only be set on a row that a creation has
  // already reached.
  if (rows && number >= 0 && number < g->nHaut) rows[number].hCle = hwnd;
}

FEN_Objet* pstFEN_ObjetDeHandle(win::HWND hwnd, const FEN_Contexte* window) {
  if (!window || !hwnd) return nullptr;
  FEN_HandleObjet* rows = Handles(window);
  if (!rows) return nullptr;
  std::uint16_t i = Place(rows, window->nNbHandles, hwnd);
  return i < window->nNbHandles && rows[i].hwnd == hwnd ? rows[i].pObjet.get() : nullptr;
}

// Searches each window's index in row order; a free row passes a null record, which finds nothing.
// *window is written only on success.
FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND hwnd, FEN_Contexte** window) {
  FEN_LigneContexte* rows = Lignes();
  for (std::int16_t i = 0; rows && i < g->nHaut; ++i) {
    FEN_Contexte* w = rows[i].pContexte.get();
    if (FEN_Objet* o = pstFEN_ObjetDeHandle(hwnd, w)) {
      if (window) *window = w;
      return o;
    }
  }
  return nullptr;
}

std::int16_t bFEN_RectangleContexte(std::int16_t number, win::RECT* out) {
  win::HWND h = hFEN_HandleContexte(number);
  // The row may still hold the handle of a window destroyed since, hence the test. `out` is left
  // alone when the result is 0.
  if (!h || !win::IsWindow(h)) return 0;
  win::GetWindowRect(h, out);
  return 1;
}

namespace {

// The list a control belongs to, worked on in a copy: the record is packed.
template <class Op>
std::int16_t SurListe(FEN_Contexte* window, bool barres, Op op) {
  win::FARPTR list = barres ? window->lpBarres : window->lpListe;
  std::uint16_t n = barres ? window->nNbBarres : window->nNbListe;
  // The copies are written back whatever the result; Ajoute and Retire change them only when they
  // succeed.
  std::int16_t r = op(&list, &n);
  if (barres) window->lpBarres = list, window->nNbBarres = n;
  else window->lpListe = list, window->nNbListe = n;
  return r;
}

}  // namespace

std::int16_t bFEN_AjouteObjetListe(FEN_Contexte* window, FEN_Objet* control) {
  bool barres = control->nType == O_BARMESS;
  // A control of another type belongs to neither list, and gets the same 0 as a failed allocation.
  if (!barres && control->nType != O_LIBELLE && control->nType != O_SOUSOBJETS) return 0;
  return SurListe(window, barres, [&](win::FARPTR* list, std::uint16_t* n) { return Ajoute(list, n, control); });
}

std::int16_t bFEN_RetireObjetListe(FEN_Contexte* window, FEN_Objet* control) {
  // An icon bar is a label of the icon bars' list.
  win::FARPTR icons = window->lpBarIcones;
  std::uint16_t n = window->nNbBarIcones;
  if (control->nType == O_LIBELLE && Retire(&icons, &n, control)) {
    // Only the count is written back, as Retire works within the same block.
    window->nNbBarIcones = n;
    // Keeps the current bar within the list: with 3 bars and bar 2 current, removing one leaves 2
    // and makes bar 1 current. Removing the last one gives -1, none.
    if (window->nBarIconeCourante >= static_cast<std::int16_t>(n)) window->nBarIconeCourante = static_cast<std::int16_t>(n - 1);
    return 1;
  }
  std::int16_t r = SurListe(window, control->nType == O_BARMESS,
                            [&](win::FARPTR* list, std::uint16_t* count) { return Retire(list, count, control); });
  if (control->nType == O_BARMESS && window->nBarreCourante >= static_cast<std::int16_t>(window->nNbBarres))
    window->nBarreCourante = static_cast<std::int16_t>(window->nNbBarres - 1);
  return r;
}

std::int16_t bFEN_AjouteBarIcone(FEN_Contexte* window, FEN_Objet* control) {
  win::FARPTR list = window->lpBarIcones;
  std::uint16_t n = window->nNbBarIcones;
  if (!Ajoute(&list, &n, control)) return 0;
  window->lpBarIcones = list;
  window->nNbBarIcones = n;
  // The first bar added becomes the current one; later ones do not displace it.
  if (window->nBarIconeCourante < 0) window->nBarIconeCourante = 0;
  return 1;
}

// Enters a control's window in the shared map, then in its own window's sorted index. A handle
// already indexed is given the new control instead of a second entry.
std::int16_t bRUN_EnregistreHandle(win::HWND hwnd, FEN_Objet* control) {
  FEN_Contexte* w = control->pFenetre.get();
  if (!w || !bFEN_AjouteHandle(hwnd, KvSegment().CurrentSelector(), control)) return 0;
  FEN_HandleObjet* rows = Handles(w);
  std::uint16_t i = rows ? Place(rows, w->nNbHandles, hwnd) : 0;
  if (rows && i < w->nNbHandles && rows[i].hwnd == hwnd) {
    rows[i].pObjet = control;
    return 1;
  }
  if (w->nNbHandles >= w->nCapHandles) {
    std::uint32_t bytes = (w->nCapHandles + CROISSANCE_HANDLES) * sizeof(FEN_HandleObjet);
    if (bytes > MEM_TAILLE_MAX) return nMSG_Erreur(MSG_MEMOIRE);
    void* grown = rows ? pMEM_Realloue(rows, static_cast<std::uint16_t>(bytes))
                       : pMEM_Alloue(static_cast<std::uint16_t>(bytes));
    if (!grown) return 0;
    w->pHandles = static_cast<FEN_HandleObjet*>(grown);
    w->nCapHandles = static_cast<std::uint16_t>(w->nCapHandles + CROISSANCE_HANDLES);
    // The rows may have moved, but i is a position and not a pointer, so it still holds.
    rows = Handles(w);
  }
  // Opens a gap at i to keep the order: with handles 10, 20, 40, adding 30 gives i = 2 and moves
  // one entry up.
  std::memmove(rows + i + 1, rows + i, (w->nNbHandles - i) * sizeof(FEN_HandleObjet));
  rows[i] = FEN_HandleObjet{hwnd, Lien<FEN_Objet>::De(control)};
  ++w->nNbHandles;
  return 1;
}

// Takes a control window out of its window's index (and of the shared map).
void vFEN_RetireHandleObjet(FEN_Contexte* window, win::HWND hwnd) {
  // Done first and in every case, so the shared map lets go of the handle even when the window's
  // index does not hold it.
  bFEN_RetireHandle(hwnd);
  FEN_HandleObjet* rows = Handles(window);
  if (!rows) return;
  std::uint16_t i = Place(rows, window->nNbHandles, hwnd);
  if (i >= window->nNbHandles || rows[i].hwnd != hwnd) return;
  std::memmove(rows + i, rows + i + 1, (window->nNbHandles - i - 1u) * sizeof(FEN_HandleObjet));
  --window->nNbHandles;
}

std::int16_t bFEN_RessourcesBasses() { return g->bRessourcesBasses; }
void vFEN_FixeRessourcesBasses(std::int16_t on) { g->bRessourcesBasses = on ? 1 : 0; }

// Frees a row of the table (the record's own destruction does).
void vFEN_LibereLigne(std::int16_t number) {
  FEN_LigneContexte* rows = Lignes();
  if (!rows || number < 0 || number >= g->nCapacite) return;
  rows[number] = {};
  // Freed numbers are used again, lowest first: with nLibre at 5, freeing row 2 makes the next
  // creation take 2, after which the search from 3 comes back to 5. nHaut is not lowered.
  if (number < g->nLibre) g->nLibre = number;
}

// Every row's record, for the destruction of all of them.
std::int16_t nFEN_HautContextes() { return g->nHaut; }

// Resets the counters and keeps the table for further use. The rows must be empty by then, since
// the next creation writes row 0 without testing it.
void vFEN_RazContextes() {
  g->nHaut = 0;
  g->nLibre = 0;
  g->nCourant = -1;
}

}  // namespace kv
