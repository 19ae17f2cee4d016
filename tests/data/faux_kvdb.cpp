// A stand-in of the xBase driver for the glue's tests: the 88 entries with
// their declared answers over real .DBF and .DBT files, and indexes kept as
// sorted entry lists in files of its own form (not the .NDX or .NTX
// layouts). Locks are kept in a table of the process, so that two handles
// on one file conflict as two programs would.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kv/kvdb.h"
#include "win/dos.h"

#define FAUX extern "C" __attribute__((visibility("default")))

namespace {

std::string Chemin(const char* dos) {
  std::string l;
  if (win::dos::LinuxPath(dos, &l) != 0) return {};
  return l;
}

std::int16_t g_erreur = 0;
std::int16_t Err(std::int16_t code) {
  if (code < 0) g_erreur = code;
  return code;
}

struct Donnees {
  std::string chemin;
  std::vector<KVDB_FIELD> champs;
  std::vector<std::uint16_t> places;
  std::uint16_t entete = 0, taille = 0;
  std::vector<std::uint8_t> enreg;
  std::int32_t courant = 0;
  std::int16_t variante = 0;
};

struct Memo {
  std::string chemin;
};

struct Entree {
  std::string cle;
  std::int32_t rec;
};

struct Index {
  std::string chemin;
  char type = 'C';
  std::int16_t longueur = 0, unique = 0;
  std::string expr;
  bool ntx = false;
  std::vector<Entree> e;
  long pos = -1;  // current entry; between entries: the one before
};

std::map<std::int16_t, Donnees> g_donnees;
std::map<std::int16_t, Memo> g_memos;
std::map<std::int16_t, Index> g_index;
std::int16_t g_suivant = 1;

// ---- locks: (path, record 0 = file modes) ----
struct Verrou {
  std::string chemin;
  std::int16_t handle, mode;
  std::int32_t rec;
};
std::vector<Verrou> g_verrous;

bool Conflit(const std::string& p, std::int16_t h, std::int16_t mode, std::int32_t rec) {
  for (const Verrou& v : g_verrous) {
    if (v.chemin != p || v.handle == h) continue;
    if (rec == 0) {
      // File modes: 2 against all, 3 against 2, 3, 5 and record write locks,
      // 4 against 2, 3, 5 and write locks, 1 and 5 against 1/2/3/5 of theirs.
      if (mode == 2) return true;
      if (v.rec == 0 && (v.mode == 2 || v.mode == 3 || (mode != 4 && v.mode == mode) || (mode == 3 && v.mode == 4) ||
                         (mode == 4 && v.mode == 3)))
        return true;
      if (v.rec != 0 && v.mode == 5 && (mode == 3 || mode == 4)) return true;
    } else {
      if (v.rec == 0 && (v.mode == 2 || v.mode == 3 || (mode == 5 && v.mode == 4))) return true;
      if (v.rec == rec && (mode == 5 || v.mode == 5)) return true;
    }
  }
  return false;
}

Donnees* D(std::int16_t h) {
  auto it = g_donnees.find(h);
  return it == g_donnees.end() ? nullptr : &it->second;
}
Index* X(std::int32_t h) {
  auto it = g_index.find(static_cast<std::int16_t>(h));
  return it == g_index.end() ? nullptr : &it->second;
}

// ---- .DBF ----

bool LitEntete(FILE* fp, Donnees& d, std::int32_t* count) {
  std::uint8_t h[32];
  if (std::fseek(fp, 0, SEEK_SET) || std::fread(h, 1, 32, fp) != 32) return false;
  std::memcpy(count, h + 4, 4);
  std::memcpy(&d.entete, h + 8, 2);
  std::memcpy(&d.taille, h + 10, 2);
  return true;
}

std::int32_t Compte(Donnees& d) {
  FILE* fp = std::fopen(d.chemin.c_str(), "rb");
  std::int32_t n = 0;
  if (fp) {
    LitEntete(fp, d, &n);
    std::fclose(fp);
  }
  return n;
}

void FixeCompte(Donnees& d, std::int32_t n) {
  FILE* fp = std::fopen(d.chemin.c_str(), "r+b");
  if (!fp) return;
  std::fseek(fp, 4, SEEK_SET);
  std::fwrite(&n, 4, 1, fp);
  std::fclose(fp);
}

// ---- indexes ----

double Nombre(const std::string& t) { return std::strtod(t.c_str(), nullptr); }

int Compare(const Index& x, const std::string& a, const std::string& b, std::size_t n) {
  if (!x.ntx && x.type != 'C') {
    double p, q;
    std::memcpy(&p, a.data(), 8);
    std::memcpy(&q, b.data(), 8);
    return p < q ? -1 : p > q ? 1 : 0;
  }
  return std::memcmp(a.data(), b.data(), std::min({n, a.size(), b.size()}));
}

void Ecrit(const Index& x) {
  FILE* fp = std::fopen(x.chemin.c_str(), "wb");
  if (!fp) return;
  std::fprintf(fp, "FAUX %c %d %d %s\n", x.type, x.longueur, x.unique, x.expr.c_str());
  for (const Entree& e : x.e) {
    std::fwrite(e.cle.data(), 1, static_cast<std::size_t>(x.longueur), fp);
    std::fwrite(&e.rec, 4, 1, fp);
  }
  std::fclose(fp);
}

bool Lit(Index& x) {
  FILE* fp = std::fopen(x.chemin.c_str(), "rb");
  if (!fp) return false;
  char type = 0, expr[128] = {};
  int len = 0, uni = 0;
  if (std::fscanf(fp, "FAUX %c %d %d %127[^\n]\n", &type, &len, &uni, expr) < 3) {
    std::fclose(fp);
    return false;
  }
  x.type = type;
  x.longueur = static_cast<std::int16_t>(len);
  x.unique = static_cast<std::int16_t>(uni);
  x.expr = expr;
  std::string k(static_cast<std::size_t>(len), '\0');
  std::int32_t r;
  while (std::fread(k.data(), 1, k.size(), fp) == k.size() && std::fread(&r, 4, 1, fp) == 1) x.e.push_back({k, r});
  std::fclose(fp);
  return true;
}

bool Avant(const Index& x, const Entree& a, const Entree& b) {
  int c = Compare(x, a.cle, b.cle, static_cast<std::size_t>(x.longueur));
  return c < 0 || (c == 0 && a.rec < b.rec);
}

std::int16_t Rend(Index& x, char* key, std::int32_t* rec) {
  if (x.pos < 0 || x.pos >= static_cast<long>(x.e.size())) return KVDB_END;
  const Entree& e = x.e[static_cast<std::size_t>(x.pos)];
  std::memcpy(key, e.cle.data(), e.cle.size());
  *rec = e.rec;
  return 0;
}

std::string Cle(const Index& x, const char* key) { return std::string(key, static_cast<std::size_t>(x.longueur)); }

std::int16_t Ajoute(std::int32_t h, const char* key, std::int32_t rec) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  Entree n{Cle(*x, key), rec};
  if (x->unique)
    for (const Entree& e : x->e)
      if (Compare(*x, e.cle, n.cle, n.cle.size()) == 0) return KVDB_DUPLICATE;
  auto it = std::lower_bound(x->e.begin(), x->e.end(), n, [&](const Entree& a, const Entree& b) { return Avant(*x, a, b); });
  long at = it - x->e.begin();
  x->e.insert(it, n);
  if (at <= x->pos) ++x->pos;
  Ecrit(*x);
  return 0;
}

