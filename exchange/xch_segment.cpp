// The shared segment of the message exchange (layout in xch_segment.h):
// mapping per session, the lock, and a first-fit arena whose free blocks are
// kept in address order so that neighbours merge again.
#include "xch_segment.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>

#include "win/session.h"
#include "xch.h"

namespace kv::xch {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'D', 'E', 'X', 'C', 'H', '1'};
constexpr std::uint32_t kArena = sizeof(XCH_Entete);
constexpr std::uint32_t kMinCharge = 16;

// The mapping of this process. Plain data, so that it stays usable while the
// process ends (the library's unload drops this process's registrations).
struct Carte {
  char racine[4096];
  std::byte* seg;
};
Carte g_carte;

pthread_mutex_t* Mutex(std::byte* seg) {
  return reinterpret_cast<pthread_mutex_t*>(Entete(seg)->verrou);
}

// Empties the lists and gives the whole arena back, the lock left as it is.
void Vide(std::byte* seg) {
  XCH_Entete* e = Entete(seg);
  std::memset(seg + sizeof e->magic, 0, offsetof(XCH_Entete, verrou) - sizeof e->magic);
  e->taille = XCH_TAILLE_SEGMENT;
  e->libre = kArena;
  auto* b = reinterpret_cast<XCH_Bloc*>(seg + kArena);
  b->taille = XCH_TAILLE_SEGMENT - kArena;
  b->suivant = 0;
}

void Prepare(std::byte* seg) {
  std::memset(seg, 0, kArena);
  Vide(seg);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(Mutex(seg), &a);
  pthread_mutexattr_destroy(&a);
  std::memcpy(Entete(seg)->magic, kMagic, sizeof kMagic);
}

XCH_Bloc* Bloc(std::byte* seg, std::uint32_t off) { return reinterpret_cast<XCH_Bloc*>(seg + off); }

// Marks of the arena walk: starts of blocks and free blocks, by 8-byte unit.
// Static, so that the check, which runs with the lock held, allocates
// nothing and cannot throw; one check runs at a time, under that lock.
using Marques = std::bitset<XCH_TAILLE_SEGMENT / 8>;
Marques g_debuts, g_libres;

// The blocks of the arena, found by walking it from its start: what the
// lists may point at.
class Blocs {
 public:
  explicit Blocs(std::byte* seg) : seg_(seg), debut_(g_debuts), libre_(g_libres) {
    debut_.reset();
    libre_.reset();
  }
  // True when the blocks tile the arena exactly.
  bool Pave() {
    std::uint32_t off = kArena;
    while (off < XCH_TAILLE_SEGMENT) {
      std::uint32_t t = Bloc(seg_, off)->taille;
      if (t < sizeof(XCH_Bloc) + kMinCharge || t % 8 || t > XCH_TAILLE_SEGMENT - off) return false;
      debut_[off / 8] = true;
      libre_[off / 8] = Bloc(seg_, off)->suivant != XCH_OCCUPE;
      nbLibres_ += libre_[off / 8];
      ++nb_;
      off += t;
    }
    return true;
  }
  // True when the free list runs in address order over every free block.
  bool ListeLibre() const {
    std::uint32_t n = 0, avant = 0;
    for (std::uint32_t off = Entete(seg_)->libre; off; off = Bloc(seg_, off)->suivant, ++n)
      if (off <= avant || off >= XCH_TAILLE_SEGMENT || off % 8 || !debut_[off / 8] || !libre_[off / 8])
        return false;
      else
        avant = off;
    return n == nbLibres_;
  }
  // True when `charge` is the payload of a block in use of at least n bytes.
  bool Occupe(std::uint32_t charge, std::uint32_t n) const {
    if (charge < kArena + sizeof(XCH_Bloc) || charge >= XCH_TAILLE_SEGMENT || charge % 8) return false;
    std::uint32_t off = charge - sizeof(XCH_Bloc);
    return debut_[off / 8] && !libre_[off / 8] && Bloc(seg_, off)->taille - sizeof(XCH_Bloc) >= n;
  }
  // True for a text ending inside its block.
  bool Texte(std::uint32_t charge) const {
    return Occupe(charge, 1) &&
           std::memchr(seg_ + charge, 0, Bloc(seg_, charge - sizeof(XCH_Bloc))->taille - sizeof(XCH_Bloc));
  }
  std::uint32_t Nombre() const { return nb_; }

 private:
  std::byte* seg_;
  Marques& debut_;
  Marques& libre_;
  std::uint32_t nb_ = 0, nbLibres_ = 0;
};

bool Instances(std::byte* seg, const Blocs& blocs) {
  const XCH_Entete* e = Entete(seg);
  std::uint32_t n = 0, avant = 0;
  for (std::uint32_t off = e->premiereInstance; off; avant = off, off = At<XCH_Instance>(seg, off)->suivant) {
    if (++n > blocs.Nombre() || !blocs.Occupe(off, sizeof(XCH_Instance))) return false;
    const XCH_Instance* i = At<XCH_Instance>(seg, off);
    if (i->precedent != avant || i->handle == 0 || i->nom[sizeof i->nom - 1] != 0) return false;
  }
  return e->derniereInstance == avant && e->nbInstances == n;
}

bool Messages(std::byte* seg, const Blocs& blocs) {
  const XCH_Entete* e = Entete(seg);
  std::uint32_t n = 0, avant = 0;
  for (std::uint32_t off = e->premierMessage; off; avant = off, off = At<XCH_Message>(seg, off)->suivant) {
    if (++n > blocs.Nombre() || !blocs.Occupe(off, sizeof(XCH_Message))) return false;
    const XCH_Message* m = At<XCH_Message>(seg, off);
    if (!blocs.Texte(m->emetteur) || !blocs.Texte(m->sujet) || !blocs.Texte(m->donnees)) return false;
  }
  return e->dernierMessage == avant && e->nbMessages == n;
}

