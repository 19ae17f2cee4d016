// What the Win32 object-space sources share: the error box, the last error
// and the placing of an object at a given handle without a box.
#pragma once

#include <cstdint>

#include "core/dyn_messages.h"
#include "win32/dyn.h"

namespace kv::w32 {

// The fatal box: `text` (or message 2725 and `code` when null), and the tag
// of `esp` when not 0. The process ends.
[[noreturn]] void vDynBoite(DYN_Espace esp, const char* text, std::uint32_t code = 0);
void vDynFixeEchec(std::uint16_t code);
// A new object of `length` bytes at handle `h`, the space grown to hold it.
// False, with nothing changed, when `h` is below 2, already used or beyond
// what a space can hold.
bool bDynPlaceA(DYN_Espace esp, DYN_Handle h, std::uint32_t length);

}  // namespace kv::w32
