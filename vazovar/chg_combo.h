// Window loading of combo boxes: the type record read into the combo's
// description block, whose rectangles the style layer then computes.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// The block of a combo box from its type record (`size` bytes; fields past
// the end read as zero), its caption, style index and size (in and out),
// and its initial elements (`contents`, one a line, null none; the text
// must live until the combo is created).
void vCHG_DecritCombo(const std::uint8_t* type, std::uint16_t size, std::uint8_t attribute, std::uint16_t shortcut,
                      const char* caption, std::uint16_t style, const char* contents, std::int16_t* width,
                      std::int16_t* height, CHP_DescCombo* d);

}  // namespace kv
