// Mapping modes (see win/mapping.h).
#include "win/mapping.h"

#include <cstdlib>

#include "gdi/gdi_dc.h"
#include "win/dc.h"

namespace win {
namespace gdi {

std::int32_t MulDivScaled(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return 0;
  if (b == c) return a;
  std::int64_t n = static_cast<std::int64_t>(a) * b;
  bool negative = (n < 0) != (c < 0);
  std::int64_t q = (std::llabs(n) + std::llabs(c) / 2) / std::llabs(c);
  return static_cast<std::int32_t>(negative ? -q : q);
}

std::int32_t DeviceLengthX(const DC& dc, std::int32_t length) {
  return std::abs(MulDiv32(length, dc.s.viewportExt.x, dc.s.windowExt.x));
}
std::int32_t DeviceLengthY(const DC& dc, std::int32_t length) {
  return std::abs(MulDiv32(length, dc.s.viewportExt.y, dc.s.windowExt.y));
}

namespace {

bool Scalable(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Logical units per inch of the fixed modes.
int UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

void FixedExtents(DC& dc, int mode) {
  int dpiX = dc.procs->caps ? dc.procs->caps(dc, LOGPIXELSX) : 96;
  int dpiY = dc.procs->caps ? dc.procs->caps(dc, LOGPIXELSY) : 96;
  int units = UnitsPerInch(mode);
  dc.s.windowExt = {units, units};
  dc.s.viewportExt = {dpiX, -dpiY};
}

// MM_ISOTROPIC: the axis that would have the larger unit is shrunk.
void Isotropic(DCState& s) {
  if (s.mapMode != MM_ISOTROPIC || s.windowExt.x == 0 || s.windowExt.y == 0) return;
  std::int64_t ax = std::llabs(s.viewportExt.x) * std::llabs(s.windowExt.y);
  std::int64_t ay = std::llabs(s.viewportExt.y) * std::llabs(s.windowExt.x);
  if (ax == ay) return;
  if (ax < ay) {
    std::int32_t v = MulDiv32(std::abs(s.viewportExt.x), std::abs(s.windowExt.y), std::abs(s.windowExt.x));
    s.viewportExt.y = s.viewportExt.y < 0 ? -v : v;
  } else {
    std::int32_t v = MulDiv32(std::abs(s.viewportExt.y), std::abs(s.windowExt.x), std::abs(s.windowExt.y));
    s.viewportExt.x = s.viewportExt.x < 0 ? -v : v;
  }
}

DWORD Packed(Point32 p) { return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

enum class Field { windowOrg, windowExt, viewportOrg, viewportExt };

Point32& FieldOf(DCState& s, Field f) {
  switch (f) {
    case Field::windowOrg: return s.windowOrg;
    case Field::windowExt: return s.windowExt;
    case Field::viewportOrg: return s.viewportOrg;
    case Field::viewportExt: return s.viewportExt;
  }
  return s.windowOrg;
}

// Sets one pair of the mapping; answers false when refused. `old` is the previous value.
bool SetPair(HDC hdc, Field f, StateCall call, Point32 value, bool offset, Point32* old) {
  DC* dc = DCOf(hdc);
  if (!dc) return false;
  if (Recorded(*dc, call, {value.x, value.y})) {
    *old = {0, 0};
    return true;
  }
  Point32& p = FieldOf(dc->s, f);
  *old = p;
  bool ext = f == Field::windowExt || f == Field::viewportExt;
  if (ext && !Scalable(dc->s.mapMode)) return true;  // ignored, the old value answered
  if (ext && (value.x == 0 || value.y == 0)) return false;
  p = offset ? Point32{p.x + value.x, p.y + value.y} : value;
  if (ext) Isotropic(dc->s);
  return true;
}

bool ScalePair(HDC hdc, Field f, StateCall call, int xn, int xd, int yn, int yd, Point32* old) {
  DC* dc = DCOf(hdc);
  if (!dc || xd == 0 || yd == 0) return false;
  if (Recorded(*dc, call, {xn, xd, yn, yd})) return true;
  Point32& p = FieldOf(dc->s, f);
  *old = p;
  if (!Scalable(dc->s.mapMode)) return true;
  Point32 v{MulDiv32(p.x, xn, xd), MulDiv32(p.y, yn, yd)};
  if (v.x == 0 || v.y == 0) return false;
  p = v;
  Isotropic(dc->s);
  return true;
}

bool GetPair(HDC hdc, Field f, Point32* out) {
  DC* dc = DCOf(hdc);
  if (!dc) return false;
  *out = FieldOf(dc->s, f);
  return true;
}

DWORD Win16(bool ok, Point32 old) { return ok ? Packed(old) : 0; }

template <typename T>
BOOL Ex(bool ok, Point32 old, T* out) {
  if (ok && out) *out = {static_cast<std::int16_t>(old.x), static_cast<std::int16_t>(old.y)};
  return ok ? TRUE : FALSE;
}

}  // namespace
}  // namespace gdi

using gdi::Field;
using gdi::Point32;
using gdi::StateCall;

int SetMapMode(HDC hdc, int mode) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (gdi::Recorded(*dc, StateCall::setMapMode, {mode})) return MM_TEXT;
  int old = dc->s.mapMode;
  dc->s.mapMode = mode;
  if (mode == MM_TEXT) {
    dc->s.windowExt = {1, 1};
    dc->s.viewportExt = {1, 1};
  } else if (mode == MM_ISOTROPIC) {
    gdi::FixedExtents(*dc, MM_LOMETRIC);  // isotropic starts as the metric mode
  } else if (mode != MM_ANISOTROPIC) {
    gdi::FixedExtents(*dc, mode);
  }
  return old;
}

int GetMapMode(HDC hdc) {
  gdi::DC* dc = gdi::DCOf(hdc);
  return dc ? dc->s.mapMode : 0;
}

#define KV_SET(Name, field, call, offset)                                    \
  DWORD Name(HDC hdc, int x, int y) {                                        \
    Point32 old{};                                                           \
    return gdi::Win16(gdi::SetPair(hdc, field, call, {x, y}, offset, &old), old); \
  }
#define KV_GET(Name, field)             \
  DWORD Name(HDC hdc) {                 \
    Point32 v{};                        \
    return gdi::Win16(gdi::GetPair(hdc, field, &v), v); \
  }
#define KV_SET_EX(Name, field, call, offset, T)                              \
  BOOL Name(HDC hdc, int x, int y, T* previous) {                            \
    Point32 old{};                                                           \
    return gdi::Ex(gdi::SetPair(hdc, field, call, {x, y}, offset, &old), old, previous); \
  }
#define KV_GET_EX(Name, field, T)       \
  BOOL Name(HDC hdc, T* out) {          \
    Point32 v{};                        \
    return gdi::Ex(gdi::GetPair(hdc, field, &v), v, out); \
  }

KV_SET(SetWindowOrg, Field::windowOrg, StateCall::setWindowOrg, false)
KV_SET(OffsetWindowOrg, Field::windowOrg, StateCall::offsetWindowOrg, true)
KV_SET(SetWindowExt, Field::windowExt, StateCall::setWindowExt, false)
KV_SET(SetViewportOrg, Field::viewportOrg, StateCall::setViewportOrg, false)
KV_SET(OffsetViewportOrg, Field::viewportOrg, StateCall::offsetViewportOrg, true)
KV_SET(SetViewportExt, Field::viewportExt, StateCall::setViewportExt, false)
KV_GET(GetWindowOrg, Field::windowOrg)
KV_GET(GetWindowExt, Field::windowExt)
KV_GET(GetViewportOrg, Field::viewportOrg)
KV_GET(GetViewportExt, Field::viewportExt)
KV_SET_EX(SetWindowOrgEx, Field::windowOrg, StateCall::setWindowOrg, false, POINT)
KV_SET_EX(OffsetWindowOrgEx, Field::windowOrg, StateCall::offsetWindowOrg, true, POINT)
KV_SET_EX(SetWindowExtEx, Field::windowExt, StateCall::setWindowExt, false, SIZE)
KV_SET_EX(SetViewportOrgEx, Field::viewportOrg, StateCall::setViewportOrg, false, POINT)
KV_SET_EX(OffsetViewportOrgEx, Field::viewportOrg, StateCall::offsetViewportOrg, true, POINT)
KV_SET_EX(SetViewportExtEx, Field::viewportExt, StateCall::setViewportExt, false, SIZE)
KV_GET_EX(GetWindowOrgEx, Field::windowOrg, POINT)
KV_GET_EX(GetWindowExtEx, Field::windowExt, SIZE)
KV_GET_EX(GetViewportOrgEx, Field::viewportOrg, POINT)
KV_GET_EX(GetViewportExtEx, Field::viewportExt, SIZE)

#undef KV_SET
#undef KV_GET
#undef KV_SET_EX
#undef KV_GET_EX

DWORD ScaleWindowExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom) {
  Point32 old{};
  return gdi::Win16(gdi::ScalePair(hdc, Field::windowExt, StateCall::scaleWindowExt, xNum, xDenom, yNum, yDenom, &old),
                    old);
}

DWORD ScaleViewportExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom) {
  Point32 old{};
  return gdi::Win16(
      gdi::ScalePair(hdc, Field::viewportExt, StateCall::scaleViewportExt, xNum, xDenom, yNum, yDenom, &old), old);
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) {
    Point32 p = gdi::ToLogical(*dc, points[i].x, points[i].y);
    points[i] = {static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
  }
  return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  gdi::DC* dc = gdi::DCOf(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) {
    Point32 p = gdi::ToDevice(*dc, points[i].x, points[i].y);
    points[i] = {static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
  }
  return TRUE;
}

}  // namespace win
