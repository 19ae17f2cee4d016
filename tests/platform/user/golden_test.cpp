// Pictures of the non-client area on the screen: frames, captions active
// and inactive, a menu bar, scroll bars and a minimised window's icon.
#include "fixture.h"
#include "win/menu.h"
#include "win/resource.h"
#include "display/png.h"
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
  WNDCLASS wc{};
  wc.lpfnWndProc = Rec16;
  wc.hInstance = kInst;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.hIcon = LoadIcon(0, IDI_APPLICATION);
  wc.lpszClassName = "Pictured";
  ASSERT_NE(RegisterClass(&wc), 0);
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&Fichier");
  AppendMenu(bar, MF_STRING, 2, "&Edition");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 3, "Aide");
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "Pictured", "Dialogue", WS_POPUP | WS_CAPTION | WS_SYSMENU |
                               WS_VISIBLE, 270, 20, 150, 90, 0, 0, kInst, nullptr);
  HWND main = CreateWindow("Pictured", "Fen\xEAtre", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE,
                           10, 10, 250, 170, 0, bar, kInst, nullptr);
  HWND icon = CreateWindow("Pictured", "Ic\xF4ne", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE, 0, 0, 100, 100,
                           0, 0, kInst, nullptr);
  SetActiveWindow(main);
  Pump();
  ASSERT_EQ(GetActiveWindow(), main);
  ExpectGolden(ScreenPart({0, 0, 440, 190}), "frames");
  RECT r;
  GetWindowRect(icon, &r);
  ExpectGolden(ScreenPart({r.left - 20, r.top - 4, r.right + 20, r.bottom + 20}), "icon");  // with its title
  DestroyWindow(main);
  DestroyWindow(dialog);
  DestroyWindow(icon);
  DestroyMenu(bar);
  UnregisterClass("Pictured", kInst);
}
