// The analysis's files as SQLite virtual tables (module "qf"), read through
// the engine: one column per item of the record (composite keys left out;
// an item of n elements gives the columns NAME_1 to NAME_n; a memo item is
// its text), the record number as the row id.
//
// A cursor scans the file by record number, or, when the query constrains
// a key's item (equality on any key's item or a composite key's first part,
// ranges on a numeric one) or asks for a numeric key's order, walks that
// key with the engine's
// search and next calls, visiting only the entries in range. SQLite checks
// every constraint again, so a walk may give more rows than match, never
// fewer. The rows a walk finds are copied when the cursor starts, so that
// cursors on one file (a self-join) do not share the engine's position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/kvsql/kvsql.h"
#include "qfdll/errtext.h"
#include "win/codepage.h"
#include "win/memory.h"

namespace kvsql {
namespace {

using kv::qf::QF_Fichier;
using kv::qf::QF_Rubrique;

enum : int {
  PLAN_NUMERO = 0,   // by record number
  PLAN_ROWID = 1,    // one record number
  PLAN_CLE = 2,      // a key walk: key index << 8 | the bounds below
  B_EGAL = 0x10000,
  B_BAS = 0x20000,
  B_BAS_STRICT = 0x40000,
  B_HAUT = 0x80000,
  B_HAUT_STRICT = 0x100000,
};

struct Colonne {
  int rubrique;
  int element;  // from 0
  char genre;   // 'I' integer, 'R' real, 'T' text
};

// A key usable for searches on an item: a key of that item, or a composite
// key whose first part it is (its entries sort by that part first).
struct Cle {
  std::uint16_t numero;  // the engine's key number, from 1
  int colonne;           // the item's, or the first part's
  char lettre;           // image kind: E c G U R D, or T for a text
  bool unique;
  bool composite;
};

struct Table : sqlite3_vtab {
  Session* s = nullptr;
  std::string nom;
  QF_Fichier* f = nullptr;
  std::uint16_t wLangue = 0;
  std::int16_t nFichier = -1;
  std::vector<Colonne> colonnes;
  std::vector<Cle> cles;
};

struct Curseur : sqlite3_vtab_cursor {
  bool bParNumero = false;
  bool bFin = true;
  std::int32_t lEnreg = 0;
  std::vector<std::uint8_t> enreg;
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> lignes;
  std::size_t i = 0;
};

const Moteur& M() { return *pMoteur(); }
Table* T(sqlite3_vtab* v) { return static_cast<Table*>(v); }
Table* T(sqlite3_vtab_cursor* c) { return static_cast<Table*>(c->pVtab); }
Curseur* C(sqlite3_vtab_cursor* c) { return static_cast<Curseur*>(c); }

bool Fixe(int l) { return l == 1 || l == 4 || l == 5 || l == 12 || l == 13; }
bool Octet(int l) { return l == 6 || l == 7; }
bool EstTexte(std::uint16_t t) { return t == 2 || t == 10 || t == 11 || t == 14; }

void LibereBloc(void* p) {
  if (p) win::GlobalFree(win::SelectorOf(p));
}

void LibereFichier(QF_Fichier* f) {
  if (!f) return;
  for (kv::qf::QF_Lien* l = f->pLiens; l;) {
    kv::qf::QF_Lien* n = l->pSuivant;
    LibereBloc(l);
    l = n;
  }
  for (void* p : {static_cast<void*>(f->pTamponCles), static_cast<void*>(f->ppCles),
                  static_cast<void*>(f->pRubriques), f->pEnreg})
    LibereBloc(p);
  LibereBloc(f);
}

std::string Quote(const std::string& s, char q) {
  std::string out(1, q);
  for (char c : s) (c == q ? out += q : out) += c;
  return out + q;
}

// The image kind of an item usable as a search key (0 when none).
char Lettre(const QF_Rubrique& r) {
  if (EstTexte(r.wTypeAnalyse)) return 'T';
  switch (r.wTypeAnalyse) {
    case 3: return 'E';
    case 4: return 'c';
    case 5: return 'G';
    case 8: return r.bTypeValeur == 5 ? 'G' : 0;
    case 6: return 'R';
    case 7: return 'D';
    case 9: return 'U';
    default: return 0;
  }
}

char Genre(const QF_Rubrique& r) {
  if (r.bTypeValeur == 12 || r.bTypeValeur == 1 || r.bTypeValeur >= 13) return 'T';
  return r.bTypeValeur >= 7 && r.bTypeValeur <= 9 ? 'R' : 'I';
}

// ---- values of a record ----

double Reel6(const std::uint8_t* b) {
  if (!b[0]) return 0;
  std::uint64_t m = (std::uint64_t{b[5] & 0x7Fu} << 32) | (std::uint64_t{b[4]} << 24) | (std::uint64_t{b[3]} << 16) |
                    (std::uint64_t{b[2]} << 8) | b[1];
  double v = std::ldexp(1.0 + static_cast<double>(m) / 549755813888.0, b[0] - 129);
  return b[5] & 0x80 ? -v : v;
}

// One element's text, in code page 1252.
std::string TexteElement(const Table& t, const QF_Rubrique& r, const std::uint8_t* p) {
  std::size_t n = r.wLongueurTexte ? r.wLongueurTexte : r.wTaille;
  std::string s;
  if (r.bTypeValeur == 14 && !t.f->wEchange) {
    s.assign(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], n));
  } else {
    s.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
    if (r.bTypeValeur == 13 || t.f->wEchange) s.erase(s.find_last_not_of(' ') + 1);
  }
  if (t.f->bOem && !s.empty()) M().WSIPDOS2WIN(reinterpret_cast<unsigned char*>(s.data()), static_cast<std::uint16_t>(s.size()));
  return s;
}

