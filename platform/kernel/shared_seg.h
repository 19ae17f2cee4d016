// The session's shared segment: what the programs of one session share
// (their processes, global atoms, top-level windows, posted messages).
//
// One file per session, <session root>/kvwin.seg (mode 0600), mapped shared
// by every process of the session that needs it. A file that another user
// owns or may write, or a link, is refused; one of another size is made
// anew. Every link is an offset from the segment's start (0 = none), never
// a pointer, since each process maps it at its own address. Integers are
// little-endian.
//
//   offset   size    what
//        0     256   Header (magic, size, free list, counters, the lock)
//      256    8192   64 process slots (ProcessSlot, 128 bytes)
//     8448    2048   64 programs started by WinExec (Program, 32 bytes)
//    10496   65536   8192 global atoms (AtomEntry, 8 bytes)
//    76032   16384   1024 top-level windows (WindowEntry, 16 bytes)
//    92416 1048576   64 inboxes of 256 packets (Packet, 64 bytes)
//  1140992    ...    the arena, to the end (8 MiB): 8-aligned blocks, each
//                    {u32 size with its header, u32 next free block or
//                    kBusy} and its payload (atom names, blocks in transit)
//
// The lock is a process-shared robust mutex. A process that died holding
// it may have left the arena half changed: the arena is checked then, and
// when its blocks do not tile it the segment is made anew and its epoch
// raised, so that every process joins it again.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace win::shared {

#pragma pack(push, 1)
struct Header {
  char magic[8];             // "KVWINSG1" (written last, once the rest is ready)
  std::uint32_t size;        // bytes of the whole segment
  std::uint32_t freeList;    // first free arena block, in address order
  std::uint32_t epoch;       // raised each time the segment is made anew
  std::uint32_t generation;  // the last process generation given
  std::uint16_t instance;    // the last program instance number given (WinExec)
  std::uint8_t zero[38];
  std::uint8_t lock[64];     // pthread_mutex_t, process-shared, robust
  std::uint8_t zero2[128];
};
static_assert(sizeof(Header) == 256);
#pragma pack(pop)

// Laid out without packing: its words are naturally aligned, as the
// atomic operations and the futex on them need.
struct ProcessSlot {
  std::int32_t pid;          // 0: a free slot
  std::uint32_t generation;  // given when the slot is taken, never 0
  std::uint64_t start;       // start time of the process, against a reused pid
  std::uint32_t futex;       // raised (and woken) when something comes for it
  std::uint32_t read;        // packets taken from its inbox so far
  std::uint32_t written;     // packets put in its inbox so far
  std::uint32_t zero1;
  char module[16];           // the program's module name
  std::uint8_t zero2[80];
};
static_assert(sizeof(ProcessSlot) == 128 && alignof(ProcessSlot) == 8);

#pragma pack(push, 1)

struct Program {             // a program started by WinExec
  std::uint16_t instance;    // the instance number WinExec answered; 0 free
  std::uint16_t zero;
  std::int32_t pid;
  std::uint64_t start;
  char module[16];           // its module name, upper case
};
static_assert(sizeof(Program) == 32);

struct AtomEntry {
  std::uint32_t refs;        // 0: free, or deleted when name is kDeleted
  std::uint32_t name;        // arena offset of the zero-ended name
};
static_assert(sizeof(AtomEntry) == 8);

struct WindowEntry {         // a top-level window of some process
  std::uint16_t process;     // slot + 1; 0: a free entry
  std::uint16_t hwnd;        // its handle in that process
  std::uint16_t task;        // its task there
  std::uint16_t classAtom;   // atom of the class name
  std::uint16_t titleAtom;   // atom of the title, 0 for none
  std::uint16_t visible;     // WS_VISIBLE
  std::uint32_t generation;  // of the process slot
};
static_assert(sizeof(WindowEntry) == 16);

