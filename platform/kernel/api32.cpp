// Windows entries of the system's modules with the Win32 widths, for the
// Win32 modules that bind them by name (the rows of USER32 in api16.cpp's
// table): int, UINT and BOOL are 32 bits there, and so is a handle, whose
// low word is the platform's (a high word not 0 names nothing).
//
//   USER32
//   int32_t SetScrollInfo(DWORD hwnd, int32_t bar, const SCROLLINFO* si, int32_t redraw)
//   int32_t GetScrollInfo(DWORD hwnd, int32_t bar, SCROLLINFO* si)
#include <cstdint>

#include "win/scroll.h"

#define API32 __attribute__((visibility("default")))

namespace {

bool Handle16(std::uint32_t h) { return h <= 0xFFFF; }

}  // namespace

extern "C" {

API32 std::int32_t SetScrollInfo(std::uint32_t hwnd, std::int32_t bar, const win::SCROLLINFO* si,
                                 std::int32_t redraw) {
  if (!Handle16(hwnd)) return 0;
  return win::SetScrollInfo(static_cast<win::HWND>(hwnd), bar, si, redraw ? win::TRUE : win::FALSE);
}

API32 std::int32_t GetScrollInfo(std::uint32_t hwnd, std::int32_t bar, win::SCROLLINFO* si) {
  if (!Handle16(hwnd)) return 0;
  return win::GetScrollInfo(static_cast<win::HWND>(hwnd), bar, si);
}

}  // extern "C"
