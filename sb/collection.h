// Growable arrays of fixed-size elements on the runtime's memory blocks.
//
// WR_Collection (14 bytes, packed, little-endian):
//   0  u16  growth step (elements added to the capacity at each growth)
//   2  u16  element size in bytes
//   4  u16  capacity (elements the block holds)
//   6  u16  count (elements in use)
//   8  far  the elements' block, 0 before the first growth
//  12  u16  cursor (the count after the last append)
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

#pragma pack(push, 1)
struct WR_Collection {
  std::uint16_t wPas;         // growth step
  std::uint16_t wTaille;      // element size
  std::uint16_t wCapacite;    // capacity
  std::uint16_t wNombre;      // count
  win::FARPTR lpElements;     // elements (far pointer), 0 when none
  std::uint16_t wCurseur;     // cursor
};
#pragma pack(pop)
static_assert(sizeof(WR_Collection) == 14);

// An empty collection; nothing is allocated until the first append.
void vWrCollInit(WR_Collection* c, std::uint16_t elementSize, std::uint16_t growth);
// Adds the growth step to the capacity and reallocates the elements (or
// allocates them the first time); false with the capacity as it was when
// the block cannot be had or would pass the largest block.
bool bWrCollGrandit(WR_Collection* c);
// The next element (zero-filled), growing when full; the cursor becomes the
// new count. Null when growing failed (nothing changes).
void* pWrCollAjoute(WR_Collection* c);
// The same, filled with a copy of `element`.
void* pWrCollAjouteCopie(WR_Collection* c, const void* element);
// Reallocates the elements to exactly the count; frees them at count 0.
void vWrCollAjuste(WR_Collection* c);
// Sets the count to 0 (the elements' block is kept).
void vWrCollVide(WR_Collection* c);
// The first element's address (the others follow it), null when the
// collection has no block.
void* pWrCollElements(const WR_Collection* c);

}  // namespace kv
