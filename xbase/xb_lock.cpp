// Locks of data and index files on byte ranges (layout in xb_lock.h).
#include "xbase/xb_lock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "kv/kvdb.h"
#include "xbase/xb_io.h"

namespace kv::xb {
namespace {

constexpr std::uint32_t kBase = 1'000'000'000u;
constexpr std::uint32_t kOp = kBase - 1;
constexpr std::uint32_t kAppend = kBase - 2;
constexpr std::uint32_t kSlots = kBase - 258;
constexpr std::uint32_t kSlotCount = 256;
constexpr std::uint32_t kRecords = kBase + 1;
constexpr std::uint32_t kRecordSpan = 999'999'999u;
constexpr std::uint32_t kWholeSpan = 0xFFFFFFFFu;
// The lock byte of an index file (its pages lie far below).
constexpr std::uint32_t kIndexMutex = kBase;

// A lock the driver takes for itself for an instant: another program's
// instant lock of the same bytes is waited for, tries x 5 ms at most (a
// second, so that a busy machine's scheduling is no conflict).
std::int16_t LockBriefly(win::HFILE h, std::uint32_t off, std::uint32_t len, int tries) {
  std::int16_t r = KVDB_LOCKED;
  for (int i = 0; i < tries && r == KVDB_LOCKED; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    r = LockBytes(h, off, len);
  }
  return r;
}

std::int16_t TakeNoMod(win::HFILE h, DataLocks& l) {
  for (std::uint32_t s = 0; s < kSlotCount; ++s) {
    if (LockBytes(h, kSlots + s, 1) == KVDB_OK) {
      l.noModSlot = static_cast<std::int16_t>(s);
      return KVDB_OK;
    }
  }
  return KVDB_LOCKED;
}

std::int16_t TakeFile(win::HFILE h, DataLocks& l) {
  if (std::int16_t r = LockBytes(h, kRecords, kRecordSpan)) return r;
  if (!l.append) {
    if (std::int16_t r = LockBytes(h, kAppend, 1)) {
      UnlockBytes(h, kRecords, kRecordSpan);
      return r;
    }
  }
  l.file = true;
  return KVDB_OK;
}

void DropRecords(win::HFILE h, DataLocks& l) {
  for (std::int32_t r : l.records) UnlockBytes(h, kBase + static_cast<std::uint32_t>(r), 1);
  l.records.clear();
}

void DropFile(win::HFILE h, DataLocks& l) {
  UnlockBytes(h, kRecords, kRecordSpan);
  if (!l.append) UnlockBytes(h, kAppend, 1);
  l.file = false;
}

}  // namespace

std::int16_t CheckWritable(win::HFILE h, const DataLocks& l) {
  if (l.seul || l.whole) return KVDB_OK;
  if (l.noModSlot >= 0) return KVDB_ERR_READONLY;
  // Another writer's check holds the slots for an instant; a holder of the
  // no-modification lock holds one for good.
  if (std::int16_t r = LockBriefly(h, kSlots, kSlotCount, 200)) return r;
  UnlockBytes(h, kSlots, kSlotCount);
  return KVDB_OK;
}

std::int16_t LockFileMode(win::HFILE h, DataLocks& l, std::int16_t mode) {
  if (mode < 1 || mode > 5) return KVDB_ERR_ARG;
  if (l.seul) return KVDB_OK;  // no other program can open the file
  if (l.whole && mode != 2) return KVDB_OK;  // the whole file covers every other lock
  switch (mode) {
    case 1:
      if (l.op) return KVDB_OK;
      if (std::int16_t r = LockBytes(h, kOp, 1)) return r;
      l.op = true;
      return KVDB_OK;
    case 2: {
      if (l.whole) return KVDB_OK;
      // Every lock of this handle lies inside the whole range.
      ReleaseAll(h, l);
      if (std::int16_t r = LockBytes(h, 0, kWholeSpan)) return r;
      l.whole = true;
      return KVDB_OK;
    }
    case 3:
      if (l.file) return KVDB_OK;
      if (!l.records.empty()) DropRecords(h, l);
      return TakeFile(h, l);
    case 4:
      if (l.noModSlot >= 0) return KVDB_OK;
      return TakeNoMod(h, l);
    case 5: {
      if (l.append || l.file) return KVDB_OK;
      if (std::int16_t r = LockBytes(h, kAppend, 1)) return r;
      if (std::int16_t r = CheckWritable(h, l)) {
        UnlockBytes(h, kAppend, 1);
        return r;
      }
      l.append = true;
      return KVDB_OK;
    }
    default: return KVDB_ERR_ARG;
  }
}

std::int16_t UnlockFileMode(win::HFILE h, DataLocks& l, std::int16_t mode) {
  if (l.seul) return mode >= 1 && mode <= 5 ? KVDB_OK : KVDB_ERR_ARG;
  switch (mode) {
    case 1:
      if (l.op) UnlockBytes(h, kOp, 1);
      l.op = false;
      return KVDB_OK;
    case 2:
      if (l.whole) UnlockBytes(h, 0, kWholeSpan);
      l.whole = false;
      return KVDB_OK;
    case 3:
      if (l.file) DropFile(h, l);
      return KVDB_OK;
    case 4:
      if (l.noModSlot >= 0) UnlockBytes(h, kSlots + static_cast<std::uint32_t>(l.noModSlot), 1);
      l.noModSlot = -1;
      return KVDB_OK;
    case 5:
      if (l.append && !l.whole) UnlockBytes(h, kAppend, 1);
      l.append = false;
      return KVDB_OK;
    default: return KVDB_ERR_ARG;
  }
}

std::int16_t LockRecord(win::HFILE h, DataLocks& l, std::int32_t rec, std::int16_t mode) {
  if (l.seul) return mode == 5 || mode == 6 || mode == 7 ? KVDB_OK : KVDB_ERR_ARG;
  if (mode == 6) {
    if (rec == 0) {
      if (!l.whole) DropRecords(h, l);
      l.records.clear();
      return KVDB_OK;
    }
    auto it = std::find(l.records.begin(), l.records.end(), rec);
    if (it != l.records.end()) {
      UnlockBytes(h, kBase + static_cast<std::uint32_t>(rec), 1);
      l.records.erase(it);
    }
    return KVDB_OK;
  }
  if (mode != 5 && mode != 7) return KVDB_ERR_ARG;
  if (rec <= 0 || static_cast<std::uint32_t>(rec) > kRecordSpan) return KVDB_ERR_ARG;
  if (HoldsFile(l)) return KVDB_OK;
  if (std::find(l.records.begin(), l.records.end(), rec) == l.records.end()) {
    if (std::int16_t r = LockBytes(h, kBase + static_cast<std::uint32_t>(rec), 1)) return r;
    l.records.push_back(rec);
  }
  if (mode == 5) return CheckWritable(h, l);
  return KVDB_OK;
}

void ReleaseAll(win::HFILE h, DataLocks& l) {
  if (l.seul) return;
  if (l.whole) {
    UnlockBytes(h, 0, kWholeSpan);
    l = DataLocks{};
    return;
  }
  DropRecords(h, l);
  for (std::int16_t m : {1, 3, 4, 5}) UnlockFileMode(h, l, m);
  l = DataLocks{};
}

AppendGuard::AppendGuard(win::HFILE h, DataLocks& l) : result(KVDB_OK), h_(h) {
  if (l.seul || l.append || l.file || l.whole) return;
  result = LockBriefly(h, kAppend, 1, 200);
  taken_ = result == KVDB_OK;
}

AppendGuard::~AppendGuard() {
  if (taken_) UnlockBytes(h_, kAppend, 1);
}

// Another program rewrites a large index in some tens of milliseconds.
IndexGuard::IndexGuard(win::HFILE h, bool seul)
    : result(seul ? std::int16_t{KVDB_OK} : LockBriefly(h, kIndexMutex, 1, 200)), h_(seul ? -1 : h) {}

IndexGuard::~IndexGuard() {
  if (result == KVDB_OK && h_ >= 0) UnlockBytes(h_, kIndexMutex, 1);
}

}  // namespace kv::xb
