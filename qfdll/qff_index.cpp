// The B-trees of an index file, its free-record lists and its free pages.
// Pages go through the instance's page cache; the header is the copy kept
// in the index's descriptor.
#include "qfdll/qff_index.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qfdll/errtext.h"
#include "qfdll/qff_chargement.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qfio.h"
#include "win/dos.h"
#include "win/profile.h"

namespace kv::qf {

namespace {

constexpr std::uint32_t PAGE_LIBRE = 0xFFFFFFFFu;
constexpr int RESERVE_PAGES = 5;
constexpr int NIVEAU_MAX = 6;

std::uint32_t Lu32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Ecrit32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// What one key's operations need.
struct Arbre {
  NDX_Descripteur* d;
  int k;      // key, 0-based
  int L;      // key length
  int E;      // entry size: L + 1 + 4
  int prof;   // depth
  NDX_Chemin* ch;  // path, [0] the leaf
};

Arbre Cle(NDX_Descripteur* d, int k, NDX_Chemin* chemin) {
  Arbre a;
  a.d = d;
  a.k = k;
  a.L = std::abs(d->stEntete.anLgCle[k]);
  a.E = a.L + 5;
  a.prof = d->stEntete.awProfondeur[k];
  a.ch = chemin ? chemin : d->aChemins[k];
  return a;
}

std::uint8_t* Entree(NDX_Page& p, const Arbre& a, int pos) { return p.ab + (pos - 1) * a.E; }
const std::uint8_t* Entree(const NDX_Page& p, const Arbre& a, int pos) { return p.ab + (pos - 1) * a.E; }
std::uint32_t Pointeur(const NDX_Page& p, const Arbre& a, int pos) {
  return Lu32(Entree(p, a, pos) + a.L + 1);
}

// A page of the index as its header knows it.
bool Dedans(const NDX_Entete& h, std::uint32_t off) {
  return off >= NDX_TAILLE_PAGE && off % NDX_TAILLE_PAGE == 0 && off < h.dwFin;
}
bool VideOuDedans(const NDX_Entete& h, std::uint32_t off) { return off == 0 || Dedans(h, off); }
// Pages the index holds: the bound of every walk along a chain.
std::uint32_t NbPages(const NDX_Entete& h) { return h.dwFin / NDX_TAILLE_PAGE; }

// Whether the header's fields can be trusted before use: the key count,
// lengths (those of the open file's description unless the index is being
// rebuilt), depths and roots, the heads of the page chains, the inline list
// and the record numbers; with `sizes`, its end against the index file's
// size and the next record number against the data file's as well.
bool EnteteSaine(const NDX_Descripteur* d, std::int16_t index, bool sizes) {
  const NDX_Entete& h = d->stEntete;
  if (!bNDX_ChampsSains(h)) return false;
  const QFF_ContexteFichier* f = pQFF_Contexte(d->wNumero - 1);
  for (int k = 0; k < h.wNbCles; ++k)
    if (f && !d->bReconstruit && k < f->wNbCles && h.anLgCle[k] != f->anLgCles[k]) return false;
  if (!sizes) return true;
  if (std::uint32_t t = es::dwTaille(index); t && t < h.dwFin) return false;
  if (!f || f->hDonnees < 0 || f->wTailleEnreg == 0) return true;
  std::uint32_t records = es::dwTaille(f->hDonnees) / f->wTailleEnreg;
  return h.dwProchainEnreg <= records || records == 0;
}

// Never leaves this file: a browse path that no longer leads to its entry
// (pages split or freed since the move), to be found again from the root.
constexpr std::uint16_t PERIME = 0xFFFF;

// Reads a page: 16 when it cannot be read, 6 when the page that had to make
// room for it cannot be written, damaged when it lies outside the index.
std::uint16_t LitPage(NDX_Descripteur* d, std::uint32_t off, NDX_Page* p, bool* fromFile = nullptr) {
  if (!Dedans(d->stEntete, off)) return wNDX_Abime(off);
  int r = nCAC_LitPage(d, off, p, fromFile);
  return r == -2 ? 6 : r < 0 ? 16 : 0;
}

// The bytewise order of two stored keys over n bytes (as memcmp), eight
// bytes at a time and the rest in one or two overlapping words: the keys of
// the hot searches are short (a 4-byte number and its flag byte, a name).
inline std::uint64_t Mot8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
inline std::uint32_t Mot4(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}
[[gnu::always_inline]] inline int Compare(const std::uint8_t* x, const std::uint8_t* y, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8)
      if (std::uint64_t u = Mot8(x + i), v = Mot8(y + i); u != v) return u < v ? -1 : 1;
    if (n % 8 == 0) return 0;
    // The last eight bytes overlap the words already found equal.
    std::uint64_t u = Mot8(x + n - 8), v = Mot8(y + n - 8);
    return u == v ? 0 : u < v ? -1 : 1;
  }
  if (n >= 4) {
    std::uint32_t u = Mot4(x), v = Mot4(y);
    if (u == v) u = Mot4(x + n - 4), v = Mot4(y + n - 4);
    return u == v ? 0 : u < v ? -1 : 1;
  }
  for (; n; ++x, ++y, --n)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

// Whether a page read for key a's tree at level `lev` is one: its own
// offset, its level, an entry count that fits the key length and, when it
// comes from the file, entries in order.
bool PageSaine(const Arbre& a, std::uint32_t off, int lev, const NDX_Page& p, bool fromFile) {
  if (p.dwPropre != off || p.dwNiveau != std::uint32_t(lev) || p.wNb * a.E > int(NDX_ZONE_ENTREES))
    return false;
  for (int i = 1; fromFile && i < p.wNb; ++i)
    if (Compare(p.ab + (i - 1) * a.E, p.ab + i * a.E, std::size_t(a.L + 1)) > 0) return false;
  return true;
}

// A checked page of key a's tree at level `lev` (the order of its entries
// once, when it first comes from the file), not copied when it can be
// seen where it is: *p points to it, or to `tampon`, until the next read.
std::uint16_t Voit(const Arbre& a, std::uint32_t off, int lev, NDX_Page* tampon, const NDX_Page** p) {
  if (!Dedans(a.d->stEntete, off)) return wNDX_Abime(off);
  bool fromFile = false;
  const void* vu = nullptr;
  int r = nCAC_VoitPage(a.d, off, tampon, &vu, &fromFile);
  if (r < 0) return r == -2 ? 6 : 16;
  *p = static_cast<const NDX_Page*>(vu);
  bool ordre = fromFile && !es::bVue(&a.d->stCarte, off);
  if (PageSaine(a, off, lev, **p, ordre)) {
    if (ordre) es::vVue(&a.d->stCarte, off, true);
    return 0;
  }
  if (fromFile) vCAC_Oublie(a.d, off);
  return wNDX_Abime(off);
}

// Reads and checks a page of key a's tree at level `lev` into *p.
std::uint16_t Lit(const Arbre& a, std::uint32_t off, int lev, NDX_Page* p) {
  const NDX_Page* vu = nullptr;
  std::uint16_t r = Voit(a, off, lev, p, &vu);
  if (!r && vu != p) std::memcpy(p, vu, NDX_TAILLE_PAGE);
  return r;
}
// Writes a page at its own offset, which must lie inside the index.
std::uint16_t Ecrit(NDX_Descripteur* d, const NDX_Page& p) {
  if (!Dedans(d->stEntete, p.dwPropre)) return wNDX_Abime(p.dwPropre);
  return nCAC_EcritPage(d, p.dwPropre, &p) < 0 ? 6 : 0;
}

// Writes a page of a tree, sound as written.
std::uint16_t EcritArbre(const Arbre& a, const NDX_Page& p) {
  std::uint16_t r = Ecrit(a.d, p);
  if (!r) es::vVue(&a.d->stCarte, p.dwPropre, true);
  return r;
}

void Modifie(NDX_Descripteur* d) {
  ++d->stEntete.wModifications;
  d->bModifie = 1;
}

// The record number of the leaf entry at the path's position, which must be
// one the index has handed out; `r` is the status when it is.
std::uint16_t Enreg(const Arbre& a, NDX_Page& leaf, std::uint32_t* rec, std::uint16_t r) {
  std::uint32_t n = Pointeur(leaf, a, a.ch[0].wPos);
  if (n < 1 || n >= a.d->stEntete.dwProchainEnreg) return wNDX_Abime(leaf.dwPropre);
  *rec = n;
  return r;
}

// First position (1-based) whose entry is not smaller than the key over cl
// bytes; n + 1 when all are smaller.
int Position(const NDX_Page& p, const Arbre& a, const std::uint8_t* cle, int cl) {
  int lo = 0, hi = p.wNb;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (Compare(p.ab + mid * a.E, cle, static_cast<std::size_t>(cl)) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo + 1;
}

// The child of entry `pos` of the inner page `parent` (level lev + 1),
// checked against the keys that bound it in the parent: its entries lie
// from the previous entry's key up to its own entry's key. It is read into
// `dest` (which may be the parent), or only seen (Voit) when `vu` is given.
std::uint16_t Enfant(const Arbre& a, const NDX_Page& parent, int pos, int lev, NDX_Page* dest,
                     const NDX_Page** vu) {
  // The bounds are copied only when the child is read over its parent.
  std::uint8_t copie[2][NDX_LG_CLE_MAX + 1];
  std::size_t cl = std::size_t(a.L + 1);
  const std::uint8_t* haut = Entree(parent, a, pos);
  const std::uint8_t* bas = pos > 1 ? Entree(parent, a, pos - 1) : nullptr;
  if (dest == &parent) {
    haut = static_cast<const std::uint8_t*>(std::memcpy(copie[0], haut, cl));
    if (bas) bas = static_cast<const std::uint8_t*>(std::memcpy(copie[1], bas, cl));
  }
  std::uint32_t off = Pointeur(parent, a, pos);
  const NDX_Page* p = dest;
  if (std::uint16_t r = vu ? Voit(a, off, lev, dest, &p) : Lit(a, off, lev, dest)) return r;
  if (p->wNb && (Compare(Entree(*p, a, p->wNb), haut, cl) > 0 || (bas && Compare(Entree(*p, a, 1), bas, cl) < 0)))
    return wNDX_Abime(off);
  if (vu) *vu = p;
  return 0;
}

// Replaces the inner page `p` (level lev + 1) by the child of its entry `pos`.
std::uint16_t LitEnfant(const Arbre& a, NDX_Page* p, int pos, int lev) { return Enfant(a, *p, pos, lev, p, nullptr); }

// Descent to level 0; `leaf` receives the leaf (the inner pages are only
// seen), or with `vu` the leaf is only seen too (*vu points to it, or to
// `leaf`). 0 found, 3 next greater, 11 past the end, 13 empty tree, 16
// read failure.
std::uint16_t Descend(Arbre& a, const std::uint8_t* cle, int cl, NDX_Page* leaf, const NDX_Page** vu = nullptr) {
  NDX_Page tampon;
  const NDX_Page* p = leaf;
  std::uint32_t racine = a.d->stEntete.adwRacine[a.k];
  std::uint16_t r0 = a.prof > 1 ? Voit(a, racine, a.prof - 1, &tampon, &p)
                   : vu        ? Voit(a, racine, 0, leaf, &p)
                               : Lit(a, racine, 0, leaf);
  if (r0) return r0;
  for (int lev = a.prof - 1; lev >= 0; --lev) {
    int pos = Position(*p, a, cle, cl);
    a.ch[lev] = NDX_Chemin{p->dwPropre, static_cast<std::uint16_t>(pos)};
    if (lev == 0) break;
    if (p->wNb == 0) return wNDX_Abime(p->dwPropre);  // only a root leaf is ever empty
    if (pos > p->wNb) pos = p->wNb;
    a.ch[lev].wPos = static_cast<std::uint16_t>(pos);
    if (lev == 1) {
      const NDX_Page* parent = p;
      p = leaf;
      if (std::uint16_t r = Enfant(a, *parent, pos, 0, leaf, vu ? &p : nullptr)) return r;
    } else if (std::uint16_t r = Enfant(a, *p, pos, lev - 1, &tampon, &p)) {
      return r;
    }
  }
  if (vu) *vu = p;
  if (p->wNb == 0) return 13;
  int pos = a.ch[0].wPos;
  if (pos > p->wNb) return 11;
  return std::memcmp(Entree(*p, a, pos), cle, static_cast<std::size_t>(cl)) == 0 ? 0 : 3;
}

// Leftmost (or rightmost) descent from page `p` (read and checked) at
// level `from` of the path.
std::uint16_t Extremite(Arbre& a, int from, bool last, NDX_Page* p) {
  for (int lev = from;; --lev) {
    if (p->wNb == 0) {
      a.ch[lev] = NDX_Chemin{p->dwPropre, 1};
      return lev == 0 && a.prof == 1 ? 13 : wNDX_Abime(p->dwPropre);  // only a root leaf is ever empty
    }
    int pos = last ? p->wNb : 1;
    a.ch[lev] = NDX_Chemin{p->dwPropre, static_cast<std::uint16_t>(pos)};
    if (lev == 0) return 0;
    if (std::uint16_t r = LitEnfant(a, p, pos, lev - 1)) return r;
  }
}

// Steps the path one entry on (or back) at level 0; `p` is the leaf.
std::uint16_t Pas(Arbre& a, bool back, NDX_Page* p) {
  NDX_Chemin& f = a.ch[0];
  if (!back && f.wPos < p->wNb) {
    ++f.wPos;
    return 0;
  }
  if (back && f.wPos > 1 && f.wPos <= p->wNb + 1) {
    --f.wPos;
    if (f.wPos > p->wNb) f.wPos = p->wNb;
    return 0;
  }
  for (int lev = 1; lev < a.prof; ++lev) {
    NDX_Page up;
    bool fromFile = false;
    std::uint32_t off = a.ch[lev].dwPage;
    if (!Dedans(a.d->stEntete, off)) return PERIME;
    if (std::uint16_t r = LitPage(a.d, off, &up, &fromFile)) return r;
    int pos = a.ch[lev].wPos;
    bool ordre = fromFile && !es::bVue(&a.d->stCarte, off);
    if (!PageSaine(a, off, lev, up, ordre) || pos < 1 || pos > up.wNb) return PERIME;
    if (ordre) es::vVue(&a.d->stCarte, off, true);
    if (back ? pos > 1 : pos < up.wNb) {
      pos += back ? -1 : 1;
      a.ch[lev].wPos = static_cast<std::uint16_t>(pos);
      if (std::uint16_t r = LitEnfant(a, &up, pos, lev - 1)) return r;
      *p = up;
      return Extremite(a, lev - 1, back, p);
    }
  }
  return back ? 12 : 11;
}

// The parent of level `lev` takes `cle` as the greatest key of its child,
// and so on upwards while the child is the last of its parent.
std::uint16_t MajParents(Arbre& a, int lev, const std::uint8_t* cle) {
  for (int up = lev + 1; up < a.prof; ++up) {
    NDX_Page p;
    if (std::uint16_t r = Lit(a, a.ch[up].dwPage, up, &p)) return r;
    int pos = a.ch[up].wPos;
    if (pos < 1 || pos > p.wNb) return wNDX_Abime(p.dwPropre);
    std::memcpy(Entree(p, a, pos), cle, static_cast<std::size_t>(a.L + 1));
    if (std::uint16_t r = EcritArbre(a, p)) return r;
    if (pos != p.wNb) break;
  }
  return 0;
}

std::uint16_t Etend(NDX_Descripteur* d, std::uint32_t target) {
  NDX_Entete& h = d->stEntete;
  while (h.dwNbLibres < target) {
    if (h.dwFin > NDX_FIN_MAX) return 5;
    NDX_Page p{};
    p.dwPropre = h.dwPremiereLibre;
    p.dwNiveau = PAGE_LIBRE;
    if (nCAC_EcritPage(d, h.dwFin, &p) < 0) return 5;
    h.dwPremiereLibre = h.dwFin;
    h.dwFin += NDX_TAILLE_PAGE;
    ++h.dwNbLibres;
    Modifie(d);
  }
  return 0;
}

std::uint16_t AllouePage(NDX_Descripteur* d, std::uint32_t* off) {
  NDX_Entete& h = d->stEntete;
  if (h.dwPremiereLibre == 0)
    if (Etend(d, RESERVE_PAGES)) return 5;
  NDX_Page p;
  if (std::uint16_t r = LitPage(d, h.dwPremiereLibre, &p)) return r;
  if (p.dwNiveau != PAGE_LIBRE || !VideOuDedans(h, p.dwPropre)) return wNDX_Abime(h.dwPremiereLibre);
  *off = h.dwPremiereLibre;
  h.dwPremiereLibre = p.dwPropre;
  if (h.dwNbLibres) --h.dwNbLibres;
  Modifie(d);
  return 0;
}

std::uint16_t LiberePage(NDX_Descripteur* d, std::uint32_t off) {
  NDX_Entete& h = d->stEntete;
  NDX_Page p{};
  p.dwPropre = h.dwPremiereLibre;
  p.dwNiveau = PAGE_LIBRE;
  if (nCAC_EcritPage(d, off, &p) < 0) return 6;
  h.dwPremiereLibre = off;
  ++h.dwNbLibres;
  Modifie(d);
  return 0;
}

// Inserts entry `e` into the page `p` of level `lev` at the path's position.
std::uint16_t InsereNiveau(Arbre& a, int lev, NDX_Page& p, const std::uint8_t* e) {
  int n = p.wNb, pos = a.ch[lev].wPos;
  bool root = lev == a.prof - 1;
  if (a.E * (n + 1) <= int(NDX_ZONE_ENTREES)) {
    std::memmove(Entree(p, a, pos + 1), Entree(p, a, pos), std::size_t(a.E) * (n + 1 - pos));
    std::memcpy(Entree(p, a, pos), e, std::size_t(a.E));
    ++p.wNb;
    if (std::uint16_t r = EcritArbre(a, p)) return r;
    if (pos == n + 1 && !root) return MajParents(a, lev, e);
    return 0;
  }
  if (lev >= NIVEAU_MAX) return 9;
  // The n + 1 entries in their order.
  std::uint8_t tous[2 * NDX_TAILLE_PAGE];
  std::size_t avant = std::size_t(a.E) * (pos - 1);
  std::memcpy(tous, p.ab, avant);
  std::memcpy(tous + avant, e, std::size_t(a.E));
  std::memcpy(tous + avant + a.E, p.ab + avant, std::size_t(a.E) * n - avant);
  bool ajout = a.k == 0 && a.d->bCle1Ident && pos == n + 1;
  int u = ajout ? n : (n + 2) / 2;
  std::uint32_t offNeuve = 0;
  if (std::uint16_t r = AllouePage(a.d, &offNeuve)) return r;
  NDX_Page neuve{}, vieille{};
  neuve.dwPropre = offNeuve;
  vieille.dwPropre = p.dwPropre;
  neuve.dwNiveau = vieille.dwNiveau = static_cast<std::uint32_t>(lev);
  if (ajout) {
    std::memcpy(neuve.ab, p.ab, std::size_t(a.E) * n);
    std::memcpy(vieille.ab, e, std::size_t(a.E));
    neuve.wNb = static_cast<std::uint16_t>(n);
    vieille.wNb = 1;
  } else {
    std::memcpy(neuve.ab, tous, std::size_t(a.E) * u);
    std::memcpy(vieille.ab, tous + std::size_t(a.E) * u, std::size_t(a.E) * (n + 1 - u));
    neuve.wNb = static_cast<std::uint16_t>(u);
    vieille.wNb = static_cast<std::uint16_t>(n + 1 - u);
  }
  if (std::uint16_t r = EcritArbre(a, vieille)) return r;
  if (std::uint16_t r = EcritArbre(a, neuve)) return r;
  bool dansVieille = ajout || pos > u;
  if (dansVieille && (ajout || pos == n + 1) && !root)
    if (std::uint16_t r = MajParents(a, lev, e)) return r;
  std::uint8_t haut[NDX_TAILLE_PAGE];
  std::memcpy(haut, Entree(neuve, a, neuve.wNb), std::size_t(a.L + 1));
  Ecrit32(haut + a.L + 1, offNeuve);
  if (!root) {
    NDX_Page parent;
    if (std::uint16_t r = Lit(a, a.ch[lev + 1].dwPage, lev + 1, &parent)) return r;
    if (a.ch[lev + 1].wPos < 1 || a.ch[lev + 1].wPos > parent.wNb) return wNDX_Abime(parent.dwPropre);
    return InsereNiveau(a, lev + 1, parent, haut);
  }
  std::uint32_t offRacine = 0;
  if (std::uint16_t r = AllouePage(a.d, &offRacine)) return r;
  NDX_Page racine{};
  racine.dwPropre = offRacine;
  racine.dwNiveau = static_cast<std::uint32_t>(lev + 1);
  racine.wNb = 2;
  std::memcpy(Entree(racine, a, 1), haut, std::size_t(a.E));
  std::memcpy(Entree(racine, a, 2), Entree(vieille, a, vieille.wNb), std::size_t(a.L + 1));
  Ecrit32(Entree(racine, a, 2) + a.L + 1, vieille.dwPropre);
  if (std::uint16_t r = EcritArbre(a, racine)) return r;
  a.d->stEntete.adwRacine[a.k] = offRacine;
  ++a.d->stEntete.awProfondeur[a.k];
  a.prof = a.d->stEntete.awProfondeur[a.k];
  Modifie(a.d);
  return 0;
}

// Removes the entry at the path's position of level `lev` from page `p`.
std::uint16_t SupprimeNiveau(Arbre& a, int lev, NDX_Page& p) {
  int n = p.wNb, pos = a.ch[lev].wPos;
  bool root = lev == a.prof - 1;
  std::memmove(Entree(p, a, pos), Entree(p, a, pos + 1), std::size_t(a.E) * (n - pos));
  --p.wNb;
  if (p.wNb == 0 && !root) {
    if (std::uint16_t r = LiberePage(a.d, p.dwPropre)) return r;
    NDX_Page parent;
    if (std::uint16_t r = Lit(a, a.ch[lev + 1].dwPage, lev + 1, &parent)) return r;
    if (a.ch[lev + 1].wPos < 1 || a.ch[lev + 1].wPos > parent.wNb) return wNDX_Abime(parent.dwPropre);
    return SupprimeNiveau(a, lev + 1, parent);
  }
  if (p.wNb == 0) {
    p.dwNiveau = 0;
    a.d->stEntete.awProfondeur[a.k] = 1;
    a.prof = 1;
    Modifie(a.d);
    return EcritArbre(a, p);
  }
  if (std::uint16_t r = EcritArbre(a, p)) return r;
  if (pos == n && !root) return MajParents(a, lev, Entree(p, a, p.wNb));
  return 0;
}

// The stored key of a record's key value.
void CleStockee(const Arbre& a, const std::uint8_t* valeur, std::uint32_t rec, std::uint8_t* out) {
  std::memcpy(out, valeur, std::size_t(a.L));
  out[a.L] = static_cast<std::uint8_t>(rec & 0xFF);
}

// Finds the entry of record `rec` with stored key `sk`: 0 (path on it) or 2.
std::uint16_t TrouveEntree(Arbre& a, const std::uint8_t* sk, std::uint32_t rec, NDX_Page* leaf) {
  std::uint16_t r = Descend(a, sk, a.L + 1, leaf);
  while (r == 0) {
    if (Pointeur(*leaf, a, a.ch[0].wPos) == rec) return 0;
    r = Pas(a, false, leaf);
    if (r == PERIME) r = wNDX_Abime(a.ch[0].dwPage);
    if (r == 0 && std::memcmp(Entree(*leaf, a, a.ch[0].wPos), sk, std::size_t(a.L + 1)) != 0) r = 2;
  }
  return r == 16 || r == 6 || r == NDX_ABIME ? r : 2;
}

// The path of the last duplicate check that found its value absent, kept
// for the insertion of that value that follows it at once (no page of the
// index seen or written in between, which the access counter shows): with
// no entry of that value in the tree, the stored key goes where the value
// would, so the insertion takes the path instead of descending again.
struct Trace {
  const NDX_Descripteur* d = nullptr;
  int k = -1;
  std::uint16_t wModifications = 0;
  std::uint32_t dwAcces = 0, dwRacine = 0;
  int prof = 0;
  std::uint8_t image[NDX_LG_CLE_MAX];
  NDX_Chemin ch[NDX_MAX_NIVEAUX];
};
Trace gTrace;

void Trace_(const Arbre& a, const std::uint8_t* valeur) {
  gTrace.d = a.d;
  gTrace.k = a.k;
  gTrace.wModifications = a.d->stEntete.wModifications;
  gTrace.dwAcces = a.d->dwAcces;
  gTrace.dwRacine = a.d->stEntete.adwRacine[a.k];
  gTrace.prof = a.prof;
  std::memcpy(gTrace.image, valeur, std::size_t(a.L));
  std::memcpy(gTrace.ch, a.ch, sizeof(NDX_Chemin) * std::size_t(a.prof));
}

// Takes the kept path for key a's value when it still holds; it is used once.
bool Reprend(Arbre& a, const std::uint8_t* valeur) {
  Trace& t = gTrace;
  bool ok = t.d == a.d && t.k == a.k && t.wModifications == a.d->stEntete.wModifications &&
            t.dwAcces == a.d->dwAcces && t.dwRacine == a.d->stEntete.adwRacine[a.k] && t.prof == a.prof &&
            std::memcmp(t.image, valeur, std::size_t(a.L)) == 0;
  t.d = nullptr;
  if (ok) std::memcpy(a.ch, t.ch, sizeof(NDX_Chemin) * std::size_t(a.prof));
  return ok;
}

std::uint16_t InsereUne(NDX_Descripteur* d, int k, const std::uint8_t* valeur, std::uint32_t rec) {
  NDX_Chemin chemin[NDX_MAX_NIVEAUX];
  Arbre a = Cle(d, k, chemin);
  std::uint8_t e[NDX_TAILLE_PAGE];
  CleStockee(a, valeur, rec, e);
  Ecrit32(e + a.L + 1, rec);
  NDX_Page leaf;
  std::uint16_t r = Reprend(a, valeur) ? Lit(a, a.ch[0].dwPage, 0, &leaf) : Descend(a, e, a.L + 1, &leaf);
  if (r == 16 || r == 6 || r == NDX_ABIME) return r;
  r = InsereNiveau(a, 0, leaf, e);
  if (r == 0) Modifie(d);
  return r;
}

std::uint16_t SupprimeUne(NDX_Descripteur* d, int k, const std::uint8_t* valeur, std::uint32_t rec,
                          std::uint16_t missing) {
  NDX_Chemin chemin[NDX_MAX_NIVEAUX];
  Arbre a = Cle(d, k, chemin);
  std::uint8_t sk[NDX_TAILLE_PAGE];
  CleStockee(a, valeur, rec, sk);
  NDX_Page leaf;
  std::uint16_t r = TrouveEntree(a, sk, rec, &leaf);
  if (r == 2) {
    QFF_TRACE(25, "keynum=%d recno=%ld", {win::FmtArg(k + 1), win::FmtArg(rec)});
    return missing;
  }
  if (r) return r;
  r = SupprimeNiveau(a, 0, leaf);
  if (r == 0) Modifie(d);
  return r;
}

// The open index of a call, which notes whether other programs may change
// the index during it.
NDX_Descripteur* Desc(std::uint16_t numero) {
  NDX_Descripteur* d = pCAC_Descripteur(numero);
  if (!d || d->wNumero != numero || d->hFichier < 0) return nullptr;
  const QFF_ContexteFichier* f = pQFF_Contexte(numero - 1);
  d->bSeul = f && !bQFF_Partage(f);
  return d;
}

// --- free-record lists ---

std::uint8_t* EntreeListe(NDX_Page& p, int i) { return p.ab + 5 * i; }

// Reads and checks a free-record list page: its count, its next page, and
// entries of a kind and a record number that can be.
std::uint16_t LitListe(NDX_Descripteur* d, std::uint32_t off, NDX_Page* p) {
  bool fromFile = false;
  if (std::uint16_t r = LitPage(d, off, p, &fromFile)) return r;
  bool ok = p->dwPropre == off && p->wNb <= NDX_ENTREES_LISTE && VideOuDedans(d->stEntete, p->dwNiveau) &&
            p->dwNiveau != off;
  for (int i = 0; ok && i < p->wNb; ++i) {
    const std::uint8_t* e = EntreeListe(*p, i);
    std::uint32_t rec = Lu32(e + 1);
    ok = (e[0] == 'O' || e[0] == 'N') && rec >= 1 && rec <= NDX_ENREG_MAX;
  }
  if (ok) return 0;
  if (fromFile) vCAC_Oublie(d, off);
  return wNDX_Abime(off);
}

// Appends a number to the list pages.
std::uint16_t AjouteListe(NDX_Descripteur* d, std::uint32_t rec, char kind) {
  NDX_Entete& h = d->stEntete;
  NDX_Page p;
  if (h.dwDerniereListe) {
    if (std::uint16_t r = LitListe(d, h.dwDerniereListe, &p)) return r;
  }
  if (!h.dwDerniereListe || p.wNb >= NDX_ENTREES_LISTE) {
    std::uint32_t off = 0;
    if (std::uint16_t r = AllouePage(d, &off)) return r;
    if (h.dwDerniereListe) {
      p.dwNiveau = off;
      if (Ecrit(d, p)) return 6;
    } else {
      h.dwPremiereListe = off;
    }
    h.dwDerniereListe = off;
    p = NDX_Page{};
    p.dwPropre = off;
  }
  std::uint8_t* e = EntreeListe(p, p.wNb++);
  e[0] = static_cast<std::uint8_t>(kind);
  Ecrit32(e + 1, rec);
  Modifie(d);
  return Ecrit(d, p);
}

// Unlinks and frees the list page `off` whose predecessor is `prev`.
std::uint16_t RetirePageListe(NDX_Descripteur* d, std::uint32_t prev, std::uint32_t off,
                              std::uint32_t next) {
  NDX_Entete& h = d->stEntete;
  if (prev) {
    NDX_Page pp;
    if (std::uint16_t r = LitListe(d, prev, &pp)) return r;
    pp.dwNiveau = next;
    if (Ecrit(d, pp)) return 6;
  } else {
    h.dwPremiereListe = next;
  }
  if (h.dwDerniereListe == off) h.dwDerniereListe = prev;
  return LiberePage(d, off);
}

// Finds a listed number in the list pages: 0 found (removed when `take`),
// 1 not listed. `kinds` are the kinds that count ("O", "ON").
std::uint16_t CherchePages(NDX_Descripteur* d, std::uint32_t rec, const char* kinds, bool take,
                           bool anyNumber, std::uint32_t* found) {
  NDX_Entete& h = d->stEntete;
  std::uint32_t prev = 0, pas = 0;
  for (std::uint32_t off = h.dwPremiereListe; off;) {
    NDX_Page p;
    if (++pas > NbPages(h)) return wNDX_Abime(off);
    if (std::uint16_t r = LitListe(d, off, &p)) return r;
    for (int i = 0; i < p.wNb; ++i) {
      std::uint8_t* e = EntreeListe(p, i);
      if (!std::strchr(kinds, e[0]) || (!anyNumber && Lu32(e + 1) != rec)) continue;
      if (found) *found = Lu32(e + 1);
      if (!take) return 0;
      std::memmove(e, e + 5, std::size_t(5) * (p.wNb - i - 1));
      --p.wNb;
      Modifie(d);
      if (p.wNb == 0) return RetirePageListe(d, prev, off, p.dwNiveau);
      return Ecrit(d, p);
    }
    prev = off;
    off = p.dwNiveau;
  }
  return 1;
}

// The count went below 1: the first list page is freed and the list emptied.
std::uint16_t VideListe(NDX_Descripteur* d) {
  NDX_Entete& h = d->stEntete;
  std::uint16_t r = 0;
  std::uint32_t pas = 0;
  for (std::uint32_t off = h.dwPremiereListe; off && !r;) {
    NDX_Page p;
    if (++pas > NbPages(h)) return wNDX_Abime(off);
    if (std::uint16_t e = LitListe(d, off, &p)) return e;
    r = LiberePage(d, off);
    off = p.dwNiveau;
  }
  h.dwPremiereListe = h.dwDerniereListe = 0;
  h.wOctetsListe = 0;
  h.dwNbEnregLibres = 0;
  Modifie(d);
  return r;
}

int TrouveEnLigne(const NDX_Entete& h, std::uint32_t rec) {
  for (int i = 0; i < h.wOctetsListe / 4; ++i)
    if (h.adwListe[i] == rec) return i;
  return -1;
}

}  // namespace

bool bNDX_ChampsSains(const NDX_Entete& h) {
  if (h.dwFin % NDX_TAILLE_PAGE || h.dwFin < 2 * NDX_TAILLE_PAGE || h.wNbCles > NDX_MAX_CLES ||
      h.wOctetsListe > sizeof h.adwListe || h.wOctetsListe % 4 || h.dwNbLibres > NbPages(h) ||
      !VideOuDedans(h, h.dwPremiereLibre) || !VideOuDedans(h, h.dwPremiereListe) ||
      !VideOuDedans(h, h.dwDerniereListe) || (h.dwPremiereListe == 0) != (h.dwDerniereListe == 0) ||
      h.dwProchainEnreg < 1 || h.dwProchainEnreg > NDX_ENREG_MAX + 1 || h.dwNbEnregLibres > NDX_ENREG_MAX)
    return false;
  for (int k = 0; k < h.wNbCles; ++k)
    if (h.anLgCle[k] < -NDX_LG_CLE_MAX || h.anLgCle[k] > NDX_LG_CLE_MAX || h.awProfondeur[k] < 1 ||
        h.awProfondeur[k] > NDX_MAX_NIVEAUX || !Dedans(h, h.adwRacine[k]))
      return false;
  for (int i = 0; i < h.wOctetsListe / 4; ++i)
    if (h.adwListe[i] < 1 || h.adwListe[i] >= h.dwProchainEnreg) return false;
  return true;
}

std::uint16_t wNDX_Abime(std::uint32_t offset) {
  QFF_TRACE(22, "offset=%ld", {win::FmtArg(static_cast<std::int32_t>(offset))});
  return NDX_ABIME;
}

const std::uint8_t* pNDX_Cle(std::uint16_t numero, const std::uint8_t* keys, int k) {
  NDX_Descripteur* d = Desc(numero);
  std::size_t off = 1;
  for (int j = 0; j < k; ++j) off += std::size_t(std::abs(d->stEntete.anLgCle[j])) + 1;
  return keys + off;
}

std::uint16_t wNDX_Cree(std::uint16_t numero, const char* path, std::uint16_t keys,
                        const std::int16_t* lengths, std::uint16_t word,
                        std::uint16_t generation) {
  if (keys < 1 || keys > NDX_MAX_CLES) return 4;
  NDX_Descripteur* d = pCAC_Descripteur(numero);
  if (!d) return 20;
  NDX_Entete h{};
  std::string complet;
  if (win::dos::FullPath(path, &complet) != 0) complet = path;
  std::strncpy(h.szChemin, complet.c_str(), sizeof h.szChemin - 1);
  std::strncpy(h.szCopieChemin, complet.c_str(), sizeof h.szCopieChemin - 1);
  h.cArobase = '@';
  h.wNbCles = keys;
  h.wTaillePointeur = 4;
  h.dwProchainEnreg = 1;
  h.wBrouillage = word;
  h.wGeneration = generation;
  for (int k = 0; k < keys; ++k) {
    h.anLgCle[k] = lengths[k];
    h.awProfondeur[k] = 1;
    h.adwRacine[k] = std::uint32_t(k + 1) * NDX_TAILLE_PAGE;
  }
  h.dwFin = std::uint32_t(keys + 3) * NDX_TAILLE_PAGE;
  h.dwPremiereLibre = std::uint32_t(keys + 2) * NDX_TAILLE_PAGE;
  h.dwNbLibres = 2;
  std::int16_t f = -1;
  if (!io::bCree(path, &f)) {
    QFF_TRACE(1, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(io::wDerniereErreur())});
    return 19;
  }
  bool ok = true;
  for (std::uint32_t b = 1; b <= std::uint32_t(keys) + 2 && ok; ++b) {
    NDX_Page p{};
    p.dwPropre = b * NDX_TAILLE_PAGE;
    if (b == std::uint32_t(keys) + 1) {
      p.dwPropre = 0;
      p.dwNiveau = PAGE_LIBRE;
    } else if (b == std::uint32_t(keys) + 2) {
      p.dwPropre = std::uint32_t(keys + 1) * NDX_TAILLE_PAGE;
      p.dwNiveau = PAGE_LIBRE;
    }
    if (word) vNDX_BrouillePage(reinterpret_cast<std::uint8_t*>(&p), word, true);
    ok = es::bEcrit(f, b * NDX_TAILLE_PAGE, &p, NDX_TAILLE_PAGE);
  }
  ok = ok && es::bEcrit(f, 0, &h, NDX_TAILLE_ENTETE);
  io::vFerme(f);
  return ok ? 0 : 6;
}

