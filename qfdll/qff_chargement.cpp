// The bulk load of an index's trees: entries kept per key, sorted, merged
// from their runs and written as whole pages, level by level.
#include "qfdll/qff_chargement.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <vector>

#include "qfdll/qff_es.h"
#include "qfdll/qff_fichier.h"
#include "qfdll/qff_index.h"
#include "win/profile.h"

namespace kv::qf {

namespace {

constexpr std::size_t BUDGET_DEFAUT_KIO = 65536;
constexpr std::size_t BUDGET_MIN_KIO = 64;
constexpr std::size_t LECTURE_SUITE = 64 * 1024;  // bytes read from a run at a time

// A key's entries sorted and written to a temporary file.
struct Suite {
  std::FILE* f = nullptr;
  std::size_t n = 0;
  ~Suite() {
    if (f) std::fclose(f);
  }
};

struct Cle {
  char cEtat = 0;  // 0 not decided yet, 'C' loaded, 'D' into its tree
  int E = 0;       // entry size
  std::vector<std::uint8_t> entrees;  // in the order they came
  std::vector<std::unique_ptr<Suite>> suites;
};

}  // namespace

struct NDX_Charge {
  const NDX_Descripteur* d = nullptr;
  std::uint16_t wEchec = 0;
  std::size_t budget = 0;   // bytes
  std::size_t octets = 0;   // entries held in memory
  std::size_t enreg = 0;    // records of the data file at its open
  bool bAttente = false;    // some key holds entries
  Cle cles[NDX_MAX_CLES];
};

namespace {

std::vector<std::unique_ptr<NDX_Charge>> gCharges;

NDX_Charge* Trouve(const NDX_Descripteur* d) {
  for (auto& c : gCharges)
    if (c->d == d) return c.get();
  return nullptr;
}

// An entry as it is sorted: the first 12 bytes of its stored key as
// big-endian words (bytewise order is their order), then its rank with the
// later entries first, as an insertion goes before the entries equal to it.
struct Tri {
  std::uint64_t a;
  std::uint32_t b;
  std::uint32_t rang;  // ~ the entry's place in arrival order
  std::uint32_t Place() const { return ~rang; }
};
constexpr std::size_t TETE = 12;

std::uint64_t Mot8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
std::uint32_t Mot4(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

// Digit j (16 bits) of a head, the most significant first.
std::uint32_t Chiffre(const Tri& t, int j) {
  return j < 4 ? std::uint32_t(t.a >> (48 - 16 * j)) & 0xFFFF : (t.b >> (16 - 16 * (j - 4))) & 0xFFFF;
}

// The order of a key's entries in memory: a stable radix sort of the heads
// on 16-bit digits from the least significant, from the entries in reverse
// arrival order (digits equal in every entry are skipped); entries of
// longer keys whose heads are equal are then ordered by the rest of their
// bytes, in place.
std::vector<Tri> Trie(const Cle& c, int L1) {
  const std::uint8_t* base = c.entrees.data();
  const std::size_t n = c.entrees.size() / std::size_t(c.E), E = std::size_t(c.E);
  std::vector<Tri> t(n);
  std::uint8_t tete[TETE];
  const std::size_t debut = std::min(TETE, std::size_t(L1));
  for (std::size_t i = 0; i < n; ++i) {
    std::memset(tete, 0, sizeof tete);
    std::memcpy(tete, base + i * E, debut);
    t[n - 1 - i] = Tri{Mot8(tete), Mot4(tete + 8), ~static_cast<std::uint32_t>(i)};
  }
  if (n < 2) return t;
  const int chiffres = int(debut + 1) / 2;
  std::vector<std::uint32_t> comptes(std::size_t(chiffres) << 16);
  for (const Tri& x : t)
    for (int j = 0; j < chiffres; ++j) ++comptes[(std::size_t(j) << 16) + Chiffre(x, j)];
  std::vector<Tri> autre(n);
  for (int j = chiffres - 1; j >= 0; --j) {
    std::uint32_t* cpt = comptes.data() + (std::size_t(j) << 16);
    if (cpt[Chiffre(t[0], j)] == n) continue;
    std::uint32_t somme = 0;
    for (std::size_t v = 0; v < 65536; ++v) {
      std::uint32_t k = cpt[v];
      cpt[v] = somme;
      somme += k;
    }
    for (const Tri& x : t) autre[cpt[Chiffre(x, j)]++] = x;
    t.swap(autre);
  }
  if (std::size_t(L1) > TETE) {
    const std::size_t reste = std::size_t(L1) - TETE;
    auto ordre = [base, E, reste](const Tri& x, const Tri& y) {
      if (int v = std::memcmp(base + x.Place() * E + TETE, base + y.Place() * E + TETE, reste)) return v < 0;
      return x.rang < y.rang;
    };
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && t[j].a == t[i].a && t[j].b == t[i].b) ++j;
      if (j - i > 1) std::sort(t.begin() + std::ptrdiff_t(i), t.begin() + std::ptrdiff_t(j), ordre);
      i = j;
    }
  }
  return t;
}

int LongueurStockee(const NDX_Descripteur* d, int k) { return std::abs(d->stEntete.anLgCle[k]) + 1; }

// Writes the largest key's entries held in memory as a sorted run.
std::uint16_t Deverse(NDX_Charge* c) {
  int k = 0;
  for (int j = 1; j < NDX_MAX_CLES; ++j)
    if (c->cles[j].entrees.size() > c->cles[k].entrees.size()) k = j;
  Cle& cle = c->cles[k];
  if (cle.entrees.empty()) return 0;
  auto s = std::make_unique<Suite>();
  s->f = std::tmpfile();
  if (!s->f) return 6;
  std::vector<Tri> ordre = Trie(cle, LongueurStockee(c->d, k));
  std::vector<std::uint8_t> bloc;
  bloc.reserve(LECTURE_SUITE + std::size_t(cle.E));
  for (std::size_t j = 0; j < ordre.size(); ++j) {
    const std::uint8_t* e = cle.entrees.data() + std::size_t(ordre[j].Place()) * cle.E;
    bloc.insert(bloc.end(), e, e + cle.E);
    if (bloc.size() >= LECTURE_SUITE || j + 1 == ordre.size()) {
      if (std::fwrite(bloc.data(), 1, bloc.size(), s->f) != bloc.size()) return 6;
      bloc.clear();
    }
  }
  if (std::fflush(s->f) != 0) return 6;
  s->n = ordre.size();
  c->octets -= cle.entrees.size();
  std::vector<std::uint8_t>().swap(cle.entrees);
  cle.suites.push_back(std::move(s));
  return 0;
}

void Modifie(NDX_Descripteur* d) {
  ++d->stEntete.wModifications;
  d->bModifie = 1;
}

// Writes the entries of one tree as they come in order: the current page of
// each level fills up; a full page goes to a new block at the end of the
// file and its greatest key with its offset to the level above. The top
// page takes the place of the empty root.
struct Arbre {
  NDX_Descripteur* d = nullptr;
  int k = 0, L1 = 0, E = 0, C = 0;  // key, stored key length, entry size, entries per page
  int niveaux = 0;
  NDX_Page pages[NDX_MAX_NIVEAUX];
  std::uint16_t r = 0;

