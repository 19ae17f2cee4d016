// The menu loop: the menu bar and popup menus driven by mouse and keyboard
// to a WM_COMMAND, with input posted before the loop runs.
#include <algorithm>

#include "fixture.h"
#include "win/inject.h"
#include "win/keyboard.h"
#include "win/menu.h"
#include "win/menuloop.h"
#include "win/sysmetrics.h"

using namespace win;
using namespace usertest;

namespace {

class Menus : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Class16("MenuOwner");
    file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&Ouvrir\tCtrl+O");
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Fermer");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 103, "&Quitter");
    edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, 201, "&Copier");
    bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&Fichier");
    AppendMenu(bar, MF_POPUP, edit, "&Edition");
    hwnd = CreateWindow("MenuOwner", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, 0, bar, kInst,
                        nullptr);
    Pump();
    Log().clear();
  }
  // Commands the owner received, in order.
  std::vector<WPARAM32> Commands() {
    std::vector<WPARAM32> ids;
    for (const auto& s : Log())
      if (s.hwnd == hwnd && s.msg == WM_COMMAND) ids.push_back(s.wParam);
    return ids;
  }
  // The screen point of the menu bar's first item, and of item i of the
  // popup it opens (every item SM_CYMENU high, a separator half that).
  POINT BarItem() {
    RECT r;
    GetWindowRect(hwnd, &r);
    int top = r.top + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION) - 1;
    return {static_cast<std::int16_t>(r.left + 20), static_cast<std::int16_t>(top + 8)};
  }
  POINT FileItem(int i) {
    POINT b = BarItem();
    RECT r;
    GetWindowRect(hwnd, &r);
    int barBottom = r.top + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION) - 1 +
                    GetSystemMetrics(SM_CYMENU);
    int h = GetSystemMetrics(SM_CYMENU);
    int y = barBottom + 1 + (i < 3 ? i * h : 2 * h + h / 2 + (i - 3) * h) + h / 2;
    return {static_cast<std::int16_t>(b.x + 10), static_cast<std::int16_t>(y)};
  }
  HMENU bar = 0, file = 0, edit = 0;
  HWND hwnd = 0;
};

}  // namespace

TEST_F(Menus, TheMouseOpensTheBarsPopupAndChoosesACommand) {
  POINT b = BarItem();
  inject::Click(b.x, b.y);  // opens "Fichier"
  POINT q = FileItem(3);
  inject::Click(q.x, q.y);  // "Quitter"
  Pump();
  EXPECT_EQ(Commands(), (std::vector<WPARAM32>{103}));
  auto got = Got(hwnd);
  auto at = [&](UINT m) { return std::find(got.begin(), got.end(), m) - got.begin(); };
  EXPECT_LT(at(WM_ENTERMENULOOP), at(WM_INITMENU));  // WM_ENTERMENULOOP, then WM_INITMENU
  EXPECT_LT(at(WM_INITMENU), at(WM_MENUSELECT));       // the bar's item selected
  EXPECT_LT(at(WM_MENUSELECT), at(WM_INITMENUPOPUP));  // then its popup opens
  EXPECT_LT(at(WM_EXITMENULOOP), at(WM_COMMAND));  // WM_EXITMENULOOP before the posted command
  EXPECT_FALSE(FindWindow("#32768", nullptr));  // the popups are gone
  EXPECT_EQ(GetCapture(), 0);
  // A greyed item gives nothing; a press outside closes the menus.
  Log().clear();
  inject::Click(b.x, b.y);
  POINT f = FileItem(1);
  inject::Click(f.x, f.y);
  inject::Click(600, 600);
  Pump();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Menus, TheKeyboardWalksTheBarAndItsPopups) {
  // Alt alone enters the bar; Right moves to "Edition"; Down opens it; Enter chooses "Copier".
  inject::Key(VK_MENU, 0, true);
  inject::Key(VK_MENU, 0, false);
  for (UINT vk : {VK_RIGHT, VK_DOWN, VK_RETURN}) {
    inject::Key(vk, 0, true);
    inject::Key(vk, 0, false);
  }
  Pump();
  EXPECT_EQ(Commands(), (std::vector<WPARAM32>{201}));
  // Alt+F opens "Fichier" by its mnemonic, Q chooses "Quitter".
  Log().clear();
  inject::Key(VK_MENU, 0, true);
  inject::Key('F', 0, true);
  inject::Key('F', 0, false);
  inject::Key(VK_MENU, 0, false);
  inject::Key('Q', 0, true);
  inject::Key('Q', 0, false);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<WPARAM32>{103}));
  // A letter no item has asks the owner WM_MENUCHAR; Escape twice leaves without a command.
  Log().clear();
  inject::Key(VK_F10, 0, true);
  inject::Key(VK_F10, 0, false);
  inject::Key(VK_DOWN, 0, true);
  inject::Key('Z', 0, true);
  inject::Key(VK_ESCAPE, 0, true);
  inject::Key(VK_ESCAPE, 0, true);
  Pump();
  EXPECT_TRUE(Commands().empty());
  auto got = Got(hwnd);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_MENUCHAR), 1) << Names(got);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_EXITMENULOOP), 1);  // one WM_EXITMENULOOP
}

