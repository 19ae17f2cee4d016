// Per-client state of the file layer and the containers, and the container
// services the file layer uses (for the sources of both only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/dosprim.h"
#include "core/fic.h"
#include "core/mtf.h"
#include "win/format.h"

namespace kv::mtf {

// One open container (a slot of the table).
struct Conteneur {
  char szChemin[261] = {};        // path; empty: free slot
  FIC_Handle hFichier = -1;       // plain handle of its file
  MTF_Entete entete = {};         // header copy
  MTF_Entree* pRepertoire = nullptr;  // directory copy (heap, wEntrees entries)
  std::int16_t bPossede = 0;      // owns its file (not nested)
  std::int16_t bLectureSeule = 0; // nested or inside an executable: never written
  std::int16_t bModifie = 0;      // header and directory must be written
  std::int16_t bEcriture = 0;     // the open member is being written (a new entry)
  std::int16_t bEnPlace = 0;      // the open member is an existing one opened for writing
  std::int16_t bFin = 0;          // the member's position stands at its end
  std::int16_t bDate = 0;         // stamp the open member's date at its close
  std::int16_t nMembre = -1;      // entry of the open member, -1 none
  std::int16_t nRemplace = -1;    // entry the member being written replaces, -1 none
  std::uint32_t dwTaille = 0;     // container size (from its start)
  std::uint32_t dwFin = 0;        // end of data, from the container's start
  std::uint32_t dwBase = 0;       // where the container starts in its file
  std::uint32_t dwDonnees = 0;    // open member's data offset
  std::uint32_t dwPosition = 0;   // open member's position
  std::uint32_t dwLisible = 0;    // open member's readable size
  std::uint32_t dwFinEcrite = 0;  // open member's written end
  std::uint32_t dwAlloue = 0;     // open member's allocated size
};

struct Globals {
  Conteneur table[MTF_MAX_CONTENEURS];
  std::int16_t nCourant = -1;      // current slot
  std::int16_t nDefaut = -1;       // default library slot
  std::int16_t nSauve = -1;        // current slot saved by the library walk
  std::uint16_t wPas = 30;         // directory growth step
  char* pNomsLongs = nullptr;      // long-name map (heap), null when none
  std::int16_t bGestion = 1;       // error handling
  std::int16_t bBoites = 0;        // error boxes
  std::int16_t bBibDabord = 1;     // libraries first
  std::int16_t bRechBib = 1;       // library search
  std::int16_t bDateFraiche = 1;   // the date given at close is the current one
  std::uint16_t wDateGardee = 0;   // packed date of the file opened last for reading
  std::uint16_t wHeureGardee = 0;  // packed time of it
  std::uint8_t stamp[32] = {};     // plain handles whose close stamps their date
  char szMasque[14] = {};          // mask of the last member search
  std::int16_t nIndexRech = -1;    // index reached by it, -1 after a disk search
  DOS_Recherche dosRech = {};      // the disk search
};

Globals& G();

// Entries of a directory that were ever taken (read by value: the header's
// fields are packed).
inline std::uint16_t Prises(const MTF_Entete& e) {
  std::uint16_t used = e.wUtilisees, slots = e.wEntrees;
  return used < slots ? used : slots;
}

inline bool EstConteneur(FIC_Handle h) { return h >= MTF_HANDLE_CONTENEUR && h < MTF_HANDLE_CONTENEUR + MTF_MAX_CONTENEURS; }
inline bool EstMembre(FIC_Handle h) { return h >= MTF_HANDLE_MEMBRE && h < MTF_HANDLE_MEMBRE * (MTF_MAX_CONTENEURS + 1); }
inline std::int16_t SlotDeMembre(FIC_Handle h) { return static_cast<std::int16_t>(h / MTF_HANDLE_MEMBRE - 1); }
inline std::int16_t EntreeDeMembre(FIC_Handle h) { return static_cast<std::int16_t>(h % MTF_HANDLE_MEMBRE); }

// Reports an id by the error mode (silent, noted, or shown); returns 0.
std::int16_t Signale(std::uint16_t id, std::initializer_list<win::FmtArg> args = {});
// Reported whenever error handling is on (1061, 1066, 1067).
std::int16_t SignaleToujours(std::uint16_t id, std::initializer_list<win::FmtArg> args = {});

// The slot of an open container handle, -1 when it is not one.
std::int16_t Slot(FIC_Handle h);
// Makes the slot current (a kind-0 container becomes the default library).
void RendCourant(std::int16_t slot);
Conteneur* Courant();

// "|" + name + extension of a path's last component.
void FormeMembre(const char* path, char* out, std::size_t size);
// Maps a member name through the long-name map, upper-cased (13 bytes).
void NomMembre(const char* name, char* out);

// Member I/O of the slot's open member (the file layer's read, write, seek,
// close). Read and write return the count, or -1 after a report.
std::int32_t LitMembre(std::int16_t slot, void* buffer, std::uint16_t count);
std::int32_t EcritMembre(std::int16_t slot, const void* buffer, std::uint16_t count);
std::int32_t SeekMembre(std::int16_t slot, std::int32_t offset, std::int16_t origin);
// Closes the open member: a member being written becomes live with the
// given date and time.
std::int16_t FermeMembre(std::int16_t slot, std::uint16_t date, std::uint16_t time);
// Prepares a new member in the current container: the entry index, -1.
std::int16_t PrepareNouveau(const char* name);
// Byte mask of a coding word and mode byte (never 0 for a coded container).
std::uint8_t Masque(std::int16_t codage, std::uint8_t mode);

}  // namespace kv::mtf
