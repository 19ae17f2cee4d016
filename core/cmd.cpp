// Host command entry points, the result block and its writers, the command
// trace, and the name and handle look-ups for outside programs.
#include "core/cmd.h"

#include <cstring>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "data/qf.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/cmd.h"
#include "vazovar/eve_code.h"
#include "vazovar/run_etape.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_TEXTE_LONG = 2088;  // "Affichage d'un texte long"
constexpr std::uint16_t TAILLE_BLOC = sizeof(CMD_CompteRendu);
constexpr std::uint16_t DEBUT_TEXTE = offsetof(CMD_CompteRendu, szTexte);
constexpr std::size_t COMMANDE_MAX = 255;
constexpr std::size_t TRACE_MAX = 600;
constexpr std::size_t NOM_MAX = 260;
constexpr std::int16_t PARTAGE_CLE_INCONNUE = -1;
const char kDonnee[] = "Donn\xE9" "e : %-.255s";

struct CmdGlobals {
  win::FARPTR lpCible;            // the command buffer of the last command; 0: internal
  std::uint16_t wCapacite;        // bytes of it that belong to the client
  CMD_CompteRendu stInterne;      // results written outside any command
  char szTrace[TRACE_MAX + 1];    // the last trace line
  char szBrute[COMMANDE_MAX + 1]; // the command as written
  char szAnalyse[COMMANDE_MAX + 1];  // the parse copy (made by the verb dispatcher)
  std::int16_t nOptions[OPT_NB];  // the eight option flags
  std::int16_t bTrace;            // command trace on
  std::int16_t bTraceAttente;     // a trace line waits to be shown
  std::int16_t bBlancs;           // blank filling of text results
  win::FARPTR lpTexteLong;        // the long text of the last AFFTEXTELONG
};
win::PerClient<CmdGlobals> g(KvSegment());

// Every entry loads the home data first and restores the caller's on return.
struct EntreeHome {
  win::SegmentGuard guard{KvSegment()};
  EntreeHome() { KvSegment().Select(KvSegment().Home()); }
};

struct Cible {
  CMD_CompteRendu* r;
  std::uint16_t texteMax;  // bytes of text that fit from byte 48
};

// The result target; a command buffer that is gone falls back to the
// internal block, so that a late result never writes into freed memory.
Cible LaCible() {
  CmdGlobals& c = *g;
  if (c.lpCible && c.wCapacite > DEBUT_TEXTE) {
    if (void* p = win::PtrFromFar(c.lpCible, c.wCapacite))
      return {static_cast<CMD_CompteRendu*>(p), static_cast<std::uint16_t>(c.wCapacite - DEBUT_TEXTE)};
  }
  return {&c.stInterne, CMD_TEXTE_MAX};
}

void Trace(const char* fmt, std::initializer_list<win::FmtArg> args) {
  CmdGlobals& c = *g;
  if (!c.bTrace) return;
  win::wsprintf(c.szTrace, sizeof c.szTrace, fmt, args);
  c.bTraceAttente = 1;
}

void Copie(char* out, std::size_t size, const char* text) {
  std::size_t n = strnlen(text ? text : "", size - 1);
  std::memcpy(out, text ? text : "", n);
  out[n] = 0;
}

// Bytes from `p` to the end of its block (0 when it lies in none).
std::size_t ResteBloc(const void* p) {
  void* base;
  win::DWORD size;
  if (!win::BlockOf(win::SelectorOf(p), &base, &size)) return 0;
  return static_cast<std::size_t>(static_cast<const char*>(base) + size - static_cast<const char*>(p));
}

// Runs a command for the client `key`; `text` is trimmed in place and
// copied, the result block goes to `target`.
std::int16_t Execute(std::uint16_t key, char* text, void* target, std::uint16_t capacity) {
  if (!bINS_SelectionneClient(key)) return 0;
  CmdGlobals& c = *g;
  c.lpCible = win::FarFromPtr(target);
  c.wCapacite = capacity;
  vINS_RazCommande();
  pszCHN_SupprimeBlancs(text);
  Copie(c.szBrute, sizeof c.szBrute, text);
  for (std::int16_t& o : c.nOptions) o = 0;
  if (c.bTrace) nINS_TraceCommande("COMMANDE", c.szBrute);
  return nINS_ExecuteEtTrace();
}

