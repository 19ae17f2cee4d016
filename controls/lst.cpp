// Element stores: blocks of object spaces holding the element texts.
#include "controls/lst.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/dynapi.h"
#include "core/msg.h"
#include "kv/segment.h"

namespace kv {
namespace {

// Where a fill-first store's scan for a block with room may start: every
// block before `nPremier` is full. Kept in memory only, keyed by the
// store's first block, and trusted only while the store holds the count of
// elements it had when the hint was last set: a store begun or freed drops
// its hint, a removal lowers it to the block it freed.
struct Indice {
  win::FARPTR lpCle;     // the store's first block, 0 for a free entry
  std::int16_t nElements;
  std::int16_t nPremier;
};
constexpr std::size_t NB_INDICES = 4;

struct StockGlobals {
  std::uint16_t nAnneaux;  // ring stores of the client
  Indice indices[NB_INDICES];
  std::uint16_t nProchain;  // the entry a new hint replaces
};
win::PerClient<StockGlobals> g(KvSegment());

constexpr std::uint16_t TAILLE_BLOC = 1024;  // a block's first data block
constexpr std::int16_t PAR_BLOC = 250;
constexpr std::int16_t ANNEAUX_PLEINS = 7;   // from this ring store on, 16 blocks of 500

using dyn::Espace;
using dyn::Handle;

Espace Bloc(const LST_StockElements* s, std::int16_t b) {
  if (b < 0 || b >= s->nBlocs || !s->lpBlocs[b]) return Espace{};
  return dyn::espDynReference(s->lpBlocs[b]);
}

// Object-space calls made quietly: a shortage is a failure, not the box.
struct Silence {
  std::int16_t quiet = dyn::bDynSilencieux();
  Silence() { dyn::vDynFixeSilencieux(1); }
  ~Silence() { dyn::vDynFixeSilencieux(quiet); }
};

// A space, or none when memory is short.
Espace CreeBloc() {
  Silence s;
  return dyn::pstDynCreeEspace(TAILLE_BLOC);
}

// An object, 0 when the block has no room.
Handle AjouteObjet(Espace e, std::uint32_t size) {
  Silence s;
  return dyn::hDynAjoute(e, size);
}

// The block and handle of a reference that names a live element.
bool Resout(const LST_StockElements* s, LST_RefElement ref, Espace* e, Handle* h) {
  *e = Bloc(s, static_cast<std::int16_t>(ref >> 16));
  *h = static_cast<Handle>(ref & 0xFFFF);
  return *e && dyn::bDynObjetValide(*e, *h);
}

// The store's hint, null when it has none that holds.
Indice* IndiceDe(const LST_StockElements* s) {
  const win::FARPTR key = s->lpBlocs[0];
  if (!key) return nullptr;
  for (Indice& i : g->indices)
    if (i.lpCle == key) return i.nElements == s->nElements && i.nPremier <= s->nBlocs ? &i : nullptr;
  return nullptr;
}

void OublieIndice(const LST_StockElements* s) {
  if (!s->lpBlocs[0]) return;
  for (Indice& i : g->indices)
    if (i.lpCle == s->lpBlocs[0]) i = Indice{};
}

// After an addition to block `b`, every block before it being full.
void NoteAjout(const LST_StockElements* s, std::int16_t b) {
  const win::FARPTR key = s->lpBlocs[0];
  Indice* at = nullptr;
  for (Indice& i : g->indices)
    if (i.lpCle == key) at = &i;
  if (!at) {
    at = &g->indices[g->nProchain];
    g->nProchain = static_cast<std::uint16_t>((g->nProchain + 1) % NB_INDICES);
  }
  *at = Indice{key, s->nElements, b};
}

// The block an addition goes to, -1 for none (a fill-first block is made
// when it is needed).
std::int16_t BlocLibre(LST_StockElements* s) {
  if (s->nGenre == LST_ANNEAU) {
    for (std::int16_t i = 1; i <= s->nBlocs; ++i) {
      std::int16_t b = static_cast<std::int16_t>((s->nDernierBloc + i) % s->nBlocs);
      if (s->nCompte[b] < s->nParBloc) return b;
    }
    return -1;
  }
  const Indice* hint = IndiceDe(s);
  for (std::int16_t b = hint ? hint->nPremier : 0; b < s->nBlocsMax; ++b) {
    if (b < s->nBlocs && s->nCompte[b] >= s->nParBloc) continue;
    if (b == s->nBlocs) {
      Espace e = CreeBloc();
      if (!e) return -1;
      s->lpBlocs[b] = dyn::dwDynReference(e);
      ++s->nBlocs;
    }
    return b;
  }
  return -1;
}

LST_RefElement Refuse(LST_StockElements* s) {
  if (s->nAlerte == 0) {
    s->nAlerte = 2;
    nMSG_Erreur(LST_MSG_SATURATION);
  } else {
    nMSG_NoteErreur(LST_MSG_SATURATION);
  }
  return 0;
}

// Puts `size` bytes under the handle: the object is resized in place of
// its handle, so the references held stay valid (`bytes` lies outside the
// space).
bool Remplace(Espace e, Handle h, const void* bytes, std::uint16_t size) {
  {
    Silence s;
    dyn::vDynRedimensionne(e, h, size);
    if (dyn::bDynEchec()) return false;
  }
  std::memcpy(dyn::pDynObjet(e, h), bytes, size);
  return true;
}

}  // namespace

std::int16_t bLST_InitStock(LST_StockElements* s, std::int16_t kind, std::int16_t fixedSize) {
  *s = LST_StockElements{};
  s->nGenre = kind;
  s->nTailleFixe = fixedSize;
  s->nParBloc = PAR_BLOC;
  s->nBlocsMax = LST_NB_BLOCS;
  std::int16_t made = 1;
  if (kind == LST_ANNEAU) {
    if (++g->nAnneaux >= ANNEAUX_PLEINS) {
      s->nBlocsMax = LST_NB_BLOCS / 2;
      s->nParBloc = 2 * PAR_BLOC;
    }
    made = s->nBlocsMax;
  }
  s->nCapacite = static_cast<std::int16_t>(s->nBlocsMax * s->nParBloc);
  for (std::int16_t b = 0; b < made; ++b) {
    Espace e = CreeBloc();
    if (!e) {
      vLST_LibereStock(s);
      return 0;
    }
    s->lpBlocs[b] = dyn::dwDynReference(e);
    s->nBlocs = static_cast<std::int16_t>(b + 1);
  }
  OublieIndice(s);  // a space freed with no release of its store may come back as this one
  s->nDernierBloc = static_cast<std::int16_t>(s->nBlocs - 1);
  return 1;
}

std::uint16_t nLST_TailleAttributs(const LST_StockElements* s, const std::uint8_t* element) {
  if (s->nGenre == LST_REMPLISSAGE || s->nTailleFixe <= 0) return 0;
  std::uint16_t n;
  std::memcpy(&n, element, 2);
  return static_cast<std::uint16_t>(s->nTailleFixe + 12 * n);
}

LST_RefElement lLST_AjouteElement(LST_StockElements* s, const char* text) {
  return lLST_AjouteElement(s, text, nullptr, 0);
}

LST_RefElement lLST_AjouteElement(LST_StockElements* s, const char* text, const void* entries, std::uint16_t count) {
  if (s->nElements >= s->nCapacite) return Refuse(s);
  std::int16_t b = BlocLibre(s);
  if (b < 0) return Refuse(s);
  Espace e = Bloc(s, b);
  std::int16_t declared = s->nTailleFixe;  // by value: the store record is packed
  std::uint16_t fixed = s->nGenre == LST_REMPLISSAGE ? 0 : static_cast<std::uint16_t>(std::max<std::int16_t>(declared, 0));
  if (fixed < 2) count = 0;
  const std::uint32_t colours = 12u * count;
  std::size_t length = std::strlen(text);
  std::uint32_t size = fixed + colours + static_cast<std::uint32_t>(length) + 1;
  if (size > DYN_TAILLE_MAX) return Refuse(s);
  Handle h = AjouteObjet(e, size);
  if (!h) return Refuse(s);
  auto* p = static_cast<std::uint8_t*>(dyn::pDynObjet(e, h));
  std::memset(p, 0, fixed);
  if (count) {
    std::memcpy(p, &count, 2);
    std::memcpy(p + fixed, entries, colours);
  }
  std::memcpy(p + fixed + colours, text, length + 1);
  s->nDernierBloc = b;
  ++s->nCompte[b];
  ++s->nElements;
  if (s->nGenre != LST_ANNEAU) NoteAjout(s, b);
  return (static_cast<LST_RefElement>(b) << 16) | h;
}

std::int16_t bLST_SupprimeElement(LST_StockElements* s, LST_RefElement ref) {
  Espace e;
  Handle h;
  if (!Resout(s, ref, &e, &h)) return 0;
  std::int16_t b = static_cast<std::int16_t>(ref >> 16);
  // The next ring addition fills the freed place first.
  if (s->nGenre == LST_ANNEAU) s->nDernierBloc = static_cast<std::int16_t>(b == 0 ? s->nBlocs - 1 : b - 1);
  s->nAlerte = 0;
  Indice* hint = s->nGenre == LST_ANNEAU ? nullptr : IndiceDe(s);
  dyn::bDynLibere(e, h);
  --s->nCompte[b];
  --s->nElements;
  if (hint) {
    hint->nElements = s->nElements;
    hint->nPremier = std::min(hint->nPremier, b);
  }
  return 1;
}

std::uint8_t* pLST_Element(const LST_StockElements* s, LST_RefElement ref, std::uint16_t* size) {
  Espace e;
  Handle h;
  if (!Resout(s, ref, &e, &h)) return nullptr;
  if (size) *size = dyn::nDynTaille(e, h);
  return static_cast<std::uint8_t*>(dyn::pDynObjet(e, h));
}

const char* pszLST_TexteElement(const LST_StockElements* s, LST_RefElement ref) {
  std::uint8_t* p = pLST_Element(s, ref);
  return p ? reinterpret_cast<const char*>(p + nLST_TailleAttributs(s, p)) : nullptr;
}

std::int16_t lLST_CopieTexteElement(const LST_StockElements* s, LST_RefElement ref, char* buffer, std::uint16_t size) {
  if (!size) return 0;
  buffer[0] = 0;
  const char* text = pszLST_TexteElement(s, ref);
  if (!text) return 0;
  std::size_t n = std::min<std::size_t>(std::strlen(text), size - 1u);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return 1;
}

std::int16_t bLST_RemplaceElement(LST_StockElements* s, LST_RefElement ref, const void* bytes, std::uint16_t size) {
  Espace e;
  Handle h;
  return Resout(s, ref, &e, &h) && Remplace(e, h, bytes, size) ? 1 : 0;
}

LST_RefElement lLST_RemplaceTexte(LST_StockElements* s, LST_RefElement ref, const char* text) {
  std::uint16_t size;
  const std::uint8_t* p = pLST_Element(s, ref, &size);
  if (!p) return 0;
  std::uint16_t attributes = nLST_TailleAttributs(s, p);
  std::size_t length = std::strlen(text);
  if (attributes + length + 1 > DYN_TAILLE_MAX) return 0;
  std::string bytes(reinterpret_cast<const char*>(p), attributes);
  bytes.append(text, length + 1);
  return bLST_RemplaceElement(s, ref, bytes.data(), static_cast<std::uint16_t>(bytes.size())) ? ref : 0;
}

void vLST_LibereStock(LST_StockElements* s) {
  OublieIndice(s);
  for (std::int16_t b = 0; b < s->nBlocs; ++b)
    if (Espace e = Bloc(s, b)) dyn::vDynLibereEspace(e);
  // A store is counted from its start (its capacity set) to its release.
  if (s->nGenre == LST_ANNEAU && s->nCapacite && g->nAnneaux > 0) --g->nAnneaux;
  std::int16_t kind = s->nGenre, fixed = s->nTailleFixe;
  *s = LST_StockElements{};
  s->nGenre = kind;
  s->nTailleFixe = fixed;
}

void vLST_RazNbStocks() { g->nAnneaux = 0; }

}  // namespace kv
