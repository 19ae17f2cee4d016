// GMEM_DDESHARE blocks given to another process of the session.
//
// On Windows one block is seen by every program. Here a block that crosses
// to another process in a message is copied there, and the copy is its
// twin: the block coming back (an acknowledgement giving back a DDE
// command block) names the sender's own block again, the same block sent
// twice to a process reaches the same twin, and a GlobalFree on either side
// frees both, so that the DDE protocol's rules on who frees what hold
// across processes. What a side writes into its copy after the crossing is
// not carried over (the protocol never does that).
//
// The user/remote.cpp messages carry blocks this way; a packet of the
// session (kernel/peers.h) carries one in a 32-bit word that Export gives
// and Import takes back.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win::ddeshare {

// The word that gives the block `h` (a live GMEM_DDESHARE block) to the
// process of slot `slot` and generation `generation`; `owned` is true when
// the word names an arena block that the packet carries (bytes copied),
// false when it names the receiver's own block. 0 when `h` is no such
// block or the arena has no room.
std::uint32_t Export(HGLOBAL h, std::uint16_t slot, std::uint32_t generation, bool* owned);
// The block of this process that a word from the process of `slot` and
// `generation` names: a twin made or refreshed from the bytes, or this
// process's own block given back. 0 when the word names nothing sound (a
// block whose declared size passes its place, a handle that is not ours).
HGLOBAL Import(std::uint32_t word, std::uint16_t slot, std::uint32_t generation);
// Twins in this process (leak checks in tests).
int TwinCount();

}  // namespace win::ddeshare
