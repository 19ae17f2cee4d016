// The style layer of pictures: image and graphic fields laid out from the
// IMAGE member, and the built-in frame of a picture-strip button.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"

namespace kv {

// The frame, background and display mode of the style; the picture's area
// is what the frame leaves of the control (a size of -1 first takes the
// picture's own size).
void vSTY_DecritImage(std::uint16_t style, std::int16_t* width, std::int16_t* height, CHP_DescImage* block);
// A button block cleared and given the built-in frame of a picture strip:
// frame kind 8, colour code 255, no margins (the strip draws its own relief).
void vSTY_PrepareBouton(CHP_DescBouton* block);

}  // namespace kv
