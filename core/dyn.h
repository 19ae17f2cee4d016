// Object spaces: small heaps of numbered objects.
//
// A space is an index block and a data block of at most 65,520 bytes. The
// index block starts with a 32-bit word whose low word is its size in bytes
// (4 x slots); slot 1 holds the far pointer of the data block, slot n (n >= 2)
// the far pointer of object n's bytes (0: free slot). The data block starts
// with its 32-bit size, then a chain of blocks, each behind a DYN_EnTeteObjet.
// Objects move when the space is compacted or grows: hold handles, and take
// an object's address (pDynObjet) again after any allocation in its space.
// A full space chains an extension space; the first handle keeps working.
//
// A client keeps at most 2,500 spaces (extensions included). A space is held
// by the DYN_Espace pointer that pstDynCreeEspace gives, which stays valid
// until vDynLibereEspace. Nearly every failure is the fatal object-space
// box; in quiet mode the shortages (no room, too many objects, no memory)
// set the failure flag and return 0 or null instead.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "win/format.h"
#include "win/types.h"

namespace kv {

struct DYN_Espace;                   // a space of the client's table
using DYN_HandleObjet = std::uint16_t;  // slot number, 2 and above; 0 none

// Header of every object and free block of a data block.
#pragma pack(push, 1)
struct DYN_EnTeteObjet {
  std::uint16_t wTaille;  // block size with the header (object: exact size + 4)
  std::uint8_t bFlags;    // DYN_OCCUPE when in use
  std::uint8_t bType;     // the object's type byte
};
#pragma pack(pop)
static_assert(sizeof(DYN_EnTeteObjet) == 4);

constexpr std::uint8_t DYN_OCCUPE = 0x80;
constexpr std::uint16_t DYN_TAILLE_MAX = 65520;     // data block, and one object
constexpr std::uint16_t DYN_NB_ESPACES = 2500;      // spaces per client
constexpr std::uint16_t DYN_HANDLES_CREATION = 66;  // slots of a new space
constexpr std::uint16_t DYN_HANDLES_MAX = 8192;     // slots of a space at most
constexpr std::uint16_t DYN_TAILLE_NOM = 4;         // characters of a space's tag

// Per-client start and end. The end is fatal (2743) on a space still held.
void vDynInit();
void vDynTermine();

// Spaces.
DYN_Espace* pstDynCreeEspace(std::uint16_t size);
void vDynNommeEspace(DYN_Espace* esp, const char* tag);
void vDynLibereEspace(DYN_Espace* esp);
std::int16_t bDynCompacteEspace(DYN_Espace* esp, std::uint16_t percentage);
void vDynCompacteTout(std::uint16_t percentage);
std::uint16_t nDynNbHandles(DYN_Espace* esp);
// The space's tag, "????" when the pointer is no space of the table (the
// text is in a buffer of the module, 5 bytes with its zero).
const char* pszDynNomEspace(DYN_Espace* esp);
// The number of objects of the space (extensions counted where they stand).
std::uint16_t nDynNbObjets(DYN_Espace* esp);

// Objects.
DYN_HandleObjet hDynAjoute(DYN_Espace* esp, std::uint32_t size);
DYN_HandleObjet hDynAjouteCopie(DYN_Espace* esp, std::uint32_t size, const void* source);
DYN_HandleObjet hDynDuplique(DYN_Espace* esp, DYN_HandleObjet h);
DYN_HandleObjet hDynAjouteChaine(DYN_Espace* esp, const char* text);
void vDynChangeChaine(DYN_Espace* esp, DYN_HandleObjet h, const char* text);
DYN_HandleObjet hDynFixeChaine(DYN_Espace* esp, DYN_HandleObjet h, const char* text);
DYN_HandleObjet hDynFixeChaineN(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t n);
DYN_HandleObjet hDynFixeChaineDroite(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t n);
DYN_HandleObjet hDynFixeChaineMilieu(DYN_Espace* esp, DYN_HandleObjet h, const char* text, std::uint16_t start,
                                     std::uint16_t n);
// wsprintf into the string of the handle (added when 0), as hDynFixeChaine.
DYN_HandleObjet hDynSprintf(DYN_Espace* esp, DYN_HandleObjet h, const char* format,
                            std::initializer_list<win::FmtArg> args);
std::uint16_t nDynTaille(DYN_Espace* esp, DYN_HandleObjet h);
std::int16_t bDynLibere(DYN_Espace* esp, DYN_HandleObjet h);
void vDynRedimensionne(DYN_Espace* esp, DYN_HandleObjet h, std::uint32_t size);
std::int16_t bDynDeplaceObjet(DYN_Espace* esp, DYN_HandleObjet target, DYN_HandleObjet source);
void vDynFixeType(DYN_Espace* esp, DYN_HandleObjet h, std::uint8_t type);
std::int16_t nDynType(DYN_Espace* esp, DYN_HandleObjet h);
// The address of the object's bytes (null for handle 0); valid until the
// next allocation, resize or compaction in the space.
void* pDynObjet(DYN_Espace* esp, DYN_HandleObjet h);
// The far pointer held by slot h (0 for a free slot or one outside the index).
win::FARPTR fpDynSlot(DYN_Espace* esp, DYN_HandleObjet h);

// Module switches.
void vDynFixeSilencieux(std::int16_t on);
std::int16_t bDynSilencieux();
std::int16_t bDynEchec();
void vDynFixeVerification(std::int16_t on);
std::int16_t bDynVerification();
// Objects per space at most (8,192 at the start); returns the old limit.
std::uint16_t nDynFixeMaxObjets(std::uint16_t n);

}  // namespace kv
