// The handle table of USER and GDI objects (see handles.h).
#include "kernel/handles.h"

#include <array>

namespace win::handles {

// Zero until used: constant-initialised, so there before any constructor runs.
std::array<detail::Slot, detail::kSlots> detail::slots{};

namespace {

using detail::IndexOf;
using detail::kSlots;
using detail::slots;

int g_next = 0;  // where the search for a free slot starts

}  // namespace

std::uint16_t Add(Kind kind, void* object) {
  for (int n = 0; n < kSlots; ++n) {
    int i = (g_next + n) % kSlots;
    if (slots[i].kind == Kind::none) {
      slots[i] = {object, kind};
      g_next = (i + 1) % kSlots;
      return static_cast<std::uint16_t>(kFirst + 2 * i);
    }
  }
  return 0;
}

void Remove(std::uint16_t handle) {
  int i = IndexOf(handle);
  if (i >= 0) slots[i] = {nullptr, Kind::none};
}

int Count(Kind kind) { return Counts()[static_cast<int>(kind)]; }

std::array<int, kKinds> Counts() {
  std::array<int, kKinds> n{};
  for (const detail::Slot& s : slots) ++n[static_cast<int>(s.kind)];
  return n;
}

}  // namespace win::handles
