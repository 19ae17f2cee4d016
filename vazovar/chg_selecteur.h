// Window loading of selectors (entry type 2) and check boxes (3): the type
// record read into the selector's description block.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// The block from the type record (`size` bytes; fields past the end read
// as zero), the caption, the labels in the current language (one a line,
// in a block of the client that lives until the control is made) and the
// common record's style index, attribute byte and shortcut; the entry's
// size in and out.
void vCHG_DecritSelecteur(const std::uint8_t* type, std::uint16_t size, bool checkBoxes, const char* caption,
                          const char* labels, std::uint16_t style, std::uint8_t attribute, std::uint16_t shortcut,
                          std::int16_t* width, std::int16_t* height, CHP_DescSelecteur* block);

}  // namespace kv
