// Controls linked to data items: conversions between an item's storage and
// a control's text, resolution through data access, the window passes and
// the rows of file tables.
#include "controls/chp_lien.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_desc.h"
#include "controls/tab_ligne.h"
#include "core/dynapi.h"
#include "core/mem.h"
#include "core/msg.h"
#include "data/qf.h"
#include "data/qf_glue.h"
#include "kv/segment.h"
#include "sb/decimal.h"
#include "sb/etat.h"
#include "sb/lib.h"
#include "sb/sb.h"
#include "vazovar/fen.h"
#include "win/memory.h"

namespace kv {
namespace {

struct LienGlobals {
  std::int16_t nMode;  // the link mode
};
win::PerClient<LienGlobals> g(KvSegment());

constexpr std::uint16_t TEXTE_MAX = 1024;  // a linked value's text
constexpr std::int32_t ELEMENTS_MAX = 32767;  // elements a bound list reads at most

// Statements of data access by index, the engine's status of an unknown
// key, and the message of a statement that failed.
enum : std::uint8_t { H_PREMIER = 15, H_SUIVANT = 19, H_SAUVE_POSITION = 95, H_RETOUR_POSITION = 96 };
constexpr std::int16_t ERR_CLE_INCONNUE = 12;
constexpr std::uint16_t MSG_INSTRUCTION = 1001;  // "%s"

// The bytes a value of a number type (or a dynamic string's handle)
// occupies; 0 for the texts, whose size is the item's.
std::uint16_t TailleNombre(std::uint8_t type) {
  if ((type < TYP_CAR || type > TYP_DECIMAL) && type != TYP_DYN) return 0;
  WR_Type t{};
  t.cType = type;
  return static_cast<std::uint16_t>(wWrTailleValeur(&t, true));
}

// The storage of a resolved link: `n` bytes at its address, null when it is
// not (or no longer) there.
std::uint8_t* Stockage(const CHP_Lien* l, std::uint32_t n) {
  return l->lpStockage ? static_cast<std::uint8_t*>(win::PtrFromFar(l->lpStockage, n ? n : 1)) : nullptr;
}

// The bytes a text item occupies: its element size.
std::uint16_t TailleTexte(const CHP_Lien* l) { return l->wTaille; }

std::int16_t Copie(char* out, std::uint16_t size, const char* text, std::size_t n) {
  if (!size) return 0;
  if (n > size - 1u) n = size - 1u;
  std::memcpy(out, text, n);
  out[n] = 0;
  return static_cast<std::int16_t>(n);
}

// A number read from a text as the conversions read it: blanks around it,
// an empty text is 0; false when it is not a number.
bool LitEntier(const char* text, long long* out) {
  while (*text == ' ') ++text;
  if (!*text) {
    *out = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || end == text) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  *out = v;
  return true;
}

bool LitReel(const char* text, double* out) {
  std::string t(text);
  for (char& c : t)
    if (c == ',') c = '.';
  const char* p = t.c_str();
  while (*p == ' ') ++p;
  if (!*p) {
    *out = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(p, &end);
  if (errno == ERANGE || end == p || !std::isfinite(v)) return false;
  while (*end == ' ') ++end;
  if (*end) return false;
  *out = v;
  return true;
}

template <class T>
std::int16_t Ecrit(std::uint8_t* at, T v) {
  std::memcpy(at, &v, sizeof v);
  return 1;
}

// A blank-padded text of `n` bytes.
void Remplit(std::uint8_t* at, std::uint16_t n, const char* text) {
  std::size_t k = std::min<std::size_t>(std::strlen(text), n);
  std::memcpy(at, text, k);
  std::memset(at + k, ' ', n - k);
}

// The control of `o`'s window that is its ring head.
FEN_Contexte* Fenetre(FEN_Objet* o) { return o ? o->pFenetre.get() : nullptr; }

bool EstTableau(const FEN_Objet* o) { return o->nType == O_TABLEAU || o->nType == O_FINTABLEAU; }

// Every control of the tab order from the head (the head excluded).
template <class F>
void ParcourtTab(FEN_Objet* head, F f) {
  int guard = 0;
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head && guard < 65536;
       o = o->pTabSuivant.get(), ++guard) {
    if (o->wFlags2 & OBJ2_PSEUDO) continue;
    f(o);
  }
}

// A value's text in a block of its own: field operations take their
// values by far pointer.
struct Tampon {
  char* p = static_cast<char*>(pMEM_Alloue(TEXTE_MAX));
  Tampon() = default;
  Tampon(const Tampon&) = delete;
  Tampon& operator=(const Tampon&) = delete;
  ~Tampon() {
    if (p) bMEM_Libere(p);
  }
};

// Check boxes: one element of their item a box, from the link's rank.
bool Cases(const FEN_Objet* o) {
  return o->nType == O_MULTISELECT && pCHP_Description<CHP_DescSelecteur>(o)->byType == CHP_INTERRUPTEURS;
}
// The boxes that have an element, and the link moved to box k's element.
std::int16_t NbCases(const FEN_Objet* o) {
  std::int16_t boxes = pCHP_Description<CHP_DescSelecteur>(o)->nOptions;
  std::int32_t left = std::int32_t{o->stLien.wNombre} - o->stLien.nRang;
  return static_cast<std::int16_t>(std::max<std::int32_t>(0, std::min<std::int32_t>(boxes, left)));
}
CHP_Lien LienCase(const FEN_Objet* o, std::int16_t k) {
  CHP_Lien l = o->stLien;
  l.lpStockage += static_cast<win::FARPTR>(l.wTaille) * static_cast<win::FARPTR>(k);
  return l;
}

// Whether the link is one: both its names given.
bool ALien(const CHP_Lien* l) { return l->szFichier[0] && l->szFichier[0] != '#' && l->szRubrique[0]; }

// The element a linked control is addressed by (from 1, as field
// operations take it): its rank's, or the current one of a list or combo.
std::int16_t Indice(const FEN_Objet* o) {
  if (o->nType == O_LISTE || o->nType == O_COMBO || o->nType == O_MULTISELECT) return -1;
  return static_cast<std::int16_t>(o->stLien.nRang + 1);
}

}  // namespace

void vCHP_FixeModeLiaison(std::int16_t mode) { g->nMode = mode; }
std::int16_t nCHP_ModeLiaison() { return g->nMode; }

std::int16_t nCHP_LiaisonVersTexte(char* out, std::uint16_t size, const CHP_Lien* l) {
  if (!size) return 0;
  out[0] = 0;
  std::uint8_t type = l->cType;
  char buf[80] = {};
  if (std::uint16_t n = TailleNombre(type)) {
    const std::uint8_t* at = Stockage(l, n);
    if (!at) return 0;
    WR_Valeur v{};
    std::memcpy(&v, at, n);
    switch (type) {
      case TYP_CAR: return Copie(out, size, reinterpret_cast<const char*>(at), at[0] ? 1 : 0);
      case TYP_OCTET: std::snprintf(buf, sizeof buf, "%u", v.b); break;
      case TYP_ENTIER: std::snprintf(buf, sizeof buf, "%d", v.n); break;
      case TYP_ENTIERNS: std::snprintf(buf, sizeof buf, "%u", v.w); break;
      case TYP_LONG: std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v.l)); break;
      case TYP_MOT4: std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(v.l))); break;
      case TYP_DYN: {
        const char* t = v.w ? pWrTexteChaine(v.w) : nullptr;
        return t ? Copie(out, size, t, std::strlen(t)) : 0;
      }
      default: vWrTexteNombre(&v, type, buf); break;
    }
    return Copie(out, size, buf, std::strlen(buf));
  }
  std::uint16_t n = TailleTexte(l);
  const auto* at = reinterpret_cast<const char*>(Stockage(l, n));
  if (!at || !n) return 0;
  switch (type) {
    case TYP_NUMTEXTE: case TYP_CHZ: return Copie(out, size, at, strnlen(at, n));
    case TYP_CHF: return Copie(out, size, at, n);
    case TYP_CHL: return Copie(out, size, at + 1, std::min<std::size_t>(static_cast<std::uint8_t>(at[0]), n - 1u));
    default: return 0;
  }
}

