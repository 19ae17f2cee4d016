// Help boxes of controls: the help key (F1) and the help buttons show a
// control's help text in an information box.
//
// A control's three help numbers index its window's texts (the LIBELLE
// space): the message-bar help, the box text and the box title. Window
// files carry none of them; code gives the message-bar help (property 2),
// and a control without a box text of its own shows that text in its box,
// titled by its box title or else by the current window's caption.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

// A control's help numbers into its window's texts, 0 none.
struct FEN_NumerosAide {
  std::uint16_t nBarre;  // message-bar help
  std::uint16_t nBoite;  // help-box text
  std::uint16_t nTitre;  // help-box title
};

// The control's help numbers, and its box title (current language, "" none)
// in `title` (`size` bytes with the terminator). 1.
std::int16_t bFEN_TextesAide(const FEN_Objet* control, FEN_NumerosAide* numbers, char* title, std::size_t size);
// The text its help box shows: its box text, else its message-bar help; ""
// none.
const char* pszFEN_TexteBoiteAide(const FEN_Objet* control);
// The help key on a window: the box of its current field (else of the
// control holding the focus), else of a help button after it in the ring;
// the focus goes back to the control. 1.
std::int16_t nFEN_ToucheAide(FEN_Contexte* window);
// A help button's click: the box of the window's current field, or of the
// button itself when there is none or it has no help text.
void vFEN_AfficheAide(FEN_Objet* button);

}  // namespace kv