// A number element: integer (true) or real.
bool Nombre(const QF_Rubrique& r, const std::uint8_t* p, std::int64_t* i, double* d) {
  auto lit = [&](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (r.bTypeValeur) {
    case 2: *i = p[0]; return true;
    case 3: *i = lit(std::int16_t{}); return true;
    case 4: *i = lit(std::uint16_t{}); return true;
    case 5: *i = lit(std::int32_t{}); return true;
    case 6: *i = lit(std::uint32_t{}); return true;
    case 7: *d = lit(float{}); return false;
    case 8: *d = Reel6(p); return false;
    case 9: *d = lit(double{}); return false;
    case 10: {
      // A signed 80-bit integer; a real beyond 64 bits.
      std::uint64_t bas = lit(std::uint64_t{});
      std::int16_t haut;
      std::memcpy(&haut, p + 8, 2);
      bool signe = static_cast<std::int64_t>(bas) < 0;
      if ((haut == 0 && !signe) || (haut == -1 && signe)) {
        *i = static_cast<std::int64_t>(bas);
        return true;
      }
      *d = std::ldexp(static_cast<double>(haut), 64) + static_cast<double>(bas);
      return false;
    }
    default: *i = 0; return true;
  }
}

std::string Memo(const Table& t, const std::uint8_t* p) {
  std::int32_t ref;
  std::memcpy(&ref, p, 4);
  if (!ref || t.nFichier < 0) return {};
  std::vector<char> buf(65536);
  std::int32_t lg = 0;
  std::uint16_t st = 0;
  M().WSIPMMOLITL(t.s->wInstance, t.nFichier, ref, buf.data(), static_cast<std::int32_t>(buf.size()), &lg, &st);
  if (!st && lg > static_cast<std::int32_t>(buf.size())) {
    buf.resize(static_cast<std::size_t>(lg));
    M().WSIPMMOLITL(t.s->wInstance, t.nFichier, ref, buf.data(), lg, &lg, &st);
  }
  if (st || lg <= 0) return {};
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lg), buf.size());
  return std::string(buf.data(), strnlen(buf.data(), n));
}

