// What the standard controls share: registration, the state each control
// keeps behind its handle, notifications to the parent, WM_CTLCOLOR with
// its default answer, the control's font and a few drawing helpers.
#pragma once

#include <memory>
#include <unordered_map>

#include "user/msgform.h"
#include "win/controls.h"
#include "win/font.h"
#include "win/resource.h"
#include "win/window.h"

namespace win::ctl {

// Registers a control class of the platform in the Win32 form, known to the
// translation as `kind` (its WM_USER+n messages of 16-bit callers), with a
// built-in cursor (IDC_*) as its class cursor.
void RegisterControl(const char* name, w32::WNDPROC proc, user::ControlKind kind, UINT style = 0,
                     LPCSTR cursor = IDC_ARROW);

// The state of each window of one control class, made at WM_NCCREATE and
// dropped at WM_NCDESTROY.
template <typename State>
class Instances {
 public:
  State* Make(HWND hwnd) { return (map_[hwnd] = std::make_unique<State>()).get(); }
  State* Get(HWND hwnd) {
    auto it = map_.find(hwnd);
    return it == map_.end() ? nullptr : it->second.get();
  }
  void Drop(HWND hwnd) { map_.erase(hwnd); }

 private:
  std::unordered_map<HWND, std::unique_ptr<State>> map_;
};

DWORD Style(HWND hwnd);
// Where a control's notifications and questions go: its parent, unless set
// (a combo box's dropped list, a popup, answers to its combo). 0 drops it.
HWND NotifyTarget(HWND hwnd);
void SetNotifyTarget(HWND hwnd, HWND target);
WORD Id(HWND hwnd);
// WM_COMMAND to the parent: the control's id, the notification code and the control.
void Notify(HWND hwnd, UINT code);
// Asks the parent for the colours and brush of a control (WM_CTLCOLORxxx).
// A parent that leaves it to the default gets the window text on the window
// colour, as DefWindowProc gives them.
HBRUSH CtlColor(HWND hwnd, HDC dc, UINT kind);
// A solid brush of a system colour (the platform keeps it).
HBRUSH SysBrush(int colorIndex);
// The font set by WM_SETFONT: 0 is the system font.
HFONT FontOr(HFONT font);
// The metrics of such a font as the DC of `hwnd` (0: the screen) gives them.
TEXTMETRIC FontMetrics(HWND hwnd, HFONT font);
// The raised three-dimensional edge of a button face: light on top and
// left, shadow on the bottom and right, `depth` pixels.
void Edge3D(HDC dc, const RECT& r, bool sunken, int depth);
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color);
// The common dialogs' error that CommDlgExtendedError answers.
void SetCommDlgError(DWORD error);

}  // namespace win::ctl
