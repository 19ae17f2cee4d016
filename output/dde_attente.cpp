// Window-engine services for the DDE, DDEML and VBX statements, in the
// least form they need while the window engine is not built: one prepared
// step per client, run at once by the procedure that prepared it; a
// window-handle map of {handle, client segment, record}; control names
// entered by whoever made the control. There are no windows of the engine:
// the procedures run in no window.
#include "output/dde_attente.h"

#include <cstring>
#include <map>
#include <string>

#include "core/msg.h"
#include "kv/segment.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "sb/sbtypes.h"
#include "win/codepage.h"
#include "win/message.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CHAMP_INCONNU = 2085;
constexpr std::uint16_t MSG_FONCTION_ABSENTE = 2104;

struct Etapes {
  RUN_Etape prepare;  // the step a built-in prepared
  bool bPrepare;
};
win::PerClient<Etapes> g(KvSegment());

struct Ligne {
  win::SEL segment;
  const void* record;
};

// Process state, as the window engine's map is shared by the clients.
std::map<win::HWND, Ligne>& Carte() {
  static std::map<win::HWND, Ligne> m;
  return m;
}

std::map<std::string, win::HWND>& Noms() {
  static std::map<std::string, win::HWND> m;
  return m;
}

std::string Majuscules(const char* s) {
  std::string u = s ? s : "";
  win::AnsiUpper(u.data());
  return u;
}

// Runs the prepared step until it is done (3), failed (4) or hands back
// (7); a step it prepares in turn runs first.
std::int16_t ExecuteEtape(FEN_Contexte* window) {
  RUN_Etape step = g->prepare;
  g->bPrepare = false;
  std::int16_t code = 0;
  for (;;) {
    std::int16_t r = step.pfn(window, &step, code);
    if (r == 2 && g->bPrepare) {
      code = ExecuteEtape(window);
      continue;
    }
    if (r == 0 || r == 5 || r >= 9) {
      code = r == 0 ? 0 : r;
      continue;
    }
    return r;
  }
}

}  // namespace

std::int16_t nRUN_PrepareEtape(RUN_FonctionEtape fn, std::int16_t phase, const void* params, std::uint16_t size) {
  if (size > RUN_PARAMETRES) return 4;
  Etapes& e = *g;
  e.prepare = RUN_Etape{fn, 0, phase, {}, nullptr};
  if (params && size) std::memcpy(e.prepare.parametres, params, size);
  e.bPrepare = true;
  return 2;
}

std::int16_t bRUN_BoucleMessages() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return 1;
}

std::int16_t bEVE_AnalyseTraitement(const char* reference, FEN_Contexte** window, void** process,
                                    std::uint16_t* message) {
  *window = nullptr;
  *process = reference && *reference ? pWrChercheModule(reference) : nullptr;
  *message = *process ? 0 : MSG_FONCTION_ABSENTE;
  return *process != nullptr;
}

std::int16_t nEVE_LanceProcedure(FEN_Contexte* window, std::int16_t, void* process) {
  if (!process) return 4;
  std::int16_t count = 0;
  PilEmpiler(&count, TYP_ENTIER);
  std::uint16_t status = 0;
  std::uint16_t err = nWrExecuteTraitement(process, 1, 1, false, &status);
  while (!err && (status & ST_ETAPE) && g->bPrepare) {
    if (ExecuteEtape(window) == 4) return 4;
    err = nWrRepriseTraitement(&status);
  }
  pWrResultat()->t = {};
  return err ? 4 : 3;
}

std::int16_t nFEN_SansValidationDDE() { return 0; }

std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, const void* record) {
  Carte()[hwnd] = {segment, record};
  return 1;
}

std::int16_t bFEN_RetireHandle(win::HWND hwnd) { return Carte().erase(hwnd) ? 1 : 0; }

void* pstFEN_RecordDeHandle(win::HWND hwnd) {
  auto it = Carte().find(hwnd);
  if (it == Carte().end()) return nullptr;
  KvSegment().Select(it->second.segment);
  return const_cast<void*>(it->second.record);
}

win::HWND hFEN_HandleDeNom(const char* name) {
  auto it = Noms().find(Majuscules(name));
  if (it != Noms().end() && win::IsWindow(it->second)) return it->second;
  nMSG_Erreur(MSG_CHAMP_INCONNU, {name ? name : ""});
  return 0;
}

void vFEN_NommeObjetAttente(const char* name, win::HWND hwnd) {
  if (hwnd) Noms()[Majuscules(name)] = hwnd;
  else Noms().erase(Majuscules(name));
}

}  // namespace kv
