// The registry of open windows of a client: the sorted name index and the
// tree of parents and children in one array of rows (vazovar/fen.h), the
// relations between windows, and the aliases made for names in use.
#include <algorithm>
#include <cstring>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/fen_interne.h"
#include "vazovar/fen_mdi.h"
#include "win/format.h"
#include "win/window.h"

namespace kv {
namespace {

// Keeps the open windows in one array whose rows carry two independent parts: a slot of the sorted
// name index (szNom, nDonnee) and a node of the window tree (record, links, nPositionNom). nDonnee
// and nPositionNom tie a name to its node and must change together. Node 0 is the root and holds
// the program's record; a parent with children points to a circular list closed by a head row
// without a record. bFEN_InitRegistre comes first, then windows are registered and removed. Name
// lookups use the index, while activation, hiding, enabling and layering walk the tree.
constexpr std::uint16_t MSG_MEMOIRE = 1067;
// Row 0 is the root and no name slot, so 21 rows hold 20 names, ring heads included; one growth
// gives 41 rows and 40 names.
constexpr std::int16_t LIGNES_INITIALES = 21;
constexpr std::int16_t CROISSANCE = 20;
constexpr std::uint8_t TETE = 0xFE;  // the name byte of a head row
constexpr int NOM_MAX = FEN_NOM - 1;

struct RegistreGlobals {
  std::int16_t nCapacite;               // rows
  std::int16_t nNoms;                   // name rows (1..nNoms)
  Lien<FEN_EntreeRegistre> pLignes;     // the rows
  std::int16_t nAvecHandle;             // registered windows that have a window handle
  Lien<FEN_Contexte> pDerniere;         // the last registered window
  std::uint16_t wAlias;                 // counter of generated aliases
  // One cursor for the whole client: a second walk started inside a first one moves it.
  std::int16_t nParcours;               // name row of the walk
};
win::PerClient<RegistreGlobals> g(KvSegment());

// A growth can move the array, so a pointer taken here is stale after PrendLigne or InsereNom;
// that is why callers ask again instead of keeping it.
FEN_EntreeRegistre* L() {
  return static_cast<FEN_EntreeRegistre*>(
      win::PtrFromFar(g->pLignes.fp, static_cast<std::uint32_t>(g->nCapacite) * sizeof(FEN_EntreeRegistre)));
}

// Changes ASCII letters only; accented characters keep their bytes, so they match only when
// written the same.
void Majuscules(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// strncmp compares bytes as unsigned, so head names, which begin with 0xFE, sort behind names in
// ordinary characters.
int Compare(const char* a, const char* b) {
  return std::strncmp(a, b, FEN_NOM);  // upper-cased names: a byte order
}

// Fails without touching the old array, either when the new size would exceed MEM_TAILLE_MAX or
// when the reallocation gives nothing. The size is checked in 32 bits before it is narrowed to 16.
bool Agrandit() {
  RegistreGlobals& c = *g;
  std::uint32_t bytes = static_cast<std::uint32_t>(c.nCapacite + CROISSANCE) * sizeof(FEN_EntreeRegistre);
  void* grown = bytes <= MEM_TAILLE_MAX ? pMEM_RealloueSansErreur(L(), static_cast<std::uint16_t>(bytes)) : nullptr;
  if (!grown) return false;
  auto* rows = static_cast<FEN_EntreeRegistre*>(grown);
  // Zeroed rows read as free to PrendLigne, which looks for a name position of 0.
  std::memset(rows + c.nCapacite, 0, CROISSANCE * sizeof(FEN_EntreeRegistre));
  c.pLignes = rows;
  c.nCapacite = static_cast<std::int16_t>(c.nCapacite + CROISSANCE);
  return true;
}

// A free data row (its name position 0), growing the array; 0 when none.
std::int16_t PrendLigne() {
  // The second pass finds the first row added by Agrandit. The row is not reserved by being
  // returned: until its nPositionNom is set, another call gives the same one.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int16_t i = 1; i < g->nCapacite; ++i)
      if (!L()[i].nPositionNom) return i;
    if (!Agrandit()) break;
  }
  nMSG_Erreur(MSG_MEMOIRE);
  return 0;
}

// The name row of a name (upper-cased), 0 when none.
std::int16_t ChercheNom(const char* name) {
  FEN_EntreeRegistre* r = L();
  // Slot 0 is never used, so 0 can stand for not found. An empty index has hi 0 and skips the
  // loop.
  std::int16_t lo = 1, hi = g->nNoms;
  while (r && lo <= hi) {
    std::int16_t mid = static_cast<std::int16_t>((lo + hi) / 2);
    int c = Compare(r[mid].szNom, name);
    if (c == 0) return mid;
    if (c < 0) lo = static_cast<std::int16_t>(mid + 1);
    else hi = static_cast<std::int16_t>(mid - 1);
  }
  return 0;
}

// Inserts the name row of data row `d` at its sorted place; the name
// positions of the data rows behind it follow.
std::int16_t InsereNom(const char* name, std::int16_t d) {
  RegistreGlobals& c = *g;
  // Slot nNoms + 1 must exist before the shift: with 21 rows and 20 names, 21 >= 21 grows the
  // array first. L() is read only afterwards.
  if (c.nNoms + 1 >= c.nCapacite && !Agrandit()) return nMSG_Erreur(MSG_MEMOIRE);
  FEN_EntreeRegistre* r = L();
  std::int16_t at = 1;
  while (at <= c.nNoms && Compare(r[at].szNom, name) < 0) ++at;
  // Runs from the end so that no slot is overwritten before it is copied. With A, C, D in slots 1
  // to 3, B gets slot 2: D moves to 4, then C to 3, and their data rows are told the new
  // positions. Only the name part moves; the tree links in the same rows belong to other windows.
  for (std::int16_t i = c.nNoms; i >= at; --i) {
    std::memcpy(r[i + 1].szNom, r[i].szNom, FEN_NOM);
    r[i + 1].nDonnee = r[i].nDonnee;
    r[r[i + 1].nDonnee].nPositionNom = static_cast<std::int16_t>(i + 1);
  }
  std::memcpy(r[at].szNom, name, FEN_NOM);
  r[at].nDonnee = d;
  r[d].nPositionNom = at;
  ++c.nNoms;
  return 1;
}

// Closes the gap downwards, the reverse of InsereNom, and again corrects nPositionNom of each data
// row whose name moved.
void RetireNom(std::int16_t at) {
  RegistreGlobals& c = *g;
  FEN_EntreeRegistre* r = L();
  for (std::int16_t i = at; i < c.nNoms; ++i) {
    std::memcpy(r[i].szNom, r[i + 1].szNom, FEN_NOM);
    r[i].nDonnee = r[i + 1].nDonnee;
    r[r[i].nDonnee].nPositionNom = i;
  }
  std::memset(r[c.nNoms].szNom, 0, FEN_NOM);
  r[c.nNoms].nDonnee = 0;
  --c.nNoms;
}

// Clears the tree part only, since szNom and nDonnee of this row may serve another window's name.
// nPositionNom 0 is what makes the row free again.
void LibereDonnee(std::int16_t d) {
  FEN_EntreeRegistre& row = L()[d];
  row.pContexte = nullptr;
  row.nParent = row.nSuivant = row.nPrecedent = row.nEnfant = row.nPositionNom = 0;
}

// The records of a ring of children, from its head.
template <class F>
void PourEnfants(std::int16_t row, F f) {
  // The head is skipped and f returns false to stop. The link is read after f has run, from a
  // fresh L(), so f may grow the array; if f frees row i, its nSuivant becomes 0 and the walk ends
  // there.
  FEN_EntreeRegistre* r = L();
  std::int16_t head = r[row].nEnfant;
  if (!head) return;
  for (std::int16_t i = r[head].nSuivant; i && i != head; i = L()[i].nSuivant)
    if (!f(i)) return;
}

bool Visible(const FEN_Contexte* w) {
  return w && w->hFenetre && win::IsWindowVisible(w->hFenetre) && win::IsWindowEnabled(w->hFenetre);
}

// Gives null for a ring head, which has no record, and for a record that is no longer valid. The
// row number is not checked here.
FEN_Contexte* Record(std::int16_t row) {
  FEN_Contexte* w = L()[row].pContexte.get();
  return w && bFEN_ContexteValide(w) ? w : nullptr;
}

// Searches depth first, so a usable descendant is preferred to the row itself. The excluded record
// is only passed over: its own children can still be chosen.
FEN_Contexte* Activable(std::int16_t row, const FEN_Contexte* excluded) {
  FEN_Contexte* found = nullptr;
  PourEnfants(row, [&](std::int16_t i) {
    found = Activable(i, excluded);
    return !found;
  });
  if (found) return found;
  FEN_Contexte* w = Record(row);
  return w != excluded && Visible(w) ? w : nullptr;
}

}  // namespace

std::int16_t bFEN_InitRegistre() {
  RegistreGlobals& c = *g;
  // The alias counter goes on from where the data copied stood.
  std::uint16_t alias = c.wAlias;
  // Also resets the count of windows with a handle, the last window and the walk.
  c = {};
  c.wAlias = alias;
  auto* rows = static_cast<FEN_EntreeRegistre*>(pMEM_AlloueSansErreur(LIGNES_INITIALES * sizeof(FEN_EntreeRegistre)));
  if (!rows) return 0;
  std::memset(rows, 0, LIGNES_INITIALES * sizeof(FEN_EntreeRegistre));
  c.pLignes = rows;
  c.nCapacite = LIGNES_INITIALES;
  return 1;
}

void vFEN_LibereRegistre() {
  if (FEN_EntreeRegistre* rows = L()) bMEM_Libere(rows);
  g->pLignes = nullptr;
  g->nCapacite = g->nNoms = 0;
}

std::int16_t bFEN_EnregistreFenetre(FEN_Contexte* record, FEN_Contexte* parent) {
  RegistreGlobals& c = *g;
  // The parent link and the upper-cased name are written to the record even when the registration
  // is then refused.
  record->pParent = parent;
  char name[FEN_NOM] = {};
  std::memcpy(name, record->szNom, strnlen(record->szNom, NOM_MAX));
  Majuscules(name);
  std::memcpy(record->szNom, name, FEN_NOM);
  if (!L()) return 0;
  // Both the program's record and an unregistered parent give row 0, so the window becomes a
  // top-level one.
  std::int16_t p = parent ? nFEN_LigneDeContexte(parent) : 0;
  // A name in use is the caller's error to report: nothing is taken.
  if (ChercheNom(name)) return 0;
  std::int16_t d = PrendLigne();
  if (!d) return 0;
  L()[d].pContexte = record;
  L()[d].nParent = p;
  L()[d].nPositionNom = -1;  // taken while the ring is made
  // A parent's first child needs a ring, whose head takes a data row and a name slot of its own.
  // Heads all bear the same name, which does no harm because they are reached through nEnfant and
  // not by name.
  if (!L()[p].nEnfant) {
    std::int16_t h = PrendLigne();
    if (!h) return 0;
    char head[FEN_NOM];
    std::memset(head, TETE, NOM_MAX);
    head[NOM_MAX] = 0;
    if (!InsereNom(head, h)) return 0;
    L()[h].nParent = p;
    L()[h].nSuivant = L()[h].nPrecedent = h;
    L()[p].nEnfant = h;
  }
  // The new row goes between the last child and the head, which keeps children in order of
  // registration. In a new ring the head is its own last row, so head and child end up pointing at
  // each other both ways.
  std::int16_t h = L()[p].nEnfant;
  std::int16_t last = L()[h].nPrecedent;
  L()[d].nSuivant = h;
  L()[d].nPrecedent = last;
  L()[last].nSuivant = d;
  L()[h].nPrecedent = d;
  if (!InsereNom(name, d)) return 0;
  record->nLigneRegistre = d;
  if (record->hFenetre) ++c.nAvecHandle;
  c.pDerniere = record;
  return 1;
}

// Does nothing for row 0, a row out of range or a free one. Children are not visited and the row's
// nEnfant is cleared, so they must be removed before their parent. The count of windows with a
// handle is left to vFEN_CompteFenetre.
void vFEN_RetireFenetre(std::int16_t d) {
  FEN_EntreeRegistre* r = L();
  if (!r || d <= 0 || d >= g->nCapacite || !r[d].nPositionNom) return;
  std::int16_t p = r[d].nParent;
  std::int16_t next = r[d].nSuivant, prev = r[d].nPrecedent;
  r[prev].nSuivant = next;
  r[next].nPrecedent = prev;
  // Needs nPositionNom, so it comes before LibereDonnee, which clears it.
  RetireNom(r[d].nPositionNom);
  LibereDonnee(d);
  // A ring left with its head alone goes with it.
  std::int16_t h = L()[p].nEnfant;
  if (h && L()[h].nSuivant == h) {
    RetireNom(L()[h].nPositionNom);
    LibereDonnee(h);
    L()[p].nEnfant = 0;
  }
}

// A null or empty name means the current window. A longer name is cut to NOM_MAX characters, as at
// registration, so both forms still meet.
FEN_Contexte* pstFEN_ChercheFenetre(const char* name) {
  if (!name || !*name) return pstFEN_ContexteCourantValide();
  char key[FEN_NOM] = {};
  std::memcpy(key, name, strnlen(name, NOM_MAX));
  Majuscules(key);
  std::int16_t at = L() ? ChercheNom(key) : 0;
  return at ? Record(L()[at].nDonnee) : nullptr;
}

FEN_Contexte* pstFEN_PremiereFenetre() {
  FEN_EntreeRegistre* r = L();
  if (!r || !r[0].nEnfant) return nullptr;
  std::int16_t first = r[r[0].nEnfant].nSuivant;
  return first != r[0].nEnfant ? Record(first) : nullptr;
}

FEN_Contexte* pstFEN_ContexteProgramme() {
  FEN_EntreeRegistre* r = L();
  return r ? r[0].pContexte.get() : nullptr;
}

void vFEN_FixeContexteProgramme(FEN_Contexte* record) {
  if (FEN_EntreeRegistre* r = L()) {
    r[0].pContexte = record;
    if (record) record->nLigneRegistre = 0;
  }
}

// The number kept in the record is believed only if that row still points back to the same record,
// as the row may since have been freed or reused. 0 covers both the program's record and an
// unregistered one, so callers that care compare with pstFEN_ContexteProgramme.
std::int16_t nFEN_LigneDeContexte(const FEN_Contexte* record) {
  FEN_EntreeRegistre* r = L();
  if (!r || !record) return 0;
  std::int16_t d = record->nLigneRegistre;
  if (d > 0 && d < g->nCapacite && r[d].nPositionNom && r[d].pContexte == record) return d;
  return 0;
}

FEN_Contexte* pstFEN_ContexteDeLigne(std::int16_t row) {
  return L() && row >= 0 && row < g->nCapacite ? Record(row) : nullptr;
}

std::int16_t nFEN_ParentDeLigne(std::int16_t row) {
  return L() && row > 0 && row < g->nCapacite ? L()[row].nParent : 0;
}

// n counts from 0 in order of registration. A row whose record is invalid still uses up its
// number, and asking for it gives null.
FEN_Contexte* pstFEN_EnfantNumero(const FEN_Contexte* record, std::int16_t n) {
  std::int16_t row = record == pstFEN_ContexteProgramme() ? 0 : nFEN_LigneDeContexte(record);
  if (!L() || (!row && record != pstFEN_ContexteProgramme())) return nullptr;
  FEN_Contexte* found = nullptr;
  std::int16_t k = 0;
  PourEnfants(row, [&](std::int16_t i) {
    if (k++ == n) found = Record(i);
    return !found;
  });
  return found;
}

std::int16_t nFEN_CompteEnfants(const FEN_Contexte* record) {
  std::int16_t row = record == pstFEN_ContexteProgramme() ? 0 : nFEN_LigneDeContexte(record);
  if (!L() || (!row && record != pstFEN_ContexteProgramme())) return 0;
  std::int16_t n = 0;
  PourEnfants(row, [&](std::int16_t i) {
    FEN_Contexte* w = Record(i);
    // Under a record whose wMDI is 1, only children whose wMDI is 2 count; under others, every
    // valid child does.
    if (w && (record->wMDI != 1 || w->wMDI == 2)) ++n;
    return true;
  });
  return n;
}

// True when b is a or lies below it, found by climbing from b. If 5 is under 3 and 3 under 0, (3,
// 5) climbs from 5 to 3 and gives 1, while (5, 3) reaches 0 and gives 0. The guard bounds the
// climb by the number of rows.
std::int16_t bFEN_EstDescendant(std::int16_t a, std::int16_t b) {
  for (int guard = 0; b > 0 && guard < g->nCapacite; ++guard) {
    if (b == a) return 1;
    b = L()[b].nParent;
  }
  return b == a;
}

// 0 is the same row, 1 a above b, 2 the same parent, 3 b above a, 4 none of these. The order of
// the tests matters, since bFEN_EstDescendant also accepts equal rows.
std::int16_t nFEN_Parente(std::int16_t a, std::int16_t b) {
  if (a == b) return 0;
  if (a == 0 || bFEN_EstDescendant(a, b)) return 1;
  if (L()[a].nParent == L()[b].nParent) return 2;
  if (bFEN_EstDescendant(b, a)) return 3;
  return 4;
}

std::int16_t nFEN_FenetreCible(std::int16_t a, const FEN_Contexte* record) {
  if (a <= 0 || !L()) return 0;
  std::int16_t own = nFEN_LigneDeContexte(record);
  std::int16_t rel = nFEN_Parente(a, own);
  // From 2 up, the record lies outside the subtree of a and can be the target itself. Otherwise a
  // target outside that subtree is sought: the parent of a modal window, else the next sibling
  // whose state has no FEN_ETAT_IMPOSE bit, else the parent.
  if (rel >= 2) return own;
  FEN_EntreeRegistre* r = L();
  const FEN_Contexte* wa = r[a].pContexte.get();
  if (wa && (wa->wOuverture & FEN_MODALE)) return r[a].nParent;
  for (std::int16_t i = r[a].nSuivant; i && i != a; i = L()[i].nSuivant) {
    FEN_Contexte* w = L()[i].pContexte.get();
    if (w && !(w->wEtat & FEN_ETAT_IMPOSE)) return i;
  }
  return r[a].nParent;
}

FEN_Contexte* pstFEN_PremiereActivable(FEN_Contexte* record, const FEN_Contexte* excluded) {
  if (!L() || !record) return nullptr;
  std::int16_t row = record == pstFEN_ContexteProgramme() ? 0 : nFEN_LigneDeContexte(record);
  return Activable(row, excluded);
}

std::int16_t nFEN_ModaleInterne(std::int16_t row, win::HWND excluded) {
  // -1 means none, because 0 is a valid row. The first modal child in ring order wins, or the
  // innermost modal one below it; children that don't qualify are still searched underneath. With
  // excluded 0, a modal record that has no window is passed over.
  std::int16_t found = -1;
  PourEnfants(row, [&](std::int16_t i) {
    FEN_Contexte* w = Record(i);
    if (w && (w->wOuverture & FEN_MODALE) && w->hFenetre != excluded) {
      std::int16_t inner = nFEN_ModaleInterne(i, excluded);
      found = inner >= 0 ? inner : i;
      return false;
    }
    std::int16_t inner = nFEN_ModaleInterne(i, excluded);
    if (inner >= 0) found = inner;
    return found < 0;
  });
  return found;
}

// A modal window opened from another modal one gives way to that parent's subtree. Otherwise the
// innermost modal window of the whole registry is preferred, then the first top-level window's
// subtree.
FEN_Contexte* pstFEN_FenetreAActiver(FEN_Contexte* record) {
  FEN_Contexte* parent = record ? record->pParent.get() : nullptr;
  if (record && (record->wOuverture & FEN_MODALE) && parent && (parent->wOuverture & FEN_MODALE))
    return pstFEN_PremiereActivable(parent, nullptr);
  std::int16_t modal = nFEN_ModaleInterne(0, 0);
  if (modal >= 0) return pstFEN_PremiereActivable(Record(modal), nullptr);
  return pstFEN_PremiereActivable(pstFEN_PremiereFenetre(), nullptr);
}

void vFEN_ParcoursInit() { g->nParcours = 0; }

// Goes in name order, skipping heads. The cursor is a slot number, so removing the window just
// returned shifts the next name into its slot and the walk misses it.
FEN_Contexte* pstFEN_ParcoursSuivant() {
  while (L() && ++g->nParcours <= g->nNoms) {
    FEN_EntreeRegistre& name = L()[g->nParcours];
    if (static_cast<std::uint8_t>(name.szNom[0]) == TETE) continue;
    if (FEN_Contexte* w = Record(name.nDonnee)) return w;
  }
  return nullptr;
}

void vFEN_NoteEtat(FEN_Contexte* w) {
  if (!w->hFenetre) return;
  win::HWND h = w->hFenetre;
  std::uint16_t s = win::IsZoomed(h) ? FEN_ETAT_ZOOM : win::IsIconic(h) ? FEN_ETAT_ICONE : FEN_ETAT_NORMAL;
  if (!win::IsWindowVisible(h)) s |= FEN_ETAT_CACHEE;
  if (!win::IsWindowEnabled(h)) s |= FEN_ETAT_INACTIVE;
  win::RECT rc;
  win::GetWindowRect(h, &rc);
  // Only the right and bottom edges are tested: a window ending at x = -100 is off screen, while
  // one from -50 to 150 is on it if its bottom is also positive.
  s |= rc.right > 0 && rc.bottom > 0 ? FEN_ETAT_ECRAN : FEN_ETAT_HORS_ECRAN;
  // The FEN_ETAT_IMPOSE bits cannot be read from the window, so they are carried over from the old
  // state.
  w->wEtat = static_cast<std::uint16_t>(s | (w->wEtat & FEN_ETAT_IMPOSE));
}

// A non-zero reason marks the window as hidden along with its parent, the mark vFEN_IconiseArbre
// looks for when bringing windows back.
void vFEN_AfficheFenetre(FEN_Contexte* w, std::int16_t show, std::int16_t reason) {
  win::HWND h = w->hFenetre;
  if (!h) return;
  if (show == win::SW_HIDE) {
    vFEN_NoteEtat(w);  // keeps the size state it is hidden in
    win::ShowWindow(h, win::SW_HIDE);
    w->wEtat = static_cast<std::uint16_t>((w->wEtat & ~FEN_ETAT_IMPOSE) | FEN_ETAT_CACHEE |
                                          (reason ? FEN_ETAT_AVEC_PARENT : 0));
    return;
  }
  // Shown without activation, a window comes back as it was hidden rather
  // than restored to its normal size.
  if (show == win::SW_SHOWNOACTIVATE || show == win::SW_SHOWNA) {
    if (w->wEtat & FEN_ETAT_ICONE) show = win::SW_SHOWMINNOACTIVE;
    else if (w->wEtat & FEN_ETAT_ZOOM) show = win::SW_SHOWNA;
  }
  win::ShowWindow(h, show);
  // Must precede vFEN_NoteEtat, which would otherwise preserve these bits.
  w->wEtat = static_cast<std::uint16_t>(w->wEtat & ~FEN_ETAT_IMPOSE);
  vFEN_NoteEtat(w);
}

void vFEN_IconiseArbre(FEN_Contexte* w, std::int16_t iconise) {
  if (!w || !w->nLigneRegistre) return;
  PourEnfants(w->nLigneRegistre, [&](std::int16_t i) {
    // A daughter lives inside its mother's client and goes with it.
    if (FEN_Contexte* child = Record(i); child && child->hFenetre && child->wMDI != MDI_FILLE) {
      // Hidden with its parent, a window comes back with it; one hidden
      // by request stays hidden.
      if (iconise && win::IsWindowVisible(child->hFenetre)) vFEN_AfficheFenetre(child, win::SW_HIDE, 1);
      else if (!iconise && (child->wEtat & FEN_ETAT_AVEC_PARENT)) vFEN_AfficheFenetre(child, win::SW_SHOWNOACTIVATE, 0);
      // Goes down even when the child itself was left as it was, since its own children may need
      // hiding or showing.
      vFEN_IconiseArbre(child, iconise);
    }
    return true;
  });
}

// Covers the row itself and its whole subtree; the children of the excluded window are still
// changed. The state is noted before EnableWindow, so that call records how the window was until
// then.
void vFEN_ActiveArbre(std::int16_t row, win::HWND excluded, std::int16_t enable) {
  if (FEN_Contexte* w = Record(row)) {
    if (w->hFenetre && w->hFenetre != excluded) {
      vFEN_NoteEtat(w);
      win::EnableWindow(w->hFenetre, enable);
    }
  }
  PourEnfants(row, [&](std::int16_t i) {
    vFEN_ActiveArbre(i, excluded, enable);
    return true;
  });
}

void vFEN_PremierPlan(FEN_Contexte* w, std::int16_t on) {
  // Such a window stays topmost whether it is being activated or deactivated, and its siblings are
  // not touched.
  if (w->wOuverture & FEN_PREMIER_PLAN) {
    bUTI_PremierPlan(w->hFenetre, 1);
    return;
  }
  std::int16_t row = w->nLigneRegistre;
  if (!row) return;
  std::int16_t parent = L()[row].nParent;
  // An active modal window takes its floating siblings out of the band; any
  // other window brings them (then the topmost ones) in while it is active
  // and takes the floating ones out when it is deactivated.
  auto band = [&](std::uint16_t flag, std::int16_t top) {
    PourEnfants(parent, [&](std::int16_t i) {
      FEN_Contexte* s = Record(i);
      if (s && s != w && s->hFenetre && (s->wOuverture & flag)) bUTI_PremierPlan(s->hFenetre, top);
      return true;
    });
  };
  // Deactivating a modal window changes nothing.
  if (w->wOuverture & FEN_MODALE) {
    if (on) band(FEN_FLOTTANTE, 0);
  } else if (on) {
    band(FEN_FLOTTANTE, 1);
    band(FEN_PREMIER_PLAN, 1);
  } else {
    band(FEN_FLOTTANTE, 0);
  }
}

// alias is both input and output and must hold FEN_NOM bytes. If it is empty, the file's base name
// up to its first dot is tested: C:\APP\MENU.FEN gives MENU. When the name is free, alias is left
// as it came; it is written only on a clash.
void vFEN_AliasAutomatique(const char* fileName, char* alias) {
  char name[FEN_NOM] = {};
  if (alias[0]) {
    std::memcpy(name, alias, strnlen(alias, NOM_MAX));
  } else {
    const char* base = fileName;
    for (const char* s = fileName; *s; ++s)
      if (*s == '\\' || *s == ':') base = s + 1;
    std::size_t n = std::strcspn(base, ".");
    std::memcpy(name, base, std::min<std::size_t>(n, NOM_MAX));
    pszCHN_SupprimeBlancsFin(name);
  }
  Majuscules(name);
  if (!L() || !ChercheNom(name)) return;
  // A generated alias that is in use already is skipped.
  do {
    // With the counter at 7 this tries A00007 and leaves the counter at 8 for the next attempt or
    // call.
    win::wsprintf(alias, FEN_NOM, "A%05u", {g->wAlias});
    ++g->wAlias;
  } while (ChercheNom(alias));
}

std::int16_t nFEN_NbFenetresAvecHandle() { return g->nAvecHandle; }
void vFEN_CompteFenetre(std::int16_t delta) { g->nAvecHandle = static_cast<std::int16_t>(g->nAvecHandle + delta); }
FEN_Contexte* pstFEN_DerniereFenetre() {
  // Removal from the registry does not reset pDerniere, hence the validity check at each reading.
  FEN_Contexte* w = g->pDerniere.get();
  return w && bFEN_ContexteValide(w) ? w : nullptr;
}
void vFEN_FixeDerniereFenetre(FEN_Contexte* record) { g->pDerniere = record; }

}  // namespace kv
