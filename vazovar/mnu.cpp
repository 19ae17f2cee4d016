// Window menus: the client's list of window menus.
#include "vazovar/mnu.h"

#include "kv/segment.h"

namespace kv {
namespace {

// The client's list of window menus (16-byte window menu records).
struct MnuGlobals {
  win::FARPTR lpPremier;   // first window menu, 0 none
  win::FARPTR lpDernier;   // last window menu
  std::uint16_t wMarque;   // 100 once the list is made
};
win::PerClient<MnuGlobals> g(KvSegment());

}  // namespace

void vMNU_Init() { *g = MnuGlobals{}; }

// No window menu record is made before menus are loaded: the list stays
// empty.
std::int16_t bMNU_DetruitMenu(win::HWND) { return g->lpPremier == 0; }

}  // namespace kv
