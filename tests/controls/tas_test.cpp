// The resource checks of window and control creation read the system's
// heaps as the kernel reports them: each window made takes room in USER's
// heap, each brush in GDI's; the runtime's own local heap is all free.
#include <gtest/gtest.h>

#include "vazovar/fen_outils.h"
#include "win/gdiobj.h"
#include "win/system.h"
#include "win/window.h"

namespace {

// A window and a brush, as a control's creation makes them.
struct Objets {
  win::HWND w = win::CreateWindow("STATIC", "", win::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  win::HBRUSH b = win::CreateSolidBrush(0x00FF00);
  ~Objets() {
    win::DestroyWindow(w);
    win::DeleteObject(b);
  }
};

TEST(Tas, TheResourceFiguresFollowTheSystemsHeaps) {
  // The first window of a process brings the system's own objects.
  { Objets first; }
  std::uint32_t before = kv::dwFEN_TasLibres();
  {
    Objets o;
    ASSERT_TRUE(o.w && o.b);
    std::uint32_t after = kv::dwFEN_TasLibres();
    EXPECT_LT(win::LOWORD(after), win::LOWORD(before));
    EXPECT_LT(win::HIWORD(after), win::HIWORD(before));
  }
  EXPECT_EQ(kv::dwFEN_TasLibres(), before);
  // Window loading stops below 3,000 bytes free in the system's heaps.
  EXPECT_GE(kv::nFEN_RessourcesLibres(), 3000);
  EXPECT_LT(kv::nFEN_RessourcesLibres(), 0xFFFF);
  EXPECT_TRUE(kv::dwFEN_GetWinFlags() & win::WF_PMODE);
}

}  // namespace
