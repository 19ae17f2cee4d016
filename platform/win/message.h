// Messages and message queues (USER), in both forms.
//
// Each task has a queue. SendMessage calls the window procedure at once;
// PostMessage queues. GetMessage and PeekMessage take, in this order, posted
// messages, input made from the system queue (mouse and keys), WM_QUIT,
// WM_PAINT for a window with an update region, then WM_TIMER; waiting for a
// message lets the other tasks of the process run.
//
// Two forms of one API. The entry points of namespace `win` are the 16-bit
// ones: Win16 message numbers and packing (WM_COMMAND with the notification
// in HIWORD(lParam), control messages as WM_USER+n, WM_CTLCOLOR, ...), a
// 16-bit wParam. Namespace `win::w32` holds the Win32 forms: Win32 numbers
// and packing, a pointer-wide wParam. Every window procedure is kept with its
// form, and a message crossing from one form to the other is translated, as
// Windows did between 16- and 32-bit code. The numbers below are Windows'
// (the same in both forms unless said); Win16-only numbers carry a 16 in
// their name's comment.
#pragma once

#include "win/syscolor.h"  // WM_SYSCOLORCHANGE, WM_WININICHANGE
#include "win/types.h"

namespace win {

// --- window messages ---
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;  // 16-bit form only; Win32: WM_CTLCOLORMSGBOX + kind
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_QUEUESYNC = 0x0023;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_SYNCPAINT = 0x0088;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;  // Win32 form; + CTLCOLOR_ kind up to STATIC 0x0138
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDISETMENU = 0x0230;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_USER = 0x0400;

// WM_CTLCOLOR kinds (HIWORD(lParam) in the 16-bit form).
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// WM_NCHITTEST answers.
constexpr int HTERROR = -2;
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTSIZE = 4;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTMINBUTTON = 8;
constexpr int HTREDUCE = 8;
constexpr int HTMAXBUTTON = 9;
constexpr int HTZOOM = 9;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// WM_SYSCOMMAND commands (the low four bits are the system's own).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_NEXTWINDOW = 0xF040;
constexpr UINT SC_PREVWINDOW = 0xF050;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_VSCROLL = 0xF070;
constexpr UINT SC_HSCROLL = 0xF080;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_TASKLIST = 0xF130;

// WM_ACTIVATE states.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr int MA_ACTIVATE = 1;
constexpr int MA_ACTIVATEANDEAT = 2;
constexpr int MA_NOACTIVATE = 3;
constexpr int MA_NOACTIVATEANDEAT = 4;

// WM_SIZE kinds.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// WM_SHOWWINDOW reasons (lParam).
constexpr UINT SW_PARENTCLOSING = 1;
constexpr UINT SW_PARENTOPENING = 3;

// Mouse message key state (wParam).
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Broadcast target of SendMessage and PostMessage: every top-level window.
constexpr HWND HWND_BROADCAST = 0xFFFF;

struct MSG {  // the 16-bit form
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;   // GetTickCount when it was queued
  POINT pt;     // the cursor, in screen coordinates, when it was queued
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts to the queue of a task (hwnd 0 in the message); FALSE when no such task.
BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// FALSE on WM_QUIT, else TRUE; waits (other tasks run) while nothing comes.
// hwnd 0: any window of the task; min and max 0: every message.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessage(const MSG* msg);
// Queues WM_CHAR, WM_DEADCHAR, WM_SYSCHAR or WM_SYSDEADCHAR for a key-down
// message that types a character on the keyboard layout; TRUE when it did.
BOOL TranslateMessage(const MSG* msg);
// A key message that matches an entry of the accelerator table is sent to
// `hwnd` as the entry's WM_COMMAND; nonzero when it matched (the caller
// then neither translates nor dispatches it).
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A message number from 0xC000 to 0xFFFF, the same for the same name
// (compared without case) for the whole session; 0 when the table is full.
UINT RegisterWindowMessage(LPCSTR name);
// TRUE while the current task runs a procedure for a message another task sent.
BOOL InSendMessage();
// Where the cursor was and when, for the last message GetMessage or
// PeekMessage took: MAKELONG(x, y) in screen coordinates, and the tick.
DWORD GetMessagePos();
LONG GetMessageTime();
// Lets other tasks run until a message is waiting for the current task.
void WaitMessage();
// Lets the other tasks run once; TRUE.
BOOL Yield();
// HIWORD: what kinds wait (QS_ bits); the status a task's loop looks at.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();

constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_MOUSE = 0x0006;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_ALLINPUT = 0x007F;

namespace w32 {

using UINT = std::uint32_t;  // Win32 widths: 32-bit message numbers
using WPARAM = WPARAM32;

// Win32 numbers of the controls' messages (their 16-bit numbers are WM_USER+n).
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_LAST = 0x00DA;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_LAST = 0x00F4;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_LAST = 0x015B;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_LAST = 0x0171;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_LAST = 0x01A8;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace w32

// --- message crackers: one source of the runtime for both forms ---
//
// The pieces of the messages whose packing differs, read from and built for
// the form the caller compiles for (KV_WIN32 set: Win32), so that a window
// procedure written once reads them right in both builds.
namespace crack {

#if defined(KV_WIN32) && KV_WIN32
using WParam = WPARAM32;
constexpr bool kWin32 = true;
#else
using WParam = WPARAM;
constexpr bool kWin32 = false;
#endif

struct Command {
  WORD id;
  WORD code;
  HWND control;
};
inline Command GetCommand(WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {LOWORD(static_cast<DWORD>(w)), HIWORD(static_cast<DWORD>(w)), static_cast<HWND>(l)};
  else
    return {static_cast<WORD>(w), HIWORD(static_cast<DWORD>(l)), LOWORD(static_cast<DWORD>(l))};
}
inline void MakeCommand(const Command& c, WParam* w, LPARAM* l) {
  if constexpr (kWin32) {
    *w = MAKELONG(c.id, c.code);
    *l = c.control;
  } else {
    *w = c.id;
    *l = static_cast<LPARAM>(MAKELONG(c.control, c.code));
  }
}

struct Scroll {
  WORD code;  // SB_
  int16_t pos;
  HWND control;
};
inline Scroll GetScroll(WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {LOWORD(static_cast<DWORD>(w)), static_cast<int16_t>(HIWORD(static_cast<DWORD>(w))), static_cast<HWND>(l)};
  else
    return {static_cast<WORD>(w), static_cast<int16_t>(LOWORD(static_cast<DWORD>(l))), HIWORD(static_cast<DWORD>(l))};
}

struct Activate {
  WORD state;  // WA_
  bool minimized;
  HWND other;
};
inline Activate GetActivate(WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {LOWORD(static_cast<DWORD>(w)), HIWORD(static_cast<DWORD>(w)) != 0, static_cast<HWND>(l)};
  else
    return {static_cast<WORD>(w), HIWORD(static_cast<DWORD>(l)) != 0, LOWORD(static_cast<DWORD>(l))};
}

struct CtlColor {
  HDC dc;
  HWND control;
  UINT kind;  // CTLCOLOR_
};
// `msg` is the message number received: WM_CTLCOLOR (16-bit) or WM_CTLCOLORxxx.
inline bool IsCtlColor(UINT msg) {
  if constexpr (kWin32)
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
  else
    return msg == WM_CTLCOLOR;
}
inline CtlColor GetCtlColor(UINT msg, WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {static_cast<HDC>(w), static_cast<HWND>(l), static_cast<UINT>(msg - WM_CTLCOLORMSGBOX)};
  else
    return {static_cast<HDC>(w), LOWORD(static_cast<DWORD>(l)), HIWORD(static_cast<DWORD>(l))};
}

struct MenuSelect {
  WORD item;
  WORD flags;  // MF_
  HMENU menu;
};
inline MenuSelect GetMenuSelect(WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {LOWORD(static_cast<DWORD>(w)), HIWORD(static_cast<DWORD>(w)), static_cast<HMENU>(l)};
  else
    return {static_cast<WORD>(w), LOWORD(static_cast<DWORD>(l)), HIWORD(static_cast<DWORD>(l))};
}

// WM_CHARTOITEM: the character typed, the list's caret and the list.
struct CharToItem {
  BYTE character;
  int16_t current;
  HWND control;
};
inline CharToItem GetCharToItem(WParam w, LPARAM l) {
  if constexpr (kWin32)
    return {static_cast<BYTE>(LOWORD(static_cast<DWORD>(w))), static_cast<int16_t>(HIWORD(static_cast<DWORD>(w))),
            static_cast<HWND>(l)};
  else
    return {static_cast<BYTE>(w), static_cast<int16_t>(HIWORD(static_cast<DWORD>(l))), LOWORD(static_cast<DWORD>(l))};
}

// Messages of the standard controls: the 16-bit number is WM_USER + n.
constexpr UINT EditMessage(UINT n) { return kWin32 ? w32::EM_GETSEL + n : WM_USER + n; }
constexpr UINT ButtonMessage(UINT n) { return kWin32 ? w32::BM_GETCHECK + n : WM_USER + n; }
constexpr UINT ComboMessage(UINT n) { return kWin32 ? w32::CB_GETEDITSEL + n : WM_USER + n; }
constexpr UINT ListMessage(UINT n) { return kWin32 ? w32::LB_ADDSTRING + n - 1 : WM_USER + n; }

}  // namespace crack

}  // namespace win
