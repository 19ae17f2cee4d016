// The index page cache: P pages shared by the open indexes of an instance,
// looked up by (index, offset) through a hash table, with the victim chosen
// by the per-index access counters and the pages' last-use stamps.
//
// Layout of the cache block (one global block):
//   NDX_NB_DESCRIPTEURS x NDX_Descripteur   the open indexes
//   2 x i16                                 oldest and newest cached page
//   P x Meta                                page table
//   wSeaux x i16                            hash buckets (-1 empty)
//   P x u16                                 pool of free pages
//   P x 1024                                the pages
#include "qfdll/qff_cache.h"

#include <cstring>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/qff_chargement.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qff_journal.h"
#include "win/memory.h"

namespace kv::qf {

namespace {

win::PerClient<QFF_Cache> gCache(KvSegment());

#pragma pack(push, 1)
struct Meta {
  std::uint32_t dwStamp;   // last use
  char cEtat;              // 'O' modified, 'N' as on file
  std::uint8_t bProprio;   // descriptor index + 1, 0 = in the pool
  std::int16_t nSuivant;   // next page of the same bucket, -1 end
  std::uint32_t dwOffset;  // page offset in its index file
  std::int16_t nPlusVieux; // use order of the cached pages: older neighbour
  std::int16_t nPlusNeuf;  // newer neighbour
  std::uint8_t bCarte;     // the page is the mapping's, not a copy
  std::uint8_t bReserve;   // 0: the table's entries keep an even size
};
static_assert(sizeof(Meta) % 2 == 0, "the page table is followed by 16-bit arrays");
#pragma pack(pop)

struct Vue {
  std::int16_t* ordre;  // [0] the oldest cached page, [1] the newest (-1 none)
  NDX_Descripteur* desc;
  Meta* meta;
  std::int16_t* seaux;
  std::uint16_t* pool;
  std::uint8_t* pages;
};

Vue Bloc() {
  QFF_Cache& c = *gCache;
  if (!c.pBloc) return {};
  std::uint8_t* p = c.pBloc;
  Vue v;
  v.desc = reinterpret_cast<NDX_Descripteur*>(p);
  p += sizeof(NDX_Descripteur) * NDX_NB_DESCRIPTEURS;
  v.ordre = reinterpret_cast<std::int16_t*>(p);
  p += 2 * sizeof(std::int16_t);
  v.meta = reinterpret_cast<Meta*>(p);
  p += sizeof(Meta) * c.wPages;
  v.seaux = reinterpret_cast<std::int16_t*>(p);
  p += sizeof(std::int16_t) * c.wSeaux;
  v.pool = reinterpret_cast<std::uint16_t*>(p);
  p += sizeof(std::uint16_t) * c.wPages;
  v.pages = p;
  return v;
}

std::uint32_t Seau(std::uint8_t proprio, std::uint32_t offset) {
  std::uint32_t h = (offset >> 10) * 2654435761u ^ proprio * 40503u;
  return (h ^ (h >> 15)) & (gCache->wSeaux - 1u);
}

std::uint8_t Proprio(const Vue& v, const NDX_Descripteur* d) {
  return static_cast<std::uint8_t>(d - v.desc + 1);
}

int Trouve(const Vue& v, std::uint8_t proprio, std::uint32_t offset) {
  for (int i = v.seaux[Seau(proprio, offset)]; i >= 0; i = v.meta[i].nSuivant)
    if (v.meta[i].bProprio == proprio && v.meta[i].dwOffset == offset) return i;
  return -1;
}

void Rend(const Vue& v, int i);
bool ReferenceValable(const NDX_Descripteur* d, std::uint32_t offset);

// One access of an index to its page at `offset`, counted: its cache
// entry, or -1.
int Acces(const Vue& v, NDX_Descripteur* d, std::uint32_t offset) {
  ++d->dwAcces;
  int i = gCache->wPages ? Trouve(v, Proprio(v, d), offset) : -1;
  // A reference outlives neither the mapping nor the file's end, nor a
  // hold on the file's writes (it would not show them).
  if (i >= 0 && v.meta[i].bCarte && !ReferenceValable(d, offset)) {
    Rend(v, i);
    i = -1;
  }
  if (i >= 0) ++d->dwSucces;
  return i;
}

void Attache(const Vue& v, int i) {
  std::int16_t& s = v.seaux[Seau(v.meta[i].bProprio, v.meta[i].dwOffset)];
  v.meta[i].nSuivant = s;
  s = static_cast<std::int16_t>(i);
}

void Detache(const Vue& v, int i) {
  std::int16_t* p = &v.seaux[Seau(v.meta[i].bProprio, v.meta[i].dwOffset)];
  while (*p >= 0 && *p != i) p = &v.meta[*p].nSuivant;
  if (*p == i) *p = v.meta[i].nSuivant;
  v.meta[i].nSuivant = -1;
}

// The cached pages are kept in the order of their stamps, so that the least
// recently used one is found without a scan.
void Sort(const Vue& v, int i) {
  Meta& m = v.meta[i];
  if (m.nPlusVieux >= 0) v.meta[m.nPlusVieux].nPlusNeuf = m.nPlusNeuf;
  else if (v.ordre[0] == i) v.ordre[0] = m.nPlusNeuf;
  if (m.nPlusNeuf >= 0) v.meta[m.nPlusNeuf].nPlusVieux = m.nPlusVieux;
  else if (v.ordre[1] == i) v.ordre[1] = m.nPlusVieux;
  m.nPlusVieux = m.nPlusNeuf = -1;
}

void EnQueue(const Vue& v, int i) {
  Meta& m = v.meta[i];
  m.nPlusVieux = v.ordre[1];
  m.nPlusNeuf = -1;
  if (v.ordre[1] >= 0) v.meta[v.ordre[1]].nPlusNeuf = static_cast<std::int16_t>(i);
  else v.ordre[0] = static_cast<std::int16_t>(i);
  v.ordre[1] = static_cast<std::int16_t>(i);
}

void Estampille(const Vue& v, int i) {
  QFF_Cache& c = *gCache;
  Sort(v, i);
  EnQueue(v, i);
  if (++c.dwHorloge == 0) {
    for (int k = 0; k < c.wPages; ++k) v.meta[k].dwStamp = 0;
    c.dwHorloge = 1;
  }
  v.meta[i].dwStamp = c.dwHorloge;
}

std::uint8_t* Page(const Vue& v, int i) { return v.pages + std::size_t(i) * NDX_TAILLE_PAGE; }

// A clean page of an index mapped as it stands in the file (not scrambled,
// no write held back, no other program that may change it under a reader)
// is cached as a reference to the mapping rather than a copy: the mapping
// holds the file's bytes, and every write of the page goes there.
bool ReferenceValable(const NDX_Descripteur* d, std::uint32_t offset) {
  return d->stCarte.p && std::uint64_t{offset} + NDX_TAILLE_PAGE <= d->stCarte.taille && !es::bRetenu(d->hFichier);
}
bool Referencable(const NDX_Descripteur* d, std::uint32_t offset) {
  return d->bSeul && !d->wBrouillage && ReferenceValable(d, offset);
}

// The bytes of a cached page: its copy, or the mapping's.
const std::uint8_t* Octets(const Vue& v, int i) {
  if (!v.meta[i].bCarte) return Page(v, i);
  return v.desc[v.meta[i].bProprio - 1].stCarte.p + v.meta[i].dwOffset;
}

// Writes a page image to its index file, scrambled when the index has a
// page scramble word.
bool EcritFichier(NDX_Descripteur* d, std::uint32_t offset, const void* page) {
  std::uint8_t copie[NDX_TAILLE_PAGE];
  const void* src = page;
  if (d->wBrouillage) {
    std::memcpy(copie, page, NDX_TAILLE_PAGE);
    vNDX_BrouillePage(copie, d->wBrouillage, true);
    src = copie;
  }
  std::uint32_t mark = 0;
  if (wQFF_AvantEcritureIndex(d->wNumero, offset, src, NDX_TAILLE_PAGE, &mark)) return false;
  // Pages inside the index as its header knows it go through the mapping.
  if (es::bEcritCarte(&d->stCarte, d->hFichier, offset, src, NDX_TAILLE_PAGE, d->stEntete.dwFin)) return true;
  vQFF_EcritureIndexManquee(d->wNumero, mark);
  QFF_TRACE(35, "offset=%ld errno=%d", {win::FmtArg(static_cast<std::int32_t>(offset)),
                                         win::FmtArg(es::nErreur())});
  return false;
}

// Writes a modified page back; it becomes 'N'.
bool Nettoie(const Vue& v, int i) {
  if (v.meta[i].cEtat != 'O') return true;  // references are always clean
  if (!EcritFichier(&v.desc[v.meta[i].bProprio - 1], v.meta[i].dwOffset, Page(v, i))) return false;
  v.meta[i].cEtat = 'N';
  return true;
}

// Returns a page to the pool (it must be clean).
void Rend(const Vue& v, int i) {
  Detache(v, i);
  Sort(v, i);
  NDX_Descripteur& d = v.desc[v.meta[i].bProprio - 1];
  if (d.wPages) --d.wPages;
  v.meta[i].bProprio = 0;
  v.meta[i].dwStamp = 0;
  v.meta[i].bCarte = 0;
  v.pool[gCache->wPool++] = static_cast<std::uint16_t>(i);
}

int PlusAncienne(const Vue& v, std::uint8_t proprio) {
  for (int i = v.ordre[0]; i >= 0; i = v.meta[i].nPlusNeuf)
    if (!proprio || v.meta[i].bProprio == proprio) return i;
  return -1;
}

// A page for index d: from the pool, else a victim given up by its owner.
// -1 when none can be had (no cache, or a modified victim that cannot be
// written: it stays cached and modified, and the caller fails).
int Prend(const Vue& v, NDX_Descripteur* d, bool* echec) {
  QFF_Cache& c = *gCache;
  *echec = false;
  if (c.wPages == 0) return -1;
  int i = -1;
  if (c.wPool) {
    i = v.pool[--c.wPool];
  } else {
    NDX_Descripteur* best = d;
    for (int k = 0; k < NDX_NB_DESCRIPTEURS; ++k) {
      NDX_Descripteur* o = &v.desc[k];
      if (o->wNumero && o->wPages > best->wPages && o->dwAcces < best->dwAcces) best = o;
    }
    if (best != d) {
      i = PlusAncienne(v, Proprio(v, best));
    } else {
      i = PlusAncienne(v, 0);
      if (i >= 0 && v.meta[i].dwStamp >= c.dwHorloge) i = -1;
    }
    if (i < 0) return -1;
    if (!Nettoie(v, i)) {
      *echec = true;
      return -1;
    }
    Detache(v, i);
    Sort(v, i);
    --v.desc[v.meta[i].bProprio - 1].wPages;
  }
  v.meta[i].bProprio = Proprio(v, d);
  v.meta[i].dwOffset = 0;
  ++d->wPages;
  return i;
}

// Takes a clean page into cache entry i: a reference when it can be, else
// a copy of `page`.
void Adopte(const Vue& v, NDX_Descripteur* d, int i, std::uint32_t offset, const void* page) {
  v.meta[i].bProprio = Proprio(v, d);
  v.meta[i].dwOffset = offset;
  v.meta[i].cEtat = 'N';
  v.meta[i].bCarte = Referencable(d, offset);
  if (!v.meta[i].bCarte) std::memcpy(Page(v, i), page, NDX_TAILLE_PAGE);
  Attache(v, i);
  Estampille(v, i);
}

// Gives every cached page of an index back to the pool, writing the
// modified ones first; false when one could not be written (it stays).
bool Libere(NDX_Descripteur* d) {
  Vue v = Bloc();
  if (!v.desc) return true;
  std::uint8_t proprio = Proprio(v, d);
  bool ok = true;
  for (int i = 0; i < gCache->wPages && d->wPages; ++i) {
    if (v.meta[i].bProprio != proprio) continue;
    if (!Nettoie(v, i)) {
      ok = false;
      continue;
    }
    Rend(v, i);
  }
  return ok;
}

// While pages are written at once, an index whose pages can be seen in the
// mapping needs no cache: the mapping is one, without a copy, a look-up or
// a victim. The pages it held before are given back first.
bool SansCache(NDX_Descripteur* d, std::uint32_t offset) {
  return !gCache->bDiffere && Referencable(d, offset) && (d->wPages == 0 || Libere(d));
}

}  // namespace

QFF_Cache& Cache() { return *gCache; }

void vNDX_BrouillePage(std::uint8_t* page, std::uint16_t word, bool scramble) {
  vQFF_Brouille(page + 10, NDX_TAILLE_PAGE - 10, word, scramble);
}

bool bCAC_Construit(std::uint16_t pages) {
  QFF_Cache& c = *gCache;
  vCAC_Libere();
  std::uint16_t seaux = 16;
  while (seaux < 2u * pages) seaux = static_cast<std::uint16_t>(seaux * 2);
  std::size_t taille = 2 * sizeof(std::int16_t) + sizeof(NDX_Descripteur) * NDX_NB_DESCRIPTEURS + sizeof(Meta) * pages +
                       sizeof(std::int16_t) * seaux + sizeof(std::uint16_t) * pages +
                       std::size_t(NDX_TAILLE_PAGE) * pages;
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, static_cast<win::DWORD>(taille));
  void* base = h ? win::GlobalLock(h) : nullptr;
  if (!base) {
    if (h) win::GlobalFree(h);
    return false;
  }
  c = QFF_Cache{};
  c.hBloc = h;
  c.pBloc = static_cast<std::uint8_t*>(base);
  c.wPages = pages;
  c.wSeaux = seaux;
  c.bConstruit = 1;
  Vue v = Bloc();
  v.ordre[0] = v.ordre[1] = -1;
  for (int k = 0; k < NDX_NB_DESCRIPTEURS; ++k) v.desc[k].hFichier = -1;
  for (int k = 0; k < seaux; ++k) v.seaux[k] = -1;
  for (int k = 0; k < pages; ++k) {
    v.meta[k].nSuivant = v.meta[k].nPlusVieux = v.meta[k].nPlusNeuf = -1;
    v.pool[k] = static_cast<std::uint16_t>(pages - 1 - k);
  }
  c.wPool = pages;
  return true;
}

