// The Sarbo executor: interpreter contexts, runs, the value stack and the
// other stores of a context, dynamic strings, pending result, error gate.
//
// Far pointers in values and identifier rows are selector:offset values of
// the platform's global blocks; the stores of a context are global blocks,
// so that an identifier can be bound to a value-stack entry or to local
// storage by far pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sb/module.h"
#include "sb/sbtypes.h"

namespace kv {

struct WR_ContexteInterp;

// ---- start, end, contexts, runs ----
std::int16_t bWrDemarre();
std::int16_t nWrArrete();
WR_ContexteInterp* pstWrCreeContexte(WR_ContexteInterp* owner, bool copy);
void vWrActiveContexte(WR_ContexteInterp* ctx);
void vWrLibereContexte();
WR_ContexteInterp* pstWrContexteCourant();
void vWrTransfereParametres(WR_ContexteInterp* source, bool copy);
void vWrImporteParametres(WR_ContexteInterp* source);
std::uint16_t nWrExecuteTraitement(void* module, std::int16_t mode, std::uint16_t flags, bool publish,
                                   std::uint16_t* status);
std::uint16_t nWrRepriseTraitement(std::uint16_t* status);
std::uint16_t nWrDepileTraitements(std::uint16_t* status);
// Ends the run of the current context that failed last, once its caller has
// read the error's place: its frames are removed down to the level it
// started at, so that the caller's registers are back and failed runs do not
// pile up towards the nesting limit. False when there was none to end.
bool bWrAbandonneEchec();
void vWrQuitteTraitements();
std::int16_t nWrVersionPcode();
// True while the executor runs code (a built-in that takes the messages
// may be under way); false when no code runs or the code waits in a step.
bool bWrEnExecution();
std::int32_t lWrPositionCode();
void vWrPileAppels(char* buffer, std::uint16_t size);
const char* pszWrNomModuleEnCours();
std::int16_t bWrFixeFermeture(std::int16_t on);
std::int16_t nWrDelieIdentificateur(const char* name, std::int16_t dflt);
bool bWrChercheVariable(const char* name, WR_Identificateur* out);
win::FARPTR lWrAdresseElement(const WR_Identificateur* id, std::uint16_t i1, std::uint16_t i2, std::uint16_t i3);
bool bWrEcritElement(const WR_Identificateur* id, std::uint16_t i1, std::uint16_t i2, std::uint16_t i3,
                     const char* text);
// Address of a member of the object named by a variable of the current
// module (or of the current object for an empty name); 0 when unknown.
win::FARPTR lWrAdresseMembre(const char* name, const char* member, WR_Type* type);
// The class of the current object; false outside methods.
bool bWrClasseCourante(std::uint16_t* cls, const char** name);
// The debug mode (the debugger link switches it); returns the old setting.
bool bWrFixeModeDebug(bool on);
bool bWrModeDebug();
// Assignments to one place are watched (null: none): the window engine
// learns whether bound code gave its return variable a value, whatever the
// value. Watching a place clears the flag.
void vWrSurveillePlace(const void* place);
bool bWrPlaceAffectee();

// ---- values and stacks ----
void vWrEmpile(const WR_Valeur* v, const WR_Type* t);
void vWrEmpileAdresse(win::FARPTR adr, const WR_Type* t);
void vWrEmpilePointeur(win::FARPTR adr, const WR_Type* t);
void vWrDepile(WR_Valeur** v, WR_Type** t);
void vWrLitPile(std::uint16_t depth, WR_Valeur** v, WR_Type** t);
void vWrEmpileContenu(win::FARPTR place, const WR_Type* t);
std::int16_t PilEmpiler(const void* value, std::uint8_t type);
void vWrFixeResultat(std::uint8_t type, std::uint16_t size, const void* data);
std::uint16_t wWrCvtLng(const WR_Valeur* v, const WR_Type* t);
std::uint32_t wWrTailleValeur(const WR_Type* t, bool element);
std::int32_t lWrNombreElements(const WR_Type* t);
void vWrLibereChaines(win::FARPTR place, const WR_Type* t);
std::uint16_t wWrNbEntrees();  // entries in use on the value stack
// At least 16 bytes of the argument scratch area (2700 when it cannot grow).
void* pWrAlloueArgument(std::uint16_t bytes, std::uint16_t* offset);
// The pending result (type byte 0: none).
WR_EntreePile* pWrResultat();

// ---- dynamic strings of the string space ("ECD") ----
// A new temporary string of n bytes (handle 0 for n == 0); 2712 during
// `location` when the space is full.
std::uint16_t hWrNouvelleChaine(const char* text, std::uint16_t n, std::uint16_t location);
std::uint16_t hWrDupliqueChaine(std::uint16_t h, std::uint16_t location);
const char* pWrTexteChaine(std::uint16_t h);
std::uint16_t wWrLongueurChaine(std::uint16_t h);
bool bWrChaineTemporaire(std::uint16_t h);
void vWrAdopteChaine(std::uint16_t h);
void vWrLibereChaine(std::uint16_t h);
// Frees h when it is temporary.
void vWrLibereTemporaire(std::uint16_t h);
// Appends the text of string `tail` to the temporary string h; returns h.
std::uint16_t hWrAjouteAChaine(std::uint16_t h, std::uint16_t tail, std::uint16_t location);
std::uint16_t wWrNbChaines();  // live strings (for leak checks)

// ---- errors ----
std::int16_t nWrErreur(std::uint16_t id, std::uint16_t detail, std::uint16_t location);
std::int16_t nWrErreurTexte(std::uint16_t id, const char* detail, const char* location);
// Like nWrErreurTexte for 2710: `line` is the source line of the report.
std::int16_t nWrErreurLigne(std::uint16_t id, const char* detail, std::uint16_t line);
// Failure of a data-access statement (kinds 1 to 6; any other kind shows
// `engineText`, the last engine error kept by data access).
std::int16_t nWrErreurQF(std::int16_t kind, const char* statement, const char* engineText = nullptr);
void vWrComposeErreur(std::uint16_t id, const char* detail, const char* location);
std::int16_t nWrAfficheErreur(const char* text);
void vWrCopieMessageErreur(const char* text, std::size_t max = 551);
const char* pszWrMessageErreur();
void vWrFixeLocalisation(const void* module, std::uint16_t line);
void vWrEffaceLocalisation();
std::int16_t nWrLigneEnCours();
void vWrInterruptionUtilisateur();
std::int16_t nWrProbleme(const char* expression, const char* file, std::uint16_t line);
bool bWrLeveErreur(std::uint16_t id);
std::uint16_t wWrDerniereErreur();

// ---- built-in families (opcode 41) ----
struct LIB_Appel {
  std::int16_t nNbParam;          // argument count, 0 to 50
  win::FARPTR pValeur[51];        // 0 = result place, then the arguments
  std::uint8_t cType[51];         // type codes
  std::uint16_t wTaille[51];      // sizes (texts: length + 1)
  char cFlag[51];                 // 'N' untouched, 'O' written
  std::uint8_t nIndex;            // index in the family
  std::uint16_t* pwEtat;          // call status
};
using LIB_Famille = std::int16_t (*)(LIB_Appel* call);
void vWrEnregistreFamille(std::uint8_t family, LIB_Famille dispatcher);

}  // namespace kv
