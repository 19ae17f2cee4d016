// The object file of an OLE field, written by OLESauve and read by
// OLECharge and the window loader, the same in both forms of the runtime:
//
//   offset  size  field
//   0       2     header size, u16: 272
//   2       8     reserved: written 0, ignored when read
//   10      129   class name, NUL-terminated
//   139     129   object name, NUL-terminated
//   268     4     u32 size of the object's data (the OLE 1 stream that
//                 follows); a reader takes 0 as "not given"
//   272     ...   the object as an OLE 1 stream
//
// A reader takes a header of 268 to 272 bytes (the names must be whole;
// an older writer's shorter field is accepted), forces the names' ending
// NULs, and refuses a data size larger than what follows the header.
#pragma once

#include <cstdint>

#include "core/fic.h"

namespace kv {

#pragma pack(push, 1)
struct OLE_EnteteFichier {
  std::uint16_t wTaille;     // header size, 272
  std::uint8_t cReserve[8];  // 0
  char szClasse[129];        // class name
  char szNom[129];           // object name
  std::uint32_t dwTaille;    // bytes of the object's data
};
#pragma pack(pop)
static_assert(sizeof(OLE_EnteteFichier) == 272);

// Reads and checks the header of an open file of `fileSize` bytes; the
// file is left just after the header. False for a damaged header.
std::int16_t bOLE_LitEntete(FIC_Handle h, std::int32_t fileSize, OLE_EnteteFichier* out);
// Writes the 272-byte header (names cut to 128 characters).
std::int16_t bOLE_EcritEntete(FIC_Handle h, const char* className, const char* objectName, std::uint32_t size);

}  // namespace kv
