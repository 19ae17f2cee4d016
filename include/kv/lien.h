// A far pointer held in a record: the selector:offset of a global block,
// resolved through the platform's selectors on every use.
//
// Records that the runtime links to each other (window and control records,
// rings, step stacks, event rows) keep their links in this form, as the
// 16-bit runtime keeps far pointers: a link stays valid while its block
// lives, survives a byte-for-byte copy of the record, and a stale or stray
// link resolves to null instead of into freed memory. The record stays
// trivially copyable; 0 is no link.
#pragma once

#include <cstddef>
#include <type_traits>

#include "win/memory.h"

namespace kv {

// The bytes a link's block must hold for it to resolve: the whole record,
// or less for a record that is opaque where the link is declared.
template <class T>
struct LienTaille {
  static constexpr std::size_t value = sizeof(T);
};

// Byte-aligned: links sit at any offset of the packed records.
#pragma pack(push, 1)
template <class T>
struct Lien {
  win::FARPTR fp;  // selector:offset; 0 none

  // The record, or null when the link is 0 or no longer names a live block
  // that holds a whole T.
  T* get() const { return fp ? static_cast<T*>(win::PtrFromFar(fp, LienTaille<T>::value)) : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return fp != 0; }
  bool operator==(const Lien& o) const { return fp == o.fp; }
  bool operator==(const T* p) const { return fp == De(p).fp; }

  Lien& operator=(T* p) {
    fp = De(p).fp;
    return *this;
  }

  static Lien De(const T* p) { return Lien{p ? win::FarFromPtr(p) : 0}; }
};
#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<Lien<int>> && sizeof(Lien<int>) == 4 &&
              alignof(Lien<int>) == 1);

}  // namespace kv
