// The engine's instances: the shared instance table, the library start, the
// state switch on entry, registration and end of an instance, and the map of
// internal errors to public status codes.
#include <cstring>
#include <ctime>

#include "kv/export.h"
#include "qfdll/exports.h"
#include "kv/segment.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/noms.h"
#include "qfdll/qfio.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv::qf {

namespace {

struct QFF_Instance {
  std::uint16_t wNumero;  // instance number
  win::HGLOBAL hEtat;     // saved state (16-bit form); 1 while live, 0 once ended (Win32 form)
  void* pTampon;          // default record buffer (WDLLBUF), null at registration
};

// Shared by every client of the library: plain module state, outside the
// data segment that holds the instances' states.
struct QFF_TableInstances {
  std::uint16_t wProchain;                        // next instance number to hand out
  std::uint16_t wNombre;                          // registered instances
  QFF_Instance aEntrees[QFF_MAX_INSTANCES];       // packed from the first
  win::DWORD dwTailleZone;                        // size of one instance state
  win::HGLOBAL hZoneDefaut;                       // the state right after the start
  std::uint16_t wServieDerniere;                  // instance whose state is in the working area, 0 none
  std::byte* pZoneTravail;                        // the working state (the data segment)
  std::uint16_t bOccupe;                          // 1 while a call is served
  std::uint16_t wReserve;                         // 0
};

QFF_TableInstances gTable;

constexpr int MAX_MODULES = 16;
struct Crochets {
  void (*reset)();
  bool (*debut)();
  void (*fin)();
};
Crochets gModules[MAX_MODULES];
int gNbModules = 0;

win::PerClient<QFF_Etat> g(KvSegment());

constexpr std::uint16_t kCarte[63] = {
    0,   101, 102, 1,   38,  9,   8,   11,  108, 109, 4,   2,   2,   2,   114, 115,
    7,   1,   3,   24,  120, 21,  22,  23,  124, 125, 16,  17,  50,  129, 130, 19,
    20,  133, 23,  135, 36,  99,  100, 26,  27,  28,  29,  30,  31,  32,  33,  34,
    35,  149, 150, 151, 39,  40,  41,  42,  999, 157, 45,  46,  47,  48,  49};

int Trouve(std::uint16_t numero) {
  for (int i = 0; i < gTable.wNombre; ++i)
    if (gTable.aEntrees[i].wNumero == numero) return i;
  return -1;
}

#if !KV_WIN32
// The working state into a saved block, and back.
void Sauve(win::HGLOBAL h) {
  void* base;
  win::DWORD size;
  if (win::BlockOf(h, &base, &size) && size == gTable.dwTailleZone)
    std::memcpy(base, KvSegment().Current(), size);
}

void Charge(win::HGLOBAL h) {
  void* base;
  win::DWORD size;
  if (win::BlockOf(h, &base, &size) && size == gTable.dwTailleZone)
    std::memcpy(KvSegment().Current(), base, size);
}

void SauveServieDerniere() {
  int i = Trouve(gTable.wServieDerniere);
  if (gTable.wServieDerniere != 0 && i >= 0) Sauve(gTable.aEntrees[i].hEtat);
}
#endif

#if !KV_WIN32
// Waits while the busy flag is set, until the clock in whole seconds shows
// 3 or more since the wait began; then takes the flag. The engine never
// yields inside a call, so a flag still set here was left by a call that
// did not return.
void AttendLibre() {
  if (gTable.bOccupe) {
    std::time_t debut = std::time(nullptr);
    while (gTable.bOccupe && std::time(nullptr) - debut < 3) {
    }
  }
  gTable.bOccupe = 1;
}
#endif

bool DebutModules() {
  for (int i = 0; i < gNbModules; ++i)
    if (gModules[i].debut && !gModules[i].debut()) {
      for (int j = i - 1; j >= 0; --j)
        if (gModules[j].fin) gModules[j].fin();
      return false;
    }
  return true;
}

void FinModules() {
  for (int i = gNbModules - 1; i >= 0; --i)
    if (gModules[i].fin) gModules[i].fin();
}

#if KV_WIN32
bool AucuneVivante() {
  for (int i = 0; i < gTable.wNombre; ++i)
    if (gTable.aEntrees[i].hEtat) return false;
  return true;
}
#endif

// Registration of an instance (WDLLINIT, ZO4RIZIDAVAZUVI). It does not wait
// for the busy flag and clears it when done.
bool EnregistreInstance(std::uint16_t numero, void* versions) {
  if (numero == 0) return false;  // 0 is "no instance" in the table
  int i = Trouve(numero);
#if KV_WIN32
  if (i >= 0 && gTable.aEntrees[i].hEtat) return true;
  if (i < 0 && gTable.wNombre == QFF_MAX_INSTANCES) {
    gTable.bOccupe = 0;
    win::FatalAppExit(0, "Too many instances in KVQF4xx.DLL");
  }
  // One state per process: prepared by the first live registration only.
  if (AucuneVivante() && !DebutModules()) {
    gTable.bOccupe = 0;
    return false;
  }
  if (i < 0) i = gTable.wNombre++;
  gTable.aEntrees[i] = QFF_Instance{numero, 1, nullptr};
#else
  if (i >= 0) return true;
  if (gTable.wNombre == QFF_MAX_INSTANCES) {
    gTable.bOccupe = 0;
    win::FatalAppExit(0, "Too many instances in KVQF4xx.DLL");
  }
  SauveServieDerniere();
  win::HGLOBAL h = KvSegment().Copy(gTable.hZoneDefaut);
  if (!h) {
    gTable.bOccupe = 0;
    return false;
  }
  Charge(h);
  gTable.wServieDerniere = 0;
  if (!DebutModules()) {
    KvSegment().FreeCopy(h);
    gTable.bOccupe = 0;
    return false;
  }
  gTable.aEntrees[gTable.wNombre++] = QFF_Instance{numero, h, nullptr};
#endif
  if (kv::vINS_FixeTableVersions) kv::vINS_FixeTableVersions(static_cast<kv::INS_TableVersions*>(versions));
  gTable.wServieDerniere = numero;
  gTable.bOccupe = 0;
  return true;
}

// The engine's version into row 1 (its slot) of the client's table: through
// the library-name table, or, while that is not linked, into the row itself
// (the client's layout: far pointer to 22-byte rows, highest index).
void EcritVersion(void* versions) {
  constexpr const char* kVersion = "4.00F";
  if (kv::pszINS_FixeVersionDll) {
    kv::pszINS_FixeVersionDll(1, kVersion);
    return;
  }
#pragma pack(push, 1)
  struct Table {
    win::FARPTR lpLignes;  // first row
    std::int16_t nMax;     // highest valid index
  };
#pragma pack(pop)
  const auto* t = static_cast<const Table*>(versions);
  if (!t || t->nMax < 1) return;
  auto* row = static_cast<char*>(win::PtrFromFar(t->lpLignes + 22, 22));
  if (row) std::memcpy(row + 13, kVersion, 6);
}

}  // namespace

