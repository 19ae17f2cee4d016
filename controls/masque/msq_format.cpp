#include "controls/masque/msq_format.h"

#include "kv/segment.h"
#include "win/dataseg.h"

namespace kv {
namespace {

struct MsqFormat {
  bool bSansFormat;  // values shown without their masks
};

win::PerClient<MsqFormat> g(KvSegment());

}  // namespace

bool bMSQ_SansFormat() { return g->bSansFormat; }
void vMSQ_FixeSansFormat(bool on) { g->bSansFormat = on; }

}  // namespace kv
