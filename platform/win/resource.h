// Resources of modules: finding and loading them, strings, icons, cursors,
// bitmaps and accelerator tables.
//
// A module's resources are the block in the ".kvres" section of its file
// (format in platform/user/resource_block.h), written by the build from a
// resource description (platform/tools/kvrc.cpp). An instance handle names
// a module as GetModuleFileName takes it (0 or a task's instance: the
// program). LoadIcon and LoadCursor with instance 0 give the built-in sets
// (IDI_*, IDC_*), which are the platform library's own resources.
//
// A name or type is a text or an integer id given as MAKEINTRESOURCE(id)
// (a pointer value below 0x10000) or as the text "#id"; texts are compared
// without case.
//
// Menus come from win/menu.h (LoadMenu, LoadMenuIndirect).
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR p) { return reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCE(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCE(10);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCE(14);

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const LPCSTR IDC_SIZE = MAKEINTRESOURCE(32640);
inline const LPCSTR IDC_ICON = MAKEINTRESOURCE(32641);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(32645);

inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);

// An icon and cursor file named by a resource type: the whole .ICO/.CUR file.
// Icons (RT_GROUP_ICON) and cursors (RT_GROUP_CURSOR) are kept that way.

// 0 when the module has no such resource.
HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type);
// A global block holding the resource; loading it again gives the same block
// with one more use, FreeResource takes one use away and frees the block with
// the last. 0 for a bad handle.
HGLOBAL LoadResource(HINSTANCE inst, HRSRC res);
void* LockResource(HGLOBAL mem);
// FALSE when done (as the system answers), TRUE for an unknown block.
BOOL FreeResource(HGLOBAL mem);
DWORD SizeofResource(HINSTANCE inst, HRSRC res);

// Copies string `id` (cut to size - 1) and ends it with NUL; returns its
// length, 0 when there is no such string.
int LoadString(HINSTANCE inst, UINT id, LPSTR out, int size);

// Shared handles: loading the same icon or cursor again gives the same one.
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
// The `index`-th icon of an .ICO file (its only one, index 0) or of a module's
// resources; index -1 counts them. 0 when there is none, 1 when the file is
// neither. The caller destroys the icon.
HICON ExtractIcon(HINSTANCE inst, LPCSTR dosPath, int index);
// A bitmap resource as a bitmap of the screen's format (monochrome when the
// picture is black and white only); the caller deletes it. 0 when none.
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);
// A cursor from a .CUR file (DOS path); the caller destroys it.
HCURSOR LoadCursorFromFile(LPCSTR dosPath);

// Accelerator tables (TranslateAccelerator uses them).
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name);
// A table of `count` entries that the caller frees with DestroyAcceleratorTable.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries (null: none); returns the table's size.
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);

}  // namespace win
