// The displays: what shows the screen and where the input comes from.
//
// The screen (gfx::Screen(), the session's size) is always held in memory;
// windows draw into it. Two displays show it:
//
// - headless (the default): nothing is shown. A test saves the screen or a
//   part of it as PNG (SaveScreen); KV_SCREENSHOT=FILE in the environment
//   saves it when the process ends.
// - x11: with session.ini [Display] Mode=x11 or KV_DISPLAY=x11, and DISPLAY
//   naming a reachable X server, one X window of the screen's size shows the
//   whole virtual desktop; X pointer and keyboard input in it becomes the
//   platform's input (win/inject.h). Without a server it falls back to
//   headless, saying so once on the standard error.
//
// An input script (KV_INPUT_SCRIPT=FILE) drives a whole program as a person
// would, one step each time the message loop goes idle:
//
//   move X Y              click X Y [left|right|middle]    dblclick X Y
//   down [BUTTON]         up [BUTTON]                       wait MS
//   key NAME[+NAME...]    keydown NAME    keyup NAME        type TEXT
//   shot FILE.png [X Y W H]
//
// NAME is a virtual key (VK_RETURN, VK_F4, ...) or one character; "key
// VK_MENU+VK_F4" holds Alt while F4 is struck. TEXT is the rest of the line
// (UTF-8, typed as ANSI). Lines starting with '#' are comments. With
// KV_INPUT_TIMES=FILE each input step appends "LINE MICROSECONDS" to FILE:
// the time from its input until every task next waited (the program's own
// time for it).
//
// When every task waits for a message, the display's idle wait (installed
// with win::SetIdleWait when the library loads) shows what changed, runs the
// script's due step and waits for X input, the script's next step or the
// next timer. A program that never waits (a PeekMessage loop) calls
// PumpEvents before it looks at its queue and Flush when it is empty.
#pragma once

#include "win/types.h"

namespace win::display {

enum class Mode { headless, x11 };

// The display in use (opened at the first call of any function here).
Mode CurrentMode();
// Closes the X window (a new session may open another); the next call opens
// the display again.
void Close();

// Shows what changed on the screen and runs the input script's due step.
void Flush();
// Turns waiting X events into input.
void PumpEvents();
// Milliseconds the message loop may wait before calling Flush again: the
// script's next step, or -1 (wait for input).
int IdleTimeout();
// The X connection's file descriptor, -1 headless.
int ConnectionFd();

// Saves the screen, or a rectangle of it, as a PNG file (Linux path).
bool SaveScreen(const char* path, const RECT* area = nullptr);
// Saves what of the screen a window covers (its frame included).
bool SaveWindow(HWND window, const char* path);
// Replaces the input script (KV_INPUT_SCRIPT's, read at the first use) by a
// file's; false when it cannot be read or has an error (told on stderr).
bool LoadInputScript(const char* path);
// False when KV_INPUT_SCRIPT names a file that cannot be read or has an
// error (told on stderr when the display opened), or when the script stopped
// on a mark it awaited in vain, so that a program can stop instead of
// running without its input.
bool InputScriptOk();
// Saves the screen to KV_SCREENSHOT now, for a program whose windows are
// gone when it ends; the end then saves nothing more. True when saved or
// when none is asked for; false (told on stderr) when the file cannot be
// written. A screenshot the end cannot write is told on stderr too.
bool SaveScreenshot();

}  // namespace win::display