std::int16_t nCHP_TexteVersLiaison(const char* text, CHP_Lien* l) {
  std::uint8_t type = l->cType;
  if (type == TYP_DYN) {
    std::uint8_t* at = Stockage(l, 2);
    if (!at) return 0;
    std::uint16_t old = 0;
    std::memcpy(&old, at, 2);
    std::int16_t quiet = dyn::bDynSilencieux();
    dyn::vDynFixeSilencieux(1);
    if (old) vWrLibereChaine(old);
    std::size_t n = std::strlen(text);
    std::uint16_t h = n ? hWrNouvelleChaine(text, static_cast<std::uint16_t>(std::min<std::size_t>(n, 65000)), 0) : 0;
    dyn::vDynFixeSilencieux(quiet);
    return Ecrit(at, h);
  }
  if (std::uint16_t n = TailleNombre(type)) {
    std::uint8_t* at = Stockage(l, n);
    if (!at) return 0;
    long long i = 0;
    double r = 0;
    switch (type) {
      case TYP_CAR: return Ecrit(at, static_cast<std::uint8_t>(text[0]));
      case TYP_OCTET: return LitEntier(text, &i) && i >= 0 && i <= 255 ? Ecrit(at, static_cast<std::uint8_t>(i)) : 0;
      case TYP_ENTIER:
        return LitEntier(text, &i) && i >= -32768 && i <= 32767 ? Ecrit(at, static_cast<std::int16_t>(i)) : 0;
      case TYP_ENTIERNS:
        return LitEntier(text, &i) && i >= 0 && i <= 65535 ? Ecrit(at, static_cast<std::uint16_t>(i)) : 0;
      case TYP_LONG:
        return LitEntier(text, &i) && i >= INT32_MIN && i <= INT32_MAX ? Ecrit(at, static_cast<std::int32_t>(i)) : 0;
      case TYP_MOT4:
        return LitEntier(text, &i) && i >= 0 && i <= UINT32_MAX ? Ecrit(at, static_cast<std::uint32_t>(i)) : 0;
      case TYP_REEL4:
        return LitReel(text, &r) && std::fabs(r) <= 3.4028234e38 ? Ecrit(at, static_cast<float>(r)) : 0;
      case TYP_REEL6: {
        if (!LitReel(text, &r)) return 0;
        std::uint8_t place[8];
        std::memcpy(place, &r, 8);
        if (nWrReel8VersReel6(place)) return 0;  // beyond the 6-byte range
        std::memcpy(at, place, 6);
        return 1;
      }
      case TYP_REEL8: return LitReel(text, &r) ? Ecrit(at, r) : 0;
      case TYP_DECIMAL: {
        std::uint16_t d[5] = {};
        if (!bWrTexteVersDecimal(text, d)) return 0;
        std::memcpy(at, d, sizeof d);
        return 1;
      }
      default: return 0;
    }
  }
  std::uint16_t n = TailleTexte(l);
  std::uint8_t* at = Stockage(l, n);
  if (!at || !n) return 0;
  std::size_t len = std::strlen(text);
  switch (type) {
    case TYP_NUMTEXTE: case TYP_CHF: Remplit(at, n, text); return 1;
    case TYP_CHL: {
      std::size_t k = std::min<std::size_t>({len, n - 1u, 255});
      at[0] = static_cast<std::uint8_t>(k);
      std::memcpy(at + 1, text, k);
      return 1;
    }
    case TYP_CHZ: {
      std::size_t k = std::min<std::size_t>(len, n - 1u);
      std::memcpy(at, text, k);
      at[k] = 0;
      return 1;
    }
    default: return 0;
  }
}

