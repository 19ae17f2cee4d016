// The host command language: keyword tables, options, the dispatcher and
// the argument readers.
#include "vazovar/cmd.h"

#include <cstdlib>
#include <cstring>

#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/dbg_variables.h"
#include "vazovar/fen_proc.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_ERREUR = 1001;   // "1%s"
constexpr std::uint16_t MSG_SYNTAXE = 1057;
constexpr std::uint16_t MSG_CHAMP_INCONNU = 2085;
constexpr std::uint16_t MSG_VERBES = 2112, MSG_SOUS_VERBES = 2116;
constexpr std::int16_t LARGEUR_VERBE = 4, LARGEUR_SOUS_VERBE = 3;
constexpr std::int16_t SOUS_VERBES_MAX = 15;
constexpr std::size_t COMMANDE_MAX = 255;
constexpr int NB_INDICES_NOM = 8;

// The two letters of each option, in the order of the option flags.
const char kOptions[OPT_NB][3] = {"CR", "NO", "CO", "CY", "CH", "BA", "RE", "PA"};

struct CmdGlobals {
  char szVerbes[CMD_NB_VERBES][LARGEUR_VERBE + 1];                        // verb keywords
  char szSousVerbes[CMD_NB_TABLES][SOUS_VERBES_MAX][LARGEUR_SOUS_VERBE + 1];  // sub-keywords
};
win::PerClient<CmdGlobals> g(KvSegment());

const char* Analyse() { return pszINS_CommandeAnalyse(); }
const char* Brute() { return pszINS_CommandeBrute(); }

bool Lettre(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Chiffre(char c) { return c >= '0' && c <= '9'; }

void RazOptions() {
  for (int i = 0; i < OPT_NB; ++i) *pnCMD_Option(static_cast<CMD_Option>(i)) = 0;
}

// Copies [from, to) of the parse or the raw copy into `out` (256 bytes).
void Extrait(std::int16_t from, std::int16_t to, std::int16_t upper, char* out) {
  const char* src = upper ? Analyse() : Brute();
  std::size_t n = to > from ? static_cast<std::size_t>(to - from) : 0;
  if (n > CMD_ARGUMENT - 1) n = CMD_ARGUMENT - 1;
  std::memcpy(out, src + from, n);
  out[n] = 0;
}

// Runs a table row's handler: the result kind cleared, NO cleared, on to
// the row word's separator.
std::int16_t Lance(CMD_Traitement handler, CMD_Curseur* c) {
  vINS_RazResultat();
  *pnCMD_Option(OPT_NO) = 0;
  c->cSep = cCMD_Separateur(&c->nPos);
  return handler ? handler(c) : nCMD_ErreurSyntaxe();
}

}  // namespace

// --- tables ---

void vCMD_ChargeTable(char* rows, std::uint16_t id, std::int16_t count, std::int16_t width, std::int16_t stride) {
  std::memset(rows, 0, static_cast<std::size_t>(count) * static_cast<std::size_t>(stride));
  const char* text = pszMSG_TexteBrut(id);
  if (*text) ++text;  // the severity digit
  std::size_t have = std::strlen(text);
  for (std::int16_t r = 0; r < count; ++r) {
    std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    if (at >= have) break;
    std::size_t n = have - at < static_cast<std::size_t>(width) ? have - at : static_cast<std::size_t>(width);
    std::memcpy(rows + static_cast<std::ptrdiff_t>(r) * stride, text + at, n);
  }
}

void vCMD_InitMotsCles() {
  vCMD_InitVerbes();
  CmdGlobals& c = *g;
  vCMD_ChargeTable(&c.szVerbes[0][0], MSG_VERBES, CMD_NB_VERBES, LARGEUR_VERBE, LARGEUR_VERBE + 1);
  for (int t = 0; t < CMD_NB_TABLES; ++t)
    vCMD_ChargeTable(&c.szSousVerbes[t][0][0], static_cast<std::uint16_t>(MSG_SOUS_VERBES + t),
                     nCMD_NbLignes(static_cast<CMD_Table>(t)), LARGEUR_SOUS_VERBE, LARGEUR_SOUS_VERBE + 1);
}

