// The debugger link.
//
// Exchange block (16-bit form, 1,031 bytes of GMEM_DDESHARE memory whose
// handle the debugger gets as "/XCH=<decimal>"):
//   0 u16 pending     set by the side that posts, cleared by the taker
//   2 u16 text ready  set once the text is whole, cleared by the taker
//   4 u16 sequence    increased by the runtime at each post
//   6 1,025           the text, NUL-terminated
// The Win32 form keeps it in a named file mapping of 1,037 bytes whose
// three words are 32-bit (0, 4, 8; the text at 12); the name is made per
// client and given as "/XCH=<name>", so that two clients never share one.
//
// Every word and text read from the block comes from another process: the
// text is taken with a bound, and no word read there is used as an index.
#include "sb/dbg_lien.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "controls/chp_procedures.h"
#include "core/loc.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "sb/dbg_variables.h"
#include "sb/etat.h"
#include "sb/module.h"
#include "sb/sb.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/sharedmem.h"
#include "win/task.h"
#include "win/window.h"
#include "win/exec.h"

namespace kv {
namespace {

#if KV_WIN32
constexpr std::size_t MOT = 4;
constexpr const char* PROGRAMME = "KVDBG432.EXE";
#else
constexpr std::size_t MOT = 2;
constexpr const char* PROGRAMME = "KVDBG416.EXE";
#endif
constexpr std::size_t EN_ATTENTE = 0, PRET = MOT, SEQUENCE = 2 * MOT, TEXTE = 3 * MOT;
constexpr std::size_t TEXTE_MAX = 1024;
constexpr std::size_t TAILLE_BLOC = TEXTE + TEXTE_MAX + 1;  // 1,031 or 1,037

constexpr std::uint32_t DELAI_LANCEMENT = 10000;  // ms for the debugger to answer its start
constexpr std::uint32_t DELAI_POSTE = 2000;       // ms for a post to be taken
constexpr std::uint32_t DELAI_TEXTE = 2000;       // ms for a text begun to be whole
constexpr std::uint32_t VERIFIE_PRESENCE = 250;   // ms between checks that the debugger lives
constexpr std::size_t VALEUR_MAX = 200;           // value texts answering WAT=

constexpr std::uint16_t MSG_TITRE = 2580;

enum Mode : std::uint8_t { RUN = 0, TRACE = 1, PAR_DESSUS = 2, RETOUR = 3, LIGNE = 4 };

struct DbgGlobals {
  // the link
  std::int16_t bConnecte, bMort, bSignale, bFini;
  win::HGLOBAL hBloc;          // 16-bit form
  void* hMapping;              // Win32 form: the mapping and its view
  std::uint8_t* pBloc;         // the block's memory (outside the segment)
  char szReponse[16];          // the command of the current wait
  std::uint16_t wDerniereLigne;  // of the last LIG= received
  const void* pModuleEnvoye;   // module whose location was sent last
  // the stepping
  std::uint8_t nMode;
  const void* pModulePas;
  std::uint16_t wDebut, wFin;  // the line's code range, or the target (mode 4)
  std::int16_t nDemandeArret;
};
win::PerClient<DbgGlobals> g(KvSegment());

// ---- the block's words, written and read across processes ----

std::uint32_t Lit(std::size_t at) {
  if (MOT == 4) return __atomic_load_n(reinterpret_cast<std::uint32_t*>(g->pBloc + at), __ATOMIC_ACQUIRE);
  return __atomic_load_n(reinterpret_cast<std::uint16_t*>(g->pBloc + at), __ATOMIC_ACQUIRE);
}

void Ecrit(std::size_t at, std::uint32_t v) {
  if (MOT == 4)
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(g->pBloc + at), v, __ATOMIC_RELEASE);
  else
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(g->pBloc + at), static_cast<std::uint16_t>(v), __ATOMIC_RELEASE);
}

