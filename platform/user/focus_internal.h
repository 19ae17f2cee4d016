// Activation and focus, as the other USER modules change them.
#pragma once

#include "user/wnd.h"

namespace win::user {

HWND ActiveWindow();  // also while it is being destroyed
// Activates a top-level window (`state` WA_ACTIVE or WA_CLICKACTIVE) with
// WM_NCACTIVATE, WM_ACTIVATE and, across tasks, WM_ACTIVATEAPP.
void ActivateWindow(HWND hwnd, UINT state);
// The active window goes (hidden, minimised, destroyed): its owner or the
// next top-level window that can be active takes its place.
void ActivateNext(HWND hwnd);
// A window is hidden: focus in it goes to its parent, its capture ends.
void HideFocusAndCapture(HWND hwnd);

}  // namespace win::user
