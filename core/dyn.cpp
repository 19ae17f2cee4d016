// Object spaces: the table of spaces, allocation, resizing, freeing,
// compaction and extension chains.
//
// Index block (4 x slots bytes):
//   0  4  low word: index size in bytes; high word: entry number + 1 in the table
//   4  4  far pointer of the data block
//   8n 4  far pointer of object n's bytes (n >= 2), 0 for a free slot
// Data block (a multiple of 4, 12 to 65,520 bytes):
//   0  4  its size
//   4  ...  blocks, each a DYN_EnTeteObjet and its room (the header's size
//           rounded up to 4), filling the block exactly
// Table of spaces (one block): the 2,500 DYN_Espace entries, then a 4-byte
// record of search hints for each (DynIndices).
// Chain table (2 x slots bytes, only for a space with an extension):
//   0  4  far pointer of the extension's index block
//   2n 2  the extension's handle of the object that handle n stands for
//         (0 when it lies in the space itself)
#include <cstring>
#include <string>
#include <vector>

#include "core/dyn.h"
#include "core/dyn_internal.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_FATAL = 1080;            // "2%s"
constexpr std::uint32_t TAILLE_ENTREES = 50000;      // 2,500 entries of 20 bytes
constexpr std::uint32_t TAILLE_TABLE = TAILLE_ENTREES + DYN_NB_ESPACES * 4u;  // and their hints
constexpr std::uint16_t HANDLES_AJOUT = 64;          // index growth
constexpr std::uint32_t CROISSANCE_MIN = 1024;       // data block growth
constexpr std::uint32_t DONNEES_MIN = 12;
constexpr char kInconnu[] = "????";

// Where the searches of a space may start (0: at the start). Every block
// before wBloc is used and wBloc starts a block; every slot before wSlot is
// used. Frees move them back, walks forward past what they see used, so a
// search from them finds what one from the start finds.
struct DynIndices {
  std::uint16_t wBloc;
  std::uint16_t wSlot;
};
static_assert(sizeof(DynIndices) == 4);

struct DynGlobals {
  win::FARPTR pTable;              // the 2,500 entries, then their 2,500 hints
  std::int16_t bSilencieux;        // quiet mode
  std::int16_t bEchec;             // failure flag
  std::int16_t bVerification;      // check mode
  std::uint16_t wMaxObjets = DYN_HANDLES_MAX;  // objects per space at most
  char szNom[DYN_TAILLE_NOM + 1];  // result of pszDynNomEspace
};

win::PerClient<DynGlobals> g(KvSegment());

DynGlobals& G() { return *g; }

std::uint32_t Arrondi(std::uint32_t n) { return (n + 3) & ~std::uint32_t{3}; }

DYN_Espace* Table() {
  return static_cast<DYN_Espace*>(win::PtrFromFar(G().pTable, TAILLE_TABLE));
}

// Whether `e` is a live entry of the table `t`.
bool EntreeValide(const DYN_Espace* t, const DYN_Espace* e) {
  if (!t || !e) return false;
  auto off = reinterpret_cast<std::uintptr_t>(e) - reinterpret_cast<std::uintptr_t>(t);
  return reinterpret_cast<std::uintptr_t>(e) >= reinterpret_cast<std::uintptr_t>(t) &&
         off < DYN_NB_ESPACES * sizeof(DYN_Espace) && off % sizeof(DYN_Espace) == 0 && e->pEspace != 0;
}

// --- the parts of a space ---

std::uint32_t* Index(const DYN_Espace* e) { return static_cast<std::uint32_t*>(win::PtrFromFar(e->pEspace, 8)); }
std::uint16_t Slots(const DYN_Espace* e) { return win::LOWORD(Index(e)[0]) / 4; }
std::uint8_t* Donnees(const DYN_Espace* e) { return static_cast<std::uint8_t*>(win::PtrFromFar(Index(e)[1], 4)); }
std::uint32_t TailleDonnees(const DYN_Espace* e) {
  std::uint32_t n;
  std::memcpy(&n, Donnees(e), 4);
  return n;
}
win::SEL SelDonnees(const DYN_Espace* e) { return win::SELECTOROF(Index(e)[1]); }
std::uint16_t* Chaine(const DYN_Espace* e) {
  return e->pChaine ? static_cast<std::uint16_t*>(win::PtrFromFar(e->pChaine, 4)) : nullptr;
}
DYN_EnTeteObjet* Bloc(const DYN_Espace* e, std::uint32_t offset) {
  return reinterpret_cast<DYN_EnTeteObjet*>(Donnees(e) + offset);
}

// The space whose index block is `fp` (through the entry number it carries).
DYN_Espace* EspaceDeIndex(win::FARPTR fp) {
  auto* idx = static_cast<std::uint32_t*>(win::PtrFromFar(fp, 4));
  if (!idx) return nullptr;
  std::uint16_t n = win::HIWORD(idx[0]);
  if (n == 0 || n > DYN_NB_ESPACES) return nullptr;
  DYN_Espace* e = Table() + (n - 1);
  return e->pEspace == fp ? e : nullptr;
}

DYN_Espace* Extension(const DYN_Espace* e) {
  std::uint16_t* c = Chaine(e);
  if (!c) return nullptr;
  win::FARPTR fp;
  std::memcpy(&fp, c, 4);
  return EspaceDeIndex(fp);
}

DYN_Espace* Parent(const DYN_Espace* e) { return e->wParent ? Table() + (e->wParent - 1) : nullptr; }
std::uint16_t Numero(const DYN_Espace* e) { return static_cast<std::uint16_t>(e - Table() + 1); }

// The hints of a space (a record of the table block; read and written whole).
DynIndices* PlaceIndices(const DYN_Espace* e) {
  DYN_Espace* t = Table();
  return reinterpret_cast<DynIndices*>(reinterpret_cast<std::uint8_t*>(t) + TAILLE_ENTREES) + (e - t);
}
DynIndices Indices(const DYN_Espace* e) {
  DynIndices i;
  std::memcpy(&i, PlaceIndices(e), sizeof i);
  return i;
}
void FixeIndices(const DYN_Espace* e, DynIndices i) { std::memcpy(PlaceIndices(e), &i, sizeof i); }

