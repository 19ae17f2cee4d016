// Positional reads and writes of the engine's data and index files.
//
// Records and index pages never lie under a lock byte (the lock area starts
// at 0x5FFFFFC0), so the per-call lock check of the DOS layer is not needed
// here: a file is read and written by position on its Linux descriptor,
// one system call per access, when it has one; otherwise through the
// engine's primitives.
#pragma once

#include <cstdint>

namespace kv::qf::es {

// Reads `count` bytes at `offset`; *done gets the count read (short at the
// end of the file). False on an error of the system.
bool bLit(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
          std::uint32_t* done);
// Reads exactly `count` bytes.
bool bLitTout(std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count);
// Writes exactly `count` bytes.
bool bEcrit(std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count);
struct Reserve;
// A shared mapping of a file, for reading and writing its pages without a
// system call (writable when the file is open for writing). It sees every
// write made to the file, by any program, and every program sees its
// writes as soon as they are made.
struct Carte {
  std::uint8_t* p;       // the mapping, null when none
  std::uint32_t taille;  // bytes known to be in the file
  std::uint32_t longueur;  // bytes mapped (may exceed the file)
  std::uint16_t bEcriture;  // the mapping is writable
  std::uint8_t* pVues;   // one bit per 1,024-byte page: checked (see bVue)
  std::uint32_t nVues;   // bytes of pVues
  Reserve* pReserve;     // a data file's reserve (see vModeleReserve), null when none
};
// The reads and writes through a mapping take a null one for a file read
// and written without (bLitTout, bEcrit, bLit).
// Reads exactly `count` bytes at `offset` through the mapping (made or
// grown as needed); falls back to bLitTout when the file cannot be mapped.
bool bLitCarte(Carte* c, std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count);
// Writes exactly `count` bytes at `offset` through the mapping (made when
// there is none) when they lie in the file as mapped and below `limit`
// (bytes the caller knows to be in the file), else as bEcrit does, the
// mapping then covering what the write added. Held writes, and writes in
// the power-cut test mode, always go the way of bEcrit.
bool bEcritCarte(Carte* c, std::int16_t h, std::uint32_t offset, const void* buffer, std::uint32_t count,
                 std::uint32_t limit);
// The bytes at `offset` in the mapping (made or grown as needed) when they
// lie in the file and the handle's writes are not held, else null.
const std::uint8_t* pVoitCarte(Carte* c, std::int16_t h, std::uint32_t offset, std::uint32_t count);
// Reads up to `count` bytes (*done gets the count read) through the
// mapping when they lie in the file, else as bLit does.
bool bLitCarte(Carte* c, std::int16_t h, std::uint32_t offset, void* buffer, std::uint32_t count,
               std::uint32_t* done);
// Drops the mapping (and its checked pages).
void vLibereCarte(Carte* c);
// Lets a whole record of `n` bytes appended through the mapping of a data
// file that no other program may open bring a reserve with it, in the same
// system call: copies of `modele` (a deleted record) past the record, none
// for the first append of the model's life, then a number that doubles
// from one up to about 64 KiB. The file's size as the engine sees it does not count the
// reserve (dwTaille and reads stop before it); the next appends are
// written into it through the mapping, with no system call. It is cut off
// when the handle is closed or cut and when the process ends; a crash
// leaves it in the file as deleted records.
void vModeleReserve(Carte* c, const void* modele, std::uint16_t n);
// Cuts a handle's reserve off and makes no other (another program may
// write the file from now on).
void vSansReserve(std::int16_t h);
// Pages known to be sound as they stand in the file: checked when read, or
// written so; a page's mark goes with any other write of it, and every mark
// when the file may have changed behind the mapping's owner.
bool bVue(const Carte* c, std::uint32_t offset);
void vVue(Carte* c, std::uint32_t offset, bool sound);
void vOublieVues(Carte* c);
// The mapping of a data file, kept in this process beside its handle: the
// file contexts are copied byte for byte for each client and cannot hold
// it. Null for a handle below 0.
Carte* pCarte(std::int16_t h);
// Drops the mapping of a handle (before it is closed), and its link.
void vOublieCarte(std::int16_t h);
// Links a mapping kept elsewhere (an index's) to its handle, for the
// release of the handle's held writes; null unlinks.
void vLieCarte(std::int16_t h, Carte* c);
// Cuts a file back (or extends it) to `size` bytes; its mapping (the data
// file's or the index's linked to it) then holds no byte past the new end.
bool bCoupe(std::int16_t h, std::uint32_t size);

// Size of an open file (its writes held back included), 0 when unknown.
std::uint32_t dwTaille(std::int16_t h);

// Writes held back: while a handle's writes are held, they stay in memory
// (every read of the handle sees them) until they are released, in the
// order of their offsets, after the file `garant` (the before-images that
// protect them) has been committed. They are released when more than a
// bounded amount is held, at a commit of the handle, and when asked. A
// handle held with no guarantor (-1) is one: its own held writes are
// written before it is committed.
void vRetient(std::int16_t h, std::int16_t garant);
// The handle's writes are held.
bool bRetenu(std::int16_t h);
// Releases every held write (false when one could not be written).
bool bLibereTout();
// The handle's writes are no longer held (they must have been released).
void vCesseRetenue(std::int16_t h);
// Writes the system's buffers to the disk (the file layer's commit).
bool bCommit(std::int16_t h);
// Last error of the system (errno) for the traces.
int nErreur();

}  // namespace kv::qf::es
