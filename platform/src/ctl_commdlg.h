// What the common dialogs share: the caller's hook, called first with each
// message in the 16-bit form, and the caller's template in place of the
// standard one.
#pragma once

#include "win/commdlg.h"
#include "win/message.h"
#include "win/types.h"

namespace win::ctl {

// The hook's answer to a dialog message (Win32 form), 0 without a hook.
UINT CallHook(LPOFNHOOKPROC hook, HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l);

// The template a common dialog shows: the caller's (a resource named `name`
// of `inst` when `fromResource`, the block `handle` when `fromHandle`), else
// `standard`. Without data, `error` holds the CDERR_ code.
struct ShownTemplate {
  const void* data = nullptr;
  HGLOBAL block = 0;  // locked for the dialog's time
  bool resource = false;
  DWORD error = 0;
};
ShownTemplate TemplateFor(bool fromResource, bool fromHandle, HINSTANCE inst, LPCSTR name, HGLOBAL handle,
                          const void* standard);
void Release(const ShownTemplate& t);

}  // namespace win::ctl
