// Data access: the database statements of Sarbo (built-in family 2) over the
// QF engine, as the runtime core, the interpreter and the window engine call
// them.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

// Client start: no analysis, glue state cleared.
void vQF_InitGlue();
// End of the client: the engine's use ended and the analysis closed.
std::int16_t nQF_Termine();
void vSQL_FinSurFaute();

// Opens the analysis of a project (name, optionally "X:" before it; the far
// argument is handed to the engine as the analysis password): 0 opened or
// already open; 1 name too long; 2 no memory; 3 the engine's start failed;
// 4 not found; 5 refused format; 6 a library failed to load; 7 an entry is
// missing.
std::int16_t nQF_OuvreAnalyse(const char* name, const char* argument);
// Frees every description and unbinds the engine.
void vQF_FermeAnalyse();

// The entry of the database statements: 0 done; 3 no analysis is open
// (status 32); 4 unknown index; 5 bad argument count; 6 bad argument type;
// 7 a grave error whose text pszQF_TexteErreur holds (status 32).
std::int16_t nQF_AppelFonction(std::int16_t count, win::FARPTR* values, std::uint8_t* types,
                               std::uint16_t* sizes, char* flags, std::uint8_t index, std::uint16_t* status);
// The error text of the last failure (505 bytes).
const char* pszQF_TexteErreur();

// A reference to storage that a name of data designates.
struct WR_RefVariable {
  win::FARPTR pAdresse;     // the storage
  std::uint8_t bType;       // value type code
  std::uint16_t wLongueur;  // length of one element (texts)
  std::uint16_t wNombre;    // element count
  std::uint16_t wDecimales;
};

// The 64 names of the h. variables ("h.NbSup", "h.NbDel", ...: French then
// English for each, in the variables' order): the entry (1..64) that a text
// "h." or "H." and a name matches, 0 for none; entry i, null outside.
std::int16_t nQF_IndiceVariableH(const char* text);
const char* pszQF_NomVariableH(std::int16_t i);

// Resolves "file.item" (or "h.variable", "Hpp.PASSE", a key name): 0
// resolved; 1 bad name; 3 an h. name while no analysis is open; 5 unknown.
std::int16_t nQF_ResoutRubrique(const char* file, const char* item, WR_RefVariable* out);

// An item reached through one or two links (for list and table contents):
// each descriptor is 30 characters, the linked file (8), its key item (10),
// the prefix to go on with (2, blank: the link only positions the file) and
// the item to go on with (10). With `search`, the linked file is searched by
// its key with the value of the item reached so far. 0 resolved; 1, 3, 5 as
// nQF_ResoutRubrique; 6 the linked record was not found; 7 an error or a
// lock stopped the search.
std::int16_t nQF_ResoutLiaison(const char* file, const char* item, WR_RefVariable* out, const char* first,
                               const char* second, int element1, int element2, bool search);

// Trailing blanks of text items significant (1, the default of an opened
// analysis) or not.
void vQF_FixeEspaceSignificatif(std::int16_t on);
std::int16_t bQF_EspaceSignificatif();

// For the file-bound tables, by a file's logical name: its out-of-file
// flag (1 when unknown), current record number, record buffer and the name
// of its current key (3 without an engine).
std::int16_t bQF_EnDehors(const char* name);
std::int16_t bQF_FixeEnDehors(const char* name, std::int16_t value);
std::int32_t lQF_NumEnrCourant(const char* name);
std::int16_t bQF_BufferEnregistrement(const char* name, win::FARPTR* buffer, std::uint16_t* size);
std::int16_t nQF_NomCleCourante(const char* name, char out[11]);
// Key `key` of `file` moved `count` entries on (or back) without a read,
// as `count` HSuivant (HPrecedent) would leave it, in one call of the
// engine that passes whole index pages: EnDehors, with the position
// unchanged, when fewer entries lie that way.
void vQF_PasseCle(const char* file, const char* key, std::int32_t count, bool backward);

// The items of a file in their order (composite-key parts excluded): 0 with
// a reference; 3 no engine bound; 4 unknown file; 5 at the end.
std::int16_t nQF_PremiereRubrique(const char* file, WR_RefVariable* out);
std::int16_t nQF_RubriqueSuivante(WR_RefVariable* out);

// Shares a caller's buffer as the record buffer of a data file (the words of
// WSIPPARTAGE); 0 when shared.
std::int16_t nQF_PartageBuffer(const std::uint16_t words[11]);

}  // namespace kv