std::uint16_t wNDX_Ouvre(std::uint16_t numero, const char* path, std::uint16_t keys,
                         std::uint16_t generation, bool rebuild, bool key1Ident) {
  NDX_Descripteur* d = pCAC_Descripteur(numero);
  if (!d) return 20;
  gTrace.d = nullptr;
  if (d->wNumero) wNDX_Ferme(numero);
  vNDX_Abandonne(d);
  for (std::uint16_t n = 1; n <= NDX_NB_DESCRIPTEURS; ++n) {
    NDX_Descripteur* o = pCAC_Descripteur(n);
    if (o->wNumero && std::strcmp(o->szChemin, path) == 0) wNDX_Ferme(n);
  }
  *d = NDX_Descripteur{};
  d->hFichier = -1;
  std::int16_t f = -1;
  if (!io::bOuvre(path, io::MODE_ECRITURE_PARTAGEE, &f)) {
    QFF_TRACE(2, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(io::wDerniereErreur())});
    return 19;
  }
  NDX_Entete& h = d->stEntete;
  if (!es::bLitTout(f, 0, &h, NDX_TAILLE_ENTETE)) {
    io::vFerme(f);
    return 16;
  }
  if (h.cArobase != '@' || h.szChemin[1] != ':' || h.szChemin[2] != '\\') {
    QFF_TRACE(22, "", {});
    io::vFerme(f);
    return 22;
  }
  if (h.wNbCles != keys) {
    char mode[16];
    win::GetProfileString("TSTINDEX", "MODE", "OFF", mode, sizeof mode);
    if (mode[1] == 'F' && !rebuild) {
      QFF_TRACE(23, "%d (NDX) keys instead of %d (KVD)", {win::FmtArg(h.wNbCles), win::FmtArg(keys)});
      io::vFerme(f);
      return 19;
    }
  }
  // Generations 1 to 100 repeat above 100, as in the data file's header.
  auto cycle = [](int g) { return g ? (g - 1) % 100 + 1 : 0; };
  if (generation && cycle(generation) != cycle(h.wGeneration)) {
    if (!rebuild) {
      QFF_TRACE(24, "Gen.num is %d (NDX) instead of %d (KVD)",
                {win::FmtArg(h.wGeneration), win::FmtArg(generation)});
      io::vFerme(f);
      return 21;
    }
    h.wGeneration = generation & 0xFF;
    if (!es::bEcrit(f, 0, &h, NDX_TAILLE_ENTETE)) {
      io::vFerme(f);
      return 6;
    }
  }
  d->wNumero = numero;
  d->bReconstruit = rebuild;
  if (!EnteteSaine(d, f, true)) {
    wNDX_Abime(0);
    io::vFerme(f);
    *d = NDX_Descripteur{};
    d->hFichier = -1;
    return NDX_ABIME;
  }
  d->hFichier = f;
  es::vLieCarte(f, &d->stCarte);  // held page writes are released through it
  d->wBrouillage = h.wBrouillage;
  d->bCle1Ident = key1Ident;
  std::strncpy(d->szChemin, path, sizeof d->szChemin - 1);
  std::uint16_t zone = 1;
  for (int k = 0; k < h.wNbCles && k < NDX_MAX_CLES; ++k)
    zone = static_cast<std::uint16_t>(zone + std::abs(h.anLgCle[k]) + 1);
  d->wLgZoneCles = zone;
  return 0;
}