std::int16_t Retire(std::int32_t h, const char* key, std::int32_t rec) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  std::string k = Cle(*x, key);
  for (std::size_t i = 0; i < x->e.size(); ++i)
    if (x->e[i].rec == rec && Compare(*x, x->e[i].cle, k, k.size()) == 0) {
      x->e.erase(x->e.begin() + static_cast<long>(i));
      if (static_cast<long>(i) < x->pos) --x->pos;
      Ecrit(*x);
      return 0;
    }
  return Err(KVDB_ERR_NOTFOUND);
}

std::int16_t Cherche(std::int32_t h, char* key, std::int16_t len, std::int32_t* rec, std::int16_t mode) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  std::string k(key, static_cast<std::size_t>(std::max<std::int16_t>(len, 0)));
  std::size_t n = k.size();
  if (!x->ntx && x->type != 'C') n = 8, k.resize(8, '\0');
  // Position: the last entry below the key (or the exact one for mode 2).
  long before = -1;
  for (std::size_t i = 0; i < x->e.size(); ++i) {
    int c = Compare(*x, x->e[i].cle, k, n);
    if (mode == 2 && c == 0 && x->e[i].rec == *rec) {
      x->pos = static_cast<long>(i);
      return Rend(*x, key, rec);
    }
    if (mode == 1 && c == 0) {
      x->pos = static_cast<long>(i);
      return Rend(*x, key, rec);
    }
    if (c < 0) before = static_cast<long>(i);
  }
  x->pos = before;
  if (mode == 2) return Err(KVDB_ERR_NOTFOUND);
  return before + 1 < static_cast<long>(x->e.size()) ? KVDB_NOTEQUAL : KVDB_END;
}

