// Key search, browsing, filters, kept and saved positions.
#include "qfdll/qff_recherche.h"

#include <cstdlib>
#include <cstring>

#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_index.h"
#include "win/memory.h"

namespace kv::qf {

namespace {

constexpr std::uint16_t POS_MAX = 2048;

// What a kept or saved position holds (it never leaves the engine).
struct POS_Bloc {
  char szTexte[11];                          // caller's text, at most 10 characters
  std::int32_t lEnregCourant;                // current record
  char szNomGarde[11];                       // WSIPMEMC name
  std::uint16_t wValeurGardee;               // WSIPMEMC value
  std::uint16_t awRecherche[NDX_MAX_CLES];   // keys searched
  std::uint16_t wCleRecherche;               // key of the last search
  std::uint8_t abValeurRecherche[100];       // its value
  QFF_Parcours stParcours;                   // browse state
  NDX_Chemin aChemins[NDX_MAX_CLES][NDX_MAX_NIVEAUX];  // paths of all keys
  std::uint8_t abDernierDeplace[104];        // key number and stored key of the last move
};

struct POS_Entree {
  char szNom[9];      // name, at most 8 characters
  win::HGLOBAL hBloc; // position block, 0 = entry free
};

struct REC_Etat {
  win::HGLOBAL hTable;     // saved positions: entry 0 mirrors the one saved last
  std::uint16_t wEntrees;  // entries 1..wEntrees
};

void Fin();
win::PerClient<REC_Etat> gRec(KvSegment());
QFF_Module gModule(nullptr, nullptr, Fin);

template <class T>
struct Verrou {
  win::HGLOBAL h;
  T* p;
  explicit Verrou(win::HGLOBAL hb) : h(hb), p(hb ? static_cast<T*>(win::GlobalLock(hb)) : nullptr) {}
  ~Verrou() {
    if (p) win::GlobalUnlock(h);
  }
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;
};

void Fin() {
  if (!gRec->hTable) return;
  {
    Verrou<POS_Entree> t(gRec->hTable);
    for (int i = 1; t.p && i <= gRec->wEntrees; ++i)
      if (t.p[i].hBloc) win::GlobalFree(t.p[i].hBloc);
  }
  win::GlobalFree(gRec->hTable);
  gRec->hTable = 0;
  gRec->wEntrees = 0;
}

std::uint16_t Numero(const QFF_ContexteFichier* f) { return static_cast<std::uint16_t>(nQFF_Slot(f) + 1); }
int Lg(const QFF_ContexteFichier* f, int k) { return std::abs(f->anLgCles[k]); }

std::uint16_t LgComparee(const QFF_ContexteFichier* f, int k, const std::uint8_t* v) {
  int L = Lg(f, k);
  if (f->anLgCles[k] < 0) return static_cast<std::uint16_t>(L);
  return static_cast<std::uint16_t>(strnlen(reinterpret_cast<const char*>(v), std::size_t(L)));
}

// A caller's key value for key k as the index stores it: a text key's value
// ends at its terminator (at most the key's length) and is padded with
// blanks as the key buffers are; a binary key's is its whole length.
void CleDeLAppelant(const QFF_ContexteFichier* f, int k, const std::uint8_t* v, std::uint8_t* out) {
  std::size_t L = std::size_t(Lg(f, k)), n = LgComparee(f, k, v);
  std::memcpy(out, v, n);
  std::memset(out + n, ' ', L - n);
}

QFF_ContexteFichier* Indexe(int slot, std::uint16_t* r) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  *r = !f ? 14 : (f->wType == 0 || !f->bIndexOuvert) ? 32 : 0;
  return *r ? nullptr : f;
}

// The same, for an operation on key `key` (1-based): 7 when there is none.
QFF_ContexteFichier* IndexeCle(int slot, std::uint16_t key, std::uint16_t* r) {
  QFF_ContexteFichier* f = Indexe(slot, r);
  if (f && (key < 1 || key > f->wNbCles)) *r = 7;
  return *r ? nullptr : f;
}

NDX_Descripteur* Desc(const QFF_ContexteFichier* f) { return pCAC_Descripteur(Numero(f)); }

// The position stands on key k's current entry: noted in the browse state
// and as the index's last move.
void Pose(QFF_ContexteFichier* f, int k, std::uint32_t rec) {
  f->stParcours.lEnreg = std::int32_t(rec);
  f->stParcours.cEtat = ' ';
  f->stParcours.wCle = static_cast<std::uint16_t>(k + 1);
  NDX_Descripteur* d = Desc(f);
  for (int i = 0; i < NDX_MAX_NIVEAUX; ++i) f->stParcours.adwPages[i] = d->aChemins[k][i].dwPage;
  d->abDernierDeplace[0] = static_cast<std::uint8_t>(k + 1);
  if (wNDX_CleCourante(Numero(f), k, d->abDernierDeplace + 1)) d->abDernierDeplace[0] = 0;
}

// Finds the entry (stored value, record) of key k again; 0 on it, 11 gone
// (the position then stands on what follows it).
std::uint16_t Retrouve(QFF_ContexteFichier* f, int k, const std::uint8_t* stored, std::uint32_t rec) {
  std::uint16_t num = Numero(f);
  int L = Lg(f, k);
  std::uint32_t r = 0;
  std::uint16_t e = wNDX_Cherche(num, k, stored, static_cast<std::uint16_t>(L), &r, bQFF_Partage(f));
  std::uint8_t cur[NDX_TAILLE_PAGE];
  while (e == 0) {
    if (r == rec) return 0;
    if (wNDX_Suivant(num, k, false, &r, false) || wNDX_CleCourante(num, k, cur)) return 11;
    if (std::memcmp(cur, stored, std::size_t(L)) != 0) return 11;
  }
  return 11;
}

// In shared use another program may have moved entries since the last
// move: the current entry is found again first; gone, the position already
// stands on the one after it.
std::uint16_t Actualise(QFF_ContexteFichier* f, int k) {
  QFF_Parcours& p = f->stParcours;
  NDX_Descripteur* d = Desc(f);
  if (!bQFF_Partage(f) || p.cEtat != ' ' || p.wCle != k + 1 || d->abDernierDeplace[0] != k + 1) return 0;
  std::uint8_t stored[104];
  std::memcpy(stored, d->abDernierDeplace + 1, sizeof stored - 1);
  std::uint16_t e = Retrouve(f, k, stored, std::uint32_t(p.lEnreg));
  if (e == 0) return 0;
  std::uint32_t r = 0;
  std::uint16_t s = wNDX_Cherche(Numero(f), k, stored, static_cast<std::uint16_t>(Lg(f, k)), &r, false);
  if (s == 0 || s == 3) {
    p.cEtat = 'S';
  } else if (s == 11 && !wNDX_Premier(Numero(f), k, true, &r, false)) {
    p.cEtat = 'P';
  } else {
    p.cEtat = 'N';
  }
  return 0;
}

REC_Filtre* Filtre(Verrou<REC_Filtre>& v, int k) {
  return v.p && v.p->bActif && v.p->wCle == k + 1 ? v.p : nullptr;
}

// The current entry of key k against the filter: 11 outside it.
std::uint16_t DansFiltre(QFF_ContexteFichier* f, int k) {
  Verrou<REC_Filtre> v(f->hFiltre);
  REC_Filtre* fl = Filtre(v, k);
  if (!fl) return 0;
  std::uint8_t cur[NDX_TAILLE_PAGE];
  if (wNDX_CleCourante(Numero(f), k, cur)) return 11;
  std::size_t L = std::size_t(Lg(f, k));
  return std::memcmp(cur, fl->abBas, L) < 0 || std::memcmp(cur, fl->abHaut, L) >= 0 ? 11 : 0;
}

// 17 when key `key` is the one last searched on and its current entry no
// longer begins with the value searched, else 0.
std::uint16_t HorsRecherche(QFF_ContexteFichier* f, std::uint16_t key) {
  if (f->wCleRecherche != key) return 0;
  int k = key - 1;
  std::uint8_t cur[NDX_TAILLE_PAGE];
  std::uint16_t lg = LgComparee(f, k, f->abValeurRecherche);
  return !wNDX_CleCourante(Numero(f), k, cur) && std::memcmp(cur, f->abValeurRecherche, lg) != 0 ? 17 : 0;
}

// Reads the record of a move on key k (the lock mode as given). An entry
// whose record is deleted or lies past the end of the data file is a
// damaged index, not a result.
std::uint16_t LitApres(QFF_ContexteFichier* f, int k, std::uint32_t rec, std::int16_t lockMode) {
  std::int16_t del = 0, live = 0;
  std::uint16_t r = wQFF_Lit(nQFF_Slot(f), std::int32_t(rec), lockMode, &del, &live);
  if ((r == 0 && !live) || r == 11) {
    const NDX_Descripteur* d = Desc(f);
    std::string hex = sQFF_CleHexa(d->abDernierDeplace + 1, std::size_t(Lg(f, k) + 1));
    QFF_TRACE(21, "keynum=%d recno=%ld key=[%s]", {win::FmtArg(k + 1), win::FmtArg(rec), win::FmtArg(hex)});
    return NDX_ABIME;
  }
  return r;
}

// First or last of key k, within the filter.
std::uint16_t Extremite(QFF_ContexteFichier* f, int k, bool last, std::uint32_t* rec) {
  std::uint16_t num = Numero(f);
  Verrou<REC_Filtre> v(f->hFiltre);
  REC_Filtre* fl = Filtre(v, k);
  std::uint16_t L = static_cast<std::uint16_t>(Lg(f, k));
  if (!fl) return wNDX_Premier(num, k, last, rec, bQFF_Partage(f));
  if (!last) {
    std::uint16_t r = wNDX_Cherche(num, k, fl->abBas, L, rec, bQFF_Partage(f));
    return r == 3 ? 0 : r;
  }
  std::uint16_t r = wNDX_Cherche(num, k, fl->abHaut, L, rec, bQFF_Partage(f));
  if (r == 0 || r == 3) return wNDX_Suivant(num, k, true, rec, false);
  if (r == 11) return wNDX_Premier(num, k, true, rec, false);
  return r;
}

// The position fields that a file context and a kept position share, and
// the index paths and last move beside them, copied one way or the other.
template <class Vers, class De, class DescVers, class DescDe>
void CopiePosition(Vers& to, const De& from, DescVers& dto, const DescDe& dfrom) {
  to.lEnregCourant = from.lEnregCourant;
  std::memcpy(to.szNomGarde, from.szNomGarde, sizeof to.szNomGarde);
  to.wValeurGardee = from.wValeurGardee;
  std::memcpy(to.awRecherche, from.awRecherche, sizeof to.awRecherche);
  to.wCleRecherche = from.wCleRecherche;
  std::memcpy(to.abValeurRecherche, from.abValeurRecherche, sizeof to.abValeurRecherche);
  to.stParcours = from.stParcours;
  std::memcpy(dto.aChemins, dfrom.aChemins, sizeof dto.aChemins);
  std::memcpy(dto.abDernierDeplace, dfrom.abDernierDeplace, sizeof dto.abDernierDeplace);
}

void Garde(const QFF_ContexteFichier* f, POS_Bloc* b, const char* text) {
  std::memset(b, 0, sizeof *b);
  if (text) std::strncpy(b->szTexte, text, 10);
  CopiePosition(*b, *f, *b, *Desc(f));
}

// Puts a kept position back and finds its entry again (11 when gone).
std::uint16_t Remet(QFF_ContexteFichier* f, const POS_Bloc* b, std::int32_t* rec) {
  CopiePosition(*f, *b, *Desc(f), *b);
  int k = b->stParcours.wCle - 1;
  if (k < 0 || k >= f->wNbCles || b->abDernierDeplace[0] != k + 1) return 11;
  if (Retrouve(f, k, b->abDernierDeplace + 1, std::uint32_t(b->stParcours.lEnreg))) return 11;
  Pose(f, k, std::uint32_t(b->stParcours.lEnreg));
  f->stParcours.cEtat = b->stParcours.cEtat;
  if (rec) *rec = b->stParcours.lEnreg;
  return 0;
}

void Libere(POS_Entree* t, int i) {
  if (t[i].hBloc && t[0].hBloc == t[i].hBloc) t[0] = POS_Entree{};
  if (t[i].hBloc) win::GlobalFree(t[i].hBloc);
  t[i] = POS_Entree{};
}

}  // namespace

