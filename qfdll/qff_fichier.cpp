// Data files and the record operations: the file contexts of an instance,
// open and create, reads and writes of records, inserts, deletes and
// modifications with their keys, the information functions, the switches
// and the engine reset.
#include "qfdll/qff_fichier.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/keyimage.h"
#include "qfdll/location.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_index.h"
#include "qfdll/qff_journal.h"
#include "qfdll/qff_memo.h"
#include "qfdll/qff_recherche.h"
#include "qfdll/qff_trans.h"
#include "qfdll/qff_verrou.h"
#include "qfdll/qfio.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/profile.h"

namespace kv::qf {

namespace {

constexpr std::uint32_t OCTET_ECRITURE = 0x7FFFFFFEu;
constexpr std::uint32_t OFFSET_COMPTEUR = 15;

struct QFF_Fichiers {
  QFF_ContexteFichier astFichiers[QFF_FICHIERS];  // the 20 file slots
  QFF_Bascules stBascules;                        // switches
};

win::PerClient<QFF_Fichiers> gFic(KvSegment());

void Vide(QFF_ContexteFichier& f) {
  f = QFF_ContexteFichier{};
  f.hDonnees = -1;
  f.hIndex = -1;
  f.hMemo = -1;
  f.stParcours.cEtat = 'N';
}

void Reset() {
  for (QFF_ContexteFichier& f : gFic->astFichiers) Vide(f);
}

void Fin() {
  for (QFF_ContexteFichier& f : gFic->astFichiers)
    if (f.hVerrous) win::GlobalFree(f.hVerrous);
  vCAC_Libere();
}

QFF_Module gModule(Reset, nullptr, Fin);

std::uint16_t Numero(const QFF_ContexteFichier* f) {
  return static_cast<std::uint16_t>(nQFF_Slot(f) + 1);
}

bool Indexe(const QFF_ContexteFichier* f) { return f->wType != 0 && f->bIndexOuvert; }

std::uint32_t Lu32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One position rule for every read and write of a record: the file offset
// is n x R, the scramble key depends on n + the record offset. Records end
// below the lock area (computed in 64 bits, so that no position wraps onto
// another record).
std::uint32_t Position(const QFF_ContexteFichier* f, std::uint32_t n) {
  return n * std::uint32_t{f->wTailleEnreg};
}
bool Placable(const QFF_ContexteFichier* f, std::uint32_t n) {
  return (std::uint64_t{n} + 1) * f->wTailleEnreg <= VER_ZONE;
}
std::uint16_t CleEnreg(const QFF_ContexteFichier* f, std::uint32_t n) {
  return wQFF_CleEnreg(f->wMotDePasse, f->wDecalage, n);
}

void Brouille(const QFF_ContexteFichier* f, std::uint8_t* rec, std::uint32_t n, bool scramble) {
  if (f->wMotDePasse) vQFF_Brouille(rec + 1, f->wTailleEnreg - 1u, CleEnreg(f, n), scramble);
}

std::uint32_t NombreEnreg(const QFF_ContexteFichier* f) {
  std::uint32_t size = es::dwTaille(f->hDonnees);
  return size >= f->wTailleEnreg ? size / f->wTailleEnreg - 1 : 0;
}

bool TenuExclusif(const QFF_ContexteFichier* f) { return f->bExclusif || f->bVerrousCoupes; }

// Records are read and written through a mapping of the data file while no
// other program may change the file (it cannot be cut back under the
// mapping): the writes reach the file's pages at once, without a system
// call. Null while the file is shared.
es::Carte* CarteDonnees(const QFF_ContexteFichier* f) {
  return bQFF_Partage(f) ? nullptr : es::pCarte(f->hDonnees);
}

// An indexed file that no other program writes while this one holds it
// takes its appends with a reserve of deleted records behind them (the
// index, not the file's size, counts its records).
void PrevoitReserve(const QFF_ContexteFichier* f, es::Carte* c) {
  if (c->pReserve || !Indexe(f) || !(TenuExclusif(f) || f->bVerrouEcriture)) return;
  std::uint16_t R = f->wTailleEnreg;
  std::vector<std::uint8_t> supprime(R, ' ');
  supprime[0] = '*';
  if (R >= 3) {
    supprime[R - 2u] = '\r';
    supprime[R - 1u] = '\n';
  }
  es::vModeleReserve(c, supprime.data(), R);
}

// Header counter at bytes 15-18.
bool LitCompteur(const QFF_ContexteFichier* f, std::uint32_t* v) {
  std::uint8_t b[4];
  if (!es::bLitCarte(CarteDonnees(f), f->hDonnees, OFFSET_COMPTEUR, b, 4)) {
    QFF_TRACE(11, "handle=%d errno=%d", {win::FmtArg(f->hDonnees), win::FmtArg(es::nErreur())});
    return false;
  }
  *v = Lu32(b);
  return true;
}
bool EcritCompteur(QFF_ContexteFichier* f, std::uint32_t v) {
  std::uint32_t mark = 0;
  if (wQFF_AvantEcriture(f, JNL_DONNEES, OFFSET_COMPTEUR, &v, 4, 0, &mark)) return false;
  if (es::bEcritCarte(CarteDonnees(f), f->hDonnees, OFFSET_COMPTEUR, &v, 4, VER_ZONE)) return true;
  vQFF_EcritureManquee(f, mark);
  QFF_TRACE(7, "handle=%d errno=%d", {win::FmtArg(f->hDonnees), win::FmtArg(es::nErreur())});
  return false;
}

std::uint16_t LitEnreg(QFF_ContexteFichier* f, std::uint32_t n) {
  std::uint32_t done = 0;
  std::uint16_t R = f->wTailleEnreg;
  if (!Placable(f, n)) {
    QFF_TRACE(31, "recno=%ld lenr=%d errno=%d", {win::FmtArg(n), win::FmtArg(0), win::FmtArg(0)});
    return 11;
  }
  bool ok = es::bLitCarte(CarteDonnees(f), f->hDonnees, Position(f, n), f->pTampon, R, &done);
  if (ok && done < R) {
    QFF_TRACE(31, "recno=%ld lenr=%d errno=%d", {win::FmtArg(n), win::FmtArg(done), win::FmtArg(0)});
    return 11;
  }
  if (!ok) {
    QFF_TRACE(32, "recno=%ld lenr=%d errno=%d",
              {win::FmtArg(n), win::FmtArg(done), win::FmtArg(es::nErreur())});
    return 16;
  }
  Brouille(f, f->pTampon, n, false);
  return 0;
}

// Writes the record buffer at n with status `statut` (only the status byte
// for a deletion).
std::uint16_t EcritEnreg(QFF_ContexteFichier* f, std::uint32_t n, char statut, bool statutSeul) {
  if (n == 0) {
    QFF_TRACE(4, "", {});
    return 6;
  }
  if (!Placable(f, n)) {
    QFF_TRACE(5, "handle=%d record=%ld errno=%d",
              {win::FmtArg(f->hDonnees), win::FmtArg(n), win::FmtArg(EFBIG)});
    return 6;
  }
  std::uint8_t* b = f->pTampon;
  b[0] = static_cast<std::uint8_t>(statut);
  std::uint32_t taille = statutSeul ? 1 : f->wTailleEnreg, mark = 0;
  if (!statutSeul) Brouille(f, b, n, true);
  std::uint16_t refus = wQFF_AvantEcriture(f, JNL_DONNEES, Position(f, n), b, taille,
                                           f->wMotDePasse ? CleEnreg(f, n) : 0, &mark);
  es::Carte* c = refus ? nullptr : CarteDonnees(f);
  if (c) PrevoitReserve(f, c);
  bool ok = !refus && es::bEcritCarte(c, f->hDonnees, Position(f, n), b, taille, VER_ZONE);
  if (!statutSeul) Brouille(f, b, n, false);
  if (refus) return refus;
  if (!ok) {
    vQFF_EcritureManquee(f, mark);
    QFF_TRACE(5, "handle=%d record=%ld errno=%d",
              {win::FmtArg(f->hDonnees), win::FmtArg(n), win::FmtArg(es::nErreur())});
    return 6;
  }
  if (f->wType == 0 && TenuExclusif(f)) {
    std::uint32_t c = 0;
    if (!LitCompteur(f, &c) || !EcritCompteur(f, c + 2)) return 6;
  }
  vVER_ApresEcriture(f, std::int32_t(n));
  if (std::int32_t(n) > f->lPlusHautEcrit) {
    f->lPlusHautEcrit = std::int32_t(n);
    if (std::int32_t(n) > f->lNbEnreg) f->lNbEnreg = std::int32_t(n);
  }
  // Write mode 2 promises each write on the disk; mode 1 (flush when the
  // file grows) asks only that the others see it, as they do at once.
  if (gFic->stBascules.wModeEcriture == 2) es::bCommit(f->hDonnees);
  f->lEnregCourant = std::int32_t(n);
  return 0;
}

// The header record of a new file.
std::string EnteteFichier(const char* description, std::uint16_t R, std::uint16_t word) {
  std::string h(R, '-');
  h[0] = '*';
  for (int i = 1; i <= 14; ++i) h[std::size_t(i)] = ' ';
  for (int i = 0; i < 14 && description && description[i]; ++i) h[std::size_t(i + 1)] = description[i];
  if (word) {
    std::uint16_t v = static_cast<std::uint16_t>(word ^ (' ' | (std::uint8_t(h[6]) << 8)));
    h[5] = static_cast<char>(v & 0xFF);
    h[6] = static_cast<char>(v >> 8);
  }
  h[19] = ' ';
  h[std::size_t(R - 2)] = '\r';
  h[std::size_t(R - 1)] = '\n';
  // The counter wins over CR LF in the shortest records.
  for (int i = 15; i < 19; ++i) h[std::size_t(i)] = '\0';
  return h;
}

int Chiffres(const std::uint8_t* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// The header against the call: its record size, or its generation.
std::uint16_t Controle(QFF_ContexteFichier* f, const std::uint8_t* h) {
  if (f->wControleTaille) {
    int lu = Chiffres(h + 7, 4);
    if (lu != f->wControleTaille) {
      QFF_TRACE(12, "size in kvd=%d size read=%d", {win::FmtArg(f->wControleTaille), win::FmtArg(lu)});
      return 28;
    }
  } else {
    // Generations 1 to 100 (and their repeats above 100) against the two
    // digits of the header, where "00" is generation 100.
    int g = f->wGeneration ? (f->wGeneration - 1) % 100 + 1 : 0;
    int lu = Chiffres(h + 2, 2);
    if (lu == 0 && g) lu = 100;
    if (lu != g) {
      QFF_TRACE(13, "gen.number in kvd=%d gen.number read=%d", {win::FmtArg(g), win::FmtArg(lu)});
      return lu < g ? 27 : 26;
    }
  }
  return 0;
}

// The password word kept in the header against the pending password's.
std::uint16_t ControleMotDePasse(const QFF_ContexteFichier* f, const std::uint8_t* h, char mode) {
  std::uint16_t v = static_cast<std::uint16_t>(h[5] | (h[6] << 8));
  std::uint16_t mot = static_cast<std::uint16_t>(v ^ (' ' | (std::uint8_t(mode) << 8)));
  return mot == f->wMotDePasse ? 0 : 22;
}

void FermeFichiers(QFF_ContexteFichier* f) {
  vMMO_Ferme(f);
  if (f->bIndexOuvert) wNDX_Ferme(Numero(f));
  f->bIndexOuvert = 0;
  if (f->hDonnees >= 0) io::vFerme(f->hDonnees);
  f->hDonnees = -1;
  f->hIndex = -1;
}

// Chooses the slot of a new open: the first free one, else the least
// recently used one that can be given up.
int ChoisitSlot() {
  QFF_Fichiers& s = *gFic;
  for (int i = 0; i < QFF_FICHIERS; ++i)
    if (s.astFichiers[i].hDonnees < 0) return i;
  int best = -1;
  for (int i = 0; i < QFF_FICHIERS; ++i) {
    const QFF_ContexteFichier& f = s.astFichiers[i];
    bool qualifie = !f.bJournalArrete &&
                    (((s.stBascules.wModeVerrou & 2) && f.wOptionsOuverture == 0) || !f.bVerrouillage ||
                     (!f.bExclusif && !f.wStation && f.wNbVerrous == 0));
    if (qualifie && (best < 0 || f.dwDernierUsage < s.astFichiers[best].dwDernierUsage)) best = i;
  }
  if (best >= 0) wQFF_Ferme(best);
  return best;
}

std::string CheminIndex(const char* path) {
  std::string p = path;
  const char* ext = std::strrchr(path, '.');
  const char* sep = std::strrchr(path, '\\');
  if (ext && (!sep || ext > sep)) p.resize(std::size_t(ext - path));
  return p + ".NDX";
}

void Copie(char* dst, std::size_t size, const char* src) {
  std::strncpy(dst, src ? src : "", size - 1);
  dst[size - 1] = '\0';
}

// Checks of unique keys ('O' or 'I') before a write of record `rec`.
bool DoublonUnique(QFF_ContexteFichier* f, const std::uint8_t* keys, std::uint32_t rec,
                   const std::uint8_t* oldKeys) {
  for (int k = 0; k < f->wNbCles; ++k) {
    char c = f->szDrapeauxCles[k];
    if (c != 'O' && c != 'I') continue;
    const std::uint8_t* v = pNDX_Cle(Numero(f), keys, k);
    if (oldKeys && std::memcmp(v, pNDX_Cle(Numero(f), oldKeys, k), std::size_t(std::abs(f->anLgCles[k]))) == 0)
      continue;
    if (bNDX_ValeurPrise(Numero(f), k, v, rec)) return true;
  }
  return false;
}

// After an update of the index: the free-page reserve, and the header
// written, so that another program opening the index sees the call's
// changes (its pages are in the file already), unless page writes are
// deferred in exclusive use, where it waits for the flush as the pages do.
// Written through the index's mapping, it costs no system call.
std::uint16_t FinMaj(QFF_ContexteFichier* f) {
  std::uint16_t r = wNDX_Reserve(Numero(f));
  if (r) return r;
  QFF_Bascules& b = gFic->stBascules;
  if (bQFF_Partage(f) || (b.wModeEcriture >= 1 && b.wModeVerrou > 1) || !Cache().bDiffere)
    return wNDX_EcritEntete(Numero(f));
  return 0;
}

// A file opened in a lock mode with bit 1 keeps its write lock: it is held
// without lock checks.
bool SansControles(const QFF_ContexteFichier* f) {
  return (gFic->stBascules.wModeVerrou & 2) && f->wOptionsOuverture == 0 && f->bVerrouEcriture;
}

std::uint16_t AvantMaj(QFF_ContexteFichier* f) {
  if (f->bLectureSeule) return 37;
  if (std::uint16_t r = wQFF_PrendVerrouEcriture(f)) return r;
  return Indexe(f) ? wNDX_Actualise(Numero(f), bQFF_Partage(f)) : 0;
}

// The key (0-based) whose browse position stands on record n's entry, or -1.
int CleSuivie(const QFF_ContexteFichier* f, std::uint32_t n) {
  const QFF_Parcours& p = f->stParcours;
  if (p.cEtat != ' ' || p.wCle < 1 || p.wCle > f->wNbCles || p.lEnreg != std::int32_t(n)) return -1;
  return p.wCle - 1;
}

// Before the removal of record n's entry in key k: whether the browse
// position stands on it, and whether it is the last of its page.
struct Retrait {
  int k = -1;
  bool dernier = false;
};
Retrait AvantRetrait(const QFF_ContexteFichier* f, const std::uint8_t* keys, std::uint32_t n, int k) {
  Retrait r;
  if (k < 0 || CleSuivie(f, n) != k) return r;
  r.k = k;
  r.dernier = bNDX_DerniereDeSaPage(Numero(f), k, pNDX_Cle(Numero(f), keys, k), n);
  return r;
}

// The browse position stood on the removed entry: it moves to the entry
// that followed it, or to the one before it.
void SuitRetrait(QFF_ContexteFichier* f, const std::uint8_t* keys, std::uint32_t n, const Retrait& r) {
  if (r.k < 0) return;
  f->stParcours.cEtat = cNDX_Repositionne(Numero(f), r.k, pNDX_Cle(Numero(f), keys, r.k), n, r.dernier);
}

// Automatic identifier of key 1 flagged 'I'.
std::uint16_t Identifiant(QFF_ContexteFichier* f, std::uint8_t* keys) {
  std::uint32_t n = 0;
  if (!LitCompteur(f, &n)) return 16;
  std::uint32_t id = n + 1;
  std::uint8_t image[4];
  if (n >= QFF_ID_SEUIL) {
    for (std::uint32_t essais = 0; essais <= QFF_ID_MAX - QFF_ID_SEUIL; ++essais, ++id) {
      if (id > QFF_ID_MAX) id = QFF_ID_SEUIL;
      std::int32_t v = std::int32_t(id);
      nCLE_Convertit(image, reinterpret_cast<const std::uint8_t*>(&v), 'G');
      if (!bNDX_ValeurPrise(Numero(f), 0, image, 0)) break;
    }
  }
  std::int32_t v = std::int32_t(id);
  nCLE_Convertit(image, reinterpret_cast<const std::uint8_t*>(&v), 'G');
  std::memcpy(keys + 1, image, 4);
  std::memcpy(f->pTampon + 1, &id, 4);
  return EcritCompteur(f, id) ? 0 : 6;
}

}  // namespace

QFF_Bascules& Bascules() { return gFic->stBascules; }

QFF_ContexteFichier* pQFF_Contexte(int slot) {
  return slot >= 0 && slot < QFF_FICHIERS ? &gFic->astFichiers[slot] : nullptr;
}

QFF_ContexteFichier* pQFF_Ouvert(int slot) {
  QFF_ContexteFichier* f = pQFF_Contexte(slot);
  return f && f->hDonnees >= 0 && f->wNumAppelant ? f : nullptr;
}

int nQFF_Slot(const QFF_ContexteFichier* f) { return int(f - gFic->astFichiers); }

void vQFF_Touche(QFF_ContexteFichier* f) {
  QFF_Etat& e = Etat();
  f->dwDernierUsage = ++e.dwCompteur;
}

bool bQFF_Partage(const QFF_ContexteFichier* f) {
  return !(gFic->stBascules.wModeVerrou & 2) && !TenuExclusif(f);
}

bool bQFF_AnalyseCles(const char* d, std::uint16_t* count, std::int16_t* lengths, char scramble[2]) {
  *count = 0;
  scramble[0] = scramble[1] = 0;
  if (!d || d[0] < '1' || d[0] > '0' + NDX_MAX_CLES) return false;
  int n = d[0] - '0';
  const char* p = d + 1;
  int k = 0;
  while (*p && *p != ';' && k < NDX_MAX_CLES) {
    bool binaire = false;
    if (*p == '-') {
      binaire = true;
      ++p;
    }
    int v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    lengths[k++] = static_cast<std::int16_t>(binaire ? -v : v);
    if (*p == ';' || !*p) break;
    ++p;
  }
  if (*p == ';' && p[1] && p[2]) {
    scramble[0] = p[1];
    scramble[1] = p[2];
  }
  *count = static_cast<std::uint16_t>(n);
  return k == n;
}

std::uint16_t wQFF_PrendVerrouEcriture(QFF_ContexteFichier* f) {
  if (!f->bVerrouillage || f->bVerrousCoupes || f->bVerrouEcriture) return 0;
  if (!bDOS_LockFile(f->hDonnees, OCTET_ECRITURE, 1)) {
    QFF_TRACE(16, "", {});
    return 38;
  }
  f->bVerrouEcriture = 1;
  f->wModeVerrouEcriture = 0;
  if (std::uint16_t r = wVER_ZoneEcriture(f)) return r;
  if (Indexe(f)) {
    NDX_Descripteur* d = pCAC_Descripteur(Numero(f));
    d->bARelire = 1;
    if (std::uint16_t r = wNDX_Actualise(Numero(f), true)) return r;
    d->stEntete.dwUsage += (d->stEntete.dwUsage & 1) ? 2 : 1;
    d->bModifie = 1;
    if (std::uint16_t r = wNDX_EcritEntete(Numero(f))) return r;
  } else if (f->wType == 0) {
    std::uint32_t c = 0;
    if (!LitCompteur(f, &c) || !EcritCompteur(f, c + ((c & 1) ? 2 : 1))) return 6;
  }  // else the index is not open yet: its counter later
  if (std::uint16_t r = wTRS_ControleVerrou(f)) {
    QFF_TRACE(14, "file=%s", {win::FmtArg(f->szChemin)});
    return r;
  }
  return 0;
}

std::uint16_t wQFF_LibereVerrouEcriture(QFF_ContexteFichier* f) {
  if (!f->bVerrouEcriture || f->wModeVerrouEcriture != 0) return 0;
  std::uint16_t r = 0;
  if (Indexe(f)) {
    NDX_Descripteur* d = pCAC_Descripteur(Numero(f));
    d->stEntete.dwUsage += (d->stEntete.dwUsage & 1) ? 1 : 2;
    d->bModifie = 1;
    r = wNDX_EcritEntete(Numero(f));
  } else if (f->wType == 0) {
    std::uint32_t c = 0;
    if (!LitCompteur(f, &c) || !EcritCompteur(f, c + ((c & 1) ? 1 : 2))) r = 6;
  }
  if (!TenuExclusif(f)) es::vSansReserve(f->hDonnees);
  bDOS_UnlockFile(f->hDonnees, OCTET_ECRITURE, 1);
  f->bVerrouEcriture = 0;
  vVER_Pause();
  return r;
}

std::uint16_t wQFF_Ouvre(const QFF_Ouverture& a, std::int16_t* slotOut) {
  *slotOut = -1;
  QFF_Bascules& b = gFic->stBascules;
  if (b.bTransaction) return 44;
  ++Etat().dwCompteur;
  int slot = ChoisitSlot();
  if (slot < 0) {
    QFF_TRACE(19, "", {});
    return 10;
  }
  QFF_ContexteFichier* f = &gFic->astFichiers[slot];
  Vide(*f);
  std::string path = sQFF_ResoutChemin(a.pszRepertoire ? a.pszRepertoire : "", a.pszNom ? a.pszNom : "",
                                       a.pszExtension ? a.pszExtension : "");
  if (path.size() > 260) {
    QFF_TRACE(36, "file=%s", {win::FmtArg(path)});
    return 18;
  }
  const QFF_ParamOuverture& param = Etat().stParam;
  char mode = a.pszDescription && std::strlen(a.pszDescription) > 5 ? a.pszDescription[5] : ' ';
  f->wMotDePasse = (mode == ' ' || mode == 'M') ? 0 : wQFF_MotDePasse(param.szMotDePasse);
  f->wDecalage = wQFF_Decalage(f->wMotDePasse);
  Copie(f->szChemin, sizeof f->szChemin, path.c_str());
  Copie(f->szNomLogique, sizeof f->szNomLogique, a.pszNom);
  f->wGeneration = a.wGeneration;
  f->wType = a.wType;
  f->wTailleEnreg = a.wTaille;
  f->wControleTaille = a.wControle;
  f->wOptionsOuverture = a.wOptions;
  f->pTampon = a.pTampon;
  f->wJournal = b.awOption[1] ? 0 : param.wJournal;
  std::memcpy(f->szDrapeauxCles, param.szDrapeauxCles, sizeof f->szDrapeauxCles - 1);
  if (!b.awOption[1]) vJNL_Chemin(f, param.szRepJournal);
  // The key description; a trailing " \xE7" becomes the password word.
  std::string cles = a.pszCles ? a.pszCles : "";
  if (cles.size() >= 2 && cles.compare(cles.size() - 2, 2, " \xE7") == 0) {
    cles.resize(cles.size() - 2);
    cles.push_back(static_cast<char>(f->wMotDePasse & 0xFF));
    cles.push_back(static_cast<char>(f->wMotDePasse >> 8));
  }
  char brouillage[2] = {0, 0};
  if (a.wType != 0) {
    std::uint16_t nb = 0;
    std::int16_t lg[NDX_MAX_CLES] = {};
    bQFF_AnalyseCles(cles.c_str(), &nb, lg, brouillage);
    f->wNbCles = nb;
    std::memcpy(f->anLgCles, lg, sizeof lg);
  }
  std::uint16_t motPage = static_cast<std::uint16_t>(std::uint8_t(brouillage[0]) | (std::uint8_t(brouillage[1]) << 8));
  if (!f->pTampon) return 16;
  std::uint16_t r = wTRS_ControleOuverture(path.c_str());
  if (r) {
    QFF_TRACE(14, "file=%s", {win::FmtArg(path)});
    Vide(*f);
    return r;
  }
  // Locks are off in lock mode 3 and, in lock mode 2, for the demonstration
  // files; otherwise the drive must support them (off on a CD-ROM).
  const char* nom = std::strrchr(path.c_str(), '\\');
  nom = nom ? nom + 1 : path.c_str();
  bool demo = (b.wModeVerrou & 3) == 2 && strncasecmp(nom, "KVDEMO.", 7) == 0;
  f->bVerrouillage = (b.wModeVerrou & 3) == 3 || demo ? 0 : 1;
  if (!f->bVerrouillage) f->bVerrousCoupes = f->bExclusif = 1;
  r = f->bVerrouillage ? wVER_TesteLecteur(f) : 0;
  if (r) {
    Vide(*f);
    return r;
  }
  std::string ndx = CheminIndex(path.c_str());
  bool reconstruit = a.wType == 3;
  std::int16_t h = -1;
  if (reconstruit) {
    if (!io::bOuvre(path.c_str(), io::MODE_ECRITURE_PARTAGEE, &h)) r = 18;
    f->hDonnees = h;
    if (!r) r = wQFF_PrendVerrouEcriture(f);
    f->bVerrousCoupes = 1;
  }
  bool creation = a.bCreation;
  if (!r && creation) {
    if (!reconstruit && param.wRegistre && bDOS_IsFileExist(path.c_str())) {
      creation = false;
    } else if (!reconstruit) {
      std::int16_t hc = -1;
      if (!io::bCree(path.c_str(), &hc)) {
        QFF_TRACE(1, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(io::wDerniereErreur())});
        r = 19;
      } else {
        std::string entete = EnteteFichier(a.pszDescription, a.wTaille, f->wMotDePasse);
        std::uint32_t mark = 0;
        r = wQFF_AvantEcriture(f, JNL_CREATION, 0, nullptr, 0, 0, &mark);
        if (!r) r = wQFF_AvantEcriture(f, JNL_DONNEES, 0, entete.data(), a.wTaille, 0, &mark);
        if (!r && !es::bEcrit(hc, 0, entete.data(), a.wTaille)) {
          QFF_TRACE(6, "handle=%d recsize=%d errno=%d",
                    {win::FmtArg(hc), win::FmtArg(a.wTaille), win::FmtArg(es::nErreur())});
          r = 6;
        }
        io::vFerme(hc);
        if (!r) r = wMMO_Cree(path.c_str(), param.wFacteurMemo);
      }
    }
    // An existing file kept by a creation "if absent" keeps its index too.
    if (!r && creation && a.wType != 0) {
      std::uint16_t c = 0;
      std::int16_t lg[NDX_MAX_CLES] = {};
      char scr[2];
      bool bon = bQFF_AnalyseCles(cles.c_str(), &c, lg, scr);
      r = c < 1 || c > NDX_MAX_CLES || !bon ? 4
                                            : wNDX_Cree(std::uint16_t(slot + 1), ndx.c_str(), c, lg, motPage, a.wGeneration);
      if (r) r = r == 4 ? 4 : 55;
    }
  }
  if (!r && !reconstruit) {
    if (io::bOuvre(path.c_str(), io::MODE_ECRITURE_PARTAGEE, &h)) {
      f->hDonnees = h;
    } else if (io::bOuvre(path.c_str(), io::MODE_LECTURE_PARTAGEE, &h)) {
      f->hDonnees = h;
      f->bLectureSeule = 1;
      f->bVerrouillage = 0;
      f->wJournal = 0;
    } else {
      std::uint16_t e = io::wDerniereErreur();
      QFF_TRACE(2, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(e)});
      r = (e == win::dos::ERROR_FILE_NOT_FOUND || e == win::dos::ERROR_PATH_NOT_FOUND) ? 18 : 19;
    }
    if (!r && !((b.wModeVerrou & 2) && a.wOptions != 0)) r = wQFF_PrendVerrouEcriture(f);
  }
  std::uint8_t entete[32] = {};
  if (!r) {
    std::uint32_t lire = a.wTaille < sizeof entete ? a.wTaille : sizeof entete;
    if (!es::bLitTout(f->hDonnees, 0, entete, lire)) {
      QFF_TRACE(17, "file=%s errno=%d", {win::FmtArg(path), win::FmtArg(es::nErreur())});
      r = 16;
    }
  }
  if (!r && !reconstruit) r = wMMO_Ouvre(f, param.wFacteurMemo);
  if (!r && !creation) r = Controle(f, entete);
  if (!r && (!creation || reconstruit)) r = ControleMotDePasse(f, entete, mode);
  if (!r && a.wNumAppelant <= 500 && (creation || param.wRegistre) && !reconstruit && !b.awOption[3])
    r = wQFF_MajRegistre(a.pszNom, a.pszRepertoire, path.c_str());
  if (!r && a.wType != 0) {
    bool cle1 = f->szDrapeauxCles[0] == 'I';
    r = wNDX_Ouvre(std::uint16_t(slot + 1), ndx.c_str(), f->wNbCles, a.wGeneration,
                   reconstruit && param.wRegistre, cle1);
    if (r) {
      r = r == 22 ? 59 : 54;
    } else {
      f->bIndexOuvert = 1;
      NDX_Descripteur* d = pCAC_Descripteur(std::uint16_t(slot + 1));
      f->hIndex = d->hFichier;
      if (f->bVerrouEcriture) {
        d->stEntete.dwUsage += (d->stEntete.dwUsage & 1) ? 2 : 1;
        d->bModifie = 1;
        r = wNDX_EcritEntete(std::uint16_t(slot + 1));
      }
    }
  }
  if (r) {
    if (f->bVerrouEcriture) bDOS_UnlockFile(f->hDonnees, OCTET_ECRITURE, 1);
    FermeFichiers(f);
    Vide(*f);
    return r;
  }
  f->lNbEnreg = std::int32_t(NombreEnreg(f));
  f->wNumAppelant = a.wNumAppelant ? a.wNumAppelant : 0xFFFF;
  vQFF_Touche(f);
  *slotOut = static_cast<std::int16_t>(slot);
  if (!reconstruit && !(b.wModeVerrou & 2)) return wQFF_LibereVerrouEcriture(f);
  return 0;
}

