// Binding of the QF engine library: the engine is loaded by its module name
// and every entry the glue calls is looked up by name into this client's
// entry cells.
#include <cstring>

#include "core/names.h"
#include "data/qf_glue.h"
#include "win/profile.h"
#include "win/task.h"

namespace kv {
namespace {

const char* NomMoteur() {
#if KV_WIN32
  return "KVQF432.DLL";
#else
  return pszINS_NomDll(1);
#endif
}

}  // namespace

// Mode 0 only: the older engine of the compatibility mode is not part of
// this system, so an analysis of the older format is refused before any
// second binding (nQF_OuvreAnalyse answers 5).
std::int16_t nQF_ChargeMoteur(std::int16_t mode) {
  QF_Glue& g = G();
  if (mode != 0) return 2;
  g.hMoteur = win::LoadLibrary(NomMoteur());
  if (g.hMoteur < 32) return 2;
  QF_Moteur& m = g.m;
  m = QF_Moteur{};
  if (!bQF_Lie(g.hMoteur, m.WDLLGUSI, "WDLLGUSI")) return 1;
#define QF_LIE(n) \
  if (!bQF_Lie(g.hMoteur, m.n, #n)) return 1;
  QF_SEULES(QF_LIE)
  // The engine exports this name in upper case; entries are matched
  // without regard to case, as the system's loader does.
  if (!bQF_Lie(g.hMoteur, m.ZO4RiziDavazuvi, "ZO4RiziDavazuvi") &&
      !bQF_Lie(g.hMoteur, m.ZO4RiziDavazuvi, "ZO4RIZIDAVAZUVI"))
    return 1;
  QF_TABLE(QF_LIE)
#undef QF_LIE
  g.bLie = 1;
  g.wInstance = 3;
  char v[11];
  win::GetProfileString("DURAREDAZ", "YIELDOK", "NO", v, sizeof v);
  g.bCede = v[0] != 'N';
  return 0;
}

void vQF_LibereMoteur() {
  QF_Glue& g = G();
  if (g.hMoteur >= 32) win::FreeLibrary(g.hMoteur);
  g.hMoteur = 0;
  g.bLie = 0;
  g.m = QF_Moteur{};
}

std::int16_t bQF_SecondMoteur() { return 0; }

}  // namespace kv
