// Positional file access of the engine, and the writes it holds back.
#include "qfdll/qff_es.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "qfdll/qfio.h"
#include "win/dos.h"
#include "win/powercut.h"

namespace kv::qf::es {

namespace {

// The Linux descriptor behind a handle of the primitives (a platform handle,
// or a number of the 32-bit file service), -1 when none.
int Descripteur(std::int16_t h) {
  return win::dos::LinuxFd(static_cast<win::HFILE>(hDOS_GetH32(h)));
}

}  // namespace

// A data file's reserve: deleted records written past the end the file's
// size counts for the engine, up to `bout`; `fin` moves up as records are
// written into it. The descriptor, its file and the process are kept for
// the cut at the process's end (a forked child must not cut its parent's
// file, nor a descriptor number another file took since).
struct Reserve {
  std::uint32_t fin = 0, bout = 0;  // both 0: no reserve in the file
  std::uint32_t pas = 0;            // records of the next reserve (0: none yet)
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  pid_t pid = 0;
  std::vector<std::uint8_t> modele;
};

namespace {

std::vector<Carte>& Cartes();

// The data file mapping of a handle holding a reserve, else null.
Carte* AvecReserve(std::int16_t h) {
  std::vector<Carte>& v = Cartes();
  if (h < 0 || std::size_t(h) >= v.size()) return nullptr;
  Carte* c = &v[std::size_t(h)];
  return c->pReserve && c->pReserve->bout ? c : nullptr;
}

// Bytes below `end` were written: the counted end follows them, and the
// reserve is gone once they reach its end.
void Avance(Carte* c, std::uint64_t end) {
  Reserve* r = c->pReserve;
  if (!r || !r->bout || end <= r->fin) return;
  if (end >= r->bout) r->fin = r->bout = 0;
  else r->fin = std::uint32_t(end);
}
void Avance(std::int16_t h, std::uint64_t end) {
  if (Carte* c = AvecReserve(h)) Avance(c, end);
}

// Whether bytes below `end` pass the end the file's size counts.
bool Passe(const Carte* c, std::uint64_t end) { return c->pReserve && c->pReserve->bout && end > c->pReserve->fin; }

// Cuts the reserve off the file.
void Coupe(Carte* c) {
  Reserve* r = c->pReserve;
  if (!r || !r->bout) return;
  struct stat st {};
  if (r->pid == getpid() && fstat(r->fd, &st) == 0 && st.st_dev == r->dev && st.st_ino == r->ino &&
      ftruncate(r->fd, off_t{r->fin}) != 0)
    return;
  c->taille = std::min(c->taille, r->fin);
  r->fin = r->bout = 0;
}

bool LitFichier(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
                std::uint32_t* done) {
  *done = 0;
  int fd = Descripteur(h);
  if (fd < 0) {
    // Not a platform handle: whole reads only.
    if (!io::bLitA(h, offset, buffer, count)) {
      errno = EIO;
      return false;
    }
    *done = count;
    return true;
  }
  std::uint32_t total = 0;
  while (total < count) {
    ssize_t n = pread(fd, static_cast<char*>(buffer) + total, count - total, off_t{offset} + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *done = total;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  *done = total;
  return true;
}

bool EcritFichier(std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count) {
  int fd = Descripteur(h);
  if (fd < 0) {
    if (io::bEcritA(h, offset, buffer, count)) return true;
    errno = EIO;
    return false;
  }
  win::powercut::BeforeWrite(fd, offset, buffer, count);
  std::uint32_t total = 0;
  while (total < count) {
    ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + total, count - total,
                       off_t{offset} + total);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    total += static_cast<std::uint32_t>(n);
  }
  Avance(h, std::uint64_t{offset} + count);
  return true;
}

// The writes held back of one handle: pieces that do not overlap, by offset.
struct Retenue {
  std::int16_t h;
  std::int16_t hGarant;  // the file that must be on disk before the pieces
  std::map<std::uint32_t, std::string> morceaux;
  std::uint32_t fin;  // the file's size with the pieces
};
constexpr std::size_t RETENUE_MAX = 8u << 20;  // bytes held at most
struct Retenues {
  std::vector<Retenue> v;
  std::size_t octets = 0;
};
Retenues& R() {
  static Retenues r;
  return r;
}
Retenue* Tenue(std::int16_t h) {
  for (Retenue& t : R().v)
    if (t.h == h) return &t;
  return nullptr;
}

void Pose(Retenue& t, std::uint32_t off, const void* p, std::uint32_t n) {
  std::uint64_t end = std::uint64_t{off} + n;
  auto it = t.morceaux.lower_bound(off);
  if (it != t.morceaux.begin()) {
    auto pr = std::prev(it);
    if (pr->first + pr->second.size() > off) it = pr;
  }
  while (it != t.morceaux.end() && it->first < end) {
    std::uint64_t a = it->first, b = a + it->second.size();
    std::string s = std::move(it->second);
    R().octets -= s.size();
    it = t.morceaux.erase(it);
    if (a < off) {
      R().octets += off - a;
      t.morceaux.emplace(std::uint32_t(a), s.substr(0, std::size_t(off - a)));
    }
    if (b > end) {
      R().octets += b - end;
      it = t.morceaux.emplace(std::uint32_t(end), s.substr(std::size_t(end - a))).first;
    }
  }
  R().octets += n;
  // A piece that follows the one before it (appends) joins it: one write.
  auto next = t.morceaux.lower_bound(off);
  if (next != t.morceaux.begin()) {
    auto pr = std::prev(next);
    if (pr->first + pr->second.size() == off) {
      pr->second.append(static_cast<const char*>(p), n);
      t.fin = std::max<std::uint32_t>(t.fin, std::uint32_t(end));
      return;
    }
  }
  t.morceaux.emplace(off, std::string(static_cast<const char*>(p), n));
  t.fin = std::max<std::uint32_t>(t.fin, std::uint32_t(end));
}

// The mapping a handle's writes may go through: the one linked to it, else
// its data file mapping, null when none.
struct Liens {
  std::vector<Carte*> v;
};
Liens& L() {
  static Liens l;
  return l;
}
Carte* Liee(std::int16_t h) {
  if (h < 0) return nullptr;
  if (std::size_t(h) < L().v.size() && L().v[std::size_t(h)]) return L().v[std::size_t(h)];
  std::vector<Carte>& c = Cartes();
  return std::size_t(h) < c.size() && c[std::size_t(h)].p ? &c[std::size_t(h)] : nullptr;
}

// A held write released: through the handle's mapping when it lies in the
// file as mapped (after its guarantor's commit, as a written one would),
// else to the file. A guarantor's own writes, and writes in the power-cut
// test mode, go to the file.
bool EcritLibere(const Retenue& t, std::uint32_t off, const void* p, std::uint32_t n) {
  Carte* c = t.hGarant < 0 || win::powercut::Armed() ? nullptr : Liee(t.h);
  std::uint64_t fin = std::uint64_t{off} + n;
  if (c && c->bEcriture && fin <= c->taille) {
    std::memcpy(c->p + off, p, n);
    Avance(c, fin);
    return true;
  }
  if (!EcritFichier(t.h, off, p, n)) return false;
  if (c && fin > c->taille && fin <= c->longueur) c->taille = static_cast<std::uint32_t>(fin);
  return true;
}

// A read of a held handle: what the file holds, zeros up to the held end (a
// gap reads as zeros), then the held pieces over it.
void Recouvre(const Retenue& t, std::uint32_t off, std::uint8_t* b, std::uint32_t count, std::uint32_t* done) {
  std::uint64_t end = std::uint64_t{off} + count;
  if (t.fin > std::uint64_t{off} + *done) {
    std::uint32_t jusque = std::uint32_t(std::min<std::uint64_t>(end, t.fin) - off);
    std::memset(b + *done, 0, jusque - *done);
    *done = jusque;
  }
  auto it = t.morceaux.lower_bound(off);
  if (it != t.morceaux.begin()) --it;
  for (; it != t.morceaux.end() && it->first < end; ++it) {
    std::uint64_t a = std::max<std::uint64_t>(it->first, off);
    std::uint64_t z = std::min<std::uint64_t>(it->first + it->second.size(), end);
    if (a < z) std::memcpy(b + (a - off), it->second.data() + (a - it->first), std::size_t(z - a));
  }
}

}  // namespace

void vRetient(std::int16_t h, std::int16_t garant) {
  if (h < 0 || Tenue(h)) return;
  R().v.push_back(Retenue{h, garant, {}, dwTaille(h)});
}

bool bRetenu(std::int16_t h) { return !R().v.empty() && Tenue(h); }

bool bLibereTout() {
  Retenues& r = R();
  if (r.octets == 0) return true;
  auto ecrit = [&](Retenue& t) {
    bool ok = true;
    for (auto& [off, s] : t.morceaux) {
      ok = EcritLibere(t, off, s.data(), std::uint32_t(s.size())) && ok;
      r.octets -= std::min(r.octets, s.size());
    }
    t.morceaux.clear();
    return ok;
  };
  // The guarantors' own held writes first, then each guarantor synced
  // once, then the writes they protect.
  for (Retenue& t : r.v)
    if (t.hGarant < 0 && !ecrit(t)) return false;
  std::vector<std::int16_t> faits;
  for (const Retenue& t : r.v) {
    if (t.morceaux.empty() || t.hGarant < 0) continue;
    if (std::find(faits.begin(), faits.end(), t.hGarant) != faits.end()) continue;
    if (!bDOS_CommitFile(t.hGarant)) return false;
    faits.push_back(t.hGarant);
  }
  bool ok = true;
  for (Retenue& t : r.v) ok = ecrit(t) && ok;
  r.octets = 0;
  return ok;
}

void vCesseRetenue(std::int16_t h) {
  auto& v = R().v;
  v.erase(std::remove_if(v.begin(), v.end(), [h](const Retenue& t) { return t.h == h; }), v.end());
}

bool bLit(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
          std::uint32_t* done) {
  // The file holds nothing past a reserve's counted end; held writes past
  // it are still laid over what was read.
  std::uint32_t dansFichier = count;
  if (const Carte* c = AvecReserve(h); c && Passe(c, std::uint64_t{offset} + count))
    dansFichier = offset < c->pReserve->fin ? c->pReserve->fin - offset : 0;
  bool ok = LitFichier(h, offset, buffer, dansFichier, done);
  if (ok && !R().v.empty())
    if (const Retenue* t = Tenue(h)) Recouvre(*t, offset, static_cast<std::uint8_t*>(buffer), count, done);
  return ok;
}

bool bLitTout(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  return bLit(h, offset, buffer, count, &done) && done == count;
}

bool bEcrit(std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count) {
  if (!R().v.empty())
    if (Retenue* t = Tenue(h)) {
      Pose(*t, offset, buffer, count);
      return R().octets <= RETENUE_MAX || bLibereTout();
    }
  return EcritFichier(h, offset, buffer, count);
}

namespace {

// Makes the mapping, or makes it again larger, so that it covers the file as
// it stands; true when the bytes below `fin` lie in the file as mapped.
bool Couvre(Carte* c, std::int16_t h, std::uint64_t fin) {
  if (c->p && fin <= c->taille) return true;
  int fd = Descripteur(h);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  std::uint64_t size = std::uint64_t(st.st_size);
  if (!c->p || size > c->longueur) {
    if (c->p) munmap(c->p, c->longueur);
    c->p = nullptr;
    // Room to grow, so that the mapping is seldom made again.
    std::uint64_t len = std::max<std::uint64_t>(size * 2, std::uint64_t{16} << 20);
    len = std::min<std::uint64_t>(len, 0xFFFFF000u);
    bool rw = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    void* m = mmap(nullptr, len, rw ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return false;
    c->p = static_cast<std::uint8_t*>(m);
    c->longueur = static_cast<std::uint32_t>(len);
    c->bEcriture = rw;
  }
  c->taille = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, c->longueur));
  return fin <= c->taille;
}

// The mappings of data files, by handle (the file layer's handles are
// small numbers, unique in the process).
std::vector<Carte>& Cartes() {
  static std::vector<Carte> v;
  return v;
}

// Every reserve of this process cut off and dropped at its end (a normal
// end without closing the files leaves no deleted records behind).
void CoupeTout() {
  for (Carte& c : Cartes()) {
    Coupe(&c);
    delete c.pReserve;
    c.pReserve = nullptr;
  }
}

constexpr std::uint32_t RESERVE_OCTETS = 64u << 10;

// A whole record appended past the reserve (or with none) goes to the file
// in one system call with a new reserve behind it, below `limit`; false
// when there is no model for one, and the record is still to be written.
// The reserve pays for itself only when appends follow: the first append
// of a model's life takes none, the next ones a reserve that doubles from
// one record, up to about 64 KiB.
bool AjouteAvecReserve(Carte* c, std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count,
                       std::uint32_t limit) {
  Reserve* r = c->pReserve;
  if (!r || r->bout || !c->bEcriture || count != r->modele.size() || offset % count) return false;
  std::uint64_t fin = std::uint64_t{offset} + count;
  std::uint64_t nb = std::min<std::uint64_t>({RESERVE_OCTETS / count, (limit - fin) / count, r->pas});
  r->pas = std::max<std::uint32_t>(1, std::min<std::uint32_t>(r->pas * 2, RESERVE_OCTETS / count));
  int fd = Descripteur(h);
  struct stat st {};
  if (nb == 0 || fd < 0 || fstat(fd, &st) != 0 || std::uint64_t(st.st_size) != offset) return false;
  std::vector<std::uint8_t> b(count * (nb + 1));
  std::memcpy(b.data(), buffer, count);
  for (std::uint64_t i = 1; i <= nb; ++i) std::memcpy(b.data() + i * count, r->modele.data(), count);
  if (!EcritFichier(h, offset, b.data(), std::uint32_t(b.size()))) {
    // Nothing of a write that failed half way is left for the size to
    // count; the record then goes the plain way, which reports the failure.
    int e = errno;
    if (ftruncate(fd, off_t{offset}) == 0) errno = e;
    return false;
  }
  static const bool enregistre = std::atexit(CoupeTout) == 0;
  (void)enregistre;
  r->fin = std::uint32_t(fin);
  r->bout = std::uint32_t(fin + nb * count);
  r->fd = fd;
  r->dev = st.st_dev;
  r->ino = st.st_ino;
  r->pid = getpid();
  Couvre(c, h, r->bout);
  return true;
}

}  // namespace

// A held handle reads through the mapping only what the file holds, with
// its held writes over it.
bool bLitCarte(Carte* c, std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count) {
  std::uint64_t fin = std::uint64_t{offset} + count;
  if (!c || Passe(c, fin) || !Couvre(c, h, fin)) return bLitTout(h, offset, buffer, count);
  std::memcpy(buffer, c->p + offset, count);
  std::uint32_t done = count;
  if (!R().v.empty())
    if (const Retenue* t = Tenue(h)) Recouvre(*t, offset, static_cast<std::uint8_t*>(buffer), count, &done);
  return true;
}

const std::uint8_t* pVoitCarte(Carte* c, std::int16_t h, std::uint32_t offset, std::uint32_t count) {
  std::uint64_t fin = std::uint64_t{offset} + count;
  if (bRetenu(h) || Passe(c, fin) || !Couvre(c, h, fin)) return nullptr;
  return c->p + offset;
}

bool bLitCarte(Carte* c, std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
               std::uint32_t* done) {
  std::uint64_t fin = std::uint64_t{offset} + count;
  if (!c || Passe(c, fin) || !Couvre(c, h, fin)) return bLit(h, offset, buffer, count, done);
  std::memcpy(buffer, c->p + offset, count);
  *done = count;
  if (!R().v.empty())
    if (const Retenue* t = Tenue(h)) Recouvre(*t, offset, static_cast<std::uint8_t*>(buffer), count, done);
  return true;
}

bool bEcritCarte(Carte* c, std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count,
                 std::uint32_t limit) {
  std::uint64_t fin = std::uint64_t{offset} + count;
  bool tenue = !R().v.empty() && Tenue(h);
  if (!c || tenue || win::powercut::Armed() || fin > limit) return bEcrit(h, offset, buffer, count);
  // A file not mapped yet is mapped by its first write inside it; a write
  // past the end of the file as mapped goes to the file, which then holds it.
  bool dedans = c->p ? fin <= c->taille : Couvre(c, h, fin);
  if (dedans && c->bEcriture) {
    std::memcpy(c->p + offset, buffer, count);
    Avance(c, fin);
    return true;
  }
  if (AjouteAvecReserve(c, h, offset, buffer, count, limit)) return true;
  if (!bEcrit(h, offset, buffer, count)) return false;
  if (c->p && fin > c->taille && fin <= c->longueur) c->taille = static_cast<std::uint32_t>(fin);
  return true;
}

void vSansReserve(std::int16_t h) {
  std::vector<Carte>& v = Cartes();
  if (h < 0 || std::size_t(h) >= v.size() || !v[std::size_t(h)].pReserve) return;
  Coupe(&v[std::size_t(h)]);
  delete v[std::size_t(h)].pReserve;
  v[std::size_t(h)].pReserve = nullptr;
}

void vModeleReserve(Carte* c, const void* modele, std::uint16_t n) {
  if (!c->pReserve) c->pReserve = new Reserve;
  const auto* m = static_cast<const std::uint8_t*>(modele);
  c->pReserve->modele.assign(m, m + n);
}

Carte* pCarte(std::int16_t h) {
  if (h < 0) return nullptr;
  std::vector<Carte>& v = Cartes();
  if (std::size_t(h) >= v.size()) v.resize(std::size_t(h) + 1, Carte{});
  return &v[std::size_t(h)];
}

void vOublieCarte(std::int16_t h) {
  std::vector<Carte>& v = Cartes();
  if (h >= 0 && std::size_t(h) < v.size()) {
    Coupe(&v[std::size_t(h)]);
    vLibereCarte(&v[std::size_t(h)]);
  }
  vLieCarte(h, nullptr);
}

void vLieCarte(std::int16_t h, Carte* c) {
  if (h < 0) return;
  std::vector<Carte*>& v = L().v;
  if (std::size_t(h) >= v.size()) {
    if (!c) return;
    v.resize(std::size_t(h) + 1, nullptr);
  }
  v[std::size_t(h)] = c;
}

bool bCoupe(std::int16_t h, std::uint32_t size) {
  std::vector<Carte>& v = Cartes();
  if (h >= 0 && std::size_t(h) < v.size() && v[std::size_t(h)].pReserve)
    v[std::size_t(h)].pReserve->fin = v[std::size_t(h)].pReserve->bout = 0;  // the cut takes it
  if (Carte* c = Liee(h); c && c->taille > size) c->taille = size;
  return bDOS_SetSize(h, size) != 0;
}

void vLibereCarte(Carte* c) {
  if (c->p) munmap(c->p, c->longueur);
  std::free(c->pVues);
  delete c->pReserve;
  *c = Carte{};
}

bool bVue(const Carte* c, std::uint32_t offset) {
  std::uint32_t page = offset / 1024;
  return page / 8 < c->nVues && (c->pVues[page / 8] >> (page % 8) & 1);
}

void vVue(Carte* c, std::uint32_t offset, bool sound) {
  std::uint32_t page = offset / 1024, octet = page / 8;
  if (octet >= c->nVues) {
    if (!sound) return;
    std::uint32_t n = std::max<std::uint32_t>(octet + 1, c->nVues * 2);
    auto* v = static_cast<std::uint8_t*>(std::realloc(c->pVues, n));
    if (!v) return;
    std::memset(v + c->nVues, 0, n - c->nVues);
    c->pVues = v;
    c->nVues = n;
  }
  std::uint8_t bit = static_cast<std::uint8_t>(1u << (page % 8));
  c->pVues[octet] = static_cast<std::uint8_t>(sound ? c->pVues[octet] | bit : c->pVues[octet] & ~bit);
}

void vOublieVues(Carte* c) {
  if (c->pVues) std::memset(c->pVues, 0, c->nVues);
}

std::uint32_t dwTaille(std::int16_t h) {
  if (!R().v.empty())
    if (const Retenue* t = Tenue(h)) return t->fin;
  if (const Carte* c = AvecReserve(h)) return c->pReserve->fin;
  int fd = Descripteur(h);
  if (fd < 0) return io::dwTaille(h);
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<std::uint32_t>(st.st_size);
}

bool bCommit(std::int16_t h) {
  if (!R().v.empty() && Tenue(h) && !bLibereTout()) return false;
  return bDOS_CommitFile(h) != 0;
}

int nErreur() { return errno; }

}  // namespace kv::qf::es
