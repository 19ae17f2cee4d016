// Global blocks and the selector table.
//
// Selectors are LDT-style values (index << 3) | 7 with index 1..8191, so a
// process has at most 8,191 selectors, as the 16-bit system had. A block of
// more than 64 KiB takes one selector per 64 KiB tile, consecutive indices,
// so that sel + 8 addresses the next tile (the huge-pointer increment).
//
//   tiles_[index] -> block number (or kNone)
//   blocks_[n]    -> { base, size, flags, locks, first index, tile count }
//   byBase_       -> base address -> block number, for native -> far
//                    (FarFromPtr tries the block it found last first)
//   g_selectorSpans[index] -> the tile's native span and number, for
//                    far -> native (read inline by PtrFromFar and BlockOf;
//                    SetTiles keeps it)
//
// Memory is always zero-filled (growth included), which the system's
// callers expect wherever they ask for GMEM_ZEROINIT and harms none of the
// others. The platform is single-threaded, as the cooperative system it
// stands in for.
#include "win/memory.h"

#include "kernel/memory_storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

namespace win {

SelectorSpan g_selectorSpans[8192];
DWORD g_farHint = 0;

namespace {

constexpr int kMaxIndex = 8191;
static_assert(std::size(g_selectorSpans) == kMaxIndex + 1);
constexpr int kNone = -1;
constexpr DWORD kTile = 0x10000;

struct Block {
  std::byte* base = nullptr;
  DWORD size = 0;
  UINT flags = 0;
  int locks = 0;
  int first = 0;   // first selector index
  int tiles = 0;   // selectors held
  bool live = false;
  StorageRelease release = nullptr;  // storage not ours (a mapping): never grows
  HINSTANCE owner = 0;               // the task current at its allocation
};

struct Table {
  std::vector<int> tiles = std::vector<int>(kMaxIndex + 1, kNone);
  std::vector<Block> blocks;
  std::vector<int> freeBlocks;
  std::map<std::uintptr_t, int> byBase;
  int nextIndex = 1;
  DWORD live = 0;
};

// Never destroyed: blocks live until the process ends, as on the system.
// Made by the first allocation.
Table* g_table = nullptr;

Table& T() {
  if (!g_table) g_table = new Table;
  return *g_table;
}

constexpr SEL SelOf(int index) { return static_cast<SEL>((index << 3) | 7); }
constexpr int IndexOf(SEL sel) { return sel >> 3; }
int TilesFor(DWORD bytes) { return static_cast<int>((std::uint64_t{bytes} + kTile - 1) / kTile); }

// Finds `n` consecutive free selector indices, next-fit.
int FindRun(int n) {
  Table& t = T();
  for (int pass = 0; pass < 2; ++pass) {
    int start = pass == 0 ? t.nextIndex : 1;
    int run = 0;
    for (int i = start; i <= kMaxIndex; ++i) {
      run = t.tiles[i] == kNone ? run + 1 : 0;
      if (run == n) {
        t.nextIndex = i + 1 > kMaxIndex ? 1 : i + 1;
        return i - n + 1;
      }
    }
  }
  return 0;
}

Block* Live(HGLOBAL h) {
  Table& t = T();
  int index = IndexOf(h);
  if ((h & 7) != 7 || index < 1 || index > kMaxIndex) return nullptr;
  int b = t.tiles[index];
  if (b == kNone || t.blocks[b].first != index) return nullptr;
  return &t.blocks[b];
}

SharedFreeHook g_freeHook = nullptr;
OwnerSource g_ownerSource = nullptr;

// Gives `count` selector indices from `first` to block `value` (kNone: to
// none), with their spans as the block stands.
void SetTiles(int first, int count, int value) {
  for (int i = 0; i < count; ++i) {
    T().tiles[first + i] = value;
    SelectorSpan& s = g_selectorSpans[first + i];
    if (value == kNone) {
      s = SelectorSpan{};
    } else {
      const Block& b = T().blocks[value];
      s = SelectorSpan{reinterpret_cast<BYTE*>(b.base) + std::size_t{kTile} * i, b.size - kTile * static_cast<DWORD>(i),
                       static_cast<DWORD>(i)};
    }
  }
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  Table& t = T();
  if (bytes == 0) bytes = 1;
  int tiles = TilesFor(bytes);
  int first = FindRun(tiles);
  if (first == 0) return 0;
  auto* base = static_cast<std::byte*>(std::calloc(1, bytes));
  if (!base) return 0;
  int n;
  if (!t.freeBlocks.empty()) {
    n = t.freeBlocks.back();
    t.freeBlocks.pop_back();
  } else {
    n = static_cast<int>(t.blocks.size());
    t.blocks.emplace_back();
  }
  HINSTANCE owner = g_ownerSource ? g_ownerSource() : HINSTANCE{0};
  t.blocks[n] = Block{base, bytes, flags, 0, first, tiles, true, nullptr, owner};
  SetTiles(first, tiles, n);
  t.byBase[reinterpret_cast<std::uintptr_t>(base)] = n;
  ++t.live;
  return SelOf(first);
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  Block* b = Live(h);
  if (!b) return 0;
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~(GMEM_MOVEABLE | GMEM_DISCARDABLE)) |
               (flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE));
    return h;
  }
  if (bytes == 0) bytes = 1;
  if (b->release) return 0;
  Table& t = T();
  int blockNo = t.tiles[b->first];
  int tiles = TilesFor(bytes);
  bool mayMove = (b->flags & GMEM_MOVEABLE) || (flags & GMEM_MOVEABLE);
  if (bytes > b->size && !mayMove) return 0;
  // Extra tiles come right after the block's own; when those are taken the
  // block moves to a new run of selectors and gets a new handle, as a huge
  // block does on the 16-bit system.
  bool inPlace = true;
  for (int i = b->tiles; i < tiles && inPlace; ++i) {
    int idx = b->first + i;
    inPlace = idx <= kMaxIndex && t.tiles[idx] == kNone;
  }
  int newFirst = inPlace ? b->first : FindRun(tiles);
  if (newFirst == 0) return 0;
  auto* grown = static_cast<std::byte*>(std::realloc(b->base, bytes));
  if (!grown) return 0;
  b = &t.blocks[blockNo];
  if (bytes > b->size) std::memset(grown + b->size, 0, bytes - b->size);
  t.byBase.erase(reinterpret_cast<std::uintptr_t>(b->base));
  t.byBase[reinterpret_cast<std::uintptr_t>(grown)] = blockNo;
  SetTiles(b->first, b->tiles, kNone);
  b->first = newFirst;
  b->base = grown;
  b->size = bytes;
  b->tiles = tiles;
  SetTiles(newFirst, tiles, blockNo);
  return SelOf(newFirst);
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Block* b = Live(h);
  if (!b) return h;
  if ((b->flags & GMEM_DDESHARE) && g_freeHook) {
    g_freeHook(h);
    if (!(b = Live(h))) return 0;
  }
  Table& t = T();
  int blockNo = t.tiles[b->first];
  t.byBase.erase(reinterpret_cast<std::uintptr_t>(b->base));
  SetTiles(b->first, b->tiles, kNone);
  if (b->release)
    b->release(b->base, b->size);
  else
    std::free(b->base);
  *b = Block{};
  t.freeBlocks.push_back(blockNo);
  --t.live;
  return 0;
}