void vCAC_Libere() {
  QFF_Cache& c = *gCache;
  Vue v = Bloc();
  for (int k = 0; v.desc && k < NDX_NB_DESCRIPTEURS; ++k) {
    es::vLieCarte(v.desc[k].hFichier, nullptr);
    es::vLibereCarte(&v.desc[k].stCarte);
    vNDX_Abandonne(&v.desc[k]);
  }
  if (c.hBloc) {
    win::GlobalUnlock(c.hBloc);
    win::GlobalFree(c.hBloc);
  }
  c = QFF_Cache{};
}

NDX_Descripteur* pCAC_Descripteur(std::uint16_t numero) {
  if (numero < 1 || numero > NDX_NB_DESCRIPTEURS) return nullptr;
  Vue v = Bloc();
  return v.desc ? &v.desc[numero - 1] : nullptr;
}

int nCAC_LitPage(NDX_Descripteur* d, std::uint32_t offset, void* page, bool* fromFile) {
  const void* vu = nullptr;
  int r = nCAC_VoitPage(d, offset, page, &vu, fromFile);
  if (r == int(NDX_TAILLE_PAGE) && vu != page) std::memcpy(page, vu, NDX_TAILLE_PAGE);
  return r;
}

int nCAC_VoitPage(NDX_Descripteur* d, std::uint32_t offset, void* page, const void** out, bool* fromFile) {
  if (std::uint64_t{offset} + NDX_TAILLE_PAGE <= d->stEntete.dwFin && SansCache(d, offset)) {
    ++d->dwAcces;
    if (fromFile) *fromFile = true;
    *out = d->stCarte.p + offset;
    return NDX_TAILLE_PAGE;
  }
  Vue v = Bloc();
  int i = Acces(v, d, offset);
  if (fromFile) *fromFile = i < 0;
  *out = page;
  if (i >= 0) {
    *out = Octets(v, i);
    Estampille(v, i);
    return NDX_TAILLE_PAGE;
  }
  // Only pages inside the index as its header knows it are read through the
  // mapping (a file cut back by another program must not be touched there).
  bool dedans = std::uint64_t{offset} + NDX_TAILLE_PAGE <= d->stEntete.dwFin;
  if (dedans && !d->wBrouillage && es::pVoitCarte(&d->stCarte, d->hFichier, offset, NDX_TAILLE_PAGE) &&
      Referencable(d, offset)) {
    *out = d->stCarte.p + offset;
    if (SansCache(d, offset)) return NDX_TAILLE_PAGE;
    bool echec = false;
    i = Prend(v, d, &echec);
    if (echec) return -2;
    if (i >= 0) Adopte(v, d, i, offset, *out);
    return NDX_TAILLE_PAGE;
  }
  if (!(dedans ? es::bLitCarte(&d->stCarte, d->hFichier, offset, page, NDX_TAILLE_PAGE)
               : es::bLitTout(d->hFichier, offset, page, NDX_TAILLE_PAGE)))
    return -1;
  if (d->wBrouillage) vNDX_BrouillePage(static_cast<std::uint8_t*>(page), d->wBrouillage, false);
  bool echec = false;
  i = Prend(v, d, &echec);
  if (echec) return -2;
  if (i >= 0) Adopte(v, d, i, offset, page);
  return NDX_TAILLE_PAGE;
}

