// Device contexts: making and freeing them, their drawing attributes and
// what the device can do.
//
// A DC draws on a device through its table of device procedures: the screen
// (window DCs from USER, CreateDC("DISPLAY")), memory DCs on bitmaps, and the
// printers and metafiles. Its attributes (colours, modes, current position,
// selected objects, mapping, clip region) are saved and restored whole by
// SaveDC and RestoreDC. Coordinates and handles have the 16-bit widths.
#pragma once

#include "win/types.h"

namespace win {

// --- making and freeing ---
// A memory DC compatible with `dc` (0: the screen), holding a 1x1
// monochrome bitmap until another is selected.
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" (any case) gives a DC on the whole screen; printer names are
// the printers' (unknown names give 0).
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// An information context: answers questions, draws nothing.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// Frees a DC made by the calls above (window DCs go back through ReleaseDC).
BOOL DeleteDC(HDC dc);
// Pushes the DC's attributes; the new depth (1 first), 0 on failure.
int SaveDC(HDC dc);
// Pops to depth `saved` (positive) or `-saved` levels back (negative).
BOOL RestoreDC(HDC dc, int saved);

// --- what the device can do ---
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;    // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;     // pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;

constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;

constexpr int CP_RECTANGLE = 1;
constexpr int CP_REGION = 2;

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_GDI20_OUTPUT = 0x0010;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_BIGFONT = 0x0400;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_FLOODFILL = 0x1000;
constexpr int RC_STRETCHDIB = 0x2000;

int GetDeviceCaps(HDC dc, int index);

// --- attributes ---
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Each setter answers the previous value (0, or CLR_INVALID for a colour,
// when the DC or the value is refused).
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// Spreads `breakExtra` logical units over `breakCount` break characters of
// the next text outputs; 0, 0 clears it.
int SetTextJustification(HDC dc, int breakExtra, int breakCount);
// Bit 0 asks the font mapper for fonts whose aspect matches the device.
DWORD SetMapperFlags(HDC dc, DWORD flags);
// Brush origin in device units (LOWORD x, HIWORD y of the previous one).
DWORD SetBrushOrg(HDC dc, int x, int y);
DWORD GetBrushOrg(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
// Current position in logical units.
DWORD GetCurrentPosition(HDC dc);
BOOL GetCurrentPositionEx(HDC dc, POINT* pos);
// The DC's device origin on the screen (window DCs), else (0, 0).
DWORD GetDCOrg(HDC dc);

}  // namespace win
