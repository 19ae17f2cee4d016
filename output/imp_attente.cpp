// Printing and DDE start and end while that subsystem is not built: nothing
// is printed and no conversation is open.
#include "output/imp_attente.h"

namespace kv {

std::int16_t bIMP_Init() { return 1; }
std::int16_t nIMP_Fin() { return 1; }
std::int16_t bDDE_Init() { return 1; }
std::int16_t nDDE_Fin() { return 1; }

}  // namespace kv
