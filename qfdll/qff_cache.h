// Index page cache of an instance, the open-index descriptors, and the
// index header as the engine keeps it.
//
// Index file (.NDX): 1,024-byte blocks; block b at b x 1024.
// Header (block 0, 734 bytes read and written, little-endian):
//   offset width    field
//   0      23 x u16 depth of each key's tree (1 = the root is a leaf)
//   46     23 x u32 offset of each key's root page (up to 137; nothing
//                   else lies in 92-137)
//   138    23 x i16 key length; negative = binary key
//   184    u32      first free page (chain through the free pages, 0 = end)
//   188    u32      number of free pages
//   192    u32      offset of the end of the file (next block to add)
//   196    65       path of the index file at creation
//   261    char     '@'
//   262    u16      number of keys
//   264    u16      size of a record pointer: 4
//   266    u32      next new record number
//   270    u16      page scramble word (0 none)
//   272    u32      first page of the free-record list (0 none)
//   276    u32      last page of the free-record list
//   280    u32      number of free record numbers listed
//   284    u16      generation
//   286    16       0
//   302    u16      modification counter
//   304    u16      bytes used in the inline list
//   306    160      inline list: up to 40 reusable record numbers (u32)
//   466    u32      record number last handed out for an insertion
//   470    u32      use counter: odd while a program holds the write lock
//   474    260      copy of the index path
// Page (every block but 0):
//   0      u32      own offset; free page: next free page
//   4      u32      tree page: level (0 leaf); list page: next list page;
//                   free page: -1
//   8      u16      number of entries
//   10     byte     0
//   11     1013     entries
// With a page scramble word, bytes 10 to 1023 of a page are stored
// scrambled with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qfdll/qff_es.h"
#include "win/types.h"

