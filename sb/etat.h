// Internal state of the executor, shared by its source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/dynapi.h"
#include "core/msg.h"
#include "sb/sb.h"
#include "win/memory.h"

namespace kv {

// The registers of a context: what switching contexts saves and loads.
// Result places are kept as WR_PLACE_* codes or 1 + the index of a
// value-stack entry, so that they survive a copy of the client's data.
struct WR_Registres {
  WR_ContexteInterp* pProprio;     // owner context, null = none
  std::uint16_t nModule;           // declared-module number of the current module, 0 none
  std::uint8_t* pModule;           // current module
  WR_TableIds ids;                 // its identifier table
  std::uint8_t* pCode;             // code base
  std::uint8_t* pFinCode;          // end of the code
  std::uint8_t* pConst;            // constants
  std::uint32_t nConst;            // bytes of constants
  const std::uint8_t* ip;          // instruction pointer
  std::uint8_t* pLocal;            // local data segment
  win::FARPTR fpLocal;             // its far address
  std::uint16_t wLocalTaille;      // size
  std::uint16_t wLocalHaut;        // top
  std::uint16_t wLocalCadre;       // current frame base
  WR_Identificateur* pPublics;     // public identifier table
  std::uint16_t wPubCap;           // capacity
  std::uint16_t wPubNb;            // count
  std::uint16_t* pEx;              // exe stack base
  std::uint16_t* pExSP;            // top
  std::uint16_t* pExMax;           // limit (guard word)
  WR_EntreePile* pPile;            // value stack base
  void* pPileBloc;                 // the block holding it
  WR_EntreePile* pSP;              // next free entry
  WR_EntreePile* pGarde;           // entry holding the guard word
  win::FARPTR fpPile;              // far address of the value stack
  std::uint16_t wCadre;            // frame index
  std::uint16_t* pModules;         // module stack (declared-module numbers)
  std::uint16_t gwLngPmo;          // its count
  std::uint16_t wResultat;         // result place
  // What a call frame keeps of its caller, in this order (one copy).
  win::FARPTR pThis;               // current object
  std::uint16_t bResultat;         // a result was delivered
  std::int16_t nMode;              // frame mode
  std::uint16_t EndAdr;            // end block offset
  std::uint16_t ExceptAdr;         // handler offset
  std::uint16_t ExceptLevel;       // frames with a handler
};
constexpr std::size_t WR_APPELANT = 12;  // bytes from pThis to ExceptAdr
static_assert(offsetof(WR_Registres, ExceptAdr) + 2 - offsetof(WR_Registres, pThis) == WR_APPELANT);

// A call frame entered by the quick path, kept in this form while nothing
// reads the exe stack: its place there is taken (the top is above it) but
// its words are written only when something may read them (vWrEcritCadres).
// Such frames are always the topmost ones, from level nNatifDe of the
// module stack up.
struct WR_CadreNatif {
  std::uint8_t appelant[WR_APPELANT];  // the caller's registers from pThis
  std::uint32_t ip;                    // caller's instruction offset
  std::uint16_t nModule;               // caller's declared module
  std::uint16_t drop;                  // entries to drop at return
  std::uint16_t nNb, nNb2;             // caller's row counts
  std::uint16_t wCadre;                // caller's frame index
  std::uint32_t gen;                   // module generation at the call
  std::uint16_t* pos;                  // first word of the frame on the exe stack
};
static_assert(sizeof(WR_CadreNatif) == 40);  // indexed by a scale of five and eight
constexpr std::uint16_t WR_AUCUN_NATIF = 0xFFFF;
constexpr std::uint16_t WR_NOM_COPIE = 20;  // bytes of a kept row written late
constexpr std::uint16_t WR_MOTS_CADRE = 20;  // words of a frame, the caller's frame index not counted

constexpr std::uint16_t WR_PLACE_AUCUNE = 0;
constexpr std::uint16_t WR_PLACE_RESULTAT = 0xFFFF;

// A declared module, with its areas found once.
struct WR_ModuleDeclare {
  std::uint8_t* p;       // image
  WR_InfoModule info;    // its checked sizes
  WR_TableIds ids;       // identifier table
  std::uint8_t* pCode;   // first p-code byte
  std::uint8_t* pConst;  // constants, or null
  std::uint8_t* pFlags;  // its flag word (0x100 running); null in the older
                         // format, whose flags the entry leaves alone
};

// A procedure call site resolved to its declared module.
struct WR_Appel {
  const WR_Identificateur* id;  // identifier named by the call
  std::uint16_t nModule;        // its declared module
};
constexpr std::uint16_t WR_NB_APPELS = 64;
// The slot of identifier row `id` in a table of `n` (a power of two): the
// rows lie 36 bytes apart, so their addresses over four lie nine apart,
// and nine being odd, any n rows in a row take n different slots (a shift
// where a division by 36 took a multiplication).
inline std::uint16_t WR_RangDe(const WR_Identificateur* id, std::uint16_t n) {
  return static_cast<std::uint16_t>((reinterpret_cast<std::uintptr_t>(id) >> 2) & (n - 1u));
}
// The row of a call site in the resolved ones.
inline std::uint16_t WR_AppelDe(const WR_Identificateur* id) { return WR_RangDe(id, WR_NB_APPELS); }

// A member or method named by an identifier row, found in a class: what
// the search answered, kept while no module and no class changes (the
// generation of the resolutions). Only successful searches are kept.
struct WR_Resolution {
  const WR_Identificateur* id;  // row naming the member or method
  std::uint32_t gen;            // generation it was found in
  std::uint16_t cls;            // class searched
  bool inside;                  // searched from inside the class
  std::int32_t off;             // offset of the member or method part
  WR_Type t;                    // member: its type
  std::uint16_t nModule;        // method: its declared module
};
constexpr std::uint16_t WR_NB_RESOLUTIONS = 32;

// Per-client state of the interpreter.
struct WR_Etat {
  WR_Registres r;                 // registers of the current context
  WR_ContexteInterp* pCtx;        // current context
  std::uint16_t nStop;            // stop code of the loop
  std::uint16_t* pStatut;         // status word of the run in progress (or the last run's copy)
  std::uint16_t wStatutFini;      // the last run's status word, once its caller's is gone
  // The run that failed last, its frames left for its caller to end once it
  // has read the error's place: its context (null none) and the module-stack
  // level it started at.
  WR_ContexteInterp* pCtxEchec;
  std::uint16_t nBaseEchec;
  std::uint16_t wDerniereErreur;  // last error reported
  std::uint16_t wErreurAttrapee;  // caught error id
  std::uint8_t cPropriete;        // pending property code
  bool bPremier;                  // first run after start
  bool bFermeture;                // closing flag
  bool bDebug;                    // debug mode
  std::uint8_t nBip;              // debug beep level
  bool bDemarre;                  // interpreter started
  std::uint16_t nBoucles;         // nested loops running
  dyn::Espace pChaines;           // string space (object space "ECD")
  std::uint8_t* pArg;             // argument scratch area
  std::uint16_t wArgTaille;       // its size
  std::uint16_t wArgHaut;         // bytes in use
  std::uint8_t* pResBuf;          // built-in result buffer
  WR_EntreePile resultat;         // pending result
  WR_ModuleDeclare* pDecl;        // declared modules
  std::uint16_t wDeclCap;         // capacity
  std::uint16_t wDeclNb;          // count
  LIB_Famille familles[8];        // built-in family dispatchers
  WR_Appel appels[WR_NB_APPELS];  // resolved call sites
  WR_Resolution resolutions[WR_NB_RESOLUTIONS];  // resolved members and methods
  WR_CadreNatif cadres[WR_MODULES_MAX];  // quick frames, by module-stack level
  std::uint16_t nNatifDe;                // lowest level kept so, or WR_AUCUN_NATIF
  // Levels whose local frame holds the bindings a re-entered module kept
  // without their names: each copy's first WR_NOM_COPIE bytes are written
  // only when something may read the local data unchecked (the names do
  // not change meanwhile: a binding that would change one writes them
  // first).
  std::uint64_t mSansNoms;
  // By level of the module stack: ID_CHAINE when the rows its entry bound
  // may own a string (its return frees them), else its return skips the
  // rows. Set for a level whose rows take one later, and for all at a
  // context switch.
  std::uint8_t chaines[WR_MODULES_MAX];
  std::uint32_t dwGenResolutions;  // changes with every module or class change
  std::uint32_t dwGenProjet;      // project generation they were resolved in
  // error location
  const void* pLocModule;         // explicit location module
  std::uint16_t wLocLigne;        // fixed line
  char szErreur[552];             // error text buffer
  // decimal constants
  WR_Valeur decZero, decUn;
};

WR_Etat& E();
// Forgets the resolved call sites when the project's procedures changed
// since they were resolved.
void vWrValideAppels(WR_Etat& e);
// The resolution kept for row `id` in class `cls`, or null.
[[gnu::always_inline]] inline WR_Resolution* Resolu(WR_Etat& e, const WR_Identificateur* id, std::uint16_t cls,
                                                   bool inside) {
  WR_Resolution& r = e.resolutions[WR_RangDe(id, WR_NB_RESOLUTIONS)];
  return r.id == id && r.gen == e.dwGenResolutions && r.cls == cls && r.inside == inside ? &r : nullptr;
}
// Forgets every resolved call site, member and method (a module or a class
// changed).
inline void OublieResolutions(WR_Etat& e) {
  std::memset(e.appels, 0, sizeof e.appels);
  ++e.dwGenResolutions;
}


// The trap of a run: thrown by the error gate, caught by the loop and the
// run entry points; never crosses an exported entry.
struct WR_Trap {
  std::uint16_t code;  // 4 resume at a handler, 5 error
};

// Reports an error and never goes on (a suppressed report still ends the
// instruction).
[[noreturn]] void Echec(std::uint16_t id, std::uint16_t detail = 0, std::uint16_t location = 0);
[[noreturn]] void EchecTexte(std::uint16_t id, const char* detail, std::uint16_t location);
// Consistency check that failed: internal error 2627.
[[noreturn]] void Probleme(const char* expression, const char* file, int line);
#define WR_VERIFIE(cond) \
  do {                   \
    if (!(cond)) ::kv::Probleme(#cond, "SBEXE", __LINE__); \
  } while (0)

// The native address of `bytes` bytes at a far address; error 2627 when the
// address is not inside a block. Addresses in the context's local data and
// value stack (nearly every variable) are translated without the selector
// table.
void* AdrLente(win::FARPTR fp, std::uint32_t bytes);
void* Adr(win::FARPTR fp, std::uint32_t bytes);
// Null when the address is not in those two stores.
inline void* AdrProche(WR_Etat& e, win::FARPTR fp, std::uint32_t bytes) {
  if (win::SELECTOROF(fp) == win::SELECTOROF(e.r.fpLocal)) {
    std::uint32_t off = win::OFFSETOF(fp) - win::OFFSETOF(e.r.fpLocal);
    if (off + bytes <= e.r.wLocalTaille) return e.r.pLocal + off;
  } else if (win::SELECTOROF(fp) == win::SELECTOROF(e.r.fpPile)) {
    std::uint32_t off = win::OFFSETOF(fp) - win::OFFSETOF(e.r.fpPile);
    if (off + bytes <= (WR_PILE_ENTREES + 1u + WR_PILE_RESERVE) * sizeof(WR_EntreePile))
      return reinterpret_cast<std::uint8_t*>(e.r.pPile) + off;
  }
  return nullptr;
}
inline void* Adr(WR_Etat& e, win::FARPTR fp, std::uint32_t bytes) {
  if (void* p = AdrProche(e, fp, bytes)) return p;
  return AdrLente(fp, bytes);
}

inline win::FARPTR FarEntree(const WR_Registres& r, const WR_EntreePile* e) {
  return r.fpPile + static_cast<win::FARPTR>(reinterpret_cast<const std::uint8_t*>(e) -
                                             reinterpret_cast<const std::uint8_t*>(r.pPile));
}
WR_EntreePile* PlaceResultat(WR_Etat& e, std::uint16_t place);

// Writes the words of the frames kept in their quick form onto the exe
// stack: whatever reads the exe stack, or the frames, calls it first.
void EcritCadresNatifs(WR_Etat& e);
inline void vWrEcritCadres(WR_Etat& e) {
  if (e.nNatifDe != WR_AUCUN_NATIF) EcritCadresNatifs(e);
}
// The names of the kept bindings written into their copies.
void EcritNomsCopies(WR_Etat& e);
// Both: whatever may read the frames or the local data unchecked (a
// built-in, the state dump, an error report, an address turned into a
// number, a context switch, the end of a loop) calls it first.
inline void vWrEcritNatifs(WR_Etat& e) {
  vWrEcritCadres(e);
  if (e.mSansNoms) EcritNomsCopies(e);
}

// The first word of the exe stack above every frame in its quick form.
inline const std::uint16_t* ExLibre(const WR_Etat& e) {
  return e.nNatifDe == WR_AUCUN_NATIF ? e.r.pEx : e.cadres[e.r.gwLngPmo - 1].pos + WR_MOTS_CADRE + 1;
}

// Exe stack: each push is checked against the limit, each pop against the
// base; a pop may read a frame's words.
[[noreturn]] void ExDeborde();
[[noreturn]] void ExVide();
inline void ExPush(WR_Etat& e, std::uint16_t w) {
  if (e.r.pExSP >= e.r.pExMax) ExDeborde();
  *e.r.pExSP++ = w;
}
inline std::uint16_t ExPop(WR_Etat& e) {
  vWrEcritCadres(e);
  if (e.r.pExSP == e.r.pEx) ExVide();
  return *--e.r.pExSP;
}
inline void ExPush32(WR_Etat& e, std::uint32_t v) {
  ExPush(e, static_cast<std::uint16_t>(v));
  ExPush(e, static_cast<std::uint16_t>(v >> 16));
}
inline std::uint32_t ExPop32(WR_Etat& e) {
  std::uint32_t hi = ExPop(e);
  return (hi << 16) | ExPop(e);
}

// Pops and consumes one entry (frees a temporary string).
inline void vWrJette(WR_EntreePile* p) {
  if (TypeCode(p->t) == TYP_DYN && !(p->t.cType & (TYP_ADR | TYP_DIMS)) && !p->t.bPtr) {
    vWrLibereTemporaire(p->v.w);
    p->v.w = 0;
  }
}

// Value-stack frames: the frame index saved on the exe stack, and the
// entries above the frame dropped at its end.
inline void vWrDebutCadre(WR_Etat& e) {
  ExPush(e, e.r.wCadre);
  e.r.wCadre = static_cast<std::uint16_t>(e.r.pSP - e.r.pPile);
}
inline void vWrFinCadre(WR_Etat& e) {
  WR_EntreePile* base = e.r.pPile + e.r.wCadre;
  while (e.r.pSP > base) vWrJette(--e.r.pSP);
  e.r.wCadre = ExPop(e);
}

// Local data. A local frame: u16 previous frame base, u16 public count at
// entry, u16 number of identifier rows saved for a re-entered module
// (their copies follow), then the variables.
constexpr std::uint16_t WR_ENTETE_LOCAL = 6;
// Grows the block to at least `need` bytes (2704 or 2700 when it cannot).
void vWrGranditLocal(WR_Etat& e, std::uint32_t need);
inline void ReserveLocal(WR_Etat& e, std::uint32_t need) {
  if (need > e.r.wLocalTaille) vWrGranditLocal(e, need);
}
inline std::uint16_t MotLocal(const WR_Etat& e, std::uint16_t at) {
  std::uint16_t w;
  std::memcpy(&w, e.r.pLocal + at, 2);
  return w;
}
inline void FixeMotLocal(WR_Etat& e, std::uint16_t at, std::uint16_t w) { std::memcpy(e.r.pLocal + at, &w, 2); }
inline void vWrOuvreBlocLocal(WR_Etat& e) {
  ReserveLocal(e, e.r.wLocalHaut + std::uint32_t{WR_ENTETE_LOCAL});
  std::uint16_t h = e.r.wLocalHaut;
  FixeMotLocal(e, h, e.r.wLocalCadre);
  FixeMotLocal(e, h + 2, e.r.wPubNb);
  FixeMotLocal(e, h + 4, 0);
  e.r.wLocalCadre = h;
  e.r.wLocalHaut = static_cast<std::uint16_t>(h + WR_ENTETE_LOCAL);
}
// n zero-filled bytes at the top of the local data.
inline win::FARPTR pWrAlloueLocal(WR_Etat& e, std::uint16_t n) {
  ReserveLocal(e, std::uint32_t{e.r.wLocalHaut} + n);
  win::FARPTR fp = e.r.fpLocal + e.r.wLocalHaut;
  std::memset(e.r.pLocal + e.r.wLocalHaut, 0, n);
  e.r.wLocalHaut = static_cast<std::uint16_t>(e.r.wLocalHaut + n);
  return fp;
}
inline void vWrFermeBlocLocal(WR_Etat& e) {
  std::uint16_t c = e.r.wLocalCadre;
  e.r.wLocalHaut = c;
  e.r.wPubNb = MotLocal(e, c + 2);
  e.r.wLocalCadre = MotLocal(e, c);
}
void vWrAjoutePublic(const WR_Identificateur* id);
WR_Identificateur* pstWrCherchePublic(const char* name);
WR_Identificateur* pstWrChercheIdentificateur(const char* name, WR_Identificateur* table, std::uint16_t n);

// Procedure entry and return, the loop, unwinding.
std::int16_t nWrEntreeProcedure(std::uint16_t module, WR_Identificateur* id, std::int16_t mode,
                                std::int16_t count, bool publish, bool method);
std::int16_t nWrRetourProcedure(bool unwinding);
// The same on the state at hand.
std::int16_t EntreeProcedure(WR_Etat& e, std::uint16_t module, WR_Identificateur* id, std::int16_t mode,
                             std::int16_t count, bool publish, bool method);
std::int16_t RetourProcedure(WR_Etat& e, bool unwinding);
// A method of the object below the arguments, in declared module `module`
// (opcode 97).
std::int16_t AppelMethode(WR_Etat& e, std::uint16_t module, std::uint8_t count);
std::uint16_t vWrBouclePrincipale(bool nested);
bool bWrRemonteException();

// Declared modules.
std::uint16_t nWrNumeroModule(const void* module);
WR_ModuleDeclare* pWrModuleDeclare(std::uint16_t n);

// The string space: opened at interpreter start, closed at its end.
bool bWrOuvreChaines();
void vWrFermeChaines();

// A new temporary string holding the text of h followed by that of tail
// (0 when both are empty); neither operand is consumed.
std::uint16_t hWrConcateneChaines(std::uint16_t h, std::uint16_t tail, std::uint16_t location);

// Conversions.
std::uint8_t bWrTransformeType(WR_Valeur* v, WR_Type* t, std::uint8_t target, std::uint16_t location = 2583);
void WrCvtCh(void* dest, std::uint8_t destType, std::uint16_t destSize, const void* src, std::uint8_t srcType,
             std::uint16_t srcLng);
// Text of a number value (types 2-10) into buf (at least 64 bytes).
void vWrTexteNombre(const WR_Valeur* v, std::uint8_t type, char* buf);

// Assignment of R into the destination L (opcode 1).
void vWrAffecte(WR_EntreePile* l, WR_EntreePile* r);
// Pushes the value of a window object's property, read by the window engine.
void vWrEmpilePropriete(WR_Etat& e, const WR_RefObjet& ref);

// The built-in call (opcode 41).
std::uint16_t nWrAppelFonctionStandard(WR_Etat& e, std::uint16_t number, std::uint8_t count);

// Construction and destruction of objects at an address.
void vWrConstruit(win::FARPTR adr, std::uint16_t cls);
void vWrDetruit(win::FARPTR adr);

}  // namespace kv