std::uint16_t wREC_Cherche(int slot, const std::uint8_t* value, std::uint16_t key, std::int32_t* rec,
                           std::int16_t lockMode, std::int16_t read) {
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = IndexeCle(slot, key, &r);
  if (!f) return r;
  int k = key - 1;
  std::uint16_t num = Numero(f);
  bool test = *rec == -1;
  std::uint16_t lg = LgComparee(f, k, value);
  if (!test) {
    *rec = 0;
    f->awRecherche[k] = 1;
    f->wCleRecherche = key;
    std::memset(f->abValeurRecherche, 0, sizeof f->abValeurRecherche);
    std::memcpy(f->abValeurRecherche, value, std::min<std::size_t>(lg, 100));
  }
  NDX_Descripteur* d = Desc(f);
  NDX_Chemin garde[NDX_MAX_NIVEAUX];
  std::memcpy(garde, d->aChemins[k], sizeof garde);
  QFF_Parcours parcours = f->stParcours;
  std::uint32_t n = 0;
  r = wNDX_Cherche(num, k, value, lg, &n, bQFF_Partage(f));
  if (test) {
    std::memcpy(d->aChemins[k], garde, sizeof garde);
    f->stParcours = parcours;
    return r;
  }
  if (r != 0 && r != 3) return r;
  *rec = std::int32_t(n);
  Pose(f, k, n);
  if (read) {
    std::int16_t mode = (r == 3 && lockMode == 2) ? -1 : lockMode;
    if (std::uint16_t e = LitApres(f, k, n, mode)) return e;
  }
  return r;
}