std::int16_t NomDeHandle(win::HWND hwnd, char* out, std::int16_t length) {
  char text[2 * NOM_MAX + 2];
  if (FEN_Contexte* w = pstFEN_ContexteDeHandle(hwnd)) {
    Copie(text, sizeof text, pszFEN_NomFenetre(w));
  } else {
    FEN_Contexte* owner = nullptr;
    FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(hwnd, &owner);
    if (!o) return 0;
    win::wsprintf(text, sizeof text, "%s.%s", {pszFEN_NomFenetre(owner), pszFEN_NomObjet(o)});
  }
  // The length is the buffer's size: the text and its zero must fit.
  std::size_t n = std::strlen(text);
  if (length <= 0 || n >= static_cast<std::size_t>(length)) return 0;
  std::memcpy(out, text, n + 1);
  return 1;
}

}  // namespace

std::int16_t* pnCMD_Option(CMD_Option option) { return &g->nOptions[option]; }

void vINS_InitHote() {
  CmdGlobals& c = *g;
  for (std::int16_t& o : c.nOptions) o = 0;
  c.bTrace = c.bTraceAttente = c.bBlancs = 0;
  c.lpCible = 0;
  c.wCapacite = 0;
  c.lpTexteLong = 0;
  std::memset(&c.stInterne, 0, sizeof c.stInterne);
}

void vINS_RazCommande() {
  CmdGlobals& c = *g;
  c.szBrute[0] = 0;
  c.szAnalyse[0] = 0;
}

char* pszINS_CommandeBrute() { return g->szBrute; }
char* pszINS_CommandeAnalyse() { return g->szAnalyse; }

const char* pszINS_TexteLong() {
  return static_cast<const char*>(win::PtrFromFar(g->lpTexteLong));
}

std::int16_t nINS_ExecuteCommande(char* command) {
  std::size_t room = ResteBloc(command);
  if (!room || !std::memchr(command, 0, room)) return 0;
  return Execute(win::SelectorOf(command), command, command,
                 static_cast<std::uint16_t>(room < TAILLE_BLOC ? room : TAILLE_BLOC));
}

std::int16_t nINS_ExecuteEtTrace() {
  CmdGlobals& c = *g;
  vEVE_NouvelleExecution();
  std::int16_t code = nCMD_ExecuteCommande();
  if (code == 2) {
    code = bRUN_EmpileEtapePreparee(pstFEN_ContexteCourant()) ? nRUN_ExecutePile() : 0;
  }
  if (c.bTrace && c.bTraceAttente) {
    // The trace box's answer is not the command's result.
    nINS_TraceCommande("Compte Rendu", c.szTrace);
    c.bTraceAttente = 0;
  }
  return code;
}

std::int16_t nINS_AfficheTexteLong(const char* field, const char* text, std::uint16_t,
                                   std::uint16_t key, std::int16_t prefixed) {
  if (!bINS_SelectionneClient(key)) return 0;
  CmdGlobals& c = *g;
  vINS_RazCommande();
  for (std::int16_t& o : c.nOptions) o = 0;
  char name[COMMANDE_MAX + 1] = {};
  if (prefixed) {
    std::size_t n = static_cast<unsigned char>(field[0]);
    std::memcpy(name, field + 1, strnlen(field + 1, n));
  } else {
    Copie(name, sizeof name, field);
  }
  pszCHN_SupprimeBlancs(name);
  win::wsprintf(c.szBrute, sizeof c.szBrute, "POIN,%s", {name});
  if (c.bTrace) nINS_TraceCommande("COMMANDE", pszMSG_Texte(MSG_TEXTE_LONG));
  c.lpTexteLong = win::FarFromPtr(text);
  return nINS_ExecuteEtTrace();
}

// --- result writers ---

CMD_CompteRendu* pstINS_Resultat() { return LaCible().r; }

void vINS_RazResultat() { LaCible().r->cType = 0; }

void vINS_ResultatTouche(const char* key) {
  CMD_CompteRendu* r = LaCible().r;
  r->cType |= CMD_TOUCHE;
  std::memset(r->szTouche, 0, sizeof r->szTouche);
  for (std::size_t i = 0; i < sizeof r->szTouche && key[i]; ++i)
    r->szTouche[i] = key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
  Trace("Touche : %-3.3s", {key});
}

