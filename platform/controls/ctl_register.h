// The registration of each standard control class (one file each).
#pragma once

#include "win/message.h"

namespace win::ctl {

void RegisterButton();
void RegisterStatic();
void RegisterEdit();
void RegisterListBox();
void RegisterDialog();
void RegisterComboBox();
void RegisterScrollBar();
void RegisterMdiClient();

// The list box's procedure, for the combo box's list (class "ComboLBox").
LRESULT CallListBox(HWND hwnd, w32::UINT msg, WPARAM32 w, LPARAM l);

}  // namespace win::ctl