std::uint32_t DebutBlocs(const DYN_Espace* e) {
  std::uint16_t o = Indices(e).wBloc;
  return o < 4 ? 4 : o;
}
void FixeDebutBlocs(const DYN_Espace* e, std::uint32_t offset) {
  DynIndices i = Indices(e);
  i.wBloc = static_cast<std::uint16_t>(offset);
  FixeIndices(e, i);
}
// A block at `offset` (the start of a block whose predecessors did not
// change) may now be free.
void ReculeBlocs(const DYN_Espace* e, std::uint32_t offset) {
  if (offset < DebutBlocs(e)) FixeDebutBlocs(e, offset);
}
DYN_HandleObjet DebutSlots(const DYN_Espace* e) {
  std::uint16_t h = Indices(e).wSlot;
  return h < 2 ? 2 : h;
}
void FixeDebutSlots(const DYN_Espace* e, DYN_HandleObjet h) {
  DynIndices i = Indices(e);
  i.wSlot = h;
  FixeIndices(e, i);
}
// Slot h was freed.
void ReculeSlots(const DYN_Espace* e, DYN_HandleObjet h) {
  if (h < DebutSlots(e)) FixeDebutSlots(e, h);
}

// Offset of the object of slot h in the space's own data block; 0 when the
// slot is free or points elsewhere (into an extension).
std::uint32_t OffsetObjet(const DYN_Espace* e, DYN_HandleObjet h) {
  win::FARPTR fp = Index(e)[h];
  if (!fp || win::SELECTOROF(fp) != SelDonnees(e)) return 0;
  return win::OFFSETOF(fp) - 4u;
}

win::FARPTR FarObjet(const DYN_Espace* e, std::uint32_t offset) {
  return win::MAKELP(SelDonnees(e), static_cast<win::WORD>(offset + 4));
}

bool DansExtension(const DYN_Espace* e, DYN_HandleObjet h) {
  std::uint16_t* c = Chaine(e);
  return c && c[h] != 0;
}

// Gives every space up the chain of `e` the current addresses of the
// objects it keeps in its extension (after objects moved in `e`).
void RafraichitParents(DYN_Espace* e) {
  for (DYN_Espace* p = Parent(e); p; e = p, p = Parent(p)) {
    std::uint32_t* idx = Index(p);
    std::uint32_t* ext = Index(e);
    std::uint16_t* c = Chaine(p);
    for (std::uint16_t h = 2; h < Slots(p); ++h)
      if (c[h]) idx[h] = ext[c[h]];
  }
}

// --- blocks ---

// The last block's offset (the data block always holds at least one).
std::uint32_t DernierBloc(const DYN_Espace* e) {
  const std::uint8_t* d = Donnees(e);
  std::uint32_t size = TailleDonnees(e), o = DebutBlocs(e), last = o;
  while (o < size) {
    last = o;
    o += Arrondi(reinterpret_cast<const DYN_EnTeteObjet*>(d + o)->wTaille);
  }
  return last;
}

// The parts of a space resolved once (each costs a far-pointer look-up), for
// work that neither grows nor replaces its index or data block; what does
// must resolve them again.
struct Vue {
  std::uint32_t* idx;   // the index block
  std::uint8_t* d;      // the data block
  std::uint32_t size;   // its size
  DynIndices* indices;  // the space's hints in the table block
};

Vue Voir(const DYN_Espace* e) {
  Vue v;
  v.idx = Index(e);
  v.d = static_cast<std::uint8_t*>(win::PtrFromFar(v.idx[1], 4));
  std::memcpy(&v.size, v.d, 4);
  v.indices = PlaceIndices(e);
  return v;
}

DYN_EnTeteObjet* Bloc(const Vue& v, std::uint32_t offset) { return reinterpret_cast<DYN_EnTeteObjet*>(v.d + offset); }
DynIndices Indices(const Vue& v) {
  DynIndices i;
  std::memcpy(&i, v.indices, sizeof i);
  return i;
}
std::uint32_t DebutBlocs(const Vue& v) {
  std::uint16_t o = Indices(v).wBloc;
  return o < 4 ? 4 : o;
}
void FixeDebutBlocs(const Vue& v, std::uint32_t offset) {
  DynIndices i = Indices(v);
  i.wBloc = static_cast<std::uint16_t>(offset);
  std::memcpy(v.indices, &i, sizeof i);
}

// Marks `room` bytes at `offset` as one free block (room >= 4).
void BlocLibre(const Vue& v, std::uint32_t offset, std::uint32_t room) {
  DYN_EnTeteObjet* b = Bloc(v, offset);
  b->wTaille = static_cast<std::uint16_t>(room);
  b->bFlags = 0;
  b->bType = 0;
  if (offset < DebutBlocs(v)) FixeDebutBlocs(v, offset);
}
void BlocLibre(DYN_Espace* e, std::uint32_t offset, std::uint32_t room) { BlocLibre(Voir(e), offset, room); }

// Takes the free block at `offset` for an object of `size` bytes.
void OccupeBloc(const Vue& v, std::uint32_t offset, std::uint32_t size) {
  std::uint32_t room = Bloc(v, offset)->wTaille, need = Arrondi(size + 4);
  if (room > need) BlocLibre(v, offset + need, room - need);
  DYN_EnTeteObjet* b = Bloc(v, offset);
  b->wTaille = static_cast<std::uint16_t>(size + 4);
  b->bFlags = DYN_OCCUPE;
  b->bType = 0;
  std::memset(v.d + offset + 4, 0, size);
}
void OccupeBloc(DYN_Espace* e, std::uint32_t offset, std::uint32_t size) { OccupeBloc(Voir(e), offset, size); }

// First free block of at least `need` bytes of room; 0 when none. The walk
// starts at the hint and moves it past the used blocks it meets first (never
// past the last block, so that the hint always starts one).
std::uint32_t PremierLibre(const Vue& v, std::uint32_t need) {
  const std::uint32_t size = v.size, start = DebutBlocs(v);
  std::uint32_t hint = start, found = 0;
  for (std::uint32_t o = start; o < size;) {
    const auto* b = reinterpret_cast<const DYN_EnTeteObjet*>(v.d + o);
    std::uint32_t next = o + Arrondi(b->wTaille);
    if (!(b->bFlags & DYN_OCCUPE)) {
      if (b->wTaille >= need) {
        found = o;
        break;
      }
    } else if (hint == o && next < size) {
      hint = next;
    }
    o = next;
  }
  if (hint != start) FixeDebutBlocs(v, hint);
  return found;
}
std::uint32_t PremierLibre(const DYN_Espace* e, std::uint32_t need) { return PremierLibre(Voir(e), need); }

