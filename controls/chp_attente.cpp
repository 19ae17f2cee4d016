// The edit menu and the binding mode while the controls are not built.
#include "controls/chp_attente.h"

namespace kv {

void vCHP_CreeMenuEdition() {}
std::int16_t nCHP_DetruitMenuEdition() { return 1; }
void vCHP_FixeModeLiaison(std::int16_t) {}

}  // namespace kv
