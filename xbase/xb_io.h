// File access of the xBase driver, over the platform's DOS file layer: whole
// reads and writes at an offset, the size, the change stamp, byte-range locks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "win/types.h"

namespace kv::xb {

// Little-endian words of the files' headers and pages.
inline std::uint16_t U16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline std::uint32_t U32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// A DOS error as a driver code (sharing and lock violations are KVDB_LOCKED).
std::int16_t FromDos(win::WORD err);

// Opens an existing file shared (deny none), read/write unless readOnly.
std::int16_t OpenShared(const char* name, bool readOnly, bool exclusive, win::HFILE* h);
// Opens an existing file in an open call's mode word: the variant 1..9
// (KVDB_ERR_ARG for another, or for no name), KVDB_READONLY (into
// *readOnly) and KVDB_EXCLUSIVE.
std::int16_t OpenInMode(const char* name, std::int16_t mode, bool* readOnly, win::HFILE* h);
// Creates a file: replace false refuses an existing one.
std::int16_t CreateFile(const char* name, bool replace, win::HFILE* h);
// Creates a file (replace as for CreateFile) holding exactly these bytes,
// and closes it.
std::int16_t CreateWith(const char* name, const void* bytes, std::uint32_t n, bool replace);
void CloseFile(win::HFILE h);

// Exactly n bytes at off; a short read is KVDB_ERR_DAMAGED.
std::int16_t ReadAt(win::HFILE h, std::uint32_t off, void* buf, std::uint32_t n);
std::int16_t WriteAt(win::HFILE h, std::uint32_t off, const void* buf, std::uint32_t n);
// Cuts (or extends) the file at size.
std::int16_t Truncate(win::HFILE h, std::uint32_t size);
// The whole file becomes these bytes.
std::int16_t Rewrite(win::HFILE h, const void* bytes, std::uint32_t n);
std::int16_t SizeOf(win::HFILE h, std::uint32_t* size);

// What changes whenever the file is written, by this program or another.
struct Stamp {
  std::int64_t size = -1, mtimeNs = -1;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOf(win::HFILE h);

std::int16_t LockBytes(win::HFILE h, std::uint32_t off, std::uint32_t len);
std::int16_t UnlockBytes(win::HFILE h, std::uint32_t off, std::uint32_t len);

// A text in upper case (ASCII letters).
std::string Upper(std::string s);
// A name with its extension replaced ("C:\A\B.DBF", "DBT" -> "C:\A\B.DBT").
std::string WithExtension(const std::string& name, const char* ext);
// The extension of a name in upper case, without the dot ("" when none).
std::string ExtensionOf(const std::string& name);

}  // namespace kv::xb