void Resultat(sqlite3_context* ctx, const Table& t, const QF_Rubrique& r, int element, const std::uint8_t* rec) {
  const std::uint8_t* p = rec + (r.wPosition ? r.wPosition - 1 : 0) + element * r.wTaille;
  auto texte = [&](const std::string& s) {
    std::string u = win::AnsiToUtf8(s);
    sqlite3_result_text(ctx, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  };
  if (r.bTypeValeur == 12) return texte(Memo(t, p));
  if (r.bTypeValeur == 1) return texte(std::string(p[0] ? 1 : 0, static_cast<char>(p[0])));
  if (r.bTypeValeur >= 13) return texte(TexteElement(t, r, p));
  std::int64_t i = 0;
  double d = 0;
  if (Nombre(r, p, &i, &d)) sqlite3_result_int64(ctx, i);
  else sqlite3_result_double(ctx, d);
}

// ---- key images ----

// The image of a key item as the record holds it (its stored bytes).
std::string ImageEnreg(const Table& t, const Cle& k, const std::uint8_t* rec) {
  const QF_Rubrique& r = t.f->pRubriques[t.colonnes[static_cast<std::size_t>(k.colonne)].rubrique];
  const std::uint8_t* p = rec + (r.wPosition ? r.wPosition - 1 : 0);
  if (k.lettre == 'T') {
    std::size_t n = r.wLongueurTexte;
    std::string s;
    if (Fixe(t.wLangue)) s.assign(reinterpret_cast<const char*>(p), n);
    else if (Octet(t.wLangue)) s.assign(reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], n));
    else s.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
    s.resize(n, ' ');
    return s;
  }
  std::uint8_t img[16] = {};
  std::size_t n = 0;
  switch (k.lettre) {
    case 'E': M().WSIPCONVE(img, p); n = 2; break;
    case 'c': M().WSIPCONVV(img, p); n = 1; break;
    case 'G': M().WSIPCONVG(img, p); n = 4; break;
    case 'U': M().WSIPCONVU(img, p); n = 2; break;
    case 'R': M().WSIPCONVR(img, p); n = 4; break;
    case 'D': M().WSIPCONVD(img, p); n = 8; break;
    default: break;
  }
  return std::string(reinterpret_cast<char*>(img), n);
}

// The image of a numeric bound, rounded inwards for integer keys; false
// when no value of the key's type lies on the bound's side.
bool ImageBorne(const Cle& k, double v, bool bas, bool strict, std::string* out) {
  std::uint8_t img[16] = {};
  if (k.lettre == 'R' || k.lettre == 'D') {
    if (std::isnan(v)) return false;
    if (k.lettre == 'R') {
      float f = static_cast<float>(v);
      // The float nearest may lie inside the bound: step outwards.
      if (bas && f > v) f = std::nextafter(f, -INFINITY);
      if (!bas && f < v) f = std::nextafter(f, INFINITY);
      M().WSIPCONVR(img, &f);
      *out = std::string(reinterpret_cast<char*>(img), 4);
    } else {
      M().WSIPCONVD(img, &v);
      *out = std::string(reinterpret_cast<char*>(img), 8);
    }
    return true;
  }
  double lo = 0, hi = 0;
  switch (k.lettre) {
    case 'E': lo = -32768; hi = 32767; break;
    case 'c': lo = 0; hi = 255; break;
    case 'G': lo = -2147483648.0; hi = 2147483647.0; break;
    case 'U': lo = 0; hi = 65535; break;
    default: return false;
  }
  if (std::isnan(v)) return false;
  double n = bas ? (strict ? std::floor(v) + 1 : std::ceil(v)) : (strict ? std::ceil(v) - 1 : std::floor(v));
  if ((bas && n > hi) || (!bas && n < lo)) return false;
  n = std::clamp(n, lo, hi);
  auto i = static_cast<std::int64_t>(n);
  switch (k.lettre) {
    case 'E': { auto x = static_cast<std::int16_t>(i); M().WSIPCONVE(img, &x); *out = std::string(reinterpret_cast<char*>(img), 2); break; }
    case 'c': { auto x = static_cast<std::uint8_t>(i); M().WSIPCONVV(img, &x); *out = std::string(reinterpret_cast<char*>(img), 1); break; }
    case 'G': { auto x = static_cast<std::int32_t>(i); M().WSIPCONVG(img, &x); *out = std::string(reinterpret_cast<char*>(img), 4); break; }
    default: { auto x = static_cast<std::uint16_t>(i); M().WSIPCONVU(img, &x); *out = std::string(reinterpret_cast<char*>(img), 2); break; }
  }
  return true;
}

