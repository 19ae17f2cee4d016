// Transactions: before-images, end, cancel and the recovery of a
// transaction that a crashed program left.
#include "qfdll/qff_trans.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dosprim.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/qff_cache.h"
#include "qfdll/qff_es.h"
#include "qfdll/qff_index.h"
#include "qfdll/qff_journal.h"
#include "qfdll/qff_verrou.h"
#include "qfdll/qfio.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/session.h"

namespace kv::qf {

namespace {

struct TRS_Etat {
  char szListe[261];                  // list file of the running transaction
  std::uint16_t abParticipe[QFF_FICHIERS];  // the slot's file takes part
  std::int16_t ahTrs[QFF_FICHIERS];   // its transaction file, open while it runs
  win::HGLOBAL ahVus[QFF_FICHIERS];   // set of the places already saved (u32, 0 = empty)
  std::uint32_t adwVus[QFF_FICHIERS]; // entries in the set
  std::uint32_t adwPlace[QFF_FICHIERS];  // its capacity, a power of two
};

void Reset();
win::PerClient<TRS_Etat> gTrs(KvSegment());
QFF_Module gModule(Reset, nullptr, nullptr);

void Reset() {
  for (std::int16_t& h : gTrs->ahTrs) h = -1;
}

bool Coupe() { return Bascules().awOption[2] != 0; }

// The places of a file saved since the transaction began: only the first
// image of a place is needed to undo it, so later writes there save nothing.
// A place is the offset (< 2^31) with the top bit for the index, plus one.
std::uint32_t Place(std::uint16_t kind, std::uint32_t offset) {
  return ((kind == 2 ? 0x80000000u : 0u) | offset) + 1u;
}

bool Cherche(int slot, std::uint32_t place, bool ajoute) {
  TRS_Etat& s = *gTrs;
  if (ajoute && (s.adwVus[slot] + 1) * 2 > s.adwPlace[slot]) {
    // Grows the set to twice its room, placing the old entries again.
    std::uint32_t cap = s.adwPlace[slot] ? s.adwPlace[slot] * 2 : 1024;
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, cap * 4);
    auto* neuf = h ? static_cast<std::uint32_t*>(win::GlobalLock(h)) : nullptr;
    if (!neuf) return false;
    if (s.ahVus[slot]) {
      auto* vieux = static_cast<std::uint32_t*>(win::GlobalLock(s.ahVus[slot]));
      for (std::uint32_t i = 0; i < s.adwPlace[slot]; ++i) {
        if (!vieux[i]) continue;
        std::uint32_t j = (vieux[i] * 2654435761u) & (cap - 1);
        while (neuf[j]) j = (j + 1) & (cap - 1);
        neuf[j] = vieux[i];
      }
      win::GlobalUnlock(s.ahVus[slot]);
      win::GlobalFree(s.ahVus[slot]);
    }
    win::GlobalUnlock(h);
    s.ahVus[slot] = h;
    s.adwPlace[slot] = cap;
  }
  if (!s.ahVus[slot]) return false;
  auto* t = static_cast<std::uint32_t*>(win::GlobalLock(s.ahVus[slot]));
  std::uint32_t cap = s.adwPlace[slot], j = (place * 2654435761u) & (cap - 1);
  bool vu = false;
  while (t[j] && !(vu = t[j] == place)) j = (j + 1) & (cap - 1);
  if (!vu && ajoute) {
    t[j] = place;
    ++s.adwVus[slot];
  }
  win::GlobalUnlock(s.ahVus[slot]);
  return vu;
}

void OublieVus(int slot) {
  TRS_Etat& s = *gTrs;
  if (s.ahVus[slot]) win::GlobalFree(s.ahVus[slot]);
  s.ahVus[slot] = 0;
  s.adwVus[slot] = s.adwPlace[slot] = 0;
}

std::string AutreExtension(const std::string& path, const char* ext) {
  std::string p = path;
  std::size_t dot = p.find_last_of('.');
  std::size_t sep = p.find_last_of("\\:");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.resize(dot);
  return p + ext;
}

std::string CheminTrs(const char* dataPath) { return AutreExtension(dataPath, ".TRS"); }

bool LitFichier(const std::string& path, std::vector<std::uint8_t>* out) {
  std::int16_t h = -1;
  if (!io::bOuvre(path.c_str(), io::MODE_LECTURE_PARTAGEE, &h)) return false;
  std::uint32_t n = es::dwTaille(h);
  out->assign(n, 0);
  bool ok = n == 0 || es::bLitTout(h, 0, out->data(), n);
  io::vFerme(h);
  return ok;
}

std::vector<std::string> Lignes(const std::vector<std::uint8_t>& text) {
  std::vector<std::string> l;
  std::string cur;
  for (std::uint8_t c : text) {
    if (c == '\r' || c == '\n') {
      if (!cur.empty()) l.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(char(c));
    }
  }
  if (!cur.empty()) l.push_back(cur);
  return l;
}

// The whole entries of a transaction file, in order; an entry cut short by
// a crash (always the last) ends the list. A crash tears a write by whole
// 512-byte sectors: the entry that ends the list is torn when its header is
// whole, or zero from a sector's start on (the writes it protects were
// never made: they follow the file's sync). Any other is damage, and
// *torn is false.
struct Image {
  TRS_Entree e;
  const std::uint8_t* p;  // before-image, null without one
};
bool EnteteValide(const TRS_Entree& e) {
  return (e.wGenre == 1 || e.wGenre == 2) && (e.wLongueur == 16 || e.wLongueur == 16u + e.wTaille);
}
bool Dechire(const std::vector<std::uint8_t>& b, std::size_t at) {
  constexpr std::size_t n = sizeof(TRS_Entree) + 2;
  if (b.size() - at < n) return true;  // the file ends inside the header
  TRS_Entree e;
  std::memcpy(&e, b.data() + at, sizeof e);
  if (EnteteValide(e)) return true;  // whole: what follows it is missing
  std::size_t secteur = (at + 511) / 512 * 512;
  return secteur < at + n && std::all_of(b.begin() + std::ptrdiff_t(secteur), b.begin() + std::ptrdiff_t(at + n),
                                         [](std::uint8_t c) { return c == 0; });
}
std::vector<Image> Entrees(const std::vector<std::uint8_t>& b, bool* torn = nullptr) {
  std::vector<Image> v;
  std::size_t at = 0;
  while (at + sizeof(TRS_Entree) + 2 <= b.size()) {
    TRS_Entree e;
    std::memcpy(&e, b.data() + at, sizeof e);
    bool image = e.wLongueur != 16;
    if (!EnteteValide(e) || at + e.wLongueur + 2 > b.size()) break;
    std::uint16_t fin;
    std::memcpy(&fin, b.data() + at + e.wLongueur, 2);
    if (fin != e.wLongueur) break;
    v.push_back({e, image ? b.data() + at + sizeof e : nullptr});
    at += e.wLongueur + 2u;
  }
  if (torn) *torn = at >= b.size() || Dechire(b, at);
  return v;
}

// A data file's bytes put back go into its journal as the write that puts
// them back, so that the journal, replayed, gives the file as it is.
std::uint16_t JournaliseRetour(QFF_ContexteFichier* f, const Image& im, std::uint32_t* mark) {
  *mark = 0;
  if (!f || im.e.wGenre != 1) return 0;
  std::uint32_t R = f->wTailleEnreg, off = im.e.dwOffset;
  bool enreg = im.e.wTaille == R && off >= R && off % R == 0;
  std::uint16_t key = enreg && f->wMotDePasse ? wQFF_CleEnreg(f->wMotDePasse, f->wDecalage, off / R) : 0;
  return wQFF_AvantEcriture(f, JNL_DONNEES, off, im.p, im.e.wTaille, key, mark);
}

// The record size of a data file, from its header's four digits (0 when
// they are not digits); its header's first 15 bytes in `tete`.
std::uint32_t TailleEnreg(std::int16_t hData, std::uint8_t* tete) {
  if (!es::bLitTout(hData, 0, tete, 15)) return 0;
  std::uint32_t R = 0;
  for (int i = 7; i <= 10; ++i) {
    if (tete[i] < '0' || tete[i] > '9') return 0;
    R = R * 10 + (tete[i] - '0');
  }
  return R;
}

std::uint32_t Lu32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An index header image: of the index's form, with its own fields sound
// and the key count, lengths and generation of the index as it stands.
bool EnteteJuste(const std::uint8_t* p, const std::uint8_t* ndx) {
  NDX_Entete h{};
  std::memcpy(&h, p, NDX_TAILLE_ENTETE);
  return p[261] == '@' && p[197] == ':' && p[198] == '\\' && bNDX_ChampsSains(h) &&
         std::memcmp(p + 262, ndx + 262, 2) == 0 && std::memcmp(p + 138, ndx + 138, 46) == 0 &&
         std::memcmp(p + 284, ndx + 284, 2) == 0;
}

// Every entry of a transaction file checked against the files it restores
// before anything is written back: of its kind's places and sizes (a record
// or its status byte, the header record or its counter; an index page or
// the index header), below the lock area, an image only of a place that
// lay inside the file, and its bytes of the place's form (the headers as
// the files' own, a record's status, a page's own offset).
bool Verifie(const std::vector<Image>& v, std::int16_t hData, std::int16_t hIndex) {
  std::uint8_t tete[15];
  std::uint32_t R = TailleEnreg(hData, tete);
  if (R < 20) return false;
  std::uint8_t ndx[NDX_TAILLE_ENTETE];
  if (hIndex >= 0 && !es::bLitTout(hIndex, 0, ndx, sizeof ndx)) return false;
  for (const Image& im : v) {
    const TRS_Entree& e = im.e;
    const bool data = e.wGenre == 1;
    if (!data && hIndex < 0) return false;
    const std::uint32_t o = e.dwOffset, n = e.wTaille;
    const bool forme = data ? (o >= R ? o % R == 0 && (n == R || n == 1) : (o == 0 && n == R) || (o == 15 && n == 4))
                            : (o ? o % NDX_TAILLE_PAGE == 0 && n == NDX_TAILLE_PAGE : n == NDX_TAILLE_ENTETE);
    const std::uint64_t limite = data ? VER_ZONE : 0x7FFFFFFFu;
    if (!forme || std::uint64_t{o} + n > limite || e.dwTaille > limite || e.dwTaille % (data ? R : NDX_TAILLE_PAGE))
      return false;
    if (!im.p) {
      if (o < e.dwTaille) return false;
      continue;
    }
    const std::uint8_t* p = im.p;
    bool juste = o < e.dwTaille;
    if (data && o == 0) juste = juste && std::memcmp(p, tete, sizeof tete) == 0;
    else if (data && n != 4) juste = juste && (p[0] == ' ' || p[0] == '*');
    else if (!data && o == 0)
      juste = juste && EnteteJuste(p, ndx);
    else if (!data) juste = juste && (Lu32(p) == o || Lu32(p + 4) == 0xFFFFFFFFu);
    if (!juste) return false;
  }
  return true;
}

// Puts the images back, last entry first, on the data and index handles.
// `d` (when the index is open in this instance) gets the header image; `f`
// (when the data file is open in this instance) gets journal entries.
std::uint16_t Defait(const std::vector<Image>& v, std::int16_t hData, std::int16_t hIndex,
                     NDX_Descripteur* d, QFF_ContexteFichier* f) {
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    std::int16_t h = it->e.wGenre == 1 ? hData : hIndex;
    if (h < 0) continue;
    if (!it->p) {
      // A cut never grows the file: a write that never reached it is
      // undone already.
      if (it->e.dwTaille < es::dwTaille(h) && !es::bCoupe(h, it->e.dwTaille)) return 48;
      continue;
    }
    std::uint32_t mark = 0;
    if (std::uint16_t r = JournaliseRetour(f, *it, &mark)) return r;
    if (!es::bEcrit(h, it->e.dwOffset, it->p, it->e.wTaille)) {
      if (f) vQFF_EcritureManquee(f, mark);
      return 48;
    }
    if (d && it->e.wGenre == 2 && it->e.dwOffset == 0)
      std::memcpy(&d->stEntete, it->p, std::min<std::uint32_t>(it->e.wTaille, NDX_TAILLE_ENTETE));
  }
  if (d) es::vOublieVues(&d->stCarte);  // pages put back behind the cache
  es::bCommit(hData);
  if (hIndex >= 0) es::bCommit(hIndex);
  return 0;
}

