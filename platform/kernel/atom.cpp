// Global atoms in the session's shared segment (see win/atom.h): a hash
// table of 8,192 entries with linear probing; a deleted entry keeps its
// place in the chains until a new name takes it.
#include "win/atom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/shared_seg.h"
#include "win/codepage.h"

namespace win {
namespace {

using namespace shared;

constexpr ATOM kFirst = 0xC000;
constexpr std::size_t kMaxName = 255;

ATOM AtomOf(int index) { return static_cast<ATOM>(kFirst + 2 * index); }
int IndexOf(ATOM a) { return a >= kFirst && !(a & 1) ? (a - kFirst) / 2 : -1; }

std::uint32_t Hash(const std::string& upper) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : upper) h = (h ^ c) * 16777619u;
  return h;
}

std::string Upper(const char* s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(AnsiUpperChar(static_cast<BYTE>(c)));
  return u;
}

bool SameName(std::byte* seg, const AtomEntry& e, const std::string& upper) {
  if (e.refs == 0 || e.name == kDeleted || !BlockSize(seg, e.name)) return false;
  const char* n = reinterpret_cast<const char*>(seg + e.name);
  if (std::strlen(n) != upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (AnsiUpperChar(static_cast<BYTE>(n[i])) != static_cast<BYTE>(upper[i])) return false;
  return true;
}

// An integer atom given as MAKEINTATOM or as "#n": its number (1 to
// 0xBFFF), 0 when the name is none of these, -1 when it is out of range.
long IntegerAtom(LPCSTR name) {
  auto v = reinterpret_cast<std::uintptr_t>(name);
  if (v < 0x10000) return v >= 1 && v < MAXINTATOM ? static_cast<long>(v) : -1;
  if (name[0] != '#' || !name[1]) return 0;
  char* end = nullptr;
  long n = std::strtol(name + 1, &end, 10);
  if (*end) return 0;
  return n >= 1 && n < MAXINTATOM ? n : -1;
}

// The entry of a name (lock held), -1 when none; `place`, when given,
// receives the entry a new name would take (-1 when the table is full).
int Find(std::byte* seg, const std::string& upper, int* place) {
  AtomEntry* t = Atoms(seg);
  int first = -1;
  std::uint32_t h = Hash(upper);
  for (int k = 0; k < kAtoms; ++k) {
    int i = static_cast<int>((h + static_cast<std::uint32_t>(k)) % kAtoms);
    if (t[i].refs == 0) {
      if (first < 0) first = i;
      if (t[i].name != kDeleted) break;  // the end of the chain
      continue;
    }
    if (SameName(seg, t[i], upper)) return i;
  }
  if (place) *place = first;
  return -1;
}

}  // namespace

ATOM GlobalAddAtom(LPCSTR name) {
  if (!name) return 0;
  if (long n = IntegerAtom(name)) return n < 0 ? 0 : static_cast<ATOM>(n);
  std::size_t len = std::strlen(name);
  std::byte* seg = Segment();
  if (!len || len > kMaxName || !seg) return 0;
  std::string upper = Upper(name);
  Lock lock(seg);
  int place = -1;
  int i = Find(seg, upper, &place);
  AtomEntry* t = Atoms(seg);
  if (i >= 0) {
    ++t[i].refs;
    return AtomOf(i);
  }
  if (place < 0) return 0;
  std::uint32_t off = Alloc(seg, static_cast<std::uint32_t>(len + 1));
  if (!off) return 0;
  std::memcpy(seg + off, name, len);
  t[place] = {1, off};
  return AtomOf(place);
}

ATOM GlobalFindAtom(LPCSTR name) {
  if (!name) return 0;
  if (long n = IntegerAtom(name)) return n < 0 ? 0 : static_cast<ATOM>(n);
  std::byte* seg = Segment();
  if (!*name || std::strlen(name) > kMaxName || !seg) return 0;
  std::string upper = Upper(name);
  Lock lock(seg);
  int i = Find(seg, upper, nullptr);
  return i < 0 ? 0 : AtomOf(i);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom >= 1 && atom < MAXINTATOM) return 0;
  int i = IndexOf(atom);
  std::byte* seg = Segment();
  if (i < 0 || !seg) return atom;
  Lock lock(seg);
  AtomEntry& e = Atoms(seg)[i];
  if (e.refs == 0 || e.name == kDeleted) return atom;
  if (--e.refs == 0) {
    Free(seg, e.name);
    e.name = kDeleted;
  }
  return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  std::string name;
  if (atom >= 1 && atom < MAXINTATOM) {
    name = "#" + std::to_string(atom);
  } else {
    int i = IndexOf(atom);
    std::byte* seg = Segment();
    if (i < 0 || !seg) return 0;
    Lock lock(seg);
    const AtomEntry& e = Atoms(seg)[i];
    if (e.refs == 0 || e.name == kDeleted || !BlockSize(seg, e.name)) return 0;
    name = reinterpret_cast<const char*>(seg + e.name);
  }
  std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, name.data(), n);
  out[n] = 0;
  return static_cast<UINT>(n);
}

}  // namespace win
