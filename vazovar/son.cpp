// Sound.
#include "vazovar/son.h"

#include "core/fic.h"

namespace kv {

void vSON_Initialise(const char*, std::int16_t) {}

// Existence alone decides the result; 0 is not returned, flags are ignored.
std::int16_t nSON_JoueFichier(const char* file, std::uint16_t) { return bFIC_ExisteFic(file) ? 1 : 2; }

}  // namespace kv
