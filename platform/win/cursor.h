// Cursors, icons and the caret.
//
// Icons and cursors are USER objects of the handle table (Kind::cursor):
// a picture of AND mask and XOR colour, drawn as (screen AND mask) XOR
// colour, and for a cursor its hot spot. They come from CreateIcon and
// CreateCursor, from resources and files (LoadIcon, LoadCursor in
// win/resource.h) and from the built-in sets (IDC_*, IDI_*). Loaded and
// built-in ones are shared: DestroyIcon/DestroyCursor refuse them.
//
// The cursor state: the shape shown (SetCursor), the show count
// (ShowCursor: shown while >= 0) and the rectangle the pointer is clipped
// to. The pointer's place is the input path's (GetCursorPos, SetCursorPos in
// win/input.h); ClipCursor moves the pointer into its rectangle through it,
// and the input path brings later moves inside with `cursor::ClipPoint`.
//
// The caret: one per session, owned by a window, with a shape (a bitmap or a
// solid or grey block of a size; 0 sizes take the border width and height), a
// place in its window's client coordinates, a hide count (shown while 0 and
// ShowCaret was called after CreateCaret) and the session's blink time. The
// caret is drawn by inverting its rectangle in its window's client area and
// blinks by a timer of the task that shows it; it goes when its window does.
#pragma once

#include "win/types.h"

namespace win {

// --- icons and cursors ---

// Monochrome or colour icons in the device's format: `andBits` is 1 bit a
// pixel, rows padded to 16 bits, top row first; `xorBits` has `bitsPixel`
// bits a pixel (1, 24 = blue, green, red bytes, or 32 = blue, green, red,
// unused), rows padded to 16 bits, top row first. 0 for another format, a
// size of 0 or above 256, or null bits.
HICON CreateIcon(HINSTANCE inst, int width, int height, BYTE planes, BYTE bitsPixel, const void* andBits,
                 const void* xorBits);
// A monochrome cursor: both masks 1 bit a pixel, rows padded to 16 bits.
HCURSOR CreateCursor(HINSTANCE inst, int xHotSpot, int yHotSpot, int width, int height, const void* andBits,
                     const void* xorBits);
// FALSE for a shared (loaded, built-in) or unknown handle, or the cursor shown.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// A copy that the caller owns (DestroyIcon frees it).
HICON CopyIcon(HINSTANCE inst, HICON icon);
HCURSOR CopyCursor(HINSTANCE inst, HCURSOR cursor);

// --- the cursor ---

// Shows a cursor (0: none); returns the one shown before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Adds 1 (TRUE) or -1 to the show count; returns the new count.
int ShowCursor(BOOL show);
// Confines the pointer to a rectangle of the screen (null: the whole screen).
void ClipCursor(const RECT* rect);
void GetClipCursor(RECT* rect);

// --- the caret ---

// `bitmap` 0: a solid block, 1: a grey one, else a bitmap handle (its
// picture is GDI's). Destroys the caret of another window first.
BOOL CreateCaret(HWND owner, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL HideCaret(HWND owner);  // owner 0: the caret of the current task's window
BOOL ShowCaret(HWND owner);
BOOL SetCaretPos(int x, int y);
void GetCaretPos(POINT* point);
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

namespace cursor {

// The show count of ShowCursor (the cursor shows while it is >= 0).
int ShowCount();
// A point of the screen brought inside the clip rectangle.
POINT ClipPoint(int x, int y);

struct CaretState {
  HWND owner = 0;
  HBITMAP bitmap = 0;
  int width = 0;
  int height = 0;
  POINT pos{0, 0};
  int hideCount = 1;  // shown when 0
  bool drawn = false;  // inverted on the screen now
  UINT timer = 0;      // the blink's task timer
};
// The caret now (owner 0: none), for the painting that draws it.
const CaretState& Caret();

}  // namespace cursor
}  // namespace win
