// Icons and cursors made from bits; the cursor and caret state.
#include <gtest/gtest.h>

#include "../../platform/src/icon.h"
#include "../../platform/src/surface.h"
#include "support.h"
#include "win/cursor.h"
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
