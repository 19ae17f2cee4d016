// System metrics: the sizes of the screen and of the standard window parts.
//
// The values are those of the 16-bit system on its VGA driver (96 dots per
// inch), at the session's screen size ([Display] Size in session.ini):
//
// | index                          | value  | note                                  |
// |--------------------------------|--------|---------------------------------------|
// | SM_CXSCREEN / SM_CYSCREEN      | screen | gfx::Screen()                         |
// | SM_CXVSCROLL / SM_CYHSCROLL    | 17     | scroll bar width / height             |
// | SM_CYVSCROLL / SM_CXHSCROLL    | 17     | arrow box of a scroll bar             |
// | SM_CYVTHUMB / SM_CXHTHUMB      | 17     | thumb                                 |
// | SM_CYCAPTION                   | 20     | caption, its bottom border included   |
// | SM_CXBORDER / SM_CYBORDER      | 1      | thin border                           |
// | SM_CXDLGFRAME / SM_CYDLGFRAME  | 4      | dialog frame                          |
// | SM_CXFRAME / SM_CYFRAME        | 4      | thick frame: WIN.INI [windows] BorderWidth (3) + 1 |
// | SM_CXICON / SM_CYICON          | 32     | icons                                 |
// | SM_CXCURSOR / SM_CYCURSOR      | 32     | cursors                               |
// | SM_CYMENU                      | 18     | menu bar, one row less than drawn     |
// | SM_CXFULLSCREEN                | screen width                  | client of a maximised window |
// | SM_CYFULLSCREEN                | screen height - SM_CYCAPTION  |                          |
// | SM_CXSIZE / SM_CYSIZE          | 18     | caption buttons (system menu, min, max) |
// | SM_CXMIN / SM_CYMIN            | 100 / 27 | smallest window                     |
// | SM_CXMINTRACK / SM_CYMINTRACK  | 100 / 27 | smallest window sized by the mouse  |
// | SM_CXMAXTRACK / SM_CYMAXTRACK  | screen + 2 * SM_CXFRAME |                            |
// | SM_CXDOUBLECLK / SM_CYDOUBLECLK| 4      | WIN.INI [windows] DoubleClickWidth/Height |
// | SM_CXICONSPACING / SM_CYICONSPACING | 64 | WIN.INI [desktop] IconSpacing (width) |
// | SM_MOUSEPRESENT                | 1      |                                       |
// | SM_SWAPBUTTON                  | 0      | WIN.INI [windows] SwapMouseButtons    |
// | SM_MENUDROPALIGNMENT           | 0      | WIN.INI [windows] MenuDropAlignment   |
// | SM_CMOUSEBUTTONS               | 3      |                                       |
// | SM_DEBUG, SM_PENWINDOWS, SM_DBCSENABLED, SM_CYKANJIWINDOW | 0 |               |
//
// The WIN.INI settings are read when the session is first asked and again
// after `ReloadSystemMetrics` (the settings hooks of syscolor.h tell USER when
// to broadcast the change). Any other index answers 0, as the system does.
#pragma once

#include "win/types.h"

namespace win {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_PENWINDOWS = 41;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;

int GetSystemMetrics(int index);

// Reads the WIN.INI settings of the metrics again (after a change of WIN.INI).
void ReloadSystemMetrics();

}  // namespace win
