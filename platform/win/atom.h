// Global atoms: names shared by every program of the session (DDE names
// its applications, topics and items by them; RegisterWindowMessage's
// numbers are atoms too).
//
// String atoms are numbers from 0xC000 to 0xFFFE, names of 1 to 255
// characters compared without case; each add counts a reference and each
// delete takes one back. Integer atoms (MAKEINTATOM(n), or the name "#n")
// are the numbers 1 to 0xBFFF themselves, never counted. They live in the
// session's shared segment, so that another process finds the same name
// under the same number; an atom a program never deletes outlives it, as
// on Windows.
//
// String atoms are even numbers (the 16-bit system gives any number of the
// range): so an atom is never the value of a global block's selector,
// which always ends in the bits 111, and a DDE message's word can be told
// for one or the other when it crosses to another process.
#pragma once

#include "win/types.h"

namespace win {

constexpr ATOM MAXINTATOM = 0xC000;
inline LPCSTR MAKEINTATOM(WORD n) { return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(n)); }

// 0 when the name is empty, longer than 255 characters, an integer atom out
// of range, or the table is full.
ATOM GlobalAddAtom(LPCSTR name);
// The atom of a name, 0 when none.
ATOM GlobalFindAtom(LPCSTR name);
// Takes one reference back; 0 on success, the atom itself when it names none.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the name (an integer atom as "#n"), cut to `size` - 1 characters
// and zero-ended; the length copied, 0 when the atom names none.
UINT GlobalGetAtomName(ATOM atom, LPSTR out, int size);

}  // namespace win
