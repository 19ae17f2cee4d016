// The objects behind HMENU, for the menu bar, the popup menus and the menu
// loop (see win/menu.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::menu {

struct Item {
  UINT flags = 0;       // MF_ type and state bits, never MF_BYPOSITION
  UINT id = 0;          // the command; for a popup item, the popup's handle
  HMENU popup = 0;
  std::string text;     // MF_STRING
  HBITMAP bitmap = 0;   // MF_BITMAP
  DWORD data = 0;       // MF_OWNERDRAW: the item data
  HBITMAP checkedBitmap = 0;
  HBITMAP uncheckedBitmap = 0;
};

struct Menu {
  bool popup = false;  // CreatePopupMenu
  std::vector<Item> items;
};

// The menu of a live handle; null otherwise.
const Menu* Of(HMENU menu);
// A menu from a template of known size; 0 when it is damaged.
HMENU FromTemplate(std::span<const std::uint8_t> bytes);
// Greys the items of a window's system menu that its state leaves no use
// for (Restore when neither minimised nor maximised, Move when maximised
// ...), and enables the others; Close stays as the program set it.
void SyncSystemMenu(HWND window, HMENU menu);

}  // namespace win::menu
