// System built-ins of family 1 that reach the system directly: help, the
// client's unique identifiers, raw memory copy and the Windows version.
#include <cstring>
#include <string>

#include "kv/segment.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen_boucle.h"
#include "win/help.h"
#include "win/memory.h"
#include "win/session.h"

namespace kv {
namespace {

struct SystemeGlobals {
  std::int32_t lIdentifiant;  // last identifier given (0: none yet)
};
win::PerClient<SystemeGlobals> g(KvSegment());

// WHelp: help on help, a file's index, a topic by context number or by
// partial keyword; no owner window.
std::int16_t WHelp() {
  vLIB_VerifNbParamEntre(0, 2);
  std::int16_t n = nLIB_NbParam();
  if (n == 0) {
    std::string file = win::session::WindowsDirDos() + "\\Winhelp.hlp";
    win::WinHelp(0, file.c_str(), win::HELP_HELPONHELP, 0);
    return 0;
  }
  std::string file = pszLIB_Texte(1);
  if (n == 1) {
    win::WinHelp(0, file.c_str(), win::HELP_INDEX, 0);
  } else if (bLIB_TypeNumerique(cLIB_Type(2))) {
    win::WinHelp(0, file.c_str(), win::HELP_CONTEXT, static_cast<std::uint32_t>(lLIB_Long(2)));
  } else {
    std::string key = pszLIB_Texte(2);
    win::WinHelp(0, file.c_str(), win::HELP_PARTIALKEY, reinterpret_cast<std::uintptr_t>(key.c_str()));
  }
  return 0;
}

std::int16_t iDonneIdentifiant() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatLong(++g->lIdentifiant);
}

// Transfert(destination, source, length): both addresses must hold the
// whole length inside live blocks of the program; anything else is a
// run-time error rather than a stray copy.
std::int16_t Transfert() {
  vLIB_VerifNbParam(3);
  auto length = static_cast<std::uint16_t>(nLIB_Entier(3));
  auto dst = static_cast<win::FARPTR>(lLIB_Long(1));
  auto src = static_cast<win::FARPTR>(lLIB_Long(2));
  if (length == 0) return 0;
  void* to = win::PtrFromFar(dst, length);
  if (!to) vLIB_ErreurValeurParam(1);
  const void* from = win::PtrFromFar(src, length);
  if (!from) vLIB_ErreurValeurParam(2);
  std::memmove(to, from, length);
  return 0;
}

std::int16_t VersionWindows() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatTexte(bFEN_Version4() ? "16/32" : "16");
}

constexpr LIB_Entree kEntrees[] = {
    {0x12A, WHelp},
    {0x1D0, iDonneIdentifiant},
    {0x1D4, Transfert},
    {0x1E9, VersionWindows},
};

}  // namespace

const LIB_Groupe kLIB_Systeme{kEntrees, std::size(kEntrees)};

void vLIB_InitSysteme() { g->lIdentifiant = 0; }

}  // namespace kv
