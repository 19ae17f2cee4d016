// GMEM_DDESHARE blocks between the processes of the session (see
// win/ddeshare.h).
//
// Each process keeps, for every block it gave or received, who holds a
// twin of it. A block crosses in an arena block of the segment: a 16-byte
// header {u16 handle where it comes from, u16 0, u32 tag, u32 size, u32 0}
// and its bytes; the tag names that sharing of the block, so that a late
// word about a handle freed and given again meanwhile is not taken for the
// new block. A word with the top bit set names the receiver's own handle
// in its low 16 bits instead.
#include "win/ddeshare.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "kernel/peers.h"
#include "win/memory.h"

namespace win::ddeshare {
namespace {

using peers::Peer;

constexpr std::uint32_t kYours = 0x80000000;
constexpr std::uint32_t kHeader = 16;

struct Share {
  bool copy = false;           // a twin of another process's block
  Peer origin;                 // where a copy came from
  HGLOBAL originHandle = 0;    // its handle there
  std::uint32_t tag = 0;       // this sharing (of an original, or of a copy passed on)
  std::uint32_t originTag = 0; // a copy's tag where it came from
  bool quiet = false;          // freed because the other side freed: tell it nothing
  std::vector<Peer> holders;   // processes holding a twin of this block
};

struct State {
  std::map<HGLOBAL, Share> table;
  std::uint32_t lastTag = 0;
};

State& S() {
  static State s;
  return s;
}

bool Shareable(HGLOBAL h) { return (h & 7) == 7 && GlobalSize(h) && (GlobalFlags(h) & GMEM_DDESHARE); }

void Tell(Peer to, peers::Kind kind, HGLOBAL handle, std::uint32_t tag) {
  shared::Packet p{};
  p.kind = kind;
  p.w = handle;
  p.l = tag;
  peers::Post(to, p);
}

// GlobalFree of a shared block: its twins elsewhere go with it.
void Freed(HGLOBAL h) {
  auto it = S().table.find(h);
  if (it == S().table.end()) return;
  Share s = std::move(it->second);
  S().table.erase(it);
  if (s.copy && !s.quiet) Tell(s.origin, peers::kFreeOriginal, s.originHandle, s.originTag);
  for (Peer p : s.holders) Tell(p, peers::kFreeCopy, h, s.tag);
}

void Install() {
  static bool done = false;
  if (done) return;
  done = true;
  SetSharedFreeHook(Freed);
}

Peer From(const shared::Packet& p) { return {p.from, p.generation}; }

// Where a twin went, its block was freed: this one goes too.
void OnFreeOriginal(const shared::Packet& p) {
  auto it = S().table.find(static_cast<HGLOBAL>(p.w));
  if (it == S().table.end() || it->second.tag != p.l) return;
  std::erase(it->second.holders, From(p));
  GlobalFree(it->first);
}

// The block a twin came from was freed: the twin goes too.
void OnFreeCopy(const shared::Packet& p) {
  Peer from = From(p);
  for (auto& [h, s] : S().table)
    if (s.copy && s.origin == from && s.originHandle == p.w && s.originTag == p.l) {
      s.quiet = true;
      GlobalFree(h);
      return;
    }
}

void OnDeath(Peer dead) {
  for (auto& [h, s] : S().table) {
    std::erase(s.holders, dead);
    if (s.copy && s.origin == dead) s.quiet = true;
  }
}

const bool kHandlers = [] {
  peers::SetHandler(peers::kFreeOriginal, OnFreeOriginal);
  peers::SetHandler(peers::kFreeCopy, OnFreeCopy);
  peers::AddDeathHook(OnDeath);
  return true;
}();

}  // namespace

std::uint32_t Export(HGLOBAL h, std::uint16_t slot, std::uint32_t generation, bool* owned) {
  *owned = false;
  std::byte* seg = peers::Seg();
  if (!seg || !Shareable(h)) return 0;
  Install();
  Peer to{slot, generation};
  Share& s = S().table[h];
  if (s.copy && s.origin == to) return kYours | s.originHandle;
  if (!s.tag) s.tag = ++S().lastTag;
  DWORD size = GlobalSize(h);
  const void* bytes = GlobalLock(h);
  std::uint32_t off = 0;
  {
    shared::Lock lock(seg);
    off = size <= shared::kSegmentSize ? shared::Alloc(seg, size + kHeader) : 0;
    if (off) {
      std::uint32_t head[4] = {h, s.tag, size, 0};
      std::memcpy(seg + off, head, sizeof head);
      std::memcpy(seg + off + kHeader, bytes, size);
    }
  }
  GlobalUnlock(h);
  if (!off) return 0;
  if (std::find(s.holders.begin(), s.holders.end(), to) == s.holders.end()) s.holders.push_back(to);
  *owned = true;
  return off;
}

HGLOBAL Import(std::uint32_t word, std::uint16_t slot, std::uint32_t generation) {
  std::byte* seg = peers::Seg();
  if (!seg || !word) return 0;
  Install();
  Peer from{slot, generation};
  if (word & kYours) {
    auto it = S().table.find(static_cast<HGLOBAL>(word & 0xFFFF));
    if (it == S().table.end() || it->second.copy) return 0;
    const auto& hs = it->second.holders;
    return std::find(hs.begin(), hs.end(), from) != hs.end() && GlobalSize(it->first) ? it->first : 0;
  }
  std::uint32_t head[4];
  std::vector<std::byte> bytes;
  {
    shared::Lock lock(seg);
    std::uint32_t room = shared::BlockSize(seg, word);
    if (room < kHeader) return 0;
    std::memcpy(head, seg + word, sizeof head);
    if (head[2] == 0 || head[2] > room - kHeader || head[0] > 0xFFFF) return 0;
    bytes.assign(seg + word + kHeader, seg + word + kHeader + head[2]);
  }
  HGLOBAL h = 0;
  for (auto& [local, s] : S().table)
    if (s.copy && s.origin == from && s.originHandle == head[0] && s.originTag == head[1]) h = local;
  if (h && GlobalSize(h) != bytes.size()) h = GlobalReAlloc(h, static_cast<DWORD>(bytes.size()), GMEM_MOVEABLE) == h ? h : 0;
  bool fresh = !h;
  if (fresh) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
  if (!h) return 0;
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  if (fresh) {
    Share& s = S().table[h];
    s.copy = true;
    s.origin = from;
    s.originHandle = static_cast<HGLOBAL>(head[0]);
    s.originTag = head[1];
  }
  return h;
}

int TwinCount() {
  int n = 0;
  for (const auto& [h, s] : S().table) n += s.copy;
  return n;
}

}  // namespace win::ddeshare
