// Local heaps inside a segment (see win/localheap.h).
//
// Every structure lives in the segment, as 16-bit little-endian words at
// offsets, so that the heap moves and copies with its segment:
//
//   offset 6           the offset of the heap header (0: no heap)
//   header (12 bytes)  +0 signature "LH"  +2 the sentinel's offset
//                      +4 the first handle table's data (0: none)
//                      +6 check word (the header's offset ^ 0x4B56)
//                      +8 reserved (4 bytes)
//   arenas             from header + 12 to the sentinel, one after another,
//                      4-byte aligned: +0 the next arena, +2 flags (used,
//                      moveable, handle table); the block's bytes follow
//                      the 4-byte arena header, up to the next arena
//   sentinel           a used arena of no bytes whose next is itself
//   handle table       a fixed block: +0 entry count, +2 the next table's
//                      data (0: last), then 4-byte entries: +0 flags (in
//                      use, discardable, discarded), +1 lock count, +2 the
//                      block's offset (0 when discarded); the handle is the
//                      offset of that last word, so moveable handles are 2
//                      modulo 4 and fixed ones (the block's offset) 0
//
// Free arenas next to each other are merged after every free. Nothing read
// back is trusted: a header, a next link or a handle that does not fit the
// layout makes the call fail. Walks are short: a heap holds a few blocks.
#include "win/localheap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/memory.h"

namespace win {
namespace {

constexpr DWORD kHeapPtr = 6;      // where a segment names its heap
constexpr DWORD kReserved = 16;    // the system's bytes at a segment's start
constexpr DWORD kHeader = 12;
constexpr DWORD kArena = 4;
constexpr DWORD kMinHeap = 32;
constexpr DWORD kMaxSegment = 0x10000;
constexpr DWORD kGrowStep = 256;
constexpr WORD kSignature = 0x484C;  // "LH"
constexpr WORD kCheck = 0x4B56;
constexpr WORD kTableEntries = 8;

// Arena flags.
constexpr WORD kUsed = 1, kMoveable = 2, kTable = 4;
// Handle entry flags.
constexpr BYTE kEntryUsed = 1, kEntryDiscardable = 2, kEntryDiscarded = 4;

SEL g_current = 0;

constexpr DWORD Round4(DWORD n) { return (n + 3) & ~DWORD{3}; }

// A heap as found in its segment, its words read and written in place.
struct Heap {
  SEL sel = 0;
  std::byte* base = nullptr;
  DWORD size = 0;
  DWORD header = 0;
  DWORD first = 0;  // the first arena
  DWORD last = 0;   // the sentinel

  WORD Get(DWORD off) const {
    WORD v;
    std::memcpy(&v, base + off, 2);
    return v;
  }
  void Put(DWORD off, WORD v) { std::memcpy(base + off, &v, 2); }

  // Arenas: their next link and flags.
  DWORD Next(DWORD a) const { return Get(a); }
  WORD Flags(DWORD a) const { return Get(a + 2); }
  void Set(DWORD a, DWORD next, WORD flags) {
    Put(a, static_cast<WORD>(next));
    Put(a + 2, flags);
  }
  bool Free(DWORD a) const { return !(Flags(a) & kUsed); }
  DWORD Bytes(DWORD a) const { return Next(a) - a - kArena; }

