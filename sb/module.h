// Compiled p-code modules: accessors of the module image, the check that a
// module read from a file is sound before it runs, and the table of the
// modules declared to the interpreter (so that procedures are found by
// name).
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "sb/sbtypes.h"

namespace kv {

// Identifier table descriptor: first row, row count twice.
struct WR_TableIds {
  WR_Identificateur* pId;  // first row
  std::uint16_t nNb;       // row count
  std::uint16_t nNb2;      // row count again
};

constexpr std::uint16_t MOD_EN_COURS = 0x100;  // flag word: the module runs

char* pszWrNomModule(const void* module);
void vWrFixeNomModule(void* module, const char* name);
void vWrTableIdentificateurs(const void* module, WR_TableIds* out);
std::uint8_t* pWrDebutCode(const void* module);
std::uint8_t* pWrConstantes(const void* module);
std::uint8_t* pWrTableLignes(const void* module);
std::uint8_t* pWrTableClasses(const void* module);
char* pszWrNomEtFlags(const void* module, std::uint16_t* flags);
std::int16_t nWrTypeModule(const void* module);
std::int16_t nWrVersionModule(const void* module);
std::uint16_t wWrAjouteFlags(void* module, std::uint16_t bits);
std::uint16_t wWrRetireFlags(void* module, std::uint16_t bits);
// The object of a project's space that a declared module was copied from
// while it still holds those bytes; the module itself otherwise.
const void* pWrObjetOrigine(const void* module);
std::uint16_t nWrLigneDeCode(const void* module, std::uint16_t offset);
std::uint16_t nWrCodeDeLigne(const void* module, std::uint16_t line);
const char* pszWrNomAffiche(const void* module);

// Sizes of the areas of a checked module (0 for a missing area).
struct WR_InfoModule {
  std::uint32_t nTaille;    // whole image
  std::uint32_t nCode;      // bytes of code
  std::uint32_t nConst;     // bytes of constants
};

// Checks a module image of `size` bytes: header, areas inside the image,
// and every instruction (known opcode, operands inside the code, identifier
// rows, jump targets on instructions, string constants inside the
// constants). Returns null when sound, else what is wrong.
const char* pszWrVerifieModule(const void* module, std::uint32_t size, WR_InfoModule* info);

// Declared modules of the client (by the loaders and the tests). A module
// must be declared, and therefore checked, before it runs. A module declared
// by its address runs in place: its holder keeps it there until it is
// removed or the interpreter stops.
bool bWrDeclareModule(void* module, std::uint32_t size);
// A module held by an object of a space runs from a copy in a block of its
// own, since the space moves its objects when it compacts or grows: the
// copy (the module to run), or null when the object is no sound module or
// there is no room. The same object, bytes unchanged, gives the same copy;
// an object whose bytes changed gets a new copy, which takes the earlier
// copy's row (and frees it) when that one is not running.
void* pWrDeclareObjet(dyn::Espace space, DYN_HandleObjet h);
// Removes a declared module (a copy is freed).
void vWrRetireModule(const void* module);
void vWrOublieModules();
const WR_InfoModule* pWrInfoModule(const void* module);
// The module of a procedure name: a procedure of the open project (copied
// and checked when first found), else a module declared in place under
// that name (compared without case, up to the name's extension); null when
// none.
void* pWrChercheModule(const char* name);

}  // namespace kv
