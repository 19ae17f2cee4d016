// The demonstration's window step: the platform's window system on its
// headless screen, driven by injected input, its picture saved.
#include "windows.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "win/codepage.h"
#include "win/controls.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/session.h"
#include "win/sysmetrics.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;

namespace {

constexpr int kButton = 1;
int g_clicks = 0;

LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // 16-bit form: the control's id in wParam, its notification in HIWORD(lParam).
  if (msg == WM_COMMAND && w == kButton && HIWORD(static_cast<DWORD>(l)) == BN_CLICKED) ++g_clicks;
  return DefWindowProc(hwnd, msg, w, l);
}

void Pump() {
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD); ++guard) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

void ClickOn(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  POINT p{static_cast<std::int16_t>(r.right / 2), static_cast<std::int16_t>(r.bottom / 2)};
  ClientToScreen(hwnd, &p);
  inject::Click(p.x, p.y);
  Pump();
}

// An input script (KV_INPUT_SCRIPT) drives the window to its last step,
// each step when it is due, what changes shown on an X display.
void RunInputScript() {
  for (int due; (due = display::IdleTimeout()) >= 0;) {
    if (due > 0) usleep(static_cast<useconds_t>(due) * 1000);
    display::Flush();
    Pump();
  }
}

}  // namespace

bool DemoWindows() {
  HINSTANCE inst = TaskInstance(GetCurrentTask());
  WNDCLASS wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hInstance = inst;
  wc.hbrBackground = COLOR_BTNFACE + 1;
  wc.lpszClassName = "KVDEMO";
  if (!RegisterClass(&wc)) {
    std::printf("  FAILED: the window class was not registered\n");
    return false;
  }
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&Quitter");
  AppendMenu(bar, MF_POPUP, file, "&Fichier");
  AppendMenu(bar, MF_STRING, 101, "&Aide");
  HWND main = CreateWindow("KVDEMO", "Clients", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 150, 0, bar,
                           inst, nullptr);
  HWND label = CreateWindow("STATIC", "&Nom :", WS_CHILD | WS_VISIBLE, 12, 18, 50, 16, main, 0, inst, nullptr);
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 64, 14, 220, 22, main,
                           static_cast<HMENU>(2), inst, nullptr);
  HWND ok = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 184, 52, 100, 26, main,
                         static_cast<HMENU>(kButton), inst, nullptr);
  if (!main || !label || !edit || !ok) {
    std::printf("  FAILED: the window or one of its controls was not created\n");
    return false;
  }
  Pump();
  std::printf("  a window \"Clients\" (caption, menu bar Fichier/Aide, a label, an edit, a button) on the\n"
              "  headless %dx%d screen\n",
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SetFocus(edit);
  inject::Type("Dupont \xE9t\xE9");  // keys, and the accented characters as a keyboard gives them
  Pump();
  ClickOn(ok);
  char typed[64] = {};
  GetWindowText(edit, typed, sizeof typed);
  std::printf("  typed into the edit: \"%s\"; the button was clicked %d time(s) (WM_COMMAND, BN_CLICKED)\n",
              AnsiToUtf8(typed).c_str(), g_clicks);
  const bool received = std::string(typed) == "Dupont \xE9t\xE9" && g_clicks == 1;
  std::string png = session::Root() + "/demo-window.png";
  bool saved = display::SaveWindow(main, png.c_str());
  if (saved) std::printf("  the window saved as %s\n", png.c_str());
  RunInputScript();
  // KV_SCREENSHOT while the window still shows, not at the end.
  const bool shot = display::SaveScreenshot();
  DestroyWindow(main);
  Pump();
  if (!received || !saved) {
    std::printf("  FAILED: the window did not receive what was typed and clicked, or was not saved\n");
    return false;
  }
  if (!shot) std::printf("  FAILED: the screen could not be saved as KV_SCREENSHOT asks\n");
  return shot;
}
