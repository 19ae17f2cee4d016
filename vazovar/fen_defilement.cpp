// Scrollable windows: the client's guard flag.
#include "vazovar/fen_defilement.h"

#include "kv/segment.h"

namespace kv {
namespace {

struct DefilementGlobals {
  std::int16_t bAjustement;  // set while the scroll bars are adjusted
};
win::PerClient<DefilementGlobals> g(KvSegment());

}  // namespace

void vFEN_InitDefilement() { g->bAjustement = 0; }

}  // namespace kv
