// Records of the Sarbo interpreter: typed values, the value-stack entry, the
// identifier row of a compiled module, and the type codes and limits.
//
// Value and type records (little-endian, packed):
//   WR_Type (10 bytes)                WR_Valeur (10 bytes)
//   0  u8  cType (code|bAdr|dims)     0  the value, read by its type; with
//   1  u8  bPtr                          bAdr or a far address, bytes 0-3
//   2  u16 wLng (length or class)        are the selector:offset address
//   4  u16 wDim[3]                    WR_EntreePile (20 bytes): value, type
//   WR_Identificateur (36 bytes): 0 name[21], 21 WR_Type, 31 u32 storage
//   (far), 35 u8 flags.
//   WR_RefObjet (10 bytes): 0 u32 record (far), 4 u8 kind, 5 u8 property,
//   6 u16 index[2] (0xFFFF free).
#pragma once

#include <cstdint>
#include <cstring>

#include "win/types.h"

namespace kv {

enum : std::uint8_t {
  TYP_CAR = 1,
  TYP_OCTET = 2,
  TYP_ENTIER = 3,
  TYP_ENTIERNS = 4,
  TYP_LONG = 5,
  TYP_MOT4 = 6,
  TYP_REEL4 = 7,
  TYP_REEL6 = 8,
  TYP_REEL8 = 9,
  TYP_DECIMAL = 10,
  TYP_NUMTEXTE = 11,
  TYP_DYN = 12,
  TYP_CHF = 13,
  TYP_CHL = 14,
  TYP_CHZ = 15,
  TYP_COMPOSE = 16,
  TYP_REFOBJET = 17,
  TYP_RIEN = 18,
  TYP_OBJET = 19,
  TYP_CLASSE = 20,
  TYP_RIEN2 = 21,
};

constexpr std::uint8_t TYP_CODE = 0x1F;  // bits of the type code in cType
constexpr std::uint8_t TYP_ADR = 0x20;   // bAdr: the value holds the address
constexpr std::uint8_t TYP_DIMS = 0xC0;  // number of array dimensions << 6

#pragma pack(push, 1)
struct WR_Type {
  std::uint8_t cType;     // type code, bAdr, dimension count
  std::uint8_t bPtr;      // the variable holds a far pointer to its data
  std::uint16_t wLng;     // length (13-16), width<<8|decimals (11), class (19, 20)
  std::uint16_t wDim[3];  // element counts of dimensions 1 to 3
};
static_assert(sizeof(WR_Type) == 10);

struct WR_RefObjet {
  win::FARPTR pRec;        // designated record; -1 for the key
  std::uint8_t nGenre;     // 1 key, 3 opening, 4 control, 5 window, 6 group, 7 tab, 100+n pane
  std::uint8_t nProp;      // property code, 255 none
  std::uint16_t wInd[2];   // indexes, 0xFFFF free
};
static_assert(sizeof(WR_RefObjet) == 10);

union WR_Valeur {
  std::uint8_t b;          // types 1, 2
  std::int16_t n;          // type 3
  std::uint16_t w;         // types 4, 12
  std::int32_t l;          // type 5
  std::uint32_t dw;        // type 6, far addresses
  float r4;                // type 7
  double r8;               // type 9
  std::uint16_t dec[5];    // type 10, least significant word first
  WR_RefObjet ref;         // type 17
  std::uint8_t raw[10];    // type 8 and plain copies
};
static_assert(sizeof(WR_Valeur) == 10);

struct WR_EntreePile {
  WR_Valeur v;  // the value
  WR_Type t;    // its type
};
static_assert(sizeof(WR_EntreePile) == 20);

struct WR_Identificateur {
  char szNom[21];         // name, at most 20 characters
  WR_Type stTyp;          // the identifier's type
  win::FARPTR pStock;     // storage, bound at procedure entry (0 unbound)
  std::uint8_t bFlags;    // ID_* below
};
static_assert(sizeof(WR_Identificateur) == 36);
#pragma pack(pop)

// Identifier flags.
constexpr std::uint8_t ID_EXTERNE = 0x01;
constexpr std::uint8_t ID_PUBLIC = 0x02;
constexpr std::uint8_t ID_PARAM = 0x04;
constexpr std::uint8_t ID_CHAINE = 0x08;  // owns a dynamic string in its storage
constexpr std::uint8_t ID_OPTION = 0x10;

constexpr inline std::uint8_t TypeCode(const WR_Type& t) { return t.cType & TYP_CODE; }
constexpr inline std::uint8_t NbDims(const WR_Type& t) { return t.cType >> 6; }
// The type word: cType in the low byte, bPtr in the high byte (read in one
// piece: the record is little-endian).
inline std::uint16_t MotType(const WR_Type& t) {
  std::uint16_t w;
  std::memcpy(&w, &t, 2);
  return w;
}

// Sizes of the stores.
constexpr std::uint16_t WR_PILE_ENTREES = 320;
constexpr std::uint16_t WR_PILE_RESERVE = 20;
constexpr std::uint16_t WR_EXE_MOTS = 3000;
constexpr std::uint16_t WR_EXE_RESERVE = 100;
constexpr std::uint16_t WR_MODULES_MAX = 50;
constexpr std::uint16_t WR_GARDE = 0xAAAA;
constexpr std::uint16_t WR_MARQUE_APPEL = 0xBBBB;
constexpr std::uint16_t WR_MARQUE_CADRE = 0xCCCC;
constexpr std::int16_t WR_VERSION_PCODE = 24;

// Run status bits.
constexpr std::uint16_t ST_ETAPE = 2;
constexpr std::uint16_t ST_ATTENTE = 4;
constexpr std::uint16_t ST_ARRET_DEMANDE = 16;
constexpr std::uint16_t ST_ERREUR = 32;
constexpr std::uint16_t ST_FINI = 128;
constexpr std::uint16_t ST_FIN_BLOC = 256;
constexpr std::uint16_t ST_EXCEPTION = 512;
constexpr std::uint16_t ST_REPRIS = 1024;

}  // namespace kv