// ---- the file through the engine ----

int Erreur(sqlite3_vtab* v, const std::string& texte) {
  sqlite3_free(v->zErrMsg);
  v->zErrMsg = sqlite3_mprintf("%s", win::AnsiToUtf8(texte).c_str());
  return SQLITE_ERROR;
}

int Ouvre(Table& t) {
  if (t.nFichier >= 0) return SQLITE_OK;
  QF_Fichier& f = *t.f;
  const Moteur& m = M();
  char desc[20] = {};
  std::memcpy(desc, f.szDescription, sizeof f.szDescription);
  m.WSIPPASSE(t.s->wInstance, "", t.s->analyse.c_str(), f.wJournal, f.szRepJournal, f.bMemo, f.szModeleCles, 0);
  // The runtime's seed for the file, so that scrambled records read back.
  auto seed = static_cast<std::uint16_t>((f.wNumero * 31u + f.wTailleEnreg * 7u + f.wGeneration) & 0x7FFF);
  std::uint16_t st = 0;
  std::int16_t n = -1;
  m.WSIPOPEN(t.s->wInstance, f.wNumero, f.pEnreg, f.szNom, f.szRepertoire, f.szExtension, desc, f.szCreation,
             f.wTailleEnreg, f.wType, f.wGeneration, f.wEchange, 0, seed, &n, &st);
  if (st) {
    // The engine's text of the status (a file another holds locked: 100).
    char texte[kv::qf::QF_TAILLE_TEXTE_ERREUR + 1] = {};
    m.WSIPERR(st, f.szNom, "", texte);
    std::string e = texte;
    while (!e.empty() && (e[0] == '\n' || e[0] == ' ')) e.erase(0, 1);
    for (char& ch : e)
      if (ch == '\n') ch = ' ';
    return Erreur(&t, e);
  }
  t.nFichier = n;
  return SQLITE_OK;
}

const std::uint8_t* Tampon(const Table& t) { return static_cast<const std::uint8_t*>(t.f->pEnreg); }

// ---- the module ----

int Connecte(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* s = static_cast<Session*>(aux);
  if (argc < 4) return SQLITE_ERROR;
  auto* t = new (std::nothrow) Table();  // value-initialised: the SQLite part zeroed
  if (!t) return SQLITE_NOMEM;
  t->s = s;
  std::string arg = argv[3];
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
  t->nom = win::Utf8ToAnsi(arg);
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, sizeof(QF_Fichier));
  t->f = h ? static_cast<QF_Fichier*>(win::GlobalLock(h)) : nullptr;
  char ident[8] = {};
  if (t->f) std::snprintf(t->f->szNom, sizeof t->f->szNom, "%s", t->nom.c_str());
  if (!t->f || !M().BQFKVDFICHIER(&s->reference, t->f, &t->wLangue, ident, 0, 0)) {
    if (t->f) LibereBloc(t->f);
    *err = sqlite3_mprintf("qf_analyse: fichier %s absent de l'analyse", argv[3]);
    delete t;
    return SQLITE_ERROR;
  }
  const QF_Fichier& f = *t->f;
  std::string schema = "CREATE TABLE x(";
  for (int i = 0; i < f.wNbRubriques; ++i) {
    const QF_Rubrique& r = f.pRubriques[i];
    if (r.wCle == 3 || r.wCle == 4) continue;
    std::string nom = win::AnsiToUtf8(std::string(r.szNom, strnlen(r.szNom, 10)));
    int n = r.bTypeValeur == 12 ? 1 : std::max<int>(1, r.wNbElements);
    for (int e = 0; e < n; ++e) {
      Colonne c{i, e, Genre(r)};
      schema += (t->colonnes.empty() ? "" : ", ") + Quote(n > 1 ? nom + "_" + std::to_string(e + 1) : nom, '"') +
                (c.genre == 'I' ? " INTEGER" : c.genre == 'R' ? " REAL" : " TEXT");
      t->colonnes.push_back(c);
    }
  }
  schema += ")";
  // Keys usable on an item (its own, or a composite key it begins), in the
  // engine's key order.
  if (f.wType && f.ppCles) {
    int keys = f.szCreation[0] >= '0' ? f.szCreation[0] - '0' : 0;
    QF_Rubrique** p = f.ppCles;
    for (int k = 0; k < keys; ++k) {
      QF_Rubrique* first = *p;
      int parts = 0;
      for (; *p; ++p) ++parts;
      ++p;
      if (!parts || !first || first->wNbElements > 1) continue;
      int row = static_cast<int>(first - f.pRubriques);
      for (std::size_t c = 0; c < t->colonnes.size(); ++c)
        if (t->colonnes[c].rubrique == row && Lettre(*first))
          t->cles.push_back({static_cast<std::uint16_t>(k + 1), static_cast<int>(c), Lettre(*first),
                             parts == 1 && first->wCle == 1, parts > 1});
    }
  }
  int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) {
    LibereFichier(t->f);
    delete t;
    return rc;
  }
  *out = t;
  return SQLITE_OK;
}

