// The non-client area of a window: its layout from the styles (frame,
// caption with the system-menu box and the minimise and maximise buttons,
// menu bar, scroll bars), the hit-testing of WM_NCHITTEST, and its drawing.
//
// Rectangles are in window coordinates (the window's top-left corner at 0,0).
#pragma once

#include "user/wnd.h"

namespace win::user {

struct NcLayout {
  int frame = 0;          // width of the outer frame, every side
  bool thick = false;     // a sizing frame
  RECT caption{};         // empty when no caption
  RECT sysBox{};          // the system-menu box, in the caption
  RECT minBox{};
  RECT maxBox{};
  RECT menuBar{};         // empty when no menu
  RECT vScroll{};
  RECT hScroll{};
  RECT grow{};            // the corner between two scroll bars
  RECT client{};
};
NcLayout Layout(const Wnd* w, int width, int height);
// AdjustWindowRectEx's frame, without scroll bars.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// WM_NCHITTEST of DefWindowProc at a screen point.
int HitTest(const Wnd* w, POINT screen);
// Draws the frame, caption and bars (WM_NCPAINT of DefWindowProc) with
// the active or inactive colours.
void DrawNonClient(Wnd* w, bool active);
// The pictures a maximised MDI document puts in its frame's menu bar, as its
// caption draws them: its system-menu box (the short bar), or the restore
// button. Made once, kept.
HBITMAP MdiBarBitmap(bool restore);
// Draws a minimised window's class icon into a DC of it; false when the
// class has none (the window paints itself).
bool DrawIconOf(Wnd* w, HDC dc);

}  // namespace win::user
