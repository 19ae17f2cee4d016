// Services shared by the platform's own modules.
#pragma once

#include <string>

#include "win/types.h"

namespace win {

// The program's module name (file name without extension, upper case).
std::string ProgramModuleName();
// Resets the current task's drive (C:), folders and last error.
void ResetTaskDos();
// The task whose instance handle is given; 0 when none.
HTASK TaskOfInstance(HINSTANCE h);

}  // namespace win