// One round of the message pump, resting a little so that a wait does not
// spin.
void Pompe() {
  bUTI_TraiteMessages();
  struct timespec t{0, 1000000};
  nanosleep(&t, nullptr);
}

bool DebogueurPresent() {
#if KV_WIN32
  return win::FileMappingShared(g->hMapping);
#else
  return win::GlobalSharedPeerAlive(g->hBloc);
#endif
}

void LibereBloc() {
  DbgGlobals& s = *g;
#if KV_WIN32
  if (s.pBloc) win::w32::UnmapViewOfFile(s.pBloc);
  if (s.hMapping) win::w32::CloseHandle(s.hMapping);
  s.hMapping = nullptr;
#else
  if (s.hBloc) {
    win::GlobalUnlock(s.hBloc);
    win::GlobalFree(s.hBloc);
  }
  s.hBloc = 0;
#endif
  s.pBloc = nullptr;
}

// The block made and the argument that names it for the debugger.
bool CreeBloc(std::string* argument) {
  DbgGlobals& s = *g;
#if KV_WIN32
  char name[64];
  std::snprintf(name, sizeof name, "KVDEBUG.DLG.%ld.%u", static_cast<long>(getpid()),
                static_cast<unsigned>(win::SelectorOf(&s)));
  s.hMapping = win::w32::CreateFileMapping(win::w32::INVALID_HANDLE_VALUE, nullptr, win::w32::PAGE_READWRITE, 0,
                                           TAILLE_BLOC, name);
  s.pBloc = s.hMapping ? static_cast<std::uint8_t*>(
                             win::w32::MapViewOfFile(s.hMapping, win::w32::FILE_MAP_ALL_ACCESS, 0, 0, TAILLE_BLOC))
                       : nullptr;
  *argument = name;
#else
  s.hBloc = win::GlobalAllocShared(TAILLE_BLOC);
  s.pBloc = s.hBloc ? static_cast<std::uint8_t*>(win::GlobalLock(s.hBloc)) : nullptr;
  *argument = std::to_string(s.hBloc);
#endif
  if (!s.pBloc) {
    LibereBloc();
    return false;
  }
  std::memset(s.pBloc, 0, TAILLE_BLOC);
  Ecrit(EN_ATTENTE, 1);
  return true;
}

// Starts the debugger from the folder of WIN.INI [KORVAN] RepExe and waits
// for it to take the block.
bool Lance() {
  DbgGlobals& s = *g;
  std::string argument;
  if (!CreeBloc(&argument)) return false;
  char folder[81];
  win::GetProfileString("KORVAN", "RepExe", "", folder, sizeof folder);
  std::string line = std::string(folder) + PROGRAMME + " /XCH=" + argument;
  bool started = win::WinExec(line.c_str(), win::SW_SHOW) >= 32;
  std::uint32_t t0 = win::GetTickCount();
  while (started && Lit(EN_ATTENTE) && win::GetTickCount() - t0 < DELAI_LANCEMENT) Pompe();
  if (!started || Lit(EN_ATTENTE)) {
    LibereBloc();
    return false;
  }
  s.bConnecte = 1;
  s.bMort = 0;
  s.bSignale = 0;
  s.pModuleEnvoye = nullptr;
  return true;
}

void Meurt() {
  g->bMort = 1;
  g->bFini = 1;
  std::strcpy(g->szReponse, "G");
}

void Traite(const char* text);

// Takes the text the debugger posts: false when the link died meanwhile
// (a text begun and never finished, or no debugger left).
bool Prend(std::string* text) {
  std::uint32_t t0 = win::GetTickCount(), vu = t0;
  while (!Lit(PRET)) {
    std::uint32_t now = win::GetTickCount();
    if (Lit(EN_ATTENTE) && now - t0 >= DELAI_TEXTE) return Meurt(), false;
    if (!Lit(EN_ATTENTE)) t0 = now;
    if (now - vu >= VERIFIE_PRESENCE) {
      vu = now;
      if (!DebogueurPresent()) return Meurt(), false;
    }
    Pompe();
  }
  const char* p = reinterpret_cast<const char*>(g->pBloc + TEXTE);
  text->assign(p, strnlen(p, TEXTE_MAX));
  Ecrit(PRET, 0);
  Ecrit(EN_ATTENTE, 0);
  return true;
}

