// The processes of the session, their slots and inboxes (see peers.h).
#include "kernel/peers.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/task_internal.h"
#include "win/session.h"
#include "win/task.h"

namespace win::peers {
namespace {

using namespace shared;

// Bounds each sleep in Wait and is the least gap between the sweeps it makes.
constexpr long kSweepMs = 250;

struct Me {
  int pid = 0;
  int slot = -1;
  std::uint32_t generation = 0;
  // The header's epoch when the slot was taken. Once the header shows another value, the slot
  // belongs to an earlier segment and Self joins again.
  std::uint32_t epoch = 0;
  std::byte* seg = nullptr;
  ProcessSlot* own = nullptr;  // the slot in `seg` (segments stay mapped)
  bool leaving = false;
};

Me& M() {
  static Me m;
  return m;
}

// This process's id, asked of the system once (and again in a child of
// fork): every look at the segment checks it.
int gPid = 0;
int Pid() {
  if (!gPid) {
    pthread_atfork(nullptr, nullptr, [] { gPid = getpid(); });
    gPid = getpid();
  }
  return gPid;
}

struct Hooks {
  Handler handlers[kKinds] = {};
  std::vector<DeathHook> death;
  std::vector<JoinHook> join;
};

Hooks& H() {
  static Hooks h;
  return h;
}

long Futex(std::uint32_t* addr, int op, std::uint32_t value, const timespec* t) {
  return syscall(SYS_futex, addr, op, value, t, nullptr, 0);
}

void Wake(ProcessSlot* s) {
  // The count changes before the wake: a waiter that read the old value but has not slept yet is
  // then refused by FUTEX_WAIT, so the wake is not lost.
  __atomic_fetch_add(&s->futex, 1, __ATOMIC_SEQ_CST);
  Futex(&s->futex, FUTEX_WAKE, 1, nullptr);
}

// The arena blocks a packet owns: bit 8 + i of its flags for extra[i].
void FreeBlocks(std::byte* seg, const Packet& p) {
  // For example, flag 0x100 frees extra[0] and 0x2000 frees extra[5].
  for (int i = 0; i < 6; ++i)
    if (p.flags & (0x100 << i)) Free(seg, p.extra[i]);
}

// Frees a slot under the lock: its windows leave the table, the packets
// left in its inbox give their blocks back.
void Release(std::byte* seg, int slot) {
  ProcessSlot* s = Slot(seg, slot);
  // `read` and `written` count on without being reduced; only the index is taken modulo kInbox.
  // The packets from `read` up to `written` are the undelivered ones.
  for (std::uint32_t k = s->read; k != s->written; ++k) FreeBlocks(seg, Inbox(seg, slot)[k % kInbox]);
  WindowEntry* w = Windows(seg);
  // A window entry stores its slot plus one, so slot 0 is written as 1. The generation must match
  // too, which spares the entries of another holder of the same slot.
  for (int i = 0; i < kWindows; ++i)
    if (w[i].process == slot + 1 && w[i].generation == s->generation) w[i] = {};
  // Comes last, because the loops above need the counters and the generation. A zero pid is what
  // marks the slot free.
  std::memset(s, 0, sizeof *s);
}

// StartTime gives 0 for a process that is gone or a zombie, and another value when the pid was
// reused; both differ from the recorded start.
bool Dead(const ProcessSlot& s) { return s.pid != 0 && StartTime(s.pid) != s.start; }

void Leave() {
  Me& m = M();
  if (!m.seg || m.slot < 0 || m.pid != Pid()) return;
  // Set before the slot goes, so that a later call to Self during exit returns none instead of
  // joining again.
  m.leaving = true;
  Lock lock(m.seg);
  // The slot may have been swept and taken by another process; its generation then differs and it
  // is left alone.
  if (Slot(m.seg, m.slot)->generation == m.generation) Release(m.seg, m.slot);
  m.slot = -1;
  m.own = nullptr;
}

void Join(std::byte* seg) {
  Me& m = M();
  // Worked out before the fields of Me are overwritten: true only when this same process had
  // already joined under another epoch.
  bool again = m.pid == Pid() && m.epoch != Head(seg)->epoch && m.generation != 0;
  std::vector<Peer> dead;
  {
    Lock lock(seg);
    int free = -1;
    // Stops at the first usable slot. If slot 0 is alive and slot 1 dead, slot 1 is released, its
    // pid becomes 0 and it is taken at once; later slots are not examined.
    for (int i = 0; i < kProcesses && free < 0; ++i) {
      ProcessSlot* s = Slot(seg, i);
      if (s->pid != 0 && Dead(*s)) {
        dead.push_back({static_cast<std::uint16_t>(i), s->generation});
        Release(seg, i);
      }
      if (s->pid == 0) free = i;
    }
    // No death hook is owed here: a released slot would itself have counted as free.
    if (free < 0) return;
    Header* h = Head(seg);
    // Generation 0 means no peer, so a counter that wraps to 0 moves on to 1.
    if (++h->generation == 0) ++h->generation;
    ProcessSlot* s = Slot(seg, free);
    std::memset(s, 0, sizeof *s);
    s->pid = Pid();
    s->generation = h->generation;
    s->start = OwnStartTime();
    std::snprintf(s->module, sizeof s->module, "%s", ProgramModuleName().c_str());
    m.pid = Pid();
    m.slot = free;
    m.generation = s->generation;
    m.epoch = h->epoch;
    m.seg = seg;
    m.own = s;
  }
  static bool once = false;
  if (!once) {
    once = true;
    std::atexit(Leave);
    // A child of fork holds no slot: its parent's is not its own.
    pthread_atfork(nullptr, nullptr, [] { M() = Me{}; });
  }
  // Hooks run with the lock dropped and this process's new slot already recorded, so they can call
  // Self or Post.
  for (Peer d : dead)
    for (DeathHook f : H().death) f(d);
  if (again)
    for (JoinHook f : H().join) f();
}

}  // namespace

std::uint64_t StartTime(int pid, bool ended) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d", pid);
  struct stat st{};
  if (pid <= 0 || stat(path, &st) != 0 || st.st_uid != geteuid()) return 0;
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return 0;
  char buf[1024];
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The program name in parentheses may itself hold spaces or ')', so fields are counted from the
  // last ')'.
  const char* p = std::strrchr(buf, ')');
  if (!p || p[1] != ' ' || (!ended && (p[2] == 'Z' || p[2] == 'X'))) return 0;
  p += 2;  // the state, field 3
  // Steps over 19 spaces, from field 3 to field 22, the start time.
  for (int field = 3; field < 22 && p; ++field) {
    p = std::strchr(p, ' ');
    if (p) ++p;
  }
  return p ? std::strtoull(p, nullptr, 10) : 0;
}

