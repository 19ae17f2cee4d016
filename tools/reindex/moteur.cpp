// The engine as the tool binds it: "KVQF416.DLL" loaded by name, its
// entries looked up by name, one instance started for the tool's files.
#include "qfdll/errtext.h"
#include "tools/reindex/ndx.h"
#include "win/task.h"

namespace kv::ndx {

int nNDX_LieMoteur(Moteur* m) {
  if (m->h >= 32) return 0;
  m->h = win::LoadLibrary("KVQF416.DLL");
  // A 16-bit LoadLibrary answers an error code below 32 on failure. Clearing it leaves the engine
  // unbound, so a later call tries again and vNDX_FinMoteur does nothing.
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
  // Recorded once WDLLINIT has accepted it: vNDX_FinMoteur takes a nonzero instance as one to be
  // ended.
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
    // The instance is ended before the library is freed, because these entries point into its
    // code.
    m->WSIPINIT(m->wInstance, 2, &st);
    m->WDLLQUIT(m->wInstance);
  }
  win::FreeLibrary(m->h);
  *m = Moteur{};
}

int nNDX_Statut(Outil* o, std::uint16_t status, const std::string& file, const std::function<void()>& cleanup) {
  if (status <= 2) return 0;
  if (status == 100) return 2;
  std::int16_t tolere = 1;
  if (status == 99 || !o->moteur.WSIPGRAVE) return 1;
  o->moteur.WSIPGRAVE(status, &tolere);
  if (tolere) return 1;
  char text[qf::QF_TAILLE_TEXTE_ERREUR] = {};
  o->moteur.WSIPERR(status, file.c_str(), "", text);
  // The cleanup runs while the engine is still bound, and fin comes after the message because it
  // drops the client that carries it.
  if (cleanup) cleanup();
  o->Envoie(std::string("ERREUR,") + text);
  if (o->fin) o->fin();
  win::FatalAppExit(0, "Erreur QF Korvan");
}

}  // namespace kv::ndx
