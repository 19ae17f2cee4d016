// System built-ins of family 1 that reach the system directly: help,
// compilation at run time, the client's unique identifiers, raw memory copy,
// window messages (sent or posted from a step of the window engine, so that
// the window procedure they reach may itself run the engine) and the
// Windows version, and the file selector (also a step: it runs a dialog).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dosprim.h"
#include "core/mem.h"
#include "core/names.h"
#include "kv/segment.h"
#include "sb/cpl_lien.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "sb/sb.h"
#include "sb/sbtypes.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/run_etape.h"
#include "win/help.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/session.h"
#include "win/window.h"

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

// Compile(set name, source [, unused]): never an error; the empty text, the
// compiler's message or "ERR".
std::int16_t Compile() {
  vLIB_VerifNbParamEntre(2, 3);
  std::string name = pszLIB_Texte(1);
  std::string source = pszLIB_Texte(2);
  char out[1001];
  vCPL_Compile(name.c_str(), source.c_str(), out);
  return nLIB_ResultatTexte(out);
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

#pragma pack(push, 1)
struct MessageEtape {
  std::uint8_t bEnvoi;  // 1: SendMessage, 0: PostMessage
  std::uint16_t hwnd;
  std::uint16_t wMessage;
  std::uint16_t wParam;
  std::int32_t lParam;
};
#pragma pack(pop)
static_assert(sizeof(MessageEtape) <= RUN_PARAMETRES);

std::int16_t nEtapeMessage(FEN_Contexte*, RUN_Etape* step, std::int16_t) {
  MessageEtape m;
  std::memcpy(&m, step->parametres, sizeof m);
  std::int32_t r = m.bEnvoi ? static_cast<std::int32_t>(win::SendMessage(m.hwnd, m.wMessage, m.wParam, m.lParam))
                            : win::PostMessage(m.hwnd, m.wMessage, m.wParam, m.lParam);
  vWrFixeResultat(TYP_LONG, sizeof r, &r);
  return 3;
}

std::int16_t Envoie(bool send) {
  vLIB_VerifNbParam(4);
  MessageEtape m{static_cast<std::uint8_t>(send), static_cast<std::uint16_t>(nLIB_Entier(1)),
                 static_cast<std::uint16_t>(nLIB_Entier(2)), static_cast<std::uint16_t>(nLIB_Entier(3)), lLIB_Long(4)};
  *pwLIB_EtatAppel() = ST_ETAPE;
  nRUN_PrepareEtape(nEtapeMessage, 0, &m, sizeof m);
  return 0;
}

std::int16_t SendMessage() { return Envoie(true); }
std::int16_t PostMessage() { return Envoie(false); }

std::int16_t VersionWindows() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatTexte(bFEN_Version4() ? "16/32" : "16");
}

// The file selector's request, in a block of the memory layer that the
// step frees; each text has room for 260 characters and its zero.
#pragma pack(push, 1)
struct Selecteur {
  std::uint16_t wOptions;
  char szDossier[261];
  char szTitre[261];
  char szFiltre[261];
  char szFichier[261];
  char szExtension[261];
};
#pragma pack(pop)

void CopieTexte(char* to, const std::string& from) { std::snprintf(to, 261, "%s", from.c_str()); }

// Tabs separate the filter's lines; carriage returns are dropped and the
// last line ends with a line feed when there is room for one.
std::string Filtre(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c == '\t' ? '\n' : c;
  if (out.size() > 260) out.resize(260);
  if (out.size() < 260 && !out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::int16_t nEtapeSelecteur(FEN_Contexte*, RUN_Etape* step, std::int16_t) {
  win::FARPTR fp;
  std::memcpy(&fp, step->parametres, sizeof fp);
  auto* s = static_cast<Selecteur*>(win::PtrFromFar(fp, sizeof(Selecteur)));
  char out[261] = "";
  if (s) {
    bDOS_SelectFile(pszINS_NomDll(DLL_FIC), s->szDossier, s->szFiltre, s->szFichier, s->szTitre, s->szExtension,
                    s->wOptions, out);
    bMEM_Libere(s);
  }
  out[260] = '\0';
  vWrFixeResultat(TYP_CHZ, static_cast<std::uint16_t>(std::strlen(out) + 1), out);
  return 3;
}

std::int16_t fSelecteur() {
  vLIB_VerifNbParamEntre(5, 6);
  std::string texte[5];
  for (std::int16_t i = 0; i < 5; ++i) texte[i] = pszLIB_Texte(static_cast<std::int16_t>(i + 1));
  auto flags = static_cast<std::uint16_t>(nLIB_NbParam() == 6 ? nLIB_Entier(6) : 6);
  if ((flags & 3) == 3) flags &= static_cast<std::uint16_t>(~1u);
  auto* s = static_cast<Selecteur*>(pMEM_Alloue(sizeof(Selecteur)));
  s->wOptions = flags;
  char dossier[261] = "";
  if (texte[0].empty() && !bDOS_GetCurDir(0, dossier, sizeof dossier)) dossier[0] = '\0';
  CopieTexte(s->szDossier, texte[0].empty() ? std::string(dossier) : texte[0]);
  std::string titre = texte[2];
  FEN_Contexte* w = pstFEN_ContexteCourant();
  if (titre.empty() && w && w->hFenetre) {
    char caption[261] = "";
    win::GetWindowText(w->hFenetre, caption, sizeof caption);
    titre = caption;
  }
  CopieTexte(s->szTitre, titre);
  CopieTexte(s->szFiltre, Filtre(texte[3]));
  CopieTexte(s->szFichier, texte[1]);
  CopieTexte(s->szExtension, texte[4]);
  win::FARPTR fp = win::FarFromPtr(s);
  *pwLIB_EtatAppel() = ST_ETAPE;
  nRUN_PrepareEtape(nEtapeSelecteur, 0, &fp, sizeof fp);
  return 0;
}

constexpr LIB_Entree kEntrees[] = {
    {0x12A, WHelp},
    {0x1BA, Compile},
    {0x1D0, iDonneIdentifiant},
    {0x1D4, Transfert},
    {0x1E7, SendMessage},
    {0x1E8, PostMessage},
    {0x1E9, VersionWindows},
    {0x1EA, fSelecteur},
};

}  // namespace

const LIB_Groupe kLIB_Systeme{kEntrees, std::size(kEntrees)};

void vLIB_InitSysteme() { g->lIdentifiant = 0; }

}  // namespace kv
