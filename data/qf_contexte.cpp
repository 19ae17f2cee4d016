// The current-file context: opening and closing the analysis, the file
// descriptions built from it on first use, and the end of the engine's use.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dosprim.h"
#include "core/fic.h"
#include "core/mtf.h"
#include "core/names.h"
#include "data/qf_glue.h"
#include "data/sql.h"
#include "data/xb.h"
#include "kv/segment.h"
#include "sb/sb.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/task.h"

namespace kv {
namespace {

// One instance per client, behind G(), H() and Ctx().
win::PerClient<QF_Glue> g(KvSegment());

// Bit 0x10 marks a folder, which does not count as the file.
bool Existe(const char* path) {
  win::WORD attr = 0;
  return win::dos::GetAttributes(path, &attr) == 0 && !(attr & 0x10);
}

bool FixeChemin(qf::ANA_Reference& r, const char* path) {
  if (std::strlen(path) >= sizeof r.szChemin) return false;  // paths longer than the field are refused
  std::strcpy(r.szChemin, path);
  return true;
}

// The analysis file by the search order: the default library, the current
// folder, then "?:\QSF\" on the given drive, the current one, or C to Z.
// Answers the engine's format flag; the path starts with '?' when nothing
// was found or the engine refused it.
std::int16_t ChercheAnalyse(qf::ANA_Reference& r, const char* name, const char* argument, char drive) {
  // The search probes drives that may not answer, so error handling is off until the old setting
  // is put back below. No path may return in between.
  std::int16_t gestion = bFIC_FixeGestionErreurs(0);
  char fichier[16], chemin[300];
  std::snprintf(fichier, sizeof fichier, "%s.KVD", name);
  r = {};
  r.hFichier = -1;
  bool trouve = false;
  std::uint32_t offset = 0;
  // Inside a library the path is the library's own, and dwBase is where the member starts. A file
  // found on disk keeps dwBase at 0.
  if (bMTF_PositionMembre(fichier, chemin, &offset) && FixeChemin(r, chemin)) {
    r.dwBase = offset;
    trouve = true;
  }
  if (!trouve && !drive) {
    char dir[64] = {};
    win::dos::GetCurrentDir(0, dir);
    // The folder comes without outer separators, so one is added only when it is not empty; in the
    // root a second separator would appear otherwise.
    std::snprintf(chemin, sizeof chemin, "%c:\\%s%s%s", 'A' + win::dos::GetCurrentDrive(), dir, dir[0] ? "\\" : "",
                  fichier);
    trouve = Existe(chemin) && FixeChemin(r, chemin);
  }
  if (!trouve) {
    char d = drive ? drive : static_cast<char>('A' + win::dos::GetCurrentDrive());
    std::snprintf(chemin, sizeof chemin, "%c:\\QSF\\%s", d, fichier);
    trouve = Existe(chemin) && FixeChemin(r, chemin);
    // Only the drive letter of the path changes from one try to the next. Drives that cannot be
    // reached are skipped before their path is probed, and a drive named by the caller rules this
    // loop out.
    for (char l = 'C'; !trouve && !drive && l <= 'Z'; ++l) {
      if (!bFIC_LecteurAccessible(l)) continue;
      chemin[0] = l;
      trouve = Existe(chemin) && FixeChemin(r, chemin);
    }
  }
  bFIC_FixeGestionErreurs(gestion);
  std::int16_t older = 0, count = 0, version = 0;
  if (!trouve) {
    r.szChemin[0] = '?';
    r.szChemin[1] = 0;
  } else if (G().m.NQFINITKVD(&r, &older, &count, &version, argument ? argument : "") != 1) {
    r.szChemin[0] = '?';
  }
  return older;
}

void LibereBloc(void* p) {
  if (win::SEL s = p ? win::SelectorOf(p) : 0) win::GlobalFree(s);
}

// The interpreter's identifiers bound to a file's items and password.
void DelieIdentificateurs(QF_Fichier* f) {
  char nom[100];
  for (int i = 0; f->pRubriques && i < f->wNbRubriques; ++i) {
    QF_Rubrique& r = f->pRubriques[i];
    // Items with wCle 3 or 4 are skipped whole: their names are not unbound and no string is
    // released.
    if (r.wCle == 3 || r.wCle == 4) continue;
    std::snprintf(nom, sizeof nom, "%s.%s", f->szPrefixe, r.szNom);
    nWrDelieIdentificateur(nom, 0);
    // The handle is zeroed because this can run twice for one file, through vQF_DelieFichier and
    // again through vQF_LibereFichier; the string must be released once only.
    if (r.bTypeValeur == TYP_DYN && r.hChaine) {
      vWrLibereChaine(r.hChaine);
      r.hChaine = 0;
    }
  }
  std::snprintf(nom, sizeof nom, "H%s.PASSE", f->szPrefixe);
  nWrDelieIdentificateur(nom, 0);
}

}  // namespace

QF_Glue& G() { return *g; }
QF_VariablesH& H() { return g->h; }
QF_Contexte* Ctx() { return g->pCtx; }

void vQF_InitGlue() {
  // A client's data starts as a copy of another's: its contexts are not
  // this client's to free.
  *g = QF_Glue{};
  vXB_OublieContexte();
  vXB_OubliePilote();
  vSQL_Init();
}

void vQF_DelieFichier(QF_Fichier* f) { DelieIdentificateurs(f); }

// Frees the description and what it owns, but does not take it out of the context's list: the
// caller unlinks it first. The identifiers go first because their names are built from the items
// freed below.
void vQF_LibereFichier(QF_Fichier* f) {
  DelieIdentificateurs(f);
  for (qf::QF_Lien* l = f->pLiens; l;) {
    qf::QF_Lien* next = l->pSuivant;
    LibereBloc(l);
    l = next;
  }
  LibereBloc(f->pTamponCles);
  LibereBloc(f->ppCles);
  LibereBloc(f->pRubriques);
  // A record buffer marked as external belongs to someone else and is left alone.
  if (!f->bTamponExterne) LibereBloc(f->pEnreg);
  LibereBloc(f);
}

void vQF_FermeAnalyse() {
  QF_Contexte* c = g->pCtx;
  if (!c) return;
  // The last first.
  while (c->pFichiers) {
    QF_Fichier** p = &c->pFichiers;
    while ((*p)->pSuivant) p = &(*p)->pSuivant;
    QF_Fichier* f = *p;
    *p = nullptr;
    vQF_LibereFichier(f);
  }
  // pEnum may still point at one of the descriptions just freed.
  g->pEnum = nullptr;
  vXB_LibereContexte();
  vQF_LibereMoteur();
  delete c;
  g->pCtx = nullptr;
}

std::int16_t nQF_Termine() {
  vQF_Termine();
  nSQL_Fin();
  return 1;
}

// Ends the engine if it was started, then closes the analysis. With bPartage set nothing is
// touched.
void vQF_Termine() {
  QF_Glue& s = *g;
  if (s.bPartage) return;
  if (s.bLie && s.wInit == QF_MARQUE_INIT) {
    s.wInit = 0;
    s.wDemande = 0;
    std::uint16_t st = 0;
    // The status is not passed to vQF_TraiteEtat: a throw here would keep vQF_FermeAnalyse from
    // freeing the context.
    s.m.WSIPINIT(s.wInstance, 34, &st);
    s.h.ModeBlocage = 'A';
    s.m.WDLLQUIT(s.wInstance);
  }
  vQF_FermeAnalyse();
}

// Ends the engine but keeps the analysis and its descriptions. Since wDemande stays set, the next
// statement starts the engine again by itself, without a new vQF_HInit.
void vQF_FinQfr() {
  QF_Glue& s = *g;
  if (s.bPartage) return;
  vQF_DebutOperation();
  if (!s.h.Erreur) {
    std::uint16_t st = 0;
    s.m.WSIPINIT(s.wInstance, 34, &st);
    s.h.ModeBlocage = 'A';
    vQF_TraiteEtat(st);
  }
  s.wInit = 0;
  s.m.WDLLQUIT(s.wInstance);
}

// Answers 0 when open, 1 for a bad name, 2 for no memory, 3 when the engine's start failed, 4 when
// nothing usable was found, 5 for an older format, and 6 or 7 when the engine or the xBase driver
// could not be loaded.
std::int16_t nQF_OuvreAnalyse(const char* name, const char* argument) {
  char copie[11] = {};
  std::strncpy(copie, name ? name : "", 10);
  char drive = 0;
  const char* nom = copie;
  // Ten characters hold a drive, its colon and a name of 8. From "d:ventes" come drive 'D', with
  // the case bit cleared, and name "ventes".
  if (copie[0] && copie[1] == ':') {
    drive = static_cast<char>(copie[0] & ~0x20);
    nom = copie + 2;
  }
  char plie[10] = {};
  std::size_t n = std::strlen(nom);
  // The name is checked before anything open is closed.
  if (n > 8 || (name && std::strlen(name) > 10)) return 1;
  nQF_Plie(nom, plie, 8);
  if (QF_Contexte* c = g->pCtx) {
    // Asking again for the open analysis keeps everything as it is. A given drive must match the
    // one in the stored path, while an empty name never matches and always opens afresh.
    if (n && std::strcmp(c->szAnalyse, plie) == 0 && (!drive || c->stReference.szChemin[0] == drive)) return 0;
    vQF_Termine();
  }
  *g = QF_Glue{};
  QF_Contexte* c = new (std::nothrow) QF_Contexte{};
  if (!c) return 2;
  g->pCtx = c;
  vXB_InitContexte();
  if (!n) {
    // A project of xBase files only.
    if (std::int16_t r = nXB_ChargePilote()) {
      vQF_FermeAnalyse();
      return r == 2 ? 6 : 7;
    }
    vQF_InitVariablesH();
    for (int i = 0; i < 3; ++i) g->abControle[i] = 1, g->abTeste[i] = 0;
    vQF_FixeModeBlocage(2);
    return 0;
  }
  std::strcpy(c->szAnalyse, plie);
  if (std::int16_t r = nQF_ChargeMoteur(0)) {
    vQF_FermeAnalyse();
    return r == 2 ? 6 : 7;
  }
  std::int16_t older = ChercheAnalyse(c->stReference, plie, argument, drive);
  // ChercheAnalyse signals both not found and refused by a path that starts with '?'.
  if (c->stReference.szChemin[0] == '?') {
    vQF_FermeAnalyse();
    return 4;
  }
  if (older || c->stReference.szChemin[0] == '*') {
    // The older formats (the reader marks versions 1 and 2 with '*') and the
    // older engine's analyses: that engine is not part of this system.
    vQF_FermeAnalyse();
    return 5;
  }
  c->bBlancsSignificatifs = 1;
  // Failing statements leave by a throw; here it becomes an answer. vQF_HInit has to come first,
  // as vQF_FixeModeBlocage begins a statement itself and needs the request mark.
  try {
    vQF_HInit();
    vQF_FixeModeBlocage(2);
    std::uint16_t st = 0;
    g->m.WSIPOPTION(g->wInstance, 7, 1, &st);
    vQF_TraiteEtat(st);
  } catch (const QF_Sortie&) {
    vQF_Termine();
    return 3;
  }
  c->bIntegrite = 0;
  return 0;
}

void vQF_FixeEspaceSignificatif(std::int16_t on) {
  if (g->pCtx) g->pCtx->bBlancsSignificatifs = on ? 1 : 0;
}

std::int16_t bQF_EspaceSignificatif() { return g->pCtx ? g->pCtx->bBlancsSignificatifs : 0; }

// ---- services for the file-bound tables ----

namespace {

// Looks the file up by logical name and describes it on first use. Either way the current file
// changes: to this one, or to none.
QF_Fichier* Decrit(const char* name) {
  if (!g->pCtx || !g->bLie || !name || !name[0]) return nullptr;
  return bQF_Fichier(name) ? g->pCtx->pCourant : nullptr;
}

// An open xBase file of that logical name.
XB_Fichier* FichierXB(const char* name) { return bXB_ChercheFichier(name, 2) ? pstXB_Courant() : nullptr; }

}  // namespace

// An xBase file of that name goes before one of the analysis. An unknown name answers 1, outside.
std::int16_t bQF_EnDehors(const char* name) {
  if (XB_Fichier* x = FichierXB(name)) return x->bEnDehors;
  QF_Fichier* f = Decrit(name);
  return f ? static_cast<std::int16_t>(f->bEnDehors) : 1;
}

std::int16_t bQF_FixeEnDehors(const char* name, std::int16_t value) {
  if (XB_Fichier* x = FichierXB(name)) {
    x->bEnDehors = value ? 1 : 0;
    return 1;
  }
  QF_Fichier* f = Decrit(name);
  if (!f) return 0;
  f->bEnDehors = value ? 1 : 0;
  return 1;
}

std::int32_t lQF_NumEnrCourant(const char* name) {
  if (XB_Fichier* x = FichierXB(name)) return x->lNumEnreg;
  QF_Fichier* f = Decrit(name);
  return f ? f->lNumEnreg : 0;
}

// Gives the address of the file's own record buffer, not a copy. For a file described at run time
// vQF_DecritRubrique replaces that buffer, so the address must be asked for again after it.
std::int16_t bQF_BufferEnregistrement(const char* name, win::FARPTR* buffer, std::uint16_t* size) {
  if (XB_Fichier* x = FichierXB(name)) {
    *buffer = win::FarFromPtr(x->pEnreg);
    *size = x->wTailleEnreg;
    return 1;
  }
  QF_Fichier* f = Decrit(name);
  *buffer = f ? win::FarFromPtr(f->pEnreg) : 0;
  *size = f ? f->wTailleEnreg : 0;
  return f != nullptr;
}

// Answer 3 means that neither the engine nor the xBase driver is there. An unknown file answers 0
// with an empty name, so the caller has to look at out as well.
std::int16_t nQF_NomCleCourante(const char* name, char out[11]) {
  out[0] = 0;
  if (!g->bLie && !bXB_PiloteCharge()) return 3;
  if (XB_Fichier* x = FichierXB(name)) std::memcpy(out, x->szCleCourante, 11);
  else if (QF_Fichier* f = Decrit(name)) std::memcpy(out, f->szCleCourante, 11);
  out[10] = 0;
  return 0;
}

// ---- descriptions ----

bool bQF_DecritFichier(const char* name, int kind) {
  QF_Contexte* c = g->pCtx;
  if (!c || !g->bLie) return false;
  win::HGLOBAL hb = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, sizeof(QF_Fichier));
  auto* f = hb ? static_cast<QF_Fichier*>(win::GlobalLock(hb)) : nullptr;
  if (!f) return false;
  new (f) QF_Fichier{};
  // Kind 1 looks the file up by its two-character prefix, other kinds by its name of up to 8;
  // BQFKVDFICHIER gets whichever field is filled.
  if (kind == 1) nQF_Plie(name, f->szPrefixe, 2);
  else nQF_Plie(name, f->szNom, 8);
  if (!g->m.BQFKVDFICHIER(&c->stReference, f, &c->wLangue, c->szIdent, 0, g->bMemoNon)) {
    win::GlobalFree(hb);
    c->pCourant = nullptr;
    return false;
  }
  // Linked at the end only after the description succeeded, so the list never holds a half-filled
  // one.
  QF_Fichier** p = &c->pFichiers;
  while (*p) p = &(*p)->pSuivant;
  *p = f;
  c->pCourant = f;
  return true;
}