std::uint64_t OwnStartTime() {
  static int pid = 0;
  static std::uint64_t start = 0;
  // A child of fork has another pid, so it reads its own start time instead of keeping its
  // parent's.
  if (pid != getpid()) {
    pid = getpid();
    start = StartTime(pid);
  }
  return start;
}

Peer Self() {
  Me& m = M();
  if (m.leaving) return {};
  std::byte* seg = Segment();
  if (!seg) return {};
  // Any mismatch means the remembered slot is no longer ours: a new segment, a fork, a new epoch,
  // or a slot swept and reused.
  if (seg != m.seg || m.pid != Pid() || m.epoch != Head(seg)->epoch || m.slot < 0 ||
      Slot(seg, m.slot)->generation != m.generation)
    Join(seg);
  if (m.slot < 0 || m.seg != seg) return {};
  return {static_cast<std::uint16_t>(m.slot), m.generation};
}

bool Joined() {
  Me& m = M();
  return m.seg && m.seg == Segment() && m.pid == Pid() && m.slot >= 0 && m.epoch == Head(m.seg)->epoch;
}

std::byte* Seg() { return Joined() ? M().seg : nullptr; }

bool Holds(Peer p) {
  std::byte* seg = Segment();
  if (!seg || !p || p.slot >= kProcesses) return false;
  const ProcessSlot* s = Slot(seg, p.slot);
  return __atomic_load_n(&s->generation, __ATOMIC_ACQUIRE) == p.generation && s->pid != 0;
}

bool Alive(Peer p) {
  if (!Holds(p)) return false;
  if (!Dead(*Slot(Segment(), p.slot))) return true;
  Sweep();
  return false;
}

Peer AtSlot(int slot) {
  std::byte* seg = Segment();
  if (!seg || slot < 0 || slot >= kProcesses) return {};
  const ProcessSlot* s = Slot(seg, slot);
  return s->pid ? Peer{static_cast<std::uint16_t>(slot), s->generation} : Peer{};
}

