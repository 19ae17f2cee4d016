// Memory zones: named, growable lists of key/value records that Sarbo code
// and the SQL functions keep in memory.
//
// A zone keeps its records in one memory block that grows by 64 KB steps
// under two limits (WIN.INI [KORVAN] ZONEMAXBLOC for all zones of a client,
// ZONEMAXREALLOC for one zone); once it may not grow, further records go to
// an overflow file "KVMEMxxx.xxx" in the folder named by TEMP. Records are
// numbered from 1 through a chain of offset blocks: an offset below the
// capacity designates the memory block, one at or above it the overflow file
// at (offset - capacity). A zone that has an overflow file never grows
// again, so that these offsets keep their meaning.
//
// Zone names: null means the default zone "KVMEMDEF", the empty text the
// current zone; other names are upper-cased and cut to 20 characters.
// A search key is {type letter, u16 length, bytes}.
#pragma once

#include <cstdint>

namespace kv {

// Record of a zone, as stored in memory and in the overflow file:
//   0  4  u32 N = length of the rest (K + V + 7)
//   4  1  ' '
//   5  1  key type letter
//   6  2  u16 K = key length
//   8  K  key bytes
//   8+K   1  value type letter
//   9+K   2  u16 V = value length
//   11+K  V  value bytes
// Letters: 'B' bytes, 'D' 8-byte real, 'E' 16-bit integer, 'F' 4-byte real,
// 'L' 32-bit integer, 'T' text with its NUL.
constexpr std::uint32_t ZON_ENTETE = 4;     // the length word
constexpr std::uint32_t ZON_FIXE = 7;       // N - K - V
constexpr std::uint32_t ZON_SEGMENT = 65536;
constexpr std::uint16_t ZON_OFFSETS_BLOC = 16000;
constexpr std::uint16_t ZON_NOM_MAX = 20;

struct ZON_BlocIndex {
  std::uint16_t wNb;                        // offsets in use in this block
  ZON_BlocIndex* pSuivant;                  // next block of the chain
  std::uint32_t dwOffset[ZON_OFFSETS_BLOC]; // record offsets
};

struct ZON_Zone {
  char szNom[ZON_NOM_MAX + 1];   // upper case; "KVMEMDEF" for the default zone
  char szFichier[13];            // overflow file name in the TEMP folder, empty while none
  std::uint8_t* pDonnees;        // the memory block holding the records
  std::uint16_t hDonnees;        // its global handle
  ZON_BlocIndex* pIndex;         // first offset block
  std::uint32_t dwCapacite;      // size of the memory block
  std::int16_t hFichier;         // overflow file handle, -1 none
  std::uint16_t wCroissances;    // growths of this zone's block
  std::uint32_t dwNbMemoire;     // records in memory
  std::uint32_t dwNbFichier;     // records in the file
  std::uint32_t dwOctetsMemoire; // bytes used in the memory block
  std::uint32_t dwOctetsFichier; // bytes written to the overflow file
  std::uint32_t dwPlusGrand;     // largest record written, length word included
  std::uint16_t bTrie;           // 1 while the records are in key order
  std::uint16_t bOrdre;          // 1 ascending, 0 descending (while sorted)
  std::uint32_t dwCourant;       // current record (1-based), 0 none
  std::uint16_t bTrouve;         // result of the last read, search or move
  std::uint16_t bEnDehors;       // the last read, search or move fell outside
  std::uint16_t bAvantDebut;     // a backward move passed the first record
  std::uint16_t bApresFin;       // a forward move passed the last record
  std::uint16_t bCourantValide;  // the current record may be moved from
  std::uint16_t bSansCroissance; // the memory block grows no more
  ZON_Zone* pSuivant;            // next zone of the client's chain
};

// Parts of a record that the readers give.
constexpr std::int16_t ZON_CORPS = 0;
constexpr std::int16_t ZON_CLE = 1;
constexpr std::int16_t ZON_VALEUR = 2;

std::int16_t bZON_Init();
std::int16_t bZON_Fin();

ZON_Zone* pstZON_Cherche(const char* name, std::int16_t makeCurrent);
std::int16_t bZON_Existe(const char* name);
std::int16_t bZON_Trouve(const char* name);
std::int16_t bZON_EnDehors(const char* name);
std::int32_t lZON_EnCours(const char* name);
std::int32_t lZON_Occurrence(const char* name);

std::int16_t bZON_Cree(const char* name);
std::int16_t bZON_Ajoute(const char* name, const void* key, std::uint16_t keyLength, char keyLetter,
                         const void* value, std::uint16_t valueLength, char valueLetter);
std::int16_t bZON_Modifie(const char* name, const void* key, std::uint16_t keyLength, char keyLetter,
                          const void* value, std::uint16_t valueLength, char valueLetter, std::int32_t n);
std::int16_t bZON_ModifieTexte(const char* name, std::int32_t n, const char* text);
// n = -1 deletes the zone; the name "*" deletes every zone.
std::int16_t bZON_Supprime(const char* name, std::int32_t n);

// The core reader: by `position` (1-based) when `key` is null, else by key.
// `zone` is used when given, else the zone of `name`. The part's letter and
// length go to the out arguments. The result stays valid until the next
// read or change of a zone.
const void* pZON_Recupere(const char* name, ZON_Zone* zone, const void* key, std::int32_t position,
                          std::int16_t part, char* letter, std::uint16_t* length);
std::int16_t bZON_Positionne(const char* name, std::int32_t n);
const void* pZON_Recherche(const char* name, const void* key, std::int16_t part, char* letter,
                           std::uint16_t* length);
const void* pZON_Premier(const char* name, char* letter, std::uint16_t* length);
const void* pZON_Dernier(const char* name, char* letter, std::uint16_t* length);
const void* pZON_Suivant(const char* name, char* letter, std::uint16_t* length);
const void* pZON_Precedent(const char* name, char* letter, std::uint16_t* length);

// order 1 ascending, 0 descending.
std::int16_t bZON_Trie(const char* name, std::int16_t order);

}  // namespace kv
