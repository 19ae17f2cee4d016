// Menus: the data of menu bars and popup menus.
//
// A menu is a USER object (Kind::menu): a list of items, each a text, a
// bitmap, an owner-drawn item or a separator, with a command id or a popup
// menu, and the states grayed, disabled, checked, highlighted and the breaks.
// Items are named by command (MF_BYCOMMAND, the default; popups are searched
// too, and a popup item's command is its popup's handle) or by position
// (MF_BYPOSITION). Destroying a menu destroys its popups; RemoveMenu takes an
// item out without destroying its popup, DeleteMenu destroys it.
//
// The flags are the 16-bit system's values. Drawing the menu bar and popup
// menus and the menu loop are USER's, on top of this model (win/menuloop.h).
#pragma once

#include "win/types.h"

namespace win {

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MF_END = 0x0080;  // in menu templates: the last item of a level

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its popups; FALSE for a bad handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// `item` is the command id, or the popup's handle with MF_POPUP. `content`
// is the text (MF_STRING), the bitmap handle in its low word (MF_BITMAP) or
// the item data (MF_OWNERDRAW); it is ignored for MF_SEPARATOR.
BOOL AppendMenu(HMENU menu, UINT flags, UINT item, LPCSTR content);
// Before the item named by `position` and `flags` (by position: -1 or past
// the end appends).
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT item, LPCSTR content);
// Replaces an item; a popup replaced by something else is destroyed.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT item, LPCSTR content);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

// The item's former state (MF_ENABLED/MF_GRAYED/MF_DISABLED), -1 when none.
int EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The former MF_CHECKED or MF_UNCHECKED, -1 when none.
int CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT hilite);
BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
// The item's flags; for a popup item, the popup's item count in the high
// byte. -1 when none.
int GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the text (cut to size - 1); returns its length, 0 when none.
int GetMenuString(HMENU menu, UINT item, LPSTR out, int size, UINT flags);
int GetMenuItemCount(HMENU menu);  // -1 for a bad handle
// The command of the item at a position; -1 for a popup or no item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// The window's own copy of the system menu (made at the first call: Restore,
// Move, Size, Minimize, Maximize, Close, Switch To, greyed as the window's
// styles and state say), which the program may change; `revert` destroys the
// copy and answers 0. The copy goes with its window.
HMENU GetSystemMenu(HWND window, BOOL revert);

// A menu from a menu template (its layout in platform/user/resource_block.h,
// RT_MENU); 0 for a damaged template. LoadMenuIndirect reads no further than
// the global block that holds the template.
HMENU LoadMenuIndirect(const void* menuTemplate);
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);


}  // namespace win
