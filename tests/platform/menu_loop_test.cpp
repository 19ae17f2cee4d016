// The menu loop: popup menus and the menu bar driven by mouse and keys
// through the input path, to a WM_COMMAND; the drawing of a popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/src/menu_loop.h"
#include "../../platform/src/nonclient.h"
#include "../../platform/src/png.h"
#include "../../platform/src/surface.h"
#include "support.h"
#include "win/display.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;

namespace {

std::vector<std::string> g_seen;
LRESULT g_menuChar = 0;

LRESULT Owner(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: g_seen.push_back("command " + std::to_string(wParam)); return 0;
    case WM_ENTERMENULOOP: g_seen.push_back("enter"); return 0;
    case WM_EXITMENULOOP: g_seen.push_back("exit"); return 0;
    case WM_INITMENUPOPUP: g_seen.push_back("initpopup"); return 0;
    case WM_INITMENU: g_seen.push_back("init"); return 0;
    case WM_MENUCHAR: g_seen.push_back("menuchar " + std::to_string(wParam)); return g_menuChar;
    case WM_SYSCOMMAND: g_seen.push_back("syscommand " + std::to_string(wParam)); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void Strike(UINT vk) {
  inject::Key(vk, 0, true);
  inject::Key(vk, 0, false);
}

// Delivers what the loop posted (WM_COMMAND).
void Drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

class MenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::FreshSession();
    gfx::ResetScreen();
    keyboard::UseSessionLayout();
    WNDCLASS wc{};
    wc.lpfnWndProc = Owner;
    wc.hInstance = TaskInstance(GetCurrentTask());
    wc.lpszClassName = "MENUOWNER";
    RegisterClass(&wc);
    owner_ = CreateWindow("MENUOWNER", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 400, 300, 0, 0,
                          wc.hInstance, nullptr);
    popup_ = CreatePopupMenu();
    AppendMenu(popup_, MF_STRING, 10, "&Open");
    AppendMenu(popup_, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup_, MF_STRING | MF_CHECKED, 11, "&Save\tCtrl+S");
    AppendMenu(popup_, MF_STRING | MF_GRAYED, 12, "E&xit");
    AppendMenu(popup_, MF_STRING, 13, "&Close");
    g_seen.clear();
    g_menuChar = 0;
  }
  void TearDown() override {
    DestroyMenu(popup_);
    DestroyWindow(owner_);
    UnregisterClass("MENUOWNER", TaskInstance(GetCurrentTask()));
  }
  // The screen point in the middle of item `i` of the popup shown at (x, y).
  POINT ItemAt(int i, int x, int y) {
    SIZE size;
    std::vector<RECT> r = menu::PopupLayout(popup_, &size);
    return {static_cast<std::int16_t>(x + (r[i].left + r[i].right) / 2),
            static_cast<std::int16_t>(y + (r[i].top + r[i].bottom) / 2)};
  }
  HWND owner_ = 0;
  HMENU popup_ = 0;
};

TEST_F(MenuLoop, APopupMenuByMouse) {
  POINT save = ItemAt(2, 100, 100);
  inject::MouseMove(save.x, save.y);
  inject::MouseButton(inject::Button::left, true);
  inject::MouseButton(inject::Button::left, false);
  ASSERT_TRUE(TrackPopupMenu(popup_, TPM_LEFTBUTTON, 100, 100, 0, owner_, nullptr));
  Drain();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"enter", "initpopup", "exit", "command 11"}));
  EXPECT_EQ(FindWindow("#32768", nullptr), 0) << "the popup window is gone";
  EXPECT_EQ(GetCapture(), 0);

  // A click on a grayed item or a separator chooses nothing; outside leaves.
  g_seen.clear();
  for (int i : {3, 1}) {
    POINT p = ItemAt(i, 100, 100);
    inject::Click(p.x, p.y);
  }
  inject::Click(5, 5);
  TrackPopupMenu(popup_, 0, 100, 100, 0, owner_, nullptr);
  Drain();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"enter", "initpopup", "exit"}));
}

TEST_F(MenuLoop, APopupMenuByKeys) {
  struct Case {
    std::vector<UINT> keys;
    LRESULT menuChar;
    std::vector<std::string> seen;
  };
  const std::vector<Case> cases = {
      // Down to Open, Save (over the separator), Exit (grayed: Enter does nothing), Close.
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, 0,
       {"enter", "initpopup", "exit", "command 13"}},
      {{VK_UP, VK_RETURN}, 0, {"enter", "initpopup", "exit", "command 13"}},  // up wraps to the last
      {{VK_DOWN, VK_ESCAPE}, 0, {"enter", "initpopup", "exit"}},
      {{'S'}, 0, {"enter", "initpopup", "exit", "command 11"}},  // a mnemonic
      {{'X', VK_ESCAPE}, 0, {"enter", "initpopup", "exit"}},     // the grayed one's
      {{'Q', VK_ESCAPE}, 0, {"enter", "initpopup", "menuchar 113", "exit"}},
      {{'Q'}, MAKELONG(4, 2), {"enter", "initpopup", "menuchar 113", "exit", "command 13"}},  // the owner picks
      {{'Q'}, MAKELONG(0, 1), {"enter", "initpopup", "menuchar 113", "exit"}},               // the owner closes
  };
  for (const Case& c : cases) {
    g_seen.clear();
    g_menuChar = c.menuChar;
    for (UINT k : c.keys) Strike(k);
    TrackPopupMenu(popup_, 0, 100, 100, 0, owner_, nullptr);
    Drain();
    EXPECT_EQ(g_seen, c.seen) << "keys ending with " << c.keys.back();
  }
}

