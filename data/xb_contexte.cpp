// The open xBase files of the current-file context: opening a data file
// with its fields and memo file, opening its indexes with their keys, the
// look-ups by prefix, logical name, number, index path, key and field, and
// closing.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "data/xb.h"
#include "data/xb_pilote.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "win/memory.h"

namespace kv {
namespace {

// Keeps one context per client, listing the open xBase files and remembering a current file,
// index, key and field. vXB_Ouvre checks the names, opens the data file and hangs its fields and
// memo on a new list entry; vXB_Index then adds an index and its keys to a file already open. The
// look-ups move the current pointers that later calls work on, so call order matters: a close acts
// on the file made current last. vXB_InitContexte has to run before a file is opened.
struct XB_Etat {
  XB_Contexte* pCtx;
};
win::PerClient<XB_Etat> g(KvSegment());

std::size_t Longueur(const char* s) { return s ? std::strlen(s) : 0; }

// A field may be bound under two identifiers, such as CL.NOM by prefix and CLIENT.NOM by logical
// name; both are unbound before the row goes. The longest, 8 + 1 + 10 characters, fits in nom.
void LibereChamps(XB_Fichier* f) {
  char nom[32];
  for (XB_Champ* c = f->pChamps; c;) {
    XB_Champ* next = c->pSuivant;
    if (c->hChaine) vWrLibereChaine(c->hChaine);
    if (f->szPrefixe[0]) {
      std::snprintf(nom, sizeof nom, "%s.%s", f->szPrefixe, c->szNom);
      nWrDelieIdentificateur(nom, 0);
      std::snprintf(nom, sizeof nom, "%s.%s", f->szNom, c->szNom);
      nWrDelieIdentificateur(nom, 0);
    }
    vXB_LibereChamp(c);
    c = next;
  }
  f->pChamps = nullptr;
}

// Keys go before indexes because each key points at its index. With close false the rows are just
// memory, as in a pending description, and no driver handle is closed.
void LibereIndex(XB_Fichier* f, bool close) {
  for (XB_Cle* k = f->pCles; k;) {
    XB_Cle* next = k->pSuivant;
    delete k;
    k = next;
  }
  f->pCles = nullptr;
  for (XB_Index* i = f->pIndex; i;) {
    XB_Index* next = i->pSuivant;
    if (close) vXB_FermeIndex(i->hIndex, i->nGenre);
    delete i;
    i = next;
  }
  f->pIndex = nullptr;
  f->pPositionne = f->pFiltre = nullptr;
}

// The field rows from the driver's descriptors, offsets from 1.
bool ConstruitChamps(XB_Fichier* f) {
  // Offset 0 is left to the record's deletion mark. Fields of lengths 10 and 8 get offsets 1 and
  // 11, and at ends on 19.
  std::uint16_t at = 1;
  XB_Champ** tail = &f->pChamps;
  for (std::uint16_t n = 1; n <= f->wNbChamps; ++n) {
    XB_DescChamp d{};
    if (!bXB_InfoChamp(f->hDonnees, n, &d)) return false;
    XB_Champ* c = pXB_NouveauChamp();
    if (!c) return false;
    nQF_Plie(d.szNom, c->szNom, 10);
    c->cType = d.cType;
    c->wLongueur = d.wLongueur;
    // -1 marks a type F field, whose decimals stXB_RefChamp then encodes as 0xFF.
    c->nDecimales = d.cType == 'F' ? -1 : static_cast<std::int16_t>(d.wDecimales);
    c->bTypeValeur = d.cType == 'M' ? TYP_DYN : (d.cType == 'N' || d.cType == 'F') ? TYP_NUMTEXTE : TYP_CHF;
    c->wPosition = at;
    c->wNumero = n;
    at = static_cast<std::uint16_t>(at + d.wLongueur);
    if (d.cType == 'M') f->bMemo = 1;
    *tail = c;
    tail = &c->pSuivant;
  }
  return true;
}

}  // namespace

XB_Contexte* XbCtx() { return g->pCtx; }

// The row comes from GlobalAlloc, so it must be released with vXB_LibereChamp and not with delete.
// Null is answered when the allocation fails.
XB_Champ* pXB_NouveauChamp() {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, sizeof(XB_Champ));
  void* p = h ? win::GlobalLock(h) : nullptr;
  return p ? new (p) XB_Champ{} : nullptr;
}

