// MDI: a frame with three documents made, cascaded, tiled, maximised and
// switched by Ctrl+F6, one closed by Ctrl+F4, with the window menu and the
// 16-bit form of WM_MDIACTIVATE; a maximised document in the frame's menu
// bar and title, its menu used by mouse and keyboard.
#include <string>
#include <vector>

#include "ctl_fixture.h"
#include "win/input.h"
#include "win/mdi.h"
#include "win/menu.h"
#include "win/sysmetrics.h"
#include "win/window.h"
#include "display/png.h"
#include "gdi/surface.h"

using namespace win;
using namespace ctltest;

namespace {

HWND g_client = 0;
HMENU g_windowMenu = 0;
std::vector<std::pair<HWND, std::pair<WPARAM, LPARAM>>> g_activations;

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    CLIENTCREATESTRUCT ccs{g_windowMenu, 100};
    g_client = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, h, 1,
                            usertest::kInst, &ccs);
    return 0;
  }
  return DefFrameProc(h, g_client, m, w, l);
}

LRESULT DocProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MDIACTIVATE) g_activations.push_back({h, {w, l}});
  return DefMDIChildProc(h, m, w, l);
}

class Mdi : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = FrameProc;
      wc.hInstance = usertest::kInst;
      wc.hbrBackground = COLOR_BTNFACE + 1;  // without WS_CLIPCHILDREN, the frame paints under its client
      wc.lpszClassName = "MdiFrame";
      ASSERT_NE(RegisterClass(&wc), 0);
      wc.lpfnWndProc = DocProc;
      wc.hbrBackground = COLOR_WINDOW + 1;
      wc.lpszClassName = "MdiDoc";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    g_activations.clear();
    HMENU bar = CreateMenu();
    g_windowMenu = CreatePopupMenu();
    AppendMenu(g_windowMenu, MF_STRING, 50, "&Cascade");
    AppendMenu(bar, MF_POPUP, g_windowMenu, "&Window");
    frame = CreateWindow("MdiFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 450, 0, bar,
                         usertest::kInst, nullptr);
    ASSERT_NE(g_client, 0);
    for (const char* t : {"One", "Two", "Three"}) {
      MDICREATESTRUCT m{"MdiDoc", t, usertest::kInst, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
      docs.push_back(static_cast<HWND>(SendMessage(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m))));
    }
    usertest::Pump();
  }
  HWND Active() { return LOWORD(static_cast<DWORD>(SendMessage(g_client, WM_MDIGETACTIVE, 0, 0))); }
  // A frame's message loop: the MDI keys first.
  void Loop() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD))
      if (!TranslateMDISysAccel(g_client, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  }
  RECT Where(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(g_client, &p);
    return {p.x, p.y, static_cast<std::int16_t>(p.x + r.right - r.left), static_cast<std::int16_t>(p.y + r.bottom - r.top)};
  }
  HWND frame = 0;
  std::vector<HWND> docs;
};

// Where the screen over a window differs from the same window painted again
// from scratch ("" when nowhere): what a move, a resize or a closing menu
// left stale.
std::string Stale(HWND hwnd) {
  usertest::Pump();
  gfx::Surface shown = usertest::ScreenPart(hwnd);
  RedrawWindow(0, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  usertest::Pump();
  gfx::png::Difference d = gfx::png::Compare(shown, usertest::ScreenPart(hwnd), 0);
  if (!d.pixels) return "";
  return std::to_string(d.pixels) + " pixels within (" + std::to_string(d.bounds.left) + "," +
         std::to_string(d.bounds.top) + ")-(" + std::to_string(d.bounds.right) + "," + std::to_string(d.bounds.bottom) + ")";
}

std::string MenuText(HMENU menu, int pos) {
  char buf[64] = {};
  GetMenuString(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

}  // namespace

TEST_F(Mdi, ThreeDocumentsAreMadeListedAndActivatedInTheirForm) {
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(Active(), docs[2]);
  EXPECT_EQ(GetParent(docs[0]), g_client);
  EXPECT_EQ(GetMenuItemCount(g_windowMenu), 4);
  EXPECT_EQ(MenuText(g_windowMenu, 3), "&3 Three");
  EXPECT_TRUE(GetMenuState(g_windowMenu, 102, MF_BYCOMMAND) & MF_CHECKED);
  // The 16-bit form: wParam TRUE for the one activated, lParam (activated, deactivated).
  ASSERT_FALSE(g_activations.empty());
  auto last = g_activations.back();
  EXPECT_EQ(last.first, docs[2]);
  EXPECT_EQ(last.second.first, 1);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(last.second.second)), docs[2]);
  EXPECT_EQ(HIWORD(static_cast<DWORD>(last.second.second)), docs[1]);
  // The window menu's item activates its document.
  SendMessage(frame, WM_COMMAND, 100, 0);
  EXPECT_EQ(Active(), docs[0]);
}

