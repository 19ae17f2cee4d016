// Sorting of the Win32 object spaces: the runtime's iterative quicksort
// (core/tri.h: median of three, the larger part pushed, short ranges by
// insertion), reached through the 32-bit callbacks of this build.
#include <cstring>

#include "core/tri.h"
#include "win32/dyn.h"

namespace kv::w32 {
namespace {

// The sign is taken before the narrowing: a cast alone would turn a result of 65,536 into 0 and
// report two different elements as equal.
std::int16_t Signe(std::int32_t r) { return static_cast<std::int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0); }

// The default order is that of unsigned bytes, not of numbers: with little-endian 16-bit elements,
// 256 (00 01) comes before 1 (01 00).
std::int32_t CompareOctets(const void* a, const void* b, std::uint32_t width) { return std::memcmp(a, b, width); }

void EchangeOctets(void* a, void* b, std::uint32_t width) {
  auto* x = static_cast<std::uint8_t*>(a);
  auto* y = static_cast<std::uint8_t*>(b);
  for (std::uint32_t k = 0; k < width; ++k) {
    std::uint8_t t = x[k];
    x[k] = y[k];
    y[k] = t;
  }
}

struct Tableau {
  std::uint8_t* base;
  std::uint32_t width;
  DYN_Compare compare;
  DYN_Echange swap;
  // Element 3 of a table 10 bytes wide starts 30 bytes after `base`.
  std::uint8_t* At(std::int32_t i) const { return base + std::size_t(i) * width; }
};

struct Indexe {
  void* context;
  DYN_CompareIndexe compare;
  DYN_EchangeIndexe swap;
  DYN_ElementIndexe element;
};

}  // namespace

void vDynTrie(void* base, std::uint32_t count, std::uint32_t width, DYN_Compare compare, DYN_Echange swap) {
  // Fewer than two elements are already in order, and a width of 0 leaves nothing to compare or
  // move.
  if (!base || count < 2 || !width) return;
  Tableau t{static_cast<std::uint8_t*>(base), width, compare ? compare : CompareOctets, swap ? swap : EchangeOctets};
  // The lambdas capture nothing, so they pass as plain function pointers; the table reaches them
  // through `&t`, which lives only as long as this call.
  bTRI_TriIndirect(
      &t, static_cast<std::int32_t>(count),
      [](void* c, std::int32_t i, const void* p) {
        auto* a = static_cast<Tableau*>(c);
        return Signe(a->compare(a->At(i), p, a->width));
      },
      [](void* c, std::int32_t i, std::int32_t j) {
        auto* a = static_cast<Tableau*>(c);
        if (i != j) a->swap(a->At(i), a->At(j), a->width);
      },
      [](void* c, std::int32_t i) -> const void* { return static_cast<Tableau*>(c)->At(i); });
}

std::int16_t bDynTrieIndexe(void* context, std::int32_t count, DYN_CompareIndexe compare, DYN_EchangeIndexe swap,
                            DYN_ElementIndexe element) {
  // No defaults here, unlike vDynTrie: the elements are known only by index, so there are no bytes
  // to compare or exchange.
  if (!compare || !swap || !element) return 0;
  Indexe x{context, compare, swap, element};
  return bTRI_TriIndirect(
      &x, count,
      [](void* c, std::int32_t i, const void* p) {
        auto* a = static_cast<Indexe*>(c);
        return Signe(a->compare(a->context, i, p));
      },
      [](void* c, std::int32_t i, std::int32_t j) {
        auto* a = static_cast<Indexe*>(c);
        // Equal indices are passed on to the caller's exchange, where vDynTrie filters them out.
        a->swap(a->context, i, j);
      },
      [](void* c, std::int32_t i) {
        auto* a = static_cast<Indexe*>(c);
        return a->element(a->context, i);
      });
}

}  // namespace kv::w32
