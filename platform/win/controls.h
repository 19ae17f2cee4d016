// The standard controls (USER): the classes "BUTTON", "STATIC", "EDIT",
// "LISTBOX" and "COMBOBOX", their styles, messages and notifications.
//
// The controls are written in the Win32 form (win/message.h): their messages
// arrive as the Win32 numbers of namespace `w32`; a 16-bit caller sends the
// same message as WM_USER+n (the numbers of namespace `win` below) and the
// platform translates it on its way into the control. Notifications go to
// the parent as WM_COMMAND with the control's id, its handle and the code.
#pragma once

#include "win/message.h"
#include "win/types.h"

namespace win {

// --- BUTTON styles ---
constexpr DWORD BS_PUSHBUTTON = 0x00;
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_USERBUTTON = 0x08;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
constexpr DWORD BS_LEFTTEXT = 0x20;

// Check states (BM_GETCHECK/BM_SETCHECK) and BM_GETSTATE bits.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;

// Button notifications.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_PAINT = 1;
constexpr UINT BN_HILITE = 2;
constexpr UINT BN_UNHILITE = 3;
constexpr UINT BN_DISABLE = 4;
constexpr UINT BN_DOUBLECLICKED = 5;

// --- STATIC styles ---
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_NOPREFIX = 0x80;

// --- EDIT styles ---
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

// Edit notifications.
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_ERRSPACE = 0x0500;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT EN_HSCROLL = 0x0601;
constexpr UINT EN_VSCROLL = 0x0602;

// --- LISTBOX styles ---
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER

// List box answers and notifications.
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr int LBN_ERRSPACE = -2;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// --- COMBOBOX styles ---
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

// Combo box answers and notifications; the ids of its edit and list.
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;
constexpr WORD kComboListId = 1000;
constexpr WORD kComboEditId = 1001;

// --- SCROLLBAR styles (messages and SB_ codes: win/scroll.h) ---
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

// --- WM_GETDLGCODE answers ---
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

// --- clipboard commands every control answers ---
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

// --- owner drawing (WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM) ---
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD itemData;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  DWORD itemData;
};
struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  DWORD itemData;
};
struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  DWORD itemData1;
  UINT itemID2;
  DWORD itemData2;
};

// --- the 16-bit numbers of the controls' messages ---
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;  // lParam: MAKELONG(start, end)
constexpr UINT EM_GETRECT = WM_USER + 2;
constexpr UINT EM_SETRECT = WM_USER + 3;
constexpr UINT EM_SETRECTNP = WM_USER + 4;
constexpr UINT EM_LINESCROLL = WM_USER + 6;  // lParam: MAKELONG(lines, columns)
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
constexpr UINT EM_LINEINDEX = WM_USER + 11;
// A multi-line edit's text block (a handle of the local heap of its
// instance's segment): wParam of EM_SETHANDLE, answer of EM_GETHANDLE.
constexpr UINT EM_SETHANDLE = WM_USER + 12;
constexpr UINT EM_GETHANDLE = WM_USER + 13;
constexpr UINT EM_LINELENGTH = WM_USER + 17;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_GETLINE = WM_USER + 20;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;
constexpr UINT EM_CANUNDO = WM_USER + 22;
constexpr UINT EM_UNDO = WM_USER + 23;
constexpr UINT EM_FMTLINES = WM_USER + 24;
constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;
constexpr UINT EM_SETTABSTOPS = WM_USER + 27;
constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
constexpr UINT EM_SETREADONLY = WM_USER + 31;

constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;

constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMRECT = WM_USER + 25;
constexpr UINT LB_GETITEMDATA = WM_USER + 26;
constexpr UINT LB_SETITEMDATA = WM_USER + 27;
constexpr UINT LB_SELITEMRANGE = WM_USER + 28;
constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;
constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;

constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;  // lParam: MAKELONG(start, end)
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr UINT CB_GETDROPPEDCONTROLRECT = WM_USER + 18;
constexpr UINT CB_SETITEMHEIGHT = WM_USER + 19;
constexpr UINT CB_GETITEMHEIGHT = WM_USER + 20;
constexpr UINT CB_SETEXTENDEDUI = WM_USER + 21;
constexpr UINT CB_GETEXTENDEDUI = WM_USER + 22;
constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;

namespace w32 {

// --- the Win32 numbers (the controls' own) ---
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SETRECT = 0x00B3;
constexpr UINT EM_SETRECTNP = 0x00B4;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_SETHANDLE = 0x00BC;
constexpr UINT EM_GETHANDLE = 0x00BD;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_FMTLINES = 0x00C8;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETTABSTOPS = 0x00CB;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT BM_CLICK = 0x00F5;

constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SELITEMRANGE = 0x019B;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;

}  // namespace w32

}  // namespace win
