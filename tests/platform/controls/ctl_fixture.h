// The controls' tests: a parent window that records the notifications its
// controls send (16-bit form: id in wParam, handle and code in lParam), and
// helpers that use the controls as a person would, through win::inject.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../user/fixture.h"
#include "win/controls.h"
#include "win/inject.h"
#include "win/keyboard.h"

namespace ctltest {

struct Note {
  win::UINT id;
  win::UINT code;
  bool operator==(const Note&) const = default;
};

// The WM_COMMAND notifications the parent received, in order.
std::vector<Note>& Notes();
// The notifications with this code.
int Count(win::UINT code);

class Controls : public usertest::UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A child control of the test's parent window.
  win::HWND Make(const char* cls, const char* text, win::DWORD style, int x, int y, int cx, int cy, int id);
  win::HWND parent = 0;
};

// The centre of a window (or a point of its client area) on the screen.
win::POINT OnScreen(win::HWND hwnd, int x = -1, int y = -1);
void ClickOn(win::HWND hwnd, int x = -1, int y = -1);
// Presses and releases a key, with modifiers held around it.
void Press(win::UINT vk, std::vector<win::UINT> held = {});
std::string Text(win::HWND hwnd);
// What the user does in the modal dialog the test opens next: `act` runs
// with the active window at the first tick of a timer, once the dialog's
// loop waits for input.
void When(std::function<void(win::HWND)> act);

}  // namespace ctltest
