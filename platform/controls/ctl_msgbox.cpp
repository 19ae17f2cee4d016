// The message box as a dialog on the screen: the text (wrapped to at most
// five eighths of the screen), the icon of its kind, the buttons of its kind
// centred below with the default one asked for, laid out in the system font
// and centred on the screen. Escape answers IDCANCEL only when the box has a
// Cancel button, and IDOK when its only button is OK; the owner (with MB_TASKMODAL and no owner: every window of
// the task) is disabled while the box is up.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "controls/ctl_common.h"
#include "controls/ctl_msgbox.h"
#include "controls/dlg_template.h"
#include "win/dc.h"
#include "win/dialog.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/task.h"
#include "win/window.h"
#include "win/text.h"

namespace win::ctl {
namespace {

struct Box {
  const char* text;
  UINT style;
  std::vector<int> buttons;
};

const char* Label(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    default: return "&No";
  }
}

LPCSTR IconOf(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

std::int16_t S(int v) { return static_cast<std::int16_t>(v); }

void Layout(HWND dlg, const Box& box) {
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, FontOr(0));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  RECT text{0, 0, S(screen.right * 5 / 8), 0};
  DrawText(dc, box.text, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  int bw = tm.tmAveCharWidth * 10;
  for (int id : box.buttons) {
    RECT r{0, 0, 0, 0};
    DrawText(dc, Label(id), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    bw = std::max<int>(bw, r.right + tm.tmAveCharWidth * 2);
  }
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  int margin = tm.tmAveCharWidth * 2, bh = tm.tmHeight * 7 / 4, gap = tm.tmAveCharWidth * 2;
  LPCSTR iconName = IconOf(box.style);
  int iconW = iconName ? 32 + margin : 0;
  int textH = std::max<int>(text.bottom, iconName ? 32 : 0);
  int nb = static_cast<int>(box.buttons.size());
  int buttonsW = nb * bw + (nb - 1) * gap;
  int cw = std::max(margin + iconW + text.right + margin, buttonsW + 2 * margin);
  int ch = margin + textH + margin + bh + margin;
  RECT frame{0, 0, S(cw), S(ch)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLong(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLong(dlg, GWL_EXSTYLE)));
  int ww = frame.right - frame.left, wh = frame.bottom - frame.top;
  SetWindowPos(dlg, 0, (screen.right - ww) / 2, (screen.bottom - wh) / 3, ww, wh, SWP_NOZORDER | SWP_NOACTIVATE);
  HINSTANCE inst = 0;
  if (iconName) {
    HWND icon = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, 32, 32, dlg, 0xFFFF, inst,
                             nullptr);
    SendMessage(icon, WM_USER + 0, LoadIcon(0, iconName), 0);  // STM_SETICON
  }
  int ty = margin + (textH - text.bottom) / 2;
  CreateWindow("STATIC", box.text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin + iconW, ty, text.right,
               text.bottom, dlg, 0xFFFF, inst, nullptr);
  std::size_t def = (box.style & MB_DEFMASK) >> 8;
  if (def >= box.buttons.size()) def = 0;
  int x = (cw - buttonsW) / 2, y = ch - margin - bh;
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    CreateWindow("BUTTON", Label(box.buttons[i]), style, x, y, bw, bh, dlg, static_cast<HMENU>(box.buttons[i]), inst,
                 nullptr);
    x += bw + gap;
  }
  SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(box.buttons[def]), 0);
  SetFocus(GetDlgItem(dlg, box.buttons[def]));
}

// The boxes up (a box's owner may show another).
std::map<HWND, const Box*>& Open() {
  static std::map<HWND, const Box*> open;
  return open;
}

LRESULT BoxProc(HWND dlg, w32::UINT msg, WPARAM32 w, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    const Box* box = reinterpret_cast<const Box*>(l);
    Open()[dlg] = box;
    Layout(dlg, *box);
    return FALSE;  // the focus is set
  }
  if (msg == WM_COMMAND && HIWORD(static_cast<DWORD>(w)) == BN_CLICKED) {
    auto it = Open().find(dlg);
    int id = LOWORD(static_cast<DWORD>(w));
    // A box of one OK button answers Escape and its close with OK.
    if (id == IDCANCEL && it != Open().end() && it->second->buttons == std::vector<int>{IDOK}) id = IDOK;
    if (it != Open().end() && std::find(it->second->buttons.begin(), it->second->buttons.end(), id) !=
                                  it->second->buttons.end())
      EndDialog(dlg, id);
    return TRUE;
  }
  if (msg == WM_NCDESTROY) Open().erase(dlg);
  return FALSE;
}

}  // namespace

int MessageBoxDialog(HWND owner, LPCSTR text, LPCSTR caption, UINT style, const std::vector<int>& buttons) {
  // The template: a captioned modal frame with no items (they are laid out
  // at WM_INITDIALOG in pixels).
  DWORD ds = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | ((style & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
  DialogTemplate t(ds, 0, 0, 0, 0, caption ? caption : "Error");
  Box box{text ? text : "", style, buttons};
  // Task-modal without an owner: every window of the task waits for the box.
  std::vector<HWND> held;
  if (!owner && (style & MB_TASKMODAL)) {
    EnumTaskWindows(
        GetCurrentTask(),
        [](HWND h, LPARAM l) -> BOOL {
          if (IsWindowEnabled(h)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&held));
    for (HWND h : held) EnableWindow(h, FALSE);
  }
  MessageBeep(style & MB_ICONMASK);
  int answer = w32::DialogBoxIndirectParam(0, t.Data(), owner, BoxProc, reinterpret_cast<LPARAM>(&box));
  for (HWND h : held)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  return answer;
}

}  // namespace win::ctl
