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

}  // namespace kv