int Deconnecte(sqlite3_vtab* v) {
  Table* t = T(v);
  std::uint16_t st = 0;
  if (t->nFichier >= 0 && pMoteur()) M().WSIPCLOSE(t->s->wInstance, t->nFichier, &st);
  LibereFichier(t->f);
  sqlite3_free(v->zErrMsg);
  delete t;
  return SQLITE_OK;
}

int MeilleurIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
  Table* t = T(v);
  info->idxNum = PLAN_NUMERO;
  info->estimatedCost = 1e6;
  info->estimatedRows = 1000000;
  // One record number.
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      info->idxNum = PLAN_ROWID;
      info->aConstraintUsage[i].argvIndex = 1;
      info->estimatedCost = 1;
      info->estimatedRows = 1;
      info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  double best = info->estimatedCost;
  int plan = PLAN_NUMERO, eq = -1, lo = -1, hi = -1;
  for (std::size_t k = 0; k < t->cles.size(); ++k) {
    const Cle& key = t->cles[k];
    int e = -1, b = -1, h = -1, flags = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (!c.usable || c.iColumn != key.colonne) continue;
      if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) e = i;
      else if (key.lettre == 'T') continue;
      else if ((c.op == SQLITE_INDEX_CONSTRAINT_GT || c.op == SQLITE_INDEX_CONSTRAINT_GE) && b < 0) {
        b = i;
        flags |= B_BAS | (c.op == SQLITE_INDEX_CONSTRAINT_GT ? B_BAS_STRICT : 0);
      } else if ((c.op == SQLITE_INDEX_CONSTRAINT_LT || c.op == SQLITE_INDEX_CONSTRAINT_LE) && h < 0) {
        h = i;
        flags |= B_HAUT | (c.op == SQLITE_INDEX_CONSTRAINT_LT ? B_HAUT_STRICT : 0);
      }
    }
    // A walk in the key's order spares a sort (texts excepted: their bytes
    // do not sort as SQLite's texts).
    bool ordre = info->nOrderBy == 1 && info->aOrderBy[0].iColumn == key.colonne && !info->aOrderBy[0].desc &&
                 key.lettre != 'T';
    double cost = e >= 0 ? (key.unique ? 10 : 100) : b >= 0 && h >= 0 ? 5000 : b >= 0 || h >= 0 ? 250000 : 2e6;
    // A key of the item itself before a composite key it begins.
    if (key.composite) cost += 5;
    if (ordre) cost = std::min(cost, 999999.0) - 1;
    if (cost >= best) continue;
    best = cost;
    if (e >= 0) {
      b = h = -1;
      flags = B_EGAL;
    }
    plan = PLAN_CLE | static_cast<int>(k) << 8 | flags;
    eq = e;
    lo = b;
    hi = h;
    info->orderByConsumed = ordre;
  }
  if (plan == PLAN_NUMERO) return SQLITE_OK;
  info->idxNum = plan;
  info->estimatedCost = best;
  info->estimatedRows = eq >= 0 ? (t->cles[static_cast<std::size_t>((plan >> 8) & 0xFF)].unique ? 1 : 10)
                                : static_cast<sqlite3_int64>(best / 10);
  if (eq >= 0 && t->cles[static_cast<std::size_t>((plan >> 8) & 0xFF)].unique) info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
  int arg = 1;
  for (int i : {eq, lo, hi})
    if (i >= 0) info->aConstraintUsage[i].argvIndex = arg++;
  return SQLITE_OK;
}

