// What the common dialogs share: the caller's hook, called first with each
// message in the 16-bit form, the caller's template in place of the
// standard one, and the Help button.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "win/commdlg.h"
#include "win/dialog.h"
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
// Shows the dialog of that template modally (`record` is its WM_INITDIALOG's
// lParam), then lets the template go: the dialog's answer, or -1 with the
// CDERR_ code set for CommDlgExtendedError.
int ShowDialog(const ShownTemplate& t, HINSTANCE inst, HWND owner, w32::DLGPROC proc, LPARAM record);

// What a common dialog's procedure does before its own work. At
// WM_INITDIALOG the record (lParam) is kept by its window, `init` fills the
// dialog, then the hook gets the message with the caller's structure. After
// that the record is found by its window (a hook may show another dialog)
// and let go at WM_NCDESTROY, the hook has each message first, and the Help
// button sends HELPMSGSTRING to the owner. Answers the record for a
// message left to the dialog (WM_COMMAND, owner drawing ...), else null
// with the procedure's answer in `*answer`. `Record` has `started` (set
// once the hook had WM_INITDIALOG), Hook() (the caller's hook once
// started, or null), Caller() (the caller's structure) and Owner().
template <typename Record>
Record* HookFirst(HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l, void (*init)(HWND, Record&), LRESULT* answer) {
  static std::vector<std::pair<HWND, Record*>> shown;
  *answer = FALSE;
  if (msg == WM_INITDIALOG) {
    auto* r = reinterpret_cast<Record*>(l);
    shown.push_back({dlg, r});
    init(dlg, *r);
    r->started = true;
    *answer = r->Hook() ? CallHook(r->Hook(), dlg, msg, w, r->Caller()) : TRUE;
    return nullptr;
  }
  auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& e) { return e.first == dlg; });
  if (at == shown.end()) return nullptr;
  Record* r = at->second;
  if (msg == WM_NCDESTROY) {
    shown.erase(at);
    return nullptr;
  }
  if (r->Hook() && CallHook(r->Hook(), dlg, msg, w, l)) {
    *answer = TRUE;
    return nullptr;
  }
  if (msg == WM_COMMAND && LOWORD(static_cast<DWORD>(w)) == kPshHelp) {
    SendMessage(r->Owner(), RegisterWindowMessage(HELPMSGSTRING), dlg, r->Caller());
    *answer = TRUE;
    return nullptr;
  }
  return r;
}

}  // namespace win::ctl
