// The file table TAB of the window FICHE that a test's program shows, for
// the tests of file tables on screen.
#pragma once

#include <cstdint>

#include "controls/chp_objet.h"
#include "controls/tab_fichier.h"
#include "vazovar/fen.h"
#include "vz.h"

namespace kvart {

// The table of the program `key`, or null when it is not a file table.
inline kv::FEN_Objet* TableFichier(std::uint16_t key) {
  win::HWND h = vz::Handle(key, "FICHE.TAB");
  auto* o = h ? static_cast<kv::FEN_Objet*>(kv::pstFEN_RecordDeHandle(h)) : nullptr;
  return o && kv::bTAB_EstFichier(o) ? o : nullptr;
}

}  // namespace kvart
