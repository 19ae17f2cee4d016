// The X11 display: one X window showing the whole screen (see win/display.h).
//
// One window for the virtual desktop, not one X window per top-level
// window: windows of this system overlap, clip each other and draw straight
// into one screen, as on the system it stands in for; mirroring that screen
// keeps z-order, clipping, saved bits under popups and screenshots exactly
// what the headless display has, and input coordinates are screen
// coordinates without translation.
#pragma once

#include <cstdint>
#include <vector>

#include "user/icon.h"
#include "gdi/surface.h"

namespace win::display::x11 {

// A cursor picture as X's two bitmaps (rows of whole bytes, least
// significant bit leftmost): `mask` says where the cursor shows, `source`
// where it is white (else black). The screen inverted shows black.
struct CursorBits {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> mask;
};
CursorBits CursorBitsOf(const icon::Picture& picture);

// Opens the window at the screen's size; false when there is no server or
// it cannot show 24-bit true colour.
bool Open(int width, int height);
void Close();
bool IsOpen();
// Shows a cursor in the window (null: none, as ShowCursor below 0).
void SetCursorShape(const icon::Picture* picture);
// Copies a rectangle of the screen to the window.
void Show(const gfx::Surface& screen, const gfx::Rect32& area);
// Handles waiting events: expose repaints from the screen, input goes to
// the input procedures. True when there was any.
bool Pump(const gfx::Surface& screen);
// Events wait, in Xlib's queue or on the connection: a wait on the socket
// alone would miss those Xlib read while it sent the picture.
bool Pending();
int Fd();

}  // namespace win::display::x11
