// Window loading's part of an input field's mask: the mask text, kind and
// filter the field types through, from its entry's mask number or text.
#pragma once

#include <cstdint>

#include "controls/chp_desc.h"
#include "controls/masque/msq.h"

namespace kv {

// Fills the mask fields of `d` for an input field of entry type
// `inputType` (8 text, 9 and 20 numeric, 10 date, 11 time) whose entry
// gives the mask number `number` (-1: the mask text `text`) and says
// whether that text is written with the regional separators (`intl`). The
// mask text is built in `room` (MSQ_TAILLE bytes), which must outlive the
// field's creation.
void vCHG_DonneMasque(std::int16_t inputType, std::int16_t number, const char* text, bool intl, char* room,
                      CHP_DescSaisie* d);

// Every 'D' of a date mask becomes 'J' and every 'Y' 'A'.
void vCHG_MasqueDateFrancais(char* mask);

}  // namespace kv
