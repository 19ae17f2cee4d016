// The database statements on xBase files: the operation's prologue and
// epilogue (the operation lock, the unlock delay), reading a record with
// its memos and keys, adding and rewriting records with every index kept in
// step, moves and searches along an index with the file's position state,
// filters, saved positions and the file locks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "data/xb.h"
#include "data/xb_pilote.h"
#include "sb/sb.h"
#include "win/codepage.h"

namespace kv {
namespace {

enum : std::uint16_t { B_LECTURE = 1, B_FICHIER = 2, B_TOTAL = 4, B_MODIF = 8 };
constexpr std::uint16_t B_FICHIERS = B_FICHIER | B_TOTAL | B_MODIF;

const char* Msg(std::uint16_t id) { return pszQF_Message(id); }

[[noreturn]] void Erreur(int code, std::uint16_t id) { vQF_ErreurGlue(code, Msg(id)); }

[[noreturn]] void ErreurEnreg(int code, std::int32_t n) {
  char t[80];
  std::snprintf(t, sizeof t, Msg(2435), static_cast<long>(n));
  vQF_ErreurGlue(code, t);
}

bool ModeAuto() { return H().ModeBlocage == 'A'; }

// ---- lock retries ----

// A lock call retried while another program holds the lock: true when
// obtained; false leaves h.Erreur 100 with the lock states.
template <class Op>
bool Verrou(Op op) {
  QF_VariablesH& h = H();
  for (;;) {
    std::int16_t r = op();
    if (r != KVDB_LOCKED) return true;
    h.Erreur = 100;
    if (!bQF_DecideReessai(0)) break;
  }
  h.Erreur = 100;
  h.Trouve = 0;
  h.EnDehors = 1;
  h.Bloque = 1;
  if (XB_Fichier* f = pstXB_Courant()) f->bEnDehors = 1;
  return false;
}

void Attente() {
  std::int16_t tenths = P().nDelai;
  if (tenths <= 0) return;
  // A monotonic clock, and never more than the largest delay.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 * std::min<int>(tenths, 10));
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
}

// ---- the untested states of the previous statement ----

void ControleNonTeste(int which, std::int16_t& state, int code, std::uint16_t id) {
  QF_Glue& g = G();
  bool pending = g.abControle[which] && state && !g.abTeste[which];
  state = 0;
  g.abTeste[which] = 0;
  if (pending) Erreur(code, id);
}

void Prologue(XB_Fichier* f) {
  QF_VariablesH& h = H();
  QF_Glue& g = G();
  h.Erreur = 0;
  h.EnDehors = 0;
  h.Trouve = 1;
  h.NumEnr = 0;
  h.Actif = 1;
  h.Sup = 0;
  h.Niveau = 1;
  g.nEssais = h.NbEssais;
  h.ErrPasse = 0;
  ControleNonTeste(CTRL_BLOCAGE, h.Bloque, 16, 2428);
  ControleNonTeste(CTRL_DOUBLON, h.Doublon, 18, 2430);
  ControleNonTeste(CTRL_INTEGRITE, h.Integrite, 20, 3773);
  if (ModeAuto() || (f->wBlocage & B_FICHIERS)) return;
  if (Verrou([&] { return XbAppel(P().c.SCDDLOCK, f->hDonnees, std::int16_t{1}); })) f->bVerrouOp = 1;
  else h.Niveau = 2;
}

void Epilogue(XB_Fichier* f) {
  if (!f->bVerrouOp) return;
  f->bVerrouOp = 0;
  XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{1});
  Attente();
}

// ---- record buffer, conversions ----

template <class Op>
void ParTextes(XB_Fichier* f, Op op) {
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant)
    if (c->cType == 'C') op(reinterpret_cast<char*>(f->pEnreg + c->wPosition), c->wLongueur);
}

// The driver's buffer from the program's, text fields in the OEM set. A
// rewrite keeps the stored record's deletion mark; a new record is live.
void VersPilote(XB_Fichier* f, bool rewrite) {
  std::uint8_t* d = pXB_EnregPilote(f->hDonnees);
  if (!d) return;
  std::uint8_t mark = d[0];
  std::memcpy(d, f->pEnreg, f->wTailleEnreg);
  d[0] = rewrite ? mark : ' ';
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant)
    if (c->cType == 'C' && f->bOuvert)
      win::AnsiToOemBuff(reinterpret_cast<char*>(d + c->wPosition), reinterpret_cast<char*>(d + c->wPosition),
                         c->wLongueur);
}

void DuPilote(XB_Fichier* f) {
  const std::uint8_t* d = pXB_EnregPilote(f->hDonnees);
  if (!d) return;
  std::memcpy(f->pEnreg, d, f->wTailleEnreg);
  if (f->bOuvert)
    ParTextes(f, [](char* t, std::size_t n) { win::OemToAnsiBuff(t, t, static_cast<win::UINT>(n)); });
}

void LibereMemo(XB_Champ* c) {
  if (c->hChaine) vWrLibereChaine(c->hChaine);
  c->hChaine = 0;
}