void Fusionne(DYN_Espace* e) {
  std::uint8_t* d = Donnees(e);
  auto at = [d](std::uint32_t o) { return reinterpret_cast<DYN_EnTeteObjet*>(d + o); };
  std::uint32_t size = TailleDonnees(e);
  for (std::uint32_t o = DebutBlocs(e); o < size; o += Arrondi(at(o)->wTaille)) {
    DYN_EnTeteObjet* b = at(o);
    if (b->bFlags & DYN_OCCUPE) continue;
    std::uint32_t n = o + b->wTaille;
    while (n < size && !(at(n)->bFlags & DYN_OCCUPE)) n += at(n)->wTaille;
    b->wTaille = static_cast<std::uint16_t>(n - o);
  }
}

// Handle of the slot pointing at each block offset / 4 of the own data.
std::vector<DYN_HandleObjet> Proprietaires(const DYN_Espace* e) {
  std::vector<DYN_HandleObjet> owner(TailleDonnees(e) / 4 + 1, 0);
  for (DYN_HandleObjet h = 2; h < Slots(e); ++h) {
    std::uint32_t o = OffsetObjet(e, h);
    if (o && o / 4 < owner.size()) owner[o / 4] = h;
  }
  return owner;
}

// Moves every used block down over the free room before it; the free room
// ends as one block at the end. 0 or the message id.
std::uint16_t Compacte(DYN_Espace* e) {
  std::uint32_t size = TailleDonnees(e), dst = DebutBlocs(e), last = dst;
  if (dst + Arrondi(Bloc(e, dst)->wTaille) >= size) return 0;  // nothing free before the last block
  std::vector<DYN_HandleObjet> owner = Proprietaires(e);
  std::uint32_t* idx = Index(e);
  for (std::uint32_t o = dst; o < size;) {
    DYN_EnTeteObjet* b = Bloc(e, o);
    std::uint32_t room = Arrondi(b->wTaille);
    if (b->bFlags & DYN_OCCUPE) {
      DYN_HandleObjet h = owner[o / 4];
      if (!h) return DYN_MSG_INTERNE;
      if (dst != o) std::memmove(Donnees(e) + dst, Donnees(e) + o, room);
      idx[h] = FarObjet(e, dst);
      last = dst;
      dst += room;
    }
    o += room;
  }
  FixeDebutBlocs(e, dst < size ? dst : last);
  if (dst < size) BlocLibre(e, dst, size - dst);
  RafraichitParents(e);
  return 0;
}

// Replaces the data block by one of `size` bytes holding the first bytes of
// the old one; every slot follows. False when there is no memory.
bool ChangeBlocDonnees(DYN_Espace* e, std::uint32_t size) {
  std::uint8_t* old = Donnees(e);
  std::uint32_t oldSize = TailleDonnees(e);
  win::SEL oldSel = SelDonnees(e);
  std::uint32_t* idx = Index(e);
  // A block grown within its 64 KB keeps its selector, which the slots
  // hold: they stay right without being walked.
  if (size > oldSize && win::OFFSETOF(idx[1]) == 0)
    if (auto* grown = static_cast<std::uint8_t*>(pMEM_RealloueSansErreur(old, static_cast<std::uint16_t>(size)))) {
      std::memset(grown + oldSize, 0, size - oldSize);
      std::memcpy(grown, &size, 4);
      idx[1] = win::FarFromPtr(grown);
      const win::SEL sel = win::SELECTOROF(idx[1]);
      if (sel == oldSel) return true;
      for (DYN_HandleObjet h = 2, slots = Slots(e); h < slots; ++h)
        if (idx[h] && win::SELECTOROF(idx[h]) == oldSel) idx[h] = win::MAKELP(sel, win::OFFSETOF(idx[h]));
      RafraichitParents(e);
      return true;
    }
  void* fresh = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size));
  if (!fresh) return false;
  const std::uint32_t kept = oldSize < size ? oldSize : size;
  std::memcpy(fresh, old, kept);
  std::memset(static_cast<std::uint8_t*>(fresh) + kept, 0, size - kept);
  std::memcpy(fresh, &size, 4);
  if (DebutBlocs(e) >= size) FixeDebutBlocs(e, 0);
  idx[1] = win::FarFromPtr(fresh);
  const win::SEL sel = win::SELECTOROF(idx[1]);
  for (DYN_HandleObjet h = 2, slots = Slots(e); h < slots; ++h)
    if (idx[h] && win::SELECTOROF(idx[h]) == oldSel) idx[h] = win::MAKELP(sel, win::OFFSETOF(idx[h]));
  bMEM_Libere(old);
  RafraichitParents(e);
  return true;
}

// Grows the data block by at least `asked` bytes (1,024 at least, up to
// 65,520); the new room joins a free last block or becomes one.
bool Agrandit(DYN_Espace* e, std::uint32_t asked) {
  std::uint32_t size = TailleDonnees(e);
  if (size > DYN_TAILLE_MAX - 1u) return false;
  std::uint32_t target = size + (asked >= CROISSANCE_MIN ? asked : CROISSANCE_MIN);
  if (target > DYN_TAILLE_MAX) target = DYN_TAILLE_MAX;
  if (target - size < asked) return false;
  std::uint32_t last = DernierBloc(e);
  if (!ChangeBlocDonnees(e, target)) return false;
  DYN_EnTeteObjet* b = Bloc(e, last);
  if (!(b->bFlags & DYN_OCCUPE))
    b->wTaille = static_cast<std::uint16_t>(b->wTaille + (target - size));
  else
    BlocLibre(e, size, target - size);
  return true;
}

// Room of a free last block (0 when the last block is used).
std::uint32_t LibreEnFin(const DYN_Espace* e) {
  const DYN_EnTeteObjet* b = Bloc(e, DernierBloc(e));
  return (b->bFlags & DYN_OCCUPE) ? 0 : b->wTaille;
}

// --- index ---

// 64 slots more (8,192 at most); the chain table follows. 0 or the id.
std::uint16_t AgranditIndex(DYN_Espace* e) {
  std::uint16_t slots = Slots(e);
  if (slots + HANDLES_AJOUT > DYN_HANDLES_MAX) return DYN_MSG_TROP_OBJETS;
  std::uint16_t grown = slots + HANDLES_AJOUT;
  if (std::uint16_t* c = Chaine(e)) {
    void* nc = pMEM_RealloueSansErreur(c, static_cast<std::uint16_t>(grown * 2));
    if (!nc) return DYN_MSG_PAS_DE_PLACE;
    std::memset(static_cast<std::uint16_t*>(nc) + slots, 0, HANDLES_AJOUT * 2u);
    e->pChaine = win::FarFromPtr(nc);
  }
  void* ni = pMEM_RealloueSansErreur(Index(e), static_cast<std::uint16_t>(grown * 4));
  if (!ni) return DYN_MSG_PAS_DE_PLACE;
  auto* idx = static_cast<std::uint32_t*>(ni);
  std::memset(idx + slots, 0, HANDLES_AJOUT * 4u);
  idx[0] = win::MAKELONG(static_cast<win::WORD>(grown * 4), win::HIWORD(idx[0]));
  e->pEspace = win::FarFromPtr(ni);
  if (DYN_Espace* p = Parent(e)) std::memcpy(Chaine(p), &e->pEspace, 4);
  return 0;
}

