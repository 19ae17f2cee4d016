// Menu option states and labels. No window has a menu before menu loading
// lands: each answers for a window without one.
#include "vazovar/fen_menus.h"

#include "core/cmd.h"

namespace kv {

std::int16_t bFEN_EtatOptionMenu(FEN_Contexte*, char, const char*) { return 0; }

std::int16_t nFEN_LitEtatOptionMenu(FEN_Contexte*, std::int16_t, const char*) { return -1; }

std::int16_t nFEN_LibelleOptionMenu(FEN_Contexte*, std::int16_t, const char*, char* out, std::int16_t) {
  out[0] = 0;
  vINS_ResultatTexte("", 0);
  return -2;
}

}  // namespace kv