namespace {

// A direct item's storage at the link's rank into the link; false (the
// link emptied) when the item is not there or the rank is beyond it.
bool Resout(CHP_Lien* l) {
  WR_RefVariable ref{};
  std::int16_t rank = l->nRang;
  if (l->nNiveaux != 0 || nQF_ResoutRubrique(l->szFichier, l->szRubrique, &ref) || rank < 0 ||
      rank >= ref.wNombre) {
    l->lpStockage = 0;
    return false;
  }
  // A numeric text's length is the high byte of its length word.
  std::uint16_t length = ref.bType == TYP_NUMTEXTE ? static_cast<std::uint16_t>(ref.wLongueur >> 8) : ref.wLongueur;
  std::uint16_t element = length ? length : TailleNombre(ref.bType);
  l->lpStockage = ref.pAdresse + static_cast<win::FARPTR>(element) * static_cast<win::FARPTR>(rank);
  l->cType = ref.bType;
  l->wTaille = element;
  l->wNombre = ref.wNombre;
  l->wMot = ref.wDecimales;
  return true;
}

// A statement of data access on a file (with a key): whether it ran.
bool Instruction(std::uint8_t index, const char* file, const char* key, bool report) {
  std::int16_t kind = nQF_AppelInterne(index, {ArgTexte(file), ArgTexte(key)});
  if (kind == 0 && H().Erreur <= 2) return true;
  if (report) nMSG_Erreur(MSG_INSTRUCTION, {pszQF_TexteErreur()[0] ? pszQF_TexteErreur() : file});
  return false;
}

// The key a bound list reads its file by: its item when that is a key,
// else the file's first key (the names the engine answered the failed
// selection with); empty when the file has none.
std::string CleDeLecture(const CHP_Lien* l) {
  if (Instruction(H_PREMIER, l->szFichier, l->szRubrique, false)) return l->szRubrique;
  if (H().Erreur != ERR_CLE_INCONNUE) return {};
  const char* first = H().Ind;
  std::size_t n = strnlen(first, 10);
  while (n && first[n - 1] == ' ') --n;
  return std::string(first, n);
}

}  // namespace

