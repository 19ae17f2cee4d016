// Tables: the table control and its columns. They come with the tables;
// the window layer clears their globals and the column-resize tracking at
// its start.
#pragma once

#include <cstdint>

namespace kv {

std::int16_t nTAB_InitGlobaux();
void vTAB_RazSuiviColonne();

}  // namespace kv
