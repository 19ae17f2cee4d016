// The DDE state of a client, shared by the statements through the message
// exchange library (dde_kvde.cpp) and the DDEML statements (dde_ddeml.cpp).
#pragma once

#include <cstdint>

#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_code.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_programme.h"
#include "win/ddeml.h"
#include "win/types.h"

namespace kv {

using KVDE_Init = std::int16_t (*)(std::uint16_t* handle, char* emetteur, char* nom, char* sujet, char* donnees,
                                   char** vEmetteur, char** vNom, char** vSujet, char** vDonnees);
using KVDE_Exec = std::int16_t (*)(const char* commande, std::uint16_t* handle, char* b1, char* b2, char* b3,
                                   char* b4);

// DDEML's entries with the 16-bit widths, bound by name (linked in the Win32
// form): the 18 of the statements and DdeEnableCallback, which takes back
// the transactions held while the program's code runs.
struct DDE_Ddeml {
  win::UINT (*Initialize)(win::DWORD*, win::PFNCALLBACK, win::DWORD, win::DWORD);
  win::BOOL (*Uninitialize)(win::DWORD);
  win::HCONV (*Connect)(win::DWORD, win::HSZ, win::HSZ, void*);
  win::BOOL (*Disconnect)(win::HCONV);
  win::BOOL (*PostAdvise)(win::DWORD, win::HSZ, win::HSZ);
  win::HDDEDATA (*NameService)(win::DWORD, win::HSZ, win::HSZ, win::UINT);
  win::HDDEDATA (*ClientTransaction)(void*, win::DWORD, win::HCONV, win::HSZ, win::UINT, win::UINT, win::DWORD,
                                     win::DWORD*);
  win::HDDEDATA (*CreateDataHandle)(win::DWORD, const void*, win::DWORD, win::DWORD, win::HSZ, win::UINT, win::UINT);
  win::DWORD (*GetData)(win::HDDEDATA, void*, win::DWORD, win::DWORD);
  win::BYTE* (*AccessData)(win::HDDEDATA, win::DWORD*);
  win::BOOL (*UnaccessData)(win::HDDEDATA);
  win::BOOL (*FreeDataHandle)(win::HDDEDATA);
  win::UINT (*GetLastError)(win::DWORD);
  win::HSZ (*CreateStringHandle)(win::DWORD, const char*, std::int16_t);
  win::DWORD (*QueryString)(win::DWORD, win::HSZ, char*, win::DWORD, std::int16_t);
  win::BOOL (*FreeStringHandle)(win::DWORD, win::HSZ);
  win::BOOL (*KeepStringHandle)(win::DWORD, win::HSZ);
  std::int16_t (*CmpStringHandles)(win::HSZ, win::HSZ);
  win::BOOL (*EnableCallback)(win::DWORD, win::HCONV, win::UINT);
};

// The five result variables.
enum DDE_Resultat : int { DDE_EMETTEUR = 0, DDE_NOM, DDE_SUJET, DDE_ITEM, DDE_DONNEES, DDE_NB_RESULTATS };

// The five event kinds of DDEEvenement (bits of its mask).
constexpr int DDE_NB_EVENEMENTS = 5;
struct DDE_Evenement {
  FEN_Contexte* pFenetre;  // the window the procedure runs in
  FEN_Objet* pControle;    // the control whose process it is, or null
  win::FARPTR code;        // 0: no procedure for the kind
};

struct DDE_Etat {
  // The message exchange library.
  win::HINSTANCE hKvde;
  KVDE_Init pfnInit;
  KVDE_Exec pfnExec;
  std::uint16_t wHandle;   // the registration; 0: not registered
  char szEmetteur[9], szNom[9], szSujet[31], szDonnees[101];
  char* pResultats[DDE_NB_RESULTATS];  // blocks of the texts, or null (an empty text)
  std::int16_t nCr;        // the status word (_DDE.CR)
  char szDestination[32];  // the last destination of a send
  std::int16_t nEvenement; // _DDE.EVENEMENT
  std::uint16_t hSujet, hItem, hChaine;  // _DDE.SUJET, ITEM, CHAINE: strings of the interpreter
  // DDEML.
  win::HINSTANCE hDdeml;
  std::int16_t bDdemlCharge;  // this client loaded it
  DDE_Ddeml ddeml;
  win::DWORD idInst;       // 0: DDEML not started for the client
  DDE_Evenement evenements[DDE_NB_EVENEMENTS];
  win::HGLOBAL hValeurs;   // the values DDEModifie gave, by topic and item
  std::int16_t bRetenu;    // a transaction is held while code runs (CBR_BLOCK)
  win::UINT wMinuterie;    // the timer that gives it back
};

DDE_Etat& D();

// Status codes of the DDEML statements.
constexpr std::int16_t DDE_CR_DDEML = 1;
constexpr std::int16_t DDE_CR_MEMOIRE = 12;
constexpr std::int16_t DDE_CR_INIT = 13;
constexpr std::int16_t DDE_CR_CONNEXION = 14;
constexpr std::int16_t DDE_CR_TRANSACTION = 15;
constexpr std::int16_t DDE_CR_ACCES = 16;

// A result variable's text (empty for none) and its new text (false without
// memory; the old block is freed).
const char* pszDDE_Resultat(int k);
bool bDDE_FixeResultat(int k, const char* text, std::size_t n);
// Empties the result variables from the one given to the last.
void vDDE_VideResultats(int premier = DDE_EMETTEUR);
// A `_DDE` string's new text (false without room).
bool bDDE_FixeChaine(std::uint16_t* h, const char* text, std::size_t n);
// The statement's pending result at the end of a step: 1 when the status
// is 0, else 0.
void vDDE_ResultatEtape();

// DDEML for the client (7.162): started on first use; its end.
bool bDDE_DemarreDdeml();
std::int16_t nDDE_FinDdeml();

// The statements of each group, by family-1 number.
std::int16_t nDDE_ConnecteStatement();
std::int16_t nDDE_DeconnecteStatement();
std::int16_t nDDE_ExecuteStatement();
std::int16_t nDDE_LienStatement();
std::int16_t nDDE_LienTiedeStatement();
std::int16_t nDDE_FinLienStatement();
std::int16_t nDDE_ModifieStatement();
std::int16_t nDDE_ItemStatement();
std::int16_t nDDE_EvenementStatement();
std::int16_t nDDE_RecupereDdeml();
std::int16_t nDDE_EnvoieDdeml();

}  // namespace kv