// The memos of the record just read, into the fields' texts.
void LitMemos(XB_Fichier* f) {
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant) {
    if (c->cType != 'M') continue;
    LibereMemo(c);
    std::int32_t block = 0;
    if (XbAppel(P().c.SCDDFGET, f->hDonnees, static_cast<std::int16_t>(c->wNumero), &block)) Erreur(11, 2436);
    if (!block || G().bMemoNon || f->nGenreMemo != 1) continue;
    char* text = nullptr;
    std::int16_t r = XbAppel(P().c.SCDTRGETH, f->hMemo, block, &text);
    if (r || !text) {
      if (text) XbAppel(P().c._SCMFREE, static_cast<void*>(text));
      Erreur(11, 2436);
    }
    std::string t = text;
    XbAppel(P().c._SCMFREE, static_cast<void*>(text));
    if (f->bOuvert) win::OemToAnsiBuff(t.data(), t.data(), static_cast<win::UINT>(t.size()));
    c->hChaine = hWrNouvelleChaine(t.data(), static_cast<std::uint16_t>(std::min<std::size_t>(t.size(), 65000)), 0);
    if (c->hChaine) vWrAdopteChaine(c->hChaine);
  }
}

// The text of a memo field to write, in the file's set; null when none.
bool TexteMemo(XB_Fichier* f, XB_Champ* c, std::string* out) {
  if (!c->hChaine) return false;
  out->assign(pWrTexteChaine(c->hChaine), wWrLongueurChaine(c->hChaine));
  if (f->bOuvert) win::AnsiToOemBuff(out->data(), out->data(), static_cast<win::UINT>(out->size()));
  return true;
}

// Writes the memos into the driver's buffer: new memos, or over the stored
// record's blocks (`blocks`, one per memo field in order) when given.
bool EcritMemos(XB_Fichier* f, const std::vector<std::int32_t>* blocks) {
  bool off = G().bMemoNon || f->nGenreMemo != 1;
  std::size_t i = 0;
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant) {
    if (c->cType != 'M') continue;
    std::int32_t block = blocks ? (*blocks)[i++] : 0;
    if (off) {
      // The stored memos stay as they are (none for a new record).
      if (XbAppel(P().c.SCDDFPUT, f->hDonnees, static_cast<std::int16_t>(c->wNumero), block)) return false;
      continue;
    }
    std::string t;
    bool has = TexteMemo(f, c, &t);
    if (!has && !block) {
      if (XbAppel(P().c.SCDDFPUT, f->hDonnees, static_cast<std::int16_t>(c->wNumero), std::int32_t{0})) return false;
      continue;
    }
    if (!has) t = " ";
    std::int16_t flags = block ? KVDB_OVERWRITE : 0;
    if (XbAppel(P().c.SCDTRPUT, f->hMemo, &block, t.c_str(), flags)) return false;
    if (XbAppel(P().c.SCDDFPUT, f->hDonnees, static_cast<std::int16_t>(c->wNumero), block)) return false;
  }
  return true;
}

// The records marked deleted among the first `count`, each read; the
// driver's buffer and current record are left as they were.
std::int32_t Rayes(XB_Fichier* f, std::int32_t count) {
  KVDB_DINFO info{};
  if (XbAppel(P().c.SCDDRINFOH, f->hDonnees, &info) || !info.record || info.size <= 0) return 0;
  std::uint8_t* buffer = info.record;
  std::vector<std::uint8_t> kept(buffer, buffer + info.size);
  std::int32_t n = 0;
  for (std::int32_t i = 1; i <= count; ++i) n += XbAppel(P().c.SCDDRGET, f->hDonnees, i) == KVDB_DELETED;
  if (f->lNumEnreg > 0) XbAppel(P().c.SCDDRGET, f->hDonnees, f->lNumEnreg);
  std::memcpy(buffer, kept.data(), kept.size());
  return n;
}

// ---- reading ----

bool CommencePar(const XB_Fichier* f, const XB_Cle* k, const std::uint8_t* key) {
  std::uint16_t n = f->wLgRecherche;
  if (!n) return true;  // a first or a last: every entry is found
  bool mdxNum = k->pIndex->nGenre == 2 && (k->cType == 'N' || k->cType == 'F');
  for (std::uint16_t i = 0; i < n; ++i) {
    std::uint8_t a = key[i], b = f->abRecherche[i];
    if (mdxNum && i == 1) a &= 0x80, b &= 0x80;
    if (a != b) return false;
  }
  return true;
}

// Reads record n: 0 read, 1 a deleted record (read all the same), -37
// locked by another program; another failure raises error 11 when `raise`,
// else it is answered.
std::int16_t Lit(XB_Fichier* f, std::int32_t n, int lockKind, bool raise, bool matches) {
  QF_VariablesH& h = H();
  bool lock = (lockKind == 1 || (lockKind == 2 && matches)) && !ModeAuto() && !(f->wBlocage & (B_FICHIER | B_TOTAL));
  if (lock && !Verrou([&] { return XbAppel(P().c.SCDDRLOCK, f->hDonnees, n, std::int16_t{7}); })) {
    h.Erreur = 0;
    return KVDB_LOCKED;
  }
  std::int16_t r = XbAppel(P().c.SCDDRGET, f->hDonnees, n);
  if (r == KVDB_DELETED && lock) XbAppel(P().c.SCDDRLOCK, f->hDonnees, n, std::int16_t{6});
  if (r != 0 && r != KVDB_DELETED) {
    if (raise) ErreurEnreg(11, n);
    return r;
  }
  DuPilote(f);
  LitMemos(f);
  f->lNumEnreg = n;
  h.NumEnr = n;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant) {
    std::memset(k->abCle, 0, sizeof k->abCle);
    std::int16_t m = nXB_FaitCle(f->hDonnees, k, k->abCle);
    if (m && raise) Erreur(11, 2437);
    if (m) return m;
  }
  return r;
}

// ---- keys ----