std::uint16_t wNDX_Ferme(std::uint16_t numero) {
  NDX_Descripteur* d = pCAC_Descripteur(numero);
  if (!d || !d->wNumero) return 14;
  gTrace.d = nullptr;
  // The bulk load's trees are built before the pages go.
  std::uint16_t charge = d->hFichier >= 0 ? wNDX_Acheve(d) : 0;
  vNDX_Abandonne(d);
  std::uint16_t r = bCAC_LiberePages(d) ? charge : 6;
  if (d->bModifie && d->hFichier >= 0) {
    if (d->stEntete.dwUsage & 1) ++d->stEntete.dwUsage;
    if (!bCAC_EcritEntete(d)) r = 6;
  }
  es::vLibereCarte(&d->stCarte);
  if (d->hFichier >= 0) io::vFerme(d->hFichier);
  *d = NDX_Descripteur{};
  d->hFichier = -1;
  return r;
}

std::uint16_t wNDX_Actualise(std::uint16_t numero, bool shared) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (!(d->bARelire || shared) || d->bModifie) return 0;
  std::uint16_t avant = d->stEntete.wModifications;
  if (!bCAC_LitEntete(d)) return 16;
  if (EnteteSaine(d, d->hFichier, d->stEntete.wModifications != avant)) return 0;
  d->bARelire = 1;  // not to be used before it is read and checked again
  return wNDX_Abime(0);
}

