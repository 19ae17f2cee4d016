// The clipboard, kept in memory for the process.
//
// Data handed to SetClipboardData becomes the clipboard's: it frees the
// block (a bitmap or palette object for CF_BITMAP and CF_PALETTE, and a
// CF_METAFILEPICT's metafile with its block) when it is emptied or
// replaced. CF_DIB (a packed DIB block) is made from CF_BITMAP when asked
// for, and CF_BITMAP from CF_DIB. Every call but OpenClipboard and
// IsClipboardFormatAvailable needs the clipboard open.
#pragma once

#include "win/types.h"

namespace win {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;

BOOL OpenClipboard(HWND owner);  // FALSE when another window has it open
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);  // the handle, or 0
HANDLE GetClipboardData(UINT format);               // 0 when absent
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormat(LPCSTR name);          // 0xC000 and above
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();

}  // namespace win
