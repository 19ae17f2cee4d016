// The data segment of a library, and per-client data.
//
// Each library of the system (the runtime, the engine, ...) has one data
// segment: a global block holding every module's globals, so that the whole
// of a library's state can be copied, switched and freed as one block, as
// the 16-bit libraries do with their data segment. A module declares its
// globals as one plain record and reaches it through a PerClient<T>:
//
//   struct InsGlobals { ... };                 // trivially copyable
//   static win::PerClient<InsGlobals> g(KvSegment());
//   ... g->field ...
//
// Records are placed at fixed offsets of the segment when the library loads
// (before any call), initialised with T{} in the home segment. The current
// segment is switched by the library's entry points (Select). Because a copy
// is made byte for byte, a record must hold no native pointer into the
// segment itself: keep offsets, handles or far pointers there.
#pragma once

#include <array>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "win/memory.h"
#include "win/types.h"

namespace win {

class DataSegment {
 public:
  using Init = void (*)(void* at);

  explicit DataSegment(const char* name);
  ~DataSegment();
  DataSegment(const DataSegment&) = delete;
  DataSegment& operator=(const DataSegment&) = delete;

  // Places a record; only before the first Current().
  std::size_t Reserve(std::size_t size, std::size_t align, Init init);

  // The segment in use (the home segment until a Select).
  std::byte* Current() {
    if (!cur_) MakeHome();
    return cur_;
  }
  SEL CurrentSelector() {
    if (!cur_) MakeHome();
    return curSel_;
  }
  // The home segment: the library's own data as it was loaded.
  SEL Home() {
    if (!cur_) MakeHome();
    return home_;
  }
  DWORD Size() {
    if (!cur_) MakeHome();
    return size_;
  }
  // Makes the segment of a selector current; false (nothing changes) when
  // the selector is not a live block of this segment's size. A switch to the
  // segment already current returns at once, but only while its block still
  // starts where it did: a block reallocated under the same selector is
  // looked at again.
  bool Select(SEL sel) {
    if (sel == curSel_ && cur_ && (sel & 7) == 7) {
      const SelectorSpan& s = g_selectorSpans[sel >> 3];
      if (reinterpret_cast<std::byte*>(s.base) == cur_ && s.size == size_ && s.tile == 0) return true;
    }
    return Switch(sel);
  }
  // A new global block holding a byte-for-byte copy of the segment `from`
  // (GMEM_DDESHARE, locked); 0 when there is no memory.
  SEL Copy(SEL from);
  // Frees a copy made by Copy (never the home segment). Selects the home
  // segment when the copy was current.
  void FreeCopy(SEL sel);
  const char* Name() const { return name_; }
  // Whether the segment exists yet (a record was reached).
  bool Used() const { return cur_ != nullptr; }

 private:
  void MakeHome();
  bool Switch(SEL sel);

  struct Entry {
    std::size_t offset;
    Init init;
  };
  const char* name_;
  std::vector<Entry> entries_;
  std::size_t reserved_ = 0;
  std::byte* cur_ = nullptr;
  SEL curSel_ = 0;
  SEL home_ = 0;
  DWORD size_ = 0;
};

// The current segment of every library's data segment in use. A task
// keeps them across a switch, as a 16-bit task gets its own data segment
// back when it runs again; one freed meanwhile comes back as the home
// segment. A fixed array: a task ended while switched out never frees
// what its stack holds.
constexpr std::size_t kMaxDataSegments = 16;
struct SegmentChoice {
  DataSegment* segment;
  SEL selector;
};
using SegmentSet = std::array<SegmentChoice, kMaxDataSegments>;
SegmentSet CurrentSegments();
void RestoreSegments(const SegmentSet& segments);

// Restores the current segment of a DataSegment on scope exit (the entry
// points' "restore the caller's data segment on return").
class SegmentGuard {
 public:
  explicit SegmentGuard(DataSegment& seg) : seg_(seg), saved_(seg.CurrentSelector()) {}
  ~SegmentGuard() { seg_.Select(saved_); }
  SegmentGuard(const SegmentGuard&) = delete;
  SegmentGuard& operator=(const SegmentGuard&) = delete;

 private:
  DataSegment& seg_;
  SEL saved_;
};

template <class T>
class PerClient {
  static_assert(std::is_trivially_copyable_v<T>, "per-client records are copied byte for byte");

 public:
  explicit PerClient(DataSegment& seg)
      : seg_(seg), off_(seg.Reserve(sizeof(T), alignof(T), [](void* at) { new (at) T{}; })) {}
  T* get() const { return std::launder(reinterpret_cast<T*>(seg_.Current() + off_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  DataSegment& seg_;
  std::size_t off_;
};

}  // namespace win
