// Memo files (.MMO): texts and binary values of any length kept outside the
// records, as chains of blocks with free lists of blocks by size. A record
// holds only the memo's reference.
//
// Layout "MM2" (created): header of 128 bytes
//   offset width   field
//   0      4       "MM2" and a zero byte
//   4      7 x u32 head of the free list of each class k = 0..6 (blocks of
//                  128 x 2^k bytes)
//   32     96      zero
// References, chain links and list heads are byte offsets. Blocks of the
// classes up to 4,096 bytes are added in runs of 4,096 bytes, those of
// 8,192 bytes one at a time, at the end of the file: a block lies at a
// multiple of its size (at most 4,096) from the end of the header.
//
// Layout "MMO" (older; read and written, not created): header of 512 bytes
//   0      4       "MMO" and a zero byte
//   4      u32     head of the free list of 512-byte blocks
//   8      u32     head of the free list of 8,192-byte blocks
//   12     500     zero
// References, links and heads count 512-byte units. Block factor 4 uses
// the 512-byte blocks, any other the 8,192-byte blocks. The file grows in
// runs of 8,192 bytes (16 blocks of 512, or one of 8,192) placed at its size
// rounded up to a multiple of 8,192.
//
// Block (both layouts): 12-byte header, then the data
//   0      u32     next block of the chain (0 = last); free block: next free
//   4      u16     capacity: the block size - 12
//   6      u16     bytes of data in this block
//   8      u32     total length of the memo (first block; 0 in the others)
#pragma once

#include <cstdint>

#include "qfdll/qff_fichier.h"

namespace kv::qf {

#pragma pack(push, 1)
struct MMO_Bloc {
  std::uint32_t dwSuivant;   // next block, 0 = last
  std::uint16_t wCapacite;   // block size - 12
  std::uint16_t wUtilises;   // data bytes in the block
  std::uint32_t dwTotal;     // memo length (first block only)
};
struct MMO_Entete2 {
  char acSignature[4];         // "MM2\0"
  std::uint32_t adwLibres[7];  // free list heads, classes 128..8,192
  std::uint8_t abZero[96];     // zero
};
struct MMO_Entete1 {
  char acSignature[4];         // "MMO\0"
  std::uint32_t dwLibres512;   // free list of 512-byte blocks (units of 512)
  std::uint32_t dwLibres8K;    // free list of 8,192-byte blocks
  std::uint8_t abZero[500];    // zero
};
#pragma pack(pop)
static_assert(sizeof(MMO_Bloc) == 12);
static_assert(sizeof(MMO_Entete2) == 128);
static_assert(sizeof(MMO_Entete1) == 512);

// The memo file's path beside a data file.
void vMMO_Chemin(const char* dataPath, char* out, std::size_t size);
// With the data file (nothing when the memo block factor is 0 or option 6
// is on): create writes an empty "MM2" file; open opens it (for reading
// only when it cannot be written) and checks its header (36); close.
std::uint16_t wMMO_Cree(const char* dataPath, std::uint16_t factor);
std::uint16_t wMMO_Ouvre(QFF_ContexteFichier* f, std::uint16_t factor);
void vMMO_Ferme(QFF_ContexteFichier* f);

// Each returns 0 or an internal error code.
// Total length of the memo at `ref`.
std::uint16_t wMMO_Taille(QFF_ContexteFichier* f, std::int32_t ref, std::uint32_t* length);
// Copies the memo at `ref` into `buffer`, at most `size` bytes; *copied gets
// the count. A chain that is damaged (a block outside the file, a count over
// a capacity, a loop, a chain shorter than its length) gives 16.
std::uint16_t wMMO_Lit(QFF_ContexteFichier* f, std::int32_t ref, void* buffer, std::uint32_t size,
                       std::uint32_t* copied);
// Writes `length` bytes as the memo of record `rec` (-1 a new record, 0
// nothing), reusing the chain at *ref; *ref gets the first block (0 for an
// empty memo).
std::uint16_t wMMO_Ecrit(QFF_ContexteFichier* f, std::int32_t rec, std::uint16_t factor,
                         const void* text, std::uint32_t length, std::int32_t* ref);

}  // namespace kv::qf