std::uint16_t wQFF_Ferme(int slot) {
  QFF_ContexteFichier* f = pQFF_Contexte(slot);
  if (!f || f->hDonnees < 0) return 0;
  if (gFic->stBascules.bTransaction) return 44;
  if (f->wType == 3) f->wType = 2;
  vREC_Ferme(f);
  f->wModeVerrouEcriture = 0;
  std::uint16_t r = wQFF_LibereVerrouEcriture(f);
  if (f->bIndexOuvert) {
    std::uint16_t e = wNDX_Ferme(Numero(f));
    if (!r) r = e;
    f->bIndexOuvert = 0;
  }
  vMMO_Ferme(f);
  es::bCommit(f->hDonnees);
  io::vFerme(f->hDonnees);
  f->hDonnees = -1;
  vTRS_Ferme(f->szChemin);
  vVER_Ferme(f);
  if (f->hCopieCles) win::GlobalFree(f->hCopieCles);
  Vide(*f);
  return r;
}

std::uint16_t wQFF_Lit(int slot, std::int32_t n, std::int16_t lockMode, std::int16_t* deleted,
                       std::int16_t* live) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  if (deleted) *deleted = 0;
  if (live) *live = 0;
  if (n <= 0) {
    QFF_TRACE(3, "", {});
    return 16;
  }
  f->lEnregCourant = n;
  if (!SansControles(f))
    if (std::uint16_t r = wVER_LectureVerrouillee(f, n, lockMode)) return r;
  if (std::uint16_t r = LitEnreg(f, std::uint32_t(n))) return r;
  bool mort = f->pTampon[0] == '*';
  if (live) *live = mort ? 0 : 1;
  if (deleted) *deleted = mort && !(Indexe(f) && bNDX_EstGarde(Numero(f), std::uint32_t(n))) ? 1 : 0;
  return 0;
}