std::uint16_t wNDX_EcritEntete(std::uint16_t numero) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (d->bModifie && !bCAC_EcritEntete(d)) return 6;
  return 0;
}

std::uint16_t wNDX_InsereCles(std::uint16_t numero, const std::uint8_t* keys, std::uint32_t rec,
                              const char* flags) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  int n = d->stEntete.wNbCles;
  // A rebuild's keys whose trees were empty go to the bulk load.
  NDX_Charge* c = pNDX_Charge(d);
  bool charge[NDX_MAX_CLES] = {};
  const std::uint8_t* valeur = keys + 1;
  for (int k = 0; k < n; valeur += std::abs(d->stEntete.anLgCle[k]) + 1, ++k) {
    if (flags && flags[k] == 'X') continue;
    std::uint16_t r = 0;
    if (c && bNDX_EnCharge(c, d, k)) {
      NDX_Chemin chemin[NDX_MAX_NIVEAUX];
      Arbre a = Cle(d, k, chemin);
      std::uint8_t e[NDX_LG_CLE_MAX + 5];
      CleStockee(a, valeur, rec, e);
      Ecrit32(e + a.L + 1, rec);
      vNDX_Charge(c, k, e);
      charge[k] = true;
    } else {
      r = InsereUne(d, k, valeur, rec);
    }
    if (r) {
      for (int j = 0; j < k; ++j)
        if (charge[j]) vNDX_RetireDernier(c, j);
        else if (!flags || flags[j] != 'X') SupprimeUne(d, j, pNDX_Cle(numero, keys, j), rec, 2);
      return r;
    }
  }
  return c ? wNDX_Limite(c) : 0;
}