void Poste(const char* text) {
  DbgGlobals& s = *g;
  std::string in;
  while (!s.bMort && Lit(EN_ATTENTE) && Prend(&in)) Traite(in.c_str());
  if (s.bMort) return;
  std::size_t n = std::strlen(text);
  if (n > TEXTE_MAX) {
    win::MessageBeep(0);
    n = TEXTE_MAX;
  }
  Ecrit(EN_ATTENTE, 1);
  std::uint32_t seq = Lit(SEQUENCE) + 1;
  Ecrit(SEQUENCE, seq);
  std::memcpy(s.pBloc + TEXTE, text, n);
  s.pBloc[TEXTE + n] = 0;
  Ecrit(PRET, 1);
  // Not taken in time, or the debugger gone meanwhile: the link is dead.
  std::uint32_t t0 = win::GetTickCount(), vu = t0;
  seq = Lit(SEQUENCE);
  while (Lit(EN_ATTENTE) && Lit(SEQUENCE) == seq) {
    std::uint32_t now = win::GetTickCount();
    if (now - t0 >= DELAI_POSTE || (now - vu >= VERIFIE_PRESENCE && !DebogueurPresent())) {
      s.bMort = 1;
      return;
    }
    if (now - vu >= VERIFIE_PRESENCE) vu = now;
    Pompe();
  }
}

// ---- the debugger's texts ----

std::string Jeton(const char*& p) {
  const char* b = p;
  while (*p && *p != ' ') ++p;
  return std::string(b, p);
}

// name[i,j,k] or object:member, indexes that are not numbers read as
// variables; false when the expression is not one.
bool Expression(const std::string& text, std::string* name, std::uint16_t idx[3]) {
  idx[0] = idx[1] = idx[2] = 0xFFFF;
  std::size_t open = text.find('[');
  *name = text.substr(0, open);
  for (char& c : *name) c = static_cast<char>(win::AnsiUpperChar(static_cast<std::uint8_t>(c)));
  if (name->empty() || name->size() > 41) return false;
  if (open == std::string::npos) return name->find(':') != std::string::npos || name->size() <= 20;
  if (name->size() > 20) return false;
  std::size_t close = text.find(']', open);
  if (close == std::string::npos) return false;
  std::string list = text.substr(open + 1, close - open - 1);
  for (int k = 0; k < 3 && !list.empty(); ++k) {
    std::size_t comma = list.find(',');
    std::string one = list.substr(0, comma);
    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    long v;
    if (!one.empty() && one[0] >= '0' && one[0] <= '9') {
      v = std::strtol(one.c_str(), nullptr, 10);
    } else {
      std::string inner;
      std::uint16_t none[3] = {0xFFFF, 0xFFFF, 0xFFFF};
      char buf[32];
      for (char& c : one) c = static_cast<char>(win::AnsiUpperChar(static_cast<std::uint8_t>(c)));
      if (one.size() > 20 || !nDBG_LitVariable(one.c_str(), none, buf, sizeof buf, 0)) return false;
      v = std::strtol(buf, nullptr, 10);
    }
    if (v < 0 || v > 0xFFFF) return false;
    idx[k] = static_cast<std::uint16_t>(v);
  }
  return true;
}

