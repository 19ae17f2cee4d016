// What the object-space sources share: the table entry, the module's
// switches and the reporting of failures.
#pragma once

#include <cstdint>

#include "core/dyn.h"
#include "core/dyn_messages.h"
#include "win/types.h"

namespace kv {

// A space is known by its entry in the client's table (20 bytes, 2,500 of
// them in one 50,000-byte block that never moves).
#pragma pack(push, 1)
struct DYN_Espace {
  win::FARPTR pEspace;        // the index block; 0 = free entry
  char szNom[DYN_TAILLE_NOM]; // tag shown in error boxes
  win::FARPTR pChaine;        // chain table, 0 when the space has no extension
  std::uint16_t wNbObjets;    // objects allocated in the space
  std::uint16_t wParent;      // entry number + 1 of the space this one extends; 0 none
  std::uint8_t reserve[4];    // zero
};
#pragma pack(pop)
static_assert(sizeof(DYN_Espace) == 20);

// The fatal object-space box (message 1080): `esp` names the space, null
// for none; `connu` false shows "????".
[[noreturn]] void vDynErreurFatale(std::uint16_t id, const DYN_Espace* esp, bool connu, const char* detail = nullptr);
// The text of the box without showing it (at most 452 characters).
void vDynTexteErreur(char* out, std::uint16_t id, const DYN_Espace* esp, bool connu, const char* detail);
// Quiet mode and a shortage: set the failure flag (returns true); else the
// fatal box.
bool bDynEchecSilencieux(std::uint16_t id, const DYN_Espace* esp);
void vDynFixeEchec(std::int16_t on);
// TRUE when the space pointer is a live entry of the client's table.
bool bDynEspaceValide(const DYN_Espace* esp);
// The size of the space's data block.
std::uint32_t dwDynTailleDonnees(DYN_Espace* esp);
// Puts a new object of `size` bytes at handle `h` (a free slot; the index
// grows to hold it). 0 on success, else the message id of the failure.
std::uint16_t wDynAjouteA(DYN_Espace* esp, DYN_HandleObjet h, std::uint32_t size);
// Creates a space with `slots` slots: 0 or the message id.
std::uint16_t wDynCreeEspace(std::uint16_t size, std::uint16_t slots, DYN_Espace** out);

}  // namespace kv
