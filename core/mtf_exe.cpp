// The library stored in an executable.
//
// Two forms are read:
// - an NE image: "MZ" header, u32 at 60 the new header's offset; "NE"
//   header, u16 at 36 the resource table's offset and u16 at 38 the
//   resident-name table's (both from the new header; equal: no resources).
//   Resource table: u16 alignment shift, then per type {u16 type id (0 ends;
//   high bit: an integer type, else the offset of its name, a length-prefixed
//   text, in the table), u16 count, 4 reserved bytes, count entries of 12
//   bytes {u16 offset in alignment units, u16 length, u16 flags, u16 id,
//   4 reserved}}. The library is resource 256 (id 0x8100) of type "BIBLI";
//   without such a type, the first resource of a type whose id is 256.
// - any other file (the client programs of this system): a block appended
//   at the end, closed by a 16-byte trailer:
//     -16  8  "KVBIBLI\0"
//      -8  4  u32 offset of the library in the file
//      -4  4  u32 length of the library
//   the library lying wholly before the trailer.
#include <cstring>
#include <string>
#include <vector>

#include "core/dosprim.h"
#include "core/mtf.h"
#include "win/task.h"

namespace kv {

namespace {

constexpr char kTrailer[8] = {'K', 'V', 'B', 'I', 'B', 'L', 'I', 0};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (std::uint32_t{U16(p + 2)} << 16); }

bool LitA(std::int16_t h, std::uint32_t pos, void* buffer, std::uint32_t count) {
  std::uint32_t got = 0;
  return bDOS_SeekFile(h, static_cast<std::int32_t>(pos), 0, nullptr) && bDOS_ReadFile(h, buffer, count, &got) &&
         got == count;
}

// The library offset from an NE resource table held in `t`.
std::int32_t DepuisTable(const std::vector<std::uint8_t>& t, std::uint32_t fileSize) {
  if (t.size() < 2) return 0;
  std::uint16_t shift = U16(t.data());
  std::int64_t fallback = -1;
  for (std::size_t at = 2; at + 2 <= t.size();) {
    std::uint16_t type = U16(&t[at]);
    if (type == 0 || at + 8 > t.size()) break;
    std::uint16_t count = U16(&t[at + 2]);
    bool named = false;
    if (!(type & 0x8000) && type < t.size()) {
      std::size_t len = t[type];
      named = len == 5 && type + 1 + len <= t.size() && std::memcmp(&t[type + 1], "BIBLI", 5) == 0;
    }
    at += 8;
    for (std::uint16_t i = 0; i < count && at + 12 <= t.size(); ++i, at += 12) {
      if (U16(&t[at + 6]) != 0x8100) continue;
      std::uint64_t offset = shift >= 32 ? 0 : std::uint64_t{U16(&t[at])} << shift;
      if (offset >= fileSize) continue;
      if (named) return static_cast<std::int32_t>(offset);
      if (i == 0 && fallback < 0) fallback = static_cast<std::int64_t>(offset);
    }
  }
  return fallback < 0 ? 0 : static_cast<std::int32_t>(fallback);
}

std::int32_t DepuisNE(std::int16_t h, std::uint32_t size, const std::uint8_t* mz) {
  std::uint32_t ne = U32(mz + 60);
  if (ne >= size || size - ne < 64) return -4;
  std::uint8_t hdr[64];
  if (!LitA(h, ne, hdr, sizeof hdr)) return -2;
  if (hdr[0] != 'N' || hdr[1] != 'E') return -3;
  std::uint16_t rsrc = U16(hdr + 36), resname = U16(hdr + 38);
  if (rsrc == resname) return 0;
  if (resname < rsrc || ne + std::uint32_t{resname} > size) return -3;
  std::vector<std::uint8_t> table(resname - rsrc);
  if (!LitA(h, ne + rsrc, table.data(), static_cast<std::uint32_t>(table.size()))) return -2;
  return DepuisTable(table, size);
}

std::int32_t DepuisBloc(std::int16_t h, std::uint32_t size) {
  std::uint8_t tr[16];
  if (size < sizeof tr || !LitA(h, size - sizeof tr, tr, sizeof tr)) return -3;
  if (std::memcmp(tr, kTrailer, sizeof kTrailer) != 0) return -3;
  std::uint32_t offset = U32(tr + 8), length = U32(tr + 12);
  if (std::uint64_t{offset} + length > size - sizeof tr || length < sizeof(MTF_Entete)) return -3;
  return static_cast<std::int32_t>(offset);
}

}  // namespace

std::int32_t lMTF_RessourceBibliotheque(const char* path) {
  std::int32_t size = lDOS_FileSize(path);
  bool compat = size < 0;
  if (compat) {
    vDOS_ShareCompat(1);
    size = lDOS_FileSize(path);
  }
  std::int16_t h = -1;
  std::int32_t result = -1;
  if (size >= 0 && bDOS_OpenFile(path, 13, &h)) {
    std::uint8_t mz[64];
    std::uint32_t got = 0;
    if (!bDOS_ReadFile(h, mz, sizeof mz, &got))
      result = -2;
    else if (got >= 2 && mz[0] == 'M' && mz[1] == 'Z')
      result = got == sizeof mz ? DepuisNE(h, static_cast<std::uint32_t>(size), mz) : -2;
    else
      result = DepuisBloc(h, static_cast<std::uint32_t>(size));
    bDOS_CloseFile(h);
  }
  if (compat) vDOS_ShareCompat(0);
  return result;
}

std::int16_t bMTF_NomBibliothequeExe(const char* name, char* exe) {
  std::size_t n = name ? std::strlen(name) : 0;
  if (n < 4 || strcasecmp(name + n - 4, "/EXE") != 0) return 0;
  return win::GetModuleFileName(0, exe, 261) > 0;
}

}  // namespace kv
