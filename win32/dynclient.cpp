// The runtime's object-space calls in the Win32 form (core/dynapi.h): the
// per-process table of win32/dyn.h, each space owned by the client that
// made it. Per client: a number given at its start, the quiet mode and the
// failure flag; per process: the owner of every table entry.
#if KV_WIN32

#include <vector>

#include "core/dynapi.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "win/dataseg.h"
#include "win32/dyn_internal.h"

namespace kv::dyn {
namespace {

struct DynClient {
  std::uint32_t dwClient;    // 0 before the start and after the end
  std::int16_t bSilencieux;  // quiet mode
  std::int16_t bEchec;       // failure flag
};

win::PerClient<DynClient> g(KvSegment());

std::uint32_t dwDernierClient = 0;

// The client owning each entry of the table (0: none).
std::vector<std::uint32_t>& Proprietaires() {
  static std::vector<std::uint32_t> p;
  return p;
}

std::uint32_t& Proprietaire(Espace esp) {
  auto& p = Proprietaires();
  if (esp >= p.size()) p.resize(esp + 1u, 0);
  return p[esp];
}

[[noreturn]] void Boite(Espace esp, std::uint16_t id) { w32::vDynBoite(esp, pszMSG_Texte(id)); }

std::uint32_t Client() {
  if (!g->dwClient) Boite(0, DYN_MSG_PAS_INIT);
  return g->dwClient;
}

// The space, when it is one of the client's; else the box.
Espace Propre(Espace esp) {
  std::uint32_t c = Client();
  if (!w32::bDynEspaceValide(esp) || Proprietaire(esp) != c) Boite(esp, DYN_MSG_ESPACE_INCONNU);
  return esp;
}

// The same for a call that may set the failure flag: cleared first.
Espace Operation(Espace esp) {
  Propre(esp);
  g->bEchec = 0;
  return esp;
}

void TailleAdmise(Espace esp, std::uint32_t size) {
  if (size > DYN_TAILLE_MAX) Boite(esp, DYN_MSG_OBJET_GRAND);
}

// A full space: quiet, the failure flag and 0; else the box.
Handle Plein(Espace esp) {
  if (!g->bSilencieux) Boite(esp, DYN_MSG_TROP_OBJETS);
  g->bEchec = 1;
  return 0;
}

Espace Adopte(Espace esp) {
  if (esp) Proprietaire(esp) = Client();
  return esp;
}

// The library's exit routine: the process's table goes with it when no space
// is left (a client dropped without its end leaves its spaces behind).
struct Dechargement {
  ~Dechargement() {
    for (Espace e = 1; w32::pDynEntree(e); ++e)
      if (w32::bDynEspaceValide(e)) return;
    w32::vDynFin();
  }
} dechargement;

}  // namespace

void vDynInit() {
  w32::vDynInit();
  *g = DynClient{++dwDernierClient, 0, 0};
}

void vDynTermine() {
  std::uint32_t c = g->dwClient;
  if (!c) return;
  auto& p = Proprietaires();
  for (std::size_t e = 1; e < p.size(); ++e)
    if (p[e] == c && w32::bDynEspaceValide(static_cast<Espace>(e))) Boite(static_cast<Espace>(e), DYN_MSG_PAS_LIBERE);
  *g = DynClient{};
}

Espace pstDynCreeEspace(std::uint16_t) {
  Client();
  g->bEchec = 0;
  return Adopte(w32::hDynCreeEspace(0));
}

void vDynNommeEspace(Espace esp, const char* tag) { w32::vDynNommeEspace(Propre(esp), tag); }

void vDynLibereEspace(Espace esp) {
  w32::vDynLibereEspace(Propre(esp));
  Proprietaire(esp) = 0;
}

std::uint16_t nDynNbObjets(Espace esp) { return w32::pDynEntree(Propre(esp))->wUtilises; }

Handle hDynAjoute(Espace esp, std::uint32_t size) {
  TailleAdmise(Operation(esp), size);
  Handle h = w32::hDynAjoute(esp, size);
  return h ? h : Plein(esp);
}

Handle hDynAjouteCopie(Espace esp, std::uint32_t size, const void* source) {
  TailleAdmise(Operation(esp), size);
  // Objects never move: a source inside the space stays where it is.
  Handle h = w32::hDynAjouteCopie(esp, size, source);
  return h ? h : Plein(esp);
}

Handle hDynDuplique(Espace esp, Handle h) {
  if (!h) return 0;
  Handle d = w32::hDynDuplique(Operation(esp), h);
  return d ? d : Plein(esp);
}

std::uint16_t nDynTaille(Espace esp, Handle h) {
  return static_cast<std::uint16_t>(w32::nDynTaille(Propre(esp), h));
}

std::int16_t bDynLibere(Espace esp, Handle h) { return w32::bDynLibere(Propre(esp), h); }

void vDynRedimensionne(Espace esp, Handle h, std::uint32_t size) {
  TailleAdmise(Operation(esp), size);
  w32::vDynRedimensionne(esp, h, size);
}

void vDynFixeType(Espace esp, Handle h, std::uint8_t type) { w32::vDynFixeType(Propre(esp), h, type); }
std::int16_t nDynType(Espace esp, Handle h) { return w32::nDynType(Propre(esp), h); }
void* pDynObjet(Espace esp, Handle h) { return w32::pDynObjet(Propre(esp), h); }

bool bDynObjetValide(Espace esp, Handle h) { return esp && w32::bDynObjetValide(Propre(esp), h); }

void vDynFixeSilencieux(std::int16_t on) { g->bSilencieux = on ? 1 : 0; }
std::int16_t bDynSilencieux() { return g->bSilencieux; }
std::int16_t bDynEchec() { return g->bEchec; }

Espace pstDynChargeFichier(const char* name, FIC_Handle conteneur, Handle* root, const std::uint16_t* tailles) {
  Client();
  std::int16_t old = w32::bDynSilencieux();
  w32::vDynFixeSilencieux(g->bSilencieux);
  Espace esp = w32::hDynChargeFichier(name, conteneur, root, tailles);
  w32::vDynFixeSilencieux(old);
  g->bEchec = esp ? 0 : 1;
  return Adopte(esp);
}

}  // namespace kv::dyn

#endif
