// Menus: building, changing and reading the model; templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "user/menu_model.h"
#include "win/memory.h"
#include "win/menu.h"
#include "win/resource.h"
#include "win/message.h"
#include "win/task.h"
#include "win/window.h"

using namespace win;

namespace {

// The menu as text: "text#id[flags]" per item, popups in braces.
std::string Show(HMENU m) {
  std::string out;
  const int n = GetMenuItemCount(m);
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    const HMENU sub = GetSubMenu(m, i);
    int state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    if (sub) state &= 0xFF;  // the high byte counts the popup's items
    if (state & MF_SEPARATOR) {
      out += '-';
      continue;
    }
    char text[64];
    GetMenuString(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out += text;
    if (state & MF_BITMAP) out += "<bmp>";
    if (state & MF_OWNERDRAW) out += "<own>";
    if (sub) {
      out += "{" + Show(sub) + "}";
    } else {
      out += "#" + std::to_string(GetMenuItemID(m, i));
    }
    if (state & MF_GRAYED) out += "g";
    if (state & MF_DISABLED) out += "d";
    if (state & MF_CHECKED) out += "c";
    if (state & MF_HELP) out += "h";
    if (state & MF_MENUBREAK) out += "b";
  }
  return out;
}

TEST(Menu, OperationsOnATable) {
  const int before = handles::Count(handles::Kind::menu);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 10, "&Open"));
  ASSERT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(file, MF_STRING | MF_GRAYED, 11, "E&xit"));
  ASSERT_TRUE(AppendMenu(recent, MF_STRING, 20, "a.txt"));
  ASSERT_TRUE(InsertMenu(file, 1, MF_BYPOSITION | MF_POPUP, recent, "&Recent"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, file, "&File"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING | MF_HELP, 90, "&Help"));
  EXPECT_EQ(Show(bar), "&File{&Open#10 &Recent{a.txt#20} - E&xit#11g} &Help#90h");

  struct Step {
    const char* what;
    bool (*run)(HMENU bar);
    const char* after;
  };
  const std::vector<Step> steps = {
      {"insert before a command found in a popup",
       [](HMENU b) { return InsertMenu(b, 20, MF_BYCOMMAND | MF_STRING, 19, "z.txt") != 0; },
       "&File{&Open#10 &Recent{z.txt#19 a.txt#20} - E&xit#11g} &Help#90h"},
      {"check by command, deep",
       [](HMENU b) { return CheckMenuItem(b, 20, MF_BYCOMMAND | MF_CHECKED) == static_cast<int>(MF_UNCHECKED); },
       "&File{&Open#10 &Recent{z.txt#19 a.txt#20c} - E&xit#11g} &Help#90h"},
      {"enable answers the former state",
       [](HMENU b) { return EnableMenuItem(b, 11, MF_ENABLED) == static_cast<int>(MF_GRAYED); },
       "&File{&Open#10 &Recent{z.txt#19 a.txt#20c} - E&xit#11} &Help#90h"},
      {"disable by position",
       [](HMENU b) { return EnableMenuItem(b, 1, MF_BYPOSITION | MF_DISABLED) == static_cast<int>(MF_ENABLED); },
       "&File{&Open#10 &Recent{z.txt#19 a.txt#20c} - E&xit#11} &Help#90dh"},
      {"modify text and id by command",
       [](HMENU b) { return ModifyMenu(b, 10, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 12, "&New") != 0; },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c} - E&xit#11} &Help#90dh"},
      {"a bitmap and an owner-drawn item",
       [](HMENU b) {
         return AppendMenu(b, MF_BITMAP, 30, reinterpret_cast<LPCSTR>(std::uintptr_t{0x1234})) &&
                AppendMenu(b, MF_OWNERDRAW, 31, reinterpret_cast<LPCSTR>(std::uintptr_t{0xABCD}));
       },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c} - E&xit#11} &Help#90dh <bmp>#30 <own>#31"},
      {"delete by position",
       [](HMENU b) { return DeleteMenu(b, 3, MF_BYPOSITION) != 0; },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c} - E&xit#11} &Help#90dh <bmp>#30"},
      {"a popup item is named by its handle",
       [](HMENU b) {
         HMENU sub = GetSubMenu(GetSubMenu(b, 0), 1);
         return EnableMenuItem(b, sub, MF_BYCOMMAND | MF_GRAYED) == 0;
       },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c}g - E&xit#11} &Help#90dh <bmp>#30"},
      {"missing commands change nothing",
       [](HMENU b) {
         return EnableMenuItem(b, 777, MF_GRAYED) == -1 && CheckMenuItem(b, 9, MF_BYPOSITION) == -1 &&
                !ModifyMenu(b, 777, MF_STRING, 1, "x") && !DeleteMenu(b, 777, 0) && !RemoveMenu(b, 9, MF_BYPOSITION) &&
                GetMenuState(b, 777, 0) == -1;
       },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c}g - E&xit#11} &Help#90dh <bmp>#30"},
      {"insert past the end by position appends",
       [](HMENU b) { return InsertMenu(b, 99, MF_BYPOSITION, 40, "Last") != 0; },
       "&File{&New#12c &Recent{z.txt#19 a.txt#20c}g - E&xit#11} &Help#90dh <bmp>#30 Last#40"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(s.run(bar)) << s.what;
    EXPECT_EQ(Show(bar), s.after) << s.what;
  }

  // A popup's state carries its item count; its id is -1.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 4);
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFF);
  EXPECT_EQ(GetMenuItemID(bar, 9), 0xFFFF);
  EXPECT_EQ(GetMenuString(bar, 30, nullptr, 0, 0), 0) << "a bitmap has no text";
  char cut[4];
  EXPECT_EQ(GetMenuString(bar, 90, cut, sizeof cut, 0), 3);
  EXPECT_STREQ(cut, "&He");

  // RemoveMenu keeps the popup alive, DeleteMenu destroys it.
  HMENU fileMenu = GetSubMenu(bar, 0);
  HMENU recentMenu = GetSubMenu(fileMenu, 1);
  EXPECT_TRUE(RemoveMenu(fileMenu, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(recentMenu));
  EXPECT_TRUE(InsertMenu(fileMenu, 0, MF_BYPOSITION | MF_POPUP, recentMenu, "Again"));
  // Replacing a popup by a plain item destroys the popup.
  EXPECT_TRUE(ModifyMenu(fileMenu, 0, MF_BYPOSITION | MF_STRING, 50, "Plain"));
  EXPECT_FALSE(IsMenu(recentMenu));
  // No menu may hold itself.
  EXPECT_FALSE(AppendMenu(fileMenu, MF_POPUP, fileMenu, "loop"));
  EXPECT_FALSE(AppendMenu(fileMenu, MF_POPUP, bar, "loop"));
  EXPECT_FALSE(AppendMenu(fileMenu, MF_POPUP, 0x1001, "not a menu"));
  EXPECT_FALSE(AppendMenu(fileMenu, MF_SEPARATOR | MF_BITMAP, 0, nullptr));

  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(fileMenu));
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(handles::Count(handles::Kind::menu), before) << "every menu destroyed";
}