QFF_Module::QFF_Module(void (*reset)(), bool (*debut)(), void (*fin)()) {
  if (gNbModules < MAX_MODULES) gModules[gNbModules++] = Crochets{reset, debut, fin};
}

QFF_Etat& Etat() { return *g; }

bool bQFF_Demarre() {
  static bool fait = false, reussi = false;
  if (fait) return reussi;
  fait = true;
  win::DataSegment& seg = KvSegment();
  gTable = QFF_TableInstances{};
  gTable.wProchain = 1;
  gTable.pZoneTravail = seg.Current();
  vQFF_EffaceSectionJournal();
  gTable.dwTailleZone = seg.Size();
  for (int i = 0; i < gNbModules; ++i)
    if (gModules[i].reset) gModules[i].reset();
  g->nFichier = -1;
  g->stAnalyse.hFichier = -1;
  gTable.hZoneDefaut = seg.Copy(seg.Home());
  reussi = gTable.hZoneDefaut != 0;
  return reussi;
}

std::uint16_t nQFF_EntreInstance(std::uint16_t instance) {
  if (!bQFF_Demarre()) return QF_STATUT_INSTANCE;
#if KV_WIN32
  (void)instance;
  return 0;
#else
  AttendLibre();
  if (instance != 0 && instance == gTable.wServieDerniere) return 0;
  SauveServieDerniere();
  int i = Trouve(instance);
  if (i < 0 || instance == 0) {
    gTable.bOccupe = 0;
    return QF_STATUT_INSTANCE;
  }
  Charge(gTable.aEntrees[i].hEtat);
  gTable.wServieDerniere = instance;
  return 0;
#endif
}

void vQFF_QuitteInstance() { gTable.bOccupe = 0; }

void vQFF_Erreur(std::uint16_t internal) { g->wErreur = internal; }

std::uint16_t wQFF_CodePublic(std::uint16_t internal) {
  return internal < 63 ? kCarte[internal] : QF_STATUT_HORS_TABLE;
}

std::uint16_t nQFF_RetourErreur() {
  std::uint16_t code = wQFF_CodePublic(g->wErreur);
  if (code == 0) vQFF_EffaceJournal();
  if (g->pwStatut) *g->pwStatut = code;
  return code;
}

void* pQFF_TamponDefaut(std::uint16_t instance) {
  int i = Trouve(instance);
  return i >= 0 ? gTable.aEntrees[i].pTampon : nullptr;
}

int nQFF_NombreInstances() { return gTable.wNombre; }

}  // namespace kv::qf

