// Variables of the running program by name, as the debugger link and the
// host commands AFFI and RECU read and write them, and the debug mode.
#pragma once

#include <cstdint>

namespace kv {

// The value of a variable as text in `out` (`length` bytes), the escaped
// form putting strings between quotes and unprintable bytes as "(%d)"
// behind ESC "TR"; indexes are 1-based, 0xFFFF not given. The variable's
// type code, 0 when it is unknown.
std::uint8_t nDBG_LitVariable(const char* name, const std::uint16_t indexes[3], char* out, std::uint16_t length,
                              std::int16_t escaped);
// Assigns a text to a variable, converted to its type.
std::int16_t bDBG_EcritVariable(const char* name, const std::uint16_t indexes[3], const char* text);
// The debug mode; answers the previous setting.
std::int16_t bDBG_FixeModeDebug(std::int16_t on);

}  // namespace kv
