// Device contexts on the screen for windows: what USER asks of GDI.
//
// USER's GetDC, GetWindowDC, BeginPaint and class or own DCs are GDI device
// contexts on the screen surface whose device origin is a window's client or
// window corner and whose drawing is held to a region of the screen: what of
// the window is visible (children and siblings clipped out as the styles
// say) and, for BeginPaint, the update region. USER computes both in screen
// coordinates and tells GDI again when the window moves or the windows above
// it change; the program's own clipping (SelectClipRgn ...) is kept apart
// and combined with it, as Windows keeps its system and clip regions apart.
#pragma once

#include "gdi/region.h"
#include "win/types.h"

namespace win::gdi {

// A new DC on the screen for `owner`: device point (0,0) is `origin` on the
// screen; nothing is drawn outside `visible` (screen coordinates). 0 when
// GDI is out of handles.
HDC CreateWindowDC(HWND owner, POINT origin, const gfx::Region& visible);
// Moves an existing window DC (own and class DCs follow their window).
void SetWindowDCGeometry(HDC dc, POINT origin, const gfx::Region& visible);
// Puts a DC back to its defaults (pens, brushes, font, modes, mapping, clip),
// as a released common DC or a class DC given anew is.
void ResetDC(HDC dc);
// Puts a released common DC back to its defaults and to no window, kept for
// ReuseWindowDC; it draws nothing meanwhile.
void RecycleWindowDC(HDC dc);
// Gives a recycled DC to `owner`, as CreateWindowDC would make it.
void ReuseWindowDC(HDC dc, HWND owner, POINT origin, const gfx::Region& visible);
// Frees a window DC made above.
void DeleteWindowDC(HDC dc);
// The window a DC was made for, 0 for other DCs.
HWND WindowOfDC(HDC dc);
// USER's procedure told when realizing a palette changed the system palette,
// with the window of the DC realized in (0 for another DC).
void SetPaletteChangedHook(void (*hook)(HWND changer));

}  // namespace win::gdi
