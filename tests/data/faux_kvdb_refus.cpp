// A driver library of another interface level: the entries bound before the
// level is asked, and a level answer that refuses level 3.
#include <cstdint>

#define FAUX extern "C" __attribute__((visibility("default")))

FAUX std::int16_t SCDINIT(std::int16_t, std::int16_t) { return 0; }
FAUX std::int16_t SCDTERM(void) { return 0; }
FAUX std::int16_t SCESCODE(std::int16_t) { return 0; }
FAUX std::int16_t SCECODE(void) { return 0; }
FAUX std::int16_t _SCMFREE(void*) { return 0; }
FAUX std::int16_t SCDVERSION(std::int16_t) { return 1; }
