// Compiled components: files of kind 16 (".KVC") holding one class each,
// loaded from the project's test list and offered to the class layer and to
// the code location by their procedure sets and their opening and closing
// codes.
//
// Component table (per client): one growing object of 288-byte rows in an
// object space of its own, in load order:
//     0  21   component name          21  261  component file path
//   282  4    far SOURCE space       286  u16  SOURCE root object
// SOURCE root object (308 bytes):
//     0  21   class name              21  261  file path (set at load)
//   282  u16  source handle of the opening code
//   284  u16  source handle of the closing code
//   286  u16  list of procedure sets: 30-byte rows {name 26, u16 number, u16}
//   288  4    far PCODE space        292  u16  PCODE root (sorted procedure
//   list) 296  u16  cleared at load 300  4    far MESSAGE space      304  u16
//   MESSAGE root
#pragma once

#include <cstdint>

#include "core/dynapi.h"

namespace kv {

namespace CMP {
constexpr std::uint16_t RACINE = 308, NOM = 0, CHEMIN = 21, SOURCE_OUVERTURE = 282, SOURCE_FERMETURE = 284,
                        ENSEMBLES = 286, PCODE = 288, H_PCODE = 292, MOT296 = 296, MESSAGE = 300, H_MESSAGE = 304;
constexpr std::uint16_t LIGNE = 288, LIGNE_ESPACE = 282, LIGNE_RACINE = 286;
constexpr std::uint16_t ENSEMBLE = 30, ENSEMBLE_NUMERO = 26;
}  // namespace CMP

// Client start and end; project close (every component unloaded).
std::int16_t bCMP_InitComposants();
std::int16_t bCMP_FinComposants();
std::int16_t bCMP_DechargeComposants();

// Loads the components the open project's test list names (test mode only).
std::int16_t bCMP_ChargeComposantsTest();
// Loads one component file; its SOURCE space and root object on success.
std::int16_t bCMP_ChargeComposant(const char* file, dyn::Espace* space, DYN_HandleObjet* root);
std::int16_t bCMP_DechargeComposant(dyn::Espace space, DYN_HandleObjet root);

// The components in load order (first: from the start); FALSE after the last.
std::int16_t bCMP_ComposantSuivant(dyn::Espace* space, DYN_HandleObjet* root, bool first);
// The procedure sets of a component in list order; `code` is the set's
// compiled module, null when the PCODE list has none of that name.
std::int16_t bCMP_ProceduresSuivantes(dyn::Espace space, DYN_HandleObjet root, bool first, void** code);
// Number and name of the set last returned.
std::uint16_t nCMP_NumeroEnsemble();
const char* pszCMP_NomEnsemble();
// The opening and closing codes of a component (null when absent).
std::int16_t bCMP_CodesFenetre(dyn::Espace space, DYN_HandleObjet root, void** opening, void** closing);

// The component code at `code` (an opening, closing or method code as the
// calls above give them), found without moving their cursors.
enum class CMP_Genre { ouverture, fermeture, methode };
struct CMP_Code {
  const std::uint8_t* pRacine;  // the component's SOURCE root
  char szNom[27];               // the component's name, or the method's set
  CMP_Genre genre;
  std::uint16_t wSource;  // source handle (opening, closing) or set number
};
bool bCMP_TrouveCode(const void* code, CMP_Code* out);

// Hands every loaded component to the class layer (bWrDeclareComposant):
// its opening and closing codes and its methods, as declared copies.
bool bCMP_DeclareClasses();

}  // namespace kv