TEST(Menu, FromResourceAndTemplate) {
  HINSTANCE lib = LoadLibrary("KVTESTRS");
  ASSERT_GE(lib, 32);
  HMENU m = LoadMenu(lib, "main");
  ASSERT_NE(m, 0);
  EXPECT_EQ(Show(m), "&File{&Open...#100 - E&xit#101g} &Edit{&Copy#200c &More{Deep#300b}} &Help#900h");
  DestroyMenu(m);
  EXPECT_EQ(LoadMenu(lib, "NOSUCH"), 0);

  // A template in a global block is read no further than the block.
  const std::uint8_t tpl[] = {0, 0, 0, 0, 0x10, 0, 'P', 0, 0x80, 0, 7, 0, 'x', 0, 0x80, 0, 8, 0, 'y', 0};
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, sizeof tpl);
  auto* p = static_cast<std::uint8_t*>(GlobalLock(g));
  std::memcpy(p, tpl, sizeof tpl);
  m = LoadMenuIndirect(p);
  ASSERT_NE(m, 0);
  EXPECT_EQ(Show(m), "P{x#7} y#8");
  DestroyMenu(m);
  for (std::size_t cut : {std::size_t{3}, std::size_t{7}, std::size_t{13}, sizeof tpl - 1}) {
    GlobalUnlock(g);
    GlobalFree(g);
    g = GlobalAlloc(GMEM_FIXED, static_cast<DWORD>(cut));
    p = static_cast<std::uint8_t*>(GlobalLock(g));
    std::memcpy(p, tpl, cut);
    EXPECT_EQ(LoadMenuIndirect(p), 0) << "cut at " << cut;
  }
  GlobalUnlock(g);
  GlobalFree(g);
  const std::uint8_t badVersion[] = {1, 0, 0, 0, 0x80, 0, 1, 0, 'a', 0};
  EXPECT_EQ(menu::FromTemplate(badVersion), 0);
  FreeLibrary(lib);
}

}  // namespace

namespace {

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

TEST(Menu, TheSystemMenuOfAWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "SYSMENUTEST";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND framed = CreateWindow("SYSMENUTEST", "", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0, wc.hInstance, nullptr);
  HWND plain = CreateWindow("SYSMENUTEST", "", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, 0, 0, wc.hInstance, nullptr);
  HMENU sys = GetSystemMenu(framed, 0);
  ASSERT_NE(sys, 0);
  EXPECT_EQ(GetSystemMenu(framed, 0), sys) << "one copy a window";
  EXPECT_EQ(Show(sys),
            "&Restore#61728g &Move#61456 &Size#61440 Mi&nimize#61472 Ma&ximize#61488 - &Close\tAlt+F4#61536 - "
            "S&witch To...\tCtrl+Esc#61744");
  EXPECT_EQ(EnableMenuItem(sys, SC_SIZE, MF_GRAYED), 0);
  EXPECT_EQ(GetMenuState(GetSystemMenu(framed, 0), SC_SIZE, 0) & MF_GRAYED, MF_GRAYED) << "the change stays";
  EXPECT_EQ(GetSystemMenu(framed, 1), 0);
  EXPECT_FALSE(IsMenu(sys)) << "reverting destroys the copy";
  EXPECT_EQ(GetMenuState(GetSystemMenu(framed, 0), SC_SIZE, 0) & MF_GRAYED, 0);

  HMENU plainSys = GetSystemMenu(plain, 0);
  EXPECT_EQ(GetMenuState(plainSys, SC_MAXIMIZE, 0) & MF_GRAYED, MF_GRAYED) << "no maximize box";
  EXPECT_EQ(GetMenuState(plainSys, SC_SIZE, 0) & MF_GRAYED, MF_GRAYED) << "no sizing frame";
  DestroyWindow(plain);
  GetSystemMenu(framed, 0);
  EXPECT_FALSE(IsMenu(plainSys)) << "a gone window's copy is freed";
  EXPECT_EQ(GetSystemMenu(plain, 0), 0);
  DestroyWindow(framed);
  UnregisterClass("SYSMENUTEST", wc.hInstance);
}

}  // namespace