std::uint16_t wNDX_SupprimeCles(std::uint16_t numero, const std::uint8_t* keys,
                                std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (std::uint16_t r = wNDX_Acheve(d)) return r;
  int n = d->stEntete.wNbCles;
  for (int k = 0; k < n; ++k) {
    NDX_Chemin chemin[NDX_MAX_NIVEAUX];
    Arbre a = Cle(d, k, chemin);
    std::uint8_t sk[NDX_TAILLE_PAGE];
    CleStockee(a, pNDX_Cle(numero, keys, k), rec, sk);
    NDX_Page leaf;
    std::uint16_t r = TrouveEntree(a, sk, rec, &leaf);
    if (r == 2) {
      std::string hex;
      char b[4];
      for (int i = 0; i <= a.L && hex.size() + 3 <= 511; ++i) {
        std::snprintf(b, sizeof b, "%x ", sk[i]);
        hex += b;
      }
      QFF_TRACE(21, "keynum=%d recno=%ld key=[%s]", {win::FmtArg(k + 1), win::FmtArg(rec), win::FmtArg(hex)});
      return 2;
    }
    if (r) return r;
  }
  for (int k = 0; k < n; ++k)
    if (std::uint16_t r = SupprimeUne(d, k, pNDX_Cle(numero, keys, k), rec, 2)) return r;
  return 0;
}