std::uint16_t wQFF_Ecrit(int slot, std::int32_t n) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  if (f->bLectureSeule) return 37;
  if (n <= 0) {
    QFF_TRACE(4, "", {});
    return 6;
  }
  if (!SansControles(f))
    if (std::uint16_t r = wVER_AvantEcriture(f, n)) return r;
  char statut = f->pTampon[0] == 'S' ? '*' : ' ';
  if (!Placable(f, std::uint32_t(n))) return EcritEnreg(f, std::uint32_t(n), statut, false);
  if (statut == ' ') {
    // Records between the old last one and n become deleted copies.
    std::uint8_t garde = f->pTampon[0];
    for (std::uint32_t m = NombreEnreg(f) + 1; m < std::uint32_t(n); ++m)
      if (std::uint16_t r = EcritEnreg(f, m, '*', false)) return r;
    f->pTampon[0] = garde;
  }
  return EcritEnreg(f, std::uint32_t(n), statut, false);
}

std::uint16_t wQFF_Insere(int slot, std::uint8_t* keys, std::int32_t* newNumber,
                          std::uint16_t option) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  if (f->bLectureSeule) return 37;
  std::uint16_t num = Numero(f);
  bool indexe = Indexe(f);
  QFF_Bascules& b = gFic->stBascules;
  if (option >= 2 && !indexe) return 32;
  if (option >= 12) {
    if (std::uint16_t r = AvantMaj(f)) return r;
    if (std::uint16_t r = wNDX_LibereNumero(num, std::uint32_t(f->lEnregCourant), true)) return r;
    return FinMaj(f);
  }
  if (std::uint16_t r = AvantMaj(f)) return r;
  if ((option <= 1 || option == 10) && !SansControles(f))
    if (std::uint16_t r = wVER_AvantInsertion(f)) return r;
  std::uint32_t n = 0;
  if (!indexe) {
    n = (TenuExclusif(f) || (b.wModeVerrou & 2) ? std::uint32_t(f->lNbEnreg) : NombreEnreg(f)) + 1;
    if (std::uint16_t r = EcritEnreg(f, n, ' ', false)) return r;
    f->lNbEnreg = std::int32_t(n);
    if (newNumber) *newNumber = std::int32_t(n);
    return 0;
  }
  bool ecrit = option <= 1 || option == 10;
  bool pris = false;
  if (option == 0 || option == 10) {
    if (std::uint16_t r = wNDX_NumeroNouveau(num, &n)) return r;
  } else {
    n = std::uint32_t(f->lEnregCourant);
    // The current record is one of the file's (option 1 writes it, at most
    // just past the end): a number past the end would list every number up
    // to it as free.
    // A file being rebuilt holds its write lock from its open: no other
    // program adds records, so its count then stands for what it held.
    bool compte = f->wType == 3 && n <= std::uint32_t(f->lNbEnreg);
    if (n == 0 || (!compte && n > NombreEnreg(f) + (option == 1 ? 1 : 0))) return 4;
    std::uint16_t r = wNDX_NumeroPossible(num, n);
    // The later passes of a rebuild add the keys of records whose numbers
    // an earlier pass (or the index kept by a selective one) holds already.
    if (r == 4 && f->wType == 3 && option != 1) pris = true;
    else if (r) return r;
  }
  if (option == 0 && f->szDrapeauxCles[0] == 'I')
    if (std::uint16_t r = Identifiant(f, keys)) return r;
  if (b.awOption[7] && DoublonUnique(f, keys, n, nullptr)) return 37;
  if (ecrit)
    if (std::uint16_t r = EcritEnreg(f, n, ' ', false)) return r;
  if (std::uint16_t r = wNDX_InsereCles(num, keys, n, f->szDrapeauxCles)) return r;
  if (!pris)
    if (std::uint16_t r = wNDX_PrendNumero(num, n)) return r;
  f->lEnregCourant = std::int32_t(n);
  if (newNumber) *newNumber = std::int32_t(n);
  return FinMaj(f);
}

