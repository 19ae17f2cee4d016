// Tooltips: the client's record (its delays); the window comes with the
// tooltips themselves.
#include "controls/bul.h"

#include "kv/lien.h"
#include "kv/segment.h"

namespace kv {
namespace {

struct BulleGlobals {
  win::HINSTANCE hInstance;     // instance of the tooltip window
  std::uint16_t wDelaiMontre;   // ms before a tooltip shows
  std::uint16_t wDelaiSuivi;    // ms between two tooltips while the pointer moves
  Lien<FEN_Objet> pObjet;       // the control whose tooltip shows
};
win::PerClient<BulleGlobals> g(KvSegment());

}  // namespace

std::int16_t nBUL_InitBulle(win::HINSTANCE instance, std::uint16_t showDelay, std::uint16_t trackDelay) {
  *g = BulleGlobals{instance, showDelay, trackDelay, {}};
  return 1;
}

void vBUL_FinBulle() { *g = {}; }

void vBUL_OublieObjet(const FEN_Objet* object) {
  if (g->pObjet == object) g->pObjet = nullptr;
}

std::int16_t nBUL_TraiteSouris(win::UINT, FEN_Objet*) { return 0; }

}  // namespace kv
