// The multiple-document interface (USER): the "MDICLIENT" window that holds
// a frame's document windows, and the default procedures of the frame and
// of the documents.
//
// The client makes, activates, maximises, restores, arranges and destroys
// its children by the WM_MDI messages; it keeps the active one, marks it in
// the frame's window menu (the children listed at its end, ids from
// idFirstChild) and shows it with an active caption. Ctrl+F6 goes to the
// next child, Ctrl+F4 closes the active one (TranslateMDISysAccel). A
// client made with WS_HSCROLL or WS_VSCROLL shows each bar only while its
// children reach beyond its area along that axis, and scrolls them.
#pragma once

#include "win/message.h"
#include "win/types.h"

namespace win {

constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;  // lParam 0: the next, else the previous
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;  // LOWORD: the active child, HIWORD: maximised

constexpr UINT MDITILE_VERTICAL = 0x0000;
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

struct CLIENTCREATESTRUCT {  // CREATESTRUCT's lpCreateParams for an MDICLIENT
  HMENU hWindowMenu;
  UINT idFirstChild;
};

struct MDICREATESTRUCT {  // lParam of WM_MDICREATE; the child's lpCreateParams
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  std::int16_t x, y, cx, cy;
  DWORD style;
  LPARAM lParam;
};

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND client, MSG* msg);

// The Win32 forms, for frames and documents whose procedures take Win32
// messages.
namespace w32 {
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);
}  // namespace w32

}  // namespace win