std::uint16_t wQFF_Supprime(int slot, std::uint16_t reuse, const std::uint8_t* keys,
                            std::int32_t n) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  if (f->bLectureSeule) return 37;
  if (n <= 0) return 6;
  if (std::uint16_t r = AvantMaj(f)) return r;
  if (!SansControles(f))
    if (std::uint16_t r = wVER_AvantEcriture(f, n)) return r;
  if (Indexe(f)) {
    Retrait suivi = AvantRetrait(f, keys, std::uint32_t(n), CleSuivie(f, std::uint32_t(n)));
    if (std::uint16_t r = wNDX_SupprimeCles(Numero(f), keys, std::uint32_t(n))) return r;
    SuitRetrait(f, keys, std::uint32_t(n), suivi);
    if (std::uint16_t r = wNDX_LibereNumero(Numero(f), std::uint32_t(n), reuse == 1)) return r;
  }
  if (std::uint16_t r = EcritEnreg(f, std::uint32_t(n), '*', true)) return r;
  return Indexe(f) ? FinMaj(f) : 0;
}

std::uint16_t wQFF_Modifie(int slot, std::uint8_t* oldKeys, const std::uint8_t* newKeys,
                           std::int32_t n) {
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  if (f->bLectureSeule) return 37;
  if (n <= 0) return 6;
  bool indexe = Indexe(f);
  std::uint16_t num = Numero(f);
  if (indexe) {
    // A retry of an unfinished modification of the same record starts
    // again from the keys as they were before it.
    std::uint16_t zone = pCAC_Descripteur(num)->wLgZoneCles;
    if (f->hCopieCles && f->lCopieEnreg == n) {
      if (void* c = win::GlobalLock(f->hCopieCles)) {
        std::memcpy(oldKeys, c, f->wCopieLg);
        win::GlobalUnlock(f->hCopieCles);
      }
    } else {
      if (!f->hCopieCles) f->hCopieCles = win::GlobalAlloc(win::GMEM_MOVEABLE, 2 * NDX_TAILLE_PAGE);
      if (void* c = f->hCopieCles ? win::GlobalLock(f->hCopieCles) : nullptr) {
        std::memcpy(c, oldKeys, zone);
        win::GlobalUnlock(f->hCopieCles);
        f->lCopieEnreg = n;
        f->wCopieLg = zone;
      }
    }
  }
  if (std::uint16_t r = AvantMaj(f)) return r;
  if (!SansControles(f))
    if (std::uint16_t r = wVER_AvantEcriture(f, n)) return r;
  if (indexe) {
    if (gFic->stBascules.awOption[7] && DoublonUnique(f, newKeys, std::uint32_t(n), oldKeys)) return 37;
    bool change = false;
    for (int k = 0; k < f->wNbCles; ++k) {
      const std::uint8_t* o = pNDX_Cle(num, oldKeys, k);
      const std::uint8_t* v = pNDX_Cle(num, newKeys, k);
      if (std::memcmp(o, v, std::size_t(std::abs(f->anLgCles[k]))) == 0) continue;
      Retrait suivi = AvantRetrait(f, oldKeys, std::uint32_t(n), k);
      if (std::uint16_t r = wNDX_DeplaceCle(num, k, o, v, std::uint32_t(n))) return r;
      SuitRetrait(f, oldKeys, std::uint32_t(n), suivi);
      // The entry moved: the copy now starts from the new value.
      if (void* c = win::GlobalLock(f->hCopieCles)) {
        std::memcpy(static_cast<std::uint8_t*>(c) + (o - oldKeys), v, std::size_t(std::abs(f->anLgCles[k])));
        win::GlobalUnlock(f->hCopieCles);
      }
      change = true;
    }
    if (!change) {
      NDX_Descripteur* d = pCAC_Descripteur(num);
      ++d->stEntete.wModifications;
      d->bModifie = 1;
    }
  }
  if (std::uint16_t r = EcritEnreg(f, std::uint32_t(n), ' ', false)) return r;
  f->lCopieEnreg = 0;
  return indexe ? FinMaj(f) : 0;
}