// A message between processes; what its words mean is its kind's.
struct Packet {
  std::uint16_t kind;        // 0: an empty place
  std::uint16_t flags;
  std::uint16_t from;        // slot of the sending process
  std::uint16_t target;      // a window of the receiving process, or 0
  std::uint32_t generation;  // of the sender's slot
  std::uint32_t message;
  std::uint32_t w;
  std::uint32_t l;
  std::uint32_t extra[8];
  std::uint32_t reply;       // arena offset of a Reply, or 0
  std::uint32_t time;
};
static_assert(sizeof(Packet) == 64);
#pragma pack(pop)

// Unpacked, as ProcessSlot, for the atomic operations on its state (the
// arena's blocks are 8-byte aligned).
struct Reply {               // the answer to a message sent to another process
  std::uint32_t state;       // kWaiting, kAnswered or kAbandoned
  std::uint32_t zero;
  std::int64_t result;
};
static_assert(sizeof(Reply) == 16 && alignof(Reply) == 8);

constexpr int kProcesses = 64;
constexpr int kPrograms = 64;
constexpr int kAtoms = 8192;
constexpr int kWindows = 1024;
constexpr int kInbox = 256;  // packets per inbox
constexpr std::uint32_t kBusy = 0xFFFFFFFF;
constexpr std::uint32_t kDeleted = 0xFFFFFFFF;
constexpr std::uint32_t kWaiting = 0, kAnswered = 1, kAbandoned = 2;

constexpr std::uint32_t kProcessTable = sizeof(Header);
constexpr std::uint32_t kProgramTable = kProcessTable + kProcesses * sizeof(ProcessSlot);
constexpr std::uint32_t kAtomTable = kProgramTable + kPrograms * sizeof(Program);
constexpr std::uint32_t kWindowTable = kAtomTable + kAtoms * sizeof(AtomEntry);
constexpr std::uint32_t kInboxes = kWindowTable + kWindows * sizeof(WindowEntry);
constexpr std::uint32_t kArena = kInboxes + kProcesses * kInbox * sizeof(Packet);
constexpr std::uint32_t kSegmentSize = 8u << 20;
static_assert(kArena == 1140992 && kArena % 8 == 0);

// The session's segment, mapped on first use and again when the session
// changes; null when it cannot be opened or mapped.
std::byte* Segment();
inline Header* Head(std::byte* seg) { return reinterpret_cast<Header*>(seg); }
template <class T>
T* At(std::byte* seg, std::uint32_t off) {
  return off ? reinterpret_cast<T*>(seg + off) : nullptr;
}
static_assert(kProcessTable % alignof(ProcessSlot) == 0);
inline ProcessSlot* Slot(std::byte* seg, int slot) {
  return reinterpret_cast<ProcessSlot*>(seg + kProcessTable) + slot;
}
inline Program* Programs(std::byte* seg) { return reinterpret_cast<Program*>(seg + kProgramTable); }
inline AtomEntry* Atoms(std::byte* seg) { return reinterpret_cast<AtomEntry*>(seg + kAtomTable); }
inline WindowEntry* Windows(std::byte* seg) { return reinterpret_cast<WindowEntry*>(seg + kWindowTable); }
inline Packet* Inbox(std::byte* seg, int slot) { return reinterpret_cast<Packet*>(seg + kInboxes) + slot * kInbox; }

// Holds the segment's lock for its scope (see above for a lock left by a
// process that died holding it).
class Lock {
 public:
  explicit Lock(std::byte* seg);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t* m_;
};

// Arena blocks (under the lock): the payload's offset, 0 when there is no
// room; zero-filled; at least 16 bytes.
std::uint32_t Alloc(std::byte* seg, std::uint32_t bytes);
void Free(std::byte* seg, std::uint32_t off);
// The bytes of payload a block of the arena holds; 0 for an offset that is
// no block in use (a block named by another process is checked before use).
std::uint32_t BlockSize(std::byte* seg, std::uint32_t off);

}  // namespace win::shared
