// TranslateAccelerator: a key message matching an entry of an accelerator
// table becomes the entry's WM_COMMAND (notification 1) to the window.
//
// A virtual-key entry (FVIRTKEY) matches WM_KEYDOWN or WM_SYSKEYDOWN of its
// key with exactly its Shift, Ctrl and Alt; a character entry matches
// WM_CHAR (WM_SYSCHAR with FALT) of its character. A command of the
// window's menu bar is told first with WM_INITMENU; a greyed or disabled one
// sends nothing, but the key is still taken.
#include "user/queue.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/resource.h"

namespace win {
namespace {

bool Matches(const ACCEL& a, w32::UINT msg, WPARAM32 key) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  if (a.fVirt & FVIRTKEY) {
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN) return false;
    return a.key == key && shift == ((a.fVirt & FSHIFT) != 0) && ctrl == ((a.fVirt & FCONTROL) != 0) &&
           alt == ((a.fVirt & FALT) != 0);
  }
  if (msg == WM_CHAR) return a.key == key && !(a.fVirt & FALT);
  if (msg == WM_SYSCHAR) return a.key == key && (a.fVirt & FALT);
  return false;
}

BOOL Translate(HWND hwnd, HACCEL table, w32::UINT msg, WPARAM32 key) {
  if (!user::W(hwnd)) return 0;
  int n = CopyAcceleratorTable(table, nullptr, 0);
  if (n <= 0) return 0;
  std::vector<ACCEL> entries(static_cast<std::size_t>(n));
  CopyAcceleratorTable(table, entries.data(), n);
  for (const ACCEL& a : entries) {
    if (!Matches(a, msg, key)) continue;
    HMENU menu = GetMenu(hwnd);
    if (menu) {
      int state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
      if (state != -1) {
        user::Send32(hwnd, WM_INITMENU, menu, 0);
        state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
        if (state & (MF_GRAYED | MF_DISABLED)) return 1;
      }
    }
    user::Send32(hwnd, WM_COMMAND, MAKELONG(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
  if (!msg) return 0;
  return Translate(hwnd, table, msg->message, msg->wParam);
}

int w32::TranslateAccelerator(HWND hwnd, HACCEL table, const w32::MSG* msg) {
  if (!msg) return 0;
  return ::win::Translate(hwnd, table, msg->message, msg->wParam);
}

}  // namespace win
