// Starting a program for LANC and SERV: the platform's WinExec (win/exec.h),
// which runs the program named by the command line without a shell.
#include <string>

#include "win/codepage.h"
#include "win/exec.h"
#include "xch.h"

namespace kv::xch {

int nXCH_ModeAffichage(const std::string& options) {
  std::string o = options;
  win::AnsiUpper(o.data());
  if (o.find("/NAC") != std::string::npos) return SW_SHOWNOACTIVATE;
  if (o.find("/MAX") != std::string::npos) return SW_SHOWMAXIMIZED;
  if (o.find("/ICO") != std::string::npos) return SW_SHOWMINNOACTIVE;
  return SW_SHOWNORMAL;
}

std::int16_t nXCH_Lance(const std::string& ligne, int mode, win::HINSTANCE* instance) {
  win::HINSTANCE r = win::WinExec(ligne.c_str(), static_cast<win::UINT>(mode));
  if (r > 32) {
    if (instance) *instance = r;
    return XCH_OK;
  }
  switch (r) {
    case 0: case 8: return XCH_LANCE_MEMOIRE;
    case 2: case 3: return XCH_LANCE_FICHIER;
    case 16: return XCH_LANCE_REFUS;
    default: return XCH_LANCE_AUTRE;
  }
}

bool bXCH_EnfantVivant(win::HINSTANCE instance) { return win::IsProgramRunning(instance) != 0; }

}  // namespace kv::xch
