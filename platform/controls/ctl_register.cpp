// Registers the platform's standard control classes when the library loads,
// so that every instance finds them by name.
#include "controls/ctl_register.h"

namespace win::ctl {
namespace {

const bool g_registered = [] {
  RegisterButton();
  RegisterStatic();
  RegisterEdit();
  RegisterListBox();
  RegisterDialog();
  RegisterComboBox();
  RegisterScrollBar();
  RegisterMdiClient();
  return true;
}();

}  // namespace
}  // namespace win::ctl
