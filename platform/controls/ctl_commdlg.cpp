// The caller's hook and template of the common dialogs (see ctl_commdlg.h).
#include "controls/ctl_commdlg.h"

#include "controls/ctl_common.h"
#include "user/msgform.h"
#include "win/dialog.h"
#include "win/memory.h"
#include "win/resource.h"

namespace win::ctl {

UINT CallHook(LPOFNHOOKPROC hook, HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (!hook) return 0;
  user::Msg16 m = user::To16({msg, w, l});
  return hook(dlg, m.msg, m.w, m.l);
}

ShownTemplate TemplateFor(bool fromResource, bool fromHandle, HINSTANCE inst, LPCSTR name, HGLOBAL handle,
                          const void* standard) {
  ShownTemplate t;
  if (fromHandle) {
    t.data = handle ? GlobalLock(handle) : nullptr;
    t.block = t.data ? handle : 0;
    if (!t.data) t.error = CDERR_NOTEMPLATE;
    return t;
  }
  if (!fromResource) {
    t.data = standard;
    return t;
  }
  if (!inst) {
    t.error = CDERR_NOHINSTANCE;
    return t;
  }
  if (!name) {
    t.error = CDERR_NOTEMPLATE;
    return t;
  }
  HRSRC res = FindResource(inst, name, RT_DIALOG);
  if (!res) {
    t.error = CDERR_FINDRESFAILURE;
    return t;
  }
  t.block = LoadResource(inst, res);
  t.resource = true;
  t.data = t.block ? LockResource(t.block) : nullptr;
  if (!t.data) t.error = CDERR_LOADRESFAILURE;
  return t;
}

int ShowDialog(const ShownTemplate& t, HINSTANCE inst, HWND owner, w32::DLGPROC proc, LPARAM record) {
  if (!t.data) {
    SetCommDlgError(t.error);
    return -1;
  }
  int r = w32::DialogBoxIndirectParam(inst, t.data, owner, proc, record);
  if (t.block && t.resource) FreeResource(t.block);
  else if (t.block) GlobalUnlock(t.block);
  if (r == -1) SetCommDlgError(CDERR_DIALOGFAILURE);
  return r;
}

}  // namespace win::ctl
