// Per-client state of the message module, shared by its sources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

constexpr std::size_t MSG_TEXTE_MAX = 452;  // characters of a formatted message
constexpr std::size_t MSG_BRUT_MAX = 252;   // characters of a string-table text

#pragma pack(push, 1)
struct MSG_EntreeIndex {   // one entry of "_ERRMES_.NDX"
  std::uint16_t wId;       // message id
  std::uint32_t lOffset;   // offset of the text in "_ERRMES_.DAT"
  std::uint16_t wLongueur; // length of the text in bytes
};
#pragma pack(pop)
static_assert(sizeof(MSG_EntreeIndex) == 8);

struct MsgGlobals {
  char szBrut[MSG_BRUT_MAX + 1];          // raw text of the string table
  char szMessage[MSG_TEXTE_MAX + 1];      // last formatted or shown message
  char szTravail[MSG_TEXTE_MAX + 1];      // result of pszMSG_Texte
  std::int16_t bAffichage = 1;            // boxes of severities other than 2
  std::uint16_t wDerniereErreur;          // last error id
  std::uint16_t wCompteurIds = 500;       // next id handed out at run time
  // The open message library.
  std::int16_t hBibliotheque = -1;        // container handle, -1 none
  std::int16_t hDonnees = -1;             // handle of "_ERRMES_.DAT"
  MSG_EntreeIndex* pIndex;                // sorted index (a memory block)
  std::uint16_t wNbEntrees;               // entries of the index
  char* pszBrutGrand;                     // raw buffer grown for the library
  std::uint16_t wCapaciteBrut;            // characters it holds
  // Location of the last runtime error.
  char szErrTexte[301];                   // its text
  std::int16_t nErrLigne;                 // source line
  char szErrElement[30];                  // running code element
  char szErrFenetre[261];                 // window name
  std::int16_t bErreurSignalee;           // shown and stopped (test mode)
};

MsgGlobals& stMSG_Globals();

// The library's text of an id (severity digit first) in the grown raw
// buffer; null when no library is open or it lacks the id.
const char* pszMSG_TexteBibliotheque(std::uint16_t id);
// Forgets the library that a copied data area points at (client start).
void vMSG_OublieBibliotheque();
// Frees the raw buffer grown for a library (module end).
void vMSG_LibereBrut();

}  // namespace kv