void vXB_LibereChamp(XB_Champ* c) {
  if (win::SEL s = c ? win::SelectorOf(c) : 0) win::GlobalFree(s);
}

void vXB_InitContexte() {
  vXB_LibereContexte();
  g->pCtx = new (std::nothrow) XB_Contexte{};
}

void vXB_OublieContexte() { *g = XB_Etat{}; }

// The files are closed while the context is still in place, because vXB_FermeTout reaches them
// through it. A pending description is not in the file list and needs its own release. The driver
// goes last, after the closes.
void vXB_LibereContexte() {
  if (!g->pCtx) return;
  vXB_FermeTout();
  if (XB_Fichier* d = g->pCtx->pDecrit) vXB_LibereFichier(d);
  delete g->pCtx;
  g->pCtx = nullptr;
  bXB_LiberePilote();
}

// Kind 1 compares the two-character prefix, any other kind the logical name. A miss leaves the
// current file unchanged.
bool bXB_ChercheFichier(const char* name, int kind) {
  XB_Contexte* c = XbCtx();
  if (!c || !name || !name[0]) return false;
  for (XB_Fichier* f = c->pFichiers; f; f = f->pSuivant)
    if (kind == 1 ? bQF_MemeNom(f->szPrefixe, name, 2) : bQF_MemeNom(f->szNom, name, 8)) {
      c->pCourant = f;
      return true;
    }
  return false;
}

bool bXB_TrouveFichier(const char* name) {
  if (!bXB_ChercheFichier(name, 2)) return false;
  XB_Fichier* f = pstXB_Courant();
  if (Ctx()) Ctx()->wNumFichier = f->wNumero;
  std::memcpy(G().szFichierOp, "        ", 9);
  std::memcpy(G().szFichierOp, f->szNom, std::strlen(f->szNom));
  return true;
}

bool bXB_FichierParNumero(std::uint16_t number) {
  XB_Contexte* c = XbCtx();
  if (!c) return false;
  for (XB_Fichier* f = c->pFichiers; f; f = f->pSuivant)
    if (f->wNumero == number) {
      c->pCourant = f;
      return true;
    }
  return false;
}

bool bXB_ChercheIndex(const char* path) {
  XB_Fichier* f = pstXB_Courant();
  if (!f) return false;
  for (XB_Index* i = f->pIndex; i; i = i->pSuivant)
    if (bQF_MemeNom(i->szChemin, path, 80)) {
      XbCtx()->pIndexCourant = i;
      return true;
    }
  return false;
}

// A hit also makes the key's index current and stores the name in the file, so that a later
// statement can find the key again. If two indexes hold the same key name, the first in list order
// wins.
bool bXB_ChercheCle(const char* key) {
  XB_Fichier* f = pstXB_Courant();
  if (!f || !key || !key[0]) return false;
  for (XB_Cle* k = f->pCles; k; k = k->pSuivant)
    if (bQF_MemeNom(k->szNom, key, 10)) {
      XbCtx()->pCleCourante = k;
      XbCtx()->pIndexCourant = k->pIndex;
      std::memcpy(f->szCleCourante, k->szNom, sizeof f->szCleCourante);
      return true;
    }
  return false;
}

bool bXB_ChercheChamp(const char* field) {
  XB_Fichier* f = pstXB_Courant();
  if (!f) return false;
  for (XB_Champ* c = f->pChamps; c; c = c->pSuivant)
    if (bQF_MemeNom(c->szNom, field, 10)) {
      XbCtx()->pChampCourant = c;
      return true;
    }
  return false;
}

