// Painting (USER): update regions, WM_PAINT, BeginPaint and EndPaint.
//
// Each window has an update region (client coordinates): what must be
// drawn again. Invalidating adds to it, validating takes from it; a window
// of the task with a non-empty update region makes a WM_PAINT when its
// queue holds nothing else. BeginPaint sends WM_NCPAINT when the frame is
// owed one and WM_ERASEBKGND when the region was invalidated with erasing,
// then empties the region; the DC it gives draws only inside what was invalid.
// A hidden window has no update region.
#pragma once

#include "win/types.h"

namespace win {

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;     // TRUE: the background is still to be erased (WM_ERASEBKGND answered 0)
  RECT rcPaint;    // the bounds of what is to be painted, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// rect null: the whole client area.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
// The bounds of the update region; FALSE when it is empty. `erase`: sends
// the WM_ERASEBKGND owed first.
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
// The region's form: a region handle of GDI, in client coordinates.
void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
void ValidateRgn(HWND hwnd, HRGN region);
// Copies the update region into `region`; its complexity (NULLREGION ...), 0 on error.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT now to the window and its children whose update region is not empty.
void UpdateWindow(HWND hwnd);

// DCs on a window: its client area (GetDC) or all of it (GetWindowDC),
// drawing only on what of it is visible; hwnd 0: the whole screen. A DC of
// a CS_OWNDC window (or CS_CLASSDC class) is the window's (class's) own and
// keeps its state; any other goes back with ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Invalidates or validates a rectangle (null: the whole client area) of a
// window and, with RDW_ALLCHILDREN, of its children, then erases or paints
// now as the flags ask.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

}  // namespace win