  std::uint16_t Ecrit(NDX_Page& p, std::uint32_t off) {
    p.dwPropre = off;
    if (nCAC_EcritPage(d, off, &p) < 0) return 6;
    es::vVue(&d->stCarte, off, true);  // sound as written
    return 0;
  }

  void Pousse(int lev) {
    NDX_Entete& h = d->stEntete;
    if (h.dwFin > NDX_FIN_MAX) {
      r = 5;
      return;
    }
    std::uint32_t off = h.dwFin;
    h.dwFin += NDX_TAILLE_PAGE;
    Modifie(d);
    NDX_Page& p = pages[lev];
    if ((r = Ecrit(p, off))) return;
    std::uint8_t haut[NDX_LG_CLE_MAX + 5];
    std::memcpy(haut, p.ab + std::size_t(p.wNb - 1) * E, std::size_t(L1));
    std::memcpy(haut + L1, &off, 4);
    p.wNb = 0;
    Ajoute(lev + 1, haut);
  }

  void Ajoute(int lev, const std::uint8_t* e) {
    if (r) return;
    if (lev >= NDX_MAX_NIVEAUX) {
      r = 9;  // as a split of the deepest level
      return;
    }
    if (lev >= niveaux) {
      niveaux = lev + 1;
      pages[lev] = NDX_Page{};
      pages[lev].dwNiveau = static_cast<std::uint32_t>(lev);
    }
    if (pages[lev].wNb == C) Pousse(lev);
    if (r) return;
    NDX_Page& p = pages[lev];
    std::memcpy(p.ab + std::size_t(p.wNb) * E, e, std::size_t(E));
    ++p.wNb;
  }

