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
// A window was hidden (after its WM_WINDOWPOSCHANGED): the activation moves
// on when it was active, so that its WM_ACTIVATE(WA_INACTIVE) still finds
// the focus in it; then the focus left in it goes (to the parent of a
// child), and its capture ends.
void AfterHide(HWND hwnd);

}  // namespace win::user