std::int16_t Pas(std::int32_t h, char* key, std::int32_t* rec, int how) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  long n = static_cast<long>(x->e.size());
  switch (how) {
    case 0: x->pos = n ? 0 : -1; break;
    case 1: x->pos = n - 1; break;
    case 2:
      if (x->pos + 1 >= n) return KVDB_END;
      ++x->pos;
      break;
    case 3:
      if (x->pos <= 0) {
        if (x->pos == 0) x->pos = -1;
        return KVDB_END;
      }
      --x->pos;
      break;
    default: break;
  }
  return Rend(*x, key, rec);
}

std::string Champ(const Donnees& d, const std::string& name, char* type, std::int16_t* length) {
  for (std::size_t i = 0; i < d.champs.size(); ++i)
    if (name == d.champs[i].name) {
      *type = static_cast<char>(d.champs[i].type);
      *length = d.champs[i].length;
      return std::string(reinterpret_cast<const char*>(d.enreg.data()) + d.places[i],
                         static_cast<std::size_t>(d.champs[i].length));
    }
  return {};
}

std::string Double(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

std::int16_t FaitCle(std::int16_t data, std::int32_t h, char** block) {
  Donnees* d = D(data);
  Index* x = X(h);
  if (!d || !x) return Err(KVDB_ERR_HANDLE);
  char type = 0;
  std::int16_t length = 0;
  std::string v = Champ(*d, x->expr, &type, &length);
  std::string k;
  if (x->type == 'C') {
    k = v;
    k.resize(static_cast<std::size_t>(x->longueur), ' ');
  } else if (x->ntx) {
    // Numbers right-aligned in the key's width.
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    k = std::string(static_cast<std::size_t>(std::max<int>(0, x->longueur - static_cast<int>(v.size()))), ' ') + v;
    k.resize(static_cast<std::size_t>(x->longueur), ' ');
  } else {
    k = Double(Nombre(v));
  }
  *block = static_cast<char*>(std::malloc(k.size() + 1));
  std::memcpy(*block, k.data(), k.size());
  (*block)[k.size()] = 0;
  return 0;
}

std::int16_t Ouvre(std::int16_t* handle, const char* name, bool ntx) {
  Index x;
  x.chemin = Chemin(name);
  x.ntx = ntx;
  if (!Lit(x)) return Err(KVDB_ERR_NOFILE);
  *handle = g_suivant++;
  g_index[*handle] = x;
  return 0;
}

std::int16_t Info(std::int16_t h, KVDB_INFO* info) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  *info = KVDB_INFO{};
  info->type = x->type;
  info->length = x->longueur;
  info->unique = x->unique;
  std::snprintf(info->expr, sizeof info->expr, "%s", x->expr.c_str());
  return 0;
}

