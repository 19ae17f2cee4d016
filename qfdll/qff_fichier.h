// Data files (.FIC) and the record operations of the engine.
//
// Data file: records of the file's record size R (status byte first, CR LF
// last); record n (n >= 1) at n x R, record 0 is the header:
//   byte   width  field
//   0      1      '*'
//   1      14     the description string as given at create: 1-3 the
//                 generation + 100, 4 '!', 5 ' ', 6 the scrambling mode
//                 letter ('c', 0xE7, 'M' or ' '), 7-10 the record size,
//                 11-14 the analysis identifier; with a password, bytes
//                 5-6 hold the password word XOR (' ' | mode << 8)
//   15     u32    counter: files without index, the use counter; indexed
//                 files whose key 1 is 'I', the last identifier given
//   19     1      ' '
//   20     R-22   '-'
//   R-2    2      CR LF (never over the counter: a 20-byte header keeps
//                 bytes 15-18 and ends with LF)
// Data record: byte 0 ' ' live or '*' deleted; with a password, bytes 1 to
// R-1 are stored scrambled.
#pragma once

#include <cstdint>

#include "qfdll/qff_cache.h"
#include "qfdll/scramble.h"
#include "win/types.h"

namespace kv::qf {

constexpr int QFF_FICHIERS = 20;
constexpr std::uint32_t QFF_ID_SEUIL = 1536000000u;
constexpr std::uint32_t QFF_ID_MAX = 2048000000u;

#pragma pack(push, 1)
// Position in the current key.
struct QFF_Parcours {
  std::int32_t lEnreg;                      // record number of the current entry
  std::uint32_t adwPages[NDX_MAX_NIVEAUX];  // page offsets of its path
  char cEtat;                               // ' ' on it, 'S'/'P' moved after a removal, 'N' none
  std::uint16_t wCle;                       // key number (1-based), 0 none
  std::uint16_t wReserve;                   // 0
};
static_assert(sizeof(QFF_Parcours) == 37);
#pragma pack(pop)

// The engine's context of one open file.
struct QFF_ContexteFichier {
  std::uint16_t wNumAppelant;        // caller's file number; 0 = slot free
  char szNomLogique[9];              // logical name
  std::uint16_t wGeneration;         // caller's generation
  std::uint16_t wType;               // 0 no index, 1/2 indexed, 3 rebuilding
  std::uint16_t wTailleEnreg;        // R
  std::uint16_t wControleTaille;     // record size the header must show, 0 none
  std::uint16_t wNbCles;             // number of keys
  std::int16_t anLgCles[NDX_MAX_CLES];  // key lengths, negative = binary
  char szDrapeauxCles[24];           // 'I', 'O', 'X' per key
  std::uint16_t wJournal;            // journal kind
  char szChemin[261];                // data file path
  std::uint8_t* pTampon;             // caller's record buffer
  std::uint16_t wMotDePasse;         // password word, 0 none
  std::uint32_t dwDernierUsage;      // use counter at the last call
  std::uint16_t wOptionsOuverture;   // open options
  std::uint16_t bLectureSeule;       // opened for reading only
  std::int16_t hDonnees;             // data file handle, -1 closed
  std::int16_t hIndex;               // index file handle, -1 none
  std::int32_t lEnregCourant;        // last record read or written
  std::int32_t lPlusHautEcrit;       // highest record written since open
  std::int32_t lNbEnreg;             // record count (exclusive use only)
  char szNomGarde[11];               // WSIPMEMC name
  std::uint16_t wValeurGardee;       // WSIPMEMC value
  std::uint16_t awRecherche[NDX_MAX_CLES];  // a search was started on the key
  std::uint16_t wCleRecherche;       // key of the last search
  std::uint8_t abValeurRecherche[100];  // value of the last search
  std::uint16_t bVerrouillage;       // locking in use
  std::uint16_t bVerrousCoupes;      // locks off
  std::uint16_t bExclusif;           // held exclusively
  std::uint16_t wStation;            // station byte held, 0 none
  std::uint16_t wNbVerrous;          // records locked
  std::uint16_t wCapaciteVerrous;    // room of the lock list
  win::HGLOBAL hVerrous;             // lock list (u32 record numbers)
  char szCheminJournal[261];         // journal path
  std::uint16_t bJournalArrete;      // journalling stopped
  std::uint16_t wDecalage;           // record offset of the scramble key
  std::int16_t hMemo;                // memo file handle, -1 none
  std::uint16_t wBlocMemo;           // memo block size flag
  QFF_Parcours stParcours;           // browse state
  win::HGLOBAL hPositionGardee;      // kept position
  win::HGLOBAL hFiltre;              // filter
  win::HGLOBAL hCopieCles;           // old key area of an unfinished modification
  std::int32_t lCopieEnreg;          // its record number
  std::uint16_t wCopieLg;            // its length
  std::uint16_t bVerrouEcriture;     // write lock held
  std::uint16_t wModeVerrouEcriture; // its mode
  std::uint16_t bIndexOuvert;        // the index is open
};

// Switches of the instance (WSIPINIT, WSIPOPTION, WSIPFONC).
struct QFF_Bascules {
  std::uint16_t awOption[8];     // WSIPOPTION 1 to 7
  std::uint16_t wModeVerrou;     // lock mode (low five bits of WSIPINIT)
  std::uint16_t wModeEcriture;   // 0 no forced writes, 1 flush on growth, 2 commit
  std::uint16_t bTransaction;    // a transaction runs
  std::uint16_t bInitialise;     // WSIPINIT has built the cache
};

QFF_Bascules& Bascules();
// The context of a slot, null outside 0 to 19.
QFF_ContexteFichier* pQFF_Contexte(int slot);
// The context of an open file (data file open), null otherwise.
QFF_ContexteFichier* pQFF_Ouvert(int slot);
// Slot of a context.
int nQFF_Slot(const QFF_ContexteFichier* f);

// Parses a key description: the count and the lengths; false when malformed.
bool bQFF_AnalyseCles(const char* description, std::uint16_t* count, std::int16_t* lengths,
                      char scramble[2]);

// Arguments of an open or create.
struct QFF_Ouverture {
  std::uint16_t wNumAppelant;
  std::uint8_t* pTampon;
  const char* pszNom;
  const char* pszRepertoire;
  const char* pszExtension;
  const char* pszDescription;
  const char* pszCles;
  std::uint16_t wTaille;
  std::uint16_t wType;
  std::uint16_t wGeneration;
  std::uint16_t wControle;
  std::uint16_t wOptions;
  std::uint16_t wGraine;
  bool bCreation;
};

// Each returns 0 or an internal error code.
std::uint16_t wQFF_Ouvre(const QFF_Ouverture& a, std::int16_t* slot);
std::uint16_t wQFF_Ferme(int slot);
std::uint16_t wQFF_Lit(int slot, std::int32_t n, std::int16_t lockMode, std::int16_t* deleted,
                       std::int16_t* live);
std::uint16_t wQFF_Ecrit(int slot, std::int32_t n);
std::uint16_t wQFF_Insere(int slot, std::uint8_t* keys, std::int32_t* newNumber,
                          std::uint16_t option);
std::uint16_t wQFF_Supprime(int slot, std::uint16_t reuse, const std::uint8_t* keys,
                            std::int32_t n);
std::uint16_t wQFF_Modifie(int slot, std::uint8_t* oldKeys, const std::uint8_t* newKeys,
                           std::int32_t n);
std::uint16_t wQFF_Fonction(int slot, std::uint16_t code, std::int32_t* out);
// WSIPOPTION: returns the value (option 4: 1 when bit 1 is clear, else 0).
std::int16_t nQFF_Option(std::uint16_t option, std::int16_t value);
std::uint16_t wQFF_Init(std::uint16_t bits);

// The write lock of a file (byte 0x7FFFFFFE and the odd use counter).
std::uint16_t wQFF_PrendVerrouEcriture(QFF_ContexteFichier* f);
std::uint16_t wQFF_LibereVerrouEcriture(QFF_ContexteFichier* f);
// True when other programs may change the file between two calls.
bool bQFF_Partage(const QFF_ContexteFichier* f);

// The use counter of the engine's slots: incremented and stamped into the
// context by every file call.
void vQFF_Touche(QFF_ContexteFichier* f);

}  // namespace kv::qf
