// Library-name table: the file names of the suite's libraries, by index.
//
// A client may hand its own table of names and versions at registration;
// without one the built-in names serve. The same table is handed on to the
// engine and the image library, so one client table renames the libraries
// for all of them.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

// INS_TableVersions, shared with client programs (offsets in bytes):
//   header  0  far pointer  first row
//           4  i16          highest valid index
//           6  u16          free word 1
//           8  u16          free word 2
//   row     0  13 bytes     library file name, zero-terminated (8.3)
//          13   9 bytes     version text, at most 8 characters, zero at 21
#pragma pack(push, 1)
struct INS_LigneVersion {
  char szNom[13];     // library file name
  char szVersion[9];  // version text and its zero
};
struct INS_TableVersions {
  win::FARPTR lpLignes;  // first row (selector:offset)
  std::int16_t nMax;     // highest valid index
  std::uint16_t wMot1;   // free word 1
  std::uint16_t wMot2;   // free word 2
};
#pragma pack(pop)
static_assert(sizeof(INS_LigneVersion) == 22);
static_assert(sizeof(INS_TableVersions) == 10);

// Name slots of the built-in table.
constexpr std::int16_t DLL_EXE = 0;
constexpr std::int16_t DLL_QF = 1;
constexpr std::int16_t DLL_DB = 2;
constexpr std::int16_t DLL_SQL = 3;
constexpr std::int16_t DLL_CPL = 4;
constexpr std::int16_t DLL_IMG = 5;
constexpr std::int16_t DLL_FIC = 6;
constexpr std::int16_t DLL_EXE32 = 7;

// Records the client's table (null: none).
void vINS_FixeTableVersions(INS_TableVersions* table);
INS_TableVersions* pstINS_TableVersionsDll();
// The name of a slot; the empty text for an index outside the table.
const char* pszINS_NomDll(std::int16_t index);
const char* pszINS_VersionDll(std::int16_t index);
// Copies at most 8 characters into the row's version; the empty text and no
// change without a table, a text or a valid index.
const char* pszINS_FixeVersionDll(std::int16_t index, const char* text);
std::int16_t bINS_LitMotsTableVersions(std::uint16_t* first, std::uint16_t* second);
std::int16_t bINS_FixeMotsTableVersions(std::uint16_t first, std::uint16_t second);

}  // namespace kv
