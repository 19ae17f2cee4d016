// The debugger link while it is not built: never connected.
#include "sb/wr_attente.h"

namespace kv {

std::int16_t bDBG_InitLien() { return 1; }
void vDBG_Quitte() {}

}  // namespace kv
