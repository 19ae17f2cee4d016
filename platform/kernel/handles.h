// The handle table of USER and GDI objects.
//
// Windows, menus, cursors, device contexts, pens, brushes, fonts, bitmaps,
// regions, palettes and metafiles all take their 16-bit handle from this one
// table, so that no two live objects of any kind share a number and a handle
// of one kind given where another is expected is refused, not taken for it.
//
// Handles are even numbers from 0x1000 to 64,998: above the small numbers
// (context numbers, control ids) that callers pass in the same parameters as
// a handle, and below 65,000, which callers take as "resources low". Numbers
// are given round the table, so that a freed handle is reused as late as
// possible and a stale handle rarely names a new object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace win::handles {

enum class Kind : std::uint8_t {
  none,
  window,
  menu,
  cursor,  // cursors and icons
  accel,
  dc,
  pen,
  brush,
  font,
  bitmap,
  region,
  palette,
  metafile,
  remote,  // a window of another process of the session (user/remote.h)
};
constexpr int kKinds = static_cast<int>(Kind::remote) + 1;

constexpr std::uint16_t kFirst = 0x1000;
constexpr std::uint16_t kLast = 64998;

// The table itself, read inline by Get and KindOf (every drawing call looks
// up its DC and objects); only this module's functions change it.
namespace detail {
struct Slot {
  void* object;
  Kind kind;
};
constexpr int kSlots = (kLast - kFirst) / 2 + 1;
extern std::array<Slot, kSlots> slots;
inline int IndexOf(std::uint16_t h) { return h < kFirst || h > kLast || (h & 1) ? -1 : (h - kFirst) / 2; }
}  // namespace detail

// A new handle naming `object` (owned by the caller); 0 when the table is full.
std::uint16_t Add(Kind kind, void* object);
// The object of a live handle of that kind, else null.
inline void* Get(std::uint16_t handle, Kind kind) {
  const int i = detail::IndexOf(handle);
  if (i < 0 || kind == Kind::none) return nullptr;
  const detail::Slot& s = detail::slots[static_cast<std::size_t>(i)];
  return s.kind == kind ? s.object : nullptr;
}
template <typename T>
T* As(std::uint16_t handle, Kind kind) {
  return static_cast<T*>(Get(handle, kind));
}
// The kind of a live handle, Kind::none for anything else.
inline Kind KindOf(std::uint16_t handle) {
  const int i = detail::IndexOf(handle);
  return i < 0 ? Kind::none : detail::slots[static_cast<std::size_t>(i)].kind;
}
// Forgets a handle; the object itself is the caller's to free.
void Remove(std::uint16_t handle);
// How many live handles of a kind there are (leak checks).
int Count(Kind kind);
// The live handles of every kind, by kind, in one walk of the table.
std::array<int, kKinds> Counts();

}  // namespace win::handles
