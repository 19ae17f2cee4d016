// Pictures of the non-client area on the screen: frames, captions active
// and inactive, a menu bar, scroll bars; minimised windows' icons with
// their titles; the outline of a window being moved or sized.
#include "fixture.h"
#include "win/menu.h"
#include "win/resource.h"
#include "display/png.h"
#include "support.h"
#include "win/display.h"
#include "win/keyboard.h"
#include "user/icon_title.h"
#include "win/syscolor.h"
#include "gdi/surface.h"

using namespace win;
using namespace usertest;

namespace {

class Pictures : public UserTest {};

void ExpectGolden(const gfx::Surface& s, const char* name) {
  std::string why = gfx::png::CheckGolden(s, std::string(KV_USER_GOLDEN_DIR) + "/" + name + ".png", 0, 0);
  EXPECT_TRUE(why.empty()) << why;
}

}  // namespace

TEST_F(Pictures, FramesCaptionsMenuBarScrollBarsAndAnIcon) {
  ASSERT_TRUE(Register("Pictured", Rec16, 0, COLOR_WINDOW + 1, LoadIcon(0, IDI_APPLICATION)));
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&Fichier");
  AppendMenu(bar, MF_STRING, 2, "&Edition");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 3, "Aide");
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "Pictured", "Dialogue", WS_POPUP | WS_CAPTION | WS_SYSMENU |
                               WS_VISIBLE, 270, 20, 150, 90, 0, 0, kInst, nullptr);
  HWND main = CreateWindow("Pictured", "Fen\xEAtre", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                           10, 10, 250, 170, 0, bar, kInst, nullptr);
  SetActiveWindow(main);
  Pump();
  ASSERT_EQ(GetActiveWindow(), main);
  ExpectGolden(ScreenPart({0, 0, 440, 190}), "frames");
  DestroyWindow(main);
  DestroyWindow(dialog);
  DestroyMenu(bar);
  UnregisterClass("Pictured", kInst);
}

TEST_F(Pictures, AMinimisedWindowIsItsIconWithItsTitleBelow) {
  // White: never under the icon.
  ASSERT_TRUE(Register("Iconic", Rec16, 0, COLOR_WINDOW + 1, LoadIcon(0, IDI_APPLICATION)));
  Class16("RecTop");
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE;
  HWND active = CreateWindow("Iconic", "Fen\xEAtre au titre long", style, 20, 20, 200, 120, 0, 0, kInst, nullptr);
  // A child that would cover the icon, were children drawn on it.
  CreateWindow("RecTop", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 100, 100, active, 0, kInst, nullptr);
  HWND other = CreateWindow("Iconic", "Ic\xF4ne", style, 0, 0, 100, 100, 0, 0, kInst, nullptr);
  SetActiveWindow(active);
  Pump();
  RECT a, b;
  GetWindowRect(active, &a);
  GetWindowRect(other, &b);
  ExpectGolden(ScreenPart({a.left - 16, a.top - 4, b.right + 16, b.bottom + 36}), "icon");  // with their titles

  // Restored, it leaves nothing of its title on the desktop.
  RECT title = user::IconTitleRect(user::W(active));
  ASSERT_GT(title.bottom - title.top, 16) << "a long title takes two lines";
  ShowWindow(active, SW_RESTORE);
  Pump();
  gfx::Surface left = ScreenPart(gfx::ToRect32(title));
  for (std::uint32_t px : left.pixels) ASSERT_EQ(px, GetSysColor(COLOR_BACKGROUND) & 0xFFFFFF);
  DestroyWindow(active);
  DestroyWindow(other);
  UnregisterClass("Iconic", kInst);
}

namespace {

// A window the input script drives: F2 ends the test's message loop.
LRESULT Dragged(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN && w == VK_F2) PostQuitMessage(0);
  return DefWindowProc(h, m, w, l);
}

// Runs the test's message loop while the input script plays its steps,
// one each time the loop waits.
void Play(const std::string& script) {
  kvtest::TempDir dir;
  const std::string path = dir.path() + "/steps.txt";
  ASSERT_TRUE(kvtest::WriteFile(path, script + "key VK_F2\n"));
  ASSERT_TRUE(display::LoadInputScript(path.c_str()));
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace

TEST_F(Pictures, MovingAndSizingDrawAnOutlineThatFollowsTheMouse) {
  ASSERT_TRUE(Register("Dragged", Dragged, 0, COLOR_WINDOW + 1));
  HWND h = CreateWindow("Dragged", "D\xE9placer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 140, 0, 0, kInst,
                        nullptr);
  Pump();
  kvtest::TempDir dir;
  const std::string shot = dir.path() + "/moving.png";
  // By the caption: the outline where the window will go, the window still where it was.
  Play("move 140 40\ndown\nmove 170 60\nmove 190 80\nshot " + shot + " 20 20 300 200\nup\n");
  gfx::Surface moving;
  ASSERT_TRUE(gfx::png::Load(shot, &moving));
  ExpectGolden(moving, "moving");
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 90);
  EXPECT_EQ(r.top, 70);
  // By the bottom right corner; the outline is gone once the window has its size.
  Play("move " + std::to_string(r.right - 2) + " " + std::to_string(r.bottom - 2) + "\ndown\nmove 200 150\n" +
       "shot " + shot + " 20 20 300 200\nup\n");
  ASSERT_TRUE(gfx::png::Load(shot, &moving));
  ExpectGolden(moving, "sizing");
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right, 202);
  EXPECT_EQ(r.bottom, 152);
  gfx::Surface after = ScreenPart({0, 0, 400, 300});
  InvalidateRect(0, nullptr, TRUE);
  Pump();
  EXPECT_EQ(after.pixels, ScreenPart({0, 0, 400, 300}).pixels);
  DestroyWindow(h);
  UnregisterClass("Dragged", kInst);
}
