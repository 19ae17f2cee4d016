// DDE start and end while DDE is not built: no conversation is open.
#include "output/imp_attente.h"

namespace kv {

std::int16_t bDDE_Init() { return 1; }
std::int16_t nDDE_Fin() { return 1; }

}  // namespace kv