  std::uint16_t Fin() {
    if (r || niveaux == 0) return r;
    for (int lev = 0; lev < niveaux - 1 && !r; ++lev) Pousse(lev);
    if (r) return r;
    NDX_Entete& h = d->stEntete;
    if ((r = Ecrit(pages[niveaux - 1], h.adwRacine[k]))) return r;
    h.awProfondeur[k] = static_cast<std::uint16_t>(niveaux);
    Modifie(d);
    return 0;
  }
};

// Reads a run back in order.
struct Lecteur {
  std::FILE* f;
  std::size_t reste;  // entries not yet read from the file
  int E;
  std::vector<std::uint8_t> bloc;
  std::size_t pos = 0;
  // The next block of the run; false at its end or on a read failure.
  bool Bloc() {
    if (!reste) return false;
    std::size_t n = std::min(reste, LECTURE_SUITE / std::size_t(E));
    bloc.resize(n * std::size_t(E));
    pos = 0;
    if (std::fread(bloc.data(), 1, bloc.size(), f) != bloc.size()) return false;
    reste -= n;
    return true;
  }
  bool Suivante() {
    pos += std::size_t(E);
    return pos < bloc.size() || Bloc();
  }
  const std::uint8_t* Entree() const { return bloc.data() + pos; }
};

// Builds key k's tree from its runs and its entries in memory (in `ordre`).
std::uint16_t Construit(NDX_Charge* c, NDX_Descripteur* d, int k, const std::vector<Tri>& ordre) {
  Cle& cle = c->cles[k];
  int L1 = LongueurStockee(d, k);
  Arbre a;
  a.d = d;
  a.k = k;
  a.L1 = L1;
  a.E = cle.E;
  a.C = int(NDX_ZONE_ENTREES) / cle.E;
  const std::uint8_t* base = cle.entrees.data();
  if (cle.suites.empty()) {
    // The entries are gathered out of their order: the next ones are
    // fetched ahead.
    constexpr std::size_t AVANCE = 16;
    for (std::size_t i = 0; i < ordre.size(); ++i) {
      if (i + AVANCE < ordre.size()) __builtin_prefetch(base + std::size_t(ordre[i + AVANCE].Place()) * cle.E);
      a.Ajoute(0, base + std::size_t(ordre[i].Place()) * cle.E);
    }
    return a.Fin();
  }
  // The sources in the order their entries came: the runs, then memory.
  std::vector<Lecteur> lecteurs;
  for (auto& s : cle.suites) {
    if (std::fseek(s->f, 0, SEEK_SET) != 0) return 16;
    lecteurs.push_back(Lecteur{s->f, s->n, cle.E, {}, 0});
    if (!lecteurs.back().Bloc()) return 16;
  }
  std::size_t memoire = 0;
  const int S = static_cast<int>(lecteurs.size());
  auto tete = [&](int s) {
    return s < S ? lecteurs[std::size_t(s)].Entree() : base + std::size_t(ordre[memoire].Place()) * cle.E;
  };
  // Equal stored keys come from the later source first.
  auto apres = [&](int x, int y) {
    int v = std::memcmp(tete(x), tete(y), std::size_t(L1));
    return v > 0 || (v == 0 && x < y);
  };
  std::priority_queue<int, std::vector<int>, decltype(apres)> tas(apres);
  for (int s = 0; s < S; ++s) tas.push(s);
  if (!ordre.empty()) tas.push(S);
  while (!tas.empty() && !a.r) {
    int s = tas.top();
    tas.pop();
    a.Ajoute(0, tete(s));
    bool encore = s < S ? lecteurs[std::size_t(s)].Suivante() : ++memoire < ordre.size();
    if (s < S && !encore && lecteurs[std::size_t(s)].reste) return 16;  // the run cut short
    if (encore) tas.push(s);
  }
  return a.Fin();
}

}  // namespace

