// The edit popup menu of a client: "Couper", "Copier", "Coller",
// "Insérer" and "Supprimer", made at client start and destroyed at its end;
// the window engine shows it for a right click on a table. Enabling the
// entries, showing the menu and turning its commands into runtime events
// come with the tables.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

void vCHP_CreeMenuEdition();
std::int16_t nCHP_DetruitMenuEdition();
win::HMENU hCHP_MenuEdition();

}  // namespace kv
