// Moving and sizing a window with the mouse or the keyboard, and pressing
// a caption button: modal loops of DefWindowProc.
#pragma once

#include "user/wnd.h"

namespace win::user {

// SC_MOVE or SC_SIZE (+ the WMSZ edge 1..8, or + HTCAPTION for a move
// by the caption); `lParam`: the screen point the mouse pressed, 0 from the
// keyboard.
void MoveSizeLoop(HWND hwnd, UINT command, LPARAM lParam);
// Follows a press on a caption button to its release; true when the
// mouse was released over the same button.
bool TrackButton(HWND hwnd, int hit);

LRESULT DefProc32(HWND hwnd, w32::UINT msg, WPARAM32 wParam, LPARAM lParam);

}  // namespace win::user
