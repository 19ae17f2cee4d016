// The titles of minimised top-level windows, drawn by the desktop under
// their icons.
#pragma once

#include "user/wnd.h"

namespace win::user {

// Where a minimised top-level window's title shows (screen coordinates):
// its text wrapped at words in the icon title font (WIN.INI [desktop]
// IconTitleFaceName, IconTitleSize: 8 points of MS Sans Serif) within an
// icon slot, centred under the icon; empty for any other window.
RECT IconTitleRect(const Wnd* w);
// The title is to be drawn again (its text, place or activation changes).
void InvalidateIconTitle(const Wnd* w);
// Draws the titles of the minimised windows into a DC of the desktop: the
// active one in the caption's colours, the others on the desktop.
void DrawIconTitles(HDC dc);

}  // namespace win::user
