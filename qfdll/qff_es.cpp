// Positional file access of the engine.
#include "qfdll/qff_es.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/dosprim.h"
#include "qfdll/qfio.h"
#include "win/dos.h"

namespace kv::qf::es {

namespace {

// The Linux descriptor behind a handle of the primitives (a platform handle,
// or a number of the 32-bit file service), -1 when none.
int Descripteur(std::int16_t h) {
  return win::dos::LinuxFd(static_cast<win::HFILE>(hDOS_GetH32(h)));
}

}  // namespace

bool bLit(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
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

bool bLitTout(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  return bLit(h, offset, buffer, count, &done) && done == count;
}

bool bEcrit(std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count) {
  int fd = Descripteur(h);
  if (fd < 0) {
    if (io::bEcritA(h, offset, buffer, count)) return true;
    errno = EIO;
    return false;
  }
  std::uint32_t total = 0;
  while (total < count) {
    ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + total, count - total,
                       off_t{offset} + total);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    total += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool bLitCarte(Carte* c, std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count) {
  std::uint64_t fin = std::uint64_t{offset} + count;
  if (!c->p || fin > c->taille) {
    int fd = Descripteur(h);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return bLitTout(h, offset, buffer, count);
    if (std::uint64_t(st.st_size) < fin) return false;  // a short read
    std::uint64_t size = std::uint64_t(st.st_size);
    if (size > c->longueur) {
      vLibereCarte(c);
      // Room to grow, so that the mapping is seldom made again.
      std::uint64_t len = std::max<std::uint64_t>(size * 2, std::uint64_t{16} << 20);
      len = std::min<std::uint64_t>(len, 0xFFFFF000u);
      void* m = mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
      if (m == MAP_FAILED) return bLitTout(h, offset, buffer, count);
      c->p = static_cast<std::uint8_t*>(m);
      c->longueur = static_cast<std::uint32_t>(len);
    }
    c->taille = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, c->longueur));
  }
  std::memcpy(buffer, c->p + offset, count);
  return true;
}

void vLibereCarte(Carte* c) {
  if (c->p) munmap(c->p, c->longueur);
  *c = Carte{};
}

std::uint32_t dwTaille(std::int16_t h) {
  int fd = Descripteur(h);
  if (fd < 0) return io::dwTaille(h);
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<std::uint32_t>(st.st_size);
}

bool bCommit(std::int16_t h) { return bDOS_CommitFile(h) != 0; }

int nErreur() { return errno; }

}  // namespace kv::qf::es