void vCMD_RazArguments() { RazOptions(); }

const char* pszCMD_Verbe(int row) { return row >= 0 && row < CMD_NB_VERBES ? g->szVerbes[row] : ""; }
const char* pszCMD_SousVerbe(CMD_Table table, int row) {
  return row >= 0 && row < nCMD_NbLignes(table) ? g->szSousVerbes[table][row] : "";
}

// --- dispatch ---

std::int16_t nCMD_ErreurSyntaxe() {
  return nMSG_AfficheErreurCommande(MSG_ERREUR, pszMSG_Texte(MSG_SYNTAXE, {Brute()}), MSG_SYNTAXE);
}

std::int16_t nCMD_ExecuteCommande() {
  char* parse = pszINS_CommandeAnalyse();
  const char* raw = Brute();
  std::size_t n = strnlen(raw, COMMANDE_MAX);
  for (std::size_t i = 0; i < n; ++i)
    parse[i] = raw[i] >= 'a' && raw[i] <= 'z' ? static_cast<char>(raw[i] - 'a' + 'A') : raw[i];
  parse[n] = 0;
  CMD_Curseur c{0, 0};
  while (parse[c.nPos] == ' ') ++c.nPos;
  // All four characters: a shorter word matches no row.
  if (strnlen(parse + c.nPos, LARGEUR_VERBE) == static_cast<std::size_t>(LARGEUR_VERBE)) {
    for (int row = 0; row < CMD_NB_VERBES; ++row) {
      if (std::memcmp(parse + c.nPos, g->szVerbes[row], LARGEUR_VERBE) != 0) continue;
      c.nPos = static_cast<std::int16_t>(c.nPos + LARGEUR_VERBE);
      return Lance(pfnCMD_Verbe(row), &c);
    }
  }
  return nCMD_ErreurSyntaxe();
}

std::int16_t nCMD_SousCommande(CMD_Table table, CMD_Curseur* c) {
  if (c->cSep != ',') return nCMD_ErreurSyntaxe();
  const char* at = Analyse() + c->nPos;
  if (strnlen(at, LARGEUR_SOUS_VERBE) == static_cast<std::size_t>(LARGEUR_SOUS_VERBE)) {
    for (int row = 0; row < nCMD_NbLignes(table); ++row) {
      if (std::memcmp(at, g->szSousVerbes[table][row], LARGEUR_SOUS_VERBE) != 0) continue;
      c->nPos = static_cast<std::int16_t>(c->nPos + LARGEUR_SOUS_VERBE);
      return Lance(pfnCMD_SousVerbe(table, row), c);
    }
  }
  return nCMD_ErreurSyntaxe();
}

// --- separators and options ---

std::int16_t nCMD_LitOption(std::int16_t* pos) {
  const char* s = Analyse();
  std::int16_t p = *pos;
  std::int16_t found = 0;
  for (int i = 0; i < OPT_NB && s[p + 1]; ++i) {
    if (s[p + 1] != kOptions[i][0] || s[p + 2] != kOptions[i][1]) continue;
    *pnCMD_Option(static_cast<CMD_Option>(i)) = 1;
    // Onto the last of the letters after the '/': /CR and /CRxyz are one.
    std::int16_t q = static_cast<std::int16_t>(p + 1);
    while (Lettre(s[q + 1])) ++q;
    *pos = q;
    found = 1;
    break;
  }
  if (*pnCMD_Option(OPT_RE)) {
    vINS_FixeModeTest(1);
    bDBG_FixeModeDebug(1);
    vFEN_InitMessageTest();
  }
  return found;
}

char cCMD_Separateur(std::int16_t* pos) {
  const char* s = Analyse();
  std::int16_t p = *pos;
  for (;;) {
    while (s[p] && s[p] != ',' && s[p] != '=') {
      if (s[p] == '/') {
        RazOptions();
        nCMD_LitOption(&p);
      }
      ++p;
    }
    char sep = s[p];
    if (sep) {
      ++p;
      if (sep == ',' && s[p] == '=') {
        ++p;
        sep = '=';
      }
    }
    if (sep != '=')
      while (s[p] == ' ') ++p;
    if (s[p] == '/' && nCMD_LitOption(&p)) continue;  // the rest up to the next separator is skipped
    *pos = p;
    return sep;
  }
}

