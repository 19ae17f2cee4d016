// Window loading of tables: a table entry's type record read into its
// table description. Its columns are the input-field entries that follow it
// with their column byte set (created while the table is being built), and
// the loader closes the table with the end-of-table marker.
#pragma once

#include <cstdint>

#include "controls/tab_desc.h"

namespace kv {

// The description from the type record (`size` bytes; fields past the end
// read as zero) and the caption (copied by the creator).
void vCHG_DecritTableau(const std::uint8_t* type, std::uint16_t size, win::FARPTR caption, std::uint16_t shortcut,
                        TAB_Tableau* d);

}  // namespace kv
