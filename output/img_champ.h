// The pictures of the window engine's objects: a control's picture changed
// from a text, what lies beneath an image painted into its memory bitmap,
// the palette a window realises, and an image object saved as BMP.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

// A text beginning with the byte 4 or ESC is a caption, not a file: drawn
// as the picture (bRUN_FixeImage, the 4 dropped); otherwise the control's
// picture changes file (its transparency colour kept), what lies beneath
// is painted into its memory bitmap and the control repainted. FALSE when
// the file cannot be read (nothing changed).
std::int16_t bIMG_ChangeImageChamp(FEN_Objet* object, const char* text, std::int16_t conteneur);
// Paints into an image object's memory bitmap what lies beneath it (the
// window's background, then the object itself); 0 without a bitmap.
std::int16_t nIMG_DessineFondChamp(win::HDC dc, FEN_Objet* object);
// The palette a window realises: the first object in its ring whose
// picture has a real palette (`found` its window), else the window's
// background picture's (`found` the window), else 0.
std::uint32_t hIMG_PaletteFenetre(win::HWND window, const FEN_Contexte* record, win::HWND* found);
// Saves the picture of an image object (its window handle) as a BMP file:
// its memory bitmap as it stands (what code drew in it), else the object
// drawn into a bitmap made for the save, written (with 16 colours and
// without `keep`, in 4 bits of the nearest standard colours); with `test`
// nothing is written and the answer is FALSE.
std::int16_t bIMG_SauveImageChamp(win::HWND object, const char* file, std::int16_t test, std::int16_t keep,
                                  std::int16_t colours);

}  // namespace kv
