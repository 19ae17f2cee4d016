// System metrics and colours: defaults, the screen's size, WIN.INI settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/surface.h"
#include "support.h"
#include "win/message.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;

namespace {

std::string WinIni() { return session::WindowsDirLinux() + "/WIN.INI"; }

TEST(SysMetrics, FollowTheScreenAndWinIni) {
  kvtest::FreshSession("[Display]\nSize=800x600\n");
  gfx::ResetScreen();
  ReloadSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 600 - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXTRACK), 800 + 2 * GetSystemMetrics(SM_CXFRAME));
  struct Case {
    int index;
    int value;
  };
  for (Case c : std::vector<Case>{{SM_CXBORDER, 1}, {SM_CXDLGFRAME, 4}, {SM_CXFRAME, 4}, {SM_CYCAPTION, 20},
                                  {SM_CYMENU, 18}, {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CXICON, 32},
                                  {SM_CYCURSOR, 32}, {SM_CXSIZE, 18}, {SM_CXMIN, 100}, {SM_CYMIN, 27},
                                  {SM_CXDOUBLECLK, 4}, {SM_SWAPBUTTON, 0}, {SM_MOUSEPRESENT, 1}, {-1, 0},
                                  {26, 0}, {999, 0}}) {
    EXPECT_EQ(GetSystemMetrics(c.index), c.value) << "index " << c.index;
  }

  // A new session's WIN.INI is read; a bad value keeps the default.
  kvtest::FreshSession();
  gfx::ResetScreen();
  ASSERT_TRUE(kvtest::WriteFile(WinIni(), "[windows]\nBorderWidth=5\nSwapMouseButtons=1\nDoubleClickWidth=x\n"));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 6);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 0);  // "x" reads as 0, as GetProfileInt does
  WriteProfileString("windows", "BorderWidth", "1");
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 6) << "read once per session";
  ReloadSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 2);
}

std::vector<std::pair<UINT, std::string>> g_seen;
void Seen(UINT message, LPCSTR section) { g_seen.emplace_back(message, section ? section : ""); }

TEST(SysColor, DefaultsWinIniAndSetSysColors) {
  kvtest::FreshSession();
  ASSERT_TRUE(kvtest::WriteFile(WinIni(), "[colors]\nWindow=1 2 3\nHilight = 255 0 0\nButtonFace=300 0 0\n"
                                          "Menu=1 2\nInfoWindow=10 20 30 40\n"));
  ReloadSysColors();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(255, 0, 0));
  // Out of range or malformed: the default scheme.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_MENU), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
  EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(kSysColorCount), 0u);

  g_seen.clear();
  AddSettingsHook(Seen);
  AddSettingsHook(Seen);  // once only
  int idx[] = {COLOR_BTNFACE, 99, COLOR_WINDOW};
  COLORREF col[] = {RGB(9, 9, 9), RGB(1, 1, 1), RGB(7, 7, 7)};
  SetSysColors(3, idx, col);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(9, 9, 9));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(7, 7, 7));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].first, WM_SYSCOLORCHANGE);
  int bad[] = {-5};
  SetSysColors(1, bad, col);
  EXPECT_EQ(g_seen.size(), 1u) << "nothing set, nothing broadcast";
  RemoveSettingsHook(Seen);
  SetSysColors(1, idx, col);
  EXPECT_EQ(g_seen.size(), 1u);

  // WIN.INI is not written; reloading drops the change.
  ReloadSysColors();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));

  // Each session opened reads its own WIN.INI, the same one opened again too.
  SetSysColors(1, idx, col);
  ASSERT_EQ(GetSysColor(COLOR_BTNFACE), RGB(9, 9, 9));
  const std::string root = session::Root();
  session::Open(root.c_str());
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  kvtest::FreshSession();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

int g_colorChanges = 0;
LRESULT Listener(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SYSCOLORCHANGE) ++g_colorChanges;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// USER hears of a change through its hook and tells every top-level window.
TEST(SysColor, AChangeReachesTheTopLevelWindows) {
  kvtest::FreshSession();
  WNDCLASS wc{};
  wc.lpfnWndProc = Listener;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "COLORLISTENER";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND a = CreateWindow("COLORLISTENER", "", WS_POPUP, 0, 0, 10, 10, 0, 0, wc.hInstance, nullptr);
  HWND b = CreateWindow("COLORLISTENER", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, wc.hInstance, nullptr);
  g_colorChanges = 0;
  int idx[] = {COLOR_WINDOW};
  COLORREF col[] = {RGB(1, 1, 1)};
  SetSysColors(1, idx, col);
  EXPECT_EQ(g_colorChanges, 2);
  DestroyWindow(a);
  DestroyWindow(b);
  UnregisterClass("COLORLISTENER", wc.hInstance);
  ReloadSysColors();
}

}  // namespace
