// What USER's other modules ask of painting.
#pragma once

#include "gdi/region.h"
#include "user/wnd.h"

namespace win::user {

// Adds an area of the screen to the update regions of the windows that
// show it (frames owe WM_NCPAINT), the desktop getting what no window covers.
void InvalidateScreen(const gfx::Region& screen);
// The whole window and its children are to be drawn again.
void InvalidateWhole(Wnd* w);
// Sends the WM_NCPAINT and WM_ERASEBKGND a window (and, with `children`,
// each window under it) is owed, now.
void EraseNow(HWND hwnd, bool children = false);

}  // namespace win::user
