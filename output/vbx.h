// The VBX bridge: the runtime drives the VBX host program (RIRER416) as a
// DDEML client over one conversation, service "RIRER416", topic "Gestion
// des VBX", exchanging fixed blocks (layouts below, little-endian, texts
// zero-ended in their fields). The host is started, hidden, when no
// conversation can be made.
//
//   creation block, poked as "CréationVBX", 534 bytes:
//     0 u16 control identifier (the window handle of the control's object)
//     2 char[261] VBX file   263 char[81] class   344 char[81] the control's name
//   425 i16 x  427 i16 y  429 i16 width  431 i16 height  433 char[101] initial text
//   property block, poked as "SetPropVBX" and answered to "GetPropVBX/id/name/index", 285 bytes:
//     0 char[81] identifier in decimal   81 char[101] property name
//   182 char[101] value                 283 u16 index
//   event block, answered to "LastEventVBX/id", 182 bytes:
//     0 char[81] identifier in decimal   81 char[101] the last event's text
//   destruction block, poked as "DestructionVBX": char[81] identifier in decimal
//   "InitVBX" and "TermineVBX": one u16 (the client's instance handle, and 0)
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "win/ddeml.h"
#include "win/types.h"

namespace kv {

struct LIB_Groupe;

#pragma pack(push, 1)
struct VBX_Creation {
  std::uint16_t wIdentifiant;
  char szFichier[261];
  char szClasse[81];
  char szNom[81];
  std::int16_t x, y, cx, cy;
  char szTexte[101];
};
struct VBX_Propriete {
  char szIdentifiant[81];
  char szNom[101];
  char szValeur[101];
  std::uint16_t wIndice;
};
struct VBX_Evenement {
  char szIdentifiant[81];
  char szTexte[101];
};
struct VBX_Destruction {
  char szIdentifiant[81];
};
#pragma pack(pop)
static_assert(sizeof(VBX_Creation) == 534 && sizeof(VBX_Propriete) == 285 && sizeof(VBX_Evenement) == 182 &&
              sizeof(VBX_Destruction) == 81);

constexpr const char* VBX_SERVICE = "RIRER416";
constexpr const char* VBX_SUJET = "Gestion des VBX";
constexpr const char* VBX_ITEM_CREATION = "Cr\xE9" "ationVBX";
constexpr const char* VBX_ITEM_DESTRUCTION = "DestructionVBX";
constexpr const char* VBX_ITEM_ECRIT = "SetPropVBX";
constexpr const char* VBX_ITEM_LIT = "GetPropVBX";
constexpr const char* VBX_ITEM_EVENEMENT = "LastEventVBX";
constexpr const char* VBX_ITEM_INIT = "InitVBX";
constexpr const char* VBX_ITEM_TERMINE = "TermineVBX";

// The project context's start (option "/A" or "/F", the client's instance
// handle) and the client's end; the end does nothing when the bridge never
// started.
std::int16_t bVBX_Init(const char* option, win::HINSTANCE instance);
std::int16_t bVBX_Termine();

// The window loader's calls: a control made by the host for a control
// object of a window, and its end. FALSE for a field longer than its place.
std::int16_t bVBX_CreeControle(win::HWND identifiant, const char* fichier, const char* classe, const char* nom,
                               std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, const char* texte);
std::int16_t bVBX_DetruitControle(win::HWND identifiant);

// A property read (its value, at most 100 characters, into `valeur` of 101
// bytes) and written (FALSE without sending for a name or a value longer
// than 100 characters); the text of the control's last event (101 bytes).
std::int16_t bVBX_LitPropriete(win::HWND identifiant, const char* nom, char* valeur, std::uint16_t indice);
std::int16_t bVBX_EcritPropriete(win::HWND identifiant, const char* nom, const char* valeur, std::uint16_t indice);
std::int16_t bVBX_DernierEvenement(win::HWND identifiant, char* texte);

// The VBX statements of the family-1 table.
extern const LIB_Groupe kVBX_Fonctions;

}  // namespace kv

// The bridge's DDEML callback (exported).
KV_EXPORT win::HDDEDATA DDECALLBACK(win::UINT type, win::UINT fmt, win::HCONV conv, win::HSZ hsz1, win::HSZ hsz2,
                                    win::HDDEDATA data, win::DWORD data1, win::DWORD data2);
