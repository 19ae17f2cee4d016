// Dialog boxes (USER): templates, modeless and modal dialogs, the dialog
// manager's keyboard (IsDialogMessage) and the helpers on dialog items.
//
// A template is the 16-bit resource layout, byte for byte (little-endian,
// packed):
//   DWORD style; BYTE items; WORD x, y, cx, cy;
//   menu: "" | name | 0xFF WORD id;  class: "" | name;  caption: text;
//   with DS_SETFONT: WORD points; face name;
// then per item:
//   WORD x, y, cx, cy; WORD id; DWORD style;
//   class: BYTE 0x80 button, 0x81 edit, 0x82 static, 0x83 listbox,
//          0x84 scrollbar, 0x85 combobox | name;
//   text: text | 0xFF WORD ordinal;  BYTE extra bytes count, the bytes.
// Coordinates are dialog units: a quarter of the dialog font's average
// character width across, an eighth of its height down. The dialog window
// is of the class "#32770"; its procedure is the dialog procedure's
// caller (DefDlgProc), which answers what the procedure leaves (FALSE).
#pragma once

#include "win/message.h"
#include "win/msgbox.h"  // IDOK, IDCANCEL ...
#include "win/types.h"

namespace win {

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DC_HASDEFID = 0x534B;

// Window words of a dialog (DLGWINDOWEXTRA bytes).
constexpr int DWL_MSGRESULT = 0;
constexpr int DLGWINDOWEXTRA = 30;

// A 16-bit dialog procedure: TRUE when it took the message.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

HWND CreateDialog(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init);
HWND CreateDialogIndirect(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc);
HWND CreateDialogIndirectParam(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc, LPARAM init);
// Modal: the owner is disabled while the dialog's own loop runs; the answer
// is EndDialog's, -1 when the dialog could not be made.
int DialogBox(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM init);
int DialogBoxIndirect(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc);
int DialogBoxIndirectParam(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dlg, int result);
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// TRUE when the message was for the dialog and has been handled (dispatched).
BOOL IsDialogMessage(HWND dlg, MSG* msg);

HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND hwnd);
void SetDlgItemText(HWND dlg, int id, LPCSTR text);
int GetDlgItemText(HWND dlg, int id, LPSTR out, int size);
void SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Dialog units to pixels, with the dialog's font.
void MapDialogRect(HWND dlg, RECT* rect);
// The system font's base units: LOWORD across, HIWORD down.
DWORD GetDialogBaseUnits();

namespace w32 {

using DLGPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);  // INT_PTR in Win32

HWND CreateDialogIndirectParam(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc, LPARAM init);
int DialogBoxIndirectParam(HINSTANCE inst, const void* dlgTemplate, HWND owner, DLGPROC proc, LPARAM init);

}  // namespace w32

}  // namespace win
