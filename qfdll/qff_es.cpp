// Positional file access of the engine.
#include "qfdll/qff_es.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
