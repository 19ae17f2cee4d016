// Files read and replaced whole by several programs at once: the identity
// that tells a reader the file changed, a lock on a lock file beside it,
// and a replacement through a temporary file and a rename (a reader sees
// the old file or the new one, never half of one).
#pragma once

#include <string>

namespace win::file {

struct Identity {
  bool exists = false;
  unsigned long long dev = 0, ino = 0, size = 0;
  long long mtimeNs = 0, ctimeNs = 0;
  bool operator==(const Identity& o) const;
};
Identity IdentityOf(const std::string& path);

bool ReadWhole(const std::string& path, std::string* out);
// Writes `data` to a temporary file beside `path`, syncs it and renames it
// over `path` (keeping the old file's permissions).
bool ReplaceWhole(const std::string& path, const std::string& data);
// Makes a folder and the folders above it.
void MakeFolders(const std::string& dir);

// An exclusive lock on ".NAME.lck" beside `path`, held until destroyed. The
// lock file stays: removing it would let two programs lock different files.
class Lock {
 public:
  explicit Lock(const std::string& path);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace win::file
