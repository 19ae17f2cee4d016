// The built-in message table, compiled from the catalogue in messages.inc.
#include "core/msgtable.h"

#include <algorithm>

namespace kv {
namespace {

constexpr MSG_Texte kTable[] = {
#include "core/messages.inc"
};

}  // namespace

const MSG_Texte* pstMSG_Table(std::size_t* count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

const char* pszMSG_TexteInterne(std::uint16_t id) {
  auto* end = kTable + sizeof kTable / sizeof kTable[0];
  auto* at = std::lower_bound(kTable, end, id,
                              [](const MSG_Texte& m, std::uint16_t v) { return m.wId < v; });
  return at != end && at->wId == id ? at->pszTexte : nullptr;
}

}  // namespace kv