int OuvreCurseur(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* c = new (std::nothrow) Curseur();
  if (!c) return SQLITE_NOMEM;
  *out = c;
  return SQLITE_OK;
}

int FermeCurseur(sqlite3_vtab_cursor* c) {
  delete C(c);
  return SQLITE_OK;
}

// The next live record by number from lEnreg on, copied.
int SuivantNumero(Curseur* c) {
  Table* t = T(c);
  for (;;) {
    std::int16_t sup = 0, actif = 0;
    std::uint16_t st = 0;
    M().WSIPGET(t->s->wInstance, &sup, &actif, t->nFichier, &st, c->lEnreg + 1, -1);
    if (st) {
      c->bFin = true;
      return SQLITE_OK;
    }
    ++c->lEnreg;
    ++t->s->lLectures;
    if (!actif) continue;
    c->enreg.assign(Tampon(*t), Tampon(*t) + t->f->wTailleEnreg);
    c->bFin = false;
    return SQLITE_OK;
  }
}

void Ligne(Curseur* c) {
  c->bFin = c->i >= c->lignes.size();
  if (c->bFin) return;
  c->lEnreg = c->lignes[c->i].first;
  c->enreg = std::move(c->lignes[c->i].second);
}

// A key walk: from the lower bound (or the first entry) while the entries
// lie within the upper bound, every record copied.
int Parcourt(Curseur* c, const Cle& k, const std::string* bas, const std::string* haut, bool prefixe) {
  Table* t = T(c);
  const Moteur& m = M();
  std::uint16_t st = 0;
  std::int32_t rec = 0;
  if (bas) {
    // The engine reads a search value of the key's whole length: the value
    // lies in a zero-filled buffer of the runtime's search size.
    std::string v = *bas;
    v.resize(std::max<std::size_t>(v.size() + 1, 101), '\0');
    m.WSIPRECH(t->s->wInstance, v.data(), k.numero, t->nFichier, &st, &rec, -1, 1);
  } else {
    m.WSIPSUITE(t->s->wInstance, 16, k.numero, t->nFichier, &st, &rec, -1, 1);
  }
  while (st <= 1 && rec > 0) {
    ++t->s->lLectures;
    std::string img = ImageEnreg(*t, k, Tampon(*t));
    if (prefixe && img.compare(0, haut->size(), *haut) != 0) break;
    if (!prefixe && haut && img.compare(0, haut->size(), *haut) > 0) break;
    c->lignes.emplace_back(rec, std::vector<std::uint8_t>(Tampon(*t), Tampon(*t) + t->f->wTailleEnreg));
    st = 0;
    m.WSIPSUITE(t->s->wInstance, 14, k.numero, t->nFichier, &st, &rec, -1, 1);
  }
  return SQLITE_OK;
}

// A text search value as the file stores it.
std::string TexteCle(const Table& t, const Cle& k, sqlite3_value* v) {
  const QF_Rubrique& r = t.f->pRubriques[t.colonnes[static_cast<std::size_t>(k.colonne)].rubrique];
  const unsigned char* u = sqlite3_value_text(v);
  std::string s = win::Utf8ToAnsi(u ? reinterpret_cast<const char*>(u) : "");
  s = s.substr(0, std::min<std::size_t>(strnlen(s.c_str(), s.size()), r.wLongueurTexte));
  if (t.f->bOem && !s.empty()) M().WSIPWIN2DOS(reinterpret_cast<unsigned char*>(s.data()), static_cast<std::uint16_t>(s.size()));
  return s;
}