TEST_F(Mdi, CascadeTileMaximiseAndTheKeys) {
  SendMessage(g_client, WM_MDICASCADE, 0, 0);
  RECT a = Where(docs[0]), b = Where(docs[1]), c = Where(docs[2]);
  EXPECT_EQ(a.left, 0);
  EXPECT_GT(b.left, a.left);
  EXPECT_GT(c.top, b.top);
  EXPECT_EQ(b.right - b.left, c.right - c.left);
  SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
  RECT client;
  GetClientRect(g_client, &client);
  a = Where(docs[0]);
  b = Where(docs[1]);
  c = Where(docs[2]);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(b.left, client.right / 2);
  EXPECT_EQ(c.top, client.bottom / 2);
  EXPECT_EQ(b.right, client.right);
  // Maximised, and Ctrl+F6 keeps the next one maximised.
  SendMessage(g_client, WM_MDIMAXIMIZE, docs[2], 0);
  EXPECT_TRUE(IsZoomed(docs[2]));
  inject::Key(VK_CONTROL, 0, true);
  inject::Key(VK_F6, 0, true);
  inject::Key(VK_F6, 0, false);
  inject::Key(VK_CONTROL, 0, false);
  Loop();
  HWND now = Active();
  EXPECT_NE(now, docs[2]);
  EXPECT_TRUE(IsZoomed(now));
  EXPECT_FALSE(IsZoomed(docs[2]));
  SendMessage(g_client, WM_MDIRESTORE, now, 0);
  EXPECT_FALSE(IsZoomed(now));
  // Ctrl+F4 closes the active one; the menu follows.
  inject::Key(VK_CONTROL, 0, true);
  inject::Key(VK_F4, 0, true);
  inject::Key(VK_F4, 0, false);
  inject::Key(VK_CONTROL, 0, false);
  Loop();
  EXPECT_FALSE(IsWindow(now));
  EXPECT_NE(Active(), 0);
  EXPECT_EQ(GetMenuItemCount(g_windowMenu), 3);
}

TEST_F(Mdi, AFrameWithCascadedDocumentsOnTheScreen) {
  SendMessage(g_client, WM_MDICASCADE, 0, 0);
  usertest::Pump();
  EXPECT_EQ(gfx::png::CheckGolden(usertest::ScreenPart(frame), std::string(KV_CTL_GOLDEN_DIR) + "/mdi.png", 0, 0), "");
}

