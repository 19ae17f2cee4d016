// The style of selectors and check boxes: the SELECT and INTER members of
// the style sheet (vazovar/sty_format.h) turned into a selector's fonts,
// frame, colours and the place of its caption and options.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// The block's kind (byType), columns and labels (lpOptions, one a line)
// are given; the control's size in and out (-1 or 0: computed; a width
// given beyond the need is shared by the columns).
void vSTY_DecritOptions(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                        CHP_DescSelecteur* block);

}  // namespace kv