std::uint16_t wREC_Passe(int slot, std::uint16_t key, bool back, std::int32_t* rec) {
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = IndexeCle(slot, key, &r);
  if (!f) return r;
  int k = key - 1;
  std::int32_t count = *rec;
  NDX_Descripteur* d = Desc(f);
  // Put back when the move meets an end.
  NDX_Chemin chemin[NDX_MAX_NIVEAUX];
  std::uint8_t dernier[sizeof d->abDernierDeplace];
  std::memcpy(chemin, d->aChemins[k], sizeof chemin);
  std::memcpy(dernier, d->abDernierDeplace, sizeof dernier);
  QFF_Parcours parcours = f->stParcours;
  auto fin = [&](std::uint16_t e) {
    if (e == 11 || e == 12) {
      std::memcpy(d->aChemins[k], chemin, sizeof chemin);
      std::memcpy(d->abDernierDeplace, dernier, sizeof dernier);
      f->stParcours = parcours;
    }
    return e;
  };
  const std::uint16_t step = back ? 15 : 14;
  std::int32_t n = 0;
  // The first step as a single one: it finds the entry again after another
  // program's changes. A filter is checked entry by entry.
  r = wREC_Suite(slot, step, key, &n, -1, 0);
  if (r && r != 17) return fin(r);
  bool filtre = false;
  {
    Verrou<REC_Filtre> v(f->hFiltre);
    filtre = Filtre(v, k) != nullptr;
  }
  if (!filtre && count > 1) {
    std::uint32_t m = 0;
    if (std::uint16_t e = wNDX_Saute(Numero(f), k, back, std::uint32_t(count - 1), &m)) return fin(e);
    n = std::int32_t(m);
    Pose(f, k, m);
    r = HorsRecherche(f, key);
  } else {
    for (std::int32_t i = 1; i < count; ++i) {
      r = wREC_Suite(slot, step, key, &n, -1, 0);
      if (r && r != 17) return fin(r);
    }
  }
  *rec = n;
  return r;
}