// The reference points into the file's own storage: a memo at its text handle, another field at
// its bytes in the record buffer. It must not be used after the file is closed.
WR_RefVariable stXB_RefChamp(XB_Fichier* f, XB_Champ* c) {
  if (c->bTypeValeur == TYP_DYN) return {win::FarFromPtr(&c->hChaine), TYP_DYN, 2, 1, 0};
  std::uint16_t length = c->wLongueur;
  std::uint16_t decimals = c->nDecimales < 0 ? 0 : static_cast<std::uint16_t>(c->nDecimales);
  // Numeric text packs the length in the high byte and the decimals in the low one: length 8 with
  // 2 decimals gives 0x0802, a type F field of length 10 gives 0x0AFF.
  if (c->bTypeValeur == TYP_NUMTEXTE)
    length = static_cast<std::uint16_t>((c->wLongueur << 8) | (c->nDecimales < 0 ? 0xFF : decimals));
  return {win::FarFromPtr(f->pEnreg + c->wPosition), c->bTypeValeur, length, 1, decimals};
}

// Splits name, type, length and decimals, where parts may be left off from the end. PRIX,N,8,2
// gives PRIX, N, 8 and 2; PRIX alone gives type 0 and -1 for both numbers. On false the outputs
// may be partly filled.
bool bXB_Texte(const char* text, std::size_t maxName, char* name, char* type, int* length, int* decimals) {
  *type = 0;
  *length = *decimals = -1;
  const char* comma = std::strchr(text, ',');
  std::size_t n = comma ? static_cast<std::size_t>(comma - text) : std::strlen(text);
  while (n && text[n - 1] == ' ') --n;
  std::size_t from = 0;
  while (from < n && text[from] == ' ') ++from;
  if (n - from < 1 || n - from > maxName) return false;
  char copie[16] = {};
  std::memcpy(copie, text + from, n - from);
  nQF_Plie(copie, name, maxName);
  if (std::strlen(name) != n - from) return false;  // a blank inside the name
  if (!comma) return true;
  const char* p = comma + 1;
  while (*p == ' ') ++p;
  if (!*p) return false;
  char t = static_cast<char>(*p & ~0x20);
  *type = t;
  ++p;
  while (*p == ' ') ++p;
  // Reads a comma and a number, or accepts the end of the text and leaves the output at -1.
  // Negative values are refused, so -1 can only mean not given.
  auto nombre = [&](int* out) {
    if (*p != ',') return *p == 0;
    ++p;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v > 9999) return false;
    *out = static_cast<int>(v);
    p = end;
    while (*p == ' ') ++p;
    return true;
  };
  if (!nombre(length)) return false;
  if (*p && !nombre(decimals)) return false;
  return *p == 0;
}

void vXB_VerifieNoms(const char* name, const char* prefix, const char* path) {
  std::size_t n = Longueur(name);
  if (n < 1 || n > 8) vQF_ErreurGlue(9, pszQF_Message(2408));
  // The file in operation, as the lock box names it.
  std::memcpy(G().szFichierOp, "        ", 9);
  nQF_Plie(name, G().szFichierOp, 8);
  if (Longueur(prefix) != 2) vQF_ErreurGlue(9, pszQF_Message(2409));
  if (!Longueur(path)) vQF_ErreurGlue(9, pszQF_Message(2410));
  // The file record holds 80 characters of path.
  if (Longueur(path) > 80) vQF_ErreurGlue(9, path);
  if (!bXB_PiloteCharge()) vXB_ChargeKVDB();
  QF_Contexte* c = Ctx();
  // The look-ups leave the QF current file as it was.
  QF_Fichier* courant = c ? c->pCourant : nullptr;
  bool nom = c && pQF_ChercheFichier(name, 2), prefixe = c && pQF_ChercheFichier(prefix, 1);
  if (c) c->pCourant = courant;
  if (nom) vQF_ErreurGlue(1, name);
  if (prefixe) vQF_ErreurGlue(2, prefix);
  // The files of the analysis not used yet would be reached by the same
  // names later: they conflict too.
  QF_Glue& q = G();
  if (c && q.bLie && q.m.BQFKVDNOMBREFICHIER) {
    std::int16_t older = 0, count = 0, version = 0;
    if (q.m.BQFKVDNOMBREFICHIER(&c->stReference, &older, &count, &version)) {
      for (std::int16_t i = 0; i <= count; ++i) {
        char p[3] = {}, nm[9] = {}, label[31] = {}, chemin[261] = {};
        if (!q.m.BQFKVDINFOFICHIER(&c->stReference, i, p, nm, label, chemin)) continue;
        if (bQF_MemeNom(nm, name, 8)) vQF_ErreurGlue(1, name);
        if (bQF_MemeNom(p, prefix, 2)) vQF_ErreurGlue(2, prefix);
      }
    }
  }
  XB_Contexte* x = XbCtx();
  for (XB_Fichier* f = x ? x->pFichiers : nullptr; f; f = f->pSuivant) {
    // The same name and prefix together pass, as a reopening that vXB_Ouvre settles; one matching
    // without the other is a conflict.
    bool sameName = bQF_MemeNom(f->szNom, name, 8), samePrefix = bQF_MemeNom(f->szPrefixe, prefix, 2);
    if (sameName && !samePrefix) vQF_ErreurGlue(3, name);
    if (samePrefix && !sameName) vQF_ErreurGlue(4, prefix);
  }
}

