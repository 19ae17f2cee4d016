// Window classes and windows (USER): creation and destruction, the window
// tree, positions and z-order, show states, text, window and class words.
//
// Every window is a handle of the platform's one handle table. The desktop
// window (GetDesktopWindow) covers the screen and is the parent of every
// top-level window; its children are kept in z-order, topmost first, with
// the WS_EX_TOPMOST band above the others. A window's procedure is kept with
// its form (16-bit or Win32, see win/message.h); the calls here are the
// 16-bit ones, with w32:: forms only where a procedure or a message crosses.
//
// Coordinates: a child's position is in its parent's client coordinates, a
// top-level window's in screen coordinates.
#pragma once

#include "win/message.h"
#include "win/types.h"

namespace win {

// --- class styles ---
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// --- window styles ---
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;

// CreateWindow's "use the default" position and size.
constexpr std::int16_t CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);

// --- ShowWindow ---
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// --- SetWindowPos ---
constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = 0xFFFF;     // (HWND)-1
constexpr HWND HWND_NOTOPMOST = 0xFFFE;   // (HWND)-2
constexpr HWND HWND_DESKTOP = 0;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = 0x0200;

// --- GetWindow ---
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// --- window and class words ---
constexpr int GWL_WNDPROC = -4;   // through Get/SetWindowLongPtr only
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

constexpr int GCL_MENUNAME = -8;  // through Get/SetClassLongPtr only
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
constexpr int GCW_HMODULE = -16;
constexpr int GCW_CBWNDEXTRA = -18;
constexpr int GCW_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;  // through Get/SetClassLongPtr only
constexpr int GCW_STYLE = -26;
constexpr int GCW_ATOM = -32;

using LONG_PTR = std::intptr_t;

struct WNDCLASS {  // the 16-bit form: a 16-bit window procedure
  UINT style;
  WNDPROC lpfnWndProc;
  std::int16_t cbClsExtra;
  std::int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index + 1
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCT {  // lParam of WM_NCCREATE and WM_CREATE, both forms
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  std::int16_t cy;
  std::int16_t cx;
  std::int16_t y;
  std::int16_t x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct WINDOWPOS {  // lParam of WM_WINDOWPOSCHANGING/CHANGED
  HWND hwnd;
  HWND hwndInsertAfter;
  std::int16_t x;
  std::int16_t y;
  std::int16_t cx;
  std::int16_t cy;
  UINT flags;
};

struct NCCALCSIZE_PARAMS {  // lParam of WM_NCCALCSIZE when wParam is TRUE
  RECT rgrc[3];  // [0]: the new window rectangle in, the client rectangle out
  WINDOWPOS* lppos;
};

struct MINMAXINFO {  // lParam of WM_GETMINMAXINFO
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// --- classes ---
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out);
int GetClassName(HWND hwnd, LPSTR out, int size);
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG GetClassLong(HWND hwnd, int index);
LONG SetClassLong(HWND hwnd, int index, LONG value);
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// --- creation and destruction ---
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menuOrId, HINSTANCE inst, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menuOrId, HINSTANCE inst, void* param);
BOOL DestroyWindow(HWND hwnd);

// --- the tree ---
HWND GetDesktopWindow();
BOOL IsWindow(HWND hwnd);
// Windows 3.1's programs share one set of window handles; here a window of
// another process is named by a proxy. The window `there` of the process
// that owns `ofProcess` (another program's window, a DDE partner's say),
// named so that this program can post to it: the handle a peer was told of
// its own window addresses it; `there` itself for a window of this process,
// 0 when `ofProcess` names no window.
HWND WindowOfPeer(HWND ofProcess, HWND there);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of any other
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT cmd);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM param);
// A top-level window by class and title (either null for any), compared without case.
HWND FindWindow(LPCSTR className, LPCSTR title);
HTASK GetWindowTask(HWND hwnd);

// --- state ---
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // TRUE when it was disabled before
BOOL ShowWindow(HWND hwnd, int cmd);         // TRUE when it was visible before
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL CloseWindow(HWND hwnd);  // minimises
void ShowOwnedPopups(HWND owner, BOOL show);
BOOL FlashWindow(HWND hwnd, BOOL invert);
// Arranges the minimised top-level windows along the bottom of the screen.
UINT ArrangeIconicWindows(HWND parent);

// --- geometry ---
void GetWindowRect(HWND hwnd, RECT* out);  // screen coordinates
void GetClientRect(HWND hwnd, RECT* out);  // (0, 0, width, height)
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
// Converts points between two windows' client coordinates (0: the screen).
void MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
void AdjustWindowRect(RECT* rc, DWORD style, BOOL menu);
void AdjustWindowRectEx(RECT* rc, DWORD style, BOOL menu, DWORD exStyle);
// The visible, enabled or disabled, deepest window at a screen point.
HWND WindowFromPoint(POINT pt);
// The child (hidden and disabled ones too) of `parent` at a point of its
// client area, `parent` when none, 0 when outside.
HWND ChildWindowFromPoint(HWND parent, POINT pt);

// --- text and words ---
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR out, int size);
// The text the window's record holds, as DefWindowProc answers WM_GETTEXT,
// without sending the message.
int InternalGetWindowText(HWND hwnd, LPSTR out, int size);
int GetWindowTextLength(HWND hwnd);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Pointer-wide: the only way to the window procedure (GWL_WNDPROC), as on a
// 64-bit system. The procedure comes back in the caller's form.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
HMENU GetMenu(HWND hwnd);
// The menu bar of a top-level window (0: none); the frame is recomputed.
BOOL SetMenu(HWND hwnd, HMENU menu);

namespace w32 {

struct WNDCLASS {  // the Win32 form: a Win32 window procedure
  ::win::UINT style;
  WNDPROC lpfnWndProc;
  std::int16_t cbClsExtra;
  std::int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

ATOM RegisterClass(const WNDCLASS* wc);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

}  // namespace w32

}  // namespace win
