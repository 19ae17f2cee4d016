// What the object-space sources share: the table entry, the module's
// switches and the reporting of failures.
#pragma once

#include <cstdint>

#include "core/dyn.h"
#include "win/types.h"

namespace kv {

// Messages of the object spaces (texts of severity 7, shown in the fatal box).
enum : std::uint16_t {
  DYN_MSG_PROBLEME = 2724,
  DYN_MSG_NOM_ESPACE = 2727,
  DYN_MSG_PAS_INIT = 2728,
  DYN_MSG_TABLE_PLEINE = 2729,
  DYN_MSG_ESPACE_INCONNU = 2730,
  DYN_MSG_INTERNE = 2732,
  DYN_MSG_TROP_PETIT = 2734,
  DYN_MSG_MEMOIRE_WINDOWS = 2735,
  DYN_MSG_ESPACE_NUL = 2736,
  DYN_MSG_SANS_HANDLE = 2737,
  DYN_MSG_HANDLE_TROU = 2738,
  DYN_MSG_TAILLE_BLOCS = 2739,
  DYN_MSG_NB_OBJETS = 2740,
  DYN_MSG_INIT_MEMOIRE = 2741,
  DYN_MSG_PAS_LIBERE = 2743,
  DYN_MSG_CREATION_GRANDE = 2744,
  DYN_MSG_PAS_DE_PLACE = 2745,
  DYN_MSG_HANDLE = 2747,
  DYN_MSG_OBJET_GRAND = 2748,
  DYN_MSG_PLACE_ESPACE = 2749,
  DYN_MSG_TROP_OBJETS = 2750,
  DYN_MSG_PLUS_MEMOIRE = 2751,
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