std::int16_t bCHP_ResoutLiaison(FEN_Objet* o) {
  CHP_Lien* l = &o->stLien;
  if (!ALien(l)) return 0;
  o->wFlags = static_cast<std::uint16_t>((o->wFlags | OBJ_LIEN_RESOLU) & ~OBJ_LIEN_ECHOUE);
  if (!Resout(l)) o->wFlags |= OBJ_LIEN_ECHOUE;
  return 1;
}

void vCHP_LienDeNom(FEN_Objet* o) {
  if (o->stLien.szFichier[0]) return;
  char name[sizeof o->stEntete.szLie];
  std::memcpy(name, o->stEntete.szLie, sizeof name);
  name[sizeof name - 1] = 0;
  char* dot = std::strchr(name, '.');
  if (dot) *dot = 0;
  std::snprintf(o->stLien.szFichier, sizeof o->stLien.szFichier, "%s", name);
  std::snprintf(o->stLien.szRubrique, sizeof o->stLien.szRubrique, "%s", dot ? dot + 1 : "");
}

std::int32_t nCHP_ValeursDuFichier(FEN_Objet* o, std::string* lines) {
  lines->clear();
  CHP_Lien l = o->stLien;
  if (!ALien(&l) || l.nNiveaux != 0) return -1;
  const char* file = l.szFichier;
  // A file with no current record has no position to keep.
  bool saved = Instruction(H_SAUVE_POSITION, file, "", false);
  std::string key = CleDeLecture(&l);
  bool ok = !key.empty() && Instruction(H_PREMIER, file, key.c_str(), true);
  char text[TEXTE_MAX];
  std::int32_t n = 0;
  for (; ok && !H().EnDehors && n < ELEMENTS_MAX && Resout(&l); ++n) {
    nCHP_LiaisonVersTexte(text, sizeof text, &l);
    if (nCHP_SansEspace()) vTAB_SansEspaceFin(text);
    for (char* p = text; *p; ++p)
      if (*p == '\n' || *p == '\r') *p = ' ';  // one element a line
    if (n) *lines += '\n';
    *lines += text;
    ok = Instruction(H_SUIVANT, file, key.c_str(), true);
  }
  if (saved && !Instruction(H_RETOUR_POSITION, file, "", true)) ok = false;
  return ok ? n : -1;
}