void vCAC_Oublie(NDX_Descripteur* d, std::uint32_t offset) {
  Vue v = Bloc();
  int i = gCache->wPages ? Trouve(v, Proprio(v, d), offset) : -1;
  if (i >= 0 && v.meta[i].cEtat == 'N') Rend(v, i);
}

int nCAC_EcritPage(NDX_Descripteur* d, std::uint32_t offset, const void* page) {
  es::vVue(&d->stCarte, offset, false);
  if (SansCache(d, offset)) {
    ++d->dwAcces;
    return EcritFichier(d, offset, page) ? NDX_TAILLE_PAGE : -1;
  }
  Vue v = Bloc();
  int i = Acces(v, d, offset);
  if (i >= 0) {
    Estampille(v, i);
    // A reference stays one when the page goes to the mapping at once.
    if (v.meta[i].bCarte && !gCache->bDiffere) {
      v.meta[i].bCarte = 0;
      if (!EcritFichier(d, offset, page)) {
        v.meta[i].cEtat = 'O';
        std::memcpy(Page(v, i), page, NDX_TAILLE_PAGE);
        return -1;
      }
      v.meta[i].bCarte = Referencable(d, offset);
      if (!v.meta[i].bCarte) std::memcpy(Page(v, i), page, NDX_TAILLE_PAGE);
      return NDX_TAILLE_PAGE;
    }
    v.meta[i].bCarte = 0;
    std::memcpy(Page(v, i), page, NDX_TAILLE_PAGE);
    v.meta[i].cEtat = 'O';
    if (gCache->bDiffere) return NDX_TAILLE_PAGE;
    if (!EcritFichier(d, offset, page)) return -1;
    v.meta[i].cEtat = 'N';
    return NDX_TAILLE_PAGE;
  }
  // A page not cached goes to the file, then into the cache.
  if (!EcritFichier(d, offset, page)) return -1;
  if (SansCache(d, offset)) return NDX_TAILLE_PAGE;
  bool echec = false;
  i = Prend(v, d, &echec);
  if (echec) return -1;
  if (i >= 0) Adopte(v, d, i, offset, page);
  return NDX_TAILLE_PAGE;
}

