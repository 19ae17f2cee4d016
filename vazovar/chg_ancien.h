// Window files of the older layout: their control entries and texts moved
// to the places the current layout reads them from.
//
// A window description whose name at 679 is empty is of the older layout
// (its names lie at 0, 69, 150, 453 and 512). Only such a window is
// converted: its 41-byte entries {name (11), 30 bytes of fields} become
// 91-byte ones, and the texts of its common and type records are moved.
// The object-space reader pads every CHAMP entry to 91 bytes, so the
// entries themselves cannot tell their layout: the description decides
// for the whole file, and a current file is never touched.
#pragma once

#include <cstdint>

#include "core/dynapi.h"

namespace kv {

// True when the window description record (`size` bytes) is of the older
// layout.
bool bCHG_DescriptionAncienne(const std::uint8_t* description, std::uint16_t size);

// Each entry of the CHAMP space rewritten in the current layout: the name,
// the 30 bytes of fields at 21, the created object -1. Once per
// description (its word 651).
void vCHG_ConvertitEntrees(std::uint8_t* description, dyn::Espace champ, DYN_HandleObjet root);

// The older texts of every entry moved to their current places: of the
// common record 10, 27, 38 to 171, 192, 213; of buttons' and tabs' type
// records 16 to 103; of images', graphic, OLE and VBX fields' 8 to 222.
// Each is cleared where it was, since the current layout reads other
// fields there. Once per description (its byte 1744).
void vCHG_PrepareEntrees(std::uint8_t* description, dyn::Espace champ, DYN_HandleObjet root);

}  // namespace kv
