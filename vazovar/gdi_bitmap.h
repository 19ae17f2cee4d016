// The memory bitmaps of image controls: once an image or image button has
// one, it shows that bitmap over its picture's area, so what code draws in
// it (the drawing functions of Sarbo, captions drawn as pictures) stays
// until its picture changes. Made on first use with what lies beneath and
// the picture painted in; the bitmap goes with the control.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct CHP_DescImage;
struct FEN_Objet;

// The memory device context of an image's bitmap (its area inside the
// frame), made on first use; 0 for another kind, an empty area or when the
// system refuses the bitmap.
win::HDC hGDI_CreeBitmapCommun(FEN_Objet* image);
// The same for the image control of a window handle.
win::HDC hGDI_BitmapDeHandle(win::HWND control);
// Ends drawing: the memory device context is given back (the bitmap kept
// with what was drawn); TRUE. The handle form then repaints the control.
std::int16_t bGDI_LibereBitmapCommun(CHP_DescImage* image);
std::int16_t bGDI_LibereBitmapDeHandle(win::HWND control);

// An image without a file: the text is a caption with escape codes, laid
// out in the picture's area and drawn into the memory bitmap over what lies
// beneath (what was drawn there before is painted over); the pictures it
// names stay in the control's caption cache. FALSE when the caption cannot
// be measured or the bitmap made.
std::int16_t bRUN_FixeImage(FEN_Objet* image, const char* text);

}  // namespace kv
