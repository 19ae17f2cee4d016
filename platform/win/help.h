// WinHelp: help files shown by a viewer of the session.
//
// With session.ini [Help] Viewer= naming a program (and words of its own,
// separated by blanks), each call starts it without a shell:
//
//   program [words] -- FILE COMMAND [DATA]
//
// FILE is the help file's Linux path (the name as given when it names no
// file of the drives, empty when none is given), COMMAND the command's word
// below and DATA its data: a context number, a keyword or macro text, for
// HELP_MULTIKEY the key-table letter, a colon and the phrase, for
// HELP_SETWINPOS x, y, dx, dy and wMax separated by blanks. The
// "--" keeps a keyword that begins with '-' from being read as an option.
// HELP_QUIT starts nothing: it ends the viewers this process started.
//
// Without a viewer, each call is an event of the session journal
// (win/journal.h) of source "WinHelp": "FILE<TAB>COMMAND<TAB>DATA", the file
// as given.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace win {

constexpr UINT HELP_CONTEXT = 0x0001;      // "context", data: the context number
constexpr UINT HELP_QUIT = 0x0002;         // "quit"
constexpr UINT HELP_INDEX = 0x0003;        // "index"
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;   // "helponhelp"
constexpr UINT HELP_SETINDEX = 0x0005;     // "setindex", data: the context number
constexpr UINT HELP_SETCONTENTS = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008; // "contextpopup", data: the context number
constexpr UINT HELP_FORCEFILE = 0x0009;    // "forcefile"
constexpr UINT HELP_KEY = 0x0101;          // "key", data: the keyword (LPCSTR)
constexpr UINT HELP_COMMAND = 0x0102;      // "command", data: the macro (LPCSTR)
constexpr UINT HELP_PARTIALKEY = 0x0105;   // "partialkey", data: the keyword (LPCSTR)
constexpr UINT HELP_MULTIKEY = 0x0201;     // "multikey", data: a MULTIKEYHELP*
constexpr UINT HELP_SETWINPOS = 0x0203;    // "setwinpos", data: a HELPWININFO*

struct MULTIKEYHELP {
  UINT mkSize;
  BYTE mkKeylist;
  char szKeyphrase[1];  // NUL-ended, as long as mkSize allows
};

struct HELPWININFO {
  std::int16_t wStructSize;
  std::int16_t x, y, dx, dy;  // in units of 1/1024 of the screen
  std::int16_t wMax;          // SW_ value
  char rgchMember[2];
};

// `data` is the command's number, or a native pointer to its text or
// structure. TRUE when the viewer started or the event was written; FALSE
// for a command this system does not know, or a viewer that could not
// start.
BOOL WinHelp(HWND owner, LPCSTR file, UINT command, std::uintptr_t data);

}  // namespace win