std::uint16_t wNDX_DeplaceCle(std::uint16_t numero, int k, const std::uint8_t* oldKey,
                              const std::uint8_t* newKey, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (std::uint16_t r = wNDX_Acheve(d)) return r;
  if (std::uint16_t r = SupprimeUne(d, k, oldKey, rec, 7)) return r;
  return InsereUne(d, k, newKey, rec);
}

bool bNDX_ValeurPrise(std::uint16_t numero, int k, const std::uint8_t* key, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d || wNDX_Acheve(d)) return false;
  NDX_Chemin chemin[NDX_MAX_NIVEAUX];
  Arbre a = Cle(d, k, chemin);
  NDX_Page leaf;
  const NDX_Page* vu = nullptr;
  std::uint16_t r = Descend(a, key, a.L, &leaf, &vu);
  if (r == 3 || r == 11 || r == 13) Trace_(a, key);  // absent: its insertion may follow
  if (r == 0 && vu != &leaf) std::memcpy(&leaf, vu, NDX_TAILLE_PAGE);  // to step on from it
  while (r == 0) {
    if (Pointeur(leaf, a, a.ch[0].wPos) != rec) return true;
    r = Pas(a, false, &leaf);
    if (r == 0 && std::memcmp(Entree(leaf, a, a.ch[0].wPos), key, std::size_t(a.L)) != 0) break;
  }
  return false;
}

std::uint16_t wNDX_NumeroNouveau(std::uint16_t numero, std::uint32_t* rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  NDX_Entete& h = d->stEntete;
  *rec = h.dwProchainEnreg;
  if (h.dwNbEnregLibres >= 1) {
    if (h.wOctetsListe >= 4) {
      *rec = h.adwListe[h.wOctetsListe / 4 - 1];
    } else {
      std::uint32_t found = 0;
      std::uint16_t r = CherchePages(d, 0, "O", false, true, &found);
      if (r != 0 && r != 1) return r;
      if (r == 0) *rec = found;
    }
    // A listed number lies below the next one (the header's list was
    // checked when it was read, the pages' entries are checked here).
    if (*rec < 1 || *rec > h.dwProchainEnreg) return wNDX_Abime(0);
  }
  h.dwDernierDonne = *rec;
  d->bModifie = 1;
  return 0;
}

std::uint16_t wNDX_NumeroPossible(std::uint16_t numero, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  const NDX_Entete& h = d->stEntete;
  if (rec >= h.dwProchainEnreg || TrouveEnLigne(h, rec) >= 0) return 0;
  std::uint16_t r = CherchePages(d, rec, "ON", false, false, nullptr);
  return r == 1 ? 4 : r;
}

std::uint16_t wNDX_PrendNumero(std::uint16_t numero, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  NDX_Entete& h = d->stEntete;
  Modifie(d);
  if (rec == h.dwProchainEnreg) {
    ++h.dwProchainEnreg;
    return 0;
  }
  if (rec > h.dwProchainEnreg) {
    for (std::uint32_t n = h.dwProchainEnreg; n < rec; ++n) {
      if (std::uint16_t r = AjouteListe(d, n, 'O')) return r;
      ++h.dwNbEnregLibres;
    }
    h.dwProchainEnreg = rec + 1;
    return 0;
  }
  int i = TrouveEnLigne(h, rec);
  if (i >= 0) {
    int n = h.wOctetsListe / 4;
    std::memmove(&h.adwListe[i], &h.adwListe[i + 1], std::size_t(4) * (n - i - 1));
    h.adwListe[n - 1] = 0;
    h.wOctetsListe = static_cast<std::uint16_t>(h.wOctetsListe - 4);
  } else {
    std::uint16_t r = CherchePages(d, rec, "ON", true, false, nullptr);
    if (r == 1) return 4;
    if (r) return r;
  }
  if (h.dwNbEnregLibres) --h.dwNbEnregLibres;
  if (h.dwNbEnregLibres < 1) return VideListe(d);
  return 0;
}

