// Code location and language texts.
//
// Given the address of a compiled module, tells which procedure of which
// module or project holds it and describes it in the words of the message
// table; finds procedures by name for the interpreter; picks the variant of
// the current language from a multilingual text (variants each ended by
// the byte 0x1A and their language number).
#pragma once

#include <cstdint>

#include "core/dynapi.h"
#include "core/prj.h"

namespace kv {

constexpr std::uint16_t LOC_TAILLE_LANGUE = 4097;  // the language buffer
constexpr std::int16_t LOC_LANGUE_DEPART = 5;

// Per-client start and end of the language state (from the context's).
void vLOC_InitLangue();
void vLOC_FinLangue();
std::int16_t nLOC_Langue();
// Values below 1 become 1.
void vLOC_FixeLangue(std::int16_t language);

// The variant of the current language, in the language buffer (a longer
// variant is cut to 4,096 bytes).
const char* pszPRJ_TexteLangue(const char* text);
const char* pszPRJ_TexteLangueObjet(dyn::Espace space, DYN_HandleObjet h);

// The code object of a procedure ("CALCUL" is looked up as "CALCUL.PRO"):
// first the modules, then the project's global procedures. Null when
// nothing matches or no project is open. `size` gets the code object's size
// (for the interpreter's check of a module before it runs it), `space` and
// `handle` the object (for a holder that must outlive moves of the space);
// the address stays valid until the next allocation in the module's space.
void* pstLOC_ChercheProcedure(const char* name, std::uint32_t* size = nullptr, dyn::Espace* space = nullptr,
                              DYN_HandleObjet* handle = nullptr);

// Location record, filled by pszLOC_NomElementCode.
struct LOC_Localisation {
  char szElement[261];   // element name
  char szMembre[13];     // source member name
  char szFichier[261];   // full path of the container holding the source
  std::uint16_t hSource; // source text object in that member, 0 unknown
  char szGenre[64];      // kind text of a class code
  CHG_LigneNom stLigne;  // the row last matched in a procedure list
};
const LOC_Localisation* pstLOC_Localisation();

// The element that holds the code at `code` (an address inside a code
// object), or null; fills the location record.
const char* pszLOC_NomElementCode(const void* code);
// Description and source reference "%s,%s,%u" (path, member, source
// handle); both emptied first, empty on FALSE. `description` and `source`
// hold 261 bytes.
std::int16_t bLOC_TexteLocalisation(const void* code, char* description, char* source);
// The first row of a procedure list whose code object holds `code`.
std::int16_t bLOC_NomParCode(DYN_HandleObjet list, dyn::Espace space, char* name, const void* code);
// 1-based position of a three-letter code in entries of four characters.
std::int16_t nLOC_CodeDansListe(const char* list, const char* code);

// The text converted in place to the character set of the window's font:
// ANSI to OEM for an OEM font when a byte is 176 or above, OEM to ANSI for
// an ANSI font when a byte lies from 127 to 175.
char* pszCHN_VersJeuFenetre(win::HWND hwnd, char* text);
std::int16_t bCHN_CompatibleOem(const char* text);
std::int16_t bCHN_CompatibleAnsi(const char* text);

// Hooks of the interpreter (nothing to do here), inline: the return runs
// one at every procedure call.
inline void vLOC_CrochetDebut() {}
inline void vLOC_CrochetFin() {}
inline void vLOC_CrochetRetour() {}

}  // namespace kv