std::uint16_t wREC_Suite(int slot, std::uint16_t code, std::uint16_t key, std::int32_t* rec,
                         std::int16_t lockMode, std::int16_t read) {
  if (code == 18 || code == 19) return wREC_Passe(slot, key, code == 19, rec);
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = IndexeCle(slot, key, &r);
  if (!f) return r;
  int k = key - 1;
  std::uint16_t num = Numero(f);
  bool pas = code == 14 || code == 15;
  bool avant = code == 15;
  std::uint32_t n = 0;
  if (pas) {
    if (!f->awRecherche[k]) return 31;
    if (std::uint16_t e = Actualise(f, k)) return e;
    if (std::uint16_t e = wNDX_Actualise(num, bQFF_Partage(f))) return e;
    const NDX_Entete& h = Desc(f)->stEntete;
    if (std::int64_t(h.dwProchainEnreg) - 1 - h.dwNbEnregLibres <= 0) return avant ? 12 : 11;
    char etat = f->stParcours.wCle == key ? f->stParcours.cEtat : ' ';
    if ((etat == 'S' && !avant) || (etat == 'P' && avant)) {
      // The position already stands on the entry: its record number is
      // read by a step away and back (at an end, from the end itself).
      std::uint32_t tmp = 0;
      if (wNDX_Suivant(num, k, !avant, &tmp, false) == 0) {
        if (std::uint16_t e = wNDX_Suivant(num, k, avant, &n, false)) return e;
      } else if (std::uint16_t e = wNDX_Premier(num, k, avant, &n, false)) {
        return e;
      }
    } else if (etat == 'N') {
      return avant ? 12 : 11;
    } else {
      r = wNDX_Suivant(num, k, avant, &n, false);
      if (r) return r == 11 || r == 12 || r == 13 ? (avant ? 12 : 11) : r;
    }
    Pose(f, k, n);
    *rec = std::int32_t(n);
    if (std::uint16_t e = DansFiltre(f, k)) return e;
    r = HorsRecherche(f, key);
  } else {
    f->awRecherche[k] = 1;
    if (f->wCleRecherche == key) f->wCleRecherche = 0;
    r = Extremite(f, k, code != 16, &n);
    if (r == 11 || r == 12) r = 11;
    if (r) return r;
    Pose(f, k, n);
    *rec = std::int32_t(n);
    if (std::uint16_t e = DansFiltre(f, k)) return e;
  }
  if (read) {
    std::int16_t mode = lockMode;
    std::uint16_t e = LitApres(f, k, n, mode);
    if (e == 38 && pas) {
      // Undone, so that the same call meets the same record again.
      std::uint32_t m = 0;
      if (!wNDX_Suivant(num, k, !avant, &m, false)) Pose(f, k, m);
    }
    if (e) return e;
  }
  return r;
}

