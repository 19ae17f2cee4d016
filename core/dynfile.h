// Saved object spaces: the "DYN V01.00" file, plain or LZW-packed.
//
// Layout (little-endian):
//   offset size  content
//        0   15  "DYN V01.00", 0, 0x1A, 0, 0, 0
//       15    4  4
//       19    4  bytes from offset 19 to the end of the file
//       23    2  index slots of the space (at least 2)
//       25    4  size of the data block (at most 65,520)
//       29    2  root handle
//       31  ...  per object, in handle order: 2 handle (>= 2), 4 block header
//                (size + 4, flags 0x80, type byte), then the object's bytes
// A packed file is the LZW form of a whole such file (core/lzw.h); the
// loader unpacks it first.
#pragma once

#include <cstdint>

#include "core/dyn.h"
#include "core/fic.h"

namespace kv {

constexpr std::uint16_t DYN_FICHIER_TETE = 31;   // bytes before the first record
constexpr std::uint16_t DYN_NOM_MAX = 78;        // longest file name

// Loads the file `name` (a plain file for container -1, else the member
// "|" + name of that container). `tailles`: word 0 = n, word k = the size
// expected for objects of type k (0 none); may be null. The space, or null
// when loading failed (the failure flag is set; the error was shown unless
// in quiet mode).
DYN_Espace* pstDynChargeFichier(const char* name, FIC_Handle conteneur, DYN_HandleObjet* root,
                                const std::uint16_t* tailles);
// The same from bytes in memory (plain or packed).
DYN_Espace* pstDynChargeMemoire(const void* bytes, std::uint32_t size, DYN_HandleObjet* root,
                                const std::uint16_t* tailles);

// Writes the space (compacted fully first) as a plain "DYN V01.00" file.
std::int16_t bDynSauveFichier(DYN_HandleObjet root, FIC_Handle conteneur, const char* name, DYN_Espace* esp);
// The same into a new block of memory (pMEM_AlloueGrand; free it with
// bMEM_Libere); its size in `size`. Null on failure.
void* pDynSauveMemoire(DYN_HandleObjet root, DYN_Espace* esp, std::uint32_t* size);

}  // namespace kv