bool Numerique(sqlite3_value* v, double* d) {
  int type = sqlite3_value_numeric_type(v);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
  *d = sqlite3_value_double(v);
  return true;
}

int Filtre(sqlite3_vtab_cursor* cur, int plan, const char*, int argc, sqlite3_value** argv) {
  Curseur* c = C(cur);
  Table* t = T(cur);
  if (int rc = Ouvre(*t)) return rc;
  c->lignes.clear();
  c->i = 0;
  c->lEnreg = 0;
  c->bParNumero = false;
  if (plan == PLAN_ROWID && argc == 1) {
    std::int64_t n = sqlite3_value_int64(argv[0]);
    if (n >= 1 && n <= std::numeric_limits<std::int32_t>::max()) {
      std::int16_t sup = 0, actif = 0;
      std::uint16_t st = 0;
      M().WSIPGET(t->s->wInstance, &sup, &actif, t->nFichier, &st, static_cast<std::int32_t>(n), -1);
      ++t->s->lLectures;
      if (!st && actif)
        c->lignes.emplace_back(static_cast<std::int32_t>(n),
                               std::vector<std::uint8_t>(Tampon(*t), Tampon(*t) + t->f->wTailleEnreg));
    }
    Ligne(c);
    return SQLITE_OK;
  }
  if (plan >= PLAN_CLE) {
    const Cle& k = t->cles[static_cast<std::size_t>((plan >> 8) & 0xFF)];
    int a = 0;
    bool plein = false;  // a bound that is not a number: the whole file, SQLite sorts it out
    std::string bas, haut;
    bool aBas = false, aHaut = false, vide = false, prefixe = false;
    if (plan & B_EGAL) {
      double d = 0;
      if (k.lettre == 'T') {
        bas = haut = TexteCle(*t, k, argv[a]);
        aBas = aHaut = prefixe = true;
      } else if (!Numerique(argv[a], &d)) {
        plein = true;
      } else {
        vide = !ImageBorne(k, d, true, false, &bas) || !ImageBorne(k, d, false, false, &haut);
        aBas = aHaut = true;
      }
      ++a;
    }
    for (int bit : {B_BAS, B_HAUT}) {
      if (!(plan & bit) || a >= argc) continue;
      double d = 0;
      bool b = bit == B_BAS;
      if (!Numerique(argv[a++], &d)) {
        plein = true;
        continue;
      }
      if (!ImageBorne(k, d, b, plan & (b ? B_BAS_STRICT : B_HAUT_STRICT), b ? &bas : &haut)) vide = true;
      (b ? aBas : aHaut) = true;
    }
    if (plein) aBas = aHaut = prefixe = vide = false;
    // Bounds that cross (CODE = 2.5 on an integer key) hold nothing.
    if (aBas && aHaut && !prefixe && bas.compare(haut) > 0) vide = true;
    if (!vide) Parcourt(c, k, aBas ? &bas : nullptr, aHaut ? &haut : nullptr, prefixe);
    Ligne(c);
    return SQLITE_OK;
  }
  c->bParNumero = true;
  return SuivantNumero(c);
}

int Suivant(sqlite3_vtab_cursor* cur) {
  Curseur* c = C(cur);
  if (c->bParNumero) return SuivantNumero(c);
  ++c->i;
  Ligne(c);
  return SQLITE_OK;
}

int Fin(sqlite3_vtab_cursor* cur) { return C(cur)->bFin; }

int Colonne_(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  Table* t = T(cur);
  Curseur* c = C(cur);
  if (i < 0 || static_cast<std::size_t>(i) >= t->colonnes.size() || c->enreg.size() < t->f->wTailleEnreg) {
    sqlite3_result_null(ctx);
    return SQLITE_OK;
  }
  const Colonne& col = t->colonnes[static_cast<std::size_t>(i)];
  Resultat(ctx, *t, t->f->pRubriques[col.rubrique], col.element, c->enreg.data());
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
  *out = C(cur)->lEnreg;
  return SQLITE_OK;
}