namespace kv::qf {

constexpr int NDX_MAX_CLES = 23;
constexpr int NDX_MAX_NIVEAUX = 7;
constexpr std::uint32_t NDX_TAILLE_PAGE = 1024;
constexpr std::uint32_t NDX_TAILLE_ENTETE = 734;
constexpr std::uint32_t NDX_ZONE_ENTREES = 1013;
constexpr int NDX_NB_DESCRIPTEURS = 20;
constexpr std::uint16_t QFF_PAGES_CACHE = 200;

#pragma pack(push, 1)
struct NDX_Entete {
  std::uint16_t awProfondeur[NDX_MAX_CLES];  // 0: depth of each key's tree
  std::uint32_t adwRacine[NDX_MAX_CLES];     // 46: offset of each root page
  std::int16_t anLgCle[NDX_MAX_CLES];        // 138: key lengths, negative = binary
  std::uint32_t dwPremiereLibre;             // 184: first free page
  std::uint32_t dwNbLibres;                  // 188: number of free pages
  std::uint32_t dwFin;                       // 192: end of the file
  char szChemin[65];                         // 196: path at creation
  char cArobase;                             // 261: '@'
  std::uint16_t wNbCles;                     // 262: number of keys
  std::uint16_t wTaillePointeur;             // 264: 4
  std::uint32_t dwProchainEnreg;             // 266: next new record number
  std::uint16_t wBrouillage;                 // 270: page scramble word
  std::uint32_t dwPremiereListe;             // 272: first free-record list page
  std::uint32_t dwDerniereListe;             // 276: last free-record list page
  std::uint32_t dwNbEnregLibres;             // 280: free record numbers listed
  std::uint16_t wGeneration;                 // 284: generation
  std::uint8_t abReserve[16];                // 286: 0
  std::uint16_t wModifications;              // 302: modification counter
  std::uint16_t wOctetsListe;                // 304: bytes used in the inline list
  std::uint32_t adwListe[40];                // 306: inline list of reusable numbers
  std::uint32_t dwDernierDonne;              // 466: number last handed out
  std::uint32_t dwUsage;                     // 470: use counter
  char szCopieChemin[260];                   // 474: copy of the path
  std::uint8_t abSuite[290];                 // 734: not read or written
};
static_assert(sizeof(NDX_Entete) == NDX_TAILLE_PAGE);
static_assert(offsetof(NDX_Entete, anLgCle) == 138);
static_assert(offsetof(NDX_Entete, cArobase) == 261);
static_assert(offsetof(NDX_Entete, wModifications) == 302);
static_assert(offsetof(NDX_Entete, dwUsage) == 470);

struct NDX_Page {
  std::uint32_t dwPropre;               // 0: own offset; free page: next free
  std::uint32_t dwNiveau;               // 4: level; list page: next; free page: -1
  std::uint16_t wNb;                    // 8: number of entries
  std::uint8_t bZero;                   // 10: 0
  std::uint8_t ab[NDX_ZONE_ENTREES];    // 11: entries
};
static_assert(sizeof(NDX_Page) == NDX_TAILLE_PAGE);

// One level of a key's current position.
struct NDX_Chemin {
  std::uint32_t dwPage;  // page offset
  std::uint16_t wPos;    // 1-based position in the page
};

#pragma pack(pop)

// An open index (one per file slot that holds an indexed file).
struct NDX_Descripteur {
  std::int16_t hFichier;      // index file handle, -1 when none
  std::uint16_t wNumero;      // file slot + 1; 0 = descriptor free
  std::uint16_t wPages;       // cache pages held
  std::uint32_t dwAcces;      // page accesses
  std::uint32_t dwSucces;     // cache hits
  std::uint16_t bARelire;     // header to be re-read before use
  std::uint16_t bModifie;     // header changed since it was written
  std::uint16_t wBrouillage;  // page scramble word
  std::uint16_t wLgZoneCles;  // key area of a key record
  std::uint16_t bCle1Ident;   // key 1 is an automatic identifier ('I')
  std::uint16_t bReconstruit; // opened to be rebuilt: its keys may differ from the file's
  std::uint16_t bSeul;        // no other program may change the index (as of the current call)
  char szChemin[261];         // index path
  es::Carte stCarte;          // mapping of the index file (this process)
  NDX_Chemin aChemins[NDX_MAX_CLES][NDX_MAX_NIVEAUX];  // each key's position
  std::uint8_t abDernierDeplace[104];  // key number and stored key of the last move
  NDX_Entete stEntete;        // header copy
};

// The cache of an instance (in the engine's data segment).
struct QFF_Cache {
  win::HGLOBAL hBloc;      // descriptors, page table, pool and pages
  std::uint8_t* pBloc;     // the block, locked while the cache exists
  std::uint16_t wPages;    // P
  std::uint16_t wPool;     // pages in the pool
  std::uint16_t wSeaux;    // buckets of the page table (a power of two)
  std::uint32_t dwHorloge; // use clock
  std::uint16_t bDiffere;  // deferred page writes
  std::uint16_t bConstruit;  // the cache exists
};

QFF_Cache& Cache();

// Builds the cache with P pages (at most 200) and empty descriptors; false
// when there is no memory.
bool bCAC_Construit(std::uint16_t pages);
// Frees the cache (pages and descriptors), without writing anything.
void vCAC_Libere();

// The descriptor of index number n (file slot + 1); null without a cache.
NDX_Descripteur* pCAC_Descripteur(std::uint16_t numero);

// Reads a page (not the header): 1,024, -1 when it cannot be read, -2 when
// the modified page that had to make room for it cannot be written (that
// page then stays cached and modified). *fromFile (when given) tells that
// the page came from the file rather than from the cache.
int nCAC_LitPage(NDX_Descripteur* d, std::uint32_t offset, void* page, bool* fromFile = nullptr);
// Reads a page as nCAC_LitPage does, without copying it when it can:
// *out points to its bytes (in the cache, or `page` when they were read
// there), valid until the next call of the cache.
int nCAC_VoitPage(NDX_Descripteur* d, std::uint32_t offset, void* page, const void** out, bool* fromFile);
// Drops a page just read from the file that proved damaged, so that the
// next read meets its checks again.
void vCAC_Oublie(NDX_Descripteur* d, std::uint32_t offset);
// Writes a page (not the header): 1,024, or -1 on failure.
int nCAC_EcritPage(NDX_Descripteur* d, std::uint32_t offset, const void* page);
// Reads the header from the file into the copy; cached pages of the index
// are dropped when its modification counter changed.
bool bCAC_LitEntete(NDX_Descripteur* d);
// Writes the header copy (flush in write mode 1, commit in write mode 2).
bool bCAC_EcritEntete(NDX_Descripteur* d);
// Drops every cached page of an index, writing the modified ones first;
// false when one could not be written (it then stays cached).
bool bCAC_LiberePages(NDX_Descripteur* d);
// Writes every modified page and header of every open index and flushes
// each index file (unless `flush` is false: its caller commits it anyway).
bool bCAC_VideTout(bool flush = true);

// The page scrambler of the index files (bytes 10 to 1023).
void vNDX_BrouillePage(std::uint8_t* page, std::uint16_t word, bool scramble);

}  // namespace kv::qf
