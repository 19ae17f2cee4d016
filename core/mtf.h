// Meta-file containers: one file holding named members.
//
// A container is a 128-byte header, a directory of 48-byte entries and the
// members' data; a member may itself be a container (nested, read only),
// and a library may be stored inside an executable (read only). The
// per-client table holds 20 open containers; one member of each is open at
// a time (see core/fic.h for the handles).
#pragma once

#include <cstdint>

#include "core/fic.h"

namespace kv {

// Header, at offset 0 of the container:
//   0  14  "MTVELTRAX 0.00"        98  2  header size (128)
//  14   1  0xE0                   100  2  packed DOS time of creation
//  15   2  CR LF                  102  2  packed DOS date of creation
//  17  19  "Meta-fichier Korvan"  104  2  kind (signed, -1 none)
//  36  61  blanks                 106  2  coding word (-1 plain)
//  97   1  0x1A                   108  2  2;  110 2 directory slots (<= 1,000)
//                                 112  2  100; 114 2 2,048
//                                 116  2  entries in use (ever taken)
//                                 118  1  coding mode; 119 1 sorted flag
//                                 120  8  zero
#pragma pack(push, 1)
struct MTF_Entete {
  char szSignature[14];      // "MTVELTRAX 0.00"
  std::uint8_t bE0;          // 0xE0
  char crlf[2];              // CR LF
  char szTitre[19];          // "Meta-fichier Korvan"
  char blancs[61];           // blanks
  std::uint8_t b1A;          // 0x1A
  std::uint16_t wTaille;     // header size: 128
  std::uint16_t wHeure;      // packed DOS time of creation
  std::uint16_t wDate;       // packed DOS date of creation
  std::int16_t nType;        // kind: 0 library, 10 messages, 13 window, 14 project, ...
  std::int16_t nCodage;      // coding word: -1 plain
  std::uint16_t wDeux;       // 2
  std::uint16_t wEntrees;    // directory slots
  std::uint16_t wCent;       // 100
  std::uint16_t w2048;       // 2,048
  std::uint16_t wUtilisees;  // entries in use, the index of the next new entry
  std::uint8_t bModeCodage;  // coding mode
  std::uint8_t bTrie;        // not 0: directory sorted by name
  std::uint8_t zero[8];      // zero
};

// Directory entry:
//   0 13 name (8.3, 0xE5 first = deleted)   19 4 size      31 1 attribute
//  13  2 first free word                    23 4 offset    32 2 packed time
//  15  2 second free word                   27 4 allocated 34 2 packed date
//  17  2 live flag (1)                                     36 12 zero
struct MTF_Entree {
  char szNom[13];           // member name, 0xE5 first when deleted
  std::int16_t nMot1;       // first free word (-1 at creation)
  std::int16_t nMot2;       // second free word (-1 at creation)
  std::uint16_t wVivant;    // 1: the member exists
  std::uint32_t dwTaille;   // size in bytes
  std::uint32_t dwOffset;   // data offset from the container's start
  std::uint32_t dwAlloue;   // room the member occupies
  std::uint8_t bAttrib;     // DOS attribute
  std::uint16_t wHeure;     // packed DOS time
  std::uint16_t wDate;      // packed DOS date
  std::uint8_t zero[12];    // zero
};
#pragma pack(pop)
static_assert(sizeof(MTF_Entete) == 128);
static_assert(sizeof(MTF_Entree) == 48);

constexpr std::uint16_t MTF_MAX_CONTENEURS = 20;
constexpr std::uint16_t MTF_MAX_ENTREES = 1000;
constexpr std::uint16_t MTF_ENTREES_CREATION = 30;
constexpr std::uint16_t MTF_MAX_TRI = 500;

// The core open and create. ouvreOuCree: 0 open an existing container, 1
// open it or create it when the file is absent, 2 create (truncate). Then
// library search allowed, kind (-1 any), enclosing slot (-1 none: a nested
// container is read only), size (-1 unknown), base offset (not 0: a library
// inside a program, read only).
std::int16_t bMTF_Ouvre(const char* name, FIC_Handle* h, std::int16_t ouvreOuCree, std::int16_t rechercheBib,
                        std::int16_t type, std::int16_t englobant, std::int32_t taille, std::uint32_t base);
std::int16_t bMTF_OuvreExistant(const char* name, FIC_Handle* h, std::int16_t type);
std::int16_t bMTF_Cree(const char* name, FIC_Handle* h, std::int16_t type);
std::int16_t bMTF_OuvreOuCree(const char* name, FIC_Handle* h);
std::int16_t bMTF_Ferme(FIC_Handle h);
std::int16_t bMTF_RendCourant(FIC_Handle h);
std::int16_t bMTF_EstMetaFichier(const char* name);
std::int16_t nMTF_Type(FIC_Handle h);  // -2 when not open
std::int16_t bMTF_FixeType(FIC_Handle h, std::int16_t type);
std::int16_t nMTF_Codage(FIC_Handle h);
std::int16_t bMTF_FixeCodage(FIC_Handle h, std::int16_t value);
std::int16_t bMTF_ChercheConteneur(const char* mask, std::int16_t type, FIC_Recherche* r);
std::int16_t bMTF_ChercheConteneurSuivant(const char* mask, std::int16_t type, FIC_Recherche* r);
// Entry of the current container: mode 0 find, 1 find and prepare reading,
// 2 delete. The index, or -1.
std::int16_t bMTF_ChercheEntree(const char* name, std::int16_t mode);
std::int16_t nMTF_NouvelleEntree();
std::int16_t bMTF_EcritEnteteRepertoire();

// 0 success, 1 file absent, 2 not a container, 3 cannot be opened, 4 not of
// kind 0. `offset`: where the library lies inside an executable (0: a file).
std::int16_t nMTF_OuvreBibliotheque(const char* name, FIC_Handle* h, std::uint32_t offset);
std::int16_t bMTF_FermeBibliotheque(FIC_Handle h);
std::int16_t nMTF_PremiereBibliotheque();
std::int16_t nMTF_BibliothequeSuivante();
std::int16_t bMTF_BibliothequesDabord();
std::int16_t bMTF_FixeBibliothequesDabord(std::int16_t on);
std::int16_t bMTF_RechercheBibliotheques();
std::int16_t bMTF_FixeRechercheBibliotheques(std::int16_t on);
// The default library's path (261 bytes) and the member's absolute offset.
std::int16_t bMTF_PositionMembre(const char* member, char* path, std::uint32_t* offset);

// Offset of the library stored in an executable: 0 none, -1 cannot open,
// -2 cannot read, -3 not an executable of a known form, -4 bad header
// offset. Two forms: an NE image whose resource 256 is the library, and any
// other file carrying the library in an appended block (see
// docs/architecture.md).
std::int32_t lMTF_RessourceBibliotheque(const char* path);
// A library name ending in "/EXE" names the client's executable: TRUE and
// its path (261 bytes) in `exe`.
std::int16_t bMTF_NomBibliothequeExe(const char* name, char* exe);

std::int16_t bMTF_AjouteFichier(FIC_Handle conteneur, const char* file);
std::int16_t bMTF_ExtraitMembre(FIC_Handle conteneur, const char* member, const char* file);
std::int16_t bMTF_CopieMembre(FIC_Handle dest, FIC_Handle source, const char* member);

}  // namespace kv