sqlite3_module kModule = [] {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = Connecte;
  m.xConnect = Connecte;
  m.xBestIndex = MeilleurIndex;
  m.xDisconnect = Deconnecte;
  m.xDestroy = Deconnecte;
  m.xOpen = OuvreCurseur;
  m.xClose = FermeCurseur;
  m.xFilter = Filtre;
  m.xNext = Suivant;
  m.xEof = Fin;
  m.xColumn = Colonne_;
  m.xRowid = Rowid;
  return m;
}();

void FonctionAnalyse(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* s = static_cast<Session*>(sqlite3_user_data(ctx));
  auto texte = [&](int i) {
    const unsigned char* u = i < argc ? sqlite3_value_text(argv[i]) : nullptr;
    return win::Utf8ToAnsi(u ? reinterpret_cast<const char*>(u) : "");
  };
  std::string e = sOuvreAnalyse(*s, texte(0), static_cast<std::uint32_t>(argc > 1 ? sqlite3_value_int64(argv[1]) : 0),
                                texte(2));
  if (!e.empty()) return sqlite3_result_error(ctx, win::AnsiToUtf8("qf_analyse: " + e).c_str(), -1);
  sqlite3_result_int(ctx, static_cast<int>(s->tables.size()));
}

void FonctionLectures(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int64(ctx, static_cast<Session*>(sqlite3_user_data(ctx))->lLectures);
}

}  // namespace

bool bEnregistre(Session& s) {
  return sqlite3_create_module(s.db, "qf", &kModule, &s) == SQLITE_OK &&
         sqlite3_create_function(s.db, "qf_analyse", -1, SQLITE_UTF8, &s, FonctionAnalyse, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_function(s.db, "qf_lectures", 0, SQLITE_UTF8, &s, FonctionLectures, nullptr, nullptr) ==
             SQLITE_OK;
}

void vFermeAnalyse(Session& s) {
  for (const std::string& n : s.tables)
    sqlite3_exec(s.db, ("DROP TABLE IF EXISTS temp." + Quote(win::AnsiToUtf8(n), '"')).c_str(), nullptr, nullptr,
                 nullptr);
  s.tables.clear();
  s.analyse.clear();
  s.reference = {};
}

std::string sOuvreAnalyse(Session& s, const std::string& chemin, std::uint32_t base, const std::string& passe) {
  vFermeAnalyse(s);
  const Moteur& m = M();
  kv::qf::ANA_Reference r{};
  if (chemin.empty() || chemin.size() >= sizeof r.szChemin) return "chemin d'analyse invalide";
  std::memcpy(r.szChemin, chemin.data(), chemin.size());
  r.dwBase = base;
  r.hFichier = -1;
  std::int16_t older = 0, count = 0, version = 0;
  std::int16_t ok = m.NQFINITKVD(&r, &older, &count, &version, passe.c_str());
  if (ok == 2) return "mot de passe de l'analyse refus\xE9";
  if (ok != 1) return "analyse " + chemin + " introuvable";
  std::uint16_t st = 0;
  m.WSIPSETKVD(s.wInstance, &r, &st);
  s.reference = r;
  std::size_t slash = chemin.find_last_of("\\:/");
  std::string nom = chemin.substr(slash == std::string::npos ? 0 : slash + 1);
  s.analyse = nom.substr(0, nom.find('.'));
  for (std::int16_t i = 0; i < count; ++i) {
    char prefixe[3], fichier[9], libelle[31], rep[261];
    if (!m.BQFKVDINFOFICHIER(&s.reference, i, prefixe, fichier, libelle, rep) || fichier[0] == '?' || !fichier[0])
      continue;
    std::string q = Quote(win::AnsiToUtf8(fichier), '"');
    char* err = nullptr;
    if (sqlite3_exec(s.db, ("CREATE VIRTUAL TABLE temp." + q + " USING qf(" + q + ")").c_str(), nullptr, nullptr,
                     &err) != SQLITE_OK) {
      std::string e = err ? win::Utf8ToAnsi(err) : std::string("table ") + fichier;
      sqlite3_free(err);
      vFermeAnalyse(s);
      return e;
    }
    s.tables.emplace_back(fichier);
  }
  return {};
}

}  // namespace kvsql
