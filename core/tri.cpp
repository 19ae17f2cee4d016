// Iterative quicksort with an explicit stack of ranges; short ranges are
// finished by insertion.
#include "core/tri.h"

#include <cstring>

namespace kv {
namespace {

// A range of at most this many elements is finished by insertion.
constexpr std::int32_t TRI_COURT = 7;
// The smaller part is always sorted first, so the stack never holds more
// than log2(n / 8) + 1 ranges: 30 cover every 32-bit count.
constexpr int TRI_PILE = 32;

// The one algorithm over any element access: Acces gives element(i),
// swap(i, j) and compare(i, p).
template <class Acces>
void Trie(Acces& a, std::int32_t n) {
  struct Plage {
    std::int32_t bas, haut;  // [bas, haut)
  };
  Plage pile[TRI_PILE];
  int profondeur = 0;
  std::int32_t bas = 0, haut = n;
  for (;;) {
    while (haut - bas > TRI_COURT) {
      a.swap(bas + (haut - bas) / 2, bas);
      std::int32_t i = bas, j = haut - 1;
      if (a.compare(i, a.element(j)) > 0) a.swap(i, j);
      if (a.compare(bas, a.element(j)) > 0) a.swap(bas, j);
      const void* p = a.element(bas);
      for (;;) {
        // The bounds only matter for a comparison that is not a true order.
        do ++i; while (i < haut - 1 && a.compare(i, p) < 0);
        do --j; while (j > bas && a.compare(j, p) > 0);
        if (i > j) break;
        a.swap(i, j);
      }
      a.swap(bas, j);
      if (j - bas > haut - i) {
        pile[profondeur++] = {bas, j};
        bas = i;
      } else {
        pile[profondeur++] = {i, haut};
        haut = j;
      }
    }
    for (std::int32_t k = bas; k < haut; ++k)
      for (std::int32_t m = k; m > bas && a.compare(m - 1, a.element(m)) > 0; --m) a.swap(m - 1, m);
    if (profondeur == 0) return;
    --profondeur;
    bas = pile[profondeur].bas;
    haut = pile[profondeur].haut;
  }
}

struct Indirect {
  void* ctx;
  TRI_Compare cmp;
  TRI_Echange ech;
  TRI_Element elt;
  const void* element(std::int32_t i) { return elt(ctx, i); }
  void swap(std::int32_t i, std::int32_t j) { ech(ctx, i, j); }
  std::int16_t compare(std::int32_t i, const void* p) { return cmp(ctx, i, p); }
};

struct Tableau {
  std::uint8_t* base;
  std::uint16_t size;
  TRI_CompareOctets cmp;
  TRI_EchangeOctets ech;
  const void* element(std::int32_t i) { return base + std::size_t(i) * size; }
  void swap(std::int32_t i, std::int32_t j) {
    if (i != j) ech(base + std::size_t(i) * size, base + std::size_t(j) * size, size);
  }
  std::int16_t compare(std::int32_t i, const void* p) { return cmp(element(i), p, size); }
};

}  // namespace

std::int16_t bTRI_TriIndirect(void* context, std::int32_t n, TRI_Compare compare, TRI_Echange swap,
                              TRI_Element element) {
  if (!compare || !swap || !element) return 0;
  Indirect a{context, compare, swap, element};
  if (n > 0) Trie(a, n);
  return 1;
}

std::int16_t bTRI_TriTableau(void* base, std::uint16_t n, std::uint16_t size, TRI_CompareOctets compare,
                             TRI_EchangeOctets swap) {
  Tableau a{static_cast<std::uint8_t*>(base), size, compare ? compare : nTRI_CompareOctets,
            swap ? swap : vTRI_EchangeOctets};
  if (n > 0 && base) Trie(a, n);
  return 1;
}

std::int16_t nTRI_CompareOctets(const void* a, const void* b, std::uint16_t size) {
  int r = std::memcmp(a, b, size);
  return static_cast<std::int16_t>(r < 0 ? -1 : r > 0 ? 1 : 0);
}

void vTRI_EchangeOctets(void* a, void* b, std::uint16_t size) {
  auto* x = static_cast<std::uint8_t*>(a);
  auto* y = static_cast<std::uint8_t*>(b);
  std::uint16_t mots = size / 2;
  for (std::uint16_t k = 0; k < mots; ++k, x += 2, y += 2) {
    std::uint16_t t;
    std::memcpy(&t, x, 2);
    std::memmove(x, y, 2);
    std::memcpy(y, &t, 2);
  }
  if (size & 1) {
    std::uint8_t t = *x;
    *x = *y;
    *y = t;
  }
}

}  // namespace kv