XB_Cle* Cle(XB_Fichier* f, const char* name) {
  if (!f->pCles) Erreur(10, 2438);
  if (!bXB_ChercheCle(name)) vQF_ErreurGlue(10, name);
  return XbCtx()->pCleCourante;
}

double Reel(const QF_Valeur& v) {
  WR_Valeur x{};
  std::memcpy(&x, v.ab, std::min<std::size_t>(v.wTaille, sizeof x));
  switch (v.bType) {
    case TYP_OCTET: return x.b;
    case TYP_ENTIER: return x.n;
    case TYP_ENTIERNS: return x.w;
    case TYP_LONG: return x.l;
    case TYP_REEL4: return x.r4;
    case TYP_REEL8: return x.r8;
    default: return std::strtod(reinterpret_cast<const char*>(v.ab), nullptr);
  }
}

std::string TexteDe(const QF_Valeur& v) {
  if (v.bType >= TYP_OCTET && v.bType <= TYP_REEL8 && v.bType != TYP_REEL6) {
    char t[40];
    std::snprintf(t, sizeof t, "%.0f", Reel(v));
    return t;
  }
  return std::string(reinterpret_cast<const char*>(v.ab), strnlen(reinterpret_cast<const char*>(v.ab), v.wTaille));
}

// The search key of a value for key k, with its length; `whole` pads a
// text to the key's length, to find one entry exactly.
void CleDeValeur(const XB_Cle* k, const QF_Valeur& v, std::uint8_t* out, std::uint16_t* length, bool whole = false) {
  std::memset(out, 0, XB_TAILLE_CLE + 1);
  char* key = reinterpret_cast<char*>(out);
  bool ntx = k->pIndex->nGenre == 5;
  std::int16_t r = 0;
  if (k->cType == 'D') {
    std::string t = TexteDe(v);
    t.resize(8, ' ');
    r = nXB_CleDate(k, key, t.c_str());
    *length = ntx ? k->wLongueur : 8;
  } else if (k->cType == 'N' || k->cType == 'F') {
    r = nXB_CleNombre(k, key, Reel(v));
    *length = ntx ? k->wLongueur : k->pIndex->nGenre == 2 ? 12 : 8;
  } else {
    std::string t = TexteDe(v);
    if (t.size() > k->wLongueur || whole) t.resize(k->wLongueur, ' ');
    win::AnsiToOemBuff(t.data(), key, static_cast<win::UINT>(t.size()));
    *length = static_cast<std::uint16_t>(t.size());
  }
  if (r) Erreur(11, 2437);
}

bool FiltreSur(const XB_Fichier* f, const XB_Cle* k) { return f->bFiltre && f->pFiltre == k; }

// ---- moves and searches ----

enum Mouvement { M_PREMIER, M_DERNIER, M_SUIVANT, M_PRECEDENT, M_RECHERCHE };

struct Deplacement {
  XB_Fichier* f;
  XB_Cle* k;
  bool read;
  int lockKind;
};

// The end states of a move.
void Fin(const Deplacement& d, int how, const std::uint8_t* key) {
  QF_VariablesH& h = H();
  XB_Fichier* f = d.f;
  if (how == 1) {  // locked
    h.Erreur = 100;
    h.EnDehors = 1;
    h.Trouve = h.Actif = h.Sup = 0;
    h.Bloque = 1;
  } else if (how == 2) {  // nothing found
    h.Erreur = 2;
    h.EnDehors = 1;
    h.Trouve = h.Actif = h.Sup = 0;
    h.NumEnr = 0;
  } else {
    h.Erreur = 0;
    h.EnDehors = 0;
    bool deleted = d.read && XbAppel(P().c.SCDDRSTAT, f->hDonnees) == KVDB_DELETED;
    h.Actif = deleted ? 0 : 1;
    h.Sup = deleted ? 1 : 0;
    if (!deleted && CommencePar(f, d.k, key)) {
      h.Trouve = 1;
    } else if (!deleted) {
      h.Trouve = 0;
      h.Erreur = 1;
    }
  }
  f->bEnDehors = h.EnDehors;
}