// More than a search: a hit becomes the current file and a miss leaves no current file. The
// current one is tried first, before the list is walked.
QF_Fichier* pQF_ChercheFichier(const char* name, int kind) {
  QF_Contexte* c = g->pCtx;
  if (!c) return nullptr;
  auto est = [&](QF_Fichier* f) {
    return kind == 1 ? bQF_MemeNom(f->szPrefixe, name, 2) : bQF_MemeNom(f->szNom, name, 8);
  };
  if (c->pCourant && est(c->pCourant)) return c->pCourant;
  for (QF_Fichier* f = c->pFichiers; f; f = f->pSuivant)
    if (est(f)) return c->pCourant = f;
  c->pCourant = nullptr;
  return nullptr;
}

bool bQF_Fichier(const char* name) {
  QF_Contexte* c = g->pCtx;
  if (!c || !name || !name[0]) return false;
  if (QF_Fichier* f = pQF_ChercheFichier(name, 2)) {
    c->wNumFichier = f->wNumero;
    return true;
  }
  if (!bQF_DecritFichier(name, 2)) return false;
  c->wNumFichier = c->pCourant->wNumero;
  return true;
}

// Unlike the search by name this never describes a new file. A miss clears pCourant but leaves
// wNumFichier at its former value.
bool bQF_FichierParNumero(std::uint16_t number) {
  QF_Contexte* c = g->pCtx;
  if (!c) return false;
  for (QF_Fichier* f = c->pFichiers; f; f = f->pSuivant)
    if (f->wNumero == number) {
      c->pCourant = f;
      c->wNumFichier = number;
      return true;
    }
  c->pCourant = nullptr;
  return false;
}

bool bQF_RetireFichier(const char* name) {
  QF_Contexte* c = g->pCtx;
  if (!c) return false;
  // p is the address of the link that leads to the file, so the first one is unlinked like the
  // others.
  for (QF_Fichier** p = &c->pFichiers; *p; p = &(*p)->pSuivant) {
    if (!bQF_MemeNom((*p)->szNom, name, 8)) continue;
    QF_Fichier* f = *p;
    *p = f->pSuivant;
    // Both pointers into the list are cleared before the description they may point at is freed.
    if (c->pCourant == f) c->pCourant = nullptr;
    if (g->pEnum == f) g->pEnum = nullptr;
    vQF_LibereFichier(f);
    return true;
  }
  return false;
}

}  // namespace kv