// WAT=: an assignment "expr=text" uses the whole rest; a reading ends at the
// next blank ("«...»" taken whole) and answers the value.
void Surveille(const char*& p) {
  std::string rest = p;
  std::size_t eq = rest.find('=');
  std::string name;
  std::uint16_t idx[3];
  if (eq != std::string::npos) {
    p += rest.size();
    if (Expression(rest.substr(0, eq), &name, idx)) bDBG_EcritVariable(name.c_str(), idx, rest.c_str() + eq + 1);
    return;
  }
  std::string expr;
  if (*p == '\xAB') {
    const char* end = std::strchr(p + 1, '\xBB');
    expr = end ? std::string(p + 1, end) : std::string(p + 1);
    p = end ? end + 1 : p + std::strlen(p);
  } else {
    expr = Jeton(p);
  }
  bool plain = !expr.empty() && expr[0] == '+';
  if (plain) expr.erase(0, 1);
  char value[VALEUR_MAX + 1];
  if (!Expression(expr, &name, idx) || !nDBG_LitVariable(name.c_str(), idx, value, sizeof value, plain ? 0 : 1))
    std::strcpy(value, "????");
  Poste(value);
}

void Commande(const std::string& word) {
  DbgGlobals& s = *g;
  const char* answer = nullptr;
  char jump[16];
  if (word.compare(0, 4, "QUIT") == 0) {
    answer = "X";
    s.bMort = 1;
  } else if (word.compare(0, 4, "TRUN") == 0) {
    answer = "G";
  } else if (word.compare(0, 4, "TINT") == 0) {
    answer = "T";
  } else if (word.compare(0, 4, "TOVR") == 0) {
    answer = "P";
  } else if (word.compare(0, 3, "OUT") == 0) {
    answer = "R";
  } else if (word.compare(0, 4, "TLIG") == 0) {
    std::snprintf(jump, sizeof jump, "J%u", s.wDerniereLigne ? s.wDerniereLigne : 1u);
    answer = jump;
  }
  if (!answer) return;
  std::snprintf(s.szReponse, sizeof s.szReponse, "%s", answer);
  s.bFini = 1;
}

void Traite(const char* text) {
  const char* p = text;
  while (*p) {
    if (std::strncmp(p, "ACT=", 4) == 0) {
      p += 4;
      Commande(Jeton(p));
    } else if (std::strncmp(p, "LIG=", 4) == 0) {
      p += 4;
      long v = std::strtol(Jeton(p).c_str(), nullptr, 10);
      g->wDerniereLigne = v > 0 && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : 0;
    } else if (std::strncmp(p, "WAT=", 4) == 0) {
      p += 4;
      Surveille(p);
    } else {
      ++p;
    }
  }
}

// Reports the wait, takes texts until a command, reports it had one.
void AttendCommande(char* answer, std::uint16_t length) {
  DbgGlobals& s = *g;
  s.bSignale = 1;
  s.bFini = 0;
  std::strcpy(s.szReponse, "G");
  std::int16_t busy = nCHP_FixeOccupe(1);
  Poste("ACT=STATE+");
  std::string in;
  while (!s.bFini && !s.bMort && Prend(&in)) Traite(in.c_str());
  Poste("ACT=STATE-");
  std::snprintf(answer, length, "%s", s.szReponse);
  nCHP_FixeOccupe(busy);
}

void Plage(const void* module, std::uint16_t line, std::uint8_t mode) {
  DbgGlobals& s = *g;
  s.nMode = mode;
  s.pModulePas = module;
  s.wDebut = nWrCodeDeLigne(module, line);
  std::uint16_t next = nWrCodeDeLigne(module, static_cast<std::uint16_t>(line + 1));
  s.wFin = next > s.wDebut ? static_cast<std::uint16_t>(next - 1) : 0xFFFF;
}

bool Arrete(const void* module, std::uint16_t offset) {
  DbgGlobals& s = *g;
  if (s.nDemandeArret) {
    s.nDemandeArret = 0;
    return true;
  }
  bool inside = offset >= s.wDebut && offset <= s.wFin;
  switch (s.nMode) {
    case TRACE: return module != s.pModulePas || !inside;
    case PAR_DESSUS: return module == s.pModulePas && !inside;
    case LIGNE: return module == s.pModulePas && offset == s.wDebut;
    default: return false;
  }
}

}  // namespace

