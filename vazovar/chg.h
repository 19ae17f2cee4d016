// Window loading: a window file (vazovar/chg_format.h) read into object
// spaces, the window created from its description, then every control with
// a description block filled from the file, its style and its code.
//
// nCHG_ChargeDescription answers 0 loaded and created; 1 not found; 2 not a
// window file, or a member could not be read; 3 a window of a newer p-code
// version; 4 a file name refused; 5 the window could not be created.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

#pragma pack(push, 1)
// The control's aspect (common record 91, 29 bytes).
struct CHG_Aspect {
  std::uint8_t cFlags;         // set: the width and height below replace the entry's
  std::uint8_t cGenre;         // aspect kind
  std::int16_t nLargeur;
  std::int16_t nHauteur;
  std::uint8_t cLibre[23];
};
#pragma pack(pop)
static_assert(sizeof(CHG_Aspect) == 29);

// The load request.
struct CHG_Demande {
  char szAlias[FEN_NOM];       // empty: the window's own name
  std::int16_t nX, nY;         // wanted position (-1 from the file)
  FEN_Contexte* pParent;       // the parent (placement 1, registration)
  std::uint16_t wOuverture;    // the open flags asked for (FEN_MODALE ...)
  std::int16_t bVolets;        // tab pages built lazily
  FEN_Contexte* pContexte;     // out: the new window record
  std::int16_t bKve;           // out: the file is a ".KVE"
};

std::int16_t nCHG_ChargeDescription(const char* file, CHG_Demande* request);
// The controls (and menu bar) of a loaded window, made when its opening
// asks for them.
void vCHG_RecreeFenetre(FEN_Contexte* window);
// The controls of page `page` of the older tabs not made yet, made in the
// open window and bound to their pane; how many were made.
std::int16_t nCHG_CreeObjetsDecrits(FEN_Contexte* window, std::int16_t page);
// The menu of another window file put on an open window (its own records
// and MENU space replaced): 0, or 1 no such file, 2 no window file, 3 no
// loaded window, 4 a newer file, 5 a window that cannot have a menu; with
// `quiet` 0 the loader's own message is shown too.
std::int16_t nPRJ_ChargeMenuFenetre(const char* file, FEN_Contexte* window, std::int16_t quiet);
// Frees a window's loaded description (its record is being destroyed).
void vCHG_LibereFenetre(FEN_Contexte* window);
// Application libraries: opens one (a name ending in "/EXE": the library
// in the client's executable); null closes every one and clears the
// styles. 0 or the library layer's code.
std::int16_t nCHG_Bibliotheque(const char* name, std::int16_t mode, std::int16_t quiet);
// The shortcut code of a caption's '&' letter or digit, else the explicit
// index (1-36), else the index as it is.
std::uint16_t wPRJ_CodeRaccourci(std::int16_t index, const char* caption, const char* second);
std::uint32_t lPRJ_CouleurStandard(std::int16_t index);
// Client start and end of the loader's state.
void vCHG_Init();
void vCHG_Fin();

}  // namespace kv
