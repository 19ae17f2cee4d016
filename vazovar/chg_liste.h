// Window loading of lists: the type record read into the list's block.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// A list's block from its type record (`size` bytes; fields past the end
// read as zero) and its style: rows, columns, scroll bar, sorting and
// multiple selection; the size in and out.
void vCHG_DecritListe(const std::uint8_t* type, std::uint16_t size, const char* caption, std::uint16_t style,
                      std::uint8_t attribute, std::uint16_t shortcut, std::int16_t* width, std::int16_t* height,
                      CHP_DescListe* d);

}  // namespace kv
