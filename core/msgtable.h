// The runtime's built-in numbered texts (its string table).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

struct MSG_Texte {
  std::uint16_t wId;     // message id
  const char* pszTexte;  // severity digit, then the wvsprintf format (ANSI)
};

// The whole table, sorted by id.
const MSG_Texte* pstMSG_Table(std::size_t* count);
// The text of an id with its severity digit; null when the table lacks it.
const char* pszMSG_TexteInterne(std::uint16_t id);

}  // namespace kv