// Keys compared in their index's order: numeric and date keys of .NDX
// files are doubles, the others compare as bytes.
int Compare(const XB_Cle* k, const std::uint8_t* a, const std::uint8_t* b, std::uint16_t n) {
  if (k->pIndex->nGenre == 1 && k->cType != 'C' && n >= 8) {
    double x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return std::memcmp(a, b, n);
}

bool Dessus(const XB_Fichier* f, const std::uint8_t* key) {
  return f->wLgHaut && Compare(f->pFiltre, key, f->abHaut, f->wLgHaut) > 0;
}
bool Dessous(const XB_Fichier* f, const std::uint8_t* key) {
  return f->wLgBas && Compare(f->pFiltre, key, f->abBas, f->wLgBas) < 0;
}

// One step in a direction from the file's position state: the driver's
// answer (0 an entry in key/rec).
std::int16_t Pas(Deplacement& d, bool forward, char* key, std::int32_t* rec) {
  XB_Fichier* f = d.f;
  std::int16_t r;
  if (f->nEtat == 1) {
    // The saved entry first, then the step from it.
    std::memcpy(key, f->abDerniere, XB_TAILLE_CLE);
    *rec = f->lDerniere;
    nXB_OpCle(K_FIND, d.k, key, rec, static_cast<std::int16_t>(d.k->wLongueur), 2);
    f->nEtat = 0;
  }
  // The states beyond the last entry the step reaches and before its first.
  std::int16_t passe = forward ? 2 : 3, avant = forward ? 3 : 2;
  if (f->nEtat == passe) return KVDB_END;
  if (f->nEtat == avant) {
    f->nEtat = 0;
    r = nXB_OpCle(forward ? K_TOP : K_BOT, d.k, key, rec);
    if (r) f->nEtat = avant;
    return r;
  }
  r = nXB_OpCle(forward ? K_NEXT : K_PREV, d.k, key, rec);
  if (r) f->nEtat = passe;
  return r;
}

void Deplace(Deplacement& d, Mouvement m) {
  QF_VariablesH& h = H();
  XB_Fichier* f = d.f;
  XB_Cle* k = d.k;
  char key[XB_TAILLE_CLE + 1] = {};
  std::int32_t rec = 0;
  std::int16_t r = 0;
  bool forward = true;
  bool filtre = FiltreSur(f, k);
  switch (m) {
    case M_SUIVANT:
    case M_PRECEDENT:
      if (f->pPositionne != k) vQF_ErreurGlue(13, k->szNom);
      forward = m == M_SUIVANT;
      r = Pas(d, forward, key, &rec);
      break;
    case M_PREMIER:
      f->pPositionne = k;
      f->wLgRecherche = 0;
      f->nEtat = 0;
      if (filtre) {
        std::memcpy(key, f->abBas, XB_TAILLE_CLE);
        r = nXB_OpCle(K_FIND, k, key, &rec, static_cast<std::int16_t>(f->wLgBas), 1);
        if (r == KVDB_NOTEQUAL) r = nXB_OpCle(K_NEXT, k, key, &rec);
      } else {
        r = nXB_OpCle(K_TOP, k, key, &rec);
      }
      if (r) f->nEtat = 3;
      break;
    case M_DERNIER:
      forward = false;
      f->pPositionne = k;
      f->wLgRecherche = 0;
      f->nEtat = 0;
      if (filtre) {
        std::memcpy(key, f->abHaut, XB_TAILLE_CLE);
        r = nXB_OpCle(K_FIND, k, key, &rec, static_cast<std::int16_t>(f->wLgHaut), 1);
        if (r == 0) {
          while ((r = nXB_OpCle(K_NEXT, k, key, &rec)) == 0 && !Dessus(f, reinterpret_cast<std::uint8_t*>(key))) {
          }
          r = r ? nXB_OpCle(K_BOT, k, key, &rec) : nXB_OpCle(K_PREV, k, key, &rec);
        } else if (r == KVDB_NOTEQUAL) {
          // The first entry above the bound, then the one before it.
          r = nXB_OpCle(K_NEXT, k, key, &rec);
          r = r ? nXB_OpCle(K_BOT, k, key, &rec) : nXB_OpCle(K_PREV, k, key, &rec);
        } else if (r == KVDB_END) {
          r = nXB_OpCle(K_BOT, k, key, &rec);
        }
      } else {
        r = nXB_OpCle(K_BOT, k, key, &rec);
      }
      if (r) f->nEtat = 2;
      break;
    case M_RECHERCHE:
      f->pPositionne = k;
      f->nEtat = 0;
      std::memcpy(key, f->abRecherche, XB_TAILLE_CLE);
      r = nXB_OpCle(K_FIND, k, key, &rec, static_cast<std::int16_t>(f->wLgRecherche), 1);
      if (r == KVDB_NOTEQUAL) r = nXB_OpCle(K_NEXT, k, key, &rec);
      if (r) f->nEtat = 2;
      break;
  }
  int lockKind = d.lockKind;
  std::int32_t locked = 0;
  for (;;) {
    if (r) return Fin(d, locked ? 1 : 2, nullptr);
    auto* ukey = reinterpret_cast<std::uint8_t*>(key);
    if (filtre && ((forward && Dessus(f, ukey)) || (!forward && Dessous(f, ukey)))) {
      // Outside the filter: the position stays on the last entry inside it.
      nXB_OpCle(forward ? K_PREV : K_NEXT, k, key, &rec);
      return Fin(d, locked ? 1 : 2, nullptr);
    }
    std::memcpy(f->abDerniere, key, XB_TAILLE_CLE);
    f->lDerniere = rec;
    h.NumEnr = rec;
    f->lNumEnreg = rec;
    if (!d.read) return Fin(d, 0, ukey);
    std::int16_t got = Lit(f, rec, lockKind, true, CommencePar(f, k, ukey));
    if (got == 0 && !locked) return Fin(d, 0, ukey);
    if (got == 0 || (got == KVDB_LOCKED && locked)) {
      h.NumEnr = locked;
      return Fin(d, 1, ukey);
    }
    if (got == KVDB_LOCKED) {
      if (m == M_PREMIER || m == M_DERNIER || m == M_RECHERCHE) {
        h.NumEnr = rec;
        return Fin(d, 1, ukey);
      }
      // The locked record is kept; the move steps back and reads there.
      locked = rec;
      lockKind = 0;
      forward = !forward;
      r = Pas(d, forward, key, &rec);
      if (r) {
        // Nothing before it: the position goes back before the locked one.
        f->nEtat = forward ? 2 : 3;
        h.NumEnr = locked;
        return Fin(d, 1, nullptr);
      }
      continue;
    }
    // A deleted record is passed over.
    r = Pas(d, forward, key, &rec);
  }
}

// ---- writing ----

// Every key of the driver's buffer, one per key description.
std::vector<std::string> FaitCles(XB_Fichier* f) {
  std::vector<std::string> keys;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant) {
    std::uint8_t b[XB_TAILLE_CLE + 1] = {};
    if (nXB_FaitCle(f->hDonnees, k, b)) Erreur(12, 2437);
    keys.emplace_back(reinterpret_cast<char*>(b), k->wLongueur);
  }
  return keys;
}

