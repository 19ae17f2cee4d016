// A small fixture for the window tests: recording window procedures in both
// forms, a message pump that never waits, and a clean desktop after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/input.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/window.h"
#include "gdi/surface.h"

namespace usertest {

struct Seen {
  win::HWND hwnd;
  win::UINT msg;
  win::WPARAM32 wParam;
  win::LPARAM lParam;
};

// Every message a recording procedure received, in order.
std::vector<Seen>& Log();
// The numbers of the messages `hwnd` received (every window when 0),
// leaving out the ones in `skip`.
std::vector<win::UINT> Got(win::HWND hwnd = 0, const std::vector<win::UINT>& skip = {});
// The same without painting, cursor, hit-testing and mouse moves.
std::vector<win::UINT> Quiet(win::HWND hwnd, std::vector<win::UINT> skip = {});
// Readable message names for failure reports.
std::string Names(const std::vector<win::UINT>& msgs);

// A 16-bit procedure that records and passes to DefWindowProc.
win::LRESULT Rec16(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
// The same in the Win32 form.
win::LRESULT Rec32(win::HWND, win::w32::UINT, win::WPARAM32, win::LPARAM);

// Registers a class of the test instance with Rec16 (registered once per name).
void Class16(const char* name, win::UINT style = 0, int wndExtra = 0, int clsExtra = 0);
// Registers a class of the test instance with a procedure of its own, its
// window bytes, background brush and icon; false when it could not.
bool Register(const char* name, win::WNDPROC proc, int wndExtra = 0, win::HBRUSH background = 0,
              win::HICON icon = 0);
void Class32(const char* name, win::UINT style = 0);

// Takes and dispatches every message waiting, without letting other tasks run.
void Pump();

// What the screen shows within `r` (held to the screen), or of a window with
// its frame: the pictures compared with golden images.
win::gfx::Surface ScreenPart(const win::gfx::Rect32& r);
win::gfx::Surface ScreenPart(win::HWND hwnd);

constexpr win::HINSTANCE kInst = 0x0427;

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace usertest

#define EXPECT_MSGS(got, ...)                                                       \
  do {                                                                              \
    std::vector<win::UINT> want_ = {__VA_ARGS__};                                   \
    std::vector<win::UINT> got_ = (got);                                            \
    EXPECT_EQ(usertest::Names(got_), usertest::Names(want_));                       \
  } while (0)
