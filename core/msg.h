// The message table and the reporting layer.
//
// A message is an id and a text whose first character is its severity digit
// (1 error, 2 fatal, 3 to 6 boxes, 7 plain text); the rest is a wvsprintf
// format. Texts come from the runtime's built-in table or, first, from an
// open message library (a container of kind 10). Arguments are typed
// (win::FmtArg) so that a short argument list is safe.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kv/export.h"
#include "win/format.h"

namespace kv {

using MsgArgs = std::initializer_list<win::FmtArg>;

// Module life (per client, started and ended with the file services).
void vMSG_Initialise(const char* runtimeModuleName);
void vMSG_Termine();

// Message library: 0 on success, else the code of the failure (1 to 16).
std::int16_t nMSG_OuvreFichierMessages(const char* fileName);
void vMSG_FermeFichierMessages();

// The raw text with its severity digit (empty for an unknown id).
const char* pszMSG_TexteBrut(std::uint16_t id);
// Severity (1..7), the formatted text without its digit in `out`; -1 and
// "Error %d" for an unknown id. `out` holds at least 453 bytes.
std::int16_t nMSG_FormateMessage(std::uint16_t id, char* out, MsgArgs args);
// The formatted text in the per-client work buffer.
const char* pszMSG_Texte(std::uint16_t id, MsgArgs args = {});
char* pszMSG_CopieTexte(std::uint16_t id, char* out);

// Show and report: each makes the id the last error and shows its box by
// its severity; severity 2 ends the client and the program.
std::int16_t nMSG_AfficheMessage(std::uint16_t id, MsgArgs args);
std::int16_t nMSG_Erreur(std::uint16_t id, MsgArgs args = {});         // -> 0
void* pMSG_Erreur(std::uint16_t id, MsgArgs args = {});                // -> null
std::int16_t nMSG_ErreurMoinsUn(std::uint16_t id, MsgArgs args = {});  // -> -1
// The id becomes the last error, without a box.
std::int16_t nMSG_NoteErreur(std::uint16_t id);         // -> 0
std::int16_t nMSG_NoteErreurMoinsUn(std::uint16_t id);  // -> -1
// Boxes of severities 3 to 6 ("Veltrax Korvan"); -1 for any other.
std::int16_t nMSG_Question(std::uint16_t owner, std::uint16_t id, MsgArgs args = {});
// Boxes of all severities but 2 on or off; returns the previous setting.
std::int16_t bMSG_FixeAffichage(std::int16_t on);
char* pszMSG_DernierMessage(char* out, std::uint16_t length);
std::uint16_t nMSG_FixeMessage(const char* text, std::uint16_t id);
std::uint16_t wMSG_DerniereErreur();
std::uint16_t wMSG_PremierIdLibre();
std::uint16_t wMSG_PrendIds(std::uint16_t n);

// Runtime error report: 3 go on, 4 stop.
std::int16_t nMSG_Signale(std::int16_t mode, std::uint16_t id, MsgArgs args = {});
std::int16_t nMSG_AfficheErreurCommande(std::uint16_t kind, const char* text, std::uint16_t id);
std::int16_t nMSG_AfficheInfo(std::uint16_t id, MsgArgs args = {});
// TRUE to go on after a runtime error (the question of message 2076).
std::int16_t bMSG_DemandeContinuer(const char* context, const char* text);
// Keeps the text, line, code element and window of the last runtime error.
void vMSG_NoteLocalisation(const char* text);
// The last runtime error's location as a long text result of the host.
void vMSG_TraceErreur();
void vCHP_EffaceContexteErreur();
// The stop after a runtime error in event code: its location noted, the
// program's open code runs forgotten, "*E*" for the host under /CR; 4.
std::int16_t nMSG_SignaleArret();
// A function forbidden in the running event code: kind 1 RepriseSaisie
// (3745), 2 RenvoieKVTouche (3744); 3 go on, 4 stop.
struct FEN_Objet;
std::int16_t nMSG_RefuseFonction(std::int16_t kind, const FEN_Objet* control);
std::int16_t bCHP_ErreurSignalee();

}  // namespace kv

// The raw text of an id behind its severity digit (the engine formats its
// own templates from it); works in the home data.
KV_EXPORT const char* KVRECUPDIRECT(std::uint16_t id);
#if KV_WIN32
// The last runtime message of a client (the buffer holds `length` bytes);
// null for an unknown key.
KV_EXPORT char* pszEXE_GetMessage(std::uint16_t key, char* out, std::int16_t length);
KV_EXPORT std::uint16_t EXE_SetMessage(std::uint16_t key, const char* text, std::uint16_t id);
#else
KV_EXPORT char* PSZEXE_GETMESSAGE(std::uint16_t key, char* out, std::int16_t length);
KV_EXPORT std::uint16_t EXE_SETMESSAGE(std::uint16_t key, const char* text, std::uint16_t id);
#endif