std::uint16_t wQFF_Fonction(int slot, std::uint16_t code, std::int32_t* out) {
  QFF_Bascules& b = gFic->stBascules;
  if (code == 29 || code == 30 || code == 31) {
    b.wModeEcriture = static_cast<std::uint16_t>(code - 29);
    if (code == 29) {
      Cache().bDiffere = 1;
      return 0;
    }
    return bCAC_VideTout() ? 0 : 6;
  }
  QFF_ContexteFichier* f = pQFF_Ouvert(slot);
  if (!f) return 14;
  std::int32_t v = 0;
  NDX_Descripteur* d = Indexe(f) ? pCAC_Descripteur(Numero(f)) : nullptr;
  if (d && (code == 5 || code == 18 || code == 19))
    if (std::uint16_t r = wNDX_Actualise(Numero(f), bQFF_Partage(f))) return r;
  switch (code) {
    case 2: v = f->lEnregCourant; break;
    case 5:
      if (d) {
        v = d->stEntete.wModifications;
      } else {
        std::uint32_t c = 0;
        if (!LitCompteur(f, &c)) return 16;
        v = std::int32_t(c);
      }
      break;
    case 9:
      if (d) {
        if (std::uint16_t r = wNDX_RendReutilisables(Numero(f))) return r;
        if (std::uint16_t r = FinMaj(f)) return r;
      }
      break;
    case 18: v = d ? std::int32_t(d->stEntete.dwNbEnregLibres) : 0; break;
    case 19: v = d ? std::int32_t(d->stEntete.dwProchainEnreg) - 1 : std::int32_t(NombreEnreg(f)); break;
    default: break;
  }
  if (out) *out = v;
  return 0;
}