// The first free slot, growing the index when none is left; 0 on failure
// (`err` gets the id).
DYN_HandleObjet SlotLibre(DYN_Espace* e, const Vue& v, std::uint16_t* err) {
  const std::uint16_t slots = win::LOWORD(v.idx[0]) / 4;
  DynIndices i = Indices(v);
  DYN_HandleObjet h = i.wSlot < 2 ? DYN_HandleObjet{2} : i.wSlot;
  while (h < slots && v.idx[h]) ++h;
  i.wSlot = h;
  std::memcpy(v.indices, &i, sizeof i);
  if (h < slots) return h;
  *err = AgranditIndex(e);
  return *err ? 0 : h;
}

// --- checks ---

std::uint16_t Verifie(DYN_Espace* e) {
  if (!e) return DYN_MSG_ESPACE_NUL;
  std::uint32_t size = TailleDonnees(e), o = 4;
  std::vector<std::uint8_t> pointed(size / 4 + 1, 0);  // 1 free block, 2 used block
  const std::uint32_t hint = DebutBlocs(e);
  bool hintSeen = false;
  while (o < size) {
    const DYN_EnTeteObjet* b = Bloc(e, o);
    if (b->wTaille < 4 || o + Arrondi(b->wTaille) > size) return DYN_MSG_TAILLE_BLOCS;
    pointed[o / 4] = (b->bFlags & DYN_OCCUPE) ? 2 : 1;
    hintSeen = hintSeen || o == hint;
    if (!hintSeen && pointed[o / 4] == 1) return DYN_MSG_INTERNE;  // a free block the searches would miss
    o += Arrondi(b->wTaille);
  }
  if (!hintSeen) return DYN_MSG_INTERNE;
  std::uint16_t used = 0;
  for (DYN_HandleObjet h = 2; h < Slots(e); ++h) {
    if (!Index(e)[h] && h < DebutSlots(e)) return DYN_MSG_INTERNE;
    if (!Index(e)[h]) continue;
    ++used;
    if (DansExtension(e, h)) continue;
    std::uint32_t off = OffsetObjet(e, h);
    if (!off || off / 4 >= pointed.size() || pointed[off / 4] == 0 || pointed[off / 4] == 1)
      return DYN_MSG_HANDLE_TROU;
    if (pointed[off / 4] == 3) return DYN_MSG_SANS_HANDLE;  // a second slot on one object
    pointed[off / 4] = 3;
  }
  for (std::uint8_t p : pointed)
    if (p == 2) return DYN_MSG_SANS_HANDLE;
  if (used != e->wNbObjets) return DYN_MSG_NB_OBJETS;
  DYN_Espace* x = Extension(e);
  return x ? Verifie(x) : 0;
}

void VerifieSiDemande(DYN_Espace* e) {
  if (!G().bVerification) return;
  if (std::uint16_t err = Verifie(e)) vDynErreurFatale(err, e, true);
}

// The entry behind a caller's pointer; fatal when it is no live space.
DYN_Espace* Espace(DYN_Espace* e) {
  const DYN_Espace* t = Table();
  if (!t) vDynErreurFatale(DYN_MSG_PAS_INIT, nullptr, true);
  if (!EntreeValide(t, e)) vDynErreurFatale(DYN_MSG_ESPACE_INCONNU, e, false);
  VerifieSiDemande(e);
  return e;
}

// The slot of a live object (its far pointer); fatal for any other handle.
win::FARPTR VerifieHandle(DYN_Espace* e, DYN_HandleObjet h) {
  const std::uint32_t* idx = Index(e);
  if (h >= 2 && h < win::LOWORD(idx[0]) / 4 && idx[h]) return idx[h];
  vDynErreurFatale(DYN_MSG_HANDLE, e, true);
  return 0;
}

bool EstPenurie(std::uint16_t id) {
  return id == DYN_MSG_PAS_DE_PLACE || id == DYN_MSG_PLACE_ESPACE || id == DYN_MSG_TROP_OBJETS ||
         id == DYN_MSG_PLUS_MEMOIRE;
}

// --- spaces ---

void LibereEspace(DYN_Espace* e) {
  if (DYN_Espace* x = Extension(e)) LibereEspace(x);
  bMEM_Libere(Donnees(e));
  bMEM_Libere(Index(e));
  if (std::uint16_t* c = Chaine(e)) bMEM_Libere(c);
  FixeIndices(e, DynIndices{});
  *e = DYN_Espace{};
}

// --- objects ---

std::uint16_t Ajoute(DYN_Espace* e, std::uint32_t size, DYN_HandleObjet* out);

// A new extension space for an object of `size` bytes; 0 or the id.
std::uint16_t CreeExtension(DYN_Espace* e, std::uint32_t size) {
  if (size + 8 > DYN_TAILLE_MAX) return DYN_MSG_PLACE_ESPACE;
  DYN_Espace* x = nullptr;
  if (wDynCreeEspace(static_cast<std::uint16_t>(size + 8), DYN_HANDLES_CREATION, &x)) return DYN_MSG_PLACE_ESPACE;
  void* c = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(Slots(e) * 2));
  if (!c) {
    LibereEspace(x);
    return DYN_MSG_PLACE_ESPACE;
  }
  std::memset(c, 0, Slots(e) * 2u);
  std::memcpy(c, &x->pEspace, 4);
  e->pChaine = win::FarFromPtr(c);
  std::memcpy(x->szNom, e->szNom, DYN_TAILLE_NOM);
  x->wParent = Numero(e);
  return 0;
}

