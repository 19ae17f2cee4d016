// Icons and cursors made from bits; the cursor and caret state.
#include <gtest/gtest.h>

#include "user/icon.h"
#include "gdi/surface.h"
#include "support.h"
#include <unistd.h>

#include <vector>

#include "win/cursor.h"
#include "win/gdiobj.h"
#include "win/draw.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/task.h"
#include "win/window.h"
#include "win/input.h"
#include "win/menu.h"
#include "win/resource.h"

using namespace win;

namespace {

TEST(Cursor, CreateIconAndCursorFromBits) {
  // 3x2, rows padded to 16 bits.
  const std::uint8_t andBits[] = {0b10100000, 0, 0b01000000, 0};
  const std::uint8_t mono[] = {0b01100000, 0, 0b11100000, 0};
  HCURSOR c = CreateCursor(0, 2, 1, 3, 2, andBits, mono);
  ASSERT_NE(c, 0);
  const icon::Picture* p = icon::Of(c);
  EXPECT_FALSE(p->isIcon);
  EXPECT_EQ(p->hotSpot.x, 2);
  EXPECT_EQ(p->andMask, (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(p->xorColor, (std::vector<std::uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
  EXPECT_FALSE(DestroyIcon(c)) << "a cursor is not an icon";
  EXPECT_TRUE(DestroyCursor(c));

  // 24 bits a pixel: blue, green, red; 2 pixels = 6 bytes, a 16-bit row.
  const std::uint8_t colour[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 1, 2, 3, 4, 5, 6};
  const std::uint8_t and2[] = {0, 0, 0xFF, 0};
  HICON i = CreateIcon(0, 2, 2, 1, 24, and2, colour);
  ASSERT_NE(i, 0);
  EXPECT_EQ(icon::Of(i)->xorColor, (std::vector<std::uint32_t>{0x302010, 0x605040, 0x030201, 0x060504}));
  HICON copy = CopyIcon(0, i);
  EXPECT_TRUE(DestroyIcon(i));
  ASSERT_NE(icon::Of(copy), nullptr);
  EXPECT_EQ(icon::Of(copy)->xorColor[0], 0x302010u);
  EXPECT_TRUE(DestroyIcon(copy));

  EXPECT_EQ(CreateIcon(0, 2, 2, 1, 8, and2, colour), 0) << "8 bits: no device format here";
  EXPECT_EQ(CreateIcon(0, 0, 2, 1, 24, and2, colour), 0);
  EXPECT_EQ(CreateIcon(0, 2, 2, 1, 24, nullptr, colour), 0);
  EXPECT_EQ(CreateCursor(0, 3, 0, 3, 2, andBits, mono), 0) << "hot spot outside";
}

TEST(Cursor, ShapeCountPlaceAndClip) {
  kvtest::FreshSession("[Display]\nSize=640x480\n");
  gfx::ResetScreen();
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  SetCursor(0);
  EXPECT_EQ(SetCursor(arrow), 0);
  EXPECT_EQ(SetCursor(wait), arrow);
  HMENU notACursor = CreateMenu();
  EXPECT_EQ(SetCursor(notACursor), wait) << "a handle of another kind changes nothing";
  DestroyMenu(notACursor);
  EXPECT_EQ(GetCursor(), wait);
  const std::uint8_t bits[2] = {};
  HCURSOR own = CreateCursor(0, 0, 0, 1, 1, bits, bits);
  SetCursor(own);
  EXPECT_FALSE(DestroyCursor(own)) << "the cursor shown stays";
  SetCursor(arrow);
  EXPECT_TRUE(DestroyCursor(own));

  const int start = ShowCursor(1) - 1;
  EXPECT_EQ(ShowCursor(0), start);
  EXPECT_EQ(ShowCursor(0), start - 1);
  EXPECT_EQ(ShowCursor(1), start);

  POINT pt;
  SetCursorPos(300, 20);
  RECT clip{100, 100, 200, 150};
  ClipCursor(&clip);
  GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 199) << "the pointer moves into a new clip";
  EXPECT_EQ(pt.y, 100);
  pt = cursor::ClipPoint(10, 400);
  EXPECT_EQ(pt.x, 100);
  EXPECT_EQ(pt.y, 149);
  RECT got;
  GetClipCursor(&got);
  EXPECT_EQ(got.right, 200);
  RECT outside{1000, 1000, 1100, 1100};
  ClipCursor(&outside);
  GetClipCursor(&got);
  EXPECT_EQ(got.left, 100) << "a clip off the screen is refused";
  ClipCursor(nullptr);
  GetClipCursor(&got);
  EXPECT_EQ(got.right, 640);
  EXPECT_EQ(got.bottom, 480);
}

TEST(Cursor, Caret) {
  const HWND a = 0x2000;
  const HWND b = 0x2002;
  DestroyCaret();
  EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret";
  EXPECT_FALSE(CreateCaret(0, 0, 2, 10));
  ASSERT_TRUE(CreateCaret(a, 0, 0, 12));
  EXPECT_EQ(cursor::Caret().width, 1) << "0 takes the border width";
  EXPECT_EQ(cursor::Caret().height, 12);
  EXPECT_EQ(cursor::Caret().hideCount, 1) << "hidden until shown";
  EXPECT_FALSE(ShowCaret(b)) << "not b's caret";
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_FALSE(ShowCaret(a)) << "shown already";
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(HideCaret(0));
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_EQ(cursor::Caret().hideCount, 1) << "hiding adds up";
  EXPECT_TRUE(ShowCaret(0));
  EXPECT_TRUE(SetCaretPos(5, 7));
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 7);
  ASSERT_TRUE(CreateCaret(b, 1, 3, 4));
  EXPECT_EQ(cursor::Caret().owner, b) << "a's caret gives way";
  EXPECT_EQ(cursor::Caret().bitmap, 1);
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 0);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(DestroyCaret());
  EXPECT_EQ(cursor::Caret().owner, 0);

  kvtest::FreshSession();
  SetCaretBlinkTime(0);
  EXPECT_EQ(GetCaretBlinkTime(), 1u);
  SetCaretBlinkTime(250);
  EXPECT_EQ(GetCaretBlinkTime(), 250u);
}

}  // namespace

namespace {

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

std::uint32_t At(int x, int y) { return gfx::Screen().Row(y)[x]; }

// The caret inverts its rectangle, blinks, and leaves nothing behind.
TEST(Cursor, TheCaretOnTheScreen) {
  kvtest::FreshSession();
  gfx::ResetScreen();
  WNDCLASS wc{};
  wc.lpfnWndProc = Plain;
  wc.hInstance = TaskInstance(GetCurrentTask());
  wc.lpszClassName = "CARETTEST";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindow("CARETTEST", "", WS_POPUP | WS_VISIBLE, 20, 20, 100, 60, 0, 0, wc.hInstance, nullptr);
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  HDC dc = GetDC(w);
  RECT all{0, 0, 100, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(w, dc);
  ASSERT_EQ(At(25, 25), 0xFFFFFFu);

  SetCaretBlinkTime(15);
  ASSERT_TRUE(CreateCaret(w, 0, 2, 10));
  ASSERT_TRUE(SetCaretPos(5, 5));
  EXPECT_EQ(At(25, 25), 0xFFFFFFu) << "hidden until shown";
  ASSERT_TRUE(ShowCaret(w));
  EXPECT_EQ(At(25, 25), 0u);
  EXPECT_EQ(At(26, 34), 0u);
  EXPECT_EQ(At(27, 25), 0xFFFFFFu) << "two pixels wide";
  EXPECT_EQ(At(25, 35), 0xFFFFFFu) << "ten high";

  // It blinks off and on again.
  std::vector<std::uint32_t> seen;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 2000 && seen.size() < 3) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (seen.empty() || seen.back() != At(25, 25)) seen.push_back(At(25, 25));
    usleep(2000);
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 0xFFFFFF, 0}));

  ASSERT_TRUE(SetCaretPos(40, 30));
  EXPECT_EQ(At(25, 25), 0xFFFFFFu) << "moved away, the old place is clean";
  EXPECT_EQ(At(60, 50), 0u) << "drawn at once at the new place";
  ASSERT_TRUE(HideCaret(w));
  EXPECT_EQ(At(60, 50), 0xFFFFFFu);
  ASSERT_TRUE(ShowCaret(w));
  EXPECT_EQ(At(60, 50), 0u);
  ASSERT_TRUE(DestroyCaret());
  EXPECT_EQ(At(60, 50), 0xFFFFFFu) << "nothing left behind";

  // A caret whose window goes away goes with it.
  ASSERT_TRUE(CreateCaret(w, 1, 4, 4));
  ShowCaret(w);
  DestroyWindow(w);
  const DWORD again = GetTickCount();
  while (cursor::Caret().owner && GetTickCount() - again < 2000) {
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    usleep(2000);
  }
  EXPECT_EQ(cursor::Caret().owner, 0);
  UnregisterClass("CARETTEST", wc.hInstance);
  SetCaretBlinkTime(530);
}

}  // namespace
