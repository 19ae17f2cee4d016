// The registration of each standard control class (one file each).
#pragma once

namespace win::ctl {

void RegisterButton();
void RegisterStatic();
void RegisterEdit();
void RegisterListBox();
void RegisterDialog();

}  // namespace win::ctl
