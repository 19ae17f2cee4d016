// The menu loop as DefWindowProc and the frame's drawing use it.
#pragma once

#include <vector>

#include "user/wnd.h"

namespace win::user {

// The bar's items laid out in window coordinates within `bar`.
std::vector<RECT> BarItemRects(HDC dc, HMENU menu, const RECT& bar);
// The item of a window's menu bar drawn selected, -1 when none.
int BarSelection(HWND hwnd);
// Runs the menu bar's loop: from a mouse press at a screen point
// (`fromMouse`), or from the keyboard with the item of mnemonic `key`
// opened (0: the first item selected, no menu open; '-': the popup of a
// first item that is a picture, a maximised MDI document's system menu).
void MenuBarLoop(HWND hwnd, bool fromMouse, POINT pt, BYTE key);
// Runs the loop on a window's system menu (GetSystemMenu; a child's when
// it has WS_SYSMENU, an MDI document), below its system-menu box; the
// command chosen is posted as WM_SYSCOMMAND. Opened by the keyboard its
// first item is selected, by the mouse none.
void SystemMenuLoop(HWND hwnd, bool fromMouse);

}  // namespace win::user