// --- readers ---

std::int16_t bCMD_LitMot(CMD_Curseur* c, char expected, std::int16_t optional, std::int16_t upper,
                         std::int16_t slash, char* out) {
  out[0] = 0;
  if (c->cSep != expected) {
    if (optional) return 1;
    nCMD_ErreurSyntaxe();
    return 0;
  }
  const char* s = Analyse();
  bool afterEquals = c->cSep == '=';
  std::int16_t p = c->nPos;
  while (s[p] && s[p] != ',' && s[p] != '=') {
    if (!afterEquals && !slash && s[p] == ' ') break;
    if (!afterEquals && slash && s[p] == '/' && s[p + 1] != 'E') break;
    ++p;
  }
  Extrait(c->nPos, p, upper, out);
  c->nPos = p;
  c->cSep = cCMD_Separateur(&c->nPos);
  return 1;
}

std::int16_t bCMD_LitReste(CMD_Curseur* c, char expected, std::int16_t upper, char* out) {
  out[0] = 0;
  if (c->cSep != expected) {
    nCMD_ErreurSyntaxe();
    return 0;
  }
  std::int16_t end = static_cast<std::int16_t>(std::strlen(Analyse()));
  Extrait(c->nPos, end, upper, out);
  c->nPos = end;
  c->cSep = 0;
  return 1;
}

std::int16_t nCMD_LitNombre(CMD_Curseur* c, char expected, std::int16_t optional, std::int16_t* out) {
  const char* s = Brute();
  std::int16_t p = c->nPos;
  std::int16_t value = 0, digits = 0;
  if (c->cSep == expected) {
    for (; digits < 4 && Chiffre(s[p]); ++digits, ++p) value = static_cast<std::int16_t>(value * 10 + (s[p] - '0'));
  }
  if (!digits) {
    if (optional) return 1;
    nCMD_ErreurSyntaxe();
    return 2;
  }
  *out = value;
  c->nPos = p;
  c->cSep = cCMD_Separateur(&c->nPos);
  return 0;
}

std::int16_t bCMD_LitChoix(CMD_Curseur* c, const char* allowed, char expected, std::int16_t optional, char* out) {
  *out = 0;
  char ch = Analyse()[c->nPos];
  if (c->cSep == expected && ch && std::strchr(allowed, ch)) {
    *out = ch;
    ++c->nPos;
    c->cSep = cCMD_Separateur(&c->nPos);
    return 1;
  }
  if (optional) return 1;
  nCMD_ErreurSyntaxe();
  return 0;
}

std::int16_t bCMD_FinCommande(char separator) {
  if (!separator) return 1;
  nCMD_ErreurSyntaxe();
  return 0;
}

std::int16_t nCMD_LitIndice(const char* text) { return static_cast<std::int16_t>(std::atoi(text) - 1); }

FEN_Contexte* pstCMD_FenetreCible(CMD_Curseur* c) {
  if (c->cSep == ',') {
    const char* s = Analyse();
    std::int16_t p = c->nPos;
    while (s[p] == ' ') ++p;
    if (s[p] == '/' && s[p + 1] == 'F' && s[p + 2] == ':') {
      CMD_Curseur t{static_cast<std::int16_t>(p + 3), ','};
      char name[CMD_ARGUMENT];
      if (!bCMD_LitMot(&t, ',', 0, 1, 1, name)) return nullptr;
      if (char* point = std::strchr(name, '.')) *point = 0;
      *c = t;
      return pstFEN_ChercheFenetre(name);
    }
  }
  return pstFEN_ContexteCourantValide();
}