// Room in the space itself for `size` bytes: the free block's offset, 0.
std::uint32_t TrouvePlace(DYN_Espace* e, std::uint32_t size, std::uint16_t* err) {
  std::uint32_t need = Arrondi(size + 4);
  if (std::uint32_t o = PremierLibre(e, need)) return o;
  Fusionne(e);
  if (std::uint32_t o = PremierLibre(e, need)) return o;
  if ((*err = Compacte(e))) return 0;
  if (std::uint32_t o = PremierLibre(e, need)) return o;
  if (Agrandit(e, need - LibreEnFin(e))) return PremierLibre(e, need);
  return 0;
}

std::uint16_t Ajoute(DYN_Espace* e, std::uint32_t size, DYN_HandleObjet* out) {
  *out = 0;
  if (size > DYN_TAILLE_MAX) return DYN_MSG_OBJET_GRAND;
  if (e->wNbObjets >= G().wMaxObjets) return DYN_MSG_TROP_OBJETS;
  std::uint16_t err = 0;
  Vue v = Voir(e);
  const std::uint16_t slots = win::LOWORD(v.idx[0]) / 4;
  DYN_HandleObjet h = SlotLibre(e, v, &err);
  if (!h) return err;
  // The usual case (a free block from the hint on) is served by the view;
  // a grown index or any work of TrouvePlace's asks for a fresh one.
  std::uint32_t o = h < slots ? PremierLibre(v, Arrondi(size + 4)) : 0;
  if (!o) {
    o = TrouvePlace(e, size, &err);
    if (err) return err;
    v = Voir(e);
  }
  if (o) {
    OccupeBloc(v, o, size);
    v.idx[h] = win::MAKELP(win::SELECTOROF(v.idx[1]), static_cast<win::WORD>(o + 4));
    if (std::uint16_t* c = Chaine(e)) c[h] = 0;
  } else {
    if (!Chaine(e) && (err = CreeExtension(e, size))) return err;
    DYN_Espace* x = Extension(e);
    if (!x) return DYN_MSG_INTERNE;
    DYN_HandleObjet hx = 0;
    if ((err = Ajoute(x, size, &hx))) return EstPenurie(err) ? std::uint16_t{DYN_MSG_PLACE_ESPACE} : err;
    Index(e)[h] = Index(x)[hx];
    Chaine(e)[h] = hx;
  }
  ++e->wNbObjets;
  *out = h;
  return 0;
}

// Frees the object of slot h (a used slot). 0 or the id.
std::uint16_t Libere(DYN_Espace* e, DYN_HandleObjet h) {
  std::uint16_t* c = Chaine(e);
  if (c && c[h]) {
    DYN_Espace* x = Extension(e);
    if (!x) return DYN_MSG_INTERNE;
    DYN_HandleObjet hx = c[h];
    c[h] = 0;
    Index(e)[h] = 0;
    ReculeSlots(e, h);
    --e->wNbObjets;
    return Libere(x, hx);
  }
  std::uint32_t o = OffsetObjet(e, h);
  if (!o) return DYN_MSG_INTERNE;
  BlocLibre(e, o, Arrondi(Bloc(e, o)->wTaille));
  Index(e)[h] = 0;
  ReculeSlots(e, h);
  --e->wNbObjets;
  return 0;
}

// Gives the object of `source` the handle `target` (a free slot).
void ChangeHandle(DYN_Espace* e, DYN_HandleObjet target, DYN_HandleObjet source) {
  std::uint32_t* idx = Index(e);
  idx[target] = idx[source];
  idx[source] = 0;
  ReculeSlots(e, source);
  if (std::uint16_t* c = Chaine(e)) {
    c[target] = c[source];
    c[source] = 0;
  }
}

// Grows the object at `o` (slot h of e) in place to `size` bytes when its
// room and a free block right after it suffice.
bool GranditSurPlace(DYN_Espace* e, std::uint32_t o, std::uint32_t size) {
  DYN_EnTeteObjet* b = Bloc(e, o);
  std::uint32_t old = b->wTaille - 4u, room = Arrondi(b->wTaille), need = Arrondi(size + 4);
  if (room < need) {
    std::uint32_t n = o + room;
    if (n >= TailleDonnees(e) || (Bloc(e, n)->bFlags & DYN_OCCUPE) || room + Bloc(e, n)->wTaille < need)
      return false;
    room += Bloc(e, n)->wTaille;
    ReculeBlocs(e, o);  // the block at n, which the hint may start at, is gone
    if (room > need) BlocLibre(e, o + need, room - need);
  }
  std::memset(Donnees(e) + o + 4 + old, 0, size - old);
  Bloc(e, o)->wTaille = static_cast<std::uint16_t>(size + 4);
  return true;
}

// Moves the object of slot h (at `o`) into a free block elsewhere.
bool DeplaceDansEspace(DYN_Espace* e, DYN_HandleObjet h, std::uint32_t o, std::uint32_t size) {
  std::uint32_t n = PremierLibre(e, Arrondi(size + 4));
  if (!n) return false;
  DYN_EnTeteObjet old = *Bloc(e, o);
  OccupeBloc(e, n, size);
  std::memcpy(Donnees(e) + n + 4, Donnees(e) + o + 4, old.wTaille - 4u);
  Bloc(e, n)->bType = old.bType;
  BlocLibre(e, o, Arrondi(old.wTaille));
  Index(e)[h] = FarObjet(e, n);
  return true;
}

// Shifts the blocks after the object up into the free last block.
bool DecaleVersFin(DYN_Espace* e, DYN_HandleObjet h, std::uint32_t size) {
  std::uint32_t o = OffsetObjet(e, h), last = DernierBloc(e);
  DYN_EnTeteObjet* b = Bloc(e, o);
  std::uint32_t room = Arrondi(b->wTaille), extra = Arrondi(size + 4) - room, freeRoom = LibreEnFin(e);
  if (!freeRoom || freeRoom < extra || last < o + room) return false;
  std::vector<DYN_HandleObjet> owner = Proprietaires(e);
  ReculeBlocs(e, o);  // the blocks after o move
  std::memmove(Donnees(e) + o + room + extra, Donnees(e) + o + room, last - (o + room));
  std::uint32_t* idx = Index(e);
  for (std::uint32_t p = o + room; p < last;) {
    DYN_EnTeteObjet* moved = Bloc(e, p + extra);
    if (owner[p / 4]) idx[owner[p / 4]] = FarObjet(e, p + extra);
    p += Arrondi(moved->wTaille);
  }
  if (freeRoom > extra) BlocLibre(e, last + extra, freeRoom - extra);
  std::uint32_t old = b->wTaille - 4u;
  std::memset(Donnees(e) + o + 4 + old, 0, size - old);
  b->wTaille = static_cast<std::uint16_t>(size + 4);
  return true;
}