std::uint16_t wREC_Replace(int slot, std::uint8_t* value, const std::uint8_t* search, std::uint16_t key,
                           std::int32_t* rec) {
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = Indexe(slot, &r);
  if (!f) return r;
  if (*rec < 1) {
    Verrou<POS_Bloc> b(f->hPositionGardee);
    if (!b.p) return 11;
    return Remet(f, b.p, rec);
  }
  if (key < 1 || key > f->wNbCles) return 7;
  int k = key - 1;
  f->awRecherche[k] = 1;
  if (search) {
    f->wCleRecherche = key;
    std::memset(f->abValeurRecherche, 0, sizeof f->abValeurRecherche);
    std::memcpy(f->abValeurRecherche, search, std::min<std::size_t>(LgComparee(f, k, search), 100));
  }
  std::uint8_t cle[NDX_TAILLE_PAGE];
  CleDeLAppelant(f, k, value, cle);
  if (Retrouve(f, k, cle, std::uint32_t(*rec))) return 11;
  Pose(f, k, std::uint32_t(*rec));
  return 0;
}

std::uint16_t wREC_Filtre(int slot, std::int16_t key, const std::uint8_t* low, const std::uint8_t* high) {
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = Indexe(slot, &r);
  if (!f) return r;
  if (key == 0 || key == -1) {
    Verrou<REC_Filtre> v(f->hFiltre);
    if (v.p) v.p->bActif = key == -1 ? 1 : 0;
    return 0;
  }
  if (key < 1 || key > f->wNbCles) return 7;
  if (!f->hFiltre) f->hFiltre = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, sizeof(REC_Filtre));
  Verrou<REC_Filtre> v(f->hFiltre);
  if (!v.p) return 39;
  int L = Lg(f, key - 1);
  std::memset(v.p, 0, sizeof *v.p);
  v.p->bActif = 1;
  v.p->wCle = static_cast<std::uint16_t>(key);
  if (low) std::memcpy(v.p->abBas, low, std::size_t(L));
  if (high) std::memcpy(v.p->abHaut, high, std::size_t(L));
  if (v.p->abHaut[0] != 0xFF) {
    for (int i = L - 1; i >= 0; --i)
      if (++v.p->abHaut[i] != 0) break;
  }
  return 0;
}

std::uint16_t wREC_Cle(int slot, std::int16_t size, std::uint8_t* buffer) {
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = Indexe(slot, &r);
  if (!f) return r;
  if (size <= 0) {
    if (!f->hPositionGardee) f->hPositionGardee = win::GlobalAlloc(win::GMEM_MOVEABLE, sizeof(POS_Bloc));
    Verrou<POS_Bloc> b(f->hPositionGardee);
    if (!b.p) return 39;
    Garde(f, b.p, reinterpret_cast<const char*>(buffer));
    return 0;
  }
  const NDX_Descripteur* d = Desc(f);
  int k = d->abDernierDeplace[0] - 1;
  if (k < 0 || k >= f->wNbCles || f->stParcours.cEtat == 'N') return 3;
  int L = Lg(f, k);
  if (size < L) return 7;
  std::memcpy(buffer, d->abDernierDeplace + 1, std::size_t(L));
  return 0;
}