std::int16_t Ferme(std::int16_t h) { return g_index.erase(h) ? 0 : Err(KVDB_ERR_HANDLE); }

}  // namespace

FAUX std::int16_t SCDINIT(std::int16_t, std::int16_t) { return 0; }
FAUX std::int16_t SCDTERM(void) {
  g_donnees.clear();
  g_memos.clear();
  g_index.clear();
  g_verrous.clear();
  return 0;
}
#ifdef FAUX_REFUS
FAUX std::int16_t SCDVERSION(std::int16_t) { return 1; }  // a driver of another interface
#else
FAUX std::int16_t SCDVERSION(std::int16_t level) { return level == 3 ? 0 : 1; }
#endif
FAUX std::int16_t SCESCODE(std::int16_t code) {
  std::int16_t old = g_erreur;
  g_erreur = code;
  return old;
}
FAUX std::int16_t SCECODE(void) { return g_erreur; }
FAUX std::int16_t _SCMFREE(void* block) {
  std::free(block);
  return 0;
}

FAUX std::int16_t SCDDCREATE(const char* name, std::int16_t count, const KVDB_FIELD* fields, std::int16_t) {
  FILE* fp = std::fopen(Chemin(name).c_str(), "wb");
  if (!fp) return Err(KVDB_ERR_NOFILE);
  std::uint8_t h[32] = {};
  bool memo = false;
  std::uint16_t size = 1;
  for (int i = 0; i < count; ++i) {
    size = static_cast<std::uint16_t>(size + fields[i].length);
    memo |= fields[i].type == 'M';
  }
  h[0] = memo ? 0x83 : 0x03;
  h[1] = 126, h[2] = 12, h[3] = 27;
  std::uint16_t head = static_cast<std::uint16_t>(32 + 32 * count + 1);
  std::memcpy(h + 8, &head, 2);
  std::memcpy(h + 10, &size, 2);
  std::fwrite(h, 1, 32, fp);
  for (int i = 0; i < count; ++i) {
    std::uint8_t f[32] = {};
    std::memcpy(f, fields[i].name, std::min<std::size_t>(10, std::strlen(fields[i].name)));
    f[11] = static_cast<std::uint8_t>(fields[i].type);
    f[16] = static_cast<std::uint8_t>(fields[i].length);
    f[17] = static_cast<std::uint8_t>(fields[i].decimals);
    std::fwrite(f, 1, 32, fp);
  }
  std::fputc(0x0D, fp);
  std::fputc(0x1A, fp);
  std::fclose(fp);
  return 0;
}

FAUX std::int16_t SCDDOPENX(std::int16_t* handle, const char* name, std::int16_t mode) {
  Donnees d;
  d.chemin = Chemin(name);
  FILE* fp = std::fopen(d.chemin.c_str(), "rb");
  if (!fp) return Err(KVDB_ERR_NOFILE);
  std::int32_t n = 0;
  bool ok = LitEntete(fp, d, &n);
  std::uint16_t at = 1;
  for (int i = 0; ok && 32 + 32 * (i + 1) < d.entete; ++i) {
    std::uint8_t f[32];
    if (std::fread(f, 1, 32, fp) != 32 || f[0] == 0x0D) break;
    KVDB_FIELD k{};
    std::memcpy(k.name, f, 11);
    k.type = f[11];
    k.length = f[16];
    k.decimals = f[17];
    d.champs.push_back(k);
    d.places.push_back(at);
    at = static_cast<std::uint16_t>(at + k.length);
  }
  std::fclose(fp);
  if (!ok) return Err(KVDB_ERR_DAMAGED);
  d.enreg.assign(d.taille, ' ');
  d.variante = static_cast<std::int16_t>(mode & KVDB_VARIANT_MASK);
  *handle = g_suivant++;
  g_donnees[*handle] = d;
  return 0;
}