// A file already open under this prefix is kept with its indexes and position when the path
// matches, and noLock is then ignored. With another path it is closed and replaced.
void vXB_Ouvre(const char* name, const char* prefix, const char* path, bool noLock) {
  vXB_VerifieNoms(name, prefix, path);
  XB_Contexte* x = XbCtx();
  if (bXB_ChercheFichier(prefix, 1)) {
    if (bQF_MemeNom(x->pCourant->szChemin, path, 80)) return;
    vXB_FermeFichier();
  }
  std::int16_t handle = 0, variant = 0;
  if (!bXB_OuvreDonnees(path, &handle, &variant, noLock)) vQF_ErreurGlue(5, path);
  auto* f = new (std::nothrow) XB_Fichier{};
  if (!f) {
    vXB_FermeDonnees(handle);
    vQF_ErreurGlue(5, path);
  }
  nQF_Plie(name, f->szNom, 8);
  nQF_Plie(prefix, f->szPrefixe, 2);
  f->wNumero = static_cast<std::uint16_t>(handle + XB_BASE_NUMERO);
  f->bOuvert = 1;
  f->bEnDehors = 1;
  vQF_Copie(f->szChemin, sizeof f->szChemin, path);
  f->hDonnees = handle;
  f->nVariante = variant;
  f->nGenreMemo = -1;
  // State 3 is the position before the first entry: a forward step from it reads the top entry, a
  // backward one answers the end.
  f->nEtat = 3;
  char mode = H().ModeBlocage;
  if ((mode == 'A' || mode == 'C') && !noLock) f->wBlocage = 1;
  XB_Fichier** tail = &x->pFichiers;
  while (*tail) tail = &(*tail)->pSuivant;
  *tail = f;
  // The file is listed and current before its fields are read, so that vXB_FermeFichier can undo a
  // failure in the steps below.
  x->pCourant = f;
  if (!bXB_InfoDonnees(handle, &f->wTailleEnreg, &f->wNbChamps, &f->pEnreg) || !ConstruitChamps(f)) {
    vXB_FermeFichier();
    vQF_ErreurGlue(5, path);
  }
  // The memo file is tried for even without an M field; failing to open it is an error only when
  // the file has one.
  if (bXB_OuvreMemo(path, f->szCheminMemo, &f->hMemo, &f->nGenreMemo) || !f->bMemo) return;
  std::string p = path;
  vXB_FermeFichier();
  vQF_ErreurGlue(15, p.c_str());
}