// Whether a key of a unique index is already held by another record.
bool Doublon(XB_Fichier* f, const std::vector<std::string>& keys, std::int32_t self) {
  std::size_t i = 0;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant, ++i) {
    if (!k->bUnique) continue;
    char key[XB_TAILLE_CLE + 1] = {};
    std::memcpy(key, keys[i].data(), keys[i].size());
    std::int32_t rec = 0;
    if (nXB_OpCle(K_FIND, k, key, &rec, static_cast<std::int16_t>(k->wLongueur), 1) == 0 && rec != self &&
        std::memcmp(key, keys[i].data(), keys[i].size()) == 0)
      return true;
  }
  return false;
}

std::string Tampon(const std::string& key) {
  std::string b = key;
  b.resize(XB_TAILLE_CLE + 1, '\0');
  return b;
}

// Puts the keys of record n into the indexes: every key for a new record
// (`old` null), else only the changed ones, the old entry removed first. On
// a duplicate every change made is undone and false answered.
bool AjouteCles(XB_Fichier* f, const std::vector<std::string>& keys, std::int32_t n,
                const std::vector<std::string>* old) {
  std::size_t i = 0;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant, ++i) {
    if (old && (*old)[i] == keys[i]) continue;
    std::string key = Tampon(keys[i]);
    if (old) nXB_OpCle(K_DEL, k, Tampon((*old)[i]).data(), &n);
    std::int16_t r = nXB_OpCle(K_ADD, k, key.data(), &n);
    if (r == 0) continue;
    if (r != KVDB_DUPLICATE) Erreur(12, old ? 2450 : 2443);
    if (old) nXB_OpCle(K_ADD, k, Tampon((*old)[i]).data(), &n);
    std::size_t m = 0;
    for (XB_Cle* q = f->pCles; q != k; q = q->pSuivant, ++m) {
      if (old && (*old)[m] == keys[m]) continue;
      nXB_OpCle(K_DEL, q, Tampon(keys[m]).data(), &n);
      if (old) nXB_OpCle(K_ADD, q, Tampon((*old)[m]).data(), &n);
    }
    H().Doublon = 1;
    return false;
  }
  return true;
}

// The positioned index's entry, saved before a write and found again after.
void SauveEntree(XB_Fichier* f) {
  if (!f->pPositionne || (f->nEtat != 0 && f->nEtat != 1)) return;
  if (f->nEtat == 0) {
    char key[XB_TAILLE_CLE + 1] = {};
    std::int32_t rec = 0;
    if (nXB_OpCle(K_CUR, f->pPositionne, key, &rec)) {
      f->nEtat = 2;
      return;
    }
    std::memcpy(f->abDerniere, key, XB_TAILLE_CLE);
    f->lDerniere = rec;
  }
  f->nEtat = 1;
}

void RetrouveEntree(XB_Fichier* f) {
  if (f->nEtat != 1 || !f->pPositionne) return;
  char key[XB_TAILLE_CLE + 1] = {};
  std::memcpy(key, f->abDerniere, XB_TAILLE_CLE);
  std::int32_t rec = f->lDerniere;
  if (nXB_OpCle(K_FIND, f->pPositionne, key, &rec, static_cast<std::int16_t>(f->pPositionne->wLongueur), 2) == 0)
    f->nEtat = 0;
}

bool VerrouEnreg(XB_Fichier* f, std::int32_t n) {
  if (ModeAuto() || (f->wBlocage & (B_FICHIER | B_TOTAL))) return true;
  return Verrou([&] { return XbAppel(P().c.SCDDRLOCK, f->hDonnees, n, std::int16_t{5}); });
}

void DeverrouEnreg(XB_Fichier* f, std::int32_t n) {
  if (ModeAuto() || G().bPeriode) return;
  XbAppel(P().c.SCDDRLOCK, f->hDonnees, n, std::int16_t{6});
}

// A new record at the end (HAjoute, HEcrit at count + 1). A duplicate on a
// unique index appends nothing: the record stays out of the file.
void Ajoute(XB_Fichier* f) {
  QF_VariablesH& h = H();
  VersPilote(f, false);
  std::vector<std::string> keys = FaitCles(f);
  if (Doublon(f, keys, 0)) {
    h.Doublon = 1;
    return;
  }
  if (!EcritMemos(f, nullptr)) Erreur(12, 2441);
  std::int32_t n = 0;
  if (XbAppel(P().c.SCDDRPUT, f->hDonnees, &n, std::int16_t{0})) Erreur(12, 2442);
  f->lNumEnreg = n;
  h.NumEnr = n;
  if (!AjouteCles(f, keys, n, nullptr)) {
    // Another program took the key meanwhile: the record goes again.
    XbAppel(P().c.SCDDRDEL, f->hDonnees, n);
    f->lNumEnreg = 0;
    h.NumEnr = 0;
  }
}

