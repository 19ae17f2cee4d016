// The edit popup menu: its five entries, made at client start.
#include "controls/chp_menuedition.h"

#include "core/msg.h"
#include "kv/segment.h"
#include "win/menu.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr int NB_ENTREES = 5;
const char* const kEntrees[NB_ENTREES] = {"Couper", "Copier", "Coller", "Ins\xE9rer", "Supprimer"};

struct MenuGlobals {
  win::HMENU hMenu;                  // the popup menu
  std::uint16_t wIds[NB_ENTREES];    // command ids of the entries
};
win::PerClient<MenuGlobals> g(KvSegment());

}  // namespace

void vCHP_CreeMenuEdition() {
  MenuGlobals& c = *g;
  c.hMenu = win::CreatePopupMenu();
  // The entries take ids from the runtime's dynamic command ids.
  std::uint16_t first = wMSG_PrendIds(NB_ENTREES);
  for (int i = 0; i < NB_ENTREES; ++i) {
    c.wIds[i] = static_cast<std::uint16_t>(first + i);
    if (!c.hMenu || !win::AppendMenu(c.hMenu, win::MF_STRING, c.wIds[i], kEntrees[i])) win::MessageBeep(0);
  }
}

std::int16_t nCHP_DetruitMenuEdition() {
  MenuGlobals& c = *g;
  std::int16_t ok = c.hMenu ? win::DestroyMenu(c.hMenu) : 1;
  c.hMenu = 0;
  return ok;
}

win::HMENU hCHP_MenuEdition() { return g->hMenu; }

}  // namespace kv
