// Sound: wave and voice files played through the system's sound library or
// on the speaker, and the speaker's calibration.
//
// The least form: no speaker player; a file that exists is reported as one
// the speaker cannot play (docs/architecture.md, "Waiting for their issue").
#pragma once

#include <cstdint>

namespace kv {

// Reads the calibration file (empty: the default one), or calibrates.
void vSON_Initialise(const char* file, std::int16_t force);
// 0 played, 1 neither a wave nor a voice file the speaker plays, 2 absent.
std::int16_t nSON_JoueFichier(const char* file, std::uint16_t flags);

}  // namespace kv
