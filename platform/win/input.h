// Input state (USER): focus, activation, capture, the key state, the
// double-click time and the cursor position.
//
// Mouse and key messages are made from the system queue (win/inject.h)
// when a task asks for messages: a mouse message goes to the window with
// the capture or to the window under the cursor, whose WM_NCHITTEST decides
// between a client message (client coordinates) and a WM_NC* one (screen
// coordinates, the hit code in wParam); a button press in an inactive
// top-level window asks it WM_MOUSEACTIVATE and activates it. Keys go to the
// focus window, as WM_SYSKEYDOWN/UP while Alt is held without Ctrl or when
// no window has the focus (then to the active window).
#pragma once

#include "win/types.h"

namespace win {

HWND SetFocus(HWND hwnd);  // the window that had it
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// The popup of an owner that was active last (the owner when none).
HWND GetLastActivePopup(HWND owner);
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// Bit 0x8000 (negative): down; bit 1: toggled (Caps Lock ...). GetKeyState
// follows the messages taken from the queue, GetAsyncKeyState the device.
std::int16_t GetKeyState(int vk);
std::int16_t GetAsyncKeyState(int vk);
void GetKeyboardState(BYTE* keys256);
void SetKeyboardState(const BYTE* keys256);

UINT GetDoubleClickTime();  // WIN.INI [windows] DoubleClickSpeed, 500 ms by default
void SetDoubleClickTime(UINT ms);

void GetCursorPos(POINT* pt);
// Moves the cursor as a mouse move would (a WM_MOUSEMOVE follows).
void SetCursorPos(int x, int y);

}  // namespace win
