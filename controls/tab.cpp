// The client's table globals and column-resize tracking.
#include "controls/tab.h"

#include "kv/segment.h"
#include "win/types.h"

namespace kv {
namespace {

struct TableGlobals {
  std::uint16_t nTables;          // tables made by the client
  std::int16_t nColonneSuivie;    // column whose width the mouse drags, -1 none
  win::HWND hTableSuivie;         // its table's window
};
win::PerClient<TableGlobals> g(KvSegment());

}  // namespace

std::int16_t nTAB_InitGlobaux() {
  g->nTables = 0;
  return 1;
}

void vTAB_RazSuiviColonne() {
  g->nColonneSuivie = -1;
  g->hTableSuivie = 0;
}

}  // namespace kv