std::int16_t bDBG_InitLien() {
  DbgGlobals& s = *g;
  s.bConnecte = s.bMort = s.bSignale = 0;
  s.hBloc = 0;
  s.hMapping = nullptr;
  s.pBloc = nullptr;
  s.wDerniereLigne = 0;
  s.pModuleEnvoye = nullptr;
  return 1;
}

void vDBG_Quitte() {
  DbgGlobals& s = *g;
  if (!s.bConnecte) return;
  Poste("ACT=QUIT");
  LibereBloc();
  s.bConnecte = 0;
}

std::int16_t bDBG_Reinitialise() {
  DbgGlobals& s = *g;
  s.nMode = RUN;
  s.pModuleEnvoye = nullptr;
  return 1;
}

void vDBG_FixeDemandeArret(std::int16_t value) { g->nDemandeArret = value; }
std::int16_t nDBG_DemandeArret() { return g->nDemandeArret; }

void vDBG_EnvoieLigne(std::uint16_t line, char* answer, std::uint16_t length) {
  DbgGlobals& s = *g;
  std::snprintf(answer, length, "G");
  const void* module = E().r.pModule;
  if (!module || !pWrTableLignes(module)) return;
  if (!s.bConnecte) {
    if (!Lance()) {
      std::string text = std::string("Impossible de lancer le debugger (") + PROGRAMME + ")";
      win::MessageBox(0, text.c_str(), pszMSG_TexteBrut(MSG_TITRE), win::MB_OK | win::MB_ICONHAND);
      return;
    }
  }
  if (s.bMort) return;
  if (module != s.pModuleEnvoye) {
    char description[261], source[261];
    if (!bLOC_TexteLocalisation(pWrObjetOrigine(module), description, source)) return;
    Poste(("SRC=" + std::string(source)).c_str());
    Poste(("LIB=\xAB" + std::string(description) + "\xBB").c_str());
    s.pModuleEnvoye = module;
    char stack[230];
    vWrPileAppels(stack, sizeof stack);
    Poste(("PIL=\xAB" + std::string(stack) + "\xBB").c_str());
  }
  Poste(("LIG=" + std::to_string(line)).c_str());
  AttendCommande(answer, length);
}

void vDBG_PointArret(const std::uint8_t* ip) {
  WR_Etat& e = E();
  const void* module = e.r.pModule;
  if (!module || !e.r.pCode) return;
  auto offset = static_cast<std::uint16_t>(ip - e.r.pCode);
  if (!Arrete(module, offset)) return;
  std::uint16_t line = nWrLigneDeCode(module, offset);
  char answer[16];
  vDBG_EnvoieLigne(line, answer, sizeof answer);
  DbgGlobals& s = *g;
  switch (answer[0]) {
    case 'G':
      s.nMode = RUN;
      break;
    case 'J': {
      long target = std::strtol(answer + 1, nullptr, 10);
      s.nMode = LIGNE;
      s.pModulePas = module;
      s.wDebut = nWrCodeDeLigne(module, static_cast<std::uint16_t>(target > 0 && target <= 0xFFFF ? target : 1));
      break;
    }
    case 'P':
      Plage(module, line, PAR_DESSUS);
      break;
    case 'T':
      Plage(module, line, TRACE);
      break;
    case 'R':
      s.nMode = RETOUR;
      s.pModulePas = module;
      break;
    case 'X':
      vWrInterruptionUtilisateur();
      break;
    default:
      break;
  }
}

void vDBG_RetourProcedure() {
  DbgGlobals& s = *g;
  if ((s.nMode == PAR_DESSUS || s.nMode == RETOUR) && E().r.pModule == s.pModulePas) s.nMode = TRACE;
}

void vDBG_SignaleRepos() {
  DbgGlobals& s = *g;
  if (!s.bConnecte || !s.bSignale) return;
  Poste("ACT=STATE0");
  s.bSignale = 0;
}

}  // namespace kv
