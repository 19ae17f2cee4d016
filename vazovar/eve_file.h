// The runtime event queue of a client: a growable ring of EVE_Evenement
// rows. Control procedures and window handlers post events; the message
// loop takes them, before any Windows message, and hands each to the event
// step (eve_evenement.h).
//
// The ring is empty when the read index equals the write index and full
// when the next write would reach the read index (capacity - 1 rows). It
// starts with 101 rows and grows by 100; cancelled rows (kind 0) are dropped
// when the read index passes them or when the ring is compacted.
#pragma once

#include <cstdint>

#include "kv/lien.h"

namespace kv {

struct FEN_Contexte;
struct FEN_Objet;

// Event kinds.
enum : std::int16_t {
  EVE_LIEN1 = 1,            // the object's first linked button (a right click, a validation)
  EVE_VALEUR = 2,           // a word given by address
  EVE_LIEN2 = 3,            // its second linked button (a double click)
  EVE_SUIVANT = 4,          // next field
  EVE_PRECEDENT = 5,        // previous field
  EVE_FOCUS = 6,            // focus to an object
  EVE_FERMETURE = 9,        // close the window
  EVE_LIGNE_SUIVANTE = 12,  // next row of a table
  EVE_LIGNE_PRECEDENTE = 13,
  EVE_NOMBRE = 19,          // carries a number, not a control
  EVE_MODIFICATION = 20,    // an object was modified
  EVE_VALIDATION = 22,      // validate, then act
  EVE_PRISE_FOCUS = 23,     // the window gains the focus
  EVE_ACTIVATION = 24,      // activate a window
  EVE_IGNORE = 25,          // dropped by the message loop
  EVE_TAILLE = 26,          // resize
  EVE_OUVERTURE_DIFFEREE = 27,
  EVE_REAFFICHAGE = 28,     // redisplay
  EVE_PERTE_FOCUS = 29,     // the window loses the focus
  EVE_FERMETURE_TOUTES = 30,
  EVE_COPIER = 31,
  EVE_COLLER = 32,
  EVE_COUPER = 33,
  EVE_SUPPRIMER = 34,
  EVE_INSERER = 35,
  EVE_MENU_EDITION = 36,
};

#pragma pack(push, 1)
// EVE_Evenement, one row (12 bytes).
struct EVE_Evenement {
  Lien<FEN_Contexte> pFenetre;   // the window the event belongs to
  std::int16_t nType;            // the kind; 0 a cancelled or taken row
  std::int16_t nValeur;          // a word that goes with the kind
  win::FARPTR lpObjet;           // the control concerned (0 for a window event), or the window
};
// EVE_FileMessages, the queue of a client.
struct EVE_FileMessages {
  std::uint16_t nCapacite;       // rows
  std::uint16_t nLecture;        // read index
  std::uint16_t nEcriture;       // write index
  Lien<EVE_Evenement> pLignes;   // the rows
};
#pragma pack(pop)
static_assert(sizeof(EVE_Evenement) == 12);

// The object of an event as a control record (null for a window event).
inline FEN_Objet* pstEVE_Objet(const EVE_Evenement& e) {
  return e.lpObjet ? Lien<FEN_Objet>{e.lpObjet}.get() : nullptr;
}

std::int16_t bEVE_InitFileMessages();
void vEVE_LibereFileMessages();
void vEVE_SuspendPostes(std::int16_t on);
// TRUE when posted or not to be posted (suspended, the same already
// pending); FALSE when the queue is not made (message 1032) or could not
// grow (the allocation's fatal report). `argument` is a control record, the window itself,
// a word's address (kind 2) or a number (kind 19).
std::int16_t bEVE_PosteEvenement(FEN_Contexte* window, std::int16_t kind, const void* argument);
std::int16_t bEVE_PosteNombre(FEN_Contexte* window, std::int16_t kind, std::int16_t number);
// The oldest eligible event, cancelled in place; its window becomes the
// current window record.
std::int16_t bEVE_PrendEvenement(EVE_Evenement* out, std::int16_t skipActivation);
std::int16_t bEVE_RemplaceEvenement(FEN_Contexte* window, std::int16_t kind, std::int16_t value,
                                    std::int16_t newKind, FEN_Objet* newControl);
std::int16_t bEVE_AnnuleEvenement(FEN_Contexte* window, std::int16_t kind, std::int16_t value);
void vEVE_AnnuleFenetre(const FEN_Contexte* window);
std::int16_t bEVE_FileVide();
std::int16_t nEVE_ChercheEvenement(std::int16_t kind, std::int16_t value, const FEN_Contexte* window,
                                   win::FARPTR control);
// The queue (tests read its counts).
const EVE_FileMessages* pstEVE_File();

}  // namespace kv
