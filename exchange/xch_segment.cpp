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

void Prepare(std::byte* seg) {
  XCH_Entete* e = Entete(seg);
  std::memset(seg, 0, kArena);
  e->taille = XCH_TAILLE_SEGMENT;
  e->libre = kArena;
  auto* b = reinterpret_cast<XCH_Bloc*>(seg + kArena);
  b->taille = XCH_TAILLE_SEGMENT - kArena;
  b->suivant = 0;
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(Mutex(seg), &a);
  pthread_mutexattr_destroy(&a);
  std::memcpy(e->magic, kMagic, sizeof kMagic);
}

// Opens or creates the session's segment; the first process prepares it
// under an exclusive file lock, so that two starting at once agree.
std::byte* Map(const std::string& root) {
  std::string path = root + "/kvde.xch";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::byte* seg = nullptr;
  struct stat st{};
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 &&
      (st.st_size >= XCH_TAILLE_SEGMENT || ftruncate(fd, XCH_TAILLE_SEGMENT) == 0)) {
    void* p = mmap(nullptr, XCH_TAILLE_SEGMENT, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      seg = static_cast<std::byte*>(p);
      if (std::memcmp(Entete(seg)->magic, kMagic, sizeof kMagic) != 0 ||
          Entete(seg)->taille != XCH_TAILLE_SEGMENT)
        Prepare(seg);
    }
  }
  flock(fd, LOCK_UN);  // the mapping keeps the file open: unlock explicitly
  close(fd);
  return seg;
}

XCH_Bloc* Bloc(std::byte* seg, std::uint32_t off) { return reinterpret_cast<XCH_Bloc*>(seg + off); }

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

XCH_Verrou::XCH_Verrou(std::byte* seg) : m_(Mutex(seg)) {
  if (pthread_mutex_lock(m_) == EOWNERDEAD) pthread_mutex_consistent(m_);
}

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
