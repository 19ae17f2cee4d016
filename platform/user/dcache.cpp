// Window DCs: GetDC, GetWindowDC, ReleaseDC and the DCs of BeginPaint, on
// GDI's window DCs (window_dc.h), with what of each window is visible.
//
// A window's visible region (screen coordinates) is its rectangle (or its
// client rectangle) held inside every ancestor's client area, less the
// visible siblings above it and above each ancestor (always for top-level
// windows, with WS_CLIPSIBLINGS for children), less its visible children
// when it has WS_CLIPCHILDREN. A common DC is given by each GetDC and taken
// back by ReleaseDC, which puts it back to its defaults and keeps up to five
// for the next GetDC, as Windows' DC cache does; CS_OWNDC windows keep one
// DC, CS_CLASSDC classes share one; a CS_PARENTDC child draws with its
// parent's clipping. GetDC(0) draws on the whole screen.
//
// The regions last worked out are kept, each with the layout generation it
// was made in: any change to what windows show (LayoutChanged) makes them all
// stale at once, so a window painting again and again (a button pressed and
// released) does not walk its ancestors and siblings each time.
#include <array>
#include <cstdint>
#include <vector>

#include "user/dcache.h"
#include "gdi/gdi_objects.h"
#include "gdi/window_dc.h"
#include "win/paint.h"

namespace win::user {
namespace {

using gfx::Region;

struct Common {
  HDC dc;
  HWND hwnd;
};

std::vector<Common>& Commons() {
  static std::vector<Common> c;
  return c;
}

// Released common DCs, already back to their defaults, given out again
// before a new one is made: a button painting each press and release would
// otherwise build and free a DC record and its handle every time.
constexpr std::size_t kCachedDCs = 5;

std::vector<HDC>& FreeDCs() {
  static std::vector<HDC> f;
  return f;
}

Region R(const RECT& r) { return Region(gfx::ToRect32(r)); }

std::uint32_t g_layout = 1;  // 0 marks an empty slot

struct Kept {
  std::uint32_t layout = 0;
  HWND hwnd = 0;
  bool client = false;
  Region vis;
};

std::array<Kept, 8>& KeptRegions() {
  static std::array<Kept, 8> k;
  return k;
}

std::size_t g_nextKept = 0;

Region Compute(const Wnd* w, bool client) {
  if (!Drawn(w)) return {};
  Wnd* desk = Desktop();
  Region vis = R(client ? ScreenClient(w) : ScreenRect(w));
  for (const Wnd* cur = w; cur != desk;) {
    Wnd* p = W(cur->parent);
    if (!p) break;
    if (p != desk) vis &= R(ScreenClient(p));
    if (IsTopLevel(cur) || (cur->style & WS_CLIPSIBLINGS)) {
      for (HWND s : p->children) {
        if (s == cur->hwnd) break;
        if (W(s)->style & WS_VISIBLE) vis -= R(ScreenRect(W(s)));
      }
    }
    cur = p;
  }
  // A child shows only inside the client area: its frame's place hides
  // none of the parent's own frame or bars.
  if ((w->style & WS_CLIPCHILDREN) && !(w->style & WS_MINIMIZE))
    for (HWND c : w->children)
      if (W(c)->style & WS_VISIBLE) vis -= Region::Combine(R(ScreenRect(W(c))), R(ScreenClient(w)), Region::Op::And);
  return vis;
}

}  // namespace

void LayoutChanged() {
  if (++g_layout == 0) {  // wrapped: no slot may pass for current
    for (Kept& k : KeptRegions()) k.layout = 0;
    g_layout = 1;
  }
}

Region VisibleRegion(const Wnd* w, bool client) {
  auto& kept = KeptRegions();
  for (const Kept& k : kept)
    if (k.layout == g_layout && k.hwnd == w->hwnd && k.client == client) return k.vis;
  Kept& slot = kept[g_nextKept];
  g_nextKept = (g_nextKept + 1) % kept.size();
  slot.vis = Compute(w, client);
  slot.layout = g_layout;
  slot.hwnd = w->hwnd;
  slot.client = client;
  return slot.vis;
}

HDC WindowDC(Wnd* w, bool whole, const Region* within) {
  bool desktopScreen = w == nullptr;
  if (desktopScreen) w = Desktop();
  const Wnd* clipper = w;
  UINT cs = w->cls ? w->cls->style : 0;
  if (!whole && (cs & CS_PARENTDC) && (w->style & WS_CHILD) && W(w->parent)) clipper = W(w->parent);
  Region vis = desktopScreen ? R(w->rc) : VisibleRegion(clipper, !whole);
  if (within) vis &= *within;
  POINT origin = whole ? WindowOrigin(w) : ClientOrigin(w);
  if (!whole && !desktopScreen && (cs & (CS_OWNDC | CS_CLASSDC))) {
    HDC& kept = (cs & CS_OWNDC) ? w->ownDC : w->cls->classDC;
    if (!kept) {
      kept = gdi::CreateWindowDC(w->hwnd, origin, vis);
    } else {
      gdi::SetWindowDCGeometry(kept, origin, vis);
    }
    return kept;
  }
  HWND owner = desktopScreen ? HWND{0} : w->hwnd;
  HDC dc;
  if (auto& free = FreeDCs(); !free.empty()) {
    dc = free.back();
    free.pop_back();
    gdi::ReuseWindowDC(dc, owner, origin, vis);
  } else {
    dc = gdi::CreateWindowDC(owner, origin, vis);
  }
  if (dc) Commons().push_back({dc, desktopScreen ? HWND{0} : w->hwnd});
  return dc;
}

void ReleaseWindowDCs(Wnd* w) {
  std::erase_if(Commons(), [w](const Common& c) {
    if (c.hwnd != w->hwnd) return false;
    gdi::DeleteWindowDC(c.dc);
    return true;
  });
  if (w->ownDC) gdi::DeleteWindowDC(w->ownDC);
  w->ownDC = 0;
}

void ReleaseClassDC(Class* c) {
  if (c->classDC) gdi::DeleteWindowDC(c->classDC);
  c->classDC = 0;
}

}  // namespace win::user