std::uint16_t wNDX_LibereNumero(std::uint16_t numero, std::uint32_t rec, bool reusable) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  NDX_Entete& h = d->stEntete;
  // A number not handed out yet (a rebuild listing the deleted records of
  // its data file in order) is handed out first, so that every listed
  // number stays below the next one.
  if (rec >= h.dwProchainEnreg) {
    if (std::uint16_t r = wNDX_PrendNumero(numero, rec)) return r;
  }
  if (reusable) {
    if (h.wOctetsListe >= sizeof h.adwListe) {
      // The inline list is full: its oldest numbers go to the last list page.
      NDX_Page p{};
      if (h.dwDerniereListe)
        if (std::uint16_t r = LitListe(d, h.dwDerniereListe, &p)) return r;
      int place = h.dwDerniereListe ? NDX_ENTREES_LISTE - p.wNb : NDX_ENTREES_LISTE;
      if (place == 0) place = NDX_ENTREES_LISTE;
      int n = h.wOctetsListe / 4, move = place < n ? place : n;
      for (int i = 0; i < move; ++i)
        if (std::uint16_t r = AjouteListe(d, h.adwListe[i], 'O')) return r;
      std::memmove(&h.adwListe[0], &h.adwListe[move], std::size_t(4) * (n - move));
      h.wOctetsListe = static_cast<std::uint16_t>(4 * (n - move));
    }
    h.adwListe[h.wOctetsListe / 4] = rec;
    h.wOctetsListe = static_cast<std::uint16_t>(h.wOctetsListe + 4);
  } else if (std::uint16_t r = AjouteListe(d, rec, 'N')) {
    return r;
  }
  ++h.dwNbEnregLibres;
  Modifie(d);
  return 0;
}

std::uint16_t wNDX_RendReutilisables(std::uint16_t numero) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  std::uint32_t pas = 0;
  for (std::uint32_t off = d->stEntete.dwPremiereListe; off;) {
    NDX_Page p;
    if (++pas > NbPages(d->stEntete)) return wNDX_Abime(off);
    if (std::uint16_t r = LitListe(d, off, &p)) return r;
    bool change = false;
    for (int i = 0; i < p.wNb; ++i)
      if (EntreeListe(p, i)[0] == 'N') {
        EntreeListe(p, i)[0] = 'O';
        change = true;
      }
    if (change && Ecrit(d, p)) return 6;
    off = p.dwNiveau;
  }
  Modifie(d);
  return 0;
}

bool bNDX_EstGarde(std::uint16_t numero, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  return d && CherchePages(d, rec, "N", false, false, nullptr) == 0;
}

std::uint16_t wNDX_Reserve(std::uint16_t numero) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  return Etend(d, RESERVE_PAGES);
}

// The open index of a move on key k, its header re-read when needed: 14
// (not open), 7 (no such key), or a read failure.
static std::uint16_t PretACle(std::uint16_t numero, int k, bool shared, NDX_Descripteur** out) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (std::uint16_t r = wNDX_Acheve(d)) return r;
  if (std::uint16_t r = wNDX_Actualise(numero, shared)) return r;
  if (k < 0 || k >= d->stEntete.wNbCles) return 7;
  *out = d;
  return 0;
}

std::uint16_t wNDX_Cherche(std::uint16_t numero, int k, const std::uint8_t* value,
                           std::uint16_t length, std::uint32_t* rec, bool shared) {
  NDX_Descripteur* d = nullptr;
  if (std::uint16_t r = PretACle(numero, k, shared, &d)) return r;
  Arbre a = Cle(d, k, nullptr);
  int cl = a.L;
  if (d->stEntete.anLgCle[k] > 0 && length < a.L) cl = length;
  NDX_Page leaf;
  std::uint16_t r = Descend(a, value, cl, &leaf);
  if (r == 0 || r == 3) return Enreg(a, leaf, rec, r);
  return r;
}

std::uint16_t wNDX_Premier(std::uint16_t numero, int k, bool last, std::uint32_t* rec, bool shared) {
  NDX_Descripteur* d = nullptr;
  if (std::uint16_t r = PretACle(numero, k, shared, &d)) return r;
  Arbre a = Cle(d, k, nullptr);
  NDX_Page p;
  std::uint16_t r = Lit(a, d->stEntete.adwRacine[k], a.prof - 1, &p);
  if (r == 0) r = Extremite(a, a.prof - 1, last, &p);
  return r == 0 ? Enreg(a, p, rec, 0) : r;
}

std::uint16_t wNDX_Suivant(std::uint16_t numero, int k, bool previous, std::uint32_t* rec,
                           bool shared) {
  NDX_Descripteur* d = nullptr;
  if (std::uint16_t r = PretACle(numero, k, shared, &d)) return r;
  Arbre a = Cle(d, k, nullptr);
  NDX_Page p;
  if (std::uint16_t r = Lit(a, a.ch[0].dwPage, 0, &p)) return r;
  NDX_Chemin garde[NDX_MAX_NIVEAUX];
  std::memcpy(garde, a.ch, sizeof garde);
  // The current entry, to find it again from the root when the path above
  // the leaf has changed since the move.
  std::uint8_t sk[NDX_LG_CLE_MAX + 1];
  std::uint32_t cur = 0;
  bool surEntree = a.ch[0].wPos >= 1 && a.ch[0].wPos <= p.wNb;
  if (surEntree) {
    std::memcpy(sk, Entree(p, a, a.ch[0].wPos), std::size_t(a.L + 1));
    cur = Pointeur(p, a, a.ch[0].wPos);
  }
  std::uint16_t r = Pas(a, previous, &p);
  if (r == PERIME && surEntree) {
    r = TrouveEntree(a, sk, cur, &p);
    if (r == 2) r = wNDX_Abime(a.ch[0].dwPage);
    if (r == 0) r = Pas(a, previous, &p);
  }
  if (r == PERIME) r = wNDX_Abime(a.ch[0].dwPage);
  if (r == 0 && p.wNb == 0) r = previous ? 12 : 11;
  if (r) {
    std::memcpy(a.ch, garde, sizeof garde);
    return r;
  }
  return Enreg(a, p, rec, 0);
}

