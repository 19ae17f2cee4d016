// The menu loop: popup menus and the menu bar driven by mouse and keyboard,
// and their drawing (see win/menu.h for TrackPopupMenu).
//
// A loop holds a stack of levels: the menu bar (when it starts from one) and
// the popup menus opened from it, each popup a window of the class "#32768"
// above every other. While it runs it has the capture, takes every message
// from the queue itself (mouse and keys; the rest are dispatched), tells the
// owner with WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR,
// WM_ENTERMENULOOP and WM_EXITMENULOOP, and posts WM_COMMAND with the chosen
// command when it ends (WM_SYSCOMMAND for the system menu).
#pragma once

#include <vector>

#include "win/types.h"

namespace win::menu {

// Item rectangles of a popup menu placed at (0, 0), its frame included in
// `size`; separators are half an item high.
std::vector<RECT> PopupLayout(HMENU menu, SIZE* size);
// Item rectangles of a menu bar `width` wide, from (0, 0).
std::vector<RECT> BarLayout(HMENU menu, int width);
// Draws a menu bar into `bar` of a DC (window coordinates), `selected`
// highlighted (-1: none).
void DrawBar(HDC dc, HMENU menu, const RECT& bar, int selected);
// Runs the loop from a window's menu bar: `key` 0 for a click at the screen
// point `pt` (SC_MOUSEMENU), else the character typed with Alt (a mnemonic of
// the bar) or VK_MENU/VK_F10 for the bar alone (SC_KEYMENU). Returns the
// command chosen, 0 when none. DefWindowProc starts it from WM_SYSCOMMAND.
UINT TrackBar(HWND window, UINT key, POINT pt = {0, 0});
// Runs the loop on a window's system menu, shown below its system-menu box
// (or at its corner); the command chosen is posted as WM_SYSCOMMAND and
// returned, 0 when none.
UINT TrackSystemMenu(HWND window);

}  // namespace win::menu
