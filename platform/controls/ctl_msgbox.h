// The message box shown as a dialog (ctl_msgbox.cpp), for MessageBox.
#pragma once

#include <vector>

#include "win/types.h"

namespace win::ctl {

// Shows the box and runs its modal loop; the button pressed.
int MessageBoxDialog(HWND owner, LPCSTR text, LPCSTR caption, UINT style, const std::vector<int>& buttons);

}  // namespace win::ctl
