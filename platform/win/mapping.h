// Mapping modes: how a DC turns logical coordinates into device pixels.
//
// device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg,
// rounded to the nearest pixel. MM_TEXT is one pixel per unit; the metric
// and English modes fix the extents from the device's logical inch with y
// growing upwards; MM_ISOTROPIC keeps units square by shrinking the viewport
// extent on the axis that would be larger; MM_ANISOTROPIC takes both extents
// as given. The Win16 forms answer the previous pair packed in a DWORD (x in
// the low word), the Ex forms write it to a POINT or SIZE.
#pragma once

#include "win/types.h"

namespace win {

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

int SetMapMode(HDC dc, int mode);  // the previous mode, 0 when refused
int GetMapMode(HDC dc);

DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD OffsetWindowOrg(HDC dc, int dx, int dy);
DWORD SetWindowExt(HDC dc, int x, int y);  // ignored outside the scalable modes
DWORD GetWindowExt(HDC dc);
DWORD ScaleWindowExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD GetViewportOrg(HDC dc);
DWORD OffsetViewportOrg(HDC dc, int dx, int dy);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetViewportExt(HDC dc);
DWORD ScaleViewportExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom);

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* org);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC dc, SIZE* ext);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* org);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC dc, SIZE* ext);

BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

}  // namespace win
