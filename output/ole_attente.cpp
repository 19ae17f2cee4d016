// Stand-ins of the window engine's and the controls' calls that the OLE
// fields make (output/ole_attente.h): a table of the windows and fields
// entered, shared by the clients of the process as the window-handle map is.
#include "output/ole_attente.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/msg.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "win/codepage.h"
#include "win/window.h"

namespace kv::attente {
namespace {

struct Table {
  std::vector<std::unique_ptr<FEN_Contexte>> fenetres;
  std::vector<std::unique_ptr<FEN_Objet>> champs;
  FEN_Contexte* courant = nullptr;
  win::WNDPROC bouton = nullptr;  // the BUTTON class's procedure
};

Table& T() {
  static Table t;
  return t;
}

FEN_Objet* Champ(win::HWND hwnd) {
  for (auto& c : T().champs)
    if (c->hControle == hwnd) return c.get();
  return nullptr;
}

}  // namespace

FEN_Contexte* pstFEN_ContexteCourant() { return T().courant; }

win::HWND hFEN_HandleDeNom(const char* name) {
  for (auto& c : T().champs)
    if (c->pstFenetre == T().courant && std::strcmp(c->szNom, name) == 0) return c->hControle;
  nMSG_Erreur(2085, {name});
  return 0;
}

void* pstFEN_RecordDeHandle(win::HWND hwnd) {
  for (auto& f : T().fenetres) {
    if (f->hFenetre == hwnd) {
      KvSegment().Select(f->wSegment);
      return f.get();
    }
  }
  if (FEN_Objet* c = Champ(hwnd)) {
    KvSegment().Select(c->pstFenetre->wSegment);
    return c;
  }
  return nullptr;
}

FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND hwnd, FEN_Contexte** window) {
  FEN_Objet* c = Champ(hwnd);
  if (window) *window = c ? c->pstFenetre : nullptr;
  return c;
}

std::int16_t bRUN_BoucleMessages() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return 1;
}

void vRUN_FixeNomImage(FEN_Objet* object, const char* fileName) {
  std::strncpy(object->szNomImage, fileName, sizeof object->szNomImage - 1);
  object->szNomImage[sizeof object->szNomImage - 1] = '\0';
}

FEN_Contexte* pstFEN_OuvreFenetre(win::HWND hwnd, win::HINSTANCE instance) {
  auto f = std::make_unique<FEN_Contexte>();
  f->hFenetre = hwnd;
  f->hInstance = instance;
  f->wSegment = KvSegment().CurrentSelector();
  T().courant = f.get();
  T().fenetres.push_back(std::move(f));
  return T().courant;
}

FEN_Objet* pstFEN_AjouteChamp(FEN_Contexte* window, win::HWND field, const char* name, std::uint8_t oleFlag,
                              const char* pictureFile) {
  auto c = std::make_unique<FEN_Objet>();
  c->nType = O_BOUTONIMAGE;
  c->hControle = field;
  std::strncpy(c->szNom, name, sizeof c->szNom - 1);
  win::AnsiUpper(c->szNom);
  c->bOle = oleFlag;
  c->pstFenetre = window;
  vRUN_FixeNomImage(c.get(), pictureFile ? pictureFile : "");
  auto proc = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(field, win::GWL_WNDPROC));
  if (!T().bouton) T().bouton = proc;
  win::SetWindowLongPtr(field, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(LRUN_TRAITEBOUTON));
  T().champs.push_back(std::move(c));
  return T().champs.back().get();
}

void vFEN_ChargeChampsOle(FEN_Contexte* window) {
  bool any = std::any_of(T().champs.begin(), T().champs.end(),
                         [&](auto& c) { return c->pstFenetre == window && (c->bOle & 1); });
  if (!any) return;
  window->pstDocumentOle = pstOLE_CreeDocument(window->hFenetre, window->hInstance, "Korvan", "Ole");
  if (!window->pstDocumentOle) return;
  for (auto& c : T().champs)
    if (c->pstFenetre == window && (c->bOle & 1) && c->szNomImage[0])
      nOLE_ChargeObjet(c->hControle, window->pstDocumentOle, c->szNomImage);
}

void vFEN_FermeFenetre(FEN_Contexte* window) {
  if (window->pstDocumentOle) vOLE_LibereDocument(window->pstDocumentOle);
  std::erase_if(T().champs, [&](auto& c) { return c->pstFenetre == window; });
  if (T().courant == window) T().courant = nullptr;
  std::erase_if(T().fenetres, [&](auto& f) { return f.get() == window; });
}

win::LRESULT LRUN_TRAITEBOUTON(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  FEN_Objet* c = Champ(hwnd);
  if (c && msg == win::WM_LBUTTONDBLCLK && c->nType == O_BOUTONIMAGE && (c->bOle & 1)) {
    KvSegment().Select(c->pstFenetre->wSegment);
    bOLE_Active(hwnd, wParam, c->pstObjetOle);
    return 0;
  }
  return T().bouton ? win::CallWindowProc(T().bouton, hwnd, msg, wParam, lParam)
                    : win::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kv::attente
