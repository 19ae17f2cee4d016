// Window DCs as USER's painting makes them (dcache.cpp).
#pragma once

#include "gdi/region.h"
#include "user/wnd.h"

namespace win::user {

// What of a window shows on the screen (screen coordinates): all of it or
// its client area.
gfx::Region VisibleRegion(const Wnd* w, bool client);
// A DC on a window's client area (or, `whole`, the whole window; null `w`:
// the screen), drawing only inside its visible region and, when given,
// inside `within` (screen coordinates). ReleaseDC gives it back.
HDC WindowDC(Wnd* w, bool whole, const gfx::Region* within);
void ReleaseClassDC(Class* c);

}  // namespace win::user
