#include "ctl_fixture.h"

#include "win/timer.h"
#include "win/window.h"

using namespace win;

namespace ctltest {

std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

int Count(UINT code) {
  int n = 0;
  for (const Note& x : Notes()) n += x.code == code;
  return n;
}

namespace {

std::function<void(HWND)> g_act;

void Act(HWND, UINT, UINT id, DWORD) {
  KillTimer(0, id);
  if (g_act) g_act(GetActiveWindow());
}

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  usertest::Log().push_back({h, m, w, l});
  if (m == WM_COMMAND && LOWORD(static_cast<DWORD>(l)) != 0)
    Notes().push_back({w, HIWORD(static_cast<DWORD>(l))});
  return DefWindowProc(h, m, w, l);
}

}  // namespace

void Controls::SetUp() {
  UserTest::SetUp();
  Notes().clear();
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = usertest::kInst;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "CtlParent";
    ASSERT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  parent = CreateWindow("CtlParent", "Controls", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300, 0, 0,
                        usertest::kInst, nullptr);
  ASSERT_NE(parent, 0);
  usertest::Pump();
}

void Controls::TearDown() {
  g_act = nullptr;
  UserTest::TearDown();
}

HWND Controls::Make(const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id) {
  HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent, static_cast<HMENU>(id),
                        usertest::kInst, nullptr);
  EXPECT_NE(h, 0) << cls;
  usertest::Pump();
  return h;
}

POINT OnScreen(HWND hwnd, int x, int y) {
  RECT r;
  GetClientRect(hwnd, &r);
  POINT p{static_cast<std::int16_t>(x < 0 ? r.right / 2 : x), static_cast<std::int16_t>(y < 0 ? r.bottom / 2 : y)};
  ClientToScreen(hwnd, &p);
  return p;
}

void ClickOn(HWND hwnd, int x, int y) {
  POINT p = OnScreen(hwnd, x, y);
  inject::Click(p.x, p.y);
  usertest::Pump();
}

void Press(UINT vk, std::vector<UINT> held) {
  for (UINT h : held) inject::Key(h, 0, true);
  inject::Key(vk, 0, true);
  inject::Key(vk, 0, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) inject::Key(*it, 0, false);
  usertest::Pump();
}

std::string Text(HWND hwnd) {
  char buf[1024];
  int n = GetWindowText(hwnd, buf, sizeof buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

void When(std::function<void(HWND)> act) {
  g_act = std::move(act);
  SetTimer(0, 0, 1, Act);
}

}  // namespace ctltest