bool bCAC_LiberePages(NDX_Descripteur* d) {
  es::vOublieVues(&d->stCarte);  // the index may have changed behind us
  return Libere(d);
}

bool bCAC_LitEntete(NDX_Descripteur* d) {
  NDX_Entete lu;
  std::memcpy(&lu, &d->stEntete, sizeof lu);
  if (!es::bLitCarte(d->stCarte.p ? &d->stCarte : nullptr, d->hFichier, 0, &lu, NDX_TAILLE_ENTETE)) return false;
  if (lu.wModifications != d->stEntete.wModifications && !bCAC_LiberePages(d)) return false;
  std::memcpy(&d->stEntete, &lu, NDX_TAILLE_ENTETE);
  d->bARelire = 0;
  return true;
}

bool bCAC_EcritEntete(NDX_Descripteur* d) {
  std::uint32_t mark = 0;
  if (wQFF_AvantEcritureIndex(d->wNumero, 0, &d->stEntete, NDX_TAILLE_ENTETE, &mark)) return false;
  if (!es::bEcritCarte(&d->stCarte, d->hFichier, 0, &d->stEntete, NDX_TAILLE_ENTETE, d->stEntete.dwFin)) {
    vQFF_EcritureIndexManquee(d->wNumero, mark);
    QFF_TRACE(35, "offset=%ld errno=%d", {win::FmtArg(0), win::FmtArg(es::nErreur())});
    return false;
  }
  d->bModifie = 0;
  // Write mode 2 promises each write on the disk. Mode 1's flush would only
  // make the write seen by the other programs, which see it at once here.
  if (Bascules().wModeEcriture == 2) es::bCommit(d->hFichier);
  return true;
}

bool bCAC_VideTout(bool flush) {
  Vue v = Bloc();
  if (!v.desc) return true;
  gCache->bDiffere = 0;
  bool ok = true;
  for (int i = 0; i < gCache->wPages; ++i)
    if (v.meta[i].bProprio && !Nettoie(v, i)) ok = false;
  for (int k = 0; k < NDX_NB_DESCRIPTEURS; ++k) {
    NDX_Descripteur& d = v.desc[k];
    if (!d.wNumero || d.hFichier < 0) continue;
    ++d.stEntete.wModifications;
    if (!bCAC_EcritEntete(&d)) ok = false;
    if (flush) bDOS_FlushFile(d.hFichier);
  }
  return ok;
}

}  // namespace kv::qf