TEST_F(Mdi, AMaximisedDocumentShowsInTheFramesMenuBarAndTitle) {
  HMENU bar = GetMenu(frame);
  SendMessage(g_client, WM_MDIMAXIMIZE, docs[2], 0);
  usertest::Pump();
  EXPECT_EQ(Text(frame), "Frame - [Three]");
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(docs[2], FALSE));  // its system menu at the left
  EXPECT_EQ(GetMenuItemID(bar, 2), static_cast<UINT>(SC_RESTORE));  // its restore button at the right
  EXPECT_EQ(gfx::png::CheckGolden(usertest::ScreenPart(frame), std::string(KV_CTL_GOLDEN_DIR) + "/mdi_maximised.png",
                                  0, 0),
            "");
  RECT f;
  GetWindowRect(frame, &f);
  const int border = GetSystemMetrics(SM_CXFRAME), barY = f.top + border + GetSystemMetrics(SM_CYCAPTION) + 8;
  const POINT box{static_cast<std::int16_t>(f.left + border + 8), static_cast<std::int16_t>(barY)};
  // By the mouse: the box opens the document's menu, its Restore restores it.
  inject::Click(box.x, box.y);
  inject::Click(box.x + 10, barY + GetSystemMetrics(SM_CYMENU) + 2);  // Restore, the menu's first item
  Loop();
  EXPECT_FALSE(IsZoomed(docs[2]));
  EXPECT_EQ(Text(frame), "Frame");
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  // The restore button.
  SendMessage(g_client, WM_MDIMAXIMIZE, docs[2], 0);
  inject::Click(f.right - border - 8, barY);
  Loop();
  EXPECT_FALSE(IsZoomed(docs[2]));
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  // By the keyboard: Alt+hyphen opens it from the bar, N minimises the document.
  SendMessage(g_client, WM_MDIMAXIMIZE, docs[2], 0);
  auto altHyphenThen = [](char key) {
    inject::Key(VK_MENU, 0, true);
    inject::Char('-');
    inject::Key(VK_MENU, 0, false);
    inject::Key(static_cast<UINT>(key), 0, true);
    inject::Key(static_cast<UINT>(key), 0, false);
  };
  altHyphenThen('N');
  Loop();
  EXPECT_TRUE(IsIconic(docs[2]));
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(Text(frame), "Frame");
  // A document not maximised opens its own menu under its box; X maximises it.
  SendMessage(g_client, WM_MDIACTIVATE, docs[0], 0);
  ASSERT_EQ(GetFocus(), docs[0]);
  altHyphenThen('X');
  Loop();
  EXPECT_TRUE(IsZoomed(docs[0]));
  EXPECT_EQ(Text(frame), "Frame - [One]");
  // The frame's own title changes beneath the document's; the next document takes the bar.
  SetWindowText(frame, "Cadre");
  EXPECT_EQ(Text(frame), "Cadre - [One]");
  SendMessage(g_client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Text(frame), "Cadre - [" + Text(Active()) + "]");
  EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(Active(), FALSE));
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  SendMessage(g_client, WM_MDIDESTROY, Active(), 0);  // the next one keeps the place, maximised
  EXPECT_TRUE(IsZoomed(Active()));
  EXPECT_EQ(GetMenuItemCount(bar), 3);
  SendMessage(g_client, WM_MDIRESTORE, Active(), 0);
  EXPECT_EQ(Text(frame), "Cadre");
  EXPECT_EQ(GetMenuItemCount(bar), 1);
}

// Arranging moves and resizes the documents over one another: every frame,
// caption and uncovered area ends as a fresh painting draws it.
TEST_F(Mdi, ArrangingLeavesNothingStale) {
  struct Step {
    UINT msg;
    WPARAM how;
  };
  for (Step s : {Step{WM_MDICASCADE, 0}, Step{WM_MDITILE, MDITILE_VERTICAL}, Step{WM_MDICASCADE, 0},
                 Step{WM_MDITILE, MDITILE_HORIZONTAL}, Step{WM_MDICASCADE, 0}}) {
    SendMessage(g_client, s.msg, s.how, 0);
    EXPECT_EQ(Stale(frame), "") << "after " << (s.msg == WM_MDICASCADE ? "cascade" : "tile ") << s.how;
  }
}

