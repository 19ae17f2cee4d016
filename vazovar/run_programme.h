// Programs: the opening of a project (its analysis, its initialisation
// code, its first window) and its end, the program's root context, and the
// client's run flags and window bookkeeping (the window that has the focus,
// the one that lost it last, the one deactivated last).
#pragma once

#include <cstdint>

#include "vazovar/fen.h"

namespace kv {

struct RUN_Etape;

// Run flags.
std::int16_t bRUN_ProgrammeLance();
std::int16_t bRUN_RacineHote();
std::int16_t bRUN_AnalyseOuverte();
void vRUN_InitIndicateurs();

// PROG/PROJ: opens and starts a program; an empty name ends the running one.
std::int16_t nRUN_OuvreProgramme(const char* name, std::int16_t host);
// Makes the program's root context for windows the host opens without a
// project; FALSE with the key "*E*".
std::int16_t bRUN_PrepareProgramme();
FEN_Contexte* pstRUN_CreeContexteProgramme();
std::int16_t nRUN_LanceProgramme(std::int16_t host);
std::int16_t nRUN_PrepareFinProgramme(std::int16_t mode);
void vRUN_DetruitProgramme(FEN_Contexte* root);
std::int16_t nRUN_EtapeDebutProgramme(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);
std::int16_t nRUN_EtapeFinProgramme(FEN_Contexte* window, RUN_Etape* step, std::int16_t code);

// The analysis of the running program.
std::int16_t bRUN_OuvreAnalyse(const char* name, std::int16_t host);
void vRUN_FermeAnalyse();
// APPL: the host opened the analysis itself.
void vRUN_MarqueAnalyseHote();

// Bookkeeping.
void vFEN_FixeFocus(FEN_Contexte* window);
FEN_Contexte* pstFEN_Focus();
void vFEN_FixeFocusPerdu(FEN_Contexte* window);
FEN_Contexte* pstFEN_FocusPerdu();
void vFEN_FixeDesactivee(FEN_Contexte* window);
FEN_Contexte* pstFEN_Desactivee();
void vFEN_RazCourant();
// A destroyed window leaves the bookkeeping.
void vFEN_OublieFenetre(const FEN_Contexte* window);
std::int16_t nFEN_SansValidationDDE();
// Splits a text at TAB characters and pushes each piece as a string
// parameter of the coming code run; the number of pieces.
std::int16_t nRUN_EmpileParametres(const char* text);
std::int16_t nRUN_SignaleErreurOuverture(std::uint16_t message, const char* name);

}  // namespace kv
