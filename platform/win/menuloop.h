// Menus on the screen (USER): the menu bar's and popup menus' modal loop.
//
// A menu bar is entered by a click on it (SC_MOUSEMENU), by Alt or F10
// alone (SC_KEYMENU) or Alt with an item's mnemonic; a popup menu by
// TrackPopupMenu. While the loop runs it takes the task's messages itself:
// the mouse selects and chooses, the arrows move between items and menus,
// Enter chooses, Escape closes the innermost menu, a letter chooses the item
// whose mnemonic it is (or asks the owner WM_MENUCHAR). The owner hears
// WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP before each popup opens,
// WM_MENUSELECT as the selection moves, WM_EXITMENULOOP, and the chosen
// command as a posted WM_COMMAND.
#pragma once

#include "win/types.h"

namespace win {

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;

// WM_MENUCHAR answers (HIWORD), the item's position in LOWORD.
constexpr UINT MNC_IGNORE = 0;
constexpr UINT MNC_CLOSE = 1;
constexpr UINT MNC_EXECUTE = 2;
constexpr UINT MNC_SELECT = 3;

// Shows a popup menu at a screen point and runs the loop until a command
// is chosen or the menu is closed; FALSE for a bad menu or window.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* notUsed);
// Draws the menu bar again after its items changed.
void DrawMenuBar(HWND hwnd);

}  // namespace win
