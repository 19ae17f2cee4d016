// The link mode of a client.
#include "controls/chp_lien.h"

#include "kv/segment.h"

namespace kv {
namespace {

struct LienGlobals {
  std::int16_t nMode;  // the link mode
};
win::PerClient<LienGlobals> g(KvSegment());

}  // namespace

void vCHP_FixeModeLiaison(std::int16_t mode) { g->nMode = mode; }
std::int16_t nCHP_ModeLiaison() { return g->nMode; }

// Links are resolved with the bound controls' own issue: no control of a
// window is bound yet, so there is nothing to store or show.
std::int16_t nCHP_SauveLies(FEN_Objet*, std::int16_t) { return 3; }
std::int16_t nCHP_RafraichitLies(FEN_Objet*, std::int16_t) { return 3; }

}  // namespace kv