// Writes the modified pages and headers, keeping deferred writing as it was.
bool Vide(bool flush = true) {
  std::uint16_t differe = Cache().bDiffere;
  bool ok = bCAC_VideTout(flush);
  Cache().bDiffere = differe;
  return ok;
}

// The data and index writes of the file of slot are held back until its
// transaction file, which protects them, is on disk (once for many writes).
void Retient(int slot, bool on) {
  QFF_ContexteFichier* f = pQFF_Contexte(slot);
  if (!f) return;
  std::int16_t t = gTrs->ahTrs[slot];
  for (std::int16_t h : {f->hDonnees, f->hIndex, t}) {
    if (h < 0) continue;
    if (on)
      es::vRetient(h, h == t ? -1 : t);  // the transaction file's appends are held too
    else
      es::vCesseRetenue(h);
  }
}

// Every held write, after the transaction files that protect it, then the
// writes no longer held.
bool Libere() {
  bool ok = es::bLibereTout();
  for (int i = 0; i < QFF_FICHIERS; ++i)
    if (gTrs->abParticipe[i]) Retient(i, false);
  return ok;
}

void FermeTrs(int slot) {
  if (gTrs->ahTrs[slot] >= 0) io::vFerme(gTrs->ahTrs[slot]);
  gTrs->ahTrs[slot] = -1;
  OublieVus(slot);
}