// Grows the object of slot h (lying in e itself) within e.
bool GranditDansEspace(DYN_Espace* e, DYN_HandleObjet h, std::uint32_t size, std::uint16_t* err) {
  auto twoFirst = [&] {
    std::uint32_t o = OffsetObjet(e, h);
    return GranditSurPlace(e, o, size) || DeplaceDansEspace(e, h, o, size);
  };
  if (twoFirst()) return true;
  Fusionne(e);
  if ((*err = Compacte(e))) return false;
  if (twoFirst()) return true;
  if (DecaleVersFin(e, h, size)) return true;
  std::uint32_t o = OffsetObjet(e, h), room = Arrondi(Bloc(e, o)->wTaille), need = Arrondi(size + 4);
  std::uint32_t freeRoom = LibreEnFin(e);
  bool adjacent = freeRoom && o + room == DernierBloc(e);
  std::uint32_t missing = adjacent ? need - room - freeRoom : need - freeRoom;
  return Agrandit(e, missing) && twoFirst();
}

std::uint16_t Redimensionne(DYN_Espace* top, DYN_HandleObjet h, std::uint32_t size) {
  if (size > DYN_TAILLE_MAX) return DYN_MSG_OBJET_GRAND;
  DYN_Espace* e = top;
  DYN_HandleObjet hh = h;
  while (DansExtension(e, hh)) {
    hh = Chaine(e)[hh];
    e = Extension(e);
    if (!e) return DYN_MSG_INTERNE;
  }
  std::uint32_t o = OffsetObjet(e, hh);
  if (!o) return DYN_MSG_INTERNE;
  std::uint32_t old = Bloc(e, o)->wTaille - 4u;
  if (size == old) return 0;
  std::uint16_t err = 0;
  if (size < old) {
    std::uint32_t room = Arrondi(old + 4), need = Arrondi(size + 4);
    Bloc(e, o)->wTaille = static_cast<std::uint16_t>(size + 4);
    if (room > need) BlocLibre(e, o + need, room - need);
  } else if (!GranditDansEspace(e, hh, size, &err)) {
    if (err) return err;
    // Last resort: a new object anywhere in the caller's space or its chain.
    DYN_HandleObjet nh = 0;
    if ((err = Ajoute(top, size, &nh))) return EstPenurie(err) ? std::uint16_t{DYN_MSG_PAS_DE_PLACE} : err;
    auto* from = static_cast<std::uint8_t*>(win::PtrFromFar(Index(top)[h], old));
    auto* to = static_cast<std::uint8_t*>(win::PtrFromFar(Index(top)[nh], size));
    std::memcpy(to, from, old);
    to[-1] = from[-1];  // the type byte
    if ((err = Libere(top, h))) return err;
    ChangeHandle(top, h, nh);
    return 0;
  }
  RafraichitParents(e);
  return 0;
}

// Reports a failed operation: quiet shortage -> flag, else fatal.
void Signale(std::uint16_t err, DYN_Espace* e) {
  if (err && !bDynEchecSilencieux(err, e)) vDynErreurFatale(err, e, true);
}

// True when the bytes lie in a data block of the space or its chain.
bool DansEspace(const DYN_Espace* e, const void* p) {
  win::FARPTR fp = win::FarFromPtr(p);
  if (!fp) return false;
  for (; e; e = Extension(e))
    if (win::SELECTOROF(fp) == SelDonnees(e)) return true;
  return false;
}

// A copy of `size` bytes that stays put while the space changes; null
// (reported) when there is no memory.
struct CopieTemporaire {
  void* p = nullptr;
  ~CopieTemporaire() {
    if (p) bMEM_Libere(p);
  }
};

// The source itself, or a temporary copy when it lies inside the space.
const void* SourceStable(DYN_Espace* e, const void* src, std::uint32_t size, CopieTemporaire& tmp, bool* ok) {
  *ok = true;
  if (!src || !size || !DansEspace(e, src)) return src;
  tmp.p = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size));
  if (!tmp.p) {
    Signale(DYN_MSG_PLUS_MEMOIRE, e);
    *ok = false;
    return nullptr;
  }
  std::memcpy(tmp.p, src, size);
  return tmp.p;
}

void* Adresse(DYN_Espace* e, DYN_HandleObjet h) { return win::PtrFromFar(Index(e)[h], 1); }
DYN_EnTeteObjet* EnTete(DYN_Espace* e, DYN_HandleObjet h) {
  return static_cast<DYN_EnTeteObjet*>(win::PtrFromFar(Index(e)[h] - 4, 4));
}

DYN_HandleObjet AjouteOctets(DYN_Espace* e, std::uint32_t size, const void* src) {
  CopieTemporaire tmp;
  bool ok;
  const void* s = SourceStable(e, src, size, tmp, &ok);
  if (!ok) return 0;
  DYN_HandleObjet h = 0;
  Signale(Ajoute(e, size, &h), e);
  if (h && s && size) std::memcpy(Adresse(e, h), s, size);
  return h;
}

// The string of handle h becomes `len` bytes of `text` and a zero.
void ChangeOctets(DYN_Espace* e, DYN_HandleObjet h, const char* text, std::uint32_t len) {
  CopieTemporaire tmp;
  bool ok;
  const void* s = SourceStable(e, text, len, tmp, &ok);
  if (!ok) return;
  std::uint16_t err = Redimensionne(e, h, len + 1);
  if (err) {
    Signale(err, e);
    return;
  }
  auto* p = static_cast<char*>(Adresse(e, h));
  if (len) std::memcpy(p, s, len);
  p[len] = 0;
}

DYN_HandleObjet FixeTexte(DYN_Espace* e, DYN_HandleObjet h, const char* text, std::uint32_t len) {
  if (!len) {
    if (h) {
      VerifieHandle(e, h);
      Signale(Libere(e, h), e);
    }
    return 0;
  }
  if (!h) return AjouteOctets(e, len + 1, std::string(text, len).c_str());
  VerifieHandle(e, h);
  ChangeOctets(e, h, text, len);
  return h;
}

}  // namespace

// --- shared with the file module ---

void vDynFixeEchec(std::int16_t on) { G().bEchec = on; }

bool bDynEspaceValide(const DYN_Espace* e) { return EntreeValide(Table(), e); }

