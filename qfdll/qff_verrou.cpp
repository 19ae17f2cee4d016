// Record, station, exclusive and write locks of the data files.
#include "qfdll/qff_verrou.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_es.h"
#include "qfdll/qfio.h"
#include "win/memory.h"

namespace kv::qf {

namespace {

struct VER_Etat {
  std::uint16_t wPause;     // tenths of a second after releasing the write lock
  char acLecteurs[26];      // per drive: 0/'?' not tested, 'S' usable, 'L' locks fail, 'X' no file
};

win::PerClient<VER_Etat> gVer(KvSegment());

std::uint32_t OctetEnreg(std::int32_t n) { return VER_BASE_ENREG - std::uint32_t(n); }

bool EnUsage(const QFF_ContexteFichier* f) { return f->bVerrouillage && !f->bVerrousCoupes; }

// The locked records of this program, as a view of its list.
struct Liste {
  QFF_ContexteFichier* f;
  std::uint32_t* p;
  explicit Liste(QFF_ContexteFichier* c)
      : f(c), p(c->hVerrous ? static_cast<std::uint32_t*>(win::GlobalLock(c->hVerrous)) : nullptr) {}
  ~Liste() {
    if (p) win::GlobalUnlock(f->hVerrous);
  }
  Liste(const Liste&) = delete;
  Liste& operator=(const Liste&) = delete;
  int Cherche(std::int32_t n) const {
    for (int i = 0; p && i < f->wNbVerrous; ++i)
      if (p[i] == std::uint32_t(n)) return i;
    return -1;
  }
};

// Room for one more entry: 64 at first, then 100 more at a time.
bool Agrandit(QFF_ContexteFichier* f) {
  if (f->wNbVerrous < f->wCapaciteVerrous) return true;
  if (f->wCapaciteVerrous >= VER_LISTE_MAX) return false;
  std::uint32_t cap = f->wCapaciteVerrous ? f->wCapaciteVerrous + 100u : 64u;
  if (cap > VER_LISTE_MAX) cap = VER_LISTE_MAX;
  win::HGLOBAL h = f->hVerrous ? win::GlobalReAlloc(f->hVerrous, cap * 4, win::GMEM_MOVEABLE)
                               : win::GlobalAlloc(win::GMEM_MOVEABLE, cap * 4);
  if (!h) return false;
  f->hVerrous = h;
  f->wCapaciteVerrous = static_cast<std::uint16_t>(cap);
  return true;
}

// Whether another program holds a byte of [a, a + len): the gaps between
// the bytes this program holds are locked and unlocked at once.
bool Libre(QFF_ContexteFichier* f, std::uint32_t a, std::uint32_t len) {
  std::vector<std::uint32_t> miens;
  auto dedans = [&](std::uint32_t o) { return o >= a && o - a < len; };
  if (a < VER_BASE_ENREG) {
    Liste l(f);
    for (int i = 0; l.p && i < f->wNbVerrous; ++i)
      if (dedans(OctetEnreg(std::int32_t(l.p[i])))) miens.push_back(OctetEnreg(std::int32_t(l.p[i])));
  }
  if (f->wStation && dedans(VER_BASE_STATION - f->wStation)) miens.push_back(VER_BASE_STATION - f->wStation);
  if (f->bExclusif && !f->bVerrousCoupes && dedans(VER_EXCLUSIF)) miens.push_back(VER_EXCLUSIF);
  if (f->bVerrouEcriture && dedans(VER_ECRITURE)) miens.push_back(VER_ECRITURE);
  std::sort(miens.begin(), miens.end());
  std::uint32_t debut = a;
  std::uint64_t fin = std::uint64_t(a) + len;
  miens.push_back(std::uint32_t(fin));  // sentinel (the end of the range)
  for (std::uint32_t m : miens) {
    if (m > debut) {
      if (!bDOS_LockFile(f->hDonnees, debut, m - debut)) return false;
      bDOS_UnlockFile(f->hDonnees, debut, m - debut);
    }
    debut = m + 1;
  }
  return true;
}

// Releases every record lock, the station and the exclusive byte.
void LibereTout(QFF_ContexteFichier* f) {
  {
    Liste l(f);
    for (int i = 0; l.p && i < f->wNbVerrous; ++i) bDOS_UnlockFile(f->hDonnees, OctetEnreg(std::int32_t(l.p[i])), 1);
  }
  f->wNbVerrous = 0;
  if (f->wStation) bDOS_UnlockFile(f->hDonnees, VER_BASE_STATION - f->wStation, 1);
  f->wStation = 0;
  if (f->bExclusif && !f->bVerrousCoupes) bDOS_UnlockFile(f->hDonnees, VER_EXCLUSIF, 1);
  if (f->bExclusif) es::vSansReserve(f->hDonnees);
  f->bExclusif = 0;
  f->bVerrousCoupes = 0;
}

// The use counter as the file holds it (another program's writes
// included), read through the index's mapping when it has one.
bool LitCompteurUsage(const QFF_ContexteFichier* f, std::uint32_t* v) {
  if (f->wType != 0 && f->hIndex >= 0) {
    NDX_Descripteur* d = pCAC_Descripteur(std::uint16_t(nQFF_Slot(f) + 1));
    es::Carte* c = d && d->hFichier == f->hIndex && d->stCarte.p ? &d->stCarte : nullptr;
    return es::bLitCarte(c, f->hIndex, 470, v, 4);
  }
  return es::bLitTout(f->hDonnees, 15, v, 4);
}

}  // namespace

bool bVER_Tient(const QFF_ContexteFichier* f, std::int32_t n) {
  return Liste(const_cast<QFF_ContexteFichier*>(f)).Cherche(n) >= 0;
}

std::uint16_t wVER_VerrouilleEnreg(QFF_ContexteFichier* f, std::int32_t n) {
  if (!EnUsage(f) || f->bExclusif || f->wStation || bVER_Tient(f, n)) return 0;
  if (!bDOS_LockFile(f->hDonnees, OctetEnreg(n), 1)) return 38;
  if (!Agrandit(f)) {
    bDOS_UnlockFile(f->hDonnees, OctetEnreg(n), 1);
    return 39;
  }
  Liste l(f);
  l.p[f->wNbVerrous++] = std::uint32_t(n);
  return 0;
}

std::uint16_t wVER_AvantInsertion(QFF_ContexteFichier* f) {
  if (!EnUsage(f)) return 0;
  if (f->wStation) return 38;
  if (f->bExclusif) return 0;
  return Libre(f, VER_HAUT, VER_LG_HAUT) ? 0 : 38;
}

std::uint16_t wVER_AvantEcriture(QFF_ContexteFichier* f, std::int32_t n) {
  if (n == 0) return 6;
  if (!EnUsage(f)) return 0;
  if (f->wStation) return 38;
  if (f->bExclusif || bVER_Tient(f, n)) return 0;
  if (std::uint16_t r = wVER_AvantInsertion(f)) return r;
  return Libre(f, OctetEnreg(n), 1) ? 0 : 38;
}

std::uint16_t wVER_LectureVerrouillee(QFF_ContexteFichier* f, std::int32_t n, std::int16_t lockMode) {
  if (lockMode < 0 || (lockMode == 0 && !Bascules().awOption[5])) return 0;
  if (!EnUsage(f) || f->bExclusif || f->wStation || bVER_Tient(f, n)) return 0;
  if (std::uint16_t r = wVER_AvantEcriture(f, n)) return r;
  return wVER_VerrouilleEnreg(f, n);
}

void vVER_LibereEnreg(QFF_ContexteFichier* f, std::int32_t n) {
  Liste l(f);
  int i = l.Cherche(n);
  if (i < 0) return;
  bDOS_UnlockFile(f->hDonnees, OctetEnreg(n), 1);
  std::memmove(l.p + i, l.p + i + 1, std::size_t(f->wNbVerrous - i - 1) * 4);
  --f->wNbVerrous;
}

void vVER_ApresEcriture(QFF_ContexteFichier* f, std::int32_t n) {
  if (!Bascules().awOption[5]) vVER_LibereEnreg(f, n);
}

void vVER_Ferme(QFF_ContexteFichier* f) {
  if (f->hVerrous) win::GlobalFree(f->hVerrous);
  f->hVerrous = 0;
  f->wNbVerrous = f->wCapaciteVerrous = 0;
}

std::uint16_t wVER_Fichier(QFF_ContexteFichier* f, std::int16_t mode) {
  if (Bascules().bTransaction) return 44;
  if (!f->bVerrouillage) return 0;
  if (f->bVerrousCoupes && mode != 0) return 0;
  if ((mode == 1 && f->wStation) || (mode == 2 && f->bExclusif)) return 0;
  LibereTout(f);
  bool libre = Libre(f, VER_ZONE, VER_LG_ENREGS) &&
               (mode == 1 ? Libre(f, VER_EXCLUSIF, 1) : Libre(f, VER_HAUT, VER_LG_HAUT));
  if (!libre) return 38;
  switch (mode) {
    case 1:
      for (std::uint16_t s = 2; s <= 63; ++s)
        if (bDOS_LockFile(f->hDonnees, VER_BASE_STATION - s, 1)) {
          f->wStation = s;
          return 0;
        }
      return 38;
    case 2:
      if (!bDOS_LockFile(f->hDonnees, VER_EXCLUSIF, 1)) return 38;
      f->bExclusif = 1;
      return 0;
    case 3:
      f->bVerrousCoupes = f->bExclusif = 1;
      return 0;
    default:
      return 0;
  }
}

std::uint16_t wVER_ZoneEcriture(QFF_ContexteFichier* f) {
  if (f->wType != 3 && !(Bascules().wModeVerrou & 2)) return 0;
  if (Libre(f, VER_ZONE, VER_LG_TOUT)) return 0;
  bDOS_UnlockFile(f->hDonnees, VER_ECRITURE, 1);
  f->bVerrouEcriture = 0;
  return 38;
}

std::uint16_t wVER_TesteEcriture(QFF_ContexteFichier* f) {
  std::uint32_t c = 0;
  if (!LitCompteurUsage(f, &c)) return 16;
  return (c & 1) && !f->bVerrouEcriture ? 38 : 0;
}

void vVER_FixePause(std::uint16_t tenths) { gVer->wPause = tenths; }

void vVER_Pause() {
  if (!gVer->wPause) return;
  auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 * gVer->wPause);
  while (std::chrono::steady_clock::now() < fin) {
  }
}

