// Local heaps: small heaps inside one global block (a segment), addressed
// by 16-bit offsets, as the 16-bit system keeps a data segment's heap.
//
// LocalInit makes a heap in a segment given by its selector. The other
// calls work on the heap of the current segment, which stands for the DS
// register: SetLocalSegment chooses it (0, no heap, at first). A fixed
// block's handle is the offset of its bytes; a moveable block's handle
// names an entry of the heap's handle table (which keeps the block's
// offset, flags and lock count), so the block may move under its handle
// while it is unlocked: when the heap is compacted, or by LocalReAlloc.
// A heap that runs short is compacted, then its segment grows (up to 64 KiB)
// when the heap ends at the segment's end and the segment is moveable.
//
// LocalLock answers a native address. Like a far pointer of the 16-bit
// system it holds while the block stays locked, until an allocation grows
// the segment (GlobalReAlloc may move it; the selector stays).
//
// Everything is kept inside the segment (offsets only), so a copy of the
// segment copies its heap. Every handle and every header read back from
// the segment is checked: a foreign handle, a freed one or a damaged heap
// fails the call (0, null), never a read outside the segment.
#pragma once

#include "win/types.h"

namespace win {

using HLOCAL = std::uint16_t;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_NOCOMPACT = 0x0010;
constexpr UINT LMEM_NODISCARD = 0x0020;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LMEM_DISCARDABLE = 0x0F00;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT NONZEROLHND = LMEM_MOVEABLE;
constexpr UINT NONZEROLPTR = LMEM_FIXED;
// LocalFlags: the lock count in the low byte, and these.
constexpr UINT LMEM_DISCARDED = 0x4000;
constexpr UINT LMEM_LOCKCOUNT = 0x00FF;
constexpr UINT LMEM_INVALID_HANDLE = 0x8000;

// Makes a heap of the bytes `start` to `end` (inclusive) of the segment
// `seg` (0: the current one). With `start` 0 the heap takes the last `end`
// bytes of the segment. The first 16 bytes of a segment are the system's
// (offset 6 names the heap), so a heap starts at 16 or after; it takes at
// least 32 bytes. Locks the segment once, as the 16-bit system does. FALSE
// when the segment is not a live block or the bytes do not fit it.
BOOL LocalInit(SEL seg, UINT start, UINT end);

// 0 when there is no room (after compacting, unless LMEM_NOCOMPACT, and
// growing). A moveable block of 0 bytes is a handle without memory, as a
// discarded block is (LocalReAlloc gives it some). LMEM_DISCARDABLE is kept
// for LocalFlags; the heap never discards a block itself.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
// Resizes (a moveable block may move while unlocked; a fixed one only with
// LMEM_MOVEABLE, its new handle answered). LMEM_MODIFY changes only
// LMEM_DISCARDABLE. An unlocked discardable block resized to 0 with
// LMEM_MOVEABLE is discarded. 0 on failure, the block unchanged.
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags);
// 0 on success, the handle when it names no block of the heap.
HLOCAL LocalFree(HLOCAL h);
// The block's address, counting a lock for a moveable block (at most 255);
// null for a discarded block or a handle that names none.
void* LocalLock(HLOCAL h);
// Takes a lock back; nonzero while the block is still locked.
BOOL LocalUnlock(HLOCAL h);
// The block's size (at least what was asked); 0 for none or discarded.
UINT LocalSize(HLOCAL h);
// The lock count and LMEM_DISCARDABLE / LMEM_DISCARDED; LMEM_INVALID_HANDLE
// for a handle that names no block.
UINT LocalFlags(HLOCAL h);
// Compacts the heap (without growing it); answers the largest free block.
UINT LocalCompact(UINT minFree);

// --- the segment of the Local* calls (DS on the 16-bit system) ---

SEL LocalSegment();
// Makes `seg` current; answers the segment it replaces.
SEL SetLocalSegment(SEL seg);
// True when the segment holds a heap made by LocalInit.
bool HasLocalHeap(SEL seg);

}  // namespace win
