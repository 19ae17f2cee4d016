// The engine's instances and the frame of its exported calls.
//
// An instance's state is the whole of the engine's data segment: every
// module of the engine keeps its globals in a PerClient record on
// KvSegment(), and the frame saves and loads the segment as one block when
// the caller is not the instance served last (16-bit form). The frame's own
// part of that state is QFF_Etat below (the client's version table is kept
// by the library-name table, core/names.h); the file contexts, the page cache,
// the saved positions and the switches of the record modules live in their
// own records of the same segment.
//
// The Win32 form keeps one state per process: the entry neither waits nor
// switches, and an unknown instance is served all the same.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace kv::qf {

constexpr int QFF_MAX_INSTANCES = 50;
constexpr int QFF_NB_FICHIERS = 20;
constexpr std::uint16_t QF_STATUT_INSTANCE = 200;     // instance not registered
constexpr std::uint16_t QF_STATUT_INCOMPATIBLE = 23;  // engine library not compatible
constexpr std::uint16_t QF_STATUT_HORS_TABLE = 999;   // internal error outside the map
constexpr std::uint16_t QF_TAILLE_CHEMIN = 261;

#pragma pack(push, 1)
// The 87-byte reference through which callers name an analysis.
struct ANA_Reference {
  char szChemin[81];   // path of the file holding the analysis
  std::uint32_t dwBase;  // where the analysis starts in that file (0 for a .KVD)
  std::int16_t hFichier;  // file number while a reader has it open, -1 otherwise
};
#pragma pack(pop)
static_assert(sizeof(ANA_Reference) == 87);

// Pending parameters of the next open or create (WSIPPASSE).
struct QFF_ParamOuverture {
  char szMotDePasse[21];                 // password, at most 20 characters
  char szModeleRegistre[QF_TAILLE_CHEMIN];  // registry path pattern, empty until built
  std::uint16_t wJournal;                // journal kind
  char szRepJournal[QF_TAILLE_CHEMIN];   // journal directory
  std::uint16_t wFacteurMemo;            // memo block factor, 0 = no memo file
  char szDrapeauxCles[24];               // one letter per key: 'I', 'O', 'X'
  std::uint16_t wRegistre;               // registry flag
};

// The frame's part of one instance's state.
struct QFF_Etat {
  std::uint16_t wErreur;           // internal error of the call being served, 0 none
  std::uint16_t bErreurNotee;      // an error was logged into KV.INI since the last success
  std::uint32_t dwCompteur;        // use counter: last-use stamps of the file slots
  std::uint16_t wInstance;         // instance of the call being served
  std::uint16_t* pwStatut;         // caller's status word of the call being served
  std::int16_t nFichier;           // file slot of the call, -1 none
  std::int32_t lEnregistrement;    // record number of the engine's last call
  char szCheminCourant[QF_TAILLE_CHEMIN];  // path of the file the engine last worked on
  win::HGLOBAL hSession;           // QFF_Session block
  win::HGLOBAL hZoneAnalyse;       // the analysis reader's work area
  ANA_Reference stAnalyse;         // kept by WSIPSETKVD; an empty path is none
  QFF_ParamOuverture stParam;      // pending open parameters
};

// The frame's state of the instance being served.
QFF_Etat& Etat();

// Library start: runs once, at the first call of any export (the engine's
// LIBMAIN). False when it could not be done.
bool bQFF_Demarre();

// What a module of the engine does at the library start (its state beyond
// zero-filling, before the state is copied into the default area), when an
// instance is registered (its blocks; false refuses the registration) and
// when an instance ends (freeing them). Each runs in the state of the
// instance concerned; null routines are skipped. Entered by a static object.
struct QFF_Module {
  QFF_Module(void (*reset)(), bool (*debut)(), void (*fin)());
};

// Entry of an instance's call: 0, or QF_STATUT_INSTANCE for an unknown
// instance (the busy flag is then clear again).
std::uint16_t nQFF_EntreInstance(std::uint16_t instance);
// Exit: clears the busy flag.
void vQFF_QuitteInstance();

// Records the internal error of the call being served.
void vQFF_Erreur(std::uint16_t internal);
// Public status of an internal error code (0 for 0).
std::uint16_t wQFF_CodePublic(std::uint16_t internal);
// Maps the call's internal error, stores it through the status pointer and
// returns it; a success clears the KV.INI log when one was written.
std::uint16_t nQFF_RetourErreur();

// The frame of a file call: entry (200 stored and returned for an unknown
// instance), the status cleared, `op` run, the error mapped, exit.
template <class Op>
std::uint16_t nQFF_AppelFichier(std::uint16_t instance, std::uint16_t* status, Op op) {
  if (std::uint16_t e = nQFF_EntreInstance(instance)) {
    if (status) *status = e;
    return e;
  }
  QFF_Etat& s = Etat();
  s.wInstance = instance;
  s.pwStatut = status;
  if (status) *status = 0;
  s.wErreur = 0;
  op();
  std::uint16_t r = nQFF_RetourErreur();
  vQFF_QuitteInstance();
  return r;
}

// The same frame for the calls without a status pointer; `unknown` is
// returned at once for an unknown instance.
template <class R, class Op>
R QFF_AppelSansStatut(std::uint16_t instance, R unknown, Op op) {
  if (nQFF_EntreInstance(instance)) return unknown;
  Etat().wInstance = instance;
  R r = op();
  vQFF_QuitteInstance();
  return r;
}

// The default record buffer of an instance (WDLLBUF), null when none.
void* pQFF_TamponDefaut(std::uint16_t instance);
// Number of registered instances (for tests and diagnostics).
int nQFF_NombreInstances();

}  // namespace kv::qf
