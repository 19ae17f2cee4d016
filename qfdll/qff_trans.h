// Transactions: the before-images of every record and index page that the
// writes of a transaction overwrite, kept in a transaction file (.TRS)
// beside each data file that takes part, and a list file naming those data
// files.
//
// List file: the path of every data file that takes part, each followed by
// CR LF. Transaction file (the data file's path with extension ".TRS"),
// a sequence of entries:
//   offset width  field
//   0      u16    kind: 1 a record of the data file, 2 a page of the index
//   2      u32    size of the file written to, before the write
//   6      u32    byte offset of the write
//   10     u16    size of the write
//   12     u16    entry length L: 16 when the write started at or past the
//                 end of the file (no image), else 16 + the size
//   14     u16    0
//   16     size   before-image (only when L is not 16)
//   then   u16    L again
// Each entry is on disk before the write it protects. Ending renames the
// list file to the same name with extension ".TRF" (the point at which the
// transaction counts as done), deletes the transaction files, then that
// file; a recovery after a crash therefore undoes a transaction whose list
// file remains, and only tidies one whose ".TRF" file remains.
#pragma once

#include <cstdint>

#include "qfdll/qff_fichier.h"

namespace kv::qf {

#pragma pack(push, 1)
struct TRS_Entree {
  std::uint16_t wGenre;     // 1 record, 2 index page
  std::uint32_t dwTaille;   // file size before the write
  std::uint32_t dwOffset;   // offset of the write
  std::uint16_t wTaille;    // size of the write
  std::uint16_t wLongueur;  // L: 16, or 16 + size with an image
  std::uint16_t wZero;      // 0
};
#pragma pack(pop)
static_assert(sizeof(TRS_Entree) == 16);

// Each returns 0 or an internal error code.
std::uint16_t wTRS_Debut(const char* listFile);
std::uint16_t wTRS_Fin();
std::uint16_t wTRS_Annule();
// Undoes what a crashed program left: a list file that remains (its
// transaction is undone, file by file), or a ".TRF" file (only tidied).
// Every file it names must be closed in this instance.
std::uint16_t wTRS_Recupere(const char* listFile);
// Before a write of `size` bytes at `offset` to the data file (kind 1) or
// the index (kind 2) of a file: its before-image, when a transaction runs
// and the file takes part.
std::uint16_t wTRS_AvantImage(QFF_ContexteFichier* f, std::uint16_t kind, std::uint32_t offset,
                              std::uint32_t size);
// At open: 47 when a transaction file of the data file was left behind
// (unless transactions are switched off).
std::uint16_t wTRS_ControleOuverture(const char* dataPath);
// At a file's close: what the write lock's look-ups kept for its path goes.
void vTRS_Ferme(const char* dataPath);
// When the write lock is taken: 38 when the file is held neither
// exclusively nor for reading and a transaction file of it exists.
std::uint16_t wTRS_ControleVerrou(const QFF_ContexteFichier* f);
// True when the file of slot takes part in the running transaction.
bool bTRS_Participe(int slot);

}  // namespace kv::qf
