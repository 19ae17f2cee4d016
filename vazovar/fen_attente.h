// Window-engine services that the runtime core calls, in the least form its
// callers need until the window engine is built (see docs/architecture.md,
// "Waiting for their issue").
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv {

struct FEN_Contexte;  // a window record
struct FEN_Objet;     // a control record
struct FEN_Table;     // the shared window-handle map

// Window layer start and end.
void vFEN_FixeResolution(std::int16_t x, std::int16_t y);
std::int16_t bFEN_Initialise(win::HINSTANCE task, std::uint16_t resultMax);
std::int16_t bFEN_Termine(std::int16_t postQuit);
std::int16_t bFEN_LibereCouche();
std::int16_t nFEN_Sablier(std::int16_t on);
std::int16_t nFEN_AnnuleSablier();

// Host command language.
void vCMD_InitMotsCles();
std::int16_t nCMD_ExecuteCommande();

// Window records and the window-handle map.
FEN_Table* pstFEN_CreeTableHandles();
std::int16_t bFEN_LibereTableHandles(FEN_Table* table);
void vFEN_NettoieTableHandles();
void vFEN_FixeTableHandles(FEN_Table* table);
FEN_Contexte* pstFEN_ContexteDeHandle(win::HWND hwnd);
FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND hwnd, FEN_Contexte** window);
const char* pszFEN_NomFenetre(FEN_Contexte* window);
const char* pszFEN_NomObjet(FEN_Objet* control);
FEN_Objet* pstFEN_ResoudNom(const char* name, FEN_Contexte** window);
FEN_Contexte* pstFEN_ChercheFenetre(const char* name);
win::HWND hFEN_HandleFenetre(FEN_Contexte* window);
FEN_Contexte* pstFEN_ContexteProgramme();
FEN_Contexte* pstFEN_ContexteCourant();
std::int16_t bFEN_ActiveContexte(FEN_Contexte* window, std::int16_t code);

// Programs and steps.
void vRUN_InitIndicateurs();
void vFEN_RazCourant();
void vFEN_InitDefilement();
std::int16_t nRUN_PrepareFinProgramme(std::int16_t mode);
std::int16_t bRUN_EmpileEtapePreparee(FEN_Contexte* window);
std::int16_t nRUN_ExecutePile();
void vRUN_FermeAnalyse();
win::HWND hRUN_HandleObjet(FEN_Objet* control);

// The management timer that closes boxes after a delay.
void vRUN_LanceTimerGestion(std::int16_t plainBox);
void vRUN_ArreteTimerGestion();

// Menus, events, boxes.
void vMNU_Init();
void vEVE_InitExecution();
void vFEN_RazTitreBoite();
// The stop code of the client's step machine (9: an abrupt stop asked by
// the client program); kept until the step machine reads it.
void vFEN_FixeCodeArret(std::int16_t code);
std::int16_t nFEN_CodeArret();
std::int16_t bFEN_OuiNon(const char* text, std::int16_t secondDefault);
std::int16_t nFEN_Info(const char* text);

}  // namespace kv