// The file must already be open under its logical name. An index already open on this path just
// becomes current, and the key given is not compared.
void vXB_Index(const char* name, const char* path, const char* key) {
  std::size_t n = Longueur(name);
  if (n < 1 || n > 8) vQF_ErreurGlue(9, pszQF_Message(2408));
  if (!Longueur(path)) vQF_ErreurGlue(9, pszQF_Message(2410));
  if (Longueur(path) > 80) vQF_ErreurGlue(9, path);
  if (Longueur(key) > 10) vQF_ErreurGlue(9, pszQF_Message(2411));
  if (!bXB_TrouveFichier(name)) vQF_ErreurGlue(6, name);
  if (bXB_ChercheIndex(path)) return;
  XB_Fichier* f = pstXB_Courant();
  std::int32_t handle = 0;
  std::int16_t kind = 0;
  if (!bXB_OuvreIndex(path, &handle, &kind)) vQF_ErreurGlue(7, path);
  // These kinds hold a single key, whose name has to come from the caller. The other kinds supply
  // their tag names themselves.
  bool oneKey = kind == 1 || kind == 3 || kind == 5;
  if (oneKey && !Longueur(key)) {
    vXB_FermeIndex(handle, kind);
    vQF_ErreurGlue(7, path);
  }
  auto* ix = new (std::nothrow) XB_Index{};
  if (!ix) {
    vXB_FermeIndex(handle, kind);
    vQF_ErreurGlue(7, path);
  }
  vQF_Copie(ix->szChemin, sizeof ix->szChemin, path);
  ix->nGenre = kind;
  ix->hIndex = handle;
  XB_Index** itail = &f->pIndex;
  while (*itail) itail = &(*itail)->pSuivant;
  *itail = ix;
  XbCtx()->pIndexCourant = ix;
  XB_Cle** ktail = &f->pCles;
  while (*ktail) ktail = &(*ktail)->pSuivant;
  auto ajoute = [&](const char* keyName, char type, std::uint16_t length, bool unique, std::int32_t tag) {
    auto* k = new (std::nothrow) XB_Cle{};
    if (!k) return false;
    nQF_Plie(keyName, k->szNom, 10);
    k->cType = type;
    k->wLongueur = length > XB_TAILLE_CLE ? XB_TAILLE_CLE : length;
    k->bUnique = unique;
    k->hTag = tag;
    k->pIndex = ix;
    *ktail = k;
    ktail = &k->pSuivant;
    return true;
  };
  bool ok = true;
  if (oneKey) {
    char type = 0;
    std::uint16_t length = 0;
    bool unique = false;
    ok = bXB_InfoIndex(handle, kind, &type, &length, &unique) && ajoute(key, type, length, unique, handle);
  } else {
    int found = 0;
    // Tag numbers are tried from 50 down to 1 and those without an answer passed over, so the keys
    // are listed with the highest tag first. Finding none is an error.
    for (std::int16_t t = 50; ok && t >= 1; --t) {
      char tagName[12] = {}, type = 0;
      std::uint16_t length = 0;
      bool unique = false;
      std::int32_t tag = 0;
      if (!bXB_InfoTag(handle, t, tagName, &type, &length, &unique, &tag)) continue;
      ok = ajoute(tagName, type, length, unique, tag);
      ++found;
    }
    ok = ok && found;
  }
  if (!ok) vQF_ErreurGlue(7, path);
  static const std::int16_t kVariante[] = {0, 2, 2, 3, 8, 6};
  if (!bXB_RouvreDonnees(f, kVariante[kind])) vQF_ErreurGlue(7, path);
}

// The caller takes the file out of the list first. Indexes are closed only when there is a data
// handle: a pending description has index rows that were never opened.
void vXB_LibereFichier(XB_Fichier* f) {
  LibereChamps(f);
  vXB_LibereEnreg(f->pEnreg);
  LibereIndex(f, f->hDonnees > 0);
  delete f;
}

void vXB_FermeFichier() {
  XB_Contexte* x = XbCtx();
  XB_Fichier* f = x ? x->pCourant : nullptr;
  if (!f) return;
  for (XB_Fichier** p = &x->pFichiers; *p; p = &(*p)->pSuivant)
    if (*p == f) {
      *p = f->pSuivant;
      break;
    }
  // hDonnees keeps its value after this close, and vXB_LibereFichier relies on it to close the
  // indexes too.
  vXB_FermeDonnees(f->hDonnees);
  if (f->hMemo) vXB_FermeMemo(f->hMemo, f->nGenreMemo);
  vXB_LibereFichier(f);
  x->pCourant = nullptr;
  x->pIndexCourant = nullptr;
  x->pCleCourante = nullptr;
  x->pChampCourant = nullptr;
}

void vXB_FermeTout() {
  XB_Contexte* x = XbCtx();
  while (x && x->pFichiers) {
    x->pCourant = x->pFichiers;
    vXB_FermeFichier();
  }
}

}  // namespace kv
