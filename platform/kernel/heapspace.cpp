// USER's and GDI's local heaps: how full Windows 3.1's would be with the
// objects the platform holds.
//
// Each heap is a 64 KiB segment (65,520 bytes of room). The system's own
// records (classes, queues, tasks, the heap's own) take a part from the
// start, and every live object of the handle table (the desktop and the
// stock objects among them) takes about what Windows 3.1 gave its kind:
//
//   USER  window 96  menu 48  icon or cursor 32  accelerator table 16
//   GDI   DC 320  pen 24  brush 24  font 72  bitmap 48  region 56
//         palette 40  metafile 40
#include <algorithm>

#include "kernel/handles.h"
#include "win/system.h"
#include "win/task.h"

namespace win {
namespace {

using handles::Kind;

constexpr DWORD kHeap = 65520;
constexpr DWORD kUserBase = 7000, kGdiBase = 5000;

struct Cost {
  Kind kind;
  DWORD bytes;
};
constexpr Cost kUser[] = {{Kind::window, 96}, {Kind::menu, 48}, {Kind::cursor, 32}, {Kind::accel, 16}};
constexpr Cost kGdi[] = {{Kind::dc, 320},    {Kind::pen, 24},    {Kind::brush, 24},   {Kind::font, 72},
                         {Kind::bitmap, 48}, {Kind::region, 56}, {Kind::palette, 40}, {Kind::metafile, 40}};

template <std::size_t N>
DWORD FreeOf(DWORD base, const Cost (&costs)[N]) {
  const auto counts = handles::Counts();
  DWORD used = base;
  for (const Cost& c : costs) used += c.bytes * static_cast<DWORD>(counts[static_cast<int>(c.kind)]);
  return used < kHeap ? kHeap - used : 0;
}

DWORD UserFree() { return FreeOf(kUserBase, kUser); }
DWORD GdiFree() { return FreeOf(kGdiBase, kGdi); }
UINT Percent(DWORD free) { return static_cast<UINT>(free * 100 / kHeap); }

}  // namespace

UINT GetFreeSystemResources(UINT kind) {
  switch (kind) {
    case GFSR_SYSTEMRESOURCES: return Percent(std::min(UserFree(), GdiFree()));
    case GFSR_GDIRESOURCES: return Percent(GdiFree());
    case GFSR_USERRESOURCES: return Percent(UserFree());
    default: return 0;
  }
}

DWORD GetHeapSpaces(HMODULE module) {
  if (module == 0 || ModuleLinuxPath(module).empty()) return 0;
  DWORD free = module == GetModuleHandle("USER") ? UserFree() : module == GetModuleHandle("GDI") ? GdiFree() : kHeap;
  return MAKELONG(static_cast<WORD>(free), static_cast<WORD>(kHeap));
}

}  // namespace win