std::uint16_t wNDX_Saute(std::uint16_t numero, int k, bool previous, std::uint32_t count, std::uint32_t* rec) {
  NDX_Descripteur* d = nullptr;
  if (std::uint16_t r = PretACle(numero, k, false, &d)) return r;
  Arbre a = Cle(d, k, nullptr);
  NDX_Page p;
  if (std::uint16_t r = Lit(a, a.ch[0].dwPage, 0, &p)) return r;
  NDX_Chemin garde[NDX_MAX_NIVEAUX];
  std::memcpy(garde, a.ch, sizeof garde);
  auto echec = [&](std::uint16_t r) {
    std::memcpy(a.ch, garde, sizeof garde);
    return r;
  };
  const int sens = previous ? -1 : 1;
  for (NDX_Chemin& f = a.ch[0];;) {
    if (f.wPos < 1 || f.wPos > p.wNb) return echec(wNDX_Abime(f.dwPage));
    // The entries left in the leaf.
    std::uint32_t room = previous ? f.wPos - 1u : std::uint32_t(p.wNb - f.wPos);
    if (count <= room) {
      f.wPos = static_cast<std::uint16_t>(previous ? f.wPos - count : f.wPos + count);
      return Enreg(a, p, rec, 0);
    }
    count -= room;
    f.wPos = previous ? 1 : p.wNb;
    // The next leaves of the same parent, by their sizes alone: each is
    // only seen, and read when the move stops in it.
    if (a.prof > 1) {
      NDX_Page up;
      if (std::uint16_t r = Lit(a, a.ch[1].dwPage, 1, &up)) return echec(r);
      int pos = a.ch[1].wPos;
      if (pos < 1 || pos > up.wNb) return echec(wNDX_Abime(up.dwPropre));
      bool passed = false;
      for (int next = pos + sens; next >= 1 && next <= up.wNb; next += sens) {
        NDX_Page tampon;
        const NDX_Page* child = nullptr;
        if (std::uint16_t r = Enfant(a, up, next, 0, &tampon, &child)) return echec(r);
        if (child->wNb == 0) return echec(wNDX_Abime(child->dwPropre));
        a.ch[1].wPos = static_cast<std::uint16_t>(next);
        passed = true;
        if (count <= child->wNb) {
          std::memcpy(&p, child, NDX_TAILLE_PAGE);
          f = NDX_Chemin{p.dwPropre, static_cast<std::uint16_t>(previous ? p.wNb - count + 1 : count)};
          return Enreg(a, p, rec, 0);
        }
        count -= child->wNb;
      }
      // The parent passed to its end: the move goes on from its last leaf.
      if (passed) {
        if (std::uint16_t r = LitEnfant(a, &up, a.ch[1].wPos, 0)) return echec(r);
        p = up;
        f = NDX_Chemin{p.dwPropre, static_cast<std::uint16_t>(previous ? 1 : p.wNb)};
      }
    }
    // One step into the neighbour leaf.
    std::uint16_t r = Pas(a, previous, &p);
    if (r == PERIME) r = wNDX_Abime(f.dwPage);
    if (r) return echec(r);
    --count;
  }
}

bool bNDX_DerniereDeSaPage(std::uint16_t numero, int k, const std::uint8_t* value, std::uint32_t rec) {
  NDX_Descripteur* d = Desc(numero);
  if (!d || wNDX_Acheve(d)) return false;
  NDX_Chemin chemin[NDX_MAX_NIVEAUX];
  Arbre a = Cle(d, k, chemin);
  std::uint8_t sk[NDX_TAILLE_PAGE];
  CleStockee(a, value, rec, sk);
  NDX_Page leaf;
  return TrouveEntree(a, sk, rec, &leaf) == 0 && a.ch[0].wPos == leaf.wNb;
}

char cNDX_Repositionne(std::uint16_t numero, int k, const std::uint8_t* value, std::uint32_t rec,
                       bool last) {
  NDX_Descripteur* d = Desc(numero);
  if (!d || wNDX_Acheve(d)) return 'N';
  Arbre a = Cle(d, k, nullptr);
  std::uint8_t sk[NDX_TAILLE_PAGE];
  CleStockee(a, value, rec, sk);
  NDX_Page p;
  std::uint16_t r = Descend(a, sk, a.L + 1, &p);
  // The follower is the first entry of the next page: the position goes
  // back to the entry before the removed one, when there is one.
  if ((r == 0 || r == 3) && last && Pas(a, true, &p) == 0) return 'P';
  if (r == 0 || r == 3) return 'S';
  if (r == 11) {
    a.ch[0].wPos = p.wNb;
    return 'P';
  }
  return 'N';
}

std::uint16_t wNDX_CleCourante(std::uint16_t numero, int k, std::uint8_t* out) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (std::uint16_t r = wNDX_Acheve(d)) return r;
  Arbre a = Cle(d, k, nullptr);
  NDX_Page p;
  if (std::uint16_t r = Lit(a, a.ch[0].dwPage, 0, &p)) return r;
  if (a.ch[0].wPos < 1 || a.ch[0].wPos > p.wNb) return 3;
  std::memcpy(out, Entree(p, a, a.ch[0].wPos), std::size_t(a.L + 1));
  return 0;
}

// Frees the pages of the tree rooted at `root` (keys of length L), keeping
// the root rewritten empty when asked.
static std::uint16_t VideArbre(NDX_Descripteur* d, std::uint32_t root, int L, bool keepRoot) {
  std::uint32_t pile[NDX_MAX_NIVEAUX * 256];
  std::uint32_t pas = 0;
  int sp = 0, E = L + 5;
  pile[sp++] = root;
  while (sp) {
    std::uint32_t off = pile[--sp];
    NDX_Page pg;
    if (std::uint16_t r = LitPage(d, off, &pg)) return r;
    if (++pas > NbPages(d->stEntete) || pg.dwPropre != off || pg.wNb * E > int(NDX_ZONE_ENTREES))
      return wNDX_Abime(off);
    if (pg.dwNiveau > 0 && pg.dwNiveau != PAGE_LIBRE)
      for (int i = 0; i < pg.wNb && sp < int(sizeof pile / 4); ++i)
        pile[sp++] = Lu32(pg.ab + i * E + L + 1);
    if (off == root && keepRoot) {
      NDX_Page vide{};
      vide.dwPropre = off;
      if (Ecrit(d, vide)) return 6;
    } else if (std::uint16_t r = LiberePage(d, off)) {
      return r;
    }
  }
  return 0;
}

std::uint16_t wNDX_EchangeRacines(std::uint16_t numero, const char* text) {
  NDX_Descripteur* d = Desc(numero);
  if (!d) return 14;
  if (std::uint16_t r = wNDX_Acheve(d)) return r;
  NDX_Entete& h = d->stEntete;
  const NDX_Entete ancien = h;
  bool cible[NDX_MAX_CLES] = {}, partie[NDX_MAX_CLES] = {};
  const char* p = text ? text : "";
  while (*p) {
    long v[3] = {0, 0, 0};
    int n = 0;
    while (n < 3) {
      char* fin = nullptr;
      v[n++] = std::strtol(p, &fin, 10);
      p = fin;
      if (*p != ',') break;
      ++p;
    }
    if (*p == '/') ++p;
    else if (*p || n < 2) return 16;
    int a = int(v[0]), b = int(v[1]);
    bool avecLg = n == 3;
    std::int16_t lg = static_cast<std::int16_t>(v[2]);
    if (a == -1) {
      if (!avecLg || b < 1 || b > NDX_MAX_CLES) {
        QFF_TRACE(20, "keynum=%d", {win::FmtArg(b)});
        return 16;
      }
      std::uint32_t off = 0;
      if (std::uint16_t r = AllouePage(d, &off)) return r;
      NDX_Page racine{};
      racine.dwPropre = off;
      if (Ecrit(d, racine)) return 6;
      h.adwRacine[b - 1] = off;
      h.awProfondeur[b - 1] = 1;
      h.anLgCle[b - 1] = lg;
      cible[b - 1] = true;
      continue;
    }
    if (a < 1 || a > NDX_MAX_CLES || (b != -1 && (b < 1 || b > NDX_MAX_CLES))) return 16;
    std::uint32_t root = ancien.adwRacine[a - 1];
    int L = std::abs(ancien.anLgCle[a - 1]);
    if (b == -1) {
      if (std::uint16_t r = VideArbre(d, root, L, false)) return r;
      partie[a - 1] = true;
      continue;
    }
    if (a != b) partie[a - 1] = true;
    cible[b - 1] = true;
    h.adwRacine[b - 1] = root;
    h.awProfondeur[b - 1] = ancien.awProfondeur[a - 1];
    h.anLgCle[b - 1] = ancien.anLgCle[a - 1];
    if (a == b || avecLg) {
      if (std::uint16_t r = VideArbre(d, root, L, true)) return r;
      h.awProfondeur[b - 1] = 1;
      if (avecLg) h.anLgCle[b - 1] = lg;
    }
  }
  // A key that moved or was dropped leaves its place empty unless an item
  // filled it.
  for (int k = 0; k < NDX_MAX_CLES; ++k)
    if (partie[k] && !cible[k]) {
      h.adwRacine[k] = 0;
      h.awProfondeur[k] = 0;
      h.anLgCle[k] = 0;
    }
  std::uint16_t count = 0;
  for (int k = 0; k < NDX_MAX_CLES; ++k)
    if (h.anLgCle[k]) ++count;
  h.wNbCles = count;
  Modifie(d);
  return bCAC_EcritEntete(d) ? 0 : 6;
}

}  // namespace kv::qf