TEST_F(MenuLoop, TheMenuBarByKeysAndMouse) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&New");
  AppendMenu(file, MF_STRING, 101, "&Quit");
  AppendMenu(edit, MF_STRING, 200, "&Copy");
  AppendMenu(edit, MF_STRING, 201, "&Paste");
  AppendMenu(bar, MF_POPUP, file, "&File");
  AppendMenu(bar, MF_POPUP, edit, "&Edit");
  AppendMenu(bar, MF_STRING | MF_HELP, 900, "&Help");
  ASSERT_TRUE(SetMenu(owner_, bar));

  // Alt: the bar; Right to Edit, Down opens it on Copy, Down to Paste, Enter.
  for (UINT k : {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) Strike(k);
  EXPECT_EQ(menu::TrackBar(owner_, VK_MENU), 201);
  Drain();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"enter", "init", "initpopup", "exit", "command 201"}));

  // Alt+F opens File; Esc closes it, a second Esc leaves the bar.
  g_seen.clear();
  for (UINT k : {VK_ESCAPE, VK_ESCAPE}) Strike(k);
  EXPECT_EQ(menu::TrackBar(owner_, 'f'), 0);
  Drain();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"enter", "init", "initpopup", "exit"}));
  g_seen.clear();
  EXPECT_EQ(menu::TrackBar(owner_, 'h'), 900) << "a bar command by its mnemonic";

  // By mouse: a click on File opens it below the bar; a click on Quit.
  RECT wr;
  GetWindowRect(owner_, &wr);
  user::NcLayout n = user::Layout(user::W(owner_), wr.right - wr.left, wr.bottom - wr.top);
  std::vector<RECT> items = menu::BarLayout(bar, n.menuBar.right - n.menuBar.left);
  const int barX = wr.left + n.menuBar.left;
  const int barY = wr.top + n.menuBar.top;
  const POINT onFile{static_cast<std::int16_t>(barX + items[0].left + 5), static_cast<std::int16_t>(barY + 5)};
  SIZE size;
  std::vector<RECT> fileItems = menu::PopupLayout(file, &size);
  const int quitX = barX + items[0].left + (fileItems[1].left + fileItems[1].right) / 2;
  const int quitY = barY + items[0].bottom + (fileItems[1].top + fileItems[1].bottom) / 2;
  Drain();
  g_seen.clear();
  inject::Click(quitX, quitY);
  EXPECT_EQ(menu::TrackBar(owner_, 0, onFile), 101);
  EXPECT_GE(items[2].left, n.menuBar.right - n.menuBar.left - (items[2].right - items[2].left) - 1)
      << "the help item stands at the right";
  SetMenu(owner_, 0);
  DestroyMenu(bar);
}

TEST_F(MenuLoop, TheSystemMenu) {
  HMENU sys = GetSystemMenu(owner_, 0);
  ASSERT_NE(sys, 0);
  EXPECT_EQ(GetSystemMenu(owner_, 0), sys) << "one copy a window";
  EXPECT_EQ(GetMenuItemCount(sys), 9);
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, 0) & MF_GRAYED, MF_GRAYED) << "a normal window has nothing to restore";
  EXPECT_EQ(GetMenuState(sys, SC_SIZE, 0) & MF_GRAYED, 0);
  EXPECT_EQ(EnableMenuItem(sys, SC_SIZE, MF_GRAYED), 0);
  EXPECT_EQ(GetMenuState(GetSystemMenu(owner_, 0), SC_SIZE, 0) & MF_GRAYED, MF_GRAYED) << "the change stays";
  EXPECT_EQ(GetSystemMenu(owner_, 1), 0);
  EXPECT_FALSE(IsMenu(sys)) << "reverting destroys the copy";
  EXPECT_EQ(GetMenuState(GetSystemMenu(owner_, 0), SC_SIZE, 0) & MF_GRAYED, 0);

  // By keys to Close, sent as WM_SYSCOMMAND.
  for (UINT k : {'C'}) Strike(k);
  EXPECT_EQ(menu::TrackSystemMenu(owner_), SC_CLOSE);
  Drain();
  EXPECT_EQ(g_seen.back(), "syscommand " + std::to_string(SC_CLOSE));
  EXPECT_TRUE(IsWindow(owner_));

  HWND plain = CreateWindow("MENUOWNER", "", WS_POPUP, 0, 0, 50, 50, 0, 0, TaskInstance(GetCurrentTask()), nullptr);
  HMENU plainSys = GetSystemMenu(plain, 0);
  EXPECT_EQ(GetMenuState(plainSys, SC_MAXIMIZE, 0) & MF_GRAYED, MF_GRAYED) << "no maximize box";
  DestroyWindow(plain);
  GetSystemMenu(owner_, 0);
  EXPECT_FALSE(IsMenu(plainSys)) << "a gone window's copy is freed";
}

// What an open popup shows, taken by the input script while the loop waits.
TEST_F(MenuLoop, APopupAsDrawn) {
  kvtest::TempDir dir;
  SIZE size;
  menu::PopupLayout(popup_, &size);
  const std::string shot = dir.path() + "/popup.png";
  kvtest::WriteFile(dir.path() + "/s.txt", "key VK_DOWN\nkey VK_DOWN\nshot " + shot + " 100 100 " +
                                               std::to_string(size.cx) + " " + std::to_string(size.cy) +
                                               "\nkey VK_ESCAPE\n");
  ASSERT_TRUE(display::LoadInputScript((dir.path() + "/s.txt").c_str()));
  TrackPopupMenu(popup_, 0, 100, 100, 0, owner_, nullptr);
  gfx::Surface s;
  ASSERT_TRUE(gfx::png::Load(shot, &s));
  EXPECT_EQ(gfx::png::CheckGolden(s, std::string(KV_SOURCE_DIR) + "/tests/platform/golden/shell/popup.png"), "");
}

}  // namespace
