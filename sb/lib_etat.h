// Internal state of the general function library: the current family-1
// call, the buffers, and the rows each group of built-ins contributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/dosprim.h"
#include "sb/lib.h"

namespace kv {

constexpr std::int16_t LIB_NB_FICHIERS = 105;

// A row of the file table of the file built-ins.
struct LIB_LigneFichier {
  std::uint8_t bTexte;     // 1: opened or created in text mode
  std::int32_t lPosition;  // line position
};

struct LIB_Etat {
  LIB_Appel* pAppel;        // current family-1 call (while a direct handler runs)
  std::uint8_t nFonction;   // index of the current family-1 function
  char szNom[200];          // pszSbNomFonction buffer
  char* pTravail;           // 32,768-byte result work buffer of overloaded handlers
  std::uint32_t dwHasard;   // random generator state
  LIB_LigneFichier fichiers[LIB_NB_FICHIERS];  // file table by DOS handle
  DOS_Recherche recherche;  // directory search of fRep
  std::uint16_t wMasqueRep; // its attribute mask
  std::int16_t ports[64];   // port table: device of port n - 32, -1 closed
  bool bResultatGrand;      // the result buffer grew beyond 1,000 bytes
  bool bDemarre;            // library started
};

LIB_Etat& L();

// A row of the family-1 table contributed by a group of built-ins.
struct LIB_Entree {
  std::uint16_t wNumero;  // family-1 function number (0x101..0x1EE)
  LIB_Direct pDirect;     // its direct handler
};

struct LIB_Groupe {
  const LIB_Entree* pEntrees;  // rows
  std::size_t nEntrees;        // row count
};

extern const LIB_Groupe kLIB_Chaines;
extern const LIB_Groupe kLIB_Nombres;
extern const LIB_Groupe kLIB_Dates;
extern const LIB_Groupe kLIB_Fichiers;
extern const LIB_Groupe kLIB_Disques;
extern const LIB_Groupe kLIB_Ports;
extern const LIB_Groupe kLIB_Divers;
extern const LIB_Groupe kLIB_Memoire;
extern const LIB_Groupe kLIB_Dll;
extern const LIB_Groupe kLIB_Ole;
extern const LIB_Groupe kLIB_Imprime;
extern const LIB_Groupe kLIB_Graphiques;
extern const LIB_Groupe kLIB_Dessin;
extern const LIB_Groupe kLIB_Systeme;
extern const LIB_Groupe kLIB_Trace;

// The system built-ins' state at library start (identifiers from 1 again).
void vLIB_InitSysteme();

// The drawing functions' state at library start: no drawing in progress.
void vLIB_InitDessin();

// Marks every port slot closed, closing the open ones when `open`.
void vLIB_FermePorts(bool open);

// Clears the file table.
void vLIB_EffaceFichiers();

// Name of the current family-1 function, for error texts.
const char* pszLIB_NomCourant();

// Result bytes in place 0 (grows the result buffer when needed).
void vLIB_PoseResultat(LIB_Appel* call, std::uint8_t type, const void* data, std::uint16_t size);

}  // namespace kv