using namespace kv::qf;

KV_EXPORT std::int16_t LIBMAIN(win::HINSTANCE, win::WORD, win::WORD, win::LPSTR) {
  return bQFF_Demarre() ? 1 : 0;
}

KV_EXPORT std::int16_t WEP(std::int16_t) { return 1; }

namespace {

// Hands out an instance number (WDLLGUSI).
std::uint16_t NouveauNumero(std::uint16_t* numero) {
  bQFF_Demarre();
  std::uint16_t r = 0;
  if (!numero) {
    r = QF_STATUT_INCOMPATIBLE;
  } else if (*numero < 4) {
#if KV_WIN32
    *numero = gTable.wProchain;
#else
    *numero = gTable.wProchain++;
#endif
  } else {
    r = QF_STATUT_INCOMPATIBLE;
  }
  return r;
}

}  // namespace

KV_EXPORT std::uint16_t WDLLGUSI(std::uint16_t* numero, std::uint16_t* status) {
  std::uint16_t r = NouveauNumero(numero);
  if (status) *status = r;
  return r;
}

KV_EXPORT std::uint16_t WDLLINIT(std::uint16_t instance) {
  if (!bQFF_Demarre() || !EnregistreInstance(instance, nullptr)) return 0;
  return io::bDebut(140) ? 1 : 0;
}

// The runtime exports the same name: weak here, so that a program linking
// both modules' archives (the fixture toolkit) has one; each library keeps
// its own.
#if KV_WIN32
KV_EXPORT __attribute__((weak)) std::int16_t ZO4RiziDavazuvi(std::uint16_t* numero, void* versions)
#else
KV_EXPORT __attribute__((weak)) std::int16_t ZO4RIZIDAVAZUVI(std::uint16_t* numero, void* versions)
#endif
{
  if (NouveauNumero(numero) != 0) {
    if (numero) *numero = 9999;
    return 0;
  }
  if (!EnregistreInstance(*numero, versions)) return 0;
  EcritVersion(versions);
  io::bDebut(140);  // a refused 32-bit service leaves the DOS calls in use
  return 1;
}

KV_EXPORT void WDLLQUIT(std::uint16_t instance) {
  if (!bQFF_Demarre()) return;
#if KV_WIN32
  int i = Trouve(instance);
  if (i < 0 || !gTable.aEntrees[i].hEtat) return;
  // The entry stays; the process's one state is freed with its last live
  // instance, so that ending one instance leaves the others theirs.
  gTable.aEntrees[i].hEtat = 0;
  if (AucuneVivante()) {
    FinModules();
    io::vFin();
  }
#else
  AttendLibre();
  int i = Trouve(instance);
  if (i < 0) {
    gTable.bOccupe = 0;
    return;
  }
  if (gTable.wServieDerniere != instance) {
    SauveServieDerniere();
    Charge(gTable.aEntrees[i].hEtat);
  }
  FinModules();
  io::vFin();
  KvSegment().FreeCopy(gTable.aEntrees[i].hEtat);
  gTable.aEntrees[i] = gTable.aEntrees[gTable.wNombre - 1];
  gTable.aEntrees[--gTable.wNombre] = QFF_Instance{};
  gTable.wServieDerniere = 0;
  gTable.bOccupe = 0;
#endif
}

KV_EXPORT void WDLLBUF(std::uint16_t instance, void* buffer) {
  bQFF_Demarre();
  for (int i = 0; i < gTable.wNombre; ++i)
    if (gTable.aEntrees[i].wNumero == instance) gTable.aEntrees[i].pTampon = buffer;
}

KV_EXPORT void MEMCOPY(void* target, const void* source, std::uint16_t length) {
  if (target && source && length) std::memmove(target, source, length);
}

// A native address has no 32-bit form of its own: the number is the far
// pointer (selector:offset) of an address inside a global block, 0 otherwise.
KV_EXPORT void FARTOLONG(std::int32_t* out, const void* pointer) {
  if (out) *out = static_cast<std::int32_t>(win::FarFromPtr(pointer));
}

KV_EXPORT std::uint16_t WSIPSETKVD(std::uint16_t instance, const ANA_Reference* reference,
                                   std::uint16_t* status) {
  std::uint16_t e = nQFF_EntreInstance(instance);
  if (e == 0) {
    QFF_Etat& s = Etat();
    if (reference) {
      std::memcpy(&s.stAnalyse, reference, sizeof s.stAnalyse);
      s.stAnalyse.szChemin[sizeof s.stAnalyse.szChemin - 1] = 0;
    } else {
      s.stAnalyse = ANA_Reference{};
      s.stAnalyse.hFichier = -1;
    }
    vQFF_QuitteInstance();
  }
  if (status) *status = e;
  return e;
}
