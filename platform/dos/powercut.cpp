// The power-cut test mode: per file (device and inode), the writes since its
// last sync with the bytes they replaced, undone and partly replayed at the
// cut.
#include "win/powercut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace win::powercut {

namespace {

constexpr std::uint64_t kSector = 512;

// One unsynced change: a write (bytes and what they replaced) or a
// truncation (the size before, the bytes cut off).
struct Change {
  bool truncate;
  std::uint64_t offset;  // of the write; the new size of a truncation
  std::uint64_t sizeBefore;
  std::string after, before;
};

struct File {
  std::string path;  // its name when first written (opened again at the cut)
  std::vector<Change> changes;
};

struct State {
  bool armed = false;
  std::uint64_t left = 0;
  std::uint32_t seed = 0;
  std::map<std::pair<dev_t, ino_t>, File> files;
};

State& S() {
  static State s;
  return s;
}

// The file of a descriptor. No descriptor is kept: one would keep the
// file's sharing locks alive.
File* Of(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  File& f = S().files[{st.st_dev, st.st_ino}];
  if (f.path.empty()) {
    char link[64], buf[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n > 0) f.path.assign(buf, std::size_t(n));
  }
  return &f;
}

std::uint64_t Size(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::string ReadAt(int fd, std::uint64_t offset, std::uint64_t count) {
  std::string b(count, '\0');
  ssize_t n = pread(fd, b.data(), count, off_t(offset));
  b.resize(n > 0 ? std::size_t(n) : 0);
  return b;
}

void WriteAt(int fd, std::uint64_t offset, const std::string& b) {
  if (!b.empty() && pwrite(fd, b.data(), b.size(), off_t(offset)) < 0) _exit(97);
}

// Back to the last sync, then a subset of the changes again, in order.
void CutFile(int fd, File& f, std::mt19937& rng) {
  for (auto it = f.changes.rbegin(); it != f.changes.rend(); ++it) {
    if (it->truncate) {
      if (ftruncate(fd, off_t(it->sizeBefore)) != 0) _exit(97);
      WriteAt(fd, it->offset, it->before);
    } else {
      WriteAt(fd, it->offset, it->before);
      if (ftruncate(fd, off_t(it->sizeBefore)) != 0) _exit(97);
    }
  }
  for (const Change& c : f.changes) {
    switch (rng() % 3) {
      case 0: break;  // lost
      case 1:         // whole
        if (c.truncate) {
          if (ftruncate(fd, off_t(c.offset)) != 0) _exit(97);
        } else {
          WriteAt(fd, c.offset, c.after);
        }
        break;
      default:  // torn: some of its sectors
        if (c.truncate) break;
        for (std::uint64_t s = 0; s < c.after.size(); s += kSector)
          if (rng() & 1) WriteAt(fd, c.offset + s, c.after.substr(s, kSector));
    }
  }
}

[[noreturn]] void Cut() {
  std::mt19937 rng(S().seed);
  for (auto& [key, f] : S().files) {
    // A file deleted since (or whose name now holds another) is left.
    int fd = f.path.empty() ? -1 : open(f.path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == key.first && st.st_ino == key.second) CutFile(fd, f, rng);
    if (fd >= 0) close(fd);
  }
  _exit(0);
}

// Counts one change; the cut comes when the armed number is reached.
void Count() {
  if (S().left == 0) Cut();
  --S().left;
}

}  // namespace

void Arm(std::uint64_t writes, std::uint32_t seed) {
  State& s = S();
  s.armed = true;
  s.left = writes;
  s.seed = seed;
  s.files.clear();
}

bool Armed() { return S().armed; }

void BeforeWrite(int fd, std::uint64_t offset, const void* bytes, std::size_t count) {
  if (!S().armed || count == 0) return;
  Count();
  File* f = Of(fd);
  if (!f) return;
  Change c{false, offset, Size(fd), std::string(static_cast<const char*>(bytes), count), ReadAt(fd, offset, count)};
  f->changes.push_back(std::move(c));
}

void BeforeTruncate(int fd, std::uint64_t size) {
  if (!S().armed) return;
  Count();
  File* f = Of(fd);
  if (!f) return;
  std::uint64_t before = Size(fd);
  Change c{true, size, before, {}, size < before ? ReadAt(fd, size, before - size) : std::string()};
  f->changes.push_back(std::move(c));
}

void Synced(int fd) {
  if (!S().armed) return;
  if (File* f = Of(fd)) f->changes.clear();
}

}  // namespace win::powercut