namespace win {
using namespace user;

HDC GetDC(HWND hwnd) {
  if (!hwnd) return WindowDC(nullptr, false, nullptr);
  Wnd* w = W(hwnd);
  return w ? WindowDC(w, false, nullptr) : 0;
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return WindowDC(nullptr, true, nullptr);
  Wnd* w = W(hwnd);
  return w ? WindowDC(w, true, nullptr) : 0;
}

int ReleaseDC(HWND, HDC dc) {
  auto& list = Commons();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->dc == dc) {
      list.erase(it);
      if (auto& free = FreeDCs(); free.size() < kCachedDCs) {
        gdi::RecycleWindowDC(dc);
        free.push_back(dc);
      } else {
        gdi::DeleteWindowDC(dc);
      }
      return 1;
    }
  // An own or class DC stays with its window; ReleaseDC answers as for any.
  return gdi::WindowOfDC(dc) ? 1 : 0;
}

void InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  gfx::Region* r = gdi::RegionOf(region);
  if (!r) {
    InvalidateRect(hwnd, nullptr, erase);
    return;
  }
  RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

void ValidateRgn(HWND hwnd, HRGN region) {
  if (!gdi::RegionOf(region)) {
    ValidateRect(hwnd, nullptr);
    return;
  }
  RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Wnd* w = W(hwnd);
  gfx::Region* out = gdi::RegionOf(region);
  if (!w || !out) return 0;  // ERROR
  RECT dummy;
  GetUpdateRect(hwnd, &dummy, erase);
  if (!(w = W(hwnd))) return 0;
  *out = w->update;
  return out->Complexity();
}

}  // namespace win
