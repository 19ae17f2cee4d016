// Window loading of the control kinds beyond labels, input fields and text
// buttons: each kind's type record read into its description block.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// A scroll bar's block from its type record (`size` bytes; fields past the
// end read as zero): the range, the page, the orientation, the position at
// the minimum. A width or height of -1 takes the system's bar thickness.
void vCHG_DecritAscenseur(const std::uint8_t* type, std::uint16_t size, std::uint8_t attribute,
                          std::uint16_t shortcut, std::int16_t* width, std::int16_t* height, CHP_DescAscenseur* d);

}  // namespace kv
