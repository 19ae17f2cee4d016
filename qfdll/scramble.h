// The scrambled form in which an analysis keeps its password.
//
// This is obfuscation, not protection: the routine is the program's own and
// anyone holding the program can turn the stored bytes back into the text.
// The key stream is derived in one place (scramble.cpp) for the reader and
// for the writer of analyses.
#pragma once

#include <cstdint>

namespace kv::qf {

constexpr int ANA_TAILLE_MOT_DE_PASSE = 8;

// The 8 stored bytes of a password (cut or blank-padded to 8 characters).
void vANA_BrouilleMotDePasse(const char* plain, std::uint8_t out[ANA_TAILLE_MOT_DE_PASSE]);
// The text of 8 stored bytes, zero-terminated.
void vANA_DebrouilleMotDePasse(const std::uint8_t stored[ANA_TAILLE_MOT_DE_PASSE],
                               char out[ANA_TAILLE_MOT_DE_PASSE + 1]);

}  // namespace kv::qf
