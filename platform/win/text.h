// Text on a DC: measuring and drawing strings in the selected font.
//
// Strings are code page 1252 bytes (850 for OEM fonts, the symbol set for
// symbol fonts), drawn aliased on the screen and bitmaps and as vector text
// on printers. Positions and sizes are logical units of the DC; the font is
// realised at its device size. The DC's text colour, background colour and
// mode, alignment (TA_*), character extra and justification apply as
// Windows applies them.
#pragma once

#include "win/font.h"
#include "win/types.h"

namespace win {

// ExtTextOut's options.
constexpr UINT ETO_GRAYED = 0x0001;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText's format.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;  // the high byte is the tab width in characters
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_INTERNAL = 0x1000;

// The metrics of the selected font, in logical units.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
// The selected font's face name, cut to `count` - 1 characters; the
// characters copied (the length of the name when `face` is null).
int GetTextFace(HDC dc, int count, LPSTR face);

// Width (low word) and height (high word) of a string: advances, character
// extra and justification included.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
// The Win32 form. It superseded GetTextExtentPoint where that one was
// inexact; the platform's measure is the same for both.
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size);
// Advances of the characters `first` to `last` (inclusive).
BOOL GetCharWidth(HDC dc, UINT first, UINT last, std::int16_t* widths);
// With tabs expanded: no stops = every 8 average characters, one = every
// that many units, more = at those positions.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tabs, const std::int16_t* stops);

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// `rect` (logical) is filled with the background colour (ETO_OPAQUE) and
// clips the text (ETO_CLIPPED); `dx` gives each character's advance.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const std::int16_t* dx);
// Not in Windows: the characters of `text` each drawn at its own x
// (`lefts`, logical), exactly as TextOut(dc, lefts[i], y, text + i, 1) in
// turn would draw them, the font realised once and neighbours whose ink
// stays in its own cell drawn as one run (an edit control's line).
BOOL TextCells(HDC dc, const int* lefts, int y, LPCSTR text, int count);
// Tab stops as GetTabbedTextExtent's, measured from `tabOrigin`; answers
// the extent drawn.
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tabs, const std::int16_t* stops,
                   int tabOrigin);
// Lines in a rectangle (count -1: up to the NUL); answers the text's
// height. DT_CALCRECT only measures, widening or lowering `rect`.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
// Not in Windows: DrawText (never DT_CALCRECT) answering in `placed` the
// rectangle its lines took where the format put them, as DT_CALCRECT
// would measure them (a button's focus frame goes around its text).
int DrawTextPlaced(HDC dc, LPCSTR text, int count, RECT* rect, UINT format, RECT* placed);

// Grayed text: the output (the procedure's, or the string `data` when it
// is null) drawn in a memory bitmap, then every other pixel of its ink
// painted with `brush` (0: the DC's text colour).
using GRAYSTRINGPROC = BOOL (*)(HDC dc, LPARAM data, int count);
BOOL GrayString(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int cx,
                int cy);

}  // namespace win