// True when the lists and the arena hold together, so that following any
// offset stays inside the segment.
bool Coherent(std::byte* seg) {
  if (Entete(seg)->taille != XCH_TAILLE_SEGMENT) return false;
  Blocs blocs(seg);
  return blocs.Pave() && blocs.ListeLibre() && Instances(seg, blocs) && Messages(seg, blocs);
}

// Takes the lock; one left by a process that died holding it is taken over,
// and the lists it may have left half changed are checked and emptied when
// they do not hold together.
void Verrouille(std::byte* seg) {
  if (pthread_mutex_lock(Mutex(seg)) != EOWNERDEAD) return;
  if (!Coherent(seg)) Vide(seg);
  pthread_mutex_consistent(Mutex(seg));
}

// Only a segment that no other user can write is used: its records name
// addresses inside the processes that registered.
bool Sur(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens or creates the session's segment; the first process prepares it
// under an exclusive file lock, so that two starting at once agree.
std::byte* Map(const std::string& root) {
  std::string path = root + "/kvde.xch";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  std::byte* seg = nullptr;
  struct stat st{};
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && Sur(st)) {
    // A file of another size was cut short or is not ours: made anew.
    bool neuf = st.st_size != XCH_TAILLE_SEGMENT;
    if (!neuf || (ftruncate(fd, 0) == 0 && ftruncate(fd, XCH_TAILLE_SEGMENT) == 0)) {
      void* p = mmap(nullptr, XCH_TAILLE_SEGMENT, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) seg = static_cast<std::byte*>(p);
    }
    if (seg && (neuf || std::memcmp(Entete(seg)->magic, kMagic, sizeof kMagic) != 0)) {
      Prepare(seg);
    } else if (seg) {
      Verrouille(seg);
      if (!Coherent(seg)) Vide(seg);
      pthread_mutex_unlock(Mutex(seg));
    }
  }
  flock(fd, LOCK_UN);  // the mapping keeps the file open: unlock explicitly
  close(fd);
  return seg;
}

}  // namespace

std::byte* pXCH_Segment() {
  const std::string& root = win::session::Root();
  if (g_carte.seg && root == g_carte.racine) return g_carte.seg;
  if (root.size() >= sizeof g_carte.racine) return nullptr;
  if (g_carte.seg) munmap(g_carte.seg, XCH_TAILLE_SEGMENT);
  g_carte.seg = Map(root);
  std::strcpy(g_carte.racine, g_carte.seg ? root.c_str() : "");
  return g_carte.seg;
}

std::byte* pXCH_SegmentOuvert() { return g_carte.seg; }

XCH_Verrou::XCH_Verrou(std::byte* seg) : m_(Mutex(seg)) { Verrouille(seg); }

XCH_Verrou::~XCH_Verrou() { pthread_mutex_unlock(m_); }

std::uint32_t nXCH_Alloue(std::byte* seg, std::uint32_t octets) {
  if (octets > XCH_MAX_BLOC) return 0;
  std::uint32_t besoin = sizeof(XCH_Bloc) + ((std::max(octets, kMinCharge) + 7) & ~7u);
  XCH_Entete* e = Entete(seg);
  std::uint32_t* lien = &e->libre;
  for (std::uint32_t off = e->libre; off; lien = &Bloc(seg, off)->suivant, off = *lien) {
    XCH_Bloc* b = Bloc(seg, off);
    if (b->taille < besoin) continue;
    if (b->taille - besoin >= sizeof(XCH_Bloc) + kMinCharge) {
      std::uint32_t reste = off + besoin;
      Bloc(seg, reste)->taille = b->taille - besoin;
      Bloc(seg, reste)->suivant = b->suivant;
      b->taille = besoin;
      *lien = reste;
    } else {
      *lien = b->suivant;
    }
    b->suivant = XCH_OCCUPE;
    std::memset(seg + off + sizeof(XCH_Bloc), 0, b->taille - sizeof(XCH_Bloc));
    return off + sizeof(XCH_Bloc);
  }
  return 0;
}

void vXCH_Libere(std::byte* seg, std::uint32_t charge) {
  if (!charge) return;
  std::uint32_t off = charge - sizeof(XCH_Bloc);
  XCH_Bloc* b = Bloc(seg, off);
  if (b->suivant != XCH_OCCUPE) return;  // freed already
  XCH_Entete* e = Entete(seg);
  std::uint32_t avant = 0;
  std::uint32_t apres = e->libre;
  while (apres && apres < off) {
    avant = apres;
    apres = Bloc(seg, apres)->suivant;
  }
  b->suivant = apres;
  if (apres && off + b->taille == apres) {
    b->taille += Bloc(seg, apres)->taille;
    b->suivant = Bloc(seg, apres)->suivant;
  }
  if (!avant) {
    e->libre = off;
  } else if (avant + Bloc(seg, avant)->taille == off) {
    Bloc(seg, avant)->taille += b->taille;
    Bloc(seg, avant)->suivant = b->suivant;
  } else {
    Bloc(seg, avant)->suivant = off;
  }
}

std::uint32_t nXCH_CopieTexte(std::byte* seg, const char* texte, std::size_t n) {
  if (n >= XCH_MAX_BLOC) return 0;
  std::uint32_t off = nXCH_Alloue(seg, static_cast<std::uint32_t>(n + 1));
  if (off) std::memcpy(seg + off, texte, n);
  return off;
}

}  // namespace kv::xch