std::int16_t nQFF_Option(std::uint16_t option, std::int16_t value) {
  QFF_Bascules& b = gFic->stBascules;
  if (option == 4) {
    b.wModeVerrou = static_cast<std::uint16_t>(value & 0x1F);
    b.wModeEcriture = (b.wModeVerrou & 2) ? 0 : 1;
    return (b.wModeVerrou & 2) ? 0 : 1;
  }
  if (option >= 1 && option <= 7) b.awOption[option] = value ? 1 : 0;
  return value;
}

std::uint16_t wQFF_Init(std::uint16_t bits) {
  QFF_Bascules& b = gFic->stBascules;
  if (b.bTransaction) return 44;
  if (b.bInitialise)
    for (int i = 0; i < QFF_FICHIERS; ++i) wQFF_Ferme(i);
  QFF_Etat& e = Etat();
  e.dwCompteur = 0;
  vVER_FixePause(0);
  e.stParam.szModeleRegistre[0] = '\0';
  for (QFF_ContexteFichier& f : gFic->astFichiers) {
    vREC_Ferme(&f);  // the filter and the kept position of a slot never closed
    if (f.hVerrous) win::GlobalFree(f.hVerrous);
    if (f.hCopieCles) win::GlobalFree(f.hCopieCles);
    Vide(f);
  }
  if (bits & 0x20) {
    vCAC_Libere();
    b.bInitialise = 0;
  } else if (!Cache().bConstruit) {
    char v[16];
    win::GetProfileString("DURAREDAZ", "QFCACHE", "?", v, sizeof v);
    char* fin = nullptr;
    long p = std::strtol(v, &fin, 10);
    std::uint16_t pages = (fin != v && *fin == '\0' && p >= 0 && p <= QFF_PAGES_CACHE) ? std::uint16_t(p) : QFF_PAGES_CACHE;
    if (!bCAC_Construit(pages)) return 20;
    b.bInitialise = 1;
  }
  b.wModeVerrou = bits & 0x1F;
  b.wModeEcriture = (b.wModeVerrou & 2) ? 0 : 1;
  return 0;
}

}  // namespace kv::qf
