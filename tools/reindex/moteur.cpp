// The engine as the tool binds it: "KVQF416.DLL" loaded by name, its
// entries looked up by name, one instance started for the tool's files.
#include "tools/reindex/ndx.h"
#include "win/task.h"

namespace kv::ndx {

int nNDX_LieMoteur(Moteur* m) {
  if (m->h >= 32) return 0;
  m->h = win::LoadLibrary("KVQF416.DLL");
  if (m->h < 32) {
    m->h = 0;
    return 2;
  }
#define NDX_LIE(n) \
  if (!(m->n = reinterpret_cast<decltype(m->n)>(win::GetProcAddress(m->h, #n)))) return 1;
  NDX_ENTREES(NDX_LIE)
#undef NDX_LIE
  std::uint16_t numero = 3, st = 0;
  m->WDLLGUSI(&numero, &st);
  if (st || !m->WDLLINIT(numero)) return 1;
  m->wInstance = numero;
  m->WSIPINIT(numero, 2, &st);
  m->WSIPOPTION(numero, 4, 2, &st);
  m->WSIPOPTION(numero, 4, 0, &st);
  std::int32_t v = 0;
  m->WSIPFONC(numero, 29, 0, &st, &v);
  m->WSIPPOSTE(numero, 65000);
  return 0;
}

void vNDX_FinMoteur(Moteur* m) {
  if (m->h < 32) return;
  std::uint16_t st = 0;
  if (m->wInstance) {
    m->WSIPINIT(m->wInstance, 2, &st);
    m->WDLLQUIT(m->wInstance);
  }
  win::FreeLibrary(m->h);
  *m = Moteur{};
}

}  // namespace kv::ndx
