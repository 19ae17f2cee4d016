// Window DCs: DCs on the screen that USER makes for its windows (see window_dc.h).
#include "gdi/window_dc.h"

#include "gdi/gdi_dc.h"
#include "win/dc.h"

namespace win::gdi {

HDC CreateWindowDC(HWND owner, POINT origin, const gfx::Region& visible) {
  DC* dc = NewDC(DCType::window, &RasterDevice());
  if (!dc) return 0;
  dc->window = owner;
  dc->surface = &gfx::Screen();
  dc->origin = {origin.x, origin.y};
  dc->visible = visible;
  SelectDefaults(*dc);
  return dc->handle;
}

void SetWindowDCGeometry(HDC hdc, POINT origin, const gfx::Region& visible) {
  DC* dc = DCOf(hdc);
  if (!dc || dc->type != DCType::window) return;
  dc->origin = {origin.x, origin.y};
  dc->visible = visible;
  ClipChanged(*dc);
}

void ResetDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  if (!dc) return;
  if (!dc->saved.empty()) RestoreDC(hdc, 1);  // empties the saved states
  SelectDefaults(*dc);                         // and the clip region, mapping, modes
}

void RecycleWindowDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  if (!dc || dc->type != DCType::window) return;
  ResetDC(hdc);
  dc->window = 0;
  dc->visible = gfx::Region();  // a stray use of the released handle draws nothing
  ClipChanged(*dc);
}

void ReuseWindowDC(HDC hdc, HWND owner, POINT origin, const gfx::Region& visible) {
  DC* dc = DCOf(hdc);
  if (!dc || dc->type != DCType::window) return;
  dc->window = owner;
  dc->surface = &gfx::Screen();  // the screen may have been made anew meanwhile
  SetWindowDCGeometry(hdc, origin, visible);
}

void DeleteWindowDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  if (dc && dc->type == DCType::window) FreeDC(*dc);
}

HWND WindowOfDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  return dc ? dc->window : 0;
}

}  // namespace win::gdi