bool OthersAlive() {
  std::byte* seg = Seg();
  if (!seg) return false;
  for (int i = 0; i < kProcesses; ++i) {
    const ProcessSlot* s = Slot(seg, i);
    if (i != M().slot && s->pid != 0 && !Dead(*s)) return true;
  }
  return false;
}

bool Post(Peer to, Packet p) {
  Peer me = Self();
  std::byte* seg = M().seg;
  if (!me || !seg || to.slot >= kProcesses) return false;
  p.from = me.slot;
  p.generation = me.generation;
  ProcessSlot* s = Slot(seg, to.slot);
  {
    Lock lock(seg);
    // The unsigned difference is the number of unread packets. On false nothing was stored, and
    // the packet's blocks are not freed here.
    if (s->pid == 0 || s->generation != to.generation || s->written - s->read >= kInbox) return false;
    Inbox(seg, to.slot)[s->written % kInbox] = p;
    // The packet is stored before the count is released, pairing with the acquire load in Pending.
    __atomic_store_n(&s->written, s->written + 1, __ATOMIC_RELEASE);
  }
  Wake(s);
  return true;
}

bool Pending() {
  const ProcessSlot* s = M().own;
  return s && __atomic_load_n(&s->written, __ATOMIC_ACQUIRE) != __atomic_load_n(&s->read, __ATOMIC_RELAXED);
}

void Dispatch() {
  while (Pending()) {
    std::byte* seg = M().seg;
    Packet p;
    {
      Lock lock(seg);
      ProcessSlot* s = Slot(seg, M().slot);
      if (s->read == s->written || s->generation != M().generation) return;
      p = Inbox(seg, M().slot)[s->read % kInbox];
      // The packet is copied out and counted as read before its handler runs, so a nested Dispatch
      // starts with the next one and the handler runs without the lock.
      s->read++;
    }
    Handler h = p.kind < kKinds ? H().handlers[p.kind] : nullptr;
    if (h) h(p);
    else {
      Lock lock(seg);
      FreeBlocks(seg, p);
    }
  }
}

void SetHandler(Kind kind, Handler h) { H().handlers[kind] = h; }

// True means only that the caller should look again: after a packet, a wake, a death found or the
// time running out.
bool Wait(long ms) {
  Peer me = Self();
  if (!me) return false;
  ProcessSlot* s = Slot(M().seg, me.slot);
  DWORD start = GetTickCount();
  DWORD lastSweep = start;
  for (;;) {
    // Read before Pending is checked: a packet posted in between changes the value, and the futex
    // call returns at once.
    std::uint32_t v = __atomic_load_n(&s->futex, __ATOMIC_SEQ_CST);
    if (Pending()) return true;
    long left = ms < 0 ? kSweepMs : ms - static_cast<long>(GetTickCount() - start);
    if (left <= 0) return true;
    // With ms = 600 and no wake, the sleeps are about 250, 250 and 100 ms. The cap also keeps the
    // nanoseconds below one second.
    timespec t{0, std::min(left, kSweepMs) * 1000000L};
    Futex(&s->futex, FUTEX_WAIT, v, &t);
    if (__atomic_load_n(&s->futex, __ATOMIC_SEQ_CST) != v) return true;  // woken
    if (GetTickCount() - lastSweep >= kSweepMs) {
      lastSweep = GetTickCount();
      // A death's hooks may have posted to this process's own windows (a
      // conversation ended): the caller's queues are looked at again.
      if (Sweep()) return true;
      if (ms < 0 && !Pending() && !OthersAlive()) return false;
    }
  }
}

void Wake(Peer p) {
  if (Holds(p)) Wake(Slot(Segment(), p.slot));
}

bool Sweep() {
  std::byte* seg = Seg();
  if (!seg) return false;
  std::vector<Peer> dead;
  {
    Lock lock(seg);
    for (int i = 0; i < kProcesses; ++i) {
      ProcessSlot* s = Slot(seg, i);
      // Dead is false for a free slot, so only occupied slots of other processes are released.
      if (i == M().slot || !Dead(*s)) continue;
      dead.push_back({static_cast<std::uint16_t>(i), s->generation});
      Release(seg, i);
    }
  }
  // By now the slots are already cleared and the lock dropped; a hook has only the old slot number
  // and generation to go by.
  for (Peer d : dead)
    for (DeathHook f : H().death) f(d);
  return !dead.empty();
}

void AddDeathHook(DeathHook h) { H().death.push_back(h); }
void AddJoinHook(JoinHook h) { H().join.push_back(h); }

}  // namespace win::peers
