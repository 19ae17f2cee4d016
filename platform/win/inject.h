// Input as a person gives it: the one path of the displays' input and of the
// tests' injected input.
//
// Each call is one hardware event: it updates the asynchronous key and button
// state at once and queues the event in the system queue, from which the
// message loop makes the mouse and keyboard messages (hit-testing, capture,
// focus, double clicks, WM_CHAR through TranslateMessage) when a program
// asks for messages, exactly as for a real device.
#pragma once

#include "win/types.h"

namespace win::inject {

enum class Button : BYTE { left, right, middle };

// The pointer to a point of the screen.
void MouseMove(int x, int y);
void MouseButton(Button button, bool down);
// A key by its virtual key and scan code (0: the layout's own scan code of
// the key). Extended keys (arrows, Insert, ...) carry bit 0x100 in `scan`.
void Key(UINT vk, UINT scan, bool down);
// Presses and releases the keys that type one ANSI character on the
// session's keyboard layout (shift and the other modifiers as needed); a
// character the layout has no key for arrives as a WM_CHAR alone.
void Char(BYTE ansi);

// Helpers for scripts and tests.
void Click(int x, int y, Button button = Button::left);
void DoubleClick(int x, int y);
void Type(const char* ansiText);

}  // namespace win::inject
