// Shared memory of the session: every shared block or named mapping is a
// file of <session>/shm mapped MAP_SHARED by each process that uses it.
//
// A GMEM_DDESHARE block is the file "G<handle>"; its owner holds an
// exclusive flock on it for the block's life, which makes the handle unique
// within the session (a handle whose file another live process holds is
// passed over) and lets a mapping side see the owner die (the lock goes
// with the process). A named mapping is "N<NAME>": each handle holds a
// shared flock, and the last one closed removes the file. Every side also
// holds a read lock (an open-file-description lock, apart from the flocks)
// on the file's first byte, by which each sees whether another is there.
#include "win/sharedmem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "kernel/memory_storage.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/session.h"

namespace win {
namespace {

std::string Folder() {
  std::string dir = session::Root() + "/shm";
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::string BlockPath(DWORD handle) { return Folder() + "/G" + std::to_string(handle); }

struct Shared {
  int fd = -1;
  std::string path;  // removed when the block or the last mapping goes
  bool remove = false;
  std::size_t size = 0;  // of the view
};

// Open files by the address of their mapping: a shared block's file stays
// open (and locked, on the owner's side) while the block lives.
std::map<const void*, Shared>& Files() {
  static auto& m = *new std::map<const void*, Shared>;
  return m;
}

// The presence lock of a side; whether another side holds one.
void MarkPresent(int fd) {
  struct flock l{};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  l.l_len = 1;
  fcntl(fd, F_OFD_SETLK, &l);
}

bool OthersPresent(int fd) {
  struct flock l{};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

void* MapFd(int fd, DWORD bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void ReleaseBlock(void* base, DWORD size) {
  munmap(base, size);
  auto it = Files().find(base);
  if (it == Files().end()) return;
  if (it->second.remove) unlink(it->second.path.c_str());
  close(it->second.fd);
  Files().erase(it);
}

// The owner's file for `h`: created with its exclusive lock, or taken over
// when the process that left it has died. -1 when a live process holds it.
int ClaimFile(HGLOBAL h) {
  std::string path = BlockPath(h);
  for (int round = 0; round < 2; ++round) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
      close(fd);
      return -1;
    }
    if (errno != EEXIST) return -1;
    int old = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (old < 0) return -1;
    bool stale = flock(old, LOCK_EX | LOCK_NB) == 0;
    if (stale) unlink(path.c_str());
    close(old);
    if (!stale) return -1;
  }
  return -1;
}

// Puts the mapping of `fd` under the live block `h`; false (and `fd`
// closed) when it cannot be mapped.
bool Adopt(HGLOBAL h, int fd, DWORD bytes, const std::string& path, bool owner) {
  void* p = MapFd(fd, bytes);
  if (!p) {
    close(fd);
    return false;
  }
  MarkPresent(fd);
  Files()[p] = Shared{fd, path, false, bytes};
  if (!GlobalReplaceStorage(h, p, ReleaseBlock)) {
    ReleaseBlock(p, bytes);
    return false;
  }
  Files()[p].remove = owner;
  return true;
}

}  // namespace

HGLOBAL GlobalAllocShared(DWORD bytes) {
  if (bytes == 0) bytes = 1;
  std::vector<HGLOBAL> passed;  // handles another process shares already
  HGLOBAL result = 0;
  for (int tries = 0; tries < 64 && !result; ++tries) {
    HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
    if (!h) break;
    int fd = ClaimFile(h);
    if (fd < 0) {
      passed.push_back(h);
      continue;
    }
    if (ftruncate(fd, bytes) != 0) {
      close(fd);
      fd = -1;
    }
    if (fd < 0 || !Adopt(h, fd, bytes, BlockPath(h), true)) {
      unlink(BlockPath(h).c_str());
      GlobalFree(h);
      break;
    }
    result = h;
  }
  for (HGLOBAL h : passed) GlobalFree(h);
  return result;
}

HGLOBAL GlobalMapShared(DWORD foreign) {
  if (foreign == 0 || foreign > 0xFFFF) return 0;
  std::string path = BlockPath(foreign);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  // A file no process holds is what a dead owner left.
  if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > 0x7FFFFFFF || flock(fd, LOCK_SH | LOCK_NB) == 0) {
    close(fd);
    return 0;
  }
  auto bytes = static_cast<DWORD>(st.st_size);
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE, bytes);
  if (!h) {
    close(fd);
    return 0;
  }
  if (!Adopt(h, fd, bytes, path, false)) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

bool GlobalSharedPeerAlive(HGLOBAL h) {
  void* base = GlobalLock(h);
  if (!base) return false;
  GlobalUnlock(h);
  auto it = Files().find(base);
  return it != Files().end() && OthersPresent(it->second.fd);
}

namespace w32 {

struct Mapping {
  int fd;
  DWORD size;
  std::string path;
};

namespace {

std::string MappingPath(LPCSTR name) {
  std::string n = "N";
  for (const char* c = name; *c; ++c) {
    auto u = AnsiUpperChar(static_cast<BYTE>(*c));
    n += (u == '/' || u == 0) ? '_' : static_cast<char>(u);
  }
  return Folder() + "/" + n;
}

// A handle on the file of a named mapping, holding its shared lock.
HANDLE Open(LPCSTR name, DWORD size, bool create) {
  if (!name || !*name) return nullptr;
  std::string path = MappingPath(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return nullptr;
  flock(fd, LOCK_SH);
  MarkPresent(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || (create && st.st_size < size && ftruncate(fd, size) != 0) ||
      (!create && st.st_size == 0)) {
    close(fd);
    return nullptr;
  }
  DWORD have = static_cast<DWORD>(st.st_size < size ? size : st.st_size);
  return new Mapping{fd, have, path};
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, void*, DWORD, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE || sizeHigh || sizeLow == 0) return nullptr;
  return Open(name, sizeLow, true);
}

HANDLE OpenFileMapping(DWORD, BOOL, LPCSTR name) { return Open(name, 0, false); }

void* MapViewOfFile(HANDLE mapping, DWORD, DWORD offsetHigh, DWORD offsetLow, DWORD bytes) {
  auto* m = static_cast<Mapping*>(mapping);
  if (!m || offsetHigh || offsetLow >= m->size) return nullptr;
  if (bytes == 0) bytes = m->size - offsetLow;
  if (bytes > m->size - offsetLow || offsetLow % static_cast<DWORD>(sysconf(_SC_PAGESIZE))) return nullptr;
  // Kept from the programs this one starts, as the handle's own is: a
  // child holding it would look like this process to the other side.
  int fd = fcntl(m->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offsetLow);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  Files()[p] = Shared{fd, m->path, false, bytes};
  return p;
}

BOOL UnmapViewOfFile(const void* view) {
  auto it = Files().find(view);
  if (it == Files().end()) return FALSE;
  munmap(const_cast<void*>(view), it->second.size);
  close(it->second.fd);
  Files().erase(it);
  return TRUE;
}

}  // namespace w32

bool FileMappingShared(w32::HANDLE mapping) {
  auto* m = static_cast<w32::Mapping*>(mapping);
  return m && OthersPresent(m->fd);
}

namespace w32 {

BOOL CloseHandle(HANDLE h) {
  auto* m = static_cast<Mapping*>(h);
  if (!m) return FALSE;
  // The last handle of the session takes the file with it; views keep
  // their memory, the file being gone only from the folder.
  if (flock(m->fd, LOCK_EX | LOCK_NB) == 0) unlink(m->path.c_str());
  close(m->fd);
  delete m;
  return TRUE;
}

}  // namespace w32
}  // namespace win
