// The session's shared segment (layout in shared_seg.h): its mapping per
// session, its lock, and a first-fit arena whose free blocks are kept in
// address order so that neighbours merge again.
#include "kernel/shared_seg.h"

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

namespace win::shared {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'W', 'I', 'N', 'S', 'G', '1'};
constexpr std::uint32_t kMinPayload = 16;

struct BlockHeader {
  std::uint32_t size;  // bytes of the block, header included
  std::uint32_t next;  // next free block, kBusy while in use
};

// The mapping of this process: plain data, usable while the process ends.
struct Mapping {
  char root[4096];
  std::byte* seg;
};
Mapping g_map;

pthread_mutex_t* Mutex(std::byte* seg) { return reinterpret_cast<pthread_mutex_t*>(Head(seg)->lock); }
BlockHeader* Block(std::byte* seg, std::uint32_t off) { return reinterpret_cast<BlockHeader*>(seg + off); }

// Everything but the lock made empty, the epoch raised: every process joins
// again when it next looks.
void Empty(std::byte* seg) {
  Header* h = Head(seg);
  std::uint32_t epoch = h->epoch + 1, generation = h->generation;
  std::memset(seg + sizeof h->magic, 0, offsetof(Header, lock) - sizeof h->magic);
  std::memset(seg + kProcessTable, 0, kArena - kProcessTable);
  h->size = kSegmentSize;
  h->epoch = epoch;
  h->generation = generation;
  h->freeList = kArena;
  Block(seg, kArena)->size = kSegmentSize - kArena;
  Block(seg, kArena)->next = 0;
}

void Prepare(std::byte* seg) {
  std::memset(seg, 0, kArena);
  Empty(seg);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(Mutex(seg), &a);
  pthread_mutexattr_destroy(&a);
  std::memcpy(Head(seg)->magic, kMagic, sizeof kMagic);
}

// True when the blocks tile the arena and the free list runs in address
// order over free blocks only.
bool Sound(std::byte* seg) {
  if (Head(seg)->size != kSegmentSize) return false;
  std::uint32_t free = 0;
  for (std::uint32_t off = kArena; off < kSegmentSize;) {
    std::uint32_t t = Block(seg, off)->size;
    if (t < sizeof(BlockHeader) + kMinPayload || t % 8 || t > kSegmentSize - off) return false;
    free += Block(seg, off)->next != kBusy;
    off += t;
  }
  std::uint32_t n = 0, before = 0;
  for (std::uint32_t off = Head(seg)->freeList; off; off = Block(seg, off)->next, ++n) {
    if (off <= before || off < kArena || off >= kSegmentSize || off % 8 || Block(seg, off)->next == kBusy ||
        n > free)
      return false;
    before = off;
  }
  return n == free;
}

void Take(std::byte* seg) {
  if (pthread_mutex_lock(Mutex(seg)) != EOWNERDEAD) return;
  if (!Sound(seg)) Empty(seg);
  pthread_mutex_consistent(Mutex(seg));
}

// Only a segment that no other user can write is used: its packets name
// windows and blocks of the processes of the session.
bool Safe(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH | S_IRGRP | S_IROTH)) == 0;
}

// Opens or creates the session's segment; the first process prepares it
// under an exclusive file lock, so that two starting at once agree.
std::byte* Map(const std::string& root) {
  std::string path = root + "/kvwin.seg";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  std::byte* seg = nullptr;
  struct stat st{};
  if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && Safe(st)) {
    bool fresh = st.st_size != kSegmentSize;
    if (!fresh || (ftruncate(fd, 0) == 0 && ftruncate(fd, kSegmentSize) == 0)) {
      void* p = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) seg = static_cast<std::byte*>(p);
    }
    if (seg && (fresh || std::memcmp(Head(seg)->magic, kMagic, sizeof kMagic) != 0)) {
      Prepare(seg);
    } else if (seg) {
      Take(seg);
      if (!Sound(seg)) Empty(seg);
      pthread_mutex_unlock(Mutex(seg));
    }
  }
  flock(fd, LOCK_UN);  // the mapping keeps the file open: unlock explicitly
  close(fd);
  return seg;
}

}  // namespace

// The segment of a session left stays mapped: the process may still hold
// pointers into it (its slot), and nothing is written there any more.
std::byte* Segment() {
  const std::string& root = session::Root();
  if (g_map.seg && root == g_map.root) return g_map.seg;
  if (root.size() >= sizeof g_map.root) return nullptr;
  g_map.seg = Map(root);
  std::strcpy(g_map.root, g_map.seg ? root.c_str() : "");
  return g_map.seg;
}

Lock::Lock(std::byte* seg) : m_(Mutex(seg)) { Take(seg); }

Lock::~Lock() { pthread_mutex_unlock(m_); }

std::uint32_t Alloc(std::byte* seg, std::uint32_t bytes) {
  if (bytes > kSegmentSize - kArena - sizeof(BlockHeader)) return 0;
  std::uint32_t need = sizeof(BlockHeader) + ((std::max(bytes, kMinPayload) + 7) & ~7u);
  std::uint32_t* link = &Head(seg)->freeList;
  for (std::uint32_t off = *link; off; link = &Block(seg, off)->next, off = *link) {
    BlockHeader* b = Block(seg, off);
    if (b->size < need) continue;
    if (b->size - need >= sizeof(BlockHeader) + kMinPayload) {
      std::uint32_t rest = off + need;
      Block(seg, rest)->size = b->size - need;
      Block(seg, rest)->next = b->next;
      b->size = need;
      *link = rest;
    } else {
      *link = b->next;
    }
    b->next = kBusy;
    std::memset(seg + off + sizeof(BlockHeader), 0, b->size - sizeof(BlockHeader));
    return off + sizeof(BlockHeader);
  }
  return 0;
}

std::uint32_t BlockSize(std::byte* seg, std::uint32_t payload) {
  if (payload < kArena + sizeof(BlockHeader) || payload >= kSegmentSize || payload % 8) return 0;
  const BlockHeader* b = Block(seg, payload - sizeof(BlockHeader));
  std::uint32_t room = kSegmentSize - (payload - sizeof(BlockHeader));
  if (b->next != kBusy || b->size < sizeof(BlockHeader) + kMinPayload || b->size % 8 || b->size > room) return 0;
  return b->size - sizeof(BlockHeader);
}

void Free(std::byte* seg, std::uint32_t payload) {
  if (!BlockSize(seg, payload)) return;  // none, or freed already
  std::uint32_t off = payload - sizeof(BlockHeader);
  BlockHeader* b = Block(seg, off);
  Header* h = Head(seg);
  std::uint32_t before = 0, after = h->freeList;
  while (after && after < off) {
    before = after;
    after = Block(seg, after)->next;
  }
  b->next = after;
  if (after && off + b->size == after) {
    b->size += Block(seg, after)->size;
    b->next = Block(seg, after)->next;
  }
  if (!before) {
    h->freeList = off;
  } else if (before + Block(seg, before)->size == off) {
    Block(seg, before)->size += b->size;
    Block(seg, before)->next = b->next;
  } else {
    Block(seg, before)->next = off;
  }
}

}  // namespace win::shared