FAUX std::int16_t SCDDCLOSE(std::int16_t handle) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  std::erase_if(g_verrous, [&](const Verrou& v) { return v.handle == handle; });
  g_donnees.erase(handle);
  return 0;
}

FAUX std::int16_t SCDDRINFOH(std::int16_t handle, KVDB_DINFO* info) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  info->count = Compte(*d);
  info->size = static_cast<std::int16_t>(d->taille);
  info->fields = static_cast<std::int16_t>(d->champs.size());
  info->variant = d->variante;
  info->memo = 0;
  for (const KVDB_FIELD& f : d->champs) info->memo |= f.type == 'M';
  info->record = d->enreg.data();
  return 0;
}

FAUX std::int16_t SCDDFINFO(std::int16_t handle, std::int16_t field, KVDB_FIELD* out) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  if (field < 1 || field > static_cast<int>(d->champs.size())) return Err(KVDB_ERR_ARG);
  *out = d->champs[static_cast<std::size_t>(field - 1)];
  return 0;
}

FAUX std::int16_t SCDDSIZE(std::int16_t handle, std::int32_t* count) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  *count = Compte(*d);
  return 0;
}

FAUX std::int16_t SCDDRGET(std::int16_t handle, std::int32_t rec) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  if (rec < 1 || rec > Compte(*d)) return Err(KVDB_ERR_ARG);
  FILE* fp = std::fopen(d->chemin.c_str(), "rb");
  if (!fp) return Err(KVDB_ERR_IO);
  std::fseek(fp, d->entete + static_cast<long>(rec - 1) * d->taille, SEEK_SET);
  std::size_t got = std::fread(d->enreg.data(), 1, d->taille, fp);
  std::fclose(fp);
  if (got != d->taille) return Err(KVDB_ERR_IO);
  d->courant = rec;
  return d->enreg[0] == '*' ? KVDB_DELETED : 0;
}

FAUX std::int16_t SCDDRPUT(std::int16_t handle, std::int32_t* rec, std::int16_t flags) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  std::int32_t n = Compte(*d);
  std::int32_t at = flags == KVDB_OVERWRITE ? *rec : n + 1;
  if (at < 1 || at > n + 1) return Err(KVDB_ERR_ARG);
  FILE* fp = std::fopen(d->chemin.c_str(), "r+b");
  if (!fp) return Err(KVDB_ERR_IO);
  std::fseek(fp, d->entete + static_cast<long>(at - 1) * d->taille, SEEK_SET);
  std::fwrite(d->enreg.data(), 1, d->taille, fp);
  if (at == n + 1) std::fputc(0x1A, fp);
  std::fclose(fp);
  if (at == n + 1) FixeCompte(*d, at);
  *rec = at;
  d->courant = at;
  return 0;
}

namespace {
std::int16_t Marque(std::int16_t handle, std::int32_t rec, char mark) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  if (rec < 1 || rec > Compte(*d)) return Err(KVDB_ERR_ARG);
  FILE* fp = std::fopen(d->chemin.c_str(), "r+b");
  if (!fp) return Err(KVDB_ERR_IO);
  std::fseek(fp, d->entete + static_cast<long>(rec - 1) * d->taille, SEEK_SET);
  std::fputc(mark, fp);
  std::fclose(fp);
  if (d->courant == rec) d->enreg[0] = static_cast<std::uint8_t>(mark);
  return 0;
}
}  // namespace

FAUX std::int16_t SCDDRDEL(std::int16_t handle, std::int32_t rec) { return Marque(handle, rec, '*'); }
FAUX std::int16_t SCDDRUNDEL(std::int16_t handle, std::int32_t rec) { return Marque(handle, rec, ' '); }
FAUX std::int16_t SCDDRSTAT(std::int16_t handle) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  return d->enreg[0] == '*' ? KVDB_DELETED : 0;
}

