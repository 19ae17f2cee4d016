// Scrollable windows: the client's guard flag; scroll-bar fields.
#include "vazovar/fen_defilement.h"

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "kv/segment.h"
#include "win/scroll.h"

namespace kv {
namespace {

struct DefilementGlobals {
  std::int16_t bAjustement;  // set while the scroll bars are adjusted
  std::int16_t bParCode;     // a scroll-bar position is being set by code
};
win::PerClient<DefilementGlobals> g(KvSegment());

}  // namespace

void vFEN_InitDefilement() { *g = DefilementGlobals{}; }

std::int16_t nFEN_DefileAscenseur(FEN_Objet* o, std::uint16_t code, std::int16_t position) {
  if (!o || o->nType != O_ASCENSEUR || !o->hControle) return 0;
  auto* d = pCHP_Description<CHP_DescAscenseur>(o);
  // The block is packed: its words are read and written by value.
  std::int32_t low = d->nMin, high = d->nMax, now = d->nPosition, line = d->nLigne, page = d->nPage;
  std::int32_t next = now;
  switch (code) {
    case win::SB_LINEUP: next = now - line; break;
    case win::SB_LINEDOWN: next = now + line; break;
    case win::SB_PAGEUP: next = now - page; break;
    case win::SB_PAGEDOWN: next = now + page; break;
    case win::SB_THUMBPOSITION: case win::SB_THUMBTRACK: next = position; break;
    case win::SB_TOP: next = low; break;
    case win::SB_BOTTOM: next = high; break;
    default: next = win::GetScrollPos(o->hControle, win::SB_CTL); break;
  }
  if (next < low) next = low;
  if (next > high) next = high;
  if (next == now) return 0;
  d->nPosition = static_cast<std::int16_t>(next);
  win::SetScrollPos(o->hControle, win::SB_CTL, static_cast<int>(next), 1);
  if (!g->bParCode) nCHP_SignaleModif(o);
  return 1;
}

std::int16_t nFEN_FixeAscenseur(FEN_Objet* o, std::int16_t position) {
  std::int16_t old = g->bParCode;
  g->bParCode = 1;
  std::int16_t r = nFEN_DefileAscenseur(o, win::SB_THUMBPOSITION, position);
  g->bParCode = old;
  return r;
}

}  // namespace kv
