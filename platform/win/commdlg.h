// Common dialogs (the file-open and file-save dialogs) over the session's
// drives: DOS paths in and out.
//
// The dialog lists the files of the current folder matching the chosen
// filter's pattern (or one typed), the folder's subfolders ("[..]" to go
// up, a double click enters) and the session's drives; OK with a name
// answers its full DOS path (upper case, with the default extension when it
// has none), Cancel or Escape answers FALSE with CommDlgExtendedError 0.
#pragma once

#include "win/types.h"

namespace win {

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The ids of the dialog's controls.
constexpr int kOfnEdit = 1152, kOfnFiles = 1120, kOfnDirs = 1121, kOfnFolder = 1088, kOfnTypes = 1136,
              kOfnDrives = 1137, kOfnReadOnly = 1040;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // description NUL pattern NUL ... NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;     // in: the initial name; out: the full path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  UINT nFileOffset;     // out: where the name starts in lpstrFile
  UINT nFileExtension;  // out: where its extension starts
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

}  // namespace win