namespace {
std::uint16_t* PlaceMemo(Donnees* d, std::int16_t field, std::size_t* at) {
  if (field < 1 || field > static_cast<int>(d->champs.size())) return nullptr;
  *at = d->places[static_cast<std::size_t>(field - 1)];
  return reinterpret_cast<std::uint16_t*>(1);
}
}  // namespace

FAUX std::int16_t SCDDFGET(std::int16_t handle, std::int16_t field, std::int32_t* block) {
  Donnees* d = D(handle);
  std::size_t at = 0;
  if (!d || !PlaceMemo(d, field, &at)) return Err(KVDB_ERR_ARG);
  std::string t(reinterpret_cast<const char*>(d->enreg.data()) + at, 10);
  *block = static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10));
  return 0;
}

FAUX std::int16_t SCDDFPUT(std::int16_t handle, std::int16_t field, std::int32_t block) {
  Donnees* d = D(handle);
  std::size_t at = 0;
  if (!d || !PlaceMemo(d, field, &at)) return Err(KVDB_ERR_ARG);
  char t[11];
  if (block) std::snprintf(t, sizeof t, "%10d", static_cast<int>(block));
  else std::memset(t, ' ', 10);
  std::memcpy(d->enreg.data() + at, t, 10);
  return 0;
}

FAUX std::int16_t SCDDLOCK(std::int16_t handle, std::int16_t mode) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  if (Conflit(d->chemin, handle, mode, 0)) return Err(KVDB_LOCKED);
  g_verrous.push_back({d->chemin, handle, mode, 0});
  return 0;
}

FAUX std::int16_t SCDDUNLOCK(std::int16_t handle, std::int16_t mode) {
  std::erase_if(g_verrous, [&](const Verrou& v) { return v.handle == handle && v.rec == 0 && v.mode == mode; });
  return 0;
}

FAUX std::int16_t SCDDRLOCK(std::int16_t handle, std::int32_t rec, std::int16_t mode) {
  Donnees* d = D(handle);
  if (!d) return Err(KVDB_ERR_HANDLE);
  if (mode == 6) {
    std::erase_if(g_verrous, [&](const Verrou& v) { return v.handle == handle && v.rec && (!rec || v.rec == rec); });
    return 0;
  }
  if (Conflit(d->chemin, handle, mode, rec)) return Err(KVDB_LOCKED);
  g_verrous.push_back({d->chemin, handle, mode, rec});
  return 0;
}

// ---- memos: 512-byte blocks, a text ended by two 0x1A ----

FAUX std::int16_t SCDTCREATE(const char* name) {
  FILE* fp = std::fopen(Chemin(name).c_str(), "wb");
  if (!fp) return Err(KVDB_ERR_NOFILE);
  std::uint8_t b[512] = {};
  std::uint32_t next = 1;
  std::memcpy(b, &next, 4);
  std::fwrite(b, 1, 512, fp);
  std::fclose(fp);
  return 0;
}

FAUX std::int16_t SCDTOPENX(std::int16_t* handle, const char* name, std::int16_t) {
  std::string p = Chemin(name);
  FILE* fp = std::fopen(p.c_str(), "rb");
  if (!fp) return Err(KVDB_ERR_NOFILE);
  std::fclose(fp);
  *handle = g_suivant++;
  g_memos[*handle] = Memo{p};
  return 0;
}

FAUX std::int16_t SCDTCLOSE(std::int16_t handle) { return g_memos.erase(handle) ? 0 : Err(KVDB_ERR_HANDLE); }

FAUX std::int16_t SCDTRGETH(std::int16_t handle, std::int32_t block, char** text) {
  *text = nullptr;
  auto it = g_memos.find(handle);
  if (it == g_memos.end()) return Err(KVDB_ERR_HANDLE);
  FILE* fp = std::fopen(it->second.chemin.c_str(), "rb");
  if (!fp) return Err(KVDB_ERR_IO);
  std::fseek(fp, block * 512L, SEEK_SET);
  std::string t;
  int c, prev = 0;
  while ((c = std::fgetc(fp)) != EOF) {
    if (c == 0x1A && prev == 0x1A) {
      t.pop_back();
      break;
    }
    t += static_cast<char>(c);
    prev = c;
  }
  std::fclose(fp);
  *text = static_cast<char*>(std::malloc(t.size() + 1));
  std::memcpy(*text, t.c_str(), t.size() + 1);
  return 0;
}