// Rewrites record n (1..count) with its memos, every changed key moved.
void Reecrit(XB_Fichier* f, std::int32_t n, std::uint16_t writeError) {
  QF_VariablesH& h = H();
  // The stored record gives the keys and memo blocks to replace.
  if (XbAppel(P().c.SCDDRGET, f->hDonnees, n) < 0) ErreurEnreg(12, n);
  std::vector<std::string> old = FaitCles(f);
  std::vector<std::int32_t> blocks;
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant) {
    if (c->cType != 'M') continue;
    std::int32_t b = 0;
    XbAppel(P().c.SCDDFGET, f->hDonnees, static_cast<std::int16_t>(c->wNumero), &b);
    blocks.push_back(b);
  }
  VersPilote(f, true);
  std::vector<std::string> keys = FaitCles(f);
  if (Doublon(f, keys, n)) {
    h.Doublon = 1;
    return;
  }
  // The keys move first: a duplicate found by another program meanwhile
  // leaves the record as it is stored.
  if (!AjouteCles(f, keys, n, &old)) return;
  if (!EcritMemos(f, &blocks)) Erreur(12, 2448);
  std::int32_t at = n;
  if (XbAppel(P().c.SCDDRPUT, f->hDonnees, &at, KVDB_OVERWRITE)) {
    if (writeError) Erreur(12, writeError);
    ErreurEnreg(12, n);
  }
  std::size_t i = 0;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant, ++i) {
    std::memset(k->abCle, 0, sizeof k->abCle);
    std::memcpy(k->abCle, keys[i].data(), keys[i].size());
  }
  f->lNumEnreg = n;
  h.NumEnr = n;
}

void Ecrit(XB_Fichier* f, std::int32_t n) {
  if (n <= 0) Erreur(12, 2439);
  if (!VerrouEnreg(f, n)) return;
  std::int32_t count = 0;
  XbAppel(P().c.SCDDSIZE, f->hDonnees, &count);
  if (n > count + 1) {
    DeverrouEnreg(f, n);
    Erreur(12, 2440);
  }
  SauveEntree(f);
  if (n == count + 1) Ajoute(f);
  else Reecrit(f, n, 0);
  RetrouveEntree(f);
  DeverrouEnreg(f, n);
}

// ---- statements ----

bool VerrouAjout(XB_Fichier* f) {
  if (f->wBlocage & B_MODIF) {
    H().Erreur = 100;
    H().Bloque = 1;
    return false;
  }
  if (ModeAuto() || (f->wBlocage & (B_FICHIER | B_TOTAL))) return true;
  return Verrou([&] { return XbAppel(P().c.SCDDLOCK, f->hDonnees, std::int16_t{5}); });
}

void HAjoute(XB_Fichier* f) {
  if (!VerrouAjout(f)) return;
  bool locked = !ModeAuto() && !(f->wBlocage & (B_FICHIER | B_TOTAL));
  vQF_Puis(
      [&] {
        SauveEntree(f);
        Ajoute(f);
        RetrouveEntree(f);
      },
      [&] {
        if (locked) XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{5});
      });
}

void HModifie(XB_Fichier* f) {
  std::int32_t n = f->lNumEnreg;
  if (n <= 0) Erreur(12, 2439);
  if (!VerrouEnreg(f, n)) return;
  SauveEntree(f);
  Reecrit(f, n, 2449);
  RetrouveEntree(f);
  DeverrouEnreg(f, n);
}

void HRaye(XB_Fichier* f) {
  std::int32_t n = f->lNumEnreg;
  if (n <= 0) Erreur(12, 2439);
  if (!VerrouEnreg(f, n)) return;
  if (XbAppel(P().c.SCDDRDEL, f->hDonnees, n)) Erreur(12, 2445);
  DeverrouEnreg(f, n);
  H().NumEnr = n;
}

void HLit(XB_Fichier* f, std::int32_t n, int lockKind) {
  QF_VariablesH& h = H();
  if (n <= 0) Erreur(11, 2439);
  std::int16_t r = Lit(f, n, lockKind, false, true);
  if (r == KVDB_LOCKED) {
    h.Erreur = 100;
    h.EnDehors = 1;
    h.Trouve = h.Actif = h.Sup = 0;
    h.Bloque = 1;
  } else if (r != 0 && r != KVDB_DELETED) {
    h.Erreur = 2;
    h.EnDehors = 1;
    h.Trouve = h.Actif = h.Sup = 0;
  } else {
    h.Actif = r == 0;
    h.Sup = r != 0;
    h.NumEnr = n;
  }
  f->bEnDehors = h.EnDehors;
}

void Replace(XB_Fichier* f, XB_Cle* k, const std::uint8_t* key, std::int32_t n, const QF_Valeur* search) {
  QF_VariablesH& h = H();
  f->pPositionne = k;
  f->nEtat = 0;
  std::memcpy(f->abDerniere, key, XB_TAILLE_CLE);
  f->lDerniere = n;
  f->wLgRecherche = 0;
  if (search && H().Lenr > 0) {
    std::memset(f->abRecherche, 0, sizeof f->abRecherche);
    std::uint16_t len = static_cast<std::uint16_t>(std::min<int>(H().Lenr, XB_TAILLE_CLE));
    win::AnsiToOemBuff(reinterpret_cast<const char*>(search->ab), reinterpret_cast<char*>(f->abRecherche), len);
    f->wLgRecherche = len;
  }
  char buf[XB_TAILLE_CLE + 1] = {};
  std::memcpy(buf, key, XB_TAILLE_CLE);
  std::int32_t rec = n;
  if (nXB_OpCle(K_FIND, k, buf, &rec, static_cast<std::int16_t>(k->wLongueur), 2)) {
    f->nEtat = 2;
    h.Erreur = 2;
    h.EnDehors = 1;
    h.Trouve = h.Actif = h.Sup = 0;
    h.NumEnr = 0;
  } else {
    h.NumEnr = rec;
    f->lNumEnreg = rec;
  }
  f->bEnDehors = h.EnDehors;
}