NDX_Charge* pNDX_Charge(NDX_Descripteur* d) {
  const QFF_ContexteFichier* f = pQFF_Contexte(d->wNumero - 1);
  if (!f || f->wType != 3 || Bascules().bTransaction) return nullptr;
  if (NDX_Charge* c = Trouve(d)) return c;
  auto c = std::make_unique<NDX_Charge>();
  c->d = d;
  std::size_t kio = win::GetProfileInt("KORVAN", "QFMEMTRI", int(BUDGET_DEFAUT_KIO));
  if (kio == 0) kio = BUDGET_DEFAUT_KIO;
  c->budget = std::max(kio, BUDGET_MIN_KIO) * 1024;
  c->enreg = f->lNbEnreg > 0 ? std::size_t(f->lNbEnreg) : 0;
  gCharges.push_back(std::move(c));
  return gCharges.back().get();
}

bool bNDX_EnCharge(NDX_Charge* c, NDX_Descripteur* d, int k) {
  Cle& cle = c->cles[k];
  if (cle.cEtat == 0) {
    // Only an empty tree: the load's tree takes its root's place.
    NDX_Page racine;
    const NDX_Entete& h = d->stEntete;
    bool vide = !c->wEchec && h.awProfondeur[k] == 1 &&
                nCAC_LitPage(d, h.adwRacine[k], &racine) == int(NDX_TAILLE_PAGE) &&
                racine.dwPropre == h.adwRacine[k] && racine.dwNiveau == 0 && racine.wNb == 0;
    cle.cEtat = vide ? 'C' : 'D';
    cle.E = LongueurStockee(d, k) + 4;
  }
  return cle.cEtat == 'C';
}

void vNDX_Charge(NDX_Charge* c, int k, const std::uint8_t* entry) {
  Cle& cle = c->cles[k];
  // Room for every record of the file at once, within the budget.
  if (cle.entrees.capacity() == 0) cle.entrees.reserve(std::min(c->budget, c->enreg * std::size_t(cle.E)));
  cle.entrees.insert(cle.entrees.end(), entry, entry + cle.E);
  c->octets += std::size_t(cle.E);
  c->bAttente = true;
}

void vNDX_RetireDernier(NDX_Charge* c, int k) {
  Cle& cle = c->cles[k];
  cle.entrees.resize(cle.entrees.size() - std::size_t(cle.E));
  c->octets -= std::size_t(cle.E);
}

std::uint16_t wNDX_Limite(NDX_Charge* c) {
  while (!c->wEchec && c->octets > c->budget) c->wEchec = Deverse(c);
  return c->wEchec;
}

std::uint16_t wNDX_Acheve(NDX_Descripteur* d) {
  if (gCharges.empty()) return 0;
  NDX_Charge* c = Trouve(d);
  if (!c || !c->bAttente) return c ? c->wEchec : 0;
  c->bAttente = false;
  for (int k = 0; k < NDX_MAX_CLES && !c->wEchec; ++k) {
    Cle& cle = c->cles[k];
    if (cle.cEtat != 'C') continue;
    c->wEchec = Construit(c, d, k, Trie(cle, LongueurStockee(d, k)));
    c->octets -= cle.entrees.size();
    cle = Cle{};
    cle.cEtat = 'D';
  }
  return c->wEchec;
}

void vNDX_Abandonne(const NDX_Descripteur* d) {
  std::erase_if(gCharges, [d](const std::unique_ptr<NDX_Charge>& c) { return c->d == d; });
}

}  // namespace kv::qf