std::uint16_t wVER_TesteLecteur(QFF_ContexteFichier* f) {
  if ((Bascules().wModeVerrou & 3) == 3) return 0;
  // Windows 95 and NT lock on every drive: nothing is tested.
  if (bDOS_Windows95()) return 0;
  char lettre = f->szChemin[0] && f->szChemin[1] == ':' ? f->szChemin[0] : io::cLecteurCourant();
  if (lettre >= 'a' && lettre <= 'z') lettre = static_cast<char>(lettre - 'a' + 'A');
  if (lettre < 'A' || lettre > 'Z') return 0;
  int kind = io::nTypeLecteur(lettre);
  if (kind == 5) {
    f->bVerrouillage = 0;
    f->bVerrousCoupes = f->bExclusif = 1;
    return 0;
  }
  char& etat = gVer->acLecteurs[lettre - 'A'];
  if (kind == 4) etat = 'S';
  if (etat != 'S' && etat != 'L' && etat != 'X') {
    std::string dir = f->szChemin;
    std::size_t sep = dir.find_last_of('\\');
    dir = sep == std::string::npos ? std::string() : dir.substr(0, sep + 1);
    if (dir.size() > 80) dir.resize(80);
    // A temporary file of a name no other program uses at the same time.
    std::int16_t probe = nDOS_TestePartage(dir.c_str());
    etat = probe == 1 ? 'S' : probe == 2 ? 'L' : 'X';
  }
  if (etat == 'S') return 0;
  QFF_TRACE(15, "file=<%s> err=%d", {win::FmtArg(f->szChemin), win::FmtArg(etat == 'L' ? 4 : 19)});
  return etat == 'L' ? 4 : 19;
}

}  // namespace kv::qf