void vDynTexteErreur(char* out, std::uint16_t id, const DYN_Espace* esp, bool connu, const char* detail) {
  std::string t = pszMSG_Texte(DYN_MSG_PROBLEME);
  t += "\n\n-->  ";
  t += pszMSG_Texte(id);
  if (detail) t += detail;
  if (esp || !connu) {
    char tag[DYN_TAILLE_NOM + 1] = {};
    std::memcpy(tag, connu ? esp->szNom : kInconnu, DYN_TAILLE_NOM);
    t += "\n\n";
    t += pszMSG_Texte(DYN_MSG_NOM_ESPACE);
    t += "  ";
    t += tag;
    t += "\n\n";
  }
  std::size_t n = t.size() < 452 ? t.size() : 452;
  std::memcpy(out, t.data(), n);
  out[n] = 0;
}

void vDynErreurFatale(std::uint16_t id, const DYN_Espace* esp, bool connu, const char* detail) {
  char text[453];
  vDynTexteErreur(text, id, esp, connu, detail);
  nMSG_Erreur(MSG_FATAL, {text});
  win::FatalAppExit(0, text);  // the fatal message never returns; this keeps it so
}

bool bDynEchecSilencieux(std::uint16_t id, const DYN_Espace*) {
  if (!G().bSilencieux || !EstPenurie(id)) return false;
  G().bEchec = 1;
  return true;
}

std::uint32_t dwDynTailleDonnees(DYN_Espace* esp) { return TailleDonnees(Espace(esp)); }

std::uint16_t wDynCreeEspace(std::uint16_t size, std::uint16_t slots, DYN_Espace** out) {
  *out = nullptr;
  DYN_Espace* t = Table();
  if (!t) return DYN_MSG_PAS_INIT;
  if (size > DYN_TAILLE_MAX) return DYN_MSG_CREATION_GRANDE;
  std::uint32_t data = Arrondi(size);
  if (data < DONNEES_MIN) return DYN_MSG_TROP_PETIT;
  if (slots < 2 || slots > DYN_HANDLES_MAX) return DYN_MSG_LONGUEUR;
  DYN_Espace* e = t;
  while (e < t + DYN_NB_ESPACES && e->pEspace) ++e;
  if (e == t + DYN_NB_ESPACES) return DYN_MSG_TABLE_PLEINE;
  void* idx = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(slots * 4));
  void* dat = idx ? pMEM_AlloueSansErreur(static_cast<std::uint16_t>(data)) : nullptr;
  if (!dat) {
    if (idx) bMEM_Libere(idx);
    return DYN_MSG_PAS_DE_PLACE;
  }
  std::memset(idx, 0, slots * 4u);
  std::memset(dat, 0, data);
  auto* i = static_cast<std::uint32_t*>(idx);
  i[0] = win::MAKELONG(static_cast<win::WORD>(slots * 4), static_cast<win::WORD>(e - t + 1));
  i[1] = win::FarFromPtr(dat);
  std::memcpy(dat, &data, 4);
  *e = DYN_Espace{};
  e->pEspace = win::FarFromPtr(idx);
  FixeIndices(e, DynIndices{});
  BlocLibre(e, 4, data - 4);
  *out = e;
  return 0;
}

std::uint16_t wDynAjouteA(DYN_Espace* esp, DYN_HandleObjet h, std::uint32_t size) {
  if (h < 2 || h >= Slots(esp) || Index(esp)[h]) return DYN_MSG_INCOHERENT;
  DYN_HandleObjet got = 0;
  if (std::uint16_t err = Ajoute(esp, size, &got)) return err;
  if (got != h) ChangeHandle(esp, h, got);
  return 0;
}

// --- module ---

void vDynInit() {
  DynGlobals& g = G();
  g = DynGlobals{};
  void* t = pMEM_AlloueSansErreur(static_cast<std::uint16_t>(TAILLE_TABLE));
  if (!t) vDynErreurFatale(DYN_MSG_INIT_MEMOIRE, nullptr, true);
  std::memset(t, 0, TAILLE_TABLE);
  g.pTable = win::FarFromPtr(t);
}

void vDynTermine() {
  DYN_Espace* t = Table();
  if (!t) return;
  for (DYN_Espace* e = t; e < t + DYN_NB_ESPACES; ++e)
    if (e->pEspace) vDynErreurFatale(DYN_MSG_PAS_LIBERE, e, true);
  bMEM_Libere(t);
  G().pTable = 0;
}

DYN_Espace* pstDynCreeEspace(std::uint16_t size) {
  vDynFixeEchec(0);
  DYN_Espace* e = nullptr;
  std::uint16_t err = wDynCreeEspace(size, DYN_HANDLES_CREATION, &e);
  if (err && !bDynEchecSilencieux(err, nullptr)) vDynErreurFatale(err, nullptr, true);
  return e;
}

void vDynNommeEspace(DYN_Espace* esp, const char* tag) {
  Espace(esp);
  std::memset(esp->szNom, 0, DYN_TAILLE_NOM);
  if (tag) std::memcpy(esp->szNom, tag, strnlen(tag, DYN_TAILLE_NOM));
}

const char* pszDynNomEspace(DYN_Espace* esp) {
  char* out = G().szNom;
  if (bDynEspaceValide(esp))
    std::memcpy(out, esp->szNom, DYN_TAILLE_NOM);
  else
    std::memcpy(out, kInconnu, DYN_TAILLE_NOM);
  out[DYN_TAILLE_NOM] = 0;
  return out;
}

std::uint16_t nDynNbObjets(DYN_Espace* esp) { return Espace(esp)->wNbObjets; }

void vDynLibereEspace(DYN_Espace* esp) { LibereEspace(Espace(esp)); }

std::int16_t bDynCompacteEspace(DYN_Espace* esp, std::uint16_t percentage) {
  DYN_Espace* e = Espace(esp);
  if (DYN_Espace* x = Extension(e)) bDynCompacteEspace(x, percentage);
  std::uint32_t size = TailleDonnees(e), freeBytes = 0, used = 0;
  for (std::uint32_t o = 4; o < size; o += Arrondi(Bloc(e, o)->wTaille))
    (Bloc(e, o)->bFlags & DYN_OCCUPE ? used : freeBytes) += Arrondi(Bloc(e, o)->wTaille);
  if (used && freeBytes * 100 / used < percentage) return 0;
  Fusionne(e);
  if (std::uint16_t err = Compacte(e)) vDynErreurFatale(err, e, true);
  VerifieSiDemande(e);
  std::uint32_t keep = 4 + used;
  if (keep < DONNEES_MIN) keep += 8;
  if (keep < size && ChangeBlocDonnees(e, keep) && keep > 4 + used) BlocLibre(e, 4 + used, keep - 4 - used);
  return 1;
}

