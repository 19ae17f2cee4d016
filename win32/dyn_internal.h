// What the Win32 object-space sources share: the error box, the last error
// and the placing of an object at a given handle without a box.
#pragma once

#include <cstdint>

#include "win32/dyn.h"

namespace kv::w32 {

enum : std::uint16_t {
  DYN_MSG_PROBLEME = 2724,
  DYN_MSG_NUMERO = 2725,
  DYN_MSG_NOM_ESPACE = 2727,
  DYN_MSG_INIT_MEMOIRE = 2741,
  DYN_MSG_PAS_LIBERE = 2743,
  DYN_MSG_PAS_DE_PLACE = 2745,
  DYN_MSG_HANDLE = 2747,
  DYN_MSG_OBJET_GRAND = 2748,
  DYN_MSG_NOM_LONG = 2753,
  DYN_MSG_OUVRE_ECRITURE = 2754,
  DYN_MSG_ECRITURE = 2755,
  DYN_MSG_REPOSITIONNE = 2756,
  DYN_MSG_FERMETURE = 2757,
  DYN_MSG_OUVRE = 2758,
  DYN_MSG_EN_LECTURE = 2759,
  DYN_MSG_PAS_DYN = 2760,
  DYN_MSG_INCOHERENT = 2761,
  DYN_MSG_LONGUEUR = 2762,
  DYN_MSG_LECTURE = 2763,
};

// The fatal box: `text` (or message 2725 and `code` when null), and the tag
// of `esp` when not 0. The process ends.
[[noreturn]] void vDynBoite(DYN_Espace esp, const char* text, std::uint32_t code = 0);
void vDynFixeEchec(std::uint16_t code);
// A new object of `length` bytes at handle `h`, the space grown to hold it.
// False, with nothing changed, when `h` is below 2, already used or beyond
// what a space can hold.
bool bDynPlaceA(DYN_Espace esp, DYN_Handle h, std::uint32_t length);

}  // namespace kv::w32
