// Every scrambling of the engine: the form in which an analysis keeps its
// password, the password word of a data file, the record scramble key, and
// the word scrambler of records and index pages.
//
// This is obfuscation, not protection: the routines are the program's own
// and anyone holding the program can turn the stored bytes back into the
// text. Every key is derived here (scramble.cpp), for readers and writers
// alike.
#pragma once

#include <cstdint>

namespace kv::qf {

constexpr int ANA_TAILLE_MOT_DE_PASSE = 8;

// The 8 stored bytes of a password (cut or blank-padded to 8 characters).
void vANA_BrouilleMotDePasse(const char* plain, std::uint8_t out[ANA_TAILLE_MOT_DE_PASSE]);
// The text of 8 stored bytes, zero-terminated.
void vANA_DebrouilleMotDePasse(const std::uint8_t stored[ANA_TAILLE_MOT_DE_PASSE],
                               char out[ANA_TAILLE_MOT_DE_PASSE + 1]);

// The password word of a data file's password (at most 20 characters), 0
// for none.
std::uint16_t wQFF_MotDePasse(const char* password);
// The record offset of a file with password word `word`.
std::uint16_t wQFF_Decalage(std::uint16_t word);
// The scramble key of record n of a file (its password word and record
// offset).
std::uint16_t wQFF_CleEnreg(std::uint16_t word, std::uint16_t offset, std::uint32_t n);
// The scrambler of records and pages: the whole 16-bit words of the range,
// word i of N becomes (word XOR key) + (N - i).
void vQFF_Brouille(std::uint8_t* p, std::uint32_t length, std::uint16_t key, bool scramble);

}  // namespace kv::qf