std::int16_t nCHP_AfficheLie(FEN_Objet* o, std::int16_t host) {
  CHP_Operation op{};
  if (o->wFlags & OBJ_LIEN_ECHOUE) {
    FEN_Objet* target = pstCHP_PrepareManip(CHP_CACHE, Indice(o), o, &op);
    nCHP_Manip(target, &op, host);
    return 1;
  }
  Tampon text;
  if (!text.p) return 1;
  auto montre = [&](const CHP_Lien* l, std::int16_t index) {
    nCHP_LiaisonVersTexte(text.p, TEXTE_MAX, l);
    if (nCHP_SansEspace()) vTAB_SansEspaceFin(text.p);
    FEN_Objet* target = pstCHP_PrepareManip(CHP_AFFECTE, index, o, &op);
    op.lpValeur = win::FarFromPtr(text.p);
    op.wOptions |= CHP_OPT_VALEUR;
    nCHP_Manip(target, &op, host);
  };
  if (!Cases(o)) {
    montre(&o->stLien, Indice(o));
    return 1;
  }
  for (std::int16_t k = 0, n = NbCases(o); k < n; ++k) {
    CHP_Lien l = LienCase(o, k);
    montre(&l, static_cast<std::int16_t>(k + 1));
  }
  return 1;
}

std::int16_t nCHP_StockeLie(FEN_Objet* o, std::int16_t) {
  CHP_Lien* l = &o->stLien;
  if (!ALien(l) || l->nNiveaux != 0) return 1;
  WR_RefVariable ref{};
  if (nQF_ResoutRubrique(l->szFichier, l->szRubrique, &ref)) return 3;
  if (l->nRang < 0 || l->nRang >= ref.wNombre) return 0;
  bCHP_ResoutLiaison(o);
  // The control's text as operation 3 reads it (a list's or combo's
  // selected element, a field's value).
  Tampon text;
  if (!text.p) return 0;
  auto lit = [&](std::int16_t index) {
    CHP_Operation op{};
    FEN_Objet* target = pstCHP_PrepareManip(CHP_TEXTE, index, o, &op);
    op.lpValeur = win::FarFromPtr(text.p);
    nCHP_Manip(target, &op, 0);
  };
  if (!Cases(o)) {
    lit(Indice(o));
    return nCHP_TexteVersLiaison(text.p, l);
  }
  // A box into a zero-terminated text is "O" or "N", unless the link mode
  // keeps texts as they are read.
  std::int16_t ok = 1;
  for (std::int16_t k = 0, n = NbCases(o); k < n; ++k) {
    lit(static_cast<std::int16_t>(k + 1));
    CHP_Lien box = LienCase(o, k);
    if (box.cType == TYP_CHZ && g->nMode != 2) std::strcpy(text.p, std::strcmp(text.p, "1") == 0 ? "O" : "N");
    if (!nCHP_TexteVersLiaison(text.p, &box)) ok = 0;
  }
  return ok;
}

