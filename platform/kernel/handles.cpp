// The handle table of USER and GDI objects (see handles.h).
#include "kernel/handles.h"

#include <array>

namespace win::handles {
namespace {

constexpr int kSlots = (kLast - kFirst) / 2 + 1;

struct Slot {
  void* object;
  Kind kind;
};

struct Table {
  std::array<Slot, kSlots> slots{};
  int next = 0;  // where the search for a free slot starts
};

Table& T() {
  static Table t;
  return t;
}

int IndexOf(std::uint16_t h) {
  if (h < kFirst || h > kLast || (h & 1)) return -1;
  return (h - kFirst) / 2;
}

}  // namespace

std::uint16_t Add(Kind kind, void* object) {
  Table& t = T();
  for (int n = 0; n < kSlots; ++n) {
    int i = (t.next + n) % kSlots;
    if (t.slots[i].kind == Kind::none) {
      t.slots[i] = {object, kind};
      t.next = (i + 1) % kSlots;
      return static_cast<std::uint16_t>(kFirst + 2 * i);
    }
  }
  return 0;
}

void* Get(std::uint16_t handle, Kind kind) {
  int i = IndexOf(handle);
  if (i < 0 || kind == Kind::none) return nullptr;
  const Slot& s = T().slots[i];
  return s.kind == kind ? s.object : nullptr;
}

Kind KindOf(std::uint16_t handle) {
  int i = IndexOf(handle);
  return i < 0 ? Kind::none : T().slots[i].kind;
}

void Remove(std::uint16_t handle) {
  int i = IndexOf(handle);
  if (i >= 0) T().slots[i] = {nullptr, Kind::none};
}

int Count(Kind kind) { return Counts()[static_cast<int>(kind)]; }

std::array<int, kKinds> Counts() {
  std::array<int, kKinds> n{};
  for (const Slot& s : T().slots) ++n[static_cast<int>(s.kind)];
  return n;
}

}  // namespace win::handles
