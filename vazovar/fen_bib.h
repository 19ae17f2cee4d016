// The window and field functions of Sarbo (built-in family 3): the
// dispatcher, its table of 127 members, and what the members share: the
// running call's arguments, results and reports, and the window or field
// an argument names.
//
// A member reads its arguments through the helpers below (1-based, as the
// call numbers them), writes its result through them, and returns its call
// status: 0 go on, 2 a step is prepared, 4 back to the host program, 8 added
// to keep the arguments on the stack, 32 error, 64 the running code ends.
#pragma once

#include <cstdint>

#include "sb/sb.h"
#include "vazovar/fen.h"

namespace kv {

constexpr std::int16_t FEN_NB_FONCTIONS = 127;

// Call statuses.
constexpr std::uint16_t FEN_ETAT_ETAPE = 2, FEN_ETAT_HOTE = 4, FEN_ETAT_GARDE = 8, FEN_ETAT_ERREUR = 32,
                        FEN_ETAT_FIN = 64;

// Family 3 as the interpreter calls it: the member's status through the
// call's status word; 0, or 1 for an index outside 1..127 (refused, the
// status left as it was).
std::int16_t nFEN_AppelBibFenetre(LIB_Appel* call);
// Makes the dispatcher the interpreter's family 3 (a client's start, after
// the interpreter's).
void vFEN_EnregistreBibFenetre();
// The flag word of member `index` (1..127): minimum argument count in bits
// 0-3, 0x2000 an integer result preset; 0 outside.
std::uint16_t wFEN_DrapeauxFonction(std::int16_t index);

// ---- the running call ----
// The running member's index (1..127).
std::int16_t nFEN_IndexFonction();
std::int16_t nFEN_NbArguments();
std::uint8_t cFEN_TypeArgument(std::int16_t i);
std::int16_t bFEN_ArgumentTexte(std::int16_t i);
// Argument i as text of at most `max` characters into `out` (max + 1
// bytes); a number is written as Sarbo writes it. "" when absent.
const char* pszFEN_Argument(std::int16_t i, char* out, std::uint16_t max);
// Argument i converted in place to a 16-bit or 32-bit integer (a text is
// read as Sarbo reads a number); `absent` when there is no such argument.
std::int16_t nFEN_ArgumentEntier(std::int16_t i, std::int16_t absent);
std::int32_t lFEN_ArgumentLong(std::int16_t i, std::int32_t absent);
double dFEN_ArgumentReel(std::int16_t i, double absent);
// Arguments first..count joined, each followed by CR LF, into the work
// text buffer (numbers at most 20 characters); null when there are none.
const char* pszFEN_JoindreArguments(std::int16_t first);
// The work text buffer of the functions (32,768 bytes).
char* pszFEN_Travail();

// Results: a 16-bit or 32-bit integer, a text (null: ""), no result.
std::int16_t nFEN_ResultatEntier(std::int16_t v);
std::int16_t nFEN_ResultatLong(std::int32_t v);
std::int16_t nFEN_ResultatTexte(const char* text);
void vFEN_SansResultat();

// Reports: a fatal report under the function's name (32); message 2085 for
// an unknown field, and any message in mode 1 (0 after continue, 32 after
// stop).
std::int16_t nFEN_ErreurFatale(std::uint16_t id, const char* text = nullptr);
std::int16_t nFEN_ChampInconnu(const char* name);
std::int16_t nFEN_Signale(std::uint16_t id, const char* text);
// The function's name as reports give it ("French/English").
const char* pszFEN_NomFonction();

// The field named by arguments 1 [, 2 [, 3]] (pstFEN_ResoudNom, else a
// window's next field; argument 2 an element of a repeated control,
// argument 3 a table's column); without arguments the current field; null
// none.
FEN_Objet* pstFEN_ChampArgument();
// A table whose second pending index is set: that column (modulo the
// column count), the index used up; a control repeated in a table: the
// instance its pending indices choose (pstFEN_ChoisitInstance); null for
// anything else.
FEN_Objet* pstFEN_AppliqueIndices(FEN_Objet* control);

}  // namespace kv
