// The object information function (InfoObjet): one routine serving 42
// numbered sub-functions on the running window-function call: names of
// objects and windows and their members, type and kind codes, the events
// an object has code for and the one running, the object under the mouse,
// handles, table options, screen captures and bitmap comparison, the
// running modules and top-level windows, and a few runtime settings.
//
// Arguments: an optional object or window name (a first argument of text
// type; "F:NAME" a window), the sub-function's number, its own arguments.
// A name that designates nothing is message 2085 and status 32.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct FEN_Objet;

// The running call's sub-function: the call status.
std::int16_t nFEN_InfoObjet();
// A group's member under a screen point (the group itself when none is),
// the object itself for any other; null for a hidden object.
FEN_Objet* pstFEN_ObjetSousPoint(FEN_Objet* object, win::POINT screen);
// The runtime's key number of a three-letter key name with the Alt (1)
// and Ctrl (2) modifiers, -1 unknown.
std::int16_t nFEN_CodeTouche(const char* name, std::uint16_t modifiers);
// The runtime's key number of a shortcut's key text (upper case, no
// blanks: a character, "+", "-" or a key name) with the Alt (1) and Ctrl
// (2) modifiers, -1 when it has none.
std::int16_t nFEN_CodeRaccourci(const char* key, std::uint16_t modifiers);
// 1 when a running task has that instance.
std::int16_t bFEN_TacheExiste(win::HINSTANCE instance);
// The client's start: no cursor, no capture.
void vFEN_InitInfo();
// The client's end: the bitmaps the screen captures made are deleted.
void vFEN_LibereCaptures();

}  // namespace kv
