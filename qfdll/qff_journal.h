// The journal (.JNL) of a data file: every write made to the data file, to
// its memo file and (journal kinds 2 and 18) to its index, with date, time
// and station, appended for tools that follow or replay the changes.
//
// Header (356 bytes at offset 0):
//   offset width  field
//   0      u16    400
//   2      u16    356 (header size)
//   4      u16    entry size: R + 356, at least 1,040 for kinds 2 and 18,
//                 rounded up to a multiple of 16
//   6      u16    1 for journal kinds 2 and 18, else 0
//   8      u16    1 when the journal kind is above 2, else 0
//   10     u16    generation of the data file
//   12     u16    record size R
//   14     u16    0
//   16     340    path of the data file, NUL-terminated
// Entry (appended at the end):
//   0      u16    operation: 0 text, 1 data file, 2 index file, 3 creation,
//                 5 memo file
//   2      u16    DOS date
//   4      u16    DOS time
//   6      u16    station (WSIPPOSTE)
//   8      u32    byte offset of the write in its file
//   12     u16    key: a record's scramble key, the page scramble word + the
//                 low 16 bits of a page's offset, for a memo write the key
//                 of the record written last; 0 otherwise
//   14     u16    length n of the bytes that follow
//   16     n      the bytes written (a record as stored for kinds 1 and 2,
//                 in the clear above; an index page scrambled for kind 2,
//                 in the clear for kind 18)
// An entry is appended before the write it describes and taken back when
// that write fails, so a write is never reported failed once made and the
// journal never lacks a write that was made.
#pragma once

#include <cstdint>

#include "qfdll/qff_fichier.h"

namespace kv::qf {

#pragma pack(push, 1)
struct JNL_Entete {
  std::uint16_t wVersion;      // 400
  std::uint16_t wTaille;       // 356
  std::uint16_t wTailleEntree; // R + 356 (at least 1,040 with index pages), multiple of 16
  std::uint16_t bIndex;        // 1 for kinds 2 and 18
  std::uint16_t bClair;        // 1 for kinds above 2
  std::uint16_t wGeneration;   // generation of the data file
  std::uint16_t wTailleEnreg;  // R
  std::uint16_t wZero;         // 0
  char szChemin[340];          // data file path
};
struct JNL_Entree {
  std::uint16_t wOperation;  // 0 text, 1 data, 2 index, 3 creation, 5 memo
  std::uint16_t wDate;       // DOS date
  std::uint16_t wHeure;      // DOS time
  std::uint16_t wStation;    // station number
  std::uint32_t dwOffset;    // offset of the write
  std::uint16_t wCle;        // scramble key (see above)
  std::uint16_t wLongueur;   // bytes that follow
};
#pragma pack(pop)
static_assert(sizeof(JNL_Entete) == 356);
static_assert(sizeof(JNL_Entree) == 16);

constexpr std::uint16_t JNL_TEXTE = 0;
constexpr std::uint16_t JNL_DONNEES = 1;
constexpr std::uint16_t JNL_INDEX = 2;
constexpr std::uint16_t JNL_CREATION = 3;
constexpr std::uint16_t JNL_MEMO = 5;

// At open: the journal path (journal directory up to its first blank, or
// the data file's directory; the data file's name; ".JNL").
void vJNL_Chemin(QFF_ContexteFichier* f, const char* journalDirectory);
// True when writes of the file get entries now.
bool bJNL_Actif(const QFF_ContexteFichier* f);
// Appends an entry (nothing when the file is not journalled now); *mark
// gets the journal's size before it (for vJNL_Retire). 0, 42 (the journal
// cannot be opened or is of another generation) or 43 (short write).
std::uint16_t wJNL_Ajoute(QFF_ContexteFichier* f, std::uint16_t op, std::uint32_t offset,
                          std::uint16_t key, const void* bytes, std::uint16_t n,
                          std::uint32_t* mark);
// Takes back the entries appended since `mark`.
void vJNL_Retire(QFF_ContexteFichier* f, std::uint32_t mark);
// WSIPJNLCRE: a new journal with its header (41 when not journalled).
std::uint16_t wJNL_Cree(QFF_ContexteFichier* f);
// The key of the record written last in slot `slot`, for memo entries.
void vJNL_NoteCle(int slot, std::uint16_t key);
std::uint16_t wJNL_DerniereCle(int slot);
void vJNL_FixeStation(std::uint16_t station);

// The hooks of every write of a file: before it, the before-image of a
// running transaction (data and index writes) and the journal entry; 0 or
// the internal error that refuses the write. *mark is for vQFF_EcritureManquee,
// called when the write itself then fails.
// op: JNL_DONNEES (data file; `key` the record's scramble key, 0 for the
// header), JNL_INDEX (index file), JNL_MEMO (memo file). `bytes` are the
// bytes as they go to the file.
std::uint16_t wQFF_AvantEcriture(QFF_ContexteFichier* f, std::uint16_t op, std::uint32_t offset,
                                 const void* bytes, std::uint32_t n, std::uint16_t key,
                                 std::uint32_t* mark);
// The same for an index page or header written through the page cache
// (`numero` the index number, file slot + 1).
std::uint16_t wQFF_AvantEcritureIndex(std::uint16_t numero, std::uint32_t offset, const void* bytes,
                                      std::uint32_t n, std::uint32_t* mark);
void vQFF_EcritureManquee(QFF_ContexteFichier* f, std::uint32_t mark);
void vQFF_EcritureIndexManquee(std::uint16_t numero, std::uint32_t mark);

}  // namespace kv::qf