  // The next arena when the link is sound, else 0.
  DWORD Step(DWORD a) const {
    DWORD n = Next(a);
    return n > a && n <= last && n % 4 == 0 ? n : 0;
  }
  void Reload() {
    void* at = nullptr;
    BlockOf(sel, &at, &size);
    base = static_cast<std::byte*>(at);
  }
};

// The heap of a segment, checked; false when there is none or it is damaged.
bool Open(SEL sel, Heap* h) {
  Heap x;
  void* base;
  if (!sel || !BlockOf(sel, &base, &x.size) || x.size < kReserved + kMinHeap) return false;
  x.sel = sel;
  x.base = static_cast<std::byte*>(base);
  x.header = x.Get(kHeapPtr);
  if (x.header < kReserved || x.header % 4 || x.header + kHeader > x.size) return false;
  if (x.Get(x.header) != kSignature || x.Get(x.header + 6) != (x.header ^ kCheck)) return false;
  x.first = x.header + kHeader;
  x.last = x.Get(x.header + 2);
  if (x.last % 4 || x.last < x.first + kArena || x.last + kArena > x.size) return false;
  if (x.Next(x.last) != x.last) return false;
  *h = x;
  return true;
}

bool Current(Heap* h) { return Open(g_current, h); }

// Walks the arenas, each one's link checked before `visit(a)` sees it (it
// may change the link); `visit` answers true to stop. False when a link is
// broken.
template <typename Visit>
bool Walk(const Heap& h, Visit visit) {
  for (DWORD a = h.first; a != h.last;) {
    if (!h.Step(a)) return false;
    if (visit(a)) return true;
    a = h.Step(a);
    if (!a) return false;
  }
  return true;
}

// The arena whose bytes start at `data`, 0 when none (or the heap is damaged).
DWORD ArenaOf(const Heap& h, DWORD data) {
  DWORD found = 0;
  Walk(h, [&](DWORD a) {
    if (a + kArena == data) found = a;
    return a + kArena >= data;
  });
  return found;
}

void Coalesce(Heap& h) {
  Walk(h, [&](DWORD a) {
    for (DWORD n = h.Step(a); h.Free(a) && n && n != h.last && h.Free(n); n = h.Step(a)) h.Set(a, h.Next(n), 0);
    return false;
  });
}

// --- handle tables ---

struct Entry {
  DWORD at = 0;  // the entry's offset; the handle is at + 2
  BYTE Flags(const Heap& h) const { return static_cast<BYTE>(h.base[at]); }
  BYTE Locks(const Heap& h) const { return static_cast<BYTE>(h.base[at + 1]); }
  DWORD Data(const Heap& h) const { return h.Get(at + 2); }
  void SetFlags(Heap& h, BYTE f) const { h.base[at] = static_cast<std::byte>(f); }
  void SetLocks(Heap& h, BYTE n) const { h.base[at + 1] = static_cast<std::byte>(n); }
  void SetData(Heap& h, DWORD d) const { h.Put(at + 2, static_cast<WORD>(d)); }
};

// Calls `visit(entry)` for each entry of each table until it answers true.
template <typename Visit>
bool EachEntry(const Heap& h, Visit visit) {
  int tables = 0;
  for (DWORD t = h.Get(h.header + 4); t; t = h.Get(t + 2)) {
    DWORD a = ArenaOf(h, t);
    if (!a || !(h.Flags(a) & kTable) || ++tables > 64) return false;
    DWORD count = h.Get(t);
    if (4 + 4 * count > h.Bytes(a)) return false;
    for (DWORD i = 0; i < count; ++i)
      if (visit(Entry{t + 4 + 4 * i})) return true;
  }
  return false;
}

// The entry of a moveable handle in use; at 0 when it names none.
Entry EntryOf(const Heap& h, HLOCAL handle) {
  Entry found;
  if (handle % 4 != 2) return found;
  EachEntry(h, [&](Entry e) { return e.at + 2 == handle ? (found = e, true) : false; });
  if (!found.at || !(found.Flags(h) & kEntryUsed)) return Entry{};
  DWORD data = found.Data(h);
  if (found.Flags(h) & kEntryDiscarded) return data ? Entry{} : found;
  DWORD a = ArenaOf(h, data);
  return a && (h.Flags(a) & (kUsed | kMoveable | kTable)) == (kUsed | kMoveable) ? found : Entry{};
}

// The entry that holds a moveable block's bytes.
Entry OwnerOf(const Heap& h, DWORD data) {
  Entry found;
  EachEntry(h, [&](Entry e) {
    bool mine = (e.Flags(h) & kEntryUsed) && !(e.Flags(h) & kEntryDiscarded) && e.Data(h) == data;
    return mine ? (found = e, true) : false;
  });
  return found;
}

// The arena of a fixed handle, 0 when it names none.
DWORD FixedArena(const Heap& h, HLOCAL handle) {
  if (handle % 4 != 0) return 0;
  DWORD a = ArenaOf(h, handle);
  return a && (h.Flags(a) & (kUsed | kMoveable | kTable)) == kUsed ? a : 0;
}

// --- room ---

// Slides unlocked moveable blocks down over the free space before them.
void Compact(Heap& h) {
  Coalesce(h);
  for (DWORD a = h.first; a && a != h.last;) {
    DWORD n = h.Step(a);
    if (!n) return;
    if (!h.Free(a) || n == h.last || (h.Flags(n) & (kUsed | kMoveable | kTable)) != (kUsed | kMoveable)) {
      a = n;
      continue;
    }
    Entry owner = OwnerOf(h, n + kArena);
    if (!owner.at || owner.Locks(h)) {
      a = n;
      continue;
    }
    DWORD bytes = h.Bytes(n), after = h.Next(n), flags = h.Flags(n);
    std::memmove(h.base + a + kArena, h.base + n + kArena, bytes);
    DWORD gap = a + kArena + bytes;
    h.Set(a, gap, static_cast<WORD>(flags));
    h.Set(gap, after, 0);
    owner.SetData(h, a + kArena);
    Coalesce(h);
    a = gap;
  }
}

// The first free arena of at least `bytes`, 0 when none.
DWORD FindFree(const Heap& h, DWORD bytes) {
  DWORD found = 0;
  Walk(h, [&](DWORD a) { return h.Free(a) && h.Bytes(a) >= bytes ? (found = a, true) : false; });
  return found;
}

// Grows the segment so that `bytes` more fit after the last block; false
// when the heap does not end the segment, the segment is fixed or 64 KiB.
bool Grow(Heap& h, DWORD bytes) {
  if (h.size - (h.last + kArena) >= 4) return false;
  DWORD lastArena = 0;
  bool sound = Walk(h, [&](DWORD a) {
    lastArena = a;
    return false;
  });
  if (!sound) return false;
  DWORD have = lastArena && h.Free(lastArena) ? h.Bytes(lastArena) + kArena : 0;
  DWORD want = h.last + kArena + kArena + bytes - have;
  DWORD size = std::min(kMaxSegment, (want + kGrowStep - 1) / kGrowStep * kGrowStep);
  if (size < want || size <= h.size) return false;
  if (GlobalReAlloc(h.sel, size, GMEM_ZEROINIT) != h.sel) return false;
  h.Reload();
  DWORD end = size - kArena;
  if (have) h.Set(lastArena, end, 0);
  else h.Set(h.last, end, 0);
  h.Set(end, end, kUsed);
  h.Put(h.header + 2, static_cast<WORD>(end));
  h.last = end;
  return true;
}

// Takes `bytes` of a free arena, the rest left free when it can hold a block.
void Take(Heap& h, DWORD a, DWORD bytes, WORD flags) {
  if (h.Bytes(a) >= bytes + kArena + 4) {
    DWORD rest = a + kArena + bytes;
    h.Set(rest, h.Next(a), 0);
    h.Set(a, rest, flags);
  } else {
    h.Set(a, h.Next(a), flags);
  }
}

// A new arena of `bytes` (compacting, then growing); 0 when there is no room.
DWORD AllocArena(Heap& h, DWORD bytes, WORD flags, bool compact) {
  DWORD a = FindFree(h, bytes);
  if (!a && compact) {
    Compact(h);
    a = FindFree(h, bytes);
  }
  if (!a && Grow(h, bytes)) a = FindFree(h, bytes);
  if (a) Take(h, a, bytes, flags);
  return a;
}

void FreeArena(Heap& h, DWORD a) {
  h.Set(a, h.Next(a), 0);
  Coalesce(h);
}

// A free handle entry, a new table made when every one is taken.
Entry NewEntry(Heap& h, bool compact) {
  Entry found;
  EachEntry(h, [&](Entry e) { return e.Flags(h) ? false : (found = e, true); });
  if (found.at) return found;
  DWORD a = AllocArena(h, 4 + 4 * kTableEntries, kUsed | kTable, compact);
  if (!a) return found;
  DWORD t = a + kArena;
  std::memset(h.base + t, 0, 4 + 4 * kTableEntries);
  h.Put(t, kTableEntries);
  h.Put(t + 2, h.Get(h.header + 4));
  h.Put(h.header + 4, static_cast<WORD>(t));
  return Entry{t + 4};
}

DWORD BlockBytes(UINT bytes) { return std::max<DWORD>(4, Round4(bytes)); }

void Zero(Heap& h, DWORD data, DWORD from, DWORD to) {
  if (to > from) std::memset(h.base + data + from, 0, to - from);
}

// Resizes the arena `a` where it stands: false when the room after it
// (growing the segment when it is last) is short.
bool ResizeInPlace(Heap& h, DWORD a, DWORD bytes) {
  DWORD n = h.Next(a);
  auto room = [&] { return h.Bytes(a) + (n != h.last && h.Free(n) ? kArena + h.Bytes(n) : 0); };
  if (room() < bytes && (n == h.last || (h.Free(n) && h.Next(n) == h.last))) {
    // The free arena after it (made at the old end) must hold the rest.
    if (!Grow(h, bytes > h.Bytes(a) + kArena ? bytes - h.Bytes(a) - kArena : 4)) return false;
    n = h.Next(a);
  }
  if (room() < bytes) return false;
  WORD flags = h.Flags(a);
  if (n != h.last && h.Free(n)) h.Set(a, h.Next(n), flags);
  if (h.Bytes(a) >= bytes + kArena + 4) {
    DWORD rest = a + kArena + bytes;
    h.Set(rest, h.Next(a), 0);
    h.Set(a, rest, flags);
    Coalesce(h);
  }
  return true;
}

// Moves the bytes of an arena to a new one of `bytes`: the new arena, 0
// when there is no room (the old one is kept).
DWORD MoveArena(Heap& h, DWORD a, DWORD bytes, bool compact, Entry owner) {
  DWORD keep = std::min(h.Bytes(a), bytes);
  WORD flags = h.Flags(a);
  DWORD to = AllocArena(h, bytes, flags, compact);
  if (!to) return 0;
  if (owner.at) a = owner.Data(h) - kArena;  // compacting may have moved it
  std::memcpy(h.base + to + kArena, h.base + a + kArena, keep);
  FreeArena(h, a);
  return to;
}

}  // namespace

SEL LocalSegment() { return g_current; }

SEL SetLocalSegment(SEL seg) {
  SEL old = g_current;
  g_current = seg;
  return old;
}

bool HasLocalHeap(SEL seg) {
  Heap h;
  return Open(seg, &h);
}

BOOL LocalInit(SEL seg, UINT start, UINT end) {
  if (!seg) seg = g_current;
  void* base;
  DWORD size;
  if (!seg || !BlockOf(seg, &base, &size)) return FALSE;
  DWORD from = start, to = end;  // to: the last byte
  if (start == 0) {
    if (end == 0 || end > size) return FALSE;
    from = size - end;
    to = size - 1;
  }
  if (from < kReserved || to >= size || to >= kMaxSegment || to < from || to - from + 1 < kMinHeap) return FALSE;
  Heap h;
  h.sel = seg;
  h.base = static_cast<std::byte*>(base);
  h.size = size;
  h.header = Round4(from);
  h.first = h.header + kHeader;
  h.last = ((to + 1) & ~DWORD{3}) - kArena;
  if (h.last < h.first + kArena + 4) return FALSE;
  h.Put(h.header, kSignature);
  h.Put(h.header + 2, static_cast<WORD>(h.last));
  h.Put(h.header + 4, 0);
  h.Put(h.header + 6, static_cast<WORD>(h.header ^ kCheck));
  h.Put(h.header + 8, 0);
  h.Put(h.header + 10, 0);
  h.Set(h.first, h.last, 0);
  h.Set(h.last, h.last, kUsed);
  h.Put(kHeapPtr, static_cast<WORD>(h.header));
  GlobalLock(seg);
  return TRUE;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  Heap h;
  if (!Current(&h)) return 0;
  bool compact = !(flags & LMEM_NOCOMPACT);
  if (!(flags & LMEM_MOVEABLE)) {
    DWORD a = AllocArena(h, BlockBytes(bytes), kUsed, compact);
    if (!a) return 0;
    if (flags & LMEM_ZEROINIT) Zero(h, a + kArena, 0, h.Bytes(a));
    return static_cast<HLOCAL>(a + kArena);
  }
  Entry e = NewEntry(h, compact);
  if (!e.at) return 0;
  BYTE eflags = kEntryUsed | ((flags & LMEM_DISCARDABLE) ? kEntryDiscardable : 0);
  if (bytes == 0) {
    e.SetFlags(h, eflags | kEntryDiscarded);
    e.SetLocks(h, 0);
    e.SetData(h, 0);
    return static_cast<HLOCAL>(e.at + 2);
  }
  e.SetFlags(h, kEntryUsed);  // held while the block is found
  DWORD a = AllocArena(h, BlockBytes(bytes), kUsed | kMoveable, compact);
  if (!a) {
    e.SetFlags(h, 0);
    return 0;
  }
  if (flags & LMEM_ZEROINIT) Zero(h, a + kArena, 0, h.Bytes(a));
  e.SetFlags(h, eflags);
  e.SetLocks(h, 0);
  e.SetData(h, a + kArena);
  return static_cast<HLOCAL>(e.at + 2);
}

HLOCAL LocalReAlloc(HLOCAL handle, UINT bytes, UINT flags) {
  Heap h;
  if (!Current(&h)) return 0;
  bool compact = !(flags & LMEM_NOCOMPACT);
  Entry e = EntryOf(h, handle);
  DWORD fixed = e.at ? 0 : FixedArena(h, handle);
  if (!e.at && !fixed) return 0;
  if (flags & LMEM_MODIFY) {
    if (!e.at) return 0;
    BYTE f = e.Flags(h) & static_cast<BYTE>(~kEntryDiscardable);
    e.SetFlags(h, f | ((flags & LMEM_DISCARDABLE) ? kEntryDiscardable : 0));
    return handle;
  }
  if (e.at && (e.Flags(h) & kEntryDiscarded)) {  // a handle without memory gets some
    if (bytes == 0) return handle;
    DWORD a = AllocArena(h, BlockBytes(bytes), kUsed | kMoveable, compact);
    if (!a) return 0;
    Zero(h, a + kArena, 0, h.Bytes(a));
    e.SetFlags(h, e.Flags(h) & static_cast<BYTE>(~kEntryDiscarded));
    e.SetData(h, a + kArena);
    return handle;
  }
  DWORD a = e.at ? e.Data(h) - kArena : fixed;
  if (e.at && bytes == 0 && (flags & LMEM_MOVEABLE) && !e.Locks(h) && (e.Flags(h) & kEntryDiscardable)) {
    FreeArena(h, a);  // discarded on request
    e.SetFlags(h, e.Flags(h) | kEntryDiscarded);
    e.SetData(h, 0);
    return handle;
  }
  DWORD want = BlockBytes(bytes), had = h.Bytes(a);
  if (ResizeInPlace(h, a, want)) {
    if (flags & LMEM_ZEROINIT) Zero(h, a + kArena, had, h.Bytes(a));
    return handle;
  }
  bool mayMove = e.at ? e.Locks(h) == 0 : (flags & LMEM_MOVEABLE) != 0;
  if (!mayMove) return 0;
  DWORD to = MoveArena(h, a, want, compact, e);
  if (!to) return 0;
  if (flags & LMEM_ZEROINIT) Zero(h, to + kArena, had, h.Bytes(to));
  if (!e.at) return static_cast<HLOCAL>(to + kArena);
  e.SetData(h, to + kArena);
  return handle;
}

HLOCAL LocalFree(HLOCAL handle) {
  Heap h;
  if (!Current(&h)) return handle;
  if (Entry e = EntryOf(h, handle); e.at) {
    if (!(e.Flags(h) & kEntryDiscarded)) FreeArena(h, e.Data(h) - kArena);
    e.SetFlags(h, 0);
    e.SetLocks(h, 0);
    e.SetData(h, 0);
    return 0;
  }
  DWORD a = FixedArena(h, handle);
  if (!a) return handle;
  FreeArena(h, a);
  return 0;
}

void* LocalLock(HLOCAL handle) {
  Heap h;
  if (!Current(&h)) return nullptr;
  if (Entry e = EntryOf(h, handle); e.at) {
    if (e.Flags(h) & kEntryDiscarded) return nullptr;
    if (e.Locks(h) < 255) e.SetLocks(h, static_cast<BYTE>(e.Locks(h) + 1));
    return h.base + e.Data(h);
  }
  return FixedArena(h, handle) ? h.base + handle : nullptr;
}

BOOL LocalUnlock(HLOCAL handle) {
  Heap h;
  if (!Current(&h)) return FALSE;
  Entry e = EntryOf(h, handle);
  if (!e.at) return FALSE;
  if (e.Locks(h)) e.SetLocks(h, static_cast<BYTE>(e.Locks(h) - 1));
  return e.Locks(h) ? TRUE : FALSE;
}

UINT LocalSize(HLOCAL handle) {
  Heap h;
  if (!Current(&h)) return 0;
  if (Entry e = EntryOf(h, handle); e.at)
    return (e.Flags(h) & kEntryDiscarded) ? 0 : static_cast<UINT>(h.Bytes(e.Data(h) - kArena));
  DWORD a = FixedArena(h, handle);
  return a ? static_cast<UINT>(h.Bytes(a)) : 0;
}

UINT LocalFlags(HLOCAL handle) {
  Heap h;
  if (!Current(&h)) return LMEM_INVALID_HANDLE;
  if (Entry e = EntryOf(h, handle); e.at)
    return static_cast<UINT>(e.Locks(h) | ((e.Flags(h) & kEntryDiscardable) ? LMEM_DISCARDABLE : 0) |
                             ((e.Flags(h) & kEntryDiscarded) ? LMEM_DISCARDED : 0));
  return FixedArena(h, handle) ? 0 : LMEM_INVALID_HANDLE;
}

UINT LocalCompact(UINT) {
  Heap h;
  if (!Current(&h)) return 0;
  Compact(h);
  DWORD largest = 0;
  Walk(h, [&](DWORD a) {
    if (h.Free(a)) largest = std::max(largest, h.Bytes(a));
    return false;
  });
  return static_cast<UINT>(largest);
}

}  // namespace win
