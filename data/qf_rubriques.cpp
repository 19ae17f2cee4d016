// Names of data: the h. state variables, items of files, file passwords and
// keys, resolved to storage; the exchange between a file's description and
// the h. variables; text and character-set conversion of records; key
// images and the key buffer.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "data/qf_glue.h"
#include "data/xb.h"
#include "sb/sb.h"
#include "win/codepage.h"
#include "win/memory.h"

namespace kv {
namespace {

struct VarH {
  const char* fr;
  const char* en;
  std::uint8_t type;
  std::size_t offset;
  std::uint16_t size;
};

#define QF_V(fr, en, type, field) \
  {fr, en, type, offsetof(QF_VariablesH, field), static_cast<std::uint16_t>(sizeof(QF_VariablesH::field))}
const VarH kVariables[] = {
    QF_V("NbSup", "NbDel", TYP_LONG, NbSup),
    QF_V("NbEnr", "NbRec", TYP_LONG, NbEnr),
    QF_V("NumEnr", "NumRec", TYP_LONG, NumEnr),
    QF_V("AFaire", "ToDo", TYP_CAR, AFaire),
    QF_V("Action", "Action", TYP_CAR, Action),
    QF_V("ModeBlocage", "LockMode", TYP_CAR, ModeBlocage),
    QF_V("Desc", "Desc", TYP_CHZ, Desc),
    QF_V("Cre", "Cre", TYP_CHZ, Cre),
    QF_V("Rep", "Dir", TYP_CHZ, Rep),
    QF_V("Ind", "Ind", TYP_CHZ, Ind),
    QF_V("Ext", "Ext", TYP_CHZ, Ext),
    QF_V("Trouve", "Found", TYP_ENTIER, Trouve),
    QF_V("EnDehors", "Out", TYP_ENTIER, EnDehors),
    QF_V("Typ", "Typ", TYP_ENTIER, Typ),
    QF_V("Lenr", "Lenr", TYP_ENTIER, Lenr),
    QF_V("Gen", "Gen", TYP_ENTIER, Gen),
    QF_V("Erreur", "Error", TYP_ENTIER, Erreur),
    QF_V("ErrIgnore", "ErrIgnore", TYP_ENTIER, ErrIgnore),
    QF_V("ErrPasse", "ErrPass", TYP_ENTIER, ErrPasse),
    QF_V("Doublon", "Doublet", TYP_ENTIER, Doublon),
    QF_V("Actif", "Active", TYP_ENTIER, Actif),
    QF_V("Sup", "Del", TYP_ENTIER, Sup),
    QF_V("Bloque", "Locked", TYP_ENTIER, Bloque),
    QF_V("Niveau", "Level", TYP_ENTIER, Niveau),
    QF_V("NbEssais", "NbRetry", TYP_ENTIER, NbEssais),
    QF_V("NbEssaisMessage", "NbRetryMessage", TYP_ENTIER, NbEssaisMessage),
    QF_V("Echange", "Exchange", TYP_ENTIER, Echange),
    QF_V("Memo", "Memo", TYP_ENTIER, Memo),
    QF_V("Jnl", "Log", TYP_ENTIER, Jnl),
    QF_V("Integrite", "Integrity", TYP_ENTIER, Integrite),
    QF_V("Commentaire", "Comment", TYP_CHZ, Commentaire),
    QF_V("NomFichier", "FileName", TYP_CHZ, NomFichier),
};
#undef QF_V

std::uint8_t Plie(std::uint8_t c) {
  c = win::AnsiUpperChar(c);
  switch (c) {
    case 0xC0: case 0xC2: case 0xC4: return 'A';
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: return 'E';
    case 0xCE: case 0xCF: return 'I';
    case 0xD4: case 0xD6: return 'O';
    case 0xD9: case 0xDB: case 0xDC: return 'U';
    default: return c;
  }
}

std::size_t Longueur(const char* s) {
  std::size_t n = 0;
  while (s && s[n] && s[n] != ' ') ++n;
  return n;
}

WR_RefVariable Ref(void* at, std::uint8_t type, std::uint16_t length, std::uint16_t count) {
  return {win::FarFromPtr(at), type, length, count, 0};
}

const VarH* VariableH(const char* name) {
  for (const VarH& v : kVariables)
    if (bQF_MemeNom(v.fr, name, 20) || bQF_MemeNom(v.en, name, 20)) return &v;
  return nullptr;
}

constexpr std::int16_t NB_NOMS_H = 2 * std::int16_t(std::size(kVariables));

std::uint8_t* Champ(QF_Fichier* f, const QF_Rubrique& r) {
  return static_cast<std::uint8_t*>(f->pEnreg) + (r.wPosition ? r.wPosition - 1 : 0);
}

std::int16_t ResoutDans(QF_Fichier* f, const char* item, WR_RefVariable* out, bool byPrefix) {
  for (int i = 0; i < f->wNbRubriques; ++i) {
    QF_Rubrique& r = f->pRubriques[i];
    if (r.wCle == 3 || r.wCle == 4 || !bQF_MemeNom(r.szNom, item, 10)) continue;
    if (r.bTypeValeur == TYP_DYN) *out = Ref(&r.hChaine, TYP_DYN, 2, 1);
    else *out = Ref(Champ(f, r), r.bTypeValeur, r.wTaille, r.wNbElements);
    return 0;
  }
  if (!byPrefix) return 5;
  for (int k = 0; k < qf::ANA_MAX_CLES; ++k) {
    if (!bQF_MemeNom(f->aszCles[k], item, 10)) continue;
    int length = 0;
    int at = nQF_PlaceCle(f, k, &length);
    if (at < 0 || !f->pTamponCles) return 5;
    *out = Ref(f->pTamponCles + at, TYP_CHF, static_cast<std::uint16_t>(length), 1);
    return 0;
  }
  return 5;
}

int Langue() { return Ctx() ? Ctx()->wLangue : 0; }
bool Fixe(int l) { return l == 1 || l == 4 || l == 5 || l == 12 || l == 13; }
bool Octet(int l) { return l == 6 || l == 7; }

// Blanks from the first zero within the length on.
void Complete(char* t, std::size_t n) {
  std::size_t z = strnlen(t, n);
  std::memset(t + z, ' ', n - z);
}

void SansBlancsFin(char* t, std::size_t n) {
  std::size_t z = strnlen(t, n);
  while (z && t[z - 1] == ' ') --z;
  if (z < n) t[z] = 0;
}

}  // namespace

std::int16_t nQF_IndiceVariableH(const char* text) {
  if (!text || (text[0] != 'h' && text[0] != 'H') || text[1] != '.') return 0;
  for (std::int16_t k = 0; k < NB_NOMS_H / 2; ++k) {
    if (bQF_MemeNom(kVariables[k].fr, text + 2, 20)) return static_cast<std::int16_t>(2 * k + 1);
    if (bQF_MemeNom(kVariables[k].en, text + 2, 20)) return static_cast<std::int16_t>(2 * k + 2);
  }
  return 0;
}

const char* pszQF_NomVariableH(std::int16_t i) {
  static const std::vector<std::string> noms = [] {
    std::vector<std::string> v;
    for (const VarH& h : kVariables) v.insert(v.end(), {std::string("h.") + h.fr, std::string("h.") + h.en});
    return v;
  }();
  return i >= 1 && i <= NB_NOMS_H ? noms[std::size_t(i - 1)].c_str() : nullptr;
}

std::size_t nQF_Plie(const char* name, char* out, std::size_t max) {
  std::size_t n = 0;
  for (; name && n < max && name[n] && name[n] != ' '; ++n) out[n] = static_cast<char>(Plie(static_cast<std::uint8_t>(name[n])));
  out[n] = 0;
  return n;
}

bool bQF_MemeNom(const char* a, const char* b, std::size_t max) {
  std::size_t i = 0;
  for (; i < max; ++i) {
    std::uint8_t x = a ? static_cast<std::uint8_t>(a[i]) : 0, y = b ? static_cast<std::uint8_t>(b[i]) : 0;
    if (x == ' ') x = 0;
    if (y == ' ') y = 0;
    if (Plie(x) != Plie(y)) return false;
    if (!x) return true;
  }
  return true;
}

bool bQF_EstTexte(std::uint16_t t) { return t == 2 || t == 10 || t == 11 || t == 14; }

void vQF_InitVariablesH() {
  QF_VariablesH& h = H();
  h.Erreur = h.ErrIgnore = h.ErrPasse = h.Bloque = h.Doublon = h.Integrite = 0;
  h.Niveau = 1;
  h.NbEssais = 20;
  h.NbEssaisMessage = 5;
  h.ModeBlocage = 'A';
}

std::int16_t nQF_ResoutRubrique(const char* file, const char* item, WR_RefVariable* out) {
  std::size_t nf = Longueur(file), ni = Longueur(item);
  if (!nf || nf > 8 || !ni) return 1;
  if (nf == 1 && (file[0] == 'H' || file[0] == 'h')) {
    if (const VarH* v = VariableH(item)) {
      if (!Ctx()) return 3;
      auto* base = reinterpret_cast<std::uint8_t*>(&H());
      *out = Ref(base + v->offset, v->type, v->type == TYP_CHZ ? v->size : 0, 1);
      return 0;
    }
  }
  if (ni > 10 || !Ctx()) return 1;
  // An open xBase file by its prefix or its logical name: one of its fields.
  if (bXB_ChercheFichier(file, nf == 2 ? 1 : 2)) {
    if (!bXB_ChercheChamp(item)) return 5;
    *out = stXB_RefChamp(pstXB_Courant(), XbCtx()->pChampCourant);
    return 0;
  }
  if (nf == 2) {
    QF_Fichier* f = pQF_ChercheFichier(file, 1);
    if (!f && bQF_DecritFichier(file, 1)) f = Ctx()->pCourant;
    if (!f) return 5;
    return ResoutDans(f, item, out, true);
  }
  if (nf == 3 && (file[0] == 'H' || file[0] == 'h') && bQF_MemeNom(item, "PASSE", 10)) {
    char prefixe[3] = {file[1], file[2], 0};
    QF_Fichier* f = pQF_ChercheFichier(prefixe, 1);
    if (!f && bQF_DecritFichier(prefixe, 1)) f = Ctx()->pCourant;
    if (f) {
      *out = Ref(f->szMotDePasse, TYP_CHZ, 21, 1);
      return 0;
    }
  }
  if (!bQF_Fichier(file)) return 5;
  return ResoutDans(Ctx()->pCourant, item, out, false);
}

namespace {

std::int16_t Rubrique(WR_RefVariable* out) {
  QF_Glue& g = G();
  QF_Fichier* f = g.pEnum;
  if (!f || g.nEnum >= f->wNbRubriques) return 5;
  QF_Rubrique& r = f->pRubriques[g.nEnum++];
  if (r.wCle == 3 || r.wCle == 4) {
    g.nEnum = f->wNbRubriques;
    return 5;
  }
  if (r.bTypeValeur == TYP_DYN) *out = Ref(&r.hChaine, TYP_DYN, 2, 1);
  else *out = Ref(Champ(f, r), r.bTypeValeur, r.wTaille, r.wNbElements);
  return 0;
}

std::int16_t ChampSuivant(WR_RefVariable* out) {
  XB_Contexte* x = XbCtx();
  XB_Champ* c = x->pEnumChamp;
  if (!c) return 5;
  x->pEnumChamp = c->pSuivant;
  *out = stXB_RefChamp(x->pEnum, c);
  return 0;
}

bool Lie() { return Ctx() && (G().bLie || bXB_PiloteCharge()); }

}  // namespace

std::int16_t nQF_PremiereRubrique(const char* file, WR_RefVariable* out) {
  QF_Glue& g = G();
  g.pEnum = nullptr;
  if (XbCtx()) XbCtx()->pEnum = nullptr;
  if (!Lie()) return 3;
  if (bXB_ChercheFichier(file, 2)) {
    XB_Contexte* x = XbCtx();
    x->pEnum = x->pCourant;
    x->pEnumChamp = x->pEnum->pChamps;
    return ChampSuivant(out);
  }
  if (!g.bLie) return 4;
  if (!bQF_Fichier(file)) return 4;
  g.pEnum = Ctx()->pCourant;
  g.nEnum = 0;
  return Rubrique(out);
}

std::int16_t nQF_RubriqueSuivante(WR_RefVariable* out) {
  if (!Lie()) return 3;
  if (XbCtx() && XbCtx()->pEnum) return ChampSuivant(out);
  return Rubrique(out);
}

int nQF_PlaceCle(const QF_Fichier* f, int k, int* length) {
  if (!f->szCreation[0]) return -1;
  const char* p = f->szCreation + 1;
  int at = 1;
  for (int i = 0;; ++i) {
    if (*p == '-') ++p;
    int n = 0;
    bool digit = false;
    while (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0'), digit = true;
    if (!digit) return -1;
    if (i == k) {
      *length = n;
      return at;
    }
    at += n + 1;
    if (*p != ',') return -1;
    ++p;
  }
}

std::uint16_t wQF_TailleImage(const QF_Rubrique* r) {
  return bQF_EstTexte(r->wTypeAnalyse) ? r->wLongueurTexte : r->wTaille;
}

void vQF_ImageCle(const QF_Rubrique* r, const std::uint8_t* src, std::uint8_t* dst) {
  const QF_Moteur& m = G().m;
  switch (r->wTypeAnalyse) {
    case 3: m.WSIPCONVE(dst, src); return;
    case 4: m.WSIPCONVV(dst, src); return;
    case 5: case 8: m.WSIPCONVG(dst, src); return;
    case 6: m.WSIPCONVR(dst, src); return;
    case 7: m.WSIPCONVD(dst, src); return;
    case 9: case 12: m.WSIPCONVU(dst, src); return;
    case 13: m.WSIPCONVP(dst, src); return;
    case 15: m.WSIPCONVM(dst, src); return;
    default: break;
  }
  if (!bQF_EstTexte(r->wTypeAnalyse)) return;
  std::size_t n = r->wLongueurTexte;
  int l = Langue();
  if (Fixe(l)) {
    std::memcpy(dst, src, n);
  } else if (Octet(l)) {
    std::size_t k = std::min<std::size_t>(src[0], n);
    std::memcpy(dst, src + 1, k);
    std::memset(dst + k, ' ', n - k);
  } else {
    std::size_t k = strnlen(reinterpret_cast<const char*>(src), n);
    std::memcpy(dst, src, k);
    std::memset(dst + k, ' ', n - k);
  }
}

void vQF_ConstruitCles(QF_Fichier* f) {
  if (!f->pTamponCles || !f->ppCles || f->wLongueurCles < 2) return;
  std::uint8_t* b = f->pTamponCles;
  std::size_t at = 0, max = f->wLongueurCles;
  b[at++] = '\\';
  int keys = f->szCreation[0] >= '0' ? f->szCreation[0] - '0' : 0;
  QF_Rubrique** p = f->ppCles;
  for (int k = 0; k < keys; ++k) {
    for (; *p; ++p) {
      std::uint16_t n = wQF_TailleImage(*p);
      if (at + n + 2 > max) return;
      std::uint8_t img[QF_TAILLE_RECHERCHE + 16] = {};
      if (n > QF_TAILLE_RECHERCHE) return;
      vQF_ImageCle(*p, Champ(f, **p), img);
      std::memcpy(b + at, img, n);
      at += n;
    }
    ++p;  // the group's end
    b[at++] = '\\';
  }
  if (at < max) b[at] = 0;
}

namespace {

// Each element of each text item of the current file.
template <class Op>
void ParTextes(QF_Fichier* f, Op op) {
  for (int i = 0; i < f->wNbRubriques; ++i) {
    QF_Rubrique& r = f->pRubriques[i];
    if (r.wCle == 3 || r.wCle == 4 || !bQF_EstTexte(r.wTypeAnalyse) || !r.wLongueurTexte) continue;
    for (int e = 0; e < (r.wNbElements ? r.wNbElements : 1); ++e)
      op(reinterpret_cast<char*>(Champ(f, r)) + e * (r.wLongueurTexte + 1), r.wLongueurTexte);
  }
}

void ConvertitTextes(QF_Fichier* f, bool toProgram) {
  if (!f->wEchange) return;
  int l = Langue();
  bool sig = Ctx()->bBlancsSignificatifs;
  ParTextes(f, [&](char* t, std::size_t n) {
    if (toProgram) {
      if (sig || Fixe(l)) Complete(t, n);
      if (Fixe(l)) return;
      if (!sig) SansBlancsFin(t, n);
      if (Octet(l)) {
        std::size_t k = strnlen(t, n);
        std::memmove(t + 1, t, std::min(k, n));
        t[0] = static_cast<char>(k);
      }
    } else {
      if (Octet(l)) {
        std::size_t k = std::min<std::size_t>(static_cast<std::uint8_t>(t[0]), n);
        std::memmove(t, t + 1, k);
        t[k] = 0;
      }
      if (!Fixe(l)) t[n] = 0;
      Complete(t, n);
    }
  });
}

// Full code-page tables in both directions, so that a read and a rewrite
// store the same bytes again.
void ConvertitOem(QF_Fichier* f, bool toAnsi) {
  if (!f->bOem) return;
  int l = Langue();
  ParTextes(f, [&](char* t, std::size_t n) {
    std::size_t from = 0, count = n;
    if (Octet(l)) from = 1, count = std::min<std::size_t>(static_cast<std::uint8_t>(t[0]), n);
    else if (!Fixe(l)) count = strnlen(t, n);
    if (toAnsi) win::OemToAnsiBuff(t + from, t + from, static_cast<win::UINT>(count));
    else win::AnsiToOemBuff(t + from, t + from, static_cast<win::UINT>(count));
  });
}

void Texte(char* to, std::size_t size, const char* from) {
  std::size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

void ChargeH(QF_Fichier* f) {
  QF_VariablesH& h = H();
  h.Gen = static_cast<std::int16_t>(f->wGeneration);
  h.Typ = static_cast<std::int16_t>(f->wType);
  h.Lenr = static_cast<std::int16_t>(f->wTailleEnreg);
  h.Jnl = static_cast<std::int16_t>(f->wJournal);
  h.Echange = static_cast<std::int16_t>(f->wEchange);
  h.Memo = static_cast<std::int16_t>(f->bMemo);
  Texte(h.Ext, sizeof h.Ext, f->szExtension);
  Texte(h.Rep, sizeof h.Rep, f->szRepertoire);
  std::memset(h.Desc, 0, sizeof h.Desc);
  std::memcpy(h.Desc, f->szDescription, sizeof f->szDescription);
  Texte(h.Cre, sizeof h.Cre, f->szCreation);
}

void CopieCles(QF_Fichier* f) {
  if (f->pTamponCles) std::memcpy(G().abCles, f->pTamponCles, std::min<std::size_t>(f->wLongueurCles, QF_TAILLE_CLES));
}

}  // namespace

void vQF_Echange(int code) {
  QF_Contexte* c = Ctx();
  if (!c) return;
  QF_Glue& g = G();
  QF_VariablesH& h = H();
  if (code == 7) {
    if (!bQF_Fichier(g.szFichierOp)) return;
    QF_Fichier* f = c->pCourant;
    if (c->szMotDePasse[0]) std::memcpy(f->szMotDePasse, c->szMotDePasse, sizeof f->szMotDePasse);
    ChargeH(f);
    return;
  }
  if (!bQF_FichierParNumero(g.wNumFichier)) return;
  QF_Fichier* f = c->pCourant;
  switch (code) {
    case 2:
      h.Echange = static_cast<std::int16_t>(f->wEchange);
      ConvertitTextes(f, true);
      if (h.Typ) {
        vQF_ConstruitCles(f);
        CopieCles(f);
      }
      f->lNumEnreg = h.NumEnr;
      ConvertitOem(f, true);
      break;
    case 3:
      h.Echange = static_cast<std::int16_t>(f->wEchange);
      ConvertitOem(f, false);
      vQF_ConstruitCles(f);
      CopieCles(f);
      f->lNumEnreg = h.NumEnr;
      ConvertitTextes(f, false);
      break;
    case 5:
      CopieCles(f);
      h.NumEnr = f->lNumEnreg;
      h.Actif = static_cast<const std::uint8_t*>(f->pEnreg)[0] != '*';
      break;
    case 6: {
      std::memset(h.Ind, 0, sizeof h.Ind);
      for (int k = 0; k < qf::ANA_MAX_CLES && (k + 1) * 11 <= static_cast<int>(sizeof h.Ind); ++k)
        std::memcpy(h.Ind + k * 11, f->aszCles[k], 11);
      break;
    }
    case 10: {
      // A directory longer than the description's field is refused.
      char rep[sizeof h.Rep];
      Texte(rep, sizeof rep, h.Rep);
      SansBlancsFin(rep, std::strlen(rep));
      if (std::strlen(rep) >= 81) vQF_ErreurGlue(9, rep);
      Texte(f->szRepertoire, 81, rep);
      break;
    }
    default: break;
  }
}

}  // namespace kv