void SauvePosition(XB_Fichier* f) {
  std::size_t i = 0;
  for (XB_Cle* k = f->pCles; k && i < std::size(f->aSauve); k = k->pSuivant, ++i) {
    XB_Fichier::Sauve& s = f->aSauve[i];
    std::memset(s.ab, 0, sizeof s.ab);
    s.l = 0;
    if (nXB_OpCle(K_CUR, k, reinterpret_cast<char*>(s.ab), &s.l)) s.l = 0;
  }
  f->lSauveNumEnr = f->lNumEnreg;
  f->bPosition = 1;
  G().nResultat = static_cast<std::int16_t>(f->wNumero);
}

void RetourPosition(XB_Fichier* f) {
  QF_VariablesH& h = H();
  if (!f->bPosition) vQF_ErreurGlue(22, f->szNom);
  std::size_t i = 0;
  for (XB_Cle* k = f->pCles; k && i < std::size(f->aSauve); k = k->pSuivant, ++i) {
    XB_Fichier::Sauve& s = f->aSauve[i];
    if (s.l <= 0) continue;
    char key[XB_TAILLE_CLE + 1] = {};
    std::memcpy(key, s.ab, XB_TAILLE_CLE);
    std::int32_t rec = s.l;
    nXB_OpCle(K_FIND, k, key, &rec, static_cast<std::int16_t>(k->wLongueur), 2);
    if (k == f->pPositionne) {
      std::memcpy(f->abDerniere, s.ab, XB_TAILLE_CLE);
      f->lDerniere = s.l;
      f->nEtat = 0;
    }
  }
  h.NumEnr = f->lSauveNumEnr;
  if (h.NumEnr > 0) {
    std::int16_t r = Lit(f, h.NumEnr, 0, false, true);
    h.Erreur = r == 0 || r == KVDB_DELETED ? 0 : 2;
    h.EnDehors = h.Erreur ? 1 : 0;
    h.Actif = r == 0;
    h.Sup = r == KVDB_DELETED;
  }
  f->bEnDehors = h.EnDehors;
}

// ---- locks ----

void LibereVerrous(XB_Fichier* f) {
  if (f->wBlocage & B_TOTAL) XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{2});
  if (f->wBlocage & B_FICHIER) XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{3});
  if (f->wBlocage & B_MODIF) XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{4});
  XbAppel(P().c.SCDDRLOCK, f->hDonnees, std::int32_t{0}, std::int16_t{6});
  f->wBlocage = static_cast<std::uint16_t>(f->wBlocage & ~B_FICHIERS);
}

void BloqueFichier(XB_Fichier* f, std::int16_t mode, std::uint16_t bit) {
  if (ModeAuto()) return;
  if (mode == 2) LibereVerrous(f);
  else if (f->wBlocage & B_FICHIERS) return;
  // The operation lock of this statement gives way to the file's own.
  if (f->bVerrouOp) {
    XbAppel(P().c.SCDDUNLOCK, f->hDonnees, std::int16_t{1});
    f->bVerrouOp = 0;
  }
  if (Verrou([&] { return XbAppel(P().c.SCDDLOCK, f->hDonnees, mode); }))
    f->wBlocage = static_cast<std::uint16_t>(f->wBlocage | bit);
}

void Deverrouille(XB_Fichier* f) {
  if (ModeAuto()) return;
  LibereVerrous(f);
  Attente();
}

// ---- the file of a statement ----

bool FichierDe(int index) {
  switch (index) {
    case 1: case 4: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
    case 19: case 20: case 22: case 25: case 26: case 30: case 31: case 40: case 41: case 42: case 43: case 44:
    case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55: case 78:
    case 79: case 80: case 81: case 82: case 83: case 94: case 95: case 96: case 105: case 106: case 107:
    case 111: case 5:
      return true;
    default:
      return false;
  }
}

struct Forme {
  std::uint8_t index;
  Mouvement m;
  bool read;
  int lock;  // 1 lock, 2 lock when found, 0 none, -1 the plain form
};
constexpr Forme kFormes[] = {
    {11, M_DERNIER, true, -1},   {12, M_DERNIER, false, 0},   {13, M_PRECEDENT, true, -1},
    {14, M_PRECEDENT, false, 0}, {15, M_PREMIER, true, -1},   {16, M_PREMIER, false, 0},
    {17, M_RECHERCHE, true, -1}, {18, M_RECHERCHE, false, 0}, {19, M_SUIVANT, true, -1},
    {20, M_SUIVANT, false, 0},   {41, M_DERNIER, true, 1},    {42, M_PRECEDENT, true, 2},
    {43, M_PRECEDENT, true, 2},  {44, M_PREMIER, true, 1},    {45, M_RECHERCHE, true, 1},
    {46, M_RECHERCHE, true, 2},  {47, M_SUIVANT, true, 2},    {48, M_SUIVANT, true, 2},
    {79, M_DERNIER, true, 0},    {80, M_PRECEDENT, true, 0},  {81, M_PREMIER, true, 0},
    {82, M_RECHERCHE, true, 0},  {83, M_SUIVANT, true, 0},
};

// The plain forms lock during a lock period, and in the mode 'C' on a file
// opened to lock its records on reading.
int GenrePlain(const XB_Fichier* f) {
  return G().bPeriode || (H().ModeBlocage == 'C' && (f->wBlocage & B_LECTURE)) ? 1 : 0;
}