void vINS_ResultatChamp(const char* field, std::int16_t index) {
  CMD_CompteRendu* r = LaCible().r;
  r->cType |= CMD_CHAMP;
  std::memset(r->szChamp, 0, sizeof r->szChamp);
  std::memcpy(r->szChamp, field, strnlen(field, sizeof r->szChamp));
  r->nIndice = index;
  Trace("Champ  : %s\nIndice : %d", {field, index});
}

void vINS_ResultatTexteLargeur(const char* text, std::uint16_t width) {
  Cible t = LaCible();
  std::uint16_t n = static_cast<std::uint16_t>(strnlen(text, t.texteMax));
  if (width > t.texteMax) width = t.texteMax;
  std::memcpy(t.r->szTexte, text, n);
  if (width && g->bBlancs && n < width) {
    std::memset(t.r->szTexte + n, ' ', width - n);
    n = width;
  }
  t.r->cLongueur = static_cast<std::uint8_t>(n);
}

void vINS_ResultatTexte(const char* text, std::uint16_t width) {
  LaCible().r->cType |= CMD_TEXTE;
  vINS_ResultatTexteLargeur(text, width);
  Trace(kDonnee, {text});
}

void vINS_ResultatTexteLong(const char* text, std::uint16_t width) {
  Cible t = LaCible();
  t.r->cType |= CMD_TEXTE | 5;
  std::size_t len = std::strlen(text);
  if (len >= t.texteMax) {
    std::memcpy(t.r->szTexte, text, t.texteMax);
    t.r->cLongueur = static_cast<std::uint8_t>(t.texteMax);
  } else {
    vINS_ResultatTexteLargeur(text, width);
  }
  win::FARPTR whole = win::FarFromPtr(text);
  std::uint16_t words[3] = {win::OFFSETOF(whole), win::SELECTOROF(whole),
                            static_cast<std::uint16_t>(len > 0xFFFF ? 0xFFFF : len)};
  std::memcpy(t.r->szChamp, words, sizeof words);
  Trace(kDonnee, {text});
}

void vINS_ResultatType(std::int16_t kind, const char* text) {
  if (kind == 7) {
    LaCible().r->cType |= CMD_TEXTE;
    vINS_ResultatTexteLargeur(text, 0);
    Trace(kDonnee, {text});
    return;
  }
  Cible t = LaCible();
  std::uint8_t bits = kind == 4 ? 0x12 : kind == 5 ? 0x13 : kind == 6 ? 0x14 : 0x11;
  t.r->cType |= bits;
  // The text and its terminator stay inside the client's block.
  std::uint16_t n = static_cast<std::uint16_t>(strnlen(text, t.texteMax - 1u));
  std::memcpy(t.r->szTexte, text, n);
  t.r->szTexte[n] = 0;
  t.r->cLongueur = static_cast<std::uint8_t>(n);
  Trace(kDonnee, {text});
}

void vINS_ResultatEntier(std::int16_t value) {
  char text[8];
  win::wsprintf(text, sizeof text, "%d", {value});
  vINS_ResultatType(3, text);
}

void vINS_ResultatNombre(std::int16_t value) { vINS_ResultatEntier(value); }

void vINS_ResultatNumeroContenu(const char* number, const char* contents) {
  Cible t = LaCible();
  t.r->cType |= CMD_TEXTE | 8;
  std::uint16_t n = static_cast<std::uint16_t>(strnlen(number, t.texteMax - 1u));
  std::memcpy(t.r->szTexte, number, n);
  t.r->szTexte[n] = 0;
  t.r->cLongueur = static_cast<std::uint8_t>(n);
  std::size_t m = strnlen(contents, t.texteMax - 1u - n);
  std::memcpy(t.r->szTexte + n + 1, contents, m);
  Trace("Numero : %s\nContenu : %s", {number, contents});
}

// --- trace and filling ---

std::int16_t bINS_FixeTraceCommandes(std::int16_t value) { return g->bTrace = value; }
std::int16_t bINS_FixeCompletionBlancs(std::int16_t value) { return g->bBlancs = value; }
std::int16_t bINS_CompletionBlancs() { return g->bBlancs; }

std::int16_t nINS_TraceCommande(const char* caption, const char* text) {
  char box[TRACE_MAX + 32];
  win::wsprintf(box, sizeof box, "Option Test : %s", {text});
  std::int16_t answer = nUTI_BoiteMessage(box, caption, win::MB_OKCANCEL | win::MB_ICONINFORMATION);
  if (answer == win::IDCANCEL) g->bTrace = 0;
  bUTI_TraiteMessages();
  return answer;
}

}  // namespace kv

