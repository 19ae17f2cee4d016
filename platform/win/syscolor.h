// System colours, and the hooks that tell USER when system settings change.
//
// The colours start as the 16-bit system's default scheme, each replaced by
// WIN.INI [colors] when that names it ("R G B", three decimal numbers 0-255):
//
// | index                       | WIN.INI key        | default       |
// |-----------------------------|--------------------|---------------|
// |  0 COLOR_SCROLLBAR          | Scrollbar          | 192 192 192   |
// |  1 COLOR_BACKGROUND         | Background         | 192 192 192   |
// |  2 COLOR_ACTIVECAPTION      | ActiveTitle        |   0   0 128   |
// |  3 COLOR_INACTIVECAPTION    | InactiveTitle      | 255 255 255   |
// |  4 COLOR_MENU               | Menu               | 255 255 255   |
// |  5 COLOR_WINDOW             | Window             | 255 255 255   |
// |  6 COLOR_WINDOWFRAME        | WindowFrame        |   0   0   0   |
// |  7 COLOR_MENUTEXT           | MenuText           |   0   0   0   |
// |  8 COLOR_WINDOWTEXT         | WindowText         |   0   0   0   |
// |  9 COLOR_CAPTIONTEXT        | TitleText          | 255 255 255   |
// | 10 COLOR_ACTIVEBORDER       | ActiveBorder       | 192 192 192   |
// | 11 COLOR_INACTIVEBORDER     | InactiveBorder     | 192 192 192   |
// | 12 COLOR_APPWORKSPACE       | AppWorkspace       | 255 255 255   |
// | 13 COLOR_HIGHLIGHT          | Hilight            |   0   0 128   |
// | 14 COLOR_HIGHLIGHTTEXT      | HilightText        | 255 255 255   |
// | 15 COLOR_BTNFACE            | ButtonFace         | 192 192 192   |
// | 16 COLOR_BTNSHADOW          | ButtonShadow       | 128 128 128   |
// | 17 COLOR_GRAYTEXT           | GrayText           | 128 128 128   |
// | 18 COLOR_BTNTEXT            | ButtonText         |   0   0   0   |
// | 19 COLOR_INACTIVECAPTIONTEXT| InactiveTitleText  |   0   0   0   |
// | 20 COLOR_BTNHIGHLIGHT       | ButtonHilight      | 255 255 255   |
// | 21 COLOR_3DDKSHADOW         | ButtonDkShadow     |   0   0   0   |
// | 22 COLOR_3DLIGHT            | ButtonLight        | 192 192 192   |
// | 23 COLOR_INFOTEXT           | InfoText           |   0   0   0   |
// | 24 COLOR_INFOBK             | InfoWindow         | 255 255 225   |
//
// The last four came with the later system; the 16-bit runtime asks for the
// tooltip pair by name. WIN.INI is read when a session (each one opened) is
// first asked and again after `ReloadSysColors`. `SetSysColors` changes colours for the
// session's programs (not WIN.INI, as the system does) and calls the settings
// hooks with WM_SYSCOLORCHANGE, through which USER broadcasts the message to
// every top-level window.
#pragma once

#include "win/types.h"

namespace win {

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int kSysColorCount = 25;

constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_WININICHANGE = 0x001A;

// The colour of an index; 0 (black) for an index out of range.
COLORREF GetSysColor(int index);
// Sets `count` colours; indexes out of range are skipped. Calls the settings
// hooks with WM_SYSCOLORCHANGE once when any colour was set.
void SetSysColors(int count, const int* indexes, const COLORREF* colors);
// Reads WIN.INI [colors] again over the default scheme (the changes of
// SetSysColors are dropped).
void ReloadSysColors();

// Settings hooks: called when a system setting changed, with the message to
// broadcast (WM_SYSCOLORCHANGE; WM_WININICHANGE with the WIN.INI section, or
// null) . USER adds one at start-up to broadcast to the top-level windows.
using SettingsHook = void (*)(UINT message, LPCSTR section);
void AddSettingsHook(SettingsHook hook);
void RemoveSettingsHook(SettingsHook hook);
// Calls every hook (SetSysColors does; so does the platform when it changes a
// setting of its own, e.g. the keyboard layout).
void NotifySettingsChange(UINT message, LPCSTR section);

}  // namespace win
