// Object spaces of the Win32 runtime: every object a block of its own.
//
// One table of spaces per process (entry 0 never used, 20 entries at first,
// grown by 20). A space is an array of slots: slot 0 heads the free list,
// slot 1 the list of objects, both circular through their head (a list ends
// where it comes back to its head). New free slots go in front of the free
// list, new objects at the end of the object list, so the object list keeps
// allocation order. An object's handle is its slot number (2 and above), a
// space's handle its table index (1 and above); 0 is none. A space holds at
// most 65,532 objects (65,534 slots) and grows by 20 slots at a time.
//
// Objects never move while they live: an object's address stays valid until
// it is resized or freed. Misuse is fatal through the object-space box (the
// process ends with status 3); only loading and saving files may fail
// quietly (quiet flag: the call returns 0 and the last error is 1).
#pragma once

#include <cstdint>

#include "core/fic.h"

namespace kv::w32 {

using DYN_Espace = std::uint16_t;  // table index, 1 and above; 0 none
using DYN_Handle = std::uint16_t;  // slot number, 2 and above; 0 none

struct DYN_Slot {
  void* pBloc;                // the object's block (length + 1 bytes); null when free
  std::uint32_t dwLongueur;   // the object's length in bytes
  std::uint16_t wSuivant;     // next slot of its list
  std::uint16_t wPrecedent;   // previous slot of its list
  std::uint8_t bType;         // the object's type byte
};

struct DYN_Entree {
  DYN_Slot* pSlots;            // the slot array; null for a free entry
  char szNom[4];               // the space's tag, shown by the error box
  std::uint16_t wUtilises;     // objects allocated
  std::uint16_t wNbSlots;      // capacity + 2; 0 for a free entry
};

constexpr std::uint16_t DYN_CAPACITE_DEFAUT = 20;
constexpr std::uint16_t DYN_CAPACITE_MAX = 65532;
constexpr std::uint16_t DYN_SLOTS_MAX = DYN_CAPACITE_MAX + 2;
constexpr std::uint16_t DYN_CROISSANCE = 20;  // slots, and table entries

// The module's version text, kept in the library's data as the other
// modules keep theirs.
const char* pszDynVersion();

// Module start and end; the end is fatal (2743) on a space still held.
void vDynInit();
void vDynFin();
void vDynFixeSilencieux(std::int16_t on);
std::int16_t bDynSilencieux();
// Debug flag: every operation checks its space before and after.
void vDynFixeDebug(std::int16_t on);
std::int16_t bDynDebug();
// The last error, cleared by every operation (1: a quiet load or save failed).
std::uint16_t bDynEchec();

// Spaces.
DYN_Espace hDynCreeEspace(std::uint16_t capacity);
void vDynNommeEspace(DYN_Espace esp, const char* tag);
void vDynLibereEspace(DYN_Espace esp);
std::int16_t bDynCompacteEspace(DYN_Espace esp, std::uint16_t percentage);
std::uint16_t nDynNbSlots(DYN_Espace esp);
bool bDynEspaceValide(DYN_Espace esp);
bool bDynObjetValide(DYN_Espace esp, DYN_Handle h);

// Objects.
DYN_Handle hDynAjoute(DYN_Espace esp, std::uint32_t length);
DYN_Handle hDynAjouteHandle(DYN_Espace esp, std::uint32_t length, DYN_Handle h);
DYN_Handle hDynAjouteChaine(DYN_Espace esp, const char* text);
DYN_Handle hDynAjouteCopie(DYN_Espace esp, std::uint32_t length, const void* buffer);
DYN_Handle hDynDuplique(DYN_Espace esp, DYN_Handle h);
std::int16_t bDynLibere(DYN_Espace esp, DYN_Handle h);
void vDynRedimensionne(DYN_Espace esp, DYN_Handle h, std::uint32_t length);
std::int16_t bDynDeplaceObjet(DYN_Espace esp, DYN_Handle target, DYN_Handle source);
DYN_Handle hDynFixeChaine(DYN_Espace esp, DYN_Handle h, const char* text);
DYN_Handle hDynFixeGauche(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t n);
DYN_Handle hDynFixeDroite(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t n);
DYN_Handle hDynFixeMilieu(DYN_Espace esp, DYN_Handle h, const char* text, std::uint32_t start, std::uint32_t n);
std::uint32_t nDynTaille(DYN_Espace esp, DYN_Handle h);
void* pDynObjet(DYN_Espace esp, DYN_Handle h);
void vDynFixeType(DYN_Espace esp, DYN_Handle h, std::uint8_t type);
std::int16_t nDynType(DYN_Espace esp, DYN_Handle h);

// The check of a space's lists and blocks: 0, or the code of the first fault
// (1 invalid space, 2 a block unknown, 3 a block shorter than its length,
// 4 objects walked <> used count, 5 a free slot with a block, 6 free list
// count or end, 7 no slots, 8 objects walked backwards, 9 free list
// backwards). wDynControle only answers; DynVerif makes the code the last
// error and shows the box on a fault.
std::uint16_t wDynControle(DYN_Espace esp);
std::uint16_t DynVerif(DYN_Espace esp);
// The entry of a space (null when the handle is outside the table), for
// checks that look at the lists themselves.
DYN_Entree* pDynEntree(DYN_Espace esp);

// Saved spaces ("DYN V01.00" files, win32/dynfile.cpp). Container -1 names a
// plain file, else the member "|" + name of that container. `tailles`: word
// 0 = n, word k = the length expected for objects of type k (0 none).
DYN_Espace hDynChargeFichier(const char* name, FIC_Handle conteneur, DYN_Handle* root, const std::uint16_t* tailles);
std::int16_t bDynSauveFichier(DYN_Espace esp, const char* name, FIC_Handle conteneur, DYN_Handle root);

// Sorting (win32/dyntri.cpp): not stable. Null callbacks of vDynTrie compare
// and exchange bytes; bDynTrieIndexe is FALSE when one is missing.
using DYN_Compare = std::int32_t (*)(const void* a, const void* b, std::uint32_t width);
using DYN_Echange = void (*)(void* a, void* b, std::uint32_t width);
void vDynTrie(void* base, std::uint32_t count, std::uint32_t width, DYN_Compare compare, DYN_Echange swap);
// compare(context, i, value): element i against a value that element(context,
// j) gave; swap(context, i, j).
using DYN_CompareIndexe = std::int32_t (*)(void* context, std::int32_t i, const void* value);
using DYN_EchangeIndexe = void (*)(void* context, std::int32_t i, std::int32_t j);
using DYN_ElementIndexe = const void* (*)(void* context, std::int32_t i);
std::int16_t bDynTrieIndexe(void* context, std::int32_t count, DYN_CompareIndexe compare, DYN_EchangeIndexe swap,
                            DYN_ElementIndexe element);

}  // namespace kv::w32
