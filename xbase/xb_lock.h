// Locks of a data file, as byte-range locks other programs see. Layout (the
// bytes lie past any data, so that only the whole-file lock keeps others
// from reading):
//   kBase + n          record n (1 byte)
//   kBase + 1 ..       every record (the file lock, mode 3)
//   kBase - 1          the operation lock (mode 1)
//   kBase - 2          the append lock (mode 5; also taken by mode 3)
//   kBase - 258 ..     256 slots of the no-modification lock (mode 4): each
//                      holder takes a free slot; a writer checks that no
//                      slot is held
//   0 .. 4 GiB - 1     the whole file (mode 2), data bytes included
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace kv::xb {

struct DataLocks {
  bool seul = false;  // opened exclusive: no other program has the file, no lock is taken
  bool op = false, whole = false, file = false, append = false;
  std::int16_t noModSlot = -1;
  std::vector<std::int32_t> records;
};

// Modes as the driver's SCDDLOCK/SCDDUNLOCK and SCDDRLOCK take them.
std::int16_t LockFileMode(win::HFILE h, DataLocks& l, std::int16_t mode);
std::int16_t UnlockFileMode(win::HFILE h, DataLocks& l, std::int16_t mode);
std::int16_t LockRecord(win::HFILE h, DataLocks& l, std::int32_t rec, std::int16_t mode);
// Releases every lock (at close).
void ReleaseAll(win::HFILE h, DataLocks& l);
// KVDB_LOCKED when another handle holds a no-modification lock.
std::int16_t CheckWritable(win::HFILE h, const DataLocks& l);
// Whether this handle holds the file for writing without record locks.
inline bool HoldsFile(const DataLocks& l) { return l.seul || l.whole || l.file; }

// The append lock for one append, unless the handle holds it already.
struct AppendGuard {
  AppendGuard(win::HFILE h, DataLocks& l);
  ~AppendGuard();
  AppendGuard(const AppendGuard&) = delete;
  AppendGuard& operator=(const AppendGuard&) = delete;
  std::int16_t result;

 private:
  win::HFILE h_;
  bool taken_ = false;
};

// A short exclusive lock of an index file while it is read or rewritten
// (none for a file opened exclusive, `seul`).
struct IndexGuard {
  explicit IndexGuard(win::HFILE h, bool seul = false);
  ~IndexGuard();
  IndexGuard(const IndexGuard&) = delete;
  IndexGuard& operator=(const IndexGuard&) = delete;
  std::int16_t result;

 private:
  win::HFILE h_;
};

}  // namespace kv::xb