FAUX std::int16_t SCDTRPUT(std::int16_t handle, std::int32_t* block, const char* text, std::int16_t) {
  auto it = g_memos.find(handle);
  if (it == g_memos.end()) return Err(KVDB_ERR_HANDLE);
  FILE* fp = std::fopen(it->second.chemin.c_str(), "r+b");
  if (!fp) return Err(KVDB_ERR_IO);
  std::uint32_t next = 1;
  std::fread(&next, 4, 1, fp);
  std::size_t n = std::strlen(text) + 2;
  std::fseek(fp, static_cast<long>(next) * 512, SEEK_SET);
  std::fwrite(text, 1, n - 2, fp);
  std::fputc(0x1A, fp);
  std::fputc(0x1A, fp);
  std::uint32_t blocks = static_cast<std::uint32_t>((n + 511) / 512);
  std::vector<char> pad(blocks * 512 - n, 0);
  std::fwrite(pad.data(), 1, pad.size(), fp);
  *block = static_cast<std::int32_t>(next);
  next += blocks;
  std::fseek(fp, 0, SEEK_SET);
  std::fwrite(&next, 4, 1, fp);
  std::fclose(fp);
  return 0;
}

// ---- indexes ----

FAUX std::int16_t SCDNCREATE(const char* name, const char* expr, std::int16_t type, std::int16_t length,
                             std::int16_t unique) {
  std::string p = name;
  std::string ext = p.substr(p.rfind('.') + 1);
  for (char& c : ext) c = static_cast<char>(c & ~0x20);
  if (ext != "NDX" && ext != "NTX") return Err(KVDB_ERR_UNSUPPORTED);
  Index x;
  x.chemin = Chemin(name);
  x.type = static_cast<char>(type);
  x.ntx = ext == "NTX";
  x.longueur = !x.ntx && type != 'C' ? 8 : length;
  x.unique = unique;
  x.expr = expr;
  Ecrit(x);
  return 0;
}

#define FAUX_GENRE(L, NTX)                                                                                    \
  FAUX std::int16_t SCD##L##OPENX(std::int16_t* h, const char* name, std::int16_t) { return Ouvre(h, name, NTX); } \
  FAUX std::int16_t SCD##L##CLOSE(std::int16_t h) { return Ferme(h); }                                        \
  FAUX std::int16_t SCD##L##INFO(std::int16_t h, KVDB_INFO* info) { return Info(h, info); }                   \
  FAUX std::int16_t SCD##L##KADD(std::int16_t h, const char* key, std::int32_t rec) { return Ajoute(h, key, rec); } \
  FAUX std::int16_t SCD##L##KDEL(std::int16_t h, const char* key, std::int32_t rec) { return Retire(h, key, rec); } \
  FAUX std::int16_t SCD##L##KFIND(std::int16_t h, char* key, std::int16_t len, std::int32_t* rec, std::int16_t mode) { \
    return Cherche(h, key, len, rec, mode);                                                                     \
  }                                                                                                             \
  FAUX std::int16_t SCD##L##KTOP(std::int16_t h, char* key, std::int32_t* rec) { return Pas(h, key, rec, 0); } \
  FAUX std::int16_t SCD##L##KBOT(std::int16_t h, char* key, std::int32_t* rec) { return Pas(h, key, rec, 1); } \
  FAUX std::int16_t SCD##L##KNEXT(std::int16_t h, char* key, std::int32_t* rec) { return Pas(h, key, rec, 2); } \
  FAUX std::int16_t SCD##L##KPREV(std::int16_t h, char* key, std::int32_t* rec) { return Pas(h, key, rec, 3); } \
  FAUX std::int16_t SCD##L##KCUR(std::int16_t h, char* key, std::int32_t* rec) { return Pas(h, key, rec, 4); }  \
  FAUX std::int16_t SCD##L##KMAKEH(std::int16_t data, std::int16_t h, char** block) { return FaitCle(data, h, block); } \
  FAUX std::int16_t SCD##L##KDATE(char* key, const char* date, std::int16_t) {                                \
    if (NTX) std::memcpy(key, date, 8);                                                                         \
    else std::memcpy(key, Double(Nombre(std::string(date, 8))).data(), 8);                                      \
    return 0;                                                                                                   \
  }