std::int16_t nCHP_PasseLiaisons(FEN_Objet* head, std::int16_t host, std::int16_t display) {
  std::int16_t reached = 0;
  ParcourtTab(head, [&](FEN_Objet* o) {
    if (EstTableau(o) || o->bDansTableau) return;
    if (!bCHP_ResoutLiaison(o)) {
      o->stLien.lpStockage = 0;
      return;
    }
    if (o->stLien.nNiveaux > 0) {
      o->wFlags |= OBJ_PAR_LIEN;
      reached = 1;
      if (display) nCHP_AfficheLie(o, host);
    }
  });
  return reached;
}

std::int16_t nCHP_RafraichitLies(FEN_Objet* head, std::int16_t host) {
  FEN_Contexte* w = Fenetre(head);
  if (!w || !(w->dwFlags & FEN_RAFRAICHIR)) {
    if (!nCHP_PasseLiaisons(head, host, 1) && w) w->dwFlags |= FEN_RAFRAICHIR;
  }
  ParcourtTab(head, [&](FEN_Objet* o) {
    if (EstTableau(o) || o->bDansTableau) return;
    if ((o->wFlags & OBJ_LIEN_RESOLU) && !(o->wFlags & OBJ_PAR_LIEN) && ALien(&o->stLien)) {
      bCHP_ResoutLiaison(o);  // the record buffer may have moved since the pass
      nCHP_AfficheLie(o, host);
    }
  });
  return 3;
}

std::int16_t nCHP_SauveLies(FEN_Objet* head, std::int16_t host) {
  FEN_Contexte* w = Fenetre(head);
  if (!w || !(w->dwFlags & FEN_RAFRAICHIR)) {
    if (!nCHP_PasseLiaisons(head, host, 0) && w) w->dwFlags |= FEN_RAFRAICHIR;
  }
  ParcourtTab(head, [&](FEN_Objet* o) {
    if (!EstTableau(o) && !o->bDansTableau) nCHP_StockeLie(o, host);
  });
  return 3;
}

std::int16_t nTAB_TexteDepuisLiens(const TAB_Tableau* t, char* out, std::uint16_t size) {
  std::string row;
  char cell[TAB_CELLULE_MAX + 1];
  for (std::int16_t k = 0; k < t->nColonnes; ++k) {
    if (k) row += '\t';
    TAB_Colonne* c = pTAB_Colonne(t, k);
    FEN_Objet* o = c ? c->pObjet.get() : nullptr;
    if (!o || !bCHP_ResoutLiaison(o)) continue;
    if (o->wFlags & OBJ_LIEN_ECHOUE) {
      row += CHP_LIEN_ECHOUE;
      continue;
    }
    nCHP_LiaisonVersTexte(cell, sizeof cell, &o->stLien);
    for (char* p = cell; *p; ++p)
      if (*p == '\t') *p = ' ';  // a TAB inside a value would shift the cells
    row += cell;
  }
  if (nCHP_SansEspace()) vTAB_SansEspaceFin(row.data());
  return Copie(out, size, row.c_str(), std::strlen(row.c_str()));
}

std::int16_t nTAB_LiensDepuisTexte(const TAB_Tableau* t, const char* row) {
  char cell[TAB_CELLULE_MAX + 1];
  std::int16_t ok = 1;
  for (std::int16_t k = 0; k < t->nColonnes; ++k) {
    TAB_Colonne* c = pTAB_Colonne(t, k);
    FEN_Objet* o = c ? c->pObjet.get() : nullptr;
    if (!o || !ALien(&o->stLien) || o->stLien.nNiveaux != 0) continue;
    bCHP_ResoutLiaison(o);
    if (o->wFlags & OBJ_LIEN_ECHOUE) {
      nMSG_Erreur(3876, {o->stLien.szRubrique, o->stEntete.szNom});
      return 0;
    }
    o->wFlags |= OBJ_PAR_LIEN;
    pszTAB_TexteCellule(cell, row, k);
    if (!nCHP_TexteVersLiaison(cell, &o->stLien)) ok = 0;
  }
  return ok;
}

}  // namespace kv
