// The records window loading hands to object creation: the source
// description of a control (its 367-byte header, copied into its control
// record), the source description of a window and the window block (the
// window's aspect, 1,737 bytes).
//
// CHG_DescSource, offsets:
//     0  21  name, upper-cased
//    21 u16  word 4 of the common record
//    23  21  bound item name (empty: none)
//    44  21  tab name ("_ONGLET%d" or the tab part of "tab,page")
//    65  21  page name
//    86  21  text at 192 of the common record      107 21 text at 213
//   128   3  text at 120                            131 24 bytes at 63
//   155 u16  words 49, 123, 0, 125, 129, 131        167 u32 word 137
//   171 u16  entry type (8 text, 9 numeric, 10 date, 11 time, 20 currency, ...)
//   173 u16  words 141, 143, 145
//   179  26  place in the tab order: "%s,%d", the entry before it and its rank
//   205 10 x i16  code indices: INI ENT SOR MOD CLI LEN LSO AFF PRE SUI (-1 none)
//   225  u8 + 10  minimum: present byte, the value as an 8-byte real
//   236  u8 + 10  maximum
//   247 u16  LIBELLE handle of the caption
//   249  81  tooltip text (80 characters)
//   330 u16  type code of the bound item or variable
//   332 i16  run: the pane of its tab control that shows it
//   334  33  free
#pragma once

#include <cstdint>

#include "kv/lien.h"
#include "output/img_cache.h"

namespace kv {

struct FEN_Contexte;

// The ten code slots of a control, in this order.
enum : int {
  CHG_INI, CHG_ENT, CHG_SOR, CHG_MOD, CHG_CLI, CHG_LEN, CHG_LSO, CHG_AFF, CHG_PRE, CHG_SUI, CHG_NB_CODES
};
// The five code slots of a window.
enum : int { CHG_INF, CHG_FEF, CHG_PRF, CHG_PEF, CHG_TAI, CHG_NB_CODES_FENETRE };

#pragma pack(push, 1)
struct CHG_DescSource {
  char szNom[21];
  std::uint16_t wMot4;
  char szLie[21];
  char szOnglet[21];
  char szPage[21];
  char szTexte192[21];
  char szTexte213[21];
  char szTexte120[3];
  std::uint8_t cOctets63[24];
  std::uint16_t wMot49, wMot123, wZero, wMot125, wMot129, wMot131;
  std::uint32_t dwMot137;
  std::uint16_t wTypeEntree;
  std::uint16_t wMot141, wMot143, wMot145;
  char szApres[26];
  std::int16_t nCodes[CHG_NB_CODES];
  std::uint8_t bMin;
  std::uint8_t vMin[10];
  std::uint8_t bMax;
  std::uint8_t vMax[10];
  std::uint16_t hLibelle;
  char szBulle[81];
  std::uint16_t wTypeLie;
  std::int16_t nPage;
  std::uint8_t cLibre[33];
};
static_assert(sizeof(CHG_DescSource) == 367);

// The window block (the window's aspect): what the window object's creation
// and the window procedure read.
struct CHG_BlocFenetre {
  std::uint8_t cCadre;             // 0 sizing frame, 1 thin border, 2 dialog frame
  std::uint16_t wStyle;            // CHG_STYLE_* (the creation writes back the adjusted bits)
  std::int16_t nX, nY;             // client rectangle: position (screen, or the parent's client area)
  std::int16_t nLargeur, nHauteur; //   and size
  std::int16_t nNumero;            // the window's number, for the failure message
  std::int16_t wMDI;               // 0 plain, 1 mother, 2 daughter
  char szMere[261];                // a daughter's mother
  Lien<FEN_Contexte> pParent;      // the parent given by the open request
  char szTitre[601];               // title in the current language
  char szIcone[261];               // icon file (empty: the class icon)
  std::int16_t nFond;              // background: system colour index + 1, or -2 the RGB value
  std::uint32_t dwFond;            // the RGB value
  std::uint8_t bImageFond;         // stImage holds a background picture
  IMG_Image stImage;               // the background picture
  std::uint8_t cLibre[1737 - 1149 - sizeof(IMG_Image)];
};
static_assert(sizeof(CHG_BlocFenetre) == 1737);

// The window's source description.
struct CHG_DescFenetre {
  char szFichier[261];             // window file name, upper-cased
  char szNom[261];                 // the alias, else the window's name
  char szNom9[27];                 // the description's texts at 9, 285 and 1723
  char szNom285[21];
  char szNom1723[21];
  win::FARPTR lpPcode;             // PCODE space (dyn::Espace reference), 0 none
  std::uint16_t hPcode;            // its root
  win::FARPTR lpPcodeInt;          // PCODEINT space, 0 none
  std::uint16_t hPcodeInt;
  win::FARPTR lpLibelles;          // LIBELLE space
  win::FARPTR lpComment;           // COMMENT space
  win::FARPTR lpMenu;              // MENU space
  std::uint16_t hMenu;             // menu root entry, 0 none
  win::FARPTR lpTable;             // FENETRE object space (the loaded description)
  std::uint16_t hRacine;           // its root
  win::FARPTR lpChamp;             // CHAMP space: the control entries
  std::uint16_t hChamp;            // its root
  win::FARPTR lpMessage;           // MESSAGE space, 0 none
  std::uint16_t hMessage;
  win::FARPTR lpSource;            // SOURCEIN or CODEINTE space (test mode), 0 none
  std::uint16_t wMots506[4];       // the words at 506 and 641-647
  std::int16_t nCodes[CHG_NB_CODES_FENETRE];  // INF FEF PRF PEF MOD (-1 none)
  std::uint8_t c1771;              // byte 1771 of the description
  std::int16_t nIndex;             // its row in the list of loaded descriptions
  std::uint8_t bKve;               // the file is a ".KVE"
  std::uint16_t hSource;           // the root of lpSource (its source list)
};
#pragma pack(pop)

// Window style bits of the block.
constexpr std::uint16_t CHG_STYLE_TITRE = 0x0001;
constexpr std::uint16_t CHG_STYLE_SYSTEME = 0x0002;
constexpr std::uint16_t CHG_STYLE_AGRANDIR = 0x0004;
constexpr std::uint16_t CHG_STYLE_REDUIRE = 0x0008;
constexpr std::uint16_t CHG_STYLE_1772 = 0x0010;
constexpr std::uint16_t CHG_STYLE_POPUP = 0x0080;
constexpr std::uint16_t CHG_STYLE_465 = 0x0100;
constexpr std::uint16_t CHG_STYLE_MENU = 0x0400;
constexpr std::uint16_t CHG_STYLE_CACHEE = 0x1000;   // open flag 0x10
constexpr std::uint16_t CHG_STYLE_FLOTTANTE = 0x2000; // open flag 0x08

}  // namespace kv
