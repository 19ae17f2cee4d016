// Device contexts: the DC table, memory and display DCs, saved states,
// attributes and device capabilities (see win/dc.h and gdi_dc.h).
#include "win/dc.h"

#include <strings.h>

#include <utility>

#include "gdi/gdi_color.h"
#include "gdi/gdi_dc.h"
#include "gdi/gdi_objects.h"
#include "kernel/handles.h"
#include "win/gdiobj.h"
#include "win/mapping.h"

namespace win {
namespace gdi {
namespace {

// Keeps device contexts behind handles and serves the calls that make, save, restore, query and
// delete them. NewDC gives a DC its type, device procedures and handle; SelectDefaults then fills
// its state with stock objects. CreateDC and CreateIC serve the name DISPLAY themselves and offer
// other names to the openers gathered by RegisterDevice, in the order they were added. The objects
// a state names are held once for the current state and once for each saved one, so the holds must
// balance. Attribute setters other than the brush origin ones first ask gdi::Recorded and, if it
// takes the call, return a fixed answer without storing the value.
std::vector<OpenDevice>& Devices() {
  static std::vector<OpenDevice> d;
  return d;
}

// Takes or drops one hold on each of the five objects. A state that is copied without a hold would
// later release its objects once too often.
void HoldState(const DCState& s, bool hold) {
  for (HGDIOBJ h : {s.pen, s.brush, s.font, s.bitmap, s.palette}) {
    if (hold) {
      Hold(h);
    } else {
      Release(h);
    }
  }
}

}  // namespace

// The visible region is reset just for display DCs, though the surface is replaced for other types
// too. The draw region was cut to the old surface, hence drawDirty.
void FollowScreen(DC& dc) {
  gfx::Surface* screen = &gfx::Screen();
  dc.surface = screen;
  if (dc.type == DCType::display) dc.visible = gfx::Region({0, 0, screen->width, screen->height});
  dc.drawDirty = true;
}

namespace {

DC* NewScreenDC(DCType type) {
  DC* dc = NewDC(type, &RasterDevice());
  if (!dc) return nullptr;
  FollowScreen(*dc);
  SelectDefaults(*dc);
  return dc;
}

bool IsDisplay(LPCSTR name) { return name && strcasecmp(name, "DISPLAY") == 0; }

template <typename T>
T Swap(T& field, T value) {
  T old = field;
  field = value;
  return old;
}

}  // namespace

void RegisterDevice(OpenDevice open) { Devices().push_back(open); }

DC* NewDC(DCType type, const DeviceProcs* procs) {
  auto* dc = new DC;
  dc->type = type;
  dc->procs = procs;
  dc->handle = handles::Add(handles::Kind::dc, dc);
  // Without a handle no caller could reach or free the DC, so it is deleted here and the caller
  // just sees null.
  if (dc->handle == 0) {
    delete dc;
    return nullptr;
  }
  return dc;
}

// Attributes not set below take DCState's own defaults, while the saved states are left alone. For
// a memory DC the surface and visible region change together with the bitmap.
void SelectDefaults(DC& dc) {
  DCState fresh;
  fresh.pen = GetStockObject(BLACK_PEN);
  fresh.brush = GetStockObject(WHITE_BRUSH);
  fresh.font = GetStockObject(SYSTEM_FONT);
  fresh.palette = GetStockObject(DEFAULT_PALETTE);
  if (dc.type == DCType::memory) {
    Bitmap* old = BitmapOf(dc.s.bitmap);
    // Done before the bitmap is released below, and just when the mark names this DC, so a mark
    // set by another DC stays.
    if (old && old->selectedIn == dc.handle) old->selectedIn = 0;
    fresh.bitmap = StockBitmap();
    dc.surface = &BitmapOf(fresh.bitmap)->surface;
    dc.visible = gfx::Region({0, 0, dc.surface->width, dc.surface->height});
  }
  // An object already in its place stays held as it is (a DC released after
  // drawing mostly holds the stock objects again).
  const auto take = [](HGDIOBJ held, HGDIOBJ next) {
    if (held == next) return;
    Release(held);
    Hold(next);
  };
  take(dc.s.pen, fresh.pen);
  take(dc.s.brush, fresh.brush);
  take(dc.s.font, fresh.font);
  take(dc.s.bitmap, fresh.bitmap);
  take(dc.s.palette, fresh.palette);
  dc.s = std::move(fresh);
  dc.drawDirty = true;
}

void FreeDC(DC& dc) {
  HoldState(dc.s, false);
  for (const DCState& s : dc.saved) HoldState(s, false);
  if (Bitmap* b = BitmapOf(dc.s.bitmap); b && b->selectedIn == dc.handle) b->selectedIn = 0;
  handles::Remove(dc.handle);
  delete &dc;
}

// Intersects the visible region, the surface bounds and the clip, if there is one. The clip is
// kept relative to the DC's origin: with an origin of (10, 20), a clip starting at (0, 0) starts
// at (10, 20) on the surface.
void MakeDrawRegion(DC& dc) {
  gfx::Region r = dc.visible;
  if (dc.surface) r &= gfx::Region({0, 0, dc.surface->width, dc.surface->height});
  if (dc.s.hasClip) {
    gfx::Region clip = dc.s.clip;
    clip.Offset(dc.origin.x, dc.origin.y);
    r &= clip;
  }
  dc.draw = std::move(r);
  dc.drawDirty = false;
}

}  // namespace gdi

using gdi::DC;
using gdi::DCOf;

HDC CreateCompatibleDC(HDC other) {
  if (other && !DCOf(other)) return 0;
  DC* dc = gdi::NewDC(gdi::DCType::memory, &gdi::RasterDevice());
  if (!dc) return 0;
  gdi::SelectDefaults(*dc);
  return dc->handle;
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
  if (gdi::IsDisplay(driver) || (!driver && gdi::IsDisplay(device))) {
    DC* dc = gdi::NewScreenDC(gdi::DCType::display);
    return dc ? dc->handle : 0;
  }
  for (gdi::OpenDevice open : gdi::Devices()) {
    // The last argument tells an opener whether an information context is wanted: false here, true
    // in CreateIC.
    if (DC* dc = open(driver, device, output, initData, false)) return dc->handle;
  }
  return 0;
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) {
  if (gdi::IsDisplay(driver) || (!driver && gdi::IsDisplay(device))) {
    DC* dc = gdi::NewScreenDC(gdi::DCType::info);
    if (dc) dc->visible = gfx::Region();  // an information context draws nothing
    return dc ? dc->handle : 0;
  }
  for (gdi::OpenDevice open : gdi::Devices()) {
    if (DC* dc = open(driver, device, output, initData, true)) return dc->handle;
  }
  return 0;
}

BOOL DeleteDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  if (!dc || dc->type == gdi::DCType::window) return FALSE;
  // Runs while the DC, its handle and its objects are still whole; FreeDC then takes them away.
  if (dc->procs->destroy) dc->procs->destroy(*dc);
  gdi::FreeDC(*dc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  DC* dc = DCOf(hdc);
  if (!dc) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::saveDC, {})) return 1;
  dc->saved.push_back(dc->s);
  // The state now exists twice, so its objects need a second hold. The depth returned is the
  // 1-based number RestoreDC takes.
  gdi::HoldState(dc->s, true);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DC* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (gdi::Recorded(*dc, gdi::StateCall::restoreDC, {saved})) return TRUE;
  int depth = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest: at depth 3, -1 gives 3 and -2 gives 2. Zero
  // stays 0 or lower than the first state and fails the range check.
  int target = saved < 0 ? depth + saved + 1 : saved;
  if (target < 1 || target > depth) return FALSE;
  gdi::DCState state = dc->saved[static_cast<std::size_t>(target - 1)];
  // States above the target are dropped for good, so their holds go; the target's own hold is kept
  // for the move below. With depth 3 and target 2, state 3 is released and one entry remains.
  for (int i = depth; i > target; --i) gdi::HoldState(dc->saved[static_cast<std::size_t>(i - 1)], false);
  dc->saved.resize(static_cast<std::size_t>(target - 1));
  HBITMAP current = dc->s.bitmap;
  gdi::HoldState(dc->s, false);
  dc->s = std::move(state);  // the saved holds pass to the current state
  if (dc->type == gdi::DCType::memory && dc->s.bitmap != current) {
    if (gdi::Bitmap* b = gdi::BitmapOf(current); b && b->selectedIn == hdc) b->selectedIn = 0;
    gdi::Bitmap* b = gdi::BitmapOf(dc->s.bitmap);
    // The stock bitmap is shared by memory DCs, so it isn't marked as selected in one of them.
    if (dc->s.bitmap != gdi::StockBitmap()) b->selectedIn = hdc;
    dc->surface = &b->surface;
    dc->visible = gfx::Region({0, 0, b->surface.width, b->surface.height});
  }
  gdi::ClipChanged(*dc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DC* dc = DCOf(hdc);
  return dc && dc->procs->caps ? dc->procs->caps(*dc, index) : 0;
}