void vDynCompacteTout(std::uint16_t percentage) {
  DYN_Espace* t = Table();
  if (!t) vDynErreurFatale(DYN_MSG_PAS_INIT, nullptr, true);
  for (DYN_Espace* e = t; e < t + DYN_NB_ESPACES; ++e)
    if (e->pEspace && !e->wParent) bDynCompacteEspace(e, percentage);
}

std::uint16_t nDynNbHandles(DYN_Espace* esp) { return Slots(Espace(esp)); }

DYN_HandleObjet hDynAjoute(DYN_Espace* esp, std::uint32_t size) {
  DYN_Espace* e = Espace(esp);
  vDynFixeEchec(0);
  DYN_HandleObjet h = 0;
  Signale(Ajoute(e, size, &h), e);
  VerifieSiDemande(e);
  return h;
}

DYN_HandleObjet hDynAjouteCopie(DYN_Espace* esp, std::uint32_t size, const void* source) {
  DYN_Espace* e = Espace(esp);
  vDynFixeEchec(0);
  if (size > DYN_TAILLE_MAX) vDynErreurFatale(DYN_MSG_OBJET_GRAND, e, true);
  DYN_HandleObjet h = AjouteOctets(e, size, source);
  VerifieSiDemande(e);
  return h;
}

DYN_HandleObjet hDynDuplique(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  if (!h) return 0;
  VerifieHandle(e, h);
  vDynFixeEchec(0);
  DYN_HandleObjet n = AjouteOctets(e, EnTete(e, h)->wTaille - 4u, Adresse(e, h));
  VerifieSiDemande(e);
  return n;
}

DYN_HandleObjet hDynAjouteChaine(DYN_Espace* esp, const char* text) {
  DYN_Espace* e = Espace(esp);
  vDynFixeEchec(0);
  if (!text) text = "";
  DYN_HandleObjet h = AjouteOctets(e, static_cast<std::uint32_t>(std::strlen(text)) + 1, text);
  VerifieSiDemande(e);
  return h;
}

void vDynChangeChaine(DYN_Espace* esp, DYN_HandleObjet h, const char* text) {
  DYN_Espace* e = Espace(esp);
  VerifieHandle(e, h);
  vDynFixeEchec(0);
  if (!text) text = "";
  ChangeOctets(e, h, text, static_cast<std::uint32_t>(std::strlen(text)));
  VerifieSiDemande(e);
}

DYN_HandleObjet hDynFixeChaine(DYN_Espace* esp, DYN_HandleObjet h, const char* text) {
  DYN_Espace* e = Espace(esp);
  vDynFixeEchec(0);
  DYN_HandleObjet r = FixeTexte(e, h, text ? text : "", text ? static_cast<std::uint32_t>(std::strlen(text)) : 0);
  VerifieSiDemande(e);
  return r;
}

DYN_HandleObjet hDynFixeChaineN(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t n) {
  constexpr std::uint16_t N_MAX = 255;
  std::string s(text ? text : "");
  std::size_t len = n < N_MAX ? n : N_MAX;
  return hDynFixeChaine(esp, h, s.substr(0, len).c_str());
}

DYN_HandleObjet hDynFixeChaineDroite(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t n) {
  std::string s(text ? text : "");
  return hDynFixeChaine(esp, h, n >= s.size() ? s.c_str() : s.substr(s.size() - n).c_str());
}

DYN_HandleObjet hDynFixeChaineMilieu(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t start,
                                     std::uint16_t n) {
  std::string s(text ? text : "");
  return hDynFixeChaine(esp, h, start >= s.size() ? "" : s.substr(start, n).c_str());
}

DYN_HandleObjet hDynSprintf(DYN_Espace* esp, DYN_HandleObjet h, const char* format,
                            std::initializer_list<win::FmtArg> args) {
  char text[win::WSPRINTF_MAX];
  win::wvsprintf(text, sizeof text, format ? format : "", args.begin(), args.size());
  return hDynFixeChaine(esp, h, text);
}

std::uint16_t nDynTaille(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  if (!h) return 0;
  VerifieHandle(e, h);
  return EnTete(e, h)->wTaille - 4u;
}

std::int16_t bDynLibere(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  if (!h) return 1;
  VerifieHandle(e, h);
  if (std::uint16_t err = Libere(e, h)) vDynErreurFatale(err, e, true);
  VerifieSiDemande(e);
  return 1;
}

void vDynRedimensionne(DYN_Espace* esp, DYN_HandleObjet h, std::uint32_t size) {
  DYN_Espace* e = Espace(esp);
  VerifieHandle(e, h);
  vDynFixeEchec(0);
  Signale(Redimensionne(e, h, size), e);
  VerifieSiDemande(e);
}

std::int16_t bDynDeplaceObjet(DYN_Espace* esp, DYN_HandleObjet target, DYN_HandleObjet source) {
  DYN_Espace* e = Espace(esp);
  VerifieHandle(e, target);
  VerifieHandle(e, source);
  if (target == source) return 1;
  if (std::uint16_t err = Libere(e, target)) vDynErreurFatale(err, e, true);
  ChangeHandle(e, target, source);
  VerifieSiDemande(e);
  return 1;
}

void vDynFixeType(DYN_Espace* esp, DYN_HandleObjet h, std::uint8_t type) {
  DYN_Espace* e = Espace(esp);
  VerifieHandle(e, h);
  EnTete(e, h)->bType = type;
}

std::int16_t nDynType(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  VerifieHandle(e, h);
  return EnTete(e, h)->bType;
}

void* pDynObjet(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  if (!h) return nullptr;
  return win::PtrFromFar(VerifieHandle(e, h), 1);
}

win::FARPTR fpDynSlot(DYN_Espace* esp, DYN_HandleObjet h) {
  DYN_Espace* e = Espace(esp);
  return h < Slots(e) ? Index(e)[h] : 0;
}

void vDynFixeSilencieux(std::int16_t on) { G().bSilencieux = on ? 1 : 0; }
std::int16_t bDynSilencieux() { return G().bSilencieux; }
std::int16_t bDynEchec() { return G().bEchec; }
void vDynFixeVerification(std::int16_t on) { G().bVerification = on ? 1 : 0; }
std::int16_t bDynVerification() { return G().bVerification; }

std::uint16_t nDynFixeMaxObjets(std::uint16_t n) {
  std::uint16_t old = G().wMaxObjets;
  G().wMaxObjets = n;
  return old;
}

}  // namespace kv