// Ends the participation of every file: transaction files closed and
// deleted, flags cleared.
void Detache() {
  for (int i = 0; i < QFF_FICHIERS; ++i) {
    if (!gTrs->abParticipe[i]) continue;
    Retient(i, false);
    FermeTrs(i);
    if (QFF_ContexteFichier* f = pQFF_Contexte(i)) bDOS_DeleteFile(CheminTrs(f->szChemin).c_str());
    gTrs->abParticipe[i] = 0;
  }
}

// Whether a data file's transaction file exists, as the write lock asks at
// every lock: the answer of the file layer's look-up (a listing of the
// folder) is kept with the time the folder last changed, and holds while
// that time stays. The answer is kept only when the clock had passed that
// time at the look-up: a later change then bears a later time. The folder
// is the one the path names at the first lock after the file's open (a
// path without a drive's root counts from the current folder then); the
// open and the close forget it.
struct TRS_Vu {
  int dossier = -1;  // the folder, open (O_PATH) for its time
  timespec quand{};  // its time of change at the look-up; 0: not kept
  bool existe = false;
};
std::unordered_map<std::string, TRS_Vu>& Vus() {
  static std::unordered_map<std::string, TRS_Vu> vus;  // by session and path
  return vus;
}
std::string CleVu(const char* dataPath) { return win::session::Root() + '|' + dataPath; }