// --- attributes ---

#define KV_DC_OR(fail) \
  DC* dc = DCOf(hdc);  \
  if (!dc) return fail

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  KV_DC_OR(CLR_INVALID);
  if (gdi::Recorded(*dc, gdi::StateCall::setTextColor, {static_cast<std::int32_t>(color)})) return 0;
  return gdi::Swap(dc->s.textColor, color);
}
COLORREF GetTextColor(HDC hdc) {
  KV_DC_OR(CLR_INVALID);
  return dc->s.textColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  KV_DC_OR(CLR_INVALID);
  if (gdi::Recorded(*dc, gdi::StateCall::setBkColor, {static_cast<std::int32_t>(color)})) return 0;
  return gdi::Swap(dc->s.bkColor, color);
}
COLORREF GetBkColor(HDC hdc) {
  KV_DC_OR(CLR_INVALID);
  return dc->s.bkColor;
}
int SetBkMode(HDC hdc, int mode) {
  KV_DC_OR(0);
  // Checked before recording, so a bad mode is neither recorded nor stored.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::setBkMode, {mode})) return OPAQUE;
  return gdi::Swap(dc->s.bkMode, static_cast<std::int16_t>(mode));
}
int GetBkMode(HDC hdc) {
  KV_DC_OR(0);
  return dc->s.bkMode;
}
int SetROP2(HDC hdc, int mode) {
  KV_DC_OR(0);
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::setROP2, {mode})) return R2_COPYPEN;
  return gdi::Swap(dc->s.rop2, static_cast<std::int16_t>(mode));
}
int GetROP2(HDC hdc) {
  KV_DC_OR(0);
  return dc->s.rop2;
}
int SetPolyFillMode(HDC hdc, int mode) {
  KV_DC_OR(0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::setPolyFillMode, {mode})) return ALTERNATE;
  return gdi::Swap(dc->s.polyFillMode, static_cast<std::int16_t>(mode));
}
int GetPolyFillMode(HDC hdc) {
  KV_DC_OR(0);
  return dc->s.polyFillMode;
}
int SetStretchBltMode(HDC hdc, int mode) {
  KV_DC_OR(0);
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  if (gdi::Recorded(*dc, gdi::StateCall::setStretchBltMode, {mode})) return BLACKONWHITE;
  return gdi::Swap(dc->s.stretchMode, static_cast<std::int16_t>(mode));
}
int GetStretchBltMode(HDC hdc) {
  KV_DC_OR(0);
  return dc->s.stretchMode;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  KV_DC_OR(0);
  if (gdi::Recorded(*dc, gdi::StateCall::setTextAlign, {align})) return 0;
  return gdi::Swap(dc->s.textAlign, align);
}
UINT GetTextAlign(HDC hdc) {
  KV_DC_OR(0);
  return dc->s.textAlign;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
  // 0x8000 is 32768, beyond the signed 16-bit values the field holds, so a failure can't be taken
  // for a stored extra.
  KV_DC_OR(0x8000);
  if (gdi::Recorded(*dc, gdi::StateCall::setTextCharExtra, {extra})) return 0;
  return gdi::Swap(dc->s.charExtra, static_cast<std::int16_t>(extra));
}
int GetTextCharacterExtra(HDC hdc) {
  KV_DC_OR(0x8000);
  return dc->s.charExtra;
}
int SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
  KV_DC_OR(0);
  if (gdi::Recorded(*dc, gdi::StateCall::setTextJustification, {breakExtra, breakCount})) return 1;
  // With no breaks to spread it over, the extra is stored as 0.
  dc->s.breakExtra = static_cast<std::int16_t>(breakCount == 0 ? 0 : breakExtra);
  dc->s.breakCount = static_cast<std::int16_t>(breakCount);
  return 1;
}
DWORD SetMapperFlags(HDC hdc, DWORD flags) {
  KV_DC_OR(0xFFFFFFFF);
  if (gdi::Recorded(*dc, gdi::StateCall::setMapperFlags, {static_cast<std::int32_t>(flags)})) return 0;
  return gdi::Swap(dc->s.mapperFlags, flags);
}

