#include "fixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "win/inject.h"
#include "win/timer.h"

using namespace win;

namespace usertest {

std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

std::vector<UINT> Got(HWND hwnd, const std::vector<UINT>& skip) {
  std::vector<UINT> out;
  for (const auto& s : Log())
    if ((!hwnd || s.hwnd == hwnd) && std::find(skip.begin(), skip.end(), s.msg) == skip.end()) out.push_back(s.msg);
  return out;
}

std::vector<UINT> Quiet(HWND hwnd, std::vector<UINT> skip) {
  skip.insert(skip.end(), {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND, WM_SETCURSOR, WM_NCHITTEST, WM_MOUSEMOVE,
                           WM_NCMOUSEMOVE});
  return Got(hwnd, skip);
}

std::string Names(const std::vector<UINT>& msgs) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "CREATE"}, {WM_DESTROY, "DESTROY"}, {WM_MOVE, "MOVE"}, {WM_SIZE, "SIZE"},
      {WM_ACTIVATE, "ACTIVATE"}, {WM_SETFOCUS, "SETFOCUS"}, {WM_KILLFOCUS, "KILLFOCUS"}, {WM_ENABLE, "ENABLE"},
      {WM_SETTEXT, "SETTEXT"}, {WM_GETTEXT, "GETTEXT"}, {WM_PAINT, "PAINT"}, {WM_CLOSE, "CLOSE"},
      {WM_ERASEBKGND, "ERASEBKGND"}, {WM_SHOWWINDOW, "SHOWWINDOW"}, {WM_ACTIVATEAPP, "ACTIVATEAPP"},
      {WM_CANCELMODE, "CANCELMODE"}, {WM_SETCURSOR, "SETCURSOR"}, {WM_MOUSEACTIVATE, "MOUSEACTIVATE"},
      {WM_GETMINMAXINFO, "GETMINMAXINFO"}, {WM_WINDOWPOSCHANGING, "POSCHANGING"},
      {WM_WINDOWPOSCHANGED, "POSCHANGED"}, {WM_NCCREATE, "NCCREATE"}, {WM_NCDESTROY, "NCDESTROY"},
      {WM_NCCALCSIZE, "NCCALCSIZE"}, {WM_NCHITTEST, "NCHITTEST"}, {WM_NCPAINT, "NCPAINT"},
      {WM_NCACTIVATE, "NCACTIVATE"}, {WM_NCMOUSEMOVE, "NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "NCLBUTTONDOWN"},
      {WM_NCLBUTTONUP, "NCLBUTTONUP"}, {WM_NCLBUTTONDBLCLK, "NCLBUTTONDBLCLK"}, {WM_KEYDOWN, "KEYDOWN"},
      {WM_KEYUP, "KEYUP"}, {WM_CHAR, "CHAR"}, {WM_DEADCHAR, "DEADCHAR"}, {WM_SYSKEYDOWN, "SYSKEYDOWN"},
      {WM_SYSKEYUP, "SYSKEYUP"}, {WM_SYSCHAR, "SYSCHAR"}, {WM_COMMAND, "COMMAND"}, {WM_SYSCOMMAND, "SYSCOMMAND"},
      {WM_TIMER, "TIMER"}, {WM_MOUSEMOVE, "MOUSEMOVE"}, {WM_LBUTTONDOWN, "LBUTTONDOWN"}, {WM_LBUTTONUP, "LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "RBUTTONDOWN"}, {WM_RBUTTONUP, "RBUTTONUP"},
      {WM_PARENTNOTIFY, "PARENTNOTIFY"}, {WM_INITMENU, "INITMENU"}, {WM_INITMENUPOPUP, "INITMENUPOPUP"},
      {WM_MENUSELECT, "MENUSELECT"}, {WM_MENUCHAR, "MENUCHAR"}, {WM_ENTERMENULOOP, "ENTERMENULOOP"},
      {WM_EXITMENULOOP, "EXITMENULOOP"}, {WM_USER, "USER"}, {WM_QUIT, "QUIT"}};
  std::string s;
  for (UINT m : msgs) {
    if (!s.empty()) s += ' ';
    auto it = names.find(m);
    s += it != names.end() ? it->second : "0x" + [&] {
      char b[8];
      std::snprintf(b, sizeof b, "%04X", m);
      return std::string(b);
    }();
  }
  return s;
}

LRESULT Rec16(HWND h, UINT m, WPARAM w, LPARAM l) {
  Log().push_back({h, m, w, l});
  return DefWindowProc(h, m, w, l);
}

LRESULT Rec32(HWND h, w32::UINT m, WPARAM32 w, LPARAM l) {
  Log().push_back({h, static_cast<UINT>(m), w, l});
  return w32::DefWindowProc(h, m, w, l);
}

namespace {
std::set<std::string>& Registered() {
  static std::set<std::string> s;
  return s;
}
}  // namespace

void Class16(const char* name, UINT style, int wndExtra, int clsExtra) {
  if (!Registered().insert(name).second) return;
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = Rec16;
  wc.cbWndExtra = static_cast<std::int16_t>(wndExtra);
  wc.cbClsExtra = static_cast<std::int16_t>(clsExtra);
  wc.hInstance = kInst;
  wc.hbrBackground = 6;
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClass(&wc), 0) << name;
}

bool Register(const char* name, WNDPROC proc, int wndExtra, HBRUSH background, HICON icon) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = static_cast<std::int16_t>(wndExtra);
  wc.hInstance = kInst;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

void Class32(const char* name, UINT style) {
  if (!Registered().insert(name).second) return;
  w32::WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = Rec32;
  wc.hInstance = kInst;
  wc.lpszClassName = name;
  ASSERT_NE(w32::RegisterClass(&wc), 0) << name;
}

void Pump() {
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD); ++guard) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

gfx::Surface ScreenPart(const gfx::Rect32& r) {
  const gfx::Surface& s = gfx::Screen();
  gfx::Rect32 in = gfx::Intersect(r, {0, 0, s.width, s.height});
  gfx::Surface out = gfx::MakeSurface(in.right - in.left, in.bottom - in.top, 24, 0);
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x) out.Row(y - in.top)[x - in.left] = s.Row(y)[x];
  return out;
}

gfx::Surface ScreenPart(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return ScreenPart(gfx::ToRect32(r));
}

void UserTest::SetUp() {
  Pump();  // the desktop's first painting, when a test runs alone
  Log().clear();
}

void UserTest::TearDown() {
  ReleaseCapture();
  for (HWND h; (h = GetTopWindow(0)) != 0;) DestroyWindow(h);
  // Release any button or key a test left down.
  for (UINT vk = 1; vk < 256; ++vk)
    if (GetAsyncKeyState(vk) < 0) {
      if (vk <= 4) inject::MouseButton(vk == 1 ? inject::Button::left : vk == 2 ? inject::Button::right
                                                                                : inject::Button::middle, false);
      else inject::Key(vk, 0, false);
    }
  Pump();
  PostQuitMessage(0);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
  }
  Log().clear();
}

}  // namespace usertest