// The frame's menu opened by the mouse over the documents' captions, then
// closed: what it covered is drawn again.
TEST_F(Mdi, AClosedMenuLeavesNothingOverTheDocuments) {
  SendMessage(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
  usertest::Pump();
  RECT f;
  GetWindowRect(frame, &f);
  const int barY = f.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 8;
  inject::Click(f.left + GetSystemMetrics(SM_CXFRAME) + 20, barY);
  for (int i = 0; i < 2; ++i) {  // the popup closed, then the bar left
    inject::Key(VK_ESCAPE, 0, true);
    inject::Key(VK_ESCAPE, 0, false);
  }
  Loop();
  EXPECT_EQ(Stale(frame), "");
}

namespace {

HWND g_client32 = 0;
std::vector<std::pair<HWND, std::pair<WPARAM32, LPARAM>>> g_activations32;

LRESULT Frame32(HWND h, w32::UINT m, WPARAM32 w, LPARAM l) {
  if (m == WM_CREATE) {
    CLIENTCREATESTRUCT ccs{0, 200};
    g_client32 = CreateWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, h, 1,
                              usertest::kInst, &ccs);
    return 0;
  }
  return w32::DefFrameProc(h, g_client32, m, w, l);
}

LRESULT Doc32(HWND h, w32::UINT m, WPARAM32 w, LPARAM l) {
  if (m == WM_MDIACTIVATE) g_activations32.push_back({h, {w, l}});
  return w32::DefMDIChildProc(h, m, w, l);
}

}  // namespace

// Frames and documents whose procedures take Win32 messages: their default
// procedures size the client, activate a document from its command, switch
// documents by Ctrl+F6 and close one, each message in its Win32 form.
TEST_F(Controls, Win32FramesAndDocumentsHaveTheirDefaultProcedures) {
  static bool registered = false;
  if (!registered) {
    w32::WNDCLASS wc{};
    wc.lpfnWndProc = Frame32;
    wc.hInstance = usertest::kInst;
    wc.hbrBackground = COLOR_BTNFACE + 1;
    wc.lpszClassName = "MdiFrame32";
    ASSERT_NE(w32::RegisterClass(&wc), 0);
    wc.lpfnWndProc = Doc32;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "MdiDoc32";
    ASSERT_NE(w32::RegisterClass(&wc), 0);
    registered = true;
  }
  g_activations32.clear();
  HWND frame = CreateWindow("MdiFrame32", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, 0, 0,
                            usertest::kInst, nullptr);
  ASSERT_NE(g_client32, 0);
  std::vector<HWND> docs;
  for (const char* t : {"One", "Two"}) {
    MDICREATESTRUCT m{"MdiDoc32", t, usertest::kInst, CW_USEDEFAULT, CW_USEDEFAULT, 200, 120, 0, 0};
    docs.push_back(static_cast<HWND>(SendMessage(g_client32, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m))));
    ASSERT_NE(docs.back(), 0);
  }
  usertest::Pump();
  auto Active = [] { return static_cast<HWND>(LOWORD(static_cast<DWORD>(SendMessage(g_client32, WM_MDIGETACTIVE, 0, 0)))); };
  EXPECT_EQ(Active(), docs[1]);
  // The Win32 form: wParam the deactivated, lParam the activated.
  ASSERT_FALSE(g_activations32.empty());
  EXPECT_EQ(static_cast<HWND>(g_activations32.back().second.second), docs[1]);

  MoveWindow(frame, 0, 0, 420, 300, TRUE);
  RECT inner, client;
  GetClientRect(frame, &inner);
  GetClientRect(g_client32, &client);
  EXPECT_EQ(client.right, inner.right);
  EXPECT_EQ(client.bottom, inner.bottom);

  w32::SendMessage(frame, WM_COMMAND, 200, 0);  // the first document's id, from a menu
  EXPECT_EQ(Active(), docs[0]);

  inject::Key(VK_CONTROL, 0, true);
  usertest::Pump();
  w32::MSG key{docs[0], WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_TRUE(w32::TranslateMDISysAccel(g_client32, &key));
  inject::Key(VK_CONTROL, 0, false);
  usertest::Pump();
  EXPECT_EQ(Active(), docs[1]);

  w32::SendMessage(docs[1], WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(docs[1]));
  EXPECT_EQ(Active(), docs[0]);
  DestroyWindow(frame);
  g_client32 = 0;
}
