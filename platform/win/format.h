// wsprintf and wvsprintf with the 16-bit system's semantics.
//
// Directives: %[-][#][0][width][.precision][l]type with type c, d, i, u, x,
// X, s (and %% for '%'). Without 'l', d/i/u/x/X take a 16-bit value; with
// 'l', a 32-bit one. '#' prefixes x and X with 0x and 0X. Precision limits
// the characters of %s and gives the least digits of numbers. The output
// stops at 1,024 characters (1,023 and the NUL) or at the buffer's size,
// whichever is smaller.
//
// Arguments are typed (FmtArg), so that a missing argument formats as 0 or
// the empty text instead of reading past the list, and a text directive
// given a number (or the reverse) formats the empty text or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "win/types.h"

namespace win {

struct FmtArg {
  enum Kind : std::uint8_t { Int, Text } kind;
  std::int64_t i;
  const char* s;

  FmtArg(const char* t) : kind(Text), i(0), s(t) {}
  FmtArg(char* t) : kind(Text), i(0), s(t) {}
  FmtArg(const std::string& t) : kind(Text), i(0), s(t.c_str()) {}
  FmtArg(std::nullptr_t) : kind(Text), i(0), s(nullptr) {}  // formats "(null)" as text
  template <class T, class = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
  FmtArg(T v) : kind(Int), i(static_cast<std::int64_t>(v)), s(nullptr) {}
};

constexpr std::size_t WSPRINTF_MAX = 1024;

// Formats into `out` (at most `size` bytes with the NUL, and never more than
// WSPRINTF_MAX); returns the characters written without the NUL.
int wvsprintf(LPSTR out, std::size_t size, LPCSTR fmt, const FmtArg* args, std::size_t count);
int wsprintf(LPSTR out, std::size_t size, LPCSTR fmt, std::initializer_list<FmtArg> args);
// The same into a string (at most 1,023 characters).
std::string FormatW(LPCSTR fmt, std::initializer_list<FmtArg> args);
// True when every directive of `fmt` is one that wvsprintf accepts.
bool FormatIsValid(LPCSTR fmt);

}  // namespace win
