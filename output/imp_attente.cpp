// Printing and DDE start and end while that subsystem is not built: nothing
// is printed and no conversation is open; a client starts with the
// typographic point.
#include "output/imp_attente.h"

#include "output/imp_point.h"

namespace kv {

std::int16_t bIMP_Init() {
  dIMP_TaillePoint(IMP_POINT_TYPO);
  return 1;
}
std::int16_t nIMP_Fin() { return 1; }
std::int16_t bDDE_Init() { return 1; }
std::int16_t nDDE_Fin() { return 1; }

}  // namespace kv