void* GlobalLock(HGLOBAL h) {
  Block* b = Live(h);
  if (!b) return nullptr;
  ++b->locks;
  return b->base;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Block* b = Live(h);
  if (!b) return 0;
  if (b->locks > 0) --b->locks;
  return b->locks > 0 ? 1 : 0;
}

DWORD GlobalSize(HGLOBAL h) {
  Block* b = Live(h);
  return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
  Block* b = Live(h);
  if (!b) return 0;
  return static_cast<UINT>((b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE)) | (b->locks & GMEM_LOCKCOUNT));
}

void SetSharedFreeHook(SharedFreeHook hook) { g_freeHook = hook; }

HINSTANCE GlobalOwner(HGLOBAL h) {
  const Block* b = Live(h);
  return b ? b->owner : HINSTANCE{0};
}

void SetGlobalOwnerSource(OwnerSource source) { g_ownerSource = source; }

DWORD GlobalHandle(SEL sel) {
  void* base;
  DWORD size;
  if (!BlockOf(sel, &base, &size)) return 0;
  int b = T().tiles[IndexOf(sel)];
  return MAKELONG(SelOf(T().blocks[b].first), sel);
}

void hmemcpy(void* dst, const void* src, LONG bytes) {
  if (bytes > 0) std::memmove(dst, src, static_cast<std::size_t>(bytes));
}

FARPTR FarFromPtrSearch(const void* p) {
  Table& t = T();
  auto addr = reinterpret_cast<std::uintptr_t>(p);
  auto it = t.byBase.upper_bound(addr);
  if (it == t.byBase.begin()) return 0;
  --it;
  const Block& b = t.blocks[it->second];
  std::uintptr_t off = addr - it->first;
  if (off > b.size) return 0;
  auto tile = static_cast<int>(off / kTile);
  if (tile >= b.tiles) tile = b.tiles - 1;  // one past the end of the last tile
  g_farHint = static_cast<DWORD>(b.first);
  return MAKELP(SelOf(b.first + tile), static_cast<WORD>(off - std::uintptr_t{kTile} * tile));
}

SEL SelectorOf(const void* p) {
  FARPTR fp = FarFromPtr(p);
  if (!fp) return 0;
  return LOWORD(GlobalHandle(SELECTOROF(fp)));
}

bool GlobalReplaceStorage(HGLOBAL h, void* base, StorageRelease release) {
  Block* b = Live(h);
  if (!b || b->release) return false;
  Table& t = T();
  int blockNo = t.tiles[b->first];
  t.byBase.erase(reinterpret_cast<std::uintptr_t>(b->base));
  std::free(b->base);
  b->base = static_cast<std::byte*>(base);
  b->release = release;
  t.byBase[reinterpret_cast<std::uintptr_t>(base)] = blockNo;
  SetTiles(b->first, b->tiles, blockNo);
  return true;
}

DWORD GlobalBlockCount() { return T().live; }

DWORD FreeSelectorCount() {
  const auto& tiles = T().tiles;
  return static_cast<DWORD>(std::count(tiles.begin() + 1, tiles.end(), kNone));
}

}  // namespace win
