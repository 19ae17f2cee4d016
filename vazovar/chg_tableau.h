// Window loading of tables: a table entry's type record read into its
// table description. Its columns are the input-field entries that follow it
// with their column byte set (created while the table is being built), and
// the loader closes the table with the end-of-table marker.
#pragma once

#include <cstdint>

#include "controls/tab_desc.h"
#include "controls/tab_style.h"

namespace kv {

// The description from the type record (`size` bytes; fields past the end
// read as zero) and the caption (copied by the creator). A record that asks
// for the built-in look of its style has it filled into `look` (a block of
// the client's, kept until the table is made), the width raised to the
// look's least; the file's font height and separator then do not apply.
void vCHG_DecritTableau(const std::uint8_t* type, std::uint16_t size, win::FARPTR caption, std::uint16_t shortcut,
                        TAB_Style* look, std::int16_t* width, TAB_Tableau* d);
// Whether the type record asks for the built-in look of its style.
bool bCHG_TableauPredefini(const std::uint8_t* type, std::uint16_t size);

}  // namespace kv