std::uint16_t wREC_Sauve(int slot, const char* name, const char* text, std::int16_t* handle) {
  *handle = -1;
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = Indexe(slot, &r);
  if (!f) return r;
  REC_Etat& s = *gRec;
  int libre = -1;
  {
    Verrou<POS_Entree> t(s.hTable);
    for (int i = 1; t.p && i <= s.wEntrees && libre < 0; ++i)
      if (!t.p[i].hBloc) libre = i;
  }
  if (libre < 0) {
    if (s.wEntrees >= POS_MAX) return 0;
    std::uint32_t n = s.wEntrees + 8u;
    std::uint32_t bytes = (n + 1) * sizeof(POS_Entree);
    win::HGLOBAL h = s.hTable ? win::GlobalReAlloc(s.hTable, bytes, win::GMEM_MOVEABLE | win::GMEM_ZEROINIT)
                              : win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes);
    if (!h) return 0;
    s.hTable = h;
    {
      Verrou<POS_Entree> t(h);
      for (std::uint32_t i = s.wEntrees + 1u; i <= n; ++i) t.p[i] = POS_Entree{};
    }
    libre = s.wEntrees + 1;
    s.wEntrees = static_cast<std::uint16_t>(n);
  }
  win::HGLOBAL hb = win::GlobalAlloc(win::GMEM_MOVEABLE, sizeof(POS_Bloc));
  if (!hb) return 39;
  {
    Verrou<POS_Bloc> b(hb);
    Garde(f, b.p, text);
  }
  Verrou<POS_Entree> t(s.hTable);
  POS_Entree& e = t.p[libre];
  std::memset(e.szNom, 0, sizeof e.szNom);
  if (name) std::strncpy(e.szNom, name, 8);
  e.hBloc = hb;
  t.p[0] = e;
  *handle = static_cast<std::int16_t>(libre);
  return 0;
}

std::uint16_t wREC_Restaure(std::int16_t handle, char* name, int slot, char* text, std::int32_t* rec) {
  REC_Etat& s = *gRec;
  if (slot == -1) {
    if (!s.hTable) return 61;
    Verrou<POS_Entree> t(s.hTable);
    if (handle < 1 || handle > s.wEntrees || !t.p[handle].hBloc) return 60;
    if (name) std::memcpy(name, t.p[handle].szNom, sizeof t.p[handle].szNom);
    return 0;
  }
  std::uint16_t r = 0;
  QFF_ContexteFichier* f = Indexe(slot, &r);
  if (!f) return r;
  if (!s.hTable) return 61;
  Verrou<POS_Entree> t(s.hTable);
  if (handle != -1 && (handle < 1 || handle > s.wEntrees || !t.p[handle].hBloc)) return 60;
  if (!text) {
    bool tous = name && std::strcmp(name, "*") == 0;
    for (int i = 1; i <= s.wEntrees; ++i) {
      if (!t.p[i].hBloc) continue;
      bool vise = name ? (tous || std::strncmp(t.p[i].szNom, name, 8) == 0) : i == handle;
      if (vise) Libere(t.p, i);
    }
    return 0;
  }
  int i = handle;
  if (handle == -1) {
    if (!t.p[0].hBloc || !name || std::strncmp(t.p[0].szNom, name, 8) != 0) return 62;
    i = -1;
    for (int j = 1; j <= s.wEntrees && i < 0; ++j)
      if (t.p[j].hBloc == t.p[0].hBloc && std::strncmp(t.p[j].szNom, name, 8) == 0) i = j;
    // Nothing to restore is not a success.
    if (i < 0) return 60;
  }
  std::uint16_t e;
  {
    Verrou<POS_Bloc> b(t.p[i].hBloc);
    if (!b.p) return 60;
    std::memcpy(text, b.p->szTexte, std::strlen(b.p->szTexte) + 1);
    e = Remet(f, b.p, rec);
  }
  Libere(t.p, i);
  return e;
}

void vREC_Ferme(QFF_ContexteFichier* f) {
  if (f->hFiltre) win::GlobalFree(f->hFiltre);
  if (f->hPositionGardee) win::GlobalFree(f->hPositionGardee);
  f->hFiltre = f->hPositionGardee = 0;
}

}  // namespace kv::qf
