// Common dialogs: the file-open and file-save dialogs over the session's
// drives (DOS paths in and out), and the print dialog.
//
// The dialog lists the files of the current folder matching the chosen
// filter's pattern (or one typed), the folders as a tree (from the drive's
// root down to the current folder, then its subfolders; a double click or
// Enter goes to the one chosen) and the session's drives; OK with a name
// answers its full DOS path (upper case, with the default extension when it
// has none), Cancel or Escape answers FALSE with CommDlgExtendedError 0.
//
// A caller's hook (OFN_ENABLEHOOK, PD_ENABLEPRINTHOOK, PD_ENABLESETUPHOOK)
// is called with WM_INITDIALOG (lParam: the caller's structure) once the
// dialog is filled, then first with every message; TRUE answers mean it
// took the message. A caller's template (..TEMPLATE: a resource of
// hInstance; ..TEMPLATEHANDLE: a template in memory) replaces the standard
// one and keeps its control ids; controls it leaves out are done without.
#pragma once

#include "win/types.h"

namespace win {

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
// The names in the 3.1 form: the folder, then the names separated by
// spaces, nFileOffset at the first name (one name: its full path).
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;  // a file in use is answered all the same
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;  // the initial name holds what no DOS name may
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// A caller's hook, in the 16-bit form of messages.
using LPOFNHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages a file dialog's hook receives, by RegisterWindowMessage:
// FILEOKSTRING (lParam: the OPENFILENAME, its lpstrFile filled) before the
// dialog ends with a name, a non-zero answer keeps it open; LBSELCHSTRING
// when the user changes a list's selection (wParam: the list's id, lParam:
// the index and, in its high word, the CD_LBSEL code).
constexpr const char* FILEOKSTRING = "commdlg_FileNameOK";
constexpr const char* LBSELCHSTRING = "commdlg_LBSelChangedNotify";
constexpr WORD CD_LBSELCHANGE = 0, CD_LBSELSUB = 1, CD_LBSELADD = 2, CD_LBSELNOITEMS = 0xFFFF;
// SHAREVISTRING (lParam: the full name) when the file chosen is open
// elsewhere and may not be shared, without OFN_SHAREAWARE; the hook answers
// OFN_SHAREWARN (the dialog says so and stays), OFN_SHARENOWARN (it stays)
// or OFN_SHAREFALLTHROUGH (the name is answered).
constexpr const char* SHAREVISTRING = "commdlg_ShareViolation";
// With OFN_SHOWHELP (PD_SHOWHELP) the dialog shows its Help button (id
// kPshHelp), whose press sends HELPMSGSTRING to the owner (wParam: the
// dialog, lParam: the caller's structure).
constexpr const char* HELPMSGSTRING = "commdlg_help";
constexpr int kPshHelp = 1038;
constexpr UINT OFN_SHAREWARN = 0, OFN_SHARENOWARN = 1, OFN_SHAREFALLTHROUGH = 2;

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
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;  // with OFN_ENABLETEMPLATEHANDLE, hInstance is the template's HGLOBAL
};

// --- printing: the printer of WIN.INI [windows] device=, the range, copies ---

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000;
constexpr DWORD PD_ENABLEPRINTTEMPLATEHANDLE = 0x00010000;
constexpr DWORD PD_ENABLESETUPTEMPLATEHANDLE = 0x00020000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;

// The ids of the print dialog's controls.
constexpr int kPdAll = 1056, kPdPages = 1058, kPdFrom = 1152, kPdTo = 1153, kPdCopies = 1154, kPdToFile = 1040,
              kPdPortrait = 1056, kPdLandscape = 1057;

struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // a DEVMODE (win/printer.h)
  HGLOBAL hDevNames;  // a DEVNAMES
  HDC hDC;
  DWORD Flags;
  UINT nFromPage;
  UINT nToPage;
  UINT nMinPage;
  UINT nMaxPage;
  UINT nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnPrintHook;
  LPOFNHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};

// Offsets from the block's start of the driver, device and port names.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;  // DN_DEFAULTPRN: the default printer
};
static_assert(sizeof(DEVNAMES) == 8);
constexpr WORD DN_DEFAULTPRN = 0x0001;

// PD_RETURNDEFAULT answers the default printer without a dialog; else the
// print dialog (PD_PRINTSETUP: the set-up dialog) asks.
BOOL PrintDlg(PRINTDLG* pd);

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

}  // namespace win
