// WinExec: starting another program of the session.
#pragma once

#include "win/types.h"

namespace win {

// Runs the program named by the first word of `cmdLine` (a DOS path; the
// Linux program may drop ".EXE"; a bare name is looked for in the caller's
// program folder, then in the Windows folder) as a new process of the
// session, the rest of the line as its command tail and words. Answers 33
// when it started, 2 when there is no such program, 8 when no process could
// be made, as Windows' codes below 32 say.
UINT WinExec(LPCSTR cmdLine, UINT show);

}  // namespace win
