// The processes of the session (its "peers"): each one that needs another
// takes a slot of the session's segment (kernel/shared_seg.h), and has an
// inbox there of packets the others put in it, with a futex that wakes it.
//
// A slot names its process by pid and start time, and a generation given
// when the slot is taken, so that a packet or a window of a process that
// ended is never taken for one of a process that came after it. A process
// that ends gives its slot back (atexit); one that was killed is found dead
// by the next sweep, which runs the death hooks and frees what it left.
// Only processes of this user count: the segment is the user's own file.
#pragma once

#include <cstdint>

#include "kernel/shared_seg.h"

namespace win::peers {

struct Peer {
  std::uint16_t slot = 0;
  std::uint32_t generation = 0;  // 0: none
  bool operator==(const Peer&) const = default;
  explicit operator bool() const { return generation != 0; }
};

// The kinds of packets; their handlers belong to the modules named.
enum Kind : std::uint16_t {
  kPost = 1,        // a message posted to a window (user/remote.cpp)
  kSend,            // a message sent to a window, answered through its reply
  kBroadcast,       // a message sent to every top-level window of the process
  kFreeOriginal,    // a block shared out was freed where it went (kernel/ddeshare.cpp)
  kFreeCopy,        // a block shared out was freed where it came from
  kEmbedOpen,       // a window of another process shown inside one of ours (user/embed.cpp)
  kEmbedPixels,     // its new picture
  kEmbedClose,      // it went, or its place went
  kEmbedInput,      // mouse and keys given to it
  kKinds
};

// This process's own peer, taking a slot on first use; none when the
// segment cannot be used or every slot is taken.
Peer Self();
// This process holds a slot already (nothing is taken).
bool Joined();
// The segment, when this process holds a slot; null otherwise.
std::byte* Seg();
// True while the process of a peer still holds its slot (no system call).
bool Holds(Peer p);
// True while the process of a peer still runs: it holds its slot and its
// process is the one that took it. A dead one is swept at once.
bool Alive(Peer p);
// A peer by its slot as it stands; none for a free slot.
Peer AtSlot(int slot);
// True when another process of the session holds a slot and is alive.
bool OthersAlive();

// Puts a packet (kind, from and generation filled here) in the peer's
// inbox and wakes it; false when the peer is gone or its inbox is full.
bool Post(Peer to, shared::Packet p);
// True when a packet waits in this process's inbox (no lock, no call).
bool Pending();
// Runs the handler of every packet of this process's inbox, oldest first
// (a handler may come back here).
void Dispatch();
using Handler = void (*)(const shared::Packet& p);
void SetHandler(Kind kind, Handler h);

// Waits until a packet comes for this process, or `ms` milliseconds pass
// (-1: without end). Checks the other processes every quarter second; false
// when waiting without end is pointless: no other process is left.
bool Wait(long ms);
// Wakes the wait of a peer (an answer it waits for was written).
void Wake(Peer p);

// Checks every slot's process; a dead one's slot is freed, after the death
// hooks ran for it. True when one was found dead.
bool Sweep();
using DeathHook = void (*)(Peer dead);
void AddDeathHook(DeathHook h);
// Called when this process takes a slot again because the segment was
// made anew (its windows are entered again).
using JoinHook = void (*)();
void AddJoinHook(JoinHook h);

// --- processes (no Windows counterpart) ---

// The start time of a process of this user (clock ticks after boot); 0
// when it is gone, another user's, or a zombie (unless `ended` counts them).
std::uint64_t StartTime(int pid, bool ended = false);
// This process's own start time.
std::uint64_t OwnStartTime();

}  // namespace win::peers
