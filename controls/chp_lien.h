// Controls linked to data items or variables: the client's link mode (1 at
// client start; 2 keeps string items untouched by the "O"/"N" conversion of
// check boxes). The links themselves come with the bound controls.
#pragma once

#include <cstdint>

namespace kv {

struct FEN_Objet;

void vCHP_FixeModeLiaison(std::int16_t mode);
std::int16_t nCHP_ModeLiaison();
// Every bound control of a window (from its ring head) stores its value into
// its variable, or shows its variable; 3.
std::int16_t nCHP_SauveLies(FEN_Objet* head, std::int16_t flag);
std::int16_t nCHP_RafraichitLies(FEN_Objet* head, std::int16_t flag);

}  // namespace kv
