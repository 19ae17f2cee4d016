// Global memory blocks and selectors.
//
// Every global block has a 16-bit selector (its handle is the same value).
// A block above 64 KiB gets consecutive selectors 8 apart, one per 64 KiB
// tile, as the 16-bit system gives huge blocks. A far pointer is the 32-bit
// value selector:offset; the conversions below check the selector and the
// bounds, so that a stray address is a checked error and never a crash.
//
// Blocks stay at their address until GlobalReAlloc moves them (it may move a
// moveable block; the selector stays). A GMEM_DDESHARE block given to
// another process in a DDE message is copied there and stays one block as
// far as the programs can tell: freed on either side, it goes on both
// (win/ddeshare.h).
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_NOT_BANKED = 0x1000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;  // GlobalFlags: the lock count

// 0 on failure (no memory, no selector left, size 0 is taken as 1).
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Resizes; the block may move unless it is fixed and GMEM_MOVEABLE is not
// given. Growth is zero-filled when GMEM_ZEROINIT is given. 0 on failure
// (the block is then unchanged).
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
// 0 on success, the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL h);
// Native address of the block's first byte, counting one lock; null for a
// handle that is not a live block.
void* GlobalLock(HGLOBAL h);
// Takes one lock back; nonzero while the block is still locked.
BOOL GlobalUnlock(HGLOBAL h);
// Size in bytes; 0 for a handle that is not a live block.
DWORD GlobalSize(HGLOBAL h);
// Low byte: lock count; GMEM_DISCARDABLE and GMEM_DDESHARE as given. 0 for
// a dead block.
UINT GlobalFlags(HGLOBAL h);
// Low word: the handle of the block of the selector; high word: the
// selector. 0 when the selector belongs to no live block.
DWORD GlobalHandle(SEL sel);
// Huge copy (the regions may overlap).
void hmemcpy(void* dst, const void* src, LONG bytes);

// --- selector services of the platform (no Windows counterpart) ---

// The native span of every selector, indexed by selector >> 3: its tile's
// first byte, the bytes from there to its block's end (0 for a selector in
// no live block) and the tile's number in its block. Kept by the allocator
// alone; read inline by PtrFromFar and BlockOf, which the system's callers
// go through at nearly every access and every switch of data segment.
struct SelectorSpan {
  BYTE* base;
  DWORD size;
  DWORD tile;
};
extern SelectorSpan g_selectorSpans[8192];
// The selector index of the tile the last search found an address in (0,
// which no block has, before any): the next address is tried there first.
extern DWORD g_farHint;

// The far pointer of a native address inside a live block, up to one past
// its end; 0 when the address lies in no block. An address inside the span
// of the last search's selector as the table gives it now (a block freed or
// moved since sends it to the search) is answered from that span; anything
// else, the end of a block among them, takes the ordered search.
FARPTR FarFromPtrSearch(const void* p);
inline FARPTR FarFromPtr(const void* p) {
  const SelectorSpan& s = g_selectorSpans[g_farHint];
  const std::uintptr_t off = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(s.base);
  if (off >= s.size) return FarFromPtrSearch(p);
  const auto index = static_cast<DWORD>(g_farHint + (off >> 16));
  return MAKELP(static_cast<SEL>((index << 3) | 7), static_cast<WORD>(off & 0xFFFF));
}

// The native address of a far pointer when `bytes` bytes from it lie inside
// its block; null otherwise (stray selector, offset past the end).
inline void* PtrFromFar(FARPTR fp, DWORD bytes = 1) {
  const SEL sel = SELECTOROF(fp);
  if ((sel & 7) != 7) return nullptr;
  const SelectorSpan& s = g_selectorSpans[sel >> 3];
  if (std::uint64_t{OFFSETOF(fp)} + bytes > s.size) return nullptr;
  return s.base + OFFSETOF(fp);
}
// The first selector of the block holding the address; 0 when none.
SEL SelectorOf(const void* p);
// The native base and size of the block of a selector (any tile of it);
// false when the selector is not live.
inline bool BlockOf(SEL sel, void** base, DWORD* size) {
  if ((sel & 7) != 7) return false;
  const SelectorSpan& s = g_selectorSpans[sel >> 3];
  if (!s.size) return false;
  const DWORD before = 0x10000 * s.tile;  // the bytes of the tiles before it
  *base = s.base - before;
  *size = s.size + before;
  return true;
}
// Number of live blocks (for leak checks in tests).
DWORD GlobalBlockCount();
// Called by GlobalFree before a GMEM_DDESHARE block goes (the block is
// still live), so that its copies in other processes go with it.
using SharedFreeHook = void (*)(HGLOBAL h);
void SetSharedFreeHook(SharedFreeHook hook);
// Selectors not in use, of the process's 8,191.
DWORD FreeSelectorCount();
// The instance of the task that allocated a live block (its owner, as the
// system keeps one in every block); 0 for a dead block or one allocated
// before any task. The task list names the current task's instance through
// the source (nothing is recorded without one).
HINSTANCE GlobalOwner(HGLOBAL h);
using OwnerSource = HINSTANCE (*)();
void SetGlobalOwnerSource(OwnerSource source);

}  // namespace win
