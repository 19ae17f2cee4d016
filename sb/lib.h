// The general function library of the Sarbo interpreter: the family
// dispatchers handed to the built-in call, the family-1 descriptor table
// with its overloads, the service routines of the built-in handlers, and
// the start and stop of the library.
//
// Every service routine acts on the current family-1 call (kept while a
// direct handler runs). The error routines report a run-time error and end
// the running code (they never return).
#pragma once

#include <cstdint>

#include "sb/sb.h"

namespace kv {

// Result kinds of an overload (byTypRetour).
enum : std::uint8_t { OUT_NONE = 0, OUT_SHORT = 1, OUT_LONG = 2, OUT_BOOL = 3, OUT_REAL = 4, OUT_HWND = 5, OUT_STR = 6 };
// Parameter kinds of an overload.
enum : std::uint8_t { PAR_TEXTE = 0, PAR_ENTIER = 1, PAR_NUM = 2, PAR_TOUT = 3, PAR_NUM2 = 4 };

struct LIB_Contrainte {
  std::uint8_t bFlags;  // bit 0: range, else one admitted value
  WR_Valeur vMin;       // admitted value or minimum (first 32 bits, signed)
  WR_Valeur vMax;       // maximum
};

struct LIB_ParamSig {
  std::uint8_t nGenre;                // PAR_*
  const LIB_Contrainte* pContrainte;  // kind 1 only; null none
};

struct LIB_Signature {
  std::uint8_t nNbParam;      // 0 to 10
  std::uint8_t byTypRetour;   // OUT_*
  LIB_ParamSig param[10];     // parameter slots
};

// The block an overloaded handler receives.
struct LIB_Param {
  std::int16_t nSignature;     // index of the chosen signature
  std::int16_t nNbParam;       // argument count
  win::FARPTR* pValeur;        // value pointers of the call
  std::uint8_t* cType;         // type codes of the call
  std::uint16_t* wTaille;      // sizes of the call
  std::uint16_t* pwEtat;       // call status
  std::uint8_t byTypRetour;    // result kind of the chosen signature
  char* pszResult;             // result storage
  std::uint16_t wMaxResult;    // 32,767
  std::uint16_t wLngResult;    // result length
  char* cFlag;                 // flags of the call
  std::int16_t nMessage;       // message id a failing handler leaves (0 none)
  std::int16_t nMauvaisParam;  // first argument that did not match (-1 none)
};

using LIB_Direct = std::int16_t (*)();
using LIB_Surcharge = std::int16_t (*)(LIB_Param* pstParam);

struct LIB_DescFonction {
  std::uint8_t nSurcharges;             // 0: direct handler
  const LIB_Signature* pSignatures;     // null for direct rows
  LIB_Direct pDirect;                   // handler of a direct row (null: does nothing)
  LIB_Surcharge pSurcharge;             // handler of an overloaded row
};

constexpr std::uint16_t LIB_NB_FAMILLE1 = 238;

// Row `index` (1..238) of the family-1 table; null outside.
const LIB_DescFonction* pstLIB_Ligne(std::uint16_t index);

// "French/English" of a built-in (the French name alone when both are the
// same); null when unknown. Per-client buffer, overwritten by the next call.
const char* pszSbNomFonction(std::uint16_t number);

// Family dispatchers (registered with the interpreter at library start).
std::int16_t nLIB_AppelFamille1(LIB_Appel* call);
std::int16_t nLIB_AppelFamille2(LIB_Appel* call);
std::int16_t nLIB_AppelFamille3(LIB_Appel* call);
std::int16_t nSQL_AppelFamille4(LIB_Appel* call);

// Overload matcher (codes 0 to 6).
std::int16_t nLIB_ChoisitSurcharge(const LIB_DescFonction* row, LIB_Param* p);
bool bLIB_VerifieTableSurcharges(const LIB_DescFonction* table, std::uint16_t n);

// Library start (registers the families, runs the table check) and stop,
// from the interpreter's start and end.
std::int16_t bLIB_Demarre();
std::int16_t nLIB_Arrete();
void vLIB_Reinitialise();
// After a built-in call has taken its result: a result buffer that grew
// for a long text goes back to 1,000 bytes.
void vLIB_RetablitResultat();

// ---- the current call ----
std::int16_t nLIB_NbParam();
std::uint8_t cLIB_Type(std::int16_t i);
std::uint16_t wLIB_Taille(std::int16_t i);
void* pLIB_Valeur(std::int16_t i);
std::uint16_t* pwLIB_EtatAppel();
void vLIB_MarqueEcrit(std::int16_t i);  // flag 'O' on argument i

// ---- argument checks ----
void vLIB_VerifNbParam(std::int16_t n);
void vLIB_VerifNbParamEntre(std::int16_t min, std::int16_t max);
bool bLIB_TypeNumerique(std::uint8_t type);
bool bLIB_TypeTexte(std::uint8_t type);
void vLIB_ConvertitParam(std::int16_t i, std::uint8_t type);
void vLIB_ParamsNumeriques(std::int16_t first, std::int16_t last, std::uint8_t type);
void vLIB_ElargitParam(std::int16_t i);
std::int16_t nLIB_ParamEntierOptionnel(std::int16_t i, std::int16_t dflt);
// Text argument i (2719 when it is not a text).
const char* pszLIB_Texte(std::int16_t i);
// Numeric argument i as a 16-bit integer, 32-bit integer, 8-byte real (2719
// when not numeric).
std::int16_t nLIB_Entier(std::int16_t i);
std::int32_t lLIB_Long(std::int16_t i);
double rLIB_Reel(std::int16_t i);
const char* pszLIB_ParamTexte(std::int16_t i, char* buffer80);

// ---- results of direct handlers ----
std::int16_t nLIB_ResultatEntier(std::int16_t v);
std::int16_t nLIB_ResultatLong(std::int32_t v);
std::int16_t nLIB_ResultatReel(double v);
std::int16_t nLIB_ResultatValeur(std::uint8_t type, const void* data, std::uint16_t size);
// A text result of `n` bytes (any byte values).
std::int16_t nLIB_ResultatTexte(const char* text, std::uint16_t n);
std::int16_t nLIB_ResultatTexte(const char* text);
std::int16_t nLIB_AppelNumTexte(std::int16_t (*routine)(std::int32_t, const char*, std::int16_t));

// ---- errors (never return) ----
[[noreturn]] void vLIB_ErreurPeuDeParam();
[[noreturn]] void vLIB_ErreurTropDeParam();
[[noreturn]] void vLIB_ErreurTypeParam(std::int16_t i);
[[noreturn]] void vLIB_ErreurValeurParam(std::int16_t i);
[[noreturn]] void vLIB_ErreurMessage(std::uint16_t id);
std::int16_t nLIB_BoiteInformation(std::uint16_t id, std::int32_t a, std::int32_t b);

// ---- results of overloaded handlers ----
std::int16_t bLIB_ResultatShort(LIB_Param* p, std::int16_t v);
std::int16_t bLIB_ResultatBool(LIB_Param* p, std::int16_t v);
std::int16_t bLIB_ResultatHwnd(LIB_Param* p, std::uint16_t v);
std::int16_t bLIB_ResultatLong(LIB_Param* p, std::int32_t v);
std::int16_t bLIB_ResultatReel(LIB_Param* p, double v);
std::int16_t bLIB_ResultatTexte(LIB_Param* p, const char* text, std::uint16_t length);
std::int16_t bLIB_FixeLongueur(LIB_Param* p, std::uint16_t length);

// ---- 6-byte reals ----
void vWrReel6VersReel8(void* place);
std::int16_t nWrReel8VersReel6(void* place);

// ---- dates (shared by the date functions and their callers) ----
// Day number (1 = 1 January 1800) of a Gregorian date of a year above 1582.
std::int32_t lLIB_NumeroJour(std::int32_t y, std::int32_t m, std::int32_t d);
// The date of a day number; false before 1 January 1583.
bool bLIB_DateDuJour(std::int32_t n, std::int32_t* y, std::int32_t* m, std::int32_t* d);
std::int32_t lLIB_NumeroSemaine(std::int32_t n);
// Random generator.
void vLIB_InitHasard(std::uint32_t seed);
std::uint16_t wLIB_Hasard();

}  // namespace kv