FAUX_GENRE(N, false)
FAUX_GENRE(C, true)
#undef FAUX_GENRE

FAUX std::int16_t SCDNKNUM(char* key, double value) {
  std::memcpy(key, &value, 8);
  return 0;
}
FAUX std::int16_t SCDCKNUM(std::int16_t h, char* key, double value) {
  Index* x = X(h);
  if (!x) return Err(KVDB_ERR_HANDLE);
  char t[64];
  std::snprintf(t, sizeof t, "%*.0f", x->longueur, value);
  std::memcpy(key, t, static_cast<std::size_t>(x->longueur));
  return 0;
}

// .IDX and .MDX: not served.
#define FAUX_SANS(L, H)                                                                                       \
  FAUX std::int16_t SCD##L##OPENX(H*, const char*, std::int16_t) { return Err(KVDB_ERR_UNSUPPORTED); }        \
  FAUX std::int16_t SCD##L##CLOSE(H) { return Err(KVDB_ERR_HANDLE); }                                         \
  FAUX std::int16_t SCD##L##INFO(H, KVDB_INFO*) { return Err(KVDB_ERR_HANDLE); }                              \
  FAUX std::int16_t SCD##L##KADD(H, const char*, std::int32_t) { return Err(KVDB_ERR_HANDLE); }               \
  FAUX std::int16_t SCD##L##KDEL(H, const char*, std::int32_t) { return Err(KVDB_ERR_HANDLE); }               \
  FAUX std::int16_t SCD##L##KFIND(H, char*, std::int16_t, std::int32_t*, std::int16_t) { return Err(KVDB_ERR_HANDLE); } \
  FAUX std::int16_t SCD##L##KTOP(H, char*, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }                    \
  FAUX std::int16_t SCD##L##KBOT(H, char*, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }                    \
  FAUX std::int16_t SCD##L##KNEXT(H, char*, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }                   \
  FAUX std::int16_t SCD##L##KPREV(H, char*, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }                   \
  FAUX std::int16_t SCD##L##KCUR(H, char*, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }                    \
  FAUX std::int16_t SCD##L##KMAKEH(std::int16_t, H, char**) { return Err(KVDB_ERR_HANDLE); }                  \
  FAUX std::int16_t SCD##L##KNUM(char*, double) { return Err(KVDB_ERR_HANDLE); }                              \
  FAUX std::int16_t SCD##L##KDATE(char*, const char*, std::int16_t) { return Err(KVDB_ERR_HANDLE); }
FAUX_SANS(I, std::int16_t)
FAUX_SANS(M, std::int32_t)
#undef FAUX_SANS
FAUX std::int16_t SCDIKTYPE(std::int16_t, std::int16_t*) { return Err(KVDB_ERR_HANDLE); }
FAUX std::int16_t SCDMTINFO(std::int32_t, std::int16_t, KVDB_INFO*) { return Err(KVDB_ERR_HANDLE); }
FAUX std::int16_t SCDMTUSEX(std::int32_t, std::int16_t, std::int32_t*) { return Err(KVDB_ERR_HANDLE); }
FAUX std::int16_t SCDMTCLOSE(std::int32_t) { return Err(KVDB_ERR_HANDLE); }