void Execute(int index, QF_Args& a, XB_Fichier* f) {
  QF_VariablesH& h = H();
  QF_Contexte* c = Ctx();
  for (const Forme& fm : kFormes) {
    if (fm.index != index) continue;
    Deplacement d{f, Cle(f, a.t[1]), fm.read, fm.lock < 0 ? GenrePlain(f) : fm.lock};
    if (fm.m == M_RECHERCHE) CleDeValeur(d.k, c->stRecherche1, f->abRecherche, &f->wLgRecherche);
    return Deplace(d, fm.m);
  }
  switch (index) {
    case 10: return HLit(f, a.numero, GenrePlain(f));
    case 40: return HLit(f, a.numero, 1);
    case 78: return HLit(f, a.numero, 0);
    case 1: return HAjoute(f);
    case 4: return Ecrit(f, a.numero);
    case 22: return HModifie(f);
    case 25: case 30: return HRaye(f);
    case 26: {
      XB_Cle* k = Cle(f, a.t[1]);
      std::uint8_t key[XB_TAILLE_CLE + 1];
      std::uint16_t len = 0;
      CleDeValeur(k, c->stRecherche2, key, &len, true);
      return Replace(f, k, key, a.numero, a.n == 5 ? &c->stRecherche1 : nullptr);
    }
    case 111: {
      if (!bXB_ChercheCle(a.t[1])) vQF_ErreurGlue(10, a.t[1]);
      if (f->lNumEnreg <= 0) vQF_ErreurGlue(10, a.t[1]);
      XB_Cle* k = XbCtx()->pCleCourante;
      return Replace(f, k, k->abCle, f->lNumEnreg, nullptr);
    }
    case 31: {
      if (!bXB_ChercheCle(f->szCleCourante)) vQF_ErreurGlue(10, f->szCleCourante);
      XB_Cle* k = XbCtx()->pCleCourante;
      std::memcpy(a.sortie, k->abCle, std::min<std::size_t>(k->wLongueur, XB_TAILLE_CLE));
      a.sortie[XB_TAILLE_CLE] = 0;
      return;
    }
    case 9: {
      std::int32_t count = 0;
      XbAppel(P().c.SCDDSIZE, f->hDonnees, &count);
      h.Lenr = static_cast<std::int16_t>(f->wTailleEnreg);
      // The record count stays the file's own, marked records with it: a
      // program's HEcrit at h.NbEnr + 1 appends.
      h.NbSup = Rayes(f, count);
      h.NbEnr = count;
      h.Typ = f->pIndex ? 2 : 0;
      return;
    }
    case 94: f->lNumEnreg = 0; return;
    case 95: return SauvePosition(f);
    case 96:
      if (a.typeValeur == 1) vQF_ErreurGlue(23, "");
      return RetourPosition(f);
    case 49: return BloqueFichier(f, 3, B_FICHIER);
    case 51: return BloqueFichier(f, 2, B_TOTAL);
    case 54: return BloqueFichier(f, 4, B_MODIF);
    case 50: case 52: case 55: return Deverrouille(f);
    case 53:
      if (!ModeAuto()) XbAppel(P().c.SCDDRLOCK, f->hDonnees, a.numero, std::int16_t{6});
      return Attente();
    case 105: {
      XB_Cle* k = Cle(f, a.t[1]);
      CleDeValeur(k, c->stRecherche1, f->abBas, &f->wLgBas);
      CleDeValeur(k, c->stRecherche2, f->abHaut, &f->wLgHaut);
      f->pFiltre = k;
      f->bFiltre = 1;
      return;
    }
    case 106: f->bFiltre = f->pFiltre ? 1 : 0; return;
    case 107: f->bFiltre = 0; return;
    default: return;
  }
}

}  // namespace

bool bXB_Instruction(int index, QF_Args& a) {
  XB_Contexte* x = XbCtx();
  if (!x || !bXB_PiloteCharge()) return false;
  switch (index) {
    case 64:  // HPoste: the unlock delay, then the engine when there is one
      if (a.entier >= 30000 && a.entier <= 30010) vXB_FixeDelai(static_cast<std::int16_t>(a.entier - 30000));
      return !G().bLie;
    case 77:  // HFinVerrou: the record locks of every file go
      if (!ModeAuto())
        for (XB_Fichier* f = x->pFichiers; f; f = f->pSuivant)
          XbAppel(P().c.SCDDRLOCK, f->hDonnees, std::int32_t{0}, std::int16_t{6});
      return false;
    case 5:
      if (!a.t[0][0]) {
        vXB_FermeTout();
        return !G().bLie;
      }
      break;
    default: break;
  }
  if (!FichierDe(index)) return false;
  if (index == 96 && a.typeValeur == 1) {
    // The handle form names no file: a handle of an xBase file is refused.
    if (!bXB_FichierParNumero(static_cast<std::uint16_t>(a.entier))) return false;
    x->bDernierXB = 1;
    vQF_ErreurGlue(23, "");
  }
  if (!bXB_TrouveFichier(a.t[0])) {
    x->bDernierXB = 0;
    return false;
  }
  x->bDernierXB = 1;
  XB_Fichier* f = pstXB_Courant();
  if (index == 5) {
    vXB_FermeFichier();
    return true;
  }
  Prologue(f);
  if (H().Erreur) return true;
  vQF_Puis([&] { Execute(index, a, f); }, [&] { Epilogue(f); });
  return true;
}

}  // namespace kv
