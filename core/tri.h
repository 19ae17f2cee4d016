// Sorting of elements known only by their index.
//
// The caller reaches its elements through three callbacks (the element's
// address, the exchange of two elements, the comparison of an element with
// an address) and gets its context back in each. Memory zones sort their
// offset lists this way and tables their rows. The sort is not stable.
#pragma once

#include <cstdint>

namespace kv {

// Address of element i (or whatever the comparison is to receive for it).
using TRI_Element = const void* (*)(void* context, std::int32_t i);
// Exchanges elements i and j.
using TRI_Echange = void (*)(void* context, std::int32_t i, std::int32_t j);
// Negative when element i sorts before the element whose address is p, 0
// when equal, positive when after.
using TRI_Compare = std::int16_t (*)(void* context, std::int32_t i, const void* p);

// Sorts elements 0 .. n - 1 ascending; FALSE at once when a callback is null.
std::int16_t bTRI_TriIndirect(void* context, std::int32_t n, TRI_Compare compare, TRI_Echange swap,
                              TRI_Element element);

// The same on n elements of `size` bytes at `base`.
using TRI_CompareOctets = std::int16_t (*)(const void* a, const void* b, std::uint16_t size);
using TRI_EchangeOctets = void (*)(void* a, void* b, std::uint16_t size);
// Null callbacks default to nTRI_CompareOctets and vTRI_EchangeOctets.
std::int16_t bTRI_TriTableau(void* base, std::uint16_t n, std::uint16_t size, TRI_CompareOctets compare,
                             TRI_EchangeOctets swap);
std::int16_t nTRI_CompareOctets(const void* a, const void* b, std::uint16_t size);
void vTRI_EchangeOctets(void* a, void* b, std::uint16_t size);

}  // namespace kv