// x goes to the low word and y to the high one, each cut to 16 bits: (-1, 2) gives 0x0002FFFF.
static DWORD Packed(gdi::Point32 p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

DWORD SetBrushOrg(HDC hdc, int x, int y) {
  KV_DC_OR(0);
  return Packed(gdi::Swap(dc->s.brushOrg, gdi::Point32{x, y}));
}
DWORD GetBrushOrg(HDC hdc) {
  KV_DC_OR(0);
  return Packed(dc->s.brushOrg);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
  KV_DC_OR(FALSE);
  gdi::Point32 old = gdi::Swap(dc->s.brushOrg, gdi::Point32{x, y});
  if (previous) *previous = {static_cast<std::int16_t>(old.x), static_cast<std::int16_t>(old.y)};
  return TRUE;
}
DWORD GetCurrentPosition(HDC hdc) {
  KV_DC_OR(0);
  return Packed(dc->s.pos);
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) {
  KV_DC_OR(FALSE);
  if (pos) *pos = {static_cast<std::int16_t>(dc->s.pos.x), static_cast<std::int16_t>(dc->s.pos.y)};
  return TRUE;
}
DWORD GetDCOrg(HDC hdc) {
  KV_DC_OR(0);
  return Packed(dc->origin);
}

#undef KV_DC_OR

}  // namespace win