FEN_Objet* pstCMD_LitChamp(CMD_Curseur* c, std::uint16_t flags, CHP_Operation* op, std::int16_t* absent) {
  if (absent) *absent = 0;
  FEN_Contexte* w = pstCMD_FenetreCible(c);
  if (!w) return nullptr;
  op->wOptions = 0;
  char name[CMD_ARGUMENT];
  if (flags & CMD_NOM_BLANCS) {
    if (c->cSep != ',' && !(flags & CMD_NOM_OPTIONNEL)) {
      nCMD_ErreurSyntaxe();
      return nullptr;
    }
    const char* s = Analyse();
    std::int16_t p = c->nPos;
    while (s[p] && s[p] != ',' && s[p] != '=') ++p;
    Extrait(c->nPos, p, 1, name);
    c->nPos = p;
    c->cSep = cCMD_Separateur(&c->nPos);
  } else if (!bCMD_LitMot(c, ',', flags & CMD_NOM_OPTIONNEL, 1, 0, name)) {
    return nullptr;
  }
  char windowPart[FEN_NOM], control[FEN_NOM_OBJET];
  std::int16_t inName[NB_INDICES_NOM];
  bool split = bFEN_DecoupeNom(name, windowPart, control, inName, NB_INDICES_NOM) != 0;
  if (split && windowPart[0] && !(w = pstFEN_ChercheFenetre(windowPart))) return nullptr;
  std::int16_t index = -1;
  if ((flags & CMD_INDICE) && nCMD_LitNombre(c, ',', flags & CMD_INDICE_OPTIONNEL, &index) == 2) return nullptr;
  char* value = pszINS_Tampon();
  if (value && !(flags & CMD_GARDE_TAMPON)) value[0] = 0;
  if (flags & CMD_VALEUR) {
    if (c->cSep == ',') c->cSep = '=';
    char rest[CMD_ARGUMENT];
    if (!bCMD_LitReste(c, '=', 0, rest)) return nullptr;
    if (value) std::memcpy(value, rest, std::strlen(rest) + 1);
  }
  if ((flags & CMD_RIEN_APRES) && !(flags & CMD_MUET) && !bCMD_FinCommande(c->cSep)) return nullptr;
  // The element: the name's index and the argument, each counted from 1.
  std::int16_t element = -1;
  if (inName[0] >= 0 || index >= 0) {
    element = 0;
    if (inName[0] >= 0) element = static_cast<std::int16_t>(element + inName[0] - 1);
    if (index >= 0) element = static_cast<std::int16_t>(element + index - 1);
  }
  std::int16_t count = 0;
  FEN_Objet* o = split ? pstFEN_ChercheObjet(w, control, &count) : nullptr;
  if (!o) {
    if (absent) *absent = 1;
    if (!(flags & CMD_MUET)) nMSG_Signale(1, MSG_CHAMP_INCONNU, {name});
    return nullptr;
  }
  if (o->nType == O_SAISIE && !o->bDansTableau && !(flags & CMD_AFFECTE) && element >= count) {
    // Repeated input fields: an element beyond the copies is none.
    vINS_ResultatNombre(-1);
    vINS_ResultatChamp(name, -1);
    return nullptr;
  }
  FEN_Objet* target =
      pstCHP_PrepareManip((flags & CMD_AFFECTE) ? CHP_AFFECTE : CHP_LIT, element >= 0 ? element + 1 : -1, o, op);
  if (target) {
    op->wOptions = static_cast<std::uint16_t>(op->wOptions | nCHP_ModeManip());
    op->lpValeur = value ? win::FarFromPtr(value) : 0;
  }
  return target;
}

std::int16_t bCMD_LitVariable(const char* text, CMD_Variable* out) {
  *out = CMD_Variable{{}, {0xFFFF, 0xFFFF, 0xFFFF}, nullptr};
  std::size_t n = std::strcspn(text, ",=");
  std::size_t trimmed = n;
  while (trimmed && text[trimmed - 1] == ' ') --trimmed;
  if (trimmed > sizeof out->szNom - 1) return 0;
  for (std::size_t i = 0; i < trimmed; ++i)
    out->szNom[i] = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
  const char* p = text + n;
  for (int i = 0; i < 3 && *p == ','; ++i) {
    ++p;
    out->wIndices[i] = static_cast<std::uint16_t>(std::atoi(p));
    p += std::strcspn(p, ",=");
  }
  if (*p == '=') out->pszValeur = p + 1;
  return 1;
}

}  // namespace kv