void OublieVu(const char* dataPath) {
  auto it = Vus().find(CleVu(dataPath));
  if (it == Vus().end()) return;
  if (it->second.dossier >= 0) close(it->second.dossier);
  Vus().erase(it);
}

bool TrsExiste(const char* dataPath) {
  std::string trs = CheminTrs(dataPath);
  auto [it, neuf] = Vus().try_emplace(CleVu(dataPath));
  TRS_Vu& v = it->second;
  if (neuf) {
    std::string linux;
    if (win::dos::LinuxPath(trs.c_str(), &linux) == 0)
      v.dossier = open(linux.substr(0, linux.find_last_of('/') + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  struct stat st {};
  if (v.dossier < 0 || fstat(v.dossier, &st) != 0) {
    v.quand = {};
    return bDOS_IsFileExist(trs.c_str()) != 0;
  }
  auto egal = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  if (v.quand.tv_sec && egal(v.quand, st.st_mtim)) return v.existe;
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  v.existe = bDOS_IsFileExist(trs.c_str()) != 0;
  bool passe = now.tv_sec > st.st_mtim.tv_sec || (now.tv_sec == st.st_mtim.tv_sec && now.tv_nsec > st.st_mtim.tv_nsec);
  v.quand = passe ? st.st_mtim : timespec{};
  return v.existe;
}

bool SansControle(const QFF_ContexteFichier* f) {
  bool mode2 = (Bascules().wModeVerrou & 2) != 0;
  if (f->bLectureSeule || f->wStation) return false;
  if (mode2) return f->wOptionsOuverture == 0;
  return f->bVerrousCoupes || !f->bVerrouillage;
}

}  // namespace

bool bTRS_Participe(int slot) {
  return Bascules().bTransaction && slot >= 0 && slot < QFF_FICHIERS && gTrs->abParticipe[slot];
}

std::uint16_t wTRS_Debut(const char* listFile) {
  QFF_Bascules& b = Bascules();
  if (b.bTransaction) return 44;
  if (Coupe()) return 0;
  std::string liste = listFile ? listFile : "";
  if (liste.empty() || liste.size() > 260) return 45;
  if (bDOS_IsFileExist(liste.c_str()) || bDOS_IsFileExist(AutreExtension(liste, ".TRF").c_str())) {
    QFF_TRACE(18, "file=%s", {win::FmtArg(liste)});
    return 47;
  }
  if (!Vide()) return 6;
  std::int16_t h = -1;
  if (!io::bCree(liste.c_str(), &h)) return 45;
  std::uint32_t at = 0;
  bool ok = true;
  int n = 0;
  for (int i = 0; i < QFF_FICHIERS && ok; ++i) {
    QFF_ContexteFichier* f = pQFF_Ouvert(i);
    if (!f || !SansControle(f)) continue;
    std::string ligne = std::string(f->szChemin) + "\r\n";
    ok = es::bEcrit(h, at, ligne.data(), std::uint32_t(ligne.size()));
    at += std::uint32_t(ligne.size());
    std::int16_t t = -1;
    if (ok) ok = io::bCree(CheminTrs(f->szChemin).c_str(), &t);
    if (ok) {
      gTrs->ahTrs[i] = t;
      gTrs->abParticipe[i] = 1;
      ++n;
    }
  }
  if (ok) ok = es::bCommit(h);
  io::vFerme(h);
  if (!ok || n == 0) {
    // A start that fails leaves nothing that would block the files.
    Detache();
    bDOS_DeleteFile(liste.c_str());
    return 45;
  }
  std::strncpy(gTrs->szListe, liste.c_str(), sizeof gTrs->szListe - 1);
  b.bTransaction = 1;
  if (!Vide(false)) return 6;  // nothing changed since the flush above
  for (int i = 0; i < QFF_FICHIERS; ++i)
    if (gTrs->abParticipe[i]) Retient(i, true);
  return 0;
}

std::uint16_t wTRS_AvantImage(QFF_ContexteFichier* f, std::uint16_t kind, std::uint32_t offset,
                              std::uint32_t size) {
  if (!Bascules().bTransaction || Coupe()) return 0;
  int slot = nQFF_Slot(f);
  if (!bTRS_Participe(slot)) return 0;
  std::int16_t h = kind == 1 ? f->hDonnees : f->hIndex;
  std::int16_t t = gTrs->ahTrs[slot];
  if (h < 0 || t < 0) return 48;
  // A record's image is the whole record, whatever part of it is written.
  std::uint16_t R = f->wTailleEnreg;
  if (kind == 1 && offset >= R && offset % R == 0 && size < R) size = R;
  if (Cherche(slot, Place(kind, offset), false)) return 0;
  TRS_Entree e{};
  e.wGenre = kind;
  e.dwTaille = es::dwTaille(h);
  e.dwOffset = offset;
  e.wTaille = static_cast<std::uint16_t>(size);
  bool image = offset < e.dwTaille;
  e.wLongueur = static_cast<std::uint16_t>(image ? 16 + size : 16);
  std::vector<std::uint8_t> b(sizeof e + (image ? size : 0) + 2, 0);
  std::memcpy(b.data(), &e, sizeof e);
  if (image) {
    // Read where the engine reads the place: the file's mapping, with the
    // writes held back over it, when there is one.
    NDX_Descripteur* d = kind == 2 ? pCAC_Descripteur(std::uint16_t(slot + 1)) : nullptr;
    es::Carte* c = kind == 2 ? (d && d->hFichier == h ? &d->stCarte : nullptr) : es::pCarte(h);
    std::uint32_t done = 0;
    if (!es::bLitCarte(c, h, offset, b.data() + sizeof e, size, &done)) return 16;
  }
  std::memcpy(b.data() + b.size() - 2, &e.wLongueur, 2);
  // The image reaches the disk before the write it protects: that write is
  // held back until the transaction file is committed.
  if (!es::bEcrit(t, es::dwTaille(t), b.data(), std::uint32_t(b.size()))) {
    // Traces above 36 are this engine's own: the lookup file has no section for them.
    QFF_TRACE(51, "errno=%d", {win::FmtArg(es::nErreur())});
    return 48;
  }
  Cherche(slot, Place(kind, offset), true);
  return 0;
}

std::uint16_t wTRS_Fin() {
  QFF_Bascules& b = Bascules();
  if (Coupe()) return 0;
  if (!b.bTransaction) return 46;
  // The files are committed below, after their held writes.
  if (!Vide(false) || !Libere()) return 6;
  for (int i = 0; i < QFF_FICHIERS; ++i)
    if (QFF_ContexteFichier* f = gTrs->abParticipe[i] ? pQFF_Ouvert(i) : nullptr) {
      es::bCommit(f->hDonnees);
      if (f->hIndex >= 0) es::bCommit(f->hIndex);
    }
  std::string fait = AutreExtension(gTrs->szListe, ".TRF");
  if (!bDOS_RenameFile(gTrs->szListe, fait.c_str())) {
    for (int i = 0; i < QFF_FICHIERS; ++i)
      if (gTrs->abParticipe[i]) Retient(i, true);  // still running: held again
    return 45;
  }
  Detache();
  bDOS_DeleteFile(fait.c_str());
  b.bTransaction = 0;
  return 0;
}

std::uint16_t wTRS_Annule() {
  QFF_Bascules& b = Bascules();
  if (Coupe()) return 0;
  if (!b.bTransaction) return 46;
  if (!Vide() || !Libere()) return 6;
  b.bTransaction = 0;
  for (int i = 0; i < QFF_FICHIERS; ++i) {
    if (!gTrs->abParticipe[i]) continue;
    FermeTrs(i);
    QFF_ContexteFichier* f = pQFF_Contexte(i);
    std::string trs = CheminTrs(f->szChemin);
    std::vector<std::uint8_t> octets;
    if (!LitFichier(trs, &octets)) return 48;
    NDX_Descripteur* d = f->bIndexOuvert ? pCAC_Descripteur(static_cast<std::uint16_t>(i + 1)) : nullptr;
    // The cached pages are clean (written above) and about to be replaced.
    if (d && !bCAC_LiberePages(d)) return 6;
    if (std::uint16_t r = Defait(Entrees(octets), f->hDonnees, f->hIndex, d, f)) return r;
    if (d) d->bModifie = 0;
    bDOS_DeleteFile(trs.c_str());
    gTrs->abParticipe[i] = 0;
    wQFF_Ferme(i);
  }
  bDOS_DeleteFile(gTrs->szListe);
  return 0;
}

std::uint16_t wTRS_Recupere(const char* listFile) {
  if (Bascules().bTransaction) return 44;
  std::string liste = listFile ? listFile : "";
  std::string fait = AutreExtension(liste, ".TRF");
  std::vector<std::uint8_t> texte;
  if (LitFichier(liste, &texte)) {
    // Every file the list names, with its transaction file when it has one;
    // all are checked before anything is written. A list that names a file
    // that does not exist, or whose transaction files do not fit their
    // files, is refused (47): the files stay as they were, blocked, for the
    // reindex tool. One whose files have no transaction file (a start cut
    // short) blocks nothing: it goes, and there was no transaction (46).
    struct Reprise {
      std::string data, trs;
      std::vector<std::uint8_t> octets;
      std::vector<Image> images;
      std::int16_t hd = -1, hi = -1;
    };
    std::vector<Reprise> v;
    auto ferme = [&v] {
      for (Reprise& r : v) {
        if (r.hd >= 0) io::vFerme(r.hd);
        if (r.hi >= 0) io::vFerme(r.hi);
        r.hd = r.hi = -1;
      }
    };
    bool sain = true;
    for (const std::string& data : Lignes(texte)) {
      Reprise r{data, CheminTrs(data.c_str()), {}, {}};
      if (!bDOS_IsFileExist(data.c_str())) sain = false;
      if (!sain || !LitFichier(r.trs, &r.octets)) continue;
      v.push_back(std::move(r));
    }
    for (Reprise& r : v) {
      if (!sain) break;
      r.images = Entrees(r.octets, &sain);
      std::string ndx = AutreExtension(r.data, ".NDX");
      sain = sain && io::bOuvre(r.data.c_str(), io::MODE_ECRITURE_PARTAGEE, &r.hd) &&
             (!bDOS_IsFileExist(ndx.c_str()) || io::bOuvre(ndx.c_str(), io::MODE_ECRITURE_PARTAGEE, &r.hi)) &&
             Verifie(r.images, r.hd, r.hi);
    }
    if (!sain) {
      ferme();
      QFF_TRACE(14, "file=%s", {win::FmtArg(liste)});
      return 47;
    }
    if (v.empty()) {
      bDOS_DeleteFile(liste.c_str());
      return 46;
    }
    for (Reprise& r : v) {
      if (std::uint16_t e = Defait(r.images, r.hd, r.hi, nullptr, nullptr)) {
        ferme();
        return e;
      }
      io::vFerme(r.hd);
      if (r.hi >= 0) io::vFerme(r.hi);
      r.hd = r.hi = -1;
      bDOS_DeleteFile(r.trs.c_str());
    }
    bDOS_DeleteFile(liste.c_str());
    return 0;
  }
  if (LitFichier(fait, &texte)) {
    for (const std::string& data : Lignes(texte)) bDOS_DeleteFile(CheminTrs(data.c_str()).c_str());
    bDOS_DeleteFile(fait.c_str());
    return 0;
  }
  return 46;
}

void vTRS_Ferme(const char* dataPath) { OublieVu(dataPath); }

std::uint16_t wTRS_ControleOuverture(const char* dataPath) {
  OublieVu(dataPath);
  if (Coupe()) return 0;
  std::string trs = CheminTrs(dataPath);
  if (!bDOS_IsFileExist(trs.c_str())) return 0;
  QFF_TRACE(14, "file=%s", {win::FmtArg(trs)});
  return 47;
}

std::uint16_t wTRS_ControleVerrou(const QFF_ContexteFichier* f) {
  if (Coupe() || f->bExclusif || f->wStation || bTRS_Participe(nQFF_Slot(f))) return 0;
  if (!TrsExiste(f->szChemin)) return 0;
  QFF_TRACE(14, "file=%s", {win::FmtArg(f->szChemin)});
  return 38;
}

}  // namespace kv::qf