// --- exports ---

KV_EXPORT std::int16_t KVCALLC(char* command) {
  kv::EntreeHome entree;
  return command ? kv::nINS_ExecuteCommande(command) : 0;
}

KV_EXPORT std::int16_t KVCALLP(char* command) {
  kv::EntreeHome entree;
  // After a length byte that is not 0, the command is read up to its
  // terminator, and the result block written, as for KVCALLC.
  if (!command || kv::ResteBloc(command) < 2 || static_cast<unsigned char>(command[0]) == 0) return 0;
  return kv::nINS_ExecuteCommande(command + 1);
}

KV_EXPORT std::int16_t KVCALLVB(char* command) { return KVCALLC(command); }

KV_EXPORT std::int16_t AFFTEXTELONGC(const char* field, const char* text, std::uint16_t word,
                                     void* clientData) {
  kv::EntreeHome entree;
  return kv::nINS_AfficheTexteLong(field, text, word, win::SelectorOf(clientData), 0);
}

KV_EXPORT std::int16_t AFFTEXTELONGP(const char* field, const char* text, std::uint16_t word,
                                     void* clientData) {
  kv::EntreeHome entree;
  return kv::nINS_AfficheTexteLong(field, text, word, win::SelectorOf(clientData), 1);
}

KV_EXPORT std::int16_t WSIPPARTAGE(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                   std::uint16_t w4, std::uint16_t w5, std::uint16_t w6,
                                   std::uint16_t w7, std::uint16_t w8, std::uint16_t w9,
                                   std::uint16_t w10, std::uint16_t w11, std::uint16_t key,
                                   std::uint16_t) {
  kv::EntreeHome entree;
  // An unknown key must not look like a shared buffer (0).
  if (!kv::bINS_SelectionneClient(key)) return kv::PARTAGE_CLE_INCONNUE;
  const std::uint16_t words[11] = {w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11};
  return kv::nQF_PartageBuffer(words);
}

KV_EXPORT std::int16_t BEXE_GETKORVANNAME(std::uint16_t key, std::uint16_t hwnd, char* out,
                                          std::int16_t length) {
  kv::EntreeHome entree;
  if (!out || !kv::bINS_SelectionneClient(key)) return 0;
  return kv::NomDeHandle(hwnd, out, length);
}

KV_EXPORT std::int16_t BEXE_GETKORVANNAME2(std::uint16_t hwnd, char* out, std::int16_t length) {
  kv::EntreeHome entree;
  if (!out) return 0;
  for (int i = 0; i < kv::INS_NB_CLIENTS; ++i) {
    kv::INS_Instance s = kv::stINS_Slot(i);
    if (!s.wCle || !s.hInstance) continue;
    kv::vINS_ChangeDonnees(s.wSegment);
    if (kv::NomDeHandle(hwnd, out, length)) return 1;
  }
  return 0;
}

KV_EXPORT std::uint16_t HEXE_GETHANDLEFROMKORVANNAME(std::uint16_t key, const char* name) {
  kv::EntreeHome entree;
  if (!name || !kv::bINS_SelectionneClient(key)) return 0;
  char copy[kv::NOM_MAX + 1];
  kv::Copie(copy, sizeof copy, name);
  kv::FEN_Contexte* window = nullptr;
  if (kv::FEN_Objet* o = kv::pstFEN_ResoudNom(copy, &window)) return kv::hRUN_HandleObjet(o);
  for (char* c = copy; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  kv::FEN_Contexte* w = kv::pstFEN_ChercheFenetre(copy);
  return w ? kv::hFEN_HandleFenetre(w) : 0;
}

KV_EXPORT std::int16_t ERREURGENERALE(std::uint16_t interrupt) {
  kv::EntreeHome entree;
  constexpr std::uint16_t FAUTE_PROTECTION = 13;
  if (interrupt != FAUTE_PROTECTION) return 0;
  // The SQL handles closed are those of the client whose task faulted.
  win::HTASK task = win::GetCurrentTask();
  if (kv::bINS_SelectionneClient(kv::wINS_SegmentTache(task))) kv::vSQL_FinSurFaute();
  win::TaskEnd(task);
  return 0;
}
