// Library-name table.
#include "core/names.h"

#include <cstring>

#include "kv/segment.h"
#include "win/memory.h"

namespace kv {
namespace {

// Resolves library indexes to file names and version texts, separately for each client.
// vINS_FixeTableVersions records the client's own table as a far pointer, and the other functions
// turn it back into an address at each call. Names fall back on the built-in list while no table
// is recorded; versions and the two free words have no such fallback.
struct NamesGlobals {
  win::FARPTR lpTable;  // the client's INS_TableVersions, 0 when none
};
win::PerClient<NamesGlobals> g(KvSegment());

#if KV_WIN32
constexpr const char kImages[] = "DARER432.DLL";  // the Win32 image library
#else
constexpr const char kImages[] = "KVIMG416.DLL";
#endif
// The order must match the DLL_ constants of names.h: index 5, DLL_IMG, is kImages.
constexpr const char* kBuiltIn[] = {
    "KVEXE416.DLL", "KVQF416.DLL",  "KVDB416.DLL",  "KVSQL416.DLL",
    "KVCPL416.DLL", kImages,        "KVFIC416.DLL", "KVEXE432.DLL",
};
constexpr std::int16_t kBuiltInCount = sizeof kBuiltIn / sizeof kBuiltIn[0];

const char kEmpty[] = "";

// The row of a valid index of the client's table; null otherwise.
INS_LigneVersion* Row(std::int16_t index) {
  INS_TableVersions* t = pstINS_TableVersionsDll();
  if (!t || index < 0 || index > t->nMax) return nullptr;
  win::FARPTR at = t->lpLignes + static_cast<win::FARPTR>(index) * sizeof(INS_LigneVersion);
  // A carry out of the 16-bit offset would change the selector. With the first row at offset
  // 65,530, row 1 would lie at 65,552, so it is refused.
  if (win::SELECTOROF(at) != win::SELECTOROF(t->lpLignes)) return nullptr;
  return static_cast<INS_LigneVersion*>(win::PtrFromFar(at, sizeof(INS_LigneVersion)));
}

}  // namespace

void vINS_FixeTableVersions(INS_TableVersions* table) {
  g->lpTable = table ? win::FarFromPtr(table) : 0;
}

INS_TableVersions* pstINS_TableVersionsDll() {
  if (!g->lpTable) return nullptr;
  return static_cast<INS_TableVersions*>(win::PtrFromFar(g->lpTable, sizeof(INS_TableVersions)));
}

const char* pszINS_NomDll(std::int16_t index) {
  // A recorded table replaces the built-in list entirely: an index it lacks gives the empty text,
  // not the built-in name.
  if (!pstINS_TableVersionsDll())
    return index >= 0 && index < kBuiltInCount ? kBuiltIn[index] : kEmpty;
  INS_LigneVersion* r = Row(index);
  if (!r) return kEmpty;
  r->szNom[sizeof r->szNom - 1] = 0;  // the client's row may lack its zero
  return r->szNom;
}

const char* pszINS_VersionDll(std::int16_t index) {
  INS_LigneVersion* r = Row(index);
  if (!r) return kEmpty;
  r->szVersion[sizeof r->szVersion - 1] = 0;
  return r->szVersion;
}

const char* pszINS_FixeVersionDll(std::int16_t index, const char* text) {
  INS_LigneVersion* r = text ? Row(index) : nullptr;
  if (!r) return kEmpty;
  // Eight characters and the zero fill the 9 bytes of szVersion.
  std::size_t n = strnlen(text, 8);
  std::memcpy(r->szVersion, text, n);
  r->szVersion[n] = 0;
  return r->szVersion;
}

std::int16_t bINS_LitMotsTableVersions(std::uint16_t* first, std::uint16_t* second) {
  INS_TableVersions* t = pstINS_TableVersionsDll();
  if (!t) return 0;
  if (first) *first = t->wMot1;
  if (second) *second = t->wMot2;
  return 1;
}

std::int16_t bINS_FixeMotsTableVersions(std::uint16_t first, std::uint16_t second) {
  INS_TableVersions* t = pstINS_TableVersionsDll();
  if (!t) return 0;
  t->wMot1 = first;
  t->wMot2 = second;
  return 1;
}

}  // namespace kv
