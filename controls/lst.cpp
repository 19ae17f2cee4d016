// The client's count of element stores.
#include "controls/lst.h"

#include <cstdint>

#include "kv/segment.h"

namespace kv {
namespace {

struct StockGlobals {
  std::uint16_t nStocks;  // element stores made by the client
};
win::PerClient<StockGlobals> g(KvSegment());

}  // namespace

void vLST_RazNbStocks() { g->nStocks = 0; }

}  // namespace kv
