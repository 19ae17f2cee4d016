// The window services only the host commands use, answering in the host's
// result block: control states from a text, a control's place, another
// window's menu, titles, the version, handles by name, libraries.
// Each answers 3 unless said.
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// The state the last decisive character of `options` gives ("!*+" normal,
// "-" inactive, "/G" greyed, "?I" invisible) to the controls `names` lists
// ("*": every control of the window).
std::int16_t nFEN_EtatChampsTexte(FEN_Contexte* window, const char* options, const char* names);
std::int16_t nFEN_EtatChamp(FEN_Objet* control, std::uint8_t state);
// "%d,%d:%d,%d": vertical and horizontal position, height, width.
std::int16_t nFEN_PositionTexte(const FEN_Objet* control);
std::int16_t nFEN_MenuAutreFenetre(const char* window, const char* file);
std::int16_t nFEN_RienHote();
std::int16_t nFEN_TitreCourant(const char* text);
std::int16_t nFEN_ReponseHote(std::int16_t flag);
std::int16_t nFEN_Version();
std::int16_t nFEN_Bip();
// The window handle of a window, or of the index-th control of a name in
// it, as the result number.
std::int16_t nFEN_HandleTexte(const char* window, const char* control, std::int16_t index);
// An application library (`library` set) or a message library: key "*E*"
// on failure, the code as the result number.
std::int16_t nFEN_ChargeBibliotheque(const char* name, std::int16_t library);

}  // namespace kv