TEST_F(Menus, TrackPopupMenuRunsUntilAChoiceOrAPressOutside) {
  inject::Key(VK_DOWN, 0, true);  // Ouvrir
  inject::Key(VK_DOWN, 0, true);  // Fermer (greyed: Enter gives nothing)
  inject::Key(VK_RETURN, 0, true);
  inject::Key('Q', 0, true);      // Quitter by its mnemonic
  EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTBUTTON, 100, 100, 0, hwnd, nullptr));
  Pump();
  EXPECT_EQ(Commands(), (std::vector<WPARAM32>{103}));
  Log().clear();
  inject::Click(900, 700);
  EXPECT_TRUE(TrackPopupMenu(file, TPM_LEFTBUTTON, 100, 100, 0, hwnd, nullptr));
  Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(TrackPopupMenu(0x1FFE, 0, 0, 0, 0, hwnd, nullptr));
}

TEST_F(Menus, TheSystemMenuGivesSystemCommands) {
  // Alt+Space opens it; N (Mi&nimize) minimises through WM_SYSCOMMAND.
  inject::Key(VK_MENU, 0, true);
  inject::Key(VK_SPACE, 0, true);
  inject::Key(VK_SPACE, 0, false);
  inject::Key(VK_MENU, 0, false);
  inject::Key('N', 0, true);
  inject::Key('N', 0, false);
  Pump();
  EXPECT_TRUE(IsIconic(hwnd));
  std::vector<WPARAM32> sys;
  for (const auto& s : Log())
    if (s.hwnd == hwnd && s.msg == WM_SYSCOMMAND) sys.push_back(s.wParam & 0xFFF0);
  EXPECT_EQ(sys.back(), static_cast<WPARAM32>(SC_MINIMIZE));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(Menus, TheSystemMenuOpensWithNothingSelectedByAClickAndItsFirstItemByAKey) {
  auto restoreSelected = [&] {
    int n = 0;
    for (const auto& s : Log())
      if (s.hwnd == hwnd && s.msg == WM_MENUSELECT && s.wParam == SC_RESTORE) ++n;
    return n;
  };
  RECT r;
  GetWindowRect(hwnd, &r);
  inject::Click(r.left + GetSystemMetrics(SM_CXFRAME) + 5, r.top + GetSystemMetrics(SM_CXFRAME) + 5);
  inject::Key(VK_ESCAPE, 0, true);
  inject::Key(VK_ESCAPE, 0, false);
  Pump();
  auto got = Got(hwnd);
  EXPECT_EQ(std::count(got.begin(), got.end(), WM_INITMENUPOPUP), 1) << "it opened";
  EXPECT_EQ(restoreSelected(), 0);
  Log().clear();
  inject::Key(VK_MENU, 0, true);
  inject::Key(VK_SPACE, 0, true);
  inject::Key(VK_SPACE, 0, false);
  inject::Key(VK_MENU, 0, false);
  inject::Key(VK_ESCAPE, 0, true);
  inject::Key(VK_ESCAPE, 0, false);
  Pump();
  EXPECT_EQ(restoreSelected(), 1);
}

TEST_F(Menus, ADoubleClickOnTheSystemMenuBoxClosesTheWindow) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int x = r.left + GetSystemMetrics(SM_CXFRAME) + 5, y = r.top + GetSystemMetrics(SM_CXFRAME) + 5;
  inject::Click(x, y);  // opens the system menu
  inject::Click(x, y);  // at once again: closes
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
  hwnd = 0;
}
