// Locks between the programs that share a data file: byte-range locks on
// the data file's handle, far beyond any record, in a layout every program
// follows:
//   offset              length  meaning
//   0x7FFFFFBF - n      1       record n (n from 1; records span 0x5FFFFFC0
//                               up to the byte below 0x7FFFFFBF)
//   0x7FFFFFFE - s      1       station s (2 to 63): the file held for reading
//   0x7FFFFFFD          1       the file held exclusively
//   0x7FFFFFFE          1       the write lock
// A test of a range (locked and at once unlocked) leaves out the bytes that
// this program holds itself: its own locks neither block its tests nor are
// dropped by them.
#pragma once

#include <cstdint>

#include "qfdll/qff_fichier.h"

namespace kv::qf {

constexpr std::uint32_t VER_ZONE = 0x5FFFFFC0u;        // start of the record bytes
constexpr std::uint32_t VER_LG_ENREGS = 0x1FFFFFFFu;   // record bytes
constexpr std::uint32_t VER_BASE_ENREG = 0x7FFFFFBFu;  // record n at base - n
constexpr std::uint32_t VER_BASE_STATION = 0x7FFFFFFEu;  // station s at base - s
constexpr std::uint32_t VER_HAUT = 0x7FFFFFBFu;        // stations and exclusive byte
constexpr std::uint32_t VER_LG_HAUT = 63;
constexpr std::uint32_t VER_EXCLUSIF = 0x7FFFFFFDu;
constexpr std::uint32_t VER_ECRITURE = 0x7FFFFFFEu;
constexpr std::uint32_t VER_LG_TOUT = 0x2000003Eu;     // records, stations, exclusive
constexpr std::uint16_t VER_LISTE_MAX = 16384;

// Each returns 0 or an internal error code (38 a lock held by another
// program, 39 the list of locked records is full).

// A read of record n with a lock mode (-1 none; 0 none unless option 5;
// other: lock): the checks before writing it, and its lock.
std::uint16_t wVER_LectureVerrouillee(QFF_ContexteFichier* f, std::int32_t n, std::int16_t lockMode);
// The lock of record n (when the file is held neither exclusively nor for
// reading and the record is not yet locked by this program).
std::uint16_t wVER_VerrouilleEnreg(QFF_ContexteFichier* f, std::int32_t n);
// Checks before inserting, and before writing, deleting or modifying n.
std::uint16_t wVER_AvantInsertion(QFF_ContexteFichier* f);
std::uint16_t wVER_AvantEcriture(QFF_ContexteFichier* f, std::int32_t n);
// After a record write: its lock is released unless option 5 is on.
void vVER_ApresEcriture(QFF_ContexteFichier* f, std::int32_t n);
// Releases this program's lock of record n (nothing when it holds none).
void vVER_LibereEnreg(QFF_ContexteFichier* f, std::int32_t n);
// True when this program holds record n's lock.
bool bVER_Tient(const QFF_ContexteFichier* f, std::int32_t n);
// At close: frees the list (the byte locks go with the handle).
void vVER_Ferme(QFF_ContexteFichier* f);
// Whole-file lock (WSIPBLKFIC): 0 release, 1 shared, 2 exclusive, 3 off.
std::uint16_t wVER_Fichier(QFF_ContexteFichier* f, std::int16_t mode);
// The write lock's further step, right after its byte is taken: in a lock
// mode with bit 1 or for a rebuild, no other program may hold any record,
// station or exclusive byte (refused: the write byte is unlocked again, 38).
std::uint16_t wVER_ZoneEcriture(QFF_ContexteFichier* f);
// WSIPLOCK2 with a mode: 38 when another program holds the write lock (the
// use counter is odd); nothing is locked.
std::uint16_t wVER_TesteEcriture(QFF_ContexteFichier* f);
// After the write byte is released: the pause set by WSIPPOSTE.
void vVER_Pause();
void vVER_FixePause(std::uint16_t tenths);
// Locking test of the file's drive at open: locking switched off on a
// CD-ROM; on a local drive a byte-range lock must work (4) and a file must
// be creatable (19). Remembered per drive letter.
std::uint16_t wVER_TesteLecteur(QFF_ContexteFichier* f);

}  // namespace kv::qf
