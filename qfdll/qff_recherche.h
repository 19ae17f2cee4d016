// Key search, browsing in key order, filters on a range of key images, the
// kept position of a file and the saved positions of an instance, and the
// name and value kept in a file slot.
//
// Filter of a file (206 bytes, allocated on first use):
//   0    u16   active
//   2    u16   key number
//   4    101   low key image
//   105  101   high bound: the high image + 1 as a big-endian number (kept
//              as given when its first byte is 0xFF)
#pragma once

#include <cstdint>

#include "qfdll/qff_fichier.h"

namespace kv::qf {

#pragma pack(push, 1)
struct REC_Filtre {
  std::uint16_t bActif;      // the filter applies
  std::uint16_t wCle;        // key number (1-based)
  std::uint8_t abBas[101];   // low image
  std::uint8_t abHaut[101];  // high bound (exclusive)
};
#pragma pack(pop)
static_assert(sizeof(REC_Filtre) == 206);

// Each returns 0 or an internal error code.
std::uint16_t wREC_Cherche(int slot, const std::uint8_t* value, std::uint16_t key, std::int32_t* rec,
                           std::int16_t lockMode, std::int16_t read);
// Code 14/15 next/previous, 16/17 first/last; 18/19 *rec entries on/back
// without a read (wREC_Passe).
std::uint16_t wREC_Suite(int slot, std::uint16_t code, std::uint16_t key, std::int32_t* rec,
                         std::int16_t lockMode, std::int16_t read);
// Key `key` moved *rec entries on (or back) without a read, *rec then the
// record there: the first step as code 14/15 makes it, the others by whole
// index leaves (entry by entry under a filter). 11 (12 back) when fewer
// entries lie that way: the position is then unchanged.
std::uint16_t wREC_Passe(int slot, std::uint16_t key, bool back, std::int32_t* rec);
std::uint16_t wREC_Replace(int slot, std::uint8_t* value, const std::uint8_t* search, std::uint16_t key,
                           std::int32_t* rec);
std::uint16_t wREC_Filtre(int slot, std::int16_t key, const std::uint8_t* low, const std::uint8_t* high);
std::uint16_t wREC_Cle(int slot, std::int16_t size, std::uint8_t* buffer);
std::uint16_t wREC_Sauve(int slot, const char* name, const char* text, std::int16_t* handle);
std::uint16_t wREC_Restaure(std::int16_t handle, char* name, int slot, char* text, std::int32_t* rec);
// At close: the filter and the kept position go.
void vREC_Ferme(QFF_ContexteFichier* f);

}  // namespace kv::qf
