// The browse machine of file tables: its requests over the database
// statements, saved positions, the page's rows, the scroll bar's mapping,
// TableMode and the field operations of file tables.
#include "controls/tab_fichier.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "controls/chp_lien.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/lst_couleur.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "controls/tab_ligne.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "data/qf_glue.h"
#include "data/xb.h"
#include "kv/segment.h"
#include "vazovar/chg_desc.h"
#include "vazovar/eve_code.h"
#include "vazovar/run_etape.h"
#include "win/cursor.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kv {
namespace {

// Statements of data access by index.
enum : std::uint8_t {
  H_AJOUTE = 1, H_INFOGENE = 9, H_LIT = 10, H_DERNIER = 11, H_PRECEDENT = 13, H_PREMIER = 15,
  H_PRECEDENT_SEUL = 14, H_RECHERCHE = 17, H_SUIVANT = 19, H_SUIVANT_SEUL = 20, H_MODIFIE = 22, H_REPLACE = 26, H_SUPPRIME = 30, H_VALCLE = 31,
  H_DEJA_BLOQUE = 59, H_CHANGECLE = 111,
};

constexpr std::uint16_t MSG_COMMANDE = 1001;  // "%s": a run-time error of the request
constexpr std::uint16_t MSG_SANS_FICHIER = 2062;
constexpr std::uint16_t MSG_BLOQUE = 3954;
constexpr std::uint16_t MSG_LIGNE = 4054;
constexpr std::int16_t FINI = 3, ARRET = 0;
constexpr std::uint16_t TAB_LIGNE_MODIFIEE = 0x01;  // the table's dirty bit of the current row

// Steps of the machine behind the table's own requests: TableMode's first
// record with the position notification and its count by reading the
// file, and the display code of one row (the target).
enum : std::int16_t { R_PREMIER_NOTIFIE = 30, R_COMPTE = 31, R_AFFICHE = 32 };
enum : std::int16_t { OP_AFFICHE_LIGNE = 34, OP_COPIE = 70, OP_INSERE_COLLE = 72 };

enum Lu { LU_OK, LU_AUCUN, LU_ERREUR };

// The records are packed: their fields are taken by value, never bound to
// the references of the standard algorithms.
template <class T>
T Max(T a, T b) {
  return a < b ? b : a;
}
template <class T>
T Min(T a, T b) {
  return b < a ? b : a;
}
template <class T>
T Borne(T v, T lo, T hi) {
  return v < lo ? lo : hi < v ? hi : v;
}

struct ParcoursGlobals {
  std::int32_t lLectures;      // neighbour reads made
  std::int32_t lInstructions;  // database statements made
};
win::PerClient<ParcoursGlobals> g(KvSegment());

// The parameters of the browse step.
struct Parametres {
  Lien<FEN_Objet> pTable;
  Lien<TAB_Parcours> pParcours;
  std::int16_t nSousEtat;
};
static_assert(sizeof(Parametres) <= RUN_PARAMETRES);

TAB_Tableau* Table(const TAB_Parcours* p) { return p->pTableau.get(); }
LST_StockElements* Stock(const TAB_Parcours* p) { return p->pStock.get(); }
const char* Cle(const TAB_Parcours* p) {
  TAB_Tableau* t = Table(p);
  return t ? t->szCle : "";
}
bool AvecCle(const TAB_Parcours* p) { return Cle(p)[0] != 0; }

LST_RefElement Ref(const TAB_Parcours* p, std::int16_t row) {
  TAB_Tableau* t = Table(p);
  return t && t->hListe ? lTAB_RefLigne(t->hListe, row) : 0;
}

// A run-time error of the request: the engine's text, or its status.
void Erreur(std::int16_t kind) {
  char text[600];
  if (kind == 7 && pszQF_TexteErreur()[0])
    std::snprintf(text, sizeof text, "%s", pszQF_TexteErreur());
  else
    std::snprintf(text, sizeof text, "Error QF %d", H().Erreur ? H().Erreur : kind);
  nMSG_Erreur(MSG_COMMANDE, {text});
}

// A statement on the table's file: true when it ran (found or not). A lock
// that the statement's own retries did not pass is offered again until the
// user cancels; any other failure is reported.
template <class F>
bool Essaie(TAB_Parcours* p, F&& run, bool report) {
  for (;;) {
    ++g->lInstructions;
    std::int16_t kind = run();
    std::int16_t err = kind == 0 ? H().Erreur : 0;
    if (kind == 0 && err <= 2) return true;
    if (kind == 0 && err == 100) {
      nQF_AppelInterne(H_DEJA_BLOQUE, {});  // the lock seen: the next statement may run
      const char* text = pszMSG_Texte(MSG_BLOQUE, {p->szFichier});
      // Cancel is the default: an unattended program is not held forever.
      constexpr win::UINT style = win::MB_RETRYCANCEL | win::MB_ICONINFORMATION | win::MB_DEFBUTTON2;
      if (win::MessageBox(0, text, "", style) == win::IDRETRY) continue;
      nMSG_NoteErreur(MSG_BLOQUE);
      return false;
    }
    if (report) Erreur(kind);
    return false;
  }
}

bool Instruction(TAB_Parcours* p, std::uint8_t index, std::initializer_list<QF_ArgInterne> args,
                 bool report = true) {
  return Essaie(p, [&] { return nQF_AppelInterne(index, args); }, report);
}

bool SurFichier(TAB_Parcours* p, std::uint8_t index, bool report = true) {
  return Instruction(p, index, {ArgTexte(p->szFichier)}, report);
}

// The table's own code for an event (its reading or display code), 0 none.
win::FARPTR CodeTable(const TAB_Parcours* p, std::int16_t slot) {
  const FEN_Objet* o = p->pObjet.get();
  const FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  return w ? lpEVE_CodeFenetre(w, o->nCodes[slot]) : 0;
}

// The reading code of a neighbour read: first (initialisation), next,
// previous; the last record has none.
std::int16_t Emplacement(std::uint8_t index) {
  return index == H_PREMIER ? CHG_INI : index == H_SUIVANT ? CHG_SUI : index == H_PRECEDENT ? CHG_PRE : -1;
}
std::uint16_t Evenement(std::uint8_t index) {
  return index == H_PREMIER ? EVE_INITIALISATION : index == H_SUIVANT ? EVE_LIGNE_SUIV : EVE_LIGNE_PREC;
}

// The runtime reads the file itself in mode 2, and in mode 3 for a table
// without reading code of its own; otherwise the table's code reads.
bool ParInstructions(const TAB_Parcours* p) {
  return p->nModeCompte == 2 || (p->nModeCompte == 3 && !CodeTable(p, CHG_INI));
}

// A code of the table run at once, its row of operations `row`, the window
// marked as running display or browse code. Code cannot start inside
// running code: field operations of running code reach the machine as a
// step, when the code waits.
bool LanceCode(TAB_Parcours* p, win::FARPTR code, std::uint16_t event, std::int16_t row) {
  FEN_Objet* o = p->pObjet.get();
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  TAB_Tableau* t = Table(p);
  if (!code || !w || !t || bEVE_CodeEnCours()) return false;
  std::int16_t before = t->nLigneOperation;
  t->nLigneManip = t->nLigneOperation = row;
  vFEN_MarqueAffichage(w, 1);
  bool ok = nEVE_PrepareTraitement(w, code, 0, event, o) == 2 && bRUN_ExecuteEtape(w, 2, 1);
  if (!bFEN_ContexteValide(w)) return false;
  vFEN_MarqueAffichage(w, 0);
  t->nLigneManip = -1;
  t->nLigneOperation = before;
  return ok;
}

// A read by the table's code: no record when the file is out or the code
// ended the table's reading (TableFin); a table without the code stops.
Lu LitParCode(TAB_Parcours* p, std::uint8_t index) {
  std::int16_t slot = Emplacement(index);
  win::FARPTR code = slot < 0 ? 0 : CodeTable(p, slot);
  if (!code) return LU_ERREUR;
  p->bFin = 0;
  ++g->lLectures;
  TAB_Tableau* t = Table(p);
  if (!LanceCode(p, code, Evenement(index), t ? t->nLigneOperation : std::int16_t{0})) return LU_ERREUR;
  if (bQF_EnDehors(p->szFichier) || p->bFin) return LU_AUCUN;
  p->lNumLu = lQF_NumEnrCourant(p->szFichier);
  return LU_OK;
}

// A neighbour record read (first, next, previous, last). The end marker
// that TableFin or the display code of a row left is cleared first, as the
// table's reading code clears it: it ends one fill, not every later move.
Lu Lit(TAB_Parcours* p, std::uint8_t index) {
  if (!ParInstructions(p)) return LitParCode(p, index);
  p->bFin = 0;
  ++g->lLectures;
  if (!Instruction(p, index, {ArgTexte(p->szFichier), ArgTexte(Cle(p))})) return LU_ERREUR;
  if (H().EnDehors) return LU_AUCUN;
  p->lNumLu = H().NumEnr;
  return LU_OK;
}

// The key moved on to the next or previous entry without its record read:
// the records a long move passes over by the runtime's own statements. An
// xBase file's index keeps the entries of records marked deleted, which
// only a read passes over: there every record is read.
Lu Passe(TAB_Parcours* p, bool backward) {
  if (!ParInstructions(p) || (XbCtx() && XbCtx()->bDernierXB)) return Lit(p, backward ? H_PRECEDENT : H_SUIVANT);
  p->bFin = 0;
  ++g->lLectures;
  QF_ArgInterne file = ArgTexte(p->szFichier);
  if (!Instruction(p, backward ? H_PRECEDENT_SEUL : H_SUIVANT_SEUL, {file, ArgTexte(Cle(p))})) return LU_ERREUR;
  if (H().EnDehors) return LU_AUCUN;
  p->lNumLu = H().NumEnr;
  return LU_OK;
}

// `count` records passed over in one call of the engine, by whole index
// pages. LU_AUCUN when fewer lie that way (the position then unchanged) or
// when the engine cannot: the table's code reads, the file is an xBase
// file or the table has no key; the records are then passed one by one.
Lu PasseBloc(TAB_Parcours* p, bool backward, std::int32_t count) {
  if (!ParInstructions(p) || !AvecCle(p) || (XbCtx() && XbCtx()->bDernierXB)) return LU_AUCUN;
  p->bFin = 0;
  ++g->lLectures;
  auto pass = [&] {
    vQF_PasseCle(p->szFichier, Cle(p), count, backward);
    return std::int16_t{0};
  };
  if (!Essaie(p, pass, true)) return LU_ERREUR;
  if (H().EnDehors) return LU_AUCUN;
  p->lNumLu = H().NumEnr;
  return LU_OK;
}

bool Sauve(TAB_Parcours* p, int slot) {
  if (!p->szFichier[0]) {
    nMSG_Erreur(MSG_SANS_FICHIER, {p->szNomTable});
    return false;
  }
  TAB_Position& pos = p->stPos[slot];
  pos.lNumEnr = lQF_NumEnrCourant(p->szFichier);
  pos.szCle[0] = 0;
  if (!AvecCle(p)) return true;
  char out[101] = {};
  if (!Instruction(p, H_VALCLE, {ArgTexte(p->szFichier), {TYP_CHZ, out, sizeof out}})) return false;
  std::memcpy(pos.szCle, G().szValCle, sizeof pos.szCle);
  pos.szCle[sizeof pos.szCle - 1] = 0;
  return true;
}

// Back on a saved position. When its record has been deleted, or its key
// changed, by another program, the file goes to the first entry at or
// after the saved key image (the last record when none is): the position
// is kept in key order rather than lost. LU_AUCUN when the file is empty.
Lu Restaure(TAB_Parcours* p, int slot) {
  TAB_Position& pos = p->stPos[slot];
  if (!pos.lNumEnr) return LU_AUCUN;
  QF_ArgInterne file = ArgTexte(p->szFichier), key = ArgTexte(Cle(p));
  QF_ArgInterne image{TYP_CHZ, pos.szCle, sizeof pos.szCle};
  QF_ArgInterne number{TYP_LONG, &pos.lNumEnr, 4};
  bool there = true;
  if (AvecCle(p)) {
    if (!Instruction(p, H_REPLACE, {file, key, image, number})) return LU_ERREUR;
    there = !H().EnDehors;
  }
  if (there) {
    if (!Instruction(p, H_LIT, {file, number})) return LU_ERREUR;
    there = !H().EnDehors && H().Actif;
  }
  if (!there && AvecCle(p)) {
    if (!Instruction(p, H_RECHERCHE, {file, key, image})) return LU_ERREUR;
    if (H().EnDehors && !Instruction(p, H_DERNIER, {file, key})) return LU_ERREUR;
  }
  if (H().EnDehors) return LU_AUCUN;
  if (p->bFin) bQF_FixeEnDehors(p->szFichier, 1);
  return LU_OK;
}

// ---- rows ----

// The fixed attribute part: u16 colour-entry count, u32 record number.
void FixeNumEnr(TAB_Parcours* p, LST_RefElement ref, std::int32_t n) {
  std::uint16_t size = 0;
  std::uint8_t* e = pLST_Element(Stock(p), ref, &size);
  if (e && size >= TAB_ATTRIBUTS_FICHIER) std::memcpy(e + 2, &n, 4);
}

// The table's display code run for a filled row.
void AfficheLigne(TAB_Parcours* p, std::int16_t row) {
  if (row >= 0 && row < p->nLignesPage) LanceCode(p, CodeTable(p, CHG_AFF), EVE_AFFICHE, row);
}

// A row's text replaced; colour codes before it are merged into the row's
// colours and left out of the text, as in memory tables.
void TexteAvecCouleurs(TAB_Parcours* p, LST_RefElement ref, const char* text) {
  const char* plain = pszLST_ApresCouleurs(text);
  lLST_RemplaceTexte(Stock(p), ref, plain);
  if (plain != text) nLST_FixeAttributLigne(Stock(p), ref, LST_LIGNE, text, true);
}

// The current record shown in a row, its colours cleared, then the
// table's display code for it.
void AfficheEnregistrement(TAB_Parcours* p, std::int16_t row) {
  LST_RefElement ref = Ref(p, row);
  if (!ref) return;
  char text[4096];
  nTAB_TexteDepuisLiens(Table(p), text, sizeof text);
  lLST_VideAttributs(Stock(p), ref);
  TexteAvecCouleurs(p, ref, text);
  FixeNumEnr(p, ref, lQF_NumEnrCourant(p->szFichier));
  AfficheLigne(p, row);
}

void VideLigne(TAB_Parcours* p, std::int16_t row) {
  LST_RefElement ref = Ref(p, row);
  if (!ref) return;
  lLST_VideAttributs(Stock(p), ref);
  lLST_RemplaceTexte(Stock(p), ref, "");
  FixeNumEnr(p, ref, 0);
}

void Redessine(TAB_Parcours* p) {
  if (FEN_Objet* o = p->pObjet.get(); o && o->hObjet) {
    vTAB_InvalideTableau(o);
    return;
  }
  TAB_Tableau* t = Table(p);
  if (t && t->hListe) {
    win::HWND owner = win::GetParent(t->hListe);
    if (owner) win::InvalidateRect(owner, nullptr, 0);
  }
}

// Element `from` copied onto `to`; the source's colour entries cleared.
void CopieLigne(TAB_Parcours* p, std::int16_t from, std::int16_t to) {
  LST_RefElement a = Ref(p, from), b = Ref(p, to);
  std::uint16_t size = 0;
  const std::uint8_t* e = a ? pLST_Element(Stock(p), a, &size) : nullptr;
  std::uint8_t copy[4096 + 64];
  if (!e || size > sizeof copy || !b) {
    nMSG_Erreur(MSG_LIGNE, {to});
    return;
  }
  std::memcpy(copy, e, size);
  if (!bLST_RemplaceElement(Stock(p), b, copy, size)) nMSG_Erreur(MSG_LIGNE, {to});
  lLST_VideAttributs(Stock(p), a);
}

// The page's rows moved up (the first falls off) or down by one.
void MonteLignes(TAB_Parcours* p) {
  for (std::int16_t r = 0; r + 1 < p->nLignesPage; ++r) CopieLigne(p, static_cast<std::int16_t>(r + 1), r);
  Redessine(p);
}
void DescendLignes(TAB_Parcours* p, std::int16_t from) {
  for (std::int16_t r = static_cast<std::int16_t>(p->nLignesPage - 1); r > from; --r)
    CopieLigne(p, static_cast<std::int16_t>(r - 1), r);
  Redessine(p);
}

// ---- the table's state ----

void Barre(TAB_Parcours* p) {
  TAB_Tableau* t = Table(p);
  if (!t || !t->hVertical) return;
  const FEN_Objet* o = p->pObjet.get();
  bool usable = !(o && (o->cEtat & (OBJ_GRISE | OBJ_INACTIF)));
  // Without a count the bar is relative: usable while the page holds a
  // record, whatever the memory table's rule left when it was made.
  if (p->nModeCompte == 0) {
    win::EnableWindow(t->hVertical, !p->bVide && usable);
    return;
  }
  std::int16_t range = 0, pos = 0;
  vTAB_PlageFichier(p, &range, &pos);
  win::SetScrollRange(t->hVertical, win::SB_CTL, 0, range, 0);
  win::SetScrollPos(t->hVertical, win::SB_CTL, pos, 1);
  win::EnableWindow(t->hVertical, range > 0 && usable);
}

void Pouce(TAB_Parcours* p, std::int16_t pos) {
  TAB_Tableau* t = Table(p);
  if (t && t->hVertical && p->nModeCompte == 0) win::SetScrollPos(t->hVertical, win::SB_CTL, pos, 1);
}

void Notifie(TAB_Parcours* p, win::WPARAM w) {
  TAB_Tableau* t = Table(p);
  if (!t || !t->hEditeur || p->nModeCompte == 0) return;
  win::SendMessage(t->hEditeur, TAB_MSG_POSITION, w,
                   static_cast<win::LPARAM>(p->lPremier + Max<std::int16_t>(p->nLigneCourante, 0) + 1));
}

// The page's current row is the table's, its cell in the editor (which
// must never keep the text of another row's cell).
void Selectionne(TAB_Parcours* p) {
  TAB_Tableau* t = Table(p);
  if (!t) return;
  t->nLigneCourante = p->nLigneCourante;
  if (p->nLigneCourante >= 0) t->nLigneOperation = p->nLigneCourante;
  if (FEN_Objet* o = p->pObjet.get(); o && o->hObjet) {
    vTAB_ChargeEditeur(o);
    vTAB_PlaceEditeur(o);
  }
}

// The current row's cells were edited on screen.
bool LigneModifiee(const TAB_Parcours* p) {
  const TAB_Tableau* t = Table(p);
  return t && (t->wModifie & TAB_LIGNE_MODIFIEE) && !p->bVide && p->nLigneCourante >= 0;
}

void FixeNouvelle(TAB_Parcours* p, std::int16_t v) {
  p->nNouvelle = v;
  if (TAB_Tableau* t = Table(p)) t->cNouvelleLigne = static_cast<std::uint8_t>(v);
}

void BornePremier(TAB_Parcours* p) {
  std::int32_t top = Max<std::int32_t>(p->lNbEnr - 1, 0);
  p->lPremier = Borne<std::int32_t>(p->lPremier, 0, top);
}

struct Etats {  // the h. variables a request keeps
  std::int16_t doublon, bloque, integrite;
};
Etats Garde() { return {H().Doublon, H().Bloque, H().Integrite}; }
void Rend(const Etats& e, bool doublon) {
  if (doublon) H().Doublon = e.doublon;
  H().Bloque = e.bloque;
  H().Integrite = e.integrite;
}

std::int16_t Requete(TAB_Parcours* p, std::int16_t request);
std::int16_t Compte(TAB_Parcours* p);

// A field operation's number result: the host's result block, or the
// running built-in's; 3.
std::int16_t Resultat(std::int32_t v, std::int16_t host, bool wide = false) {
  if (host) vINS_ResultatNombre(static_cast<std::int16_t>(Borne<std::int32_t>(v, -32768, 32767)));
  else if (wide) nCHP_ResultatLong(v);
  else nCHP_ResultatEntier(static_cast<std::int16_t>(v));
  return 3;
}

// ---- the requests ----

std::int16_t Remplit(TAB_Parcours* p) {
  bool record = !bQF_EnDehors(p->szFichier) && !p->bFin && lQF_NumEnrCourant(p->szFichier) > 0;
  std::int16_t cur = Max<std::int16_t>(p->nLigneCourante, 0);
  std::int32_t noted = 0;
  if (record) {
    if (!Sauve(p, 0) || !Sauve(p, 1)) return ARRET;
    noted = p->stPos[0].lNumEnr;
    for (std::int16_t k = 0; k < cur; ++k) {
      Lu r = Lit(p, H_PRECEDENT);
      if (r == LU_ERREUR) return ARRET;
      if (r == LU_AUCUN) {
        if (Restaure(p, 1) == LU_ERREUR) return ARRET;
        break;
      }
      if (!Sauve(p, 1)) return ARRET;
    }
  }
  p->nLigneCourante = -1;
  p->nRemplies = 0;
  p->bVide = 1;
  std::int16_t byRow = -1, byRecord = -1;
  bool had = record;
  for (std::int16_t row = 0; row < p->nLignesPage; ++row) {
    if (!record) {
      VideLigne(p, row);
      continue;
    }
    // Counted first: the row's display code may set its cells.
    ++p->nRemplies;
    p->bVide = 0;
    AfficheEnregistrement(p, row);
    if (row == p->nLigneRetour) byRow = row;
    if (byRecord < 0 && lTAB_NumEnrLigne(p, row) == noted) byRecord = row;
    if (row + 1 < p->nLignesPage) {
      // The row's display code may have ended the reading (TableFin).
      Lu r = p->bFin ? LU_AUCUN : Lit(p, H_SUIVANT);
      if (r == LU_ERREUR) return ARRET;
      record = r == LU_OK;
    }
  }
  if (had && Restaure(p, 0) == LU_ERREUR) return ARRET;
  if (!p->bVide) {
    std::int16_t c = byRow >= 0 && byRow < p->nRemplies ? byRow : byRecord >= 0 ? byRecord : 0;
    p->nLigneCourante = c;
    // The file back on the current row's record when it is not the one noted.
    if (c != byRecord && had) {
      std::int32_t n = lTAB_NumEnrLigne(p, c);
      if (n > 0) {
        QF_ArgInterne args[] = {ArgTexte(p->szFichier), {TYP_LONG, &n, 4}};
        if (!Instruction(p, H_LIT, {args[0], args[1]})) return ARRET;
        if (AvecCle(p) && !Instruction(p, H_CHANGECLE, {ArgTexte(p->szFichier), ArgTexte(Cle(p))})) return ARRET;
      }
    }
  }
  p->bCourante = !p->bVide;
  Selectionne(p);
  Redessine(p);
  return FINI;
}

// A pending new row, or a row whose cells were edited, written before a
// move leaves it: true when the move may go on (written, or nothing was
// pending).
bool QuitteNouvelle(TAB_Parcours* p) {
  if (!p->nNouvelle && !LigneModifiee(p)) return true;
  return Requete(p, TAB_ECRIT) == FINI && !p->nNouvelle && !LigneModifiee(p);
}

std::int16_t Suivante(TAB_Parcours* p) {
  if (!QuitteNouvelle(p)) return ARRET;
  if (p->bVide) return FINI;
  if (p->nLigneCourante < p->nLignesPage - 1) {
    if (p->nLigneCourante < p->nRemplies - 1) {
      Lu r = Lit(p, H_SUIVANT);
      if (r == LU_ERREUR) return ARRET;
      if (r == LU_OK) ++p->nLigneCourante;
      else if (Restaure(p, 0) == LU_ERREUR) return ARRET;
    }
  } else {
    if (!Sauve(p, 0)) return ARRET;
    Lu r = Lit(p, H_SUIVANT);
    if (r == LU_ERREUR) return ARRET;
    if (r == LU_AUCUN) {
      if (Restaure(p, 0) == LU_ERREUR) return ARRET;
    } else {
      MonteLignes(p);
      AfficheEnregistrement(p, p->nLigneCourante);
      ++p->lPremier;
      Barre(p);
    }
  }
  Pouce(p, 52);
  Selectionne(p);
  return FINI;
}

std::int16_t Precedente(TAB_Parcours* p) {
  if (!QuitteNouvelle(p)) return ARRET;
  if (p->bVide) return FINI;
  if (p->nLigneCourante > 0) {
    Lu r = Lit(p, H_PRECEDENT);
    if (r == LU_ERREUR) return ARRET;
    if (r == LU_OK) --p->nLigneCourante;
  } else {
    if (!Sauve(p, 0)) return ARRET;
    Lu r = Lit(p, H_PRECEDENT);
    if (r == LU_ERREUR) return ARRET;
    if (r == LU_AUCUN) {
      if (Restaure(p, 0) == LU_ERREUR) return ARRET;
    } else {
      DescendLignes(p, 0);
      p->nRemplies = Min<std::int16_t>(static_cast<std::int16_t>(p->nRemplies + 1), p->nLignesPage);
      AfficheEnregistrement(p, 0);
      p->lPremier = Max<std::int32_t>(p->lPremier - 1, 0);
      Barre(p);
    }
  }
  Pouce(p, 48);
  Selectionne(p);
  return FINI;
}

std::int16_t Premier(TAB_Parcours* p) {
  if (!QuitteNouvelle(p)) return ARRET;
  FixeNouvelle(p, 0);
  p->bFin = 0;
  Lu r = Lit(p, H_PREMIER);
  if (r == LU_ERREUR) return ARRET;
  p->nLigneCourante = 0;
  std::int16_t res = Remplit(p);
  p->lPremier = 0;
  Barre(p);
  Pouce(p, 0);
  return res;
}

std::int16_t Positionne(TAB_Parcours* p) {
  p->nLigneAvant = p->nLigneCourante;
  p->lCompteur = 0;
  if (p->bVide) return FINI;
  if (!Sauve(p, 0)) return ARRET;
  std::int16_t target = Borne<std::int16_t>(p->nCible, 0, static_cast<std::int16_t>(p->nRemplies - 1));
  std::int16_t count = static_cast<std::int16_t>(target - p->nLigneCourante);
  std::uint8_t index = count > 0 ? H_SUIVANT : H_PRECEDENT;
  for (std::int16_t k = 0; k < std::abs(count); ++k) {
    Lu r = Lit(p, index);
    if (r != LU_OK) {
      if (Restaure(p, 0) == LU_ERREUR || r == LU_ERREUR) return ARRET;
      return FINI;
    }
  }
  p->nLigneCourante = target;
  Selectionne(p);
  return FINI;
}

std::int16_t VaLigne(TAB_Parcours* p) {
  std::int16_t target = p->nCible;
  // The current row chosen again (a click on a cell of the row being
  // typed) leaves nothing: a new row stays pending.
  if (target != p->nLigneCourante && !QuitteNouvelle(p)) return ARRET;
  p->nCible = target;
  if (target != p->nLigneCourante && Positionne(p) != FINI) return ARRET;
  Notifie(p, 0);
  return FINI;
}

std::int16_t Supprime(TAB_Parcours* p) {
  if (p->nNouvelle) {
    if (p->nCible == p->nLigneCourante || p->nCible < 0) {
      FixeNouvelle(p, 0);
      if (p->bVide) return Remplit(p);
      Lu r = Restaure(p, 0);
      if (r == LU_ERREUR) return ARRET;
      return Remplit(p);
    }
    return FINI;
  }
  if (p->bVide || p->nCible >= p->nRemplies) return FINI;
  if (p->nCible < 0) p->nCible = p->nLigneCourante;
  Etats e = Garde();
  std::int16_t back = p->nLigneCourante;
  std::int16_t deleted = p->nCible;
  if (Positionne(p) != FINI) return ARRET;
  if (!Sauve(p, 0)) return ARRET;
  Lu r = Lit(p, H_SUIVANT);
  if (r == LU_ERREUR) return ARRET;
  if (r == LU_AUCUN) {
    if (Restaure(p, 0) == LU_ERREUR) return ARRET;
    r = Lit(p, H_PRECEDENT);
    if (r == LU_ERREUR) return ARRET;
  }
  bool neighbour = r == LU_OK;
  if (neighbour && !Sauve(p, 1)) return ARRET;
  if (Restaure(p, 0) != LU_OK) return ARRET;
  if (!SurFichier(p, H_SUPPRIME)) {
    Rend(e, false);
    return ARRET;
  }
  p->lNbEnr = Max<std::int32_t>(p->lNbEnr - 1, 0);
  if (neighbour) {
    if (Restaure(p, 1) == LU_ERREUR) return ARRET;
  } else if (Lit(p, H_PREMIER) == LU_ERREUR) {
    return ARRET;
  }
  if (Remplit(p) != FINI) return ARRET;
  p->nCible = back > deleted ? static_cast<std::int16_t>(back - 1) : back;
  std::int16_t res = Positionne(p);
  Rend(e, false);
  Barre(p);
  Notifie(p, 1);
  return res;
}

std::int16_t Insere(TAB_Parcours* p) {
  if (p->nNouvelle) return FINI;
  std::int16_t target = Borne<std::int16_t>(p->nCible, 0, p->nRemplies);
  target = Min<std::int16_t>(target, static_cast<std::int16_t>(p->nLignesPage - 1));
  if (target < p->nRemplies) {
    p->nCible = target;
    if (Positionne(p) != FINI) return ARRET;
    DescendLignes(p, target);
  } else {
    p->nRemplies = Min<std::int16_t>(static_cast<std::int16_t>(p->nRemplies + 1), p->nLignesPage);
  }
  p->nLigneCourante = target;
  FixeNouvelle(p, 1);
  CopieLigne(p, p->nLignesPage, target);
  FixeNumEnr(p, Ref(p, target), 0);
  if (TAB_Tableau* t = Table(p)) t->nLigneDemandee = target;
  Selectionne(p);
  Redessine(p);
  return FINI;
}

std::int16_t Ecrit(TAB_Parcours* p) {
  std::int16_t row = p->nLigneCourante;
  if (row < 0) return FINI;
  Etats e = Garde();
  QF_ArgInterne file = ArgTexte(p->szFichier);
  std::int32_t n = lTAB_NumEnrLigne(p, row);
  bool fresh = p->nNouvelle != 0 || n <= 0;
  if (!fresh && !Instruction(p, H_LIT, {file, {TYP_LONG, &n, 4}})) return ARRET;
  win::FARPTR buffer = 0;
  std::uint16_t size = 0;
  bQF_BufferEnregistrement(p->szFichier, &buffer, &size);
  p->lpEnreg = buffer;
  p->wTailleEnreg = size;
  const char* text = pszTAB_TexteLigne(p, row);
  bool ok = nTAB_LiensDepuisTexte(Table(p), text ? text : "") != 0;
  if (ok) ok = SurFichier(p, fresh ? H_AJOUTE : H_MODIFIE, false) && H().Erreur == 0;
  if (!ok) {
    // The row keeps its text and stays pending; the user says whether to go on.
    char why[600];
    if (pszQF_TexteErreur()[0]) std::snprintf(why, sizeof why, "%s", pszQF_TexteErreur());
    else std::snprintf(why, sizeof why, "Error QF %d", H().Erreur);
    bMSG_DemandeContinuer(p->szNomTable, why);
    Rend(e, true);
    return ARRET;
  }
  std::int32_t written = H().NumEnr;
  if (TAB_Tableau* t = Table(p)) t->wModifie = static_cast<std::uint16_t>(t->wModifie & ~TAB_LIGNE_MODIFIEE);
  if (fresh) {
    p->bModeAjout = 1;
    ++p->lNbEnr;
  }
  FixeNouvelle(p, 0);
  if (fresh) Notifie(p, 2);
  // The written record becomes the current one at its row, in key order.
  if (!Instruction(p, H_LIT, {file, {TYP_LONG, &written, 4}})) return ARRET;
  if (AvecCle(p) && !Instruction(p, H_CHANGECLE, {file, ArgTexte(Cle(p))})) return ARRET;
  p->nLigneRetour = -1;
  std::int16_t res = Remplit(p);
  Rend(e, true);
  Barre(p);
  return res;
}

std::int16_t Ajoute(TAB_Parcours* p) {
  if (p->nNouvelle) return FINI;
  p->nCible = Min<std::int16_t>(p->nRemplies, static_cast<std::int16_t>(p->nLignesPage - 1));
  std::int16_t res = Insere(p);
  if (res == FINI) FixeNouvelle(p, 2);
  return res;
}

std::int16_t Deplace(TAB_Parcours* p) {
  p->lPasses = 0;
  if (!QuitteNouvelle(p)) return ARRET;
  if (p->bVide) return FINI;
  if (!Sauve(p, 0)) return ARRET;
  std::int64_t at = std::int64_t{p->lPremier} + p->nLigneCourante;
  // A long move that ends nearer an end of the file than the page starts
  // from that end (the count is the file's own in modes 2 and 3).
  if (ParInstructions(p) && p->lNbEnr > 0 && p->lCompteur > p->nLignesPage) {
    std::int64_t last = p->lNbEnr - 1;
    std::int64_t target = Borne<std::int64_t>(p->nSens ? at - p->lCompteur : at + p->lCompteur, 0, last);
    bool fromEnd = !p->nSens && last - target < p->lCompteur;
    bool fromStart = p->nSens && target < p->lCompteur;
    if (fromEnd || fromStart) {
      Lu r = Lit(p, fromEnd ? H_DERNIER : H_PREMIER);
      if (r == LU_ERREUR) return ARRET;
      if (r == LU_OK) {
        at = fromEnd ? last : 0;
        p->nSens = fromEnd;
        p->lCompteur = static_cast<std::int32_t>(fromEnd ? last - target : target);
        p->lPasses = 1;
      }
    }
  }
  std::uint8_t index = p->nSens ? H_PRECEDENT : H_SUIVANT;
  // All but the record the move stops on passed at once where the engine
  // can; else, or when another program left fewer, one by one.
  if (p->lCompteur > 2) {
    Lu r = PasseBloc(p, p->nSens, p->lCompteur - 1);
    if (r == LU_ERREUR) return ARRET;
    if (r == LU_OK) {
      p->lPasses += p->lCompteur - 1;
      at += p->nSens ? 1 - p->lCompteur : p->lCompteur - 1;
      p->lCompteur = 1;
    }
  }
  bool end = false;
  while (p->lCompteur > 0) {
    // Passed over without a read but for the record the move stops on.
    Lu r = p->lCompteur > 1 ? Passe(p, p->nSens) : Lit(p, index);
    if (r == LU_ERREUR) return ARRET;
    if (r == LU_AUCUN) {
      end = true;
      break;
    }
    ++p->lPasses;
    --p->lCompteur;
    at += p->nSens ? -1 : 1;
  }
  p->lCompteur = 0;
  if (end) {
    // At an end of the file: back on the last record passed (its number
    // read again, the key put on it), or with none passed on the saved
    // position.
    if (!p->lPasses) {
      if (Restaure(p, 0) == LU_ERREUR) return ARRET;
    } else {
      std::int32_t n = p->lNumLu;
      QF_ArgInterne file = ArgTexte(p->szFichier);
      if (!Instruction(p, H_LIT, {file, {TYP_LONG, &n, 4}})) return ARRET;
      if (AvecCle(p) && !Instruction(p, H_CHANGECLE, {file, ArgTexte(Cle(p))})) return ARRET;
    }
  }
  if (Remplit(p) != FINI) return ARRET;
  p->lPremier = static_cast<std::int32_t>(Borne<std::int64_t>(at, 0, INT32_MAX)) - p->nLigneCourante;
  BornePremier(p);
  Barre(p);
  Pouce(p, 50);
  return FINI;
}

std::int16_t Rafraichit(TAB_Parcours* p) {
  if (!QuitteNouvelle(p)) return ARRET;
  FixeNouvelle(p, 0);
  if (p->nRafraichit == 36) {
    p->lPremier += Max<std::int16_t>(p->nLigneCourante, 0);
    p->nLigneCourante = 0;
  }
  if (p->bVide || bQF_EnDehors(p->szFichier)) return Remplit(p);
  Lu r = Lit(p, H_PRECEDENT);
  if (r == LU_ERREUR) return ARRET;
  if (r == LU_AUCUN) return Premier(p);
  if (Lit(p, H_SUIVANT) == LU_ERREUR) return ARRET;
  std::int16_t res = Remplit(p);
  Notifie(p, 0);
  return res;
}

std::int16_t Dernier(TAB_Parcours* p) {
  Lu r = Lit(p, H_DERNIER);
  if (r == LU_ERREUR) return ARRET;
  if (r == LU_AUCUN) return Premier(p);
  p->nRafraichit = 36;
  p->nLigneCourante = 0;
  std::int16_t res = Remplit(p);
  p->lPremier = p->lNbEnr;
  BornePremier(p);
  Barre(p);
  Notifie(p, 0);
  return res;
}

std::int16_t Requete(TAB_Parcours* p, std::int16_t request) {
  switch (request) {
    case TAB_REMPLIT: return Remplit(p);
    case TAB_SUIVANTE: return Suivante(p);
    case TAB_PRECEDENTE: return Precedente(p);
    case TAB_PAGE_SUIVANTE: case TAB_PAGE_PRECEDENTE:
      p->nSens = request == TAB_PAGE_PRECEDENTE;
      p->lCompteur = p->nLignesPage;
      return Deplace(p);
    case TAB_PREMIER: return Premier(p);
    case TAB_VA_LIGNE: return VaLigne(p);
    case TAB_SUPPRIME: return Supprime(p);
    case TAB_POSITIONNE: return Positionne(p);
    case TAB_INSERE: return Insere(p);
    case TAB_ECRIT: return Ecrit(p);
    case TAB_AJOUTE: return Ajoute(p);
    case TAB_AVANT_PAGE: case TAB_APRES_PAGE: {
      std::int32_t count = request == TAB_AVANT_PAGE ? p->nLigneCourante - p->nCible : p->nCible - p->nLigneCourante;
      p->nSens = request == TAB_AVANT_PAGE;
      if (count <= 0) return FINI;
      p->lCompteur = count;
      return Deplace(p);
    }
    case TAB_DEPLACE: return Deplace(p);
    case TAB_RAFRAICHIT: return Rafraichit(p);
    case TAB_DERNIER: return Dernier(p);
    case R_PREMIER_NOTIFIE: {
      std::int16_t res = Premier(p);
      Notifie(p, 0);
      return res;
    }
    case R_COMPTE: return Compte(p);
    case R_AFFICHE:
      if (p->nCible >= 0 && p->nCible < p->nRemplies) AfficheLigne(p, p->nCible);
      Redessine(p);
      return FINI;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "nBoucleTabFichier: unknown #%d", request);
      nMSG_Erreur(MSG_COMMANDE, {text});
      return ARRET;
    }
  }
}

// The record count from the file: HInfogene's h.NbEnr, less, on an xBase
// file, its records marked deleted (which the browse passes over, and which
// a QF file's count already leaves out); 0 on a failure.
std::int32_t CompteFichier(TAB_Parcours* p) {
  if (!SurFichier(p, H_INFOGENE)) return 0;
  bool xbase = XbCtx() && XbCtx()->bDernierXB;
  return xbase ? H().NbEnr - H().NbSup : H().NbEnr;
}

void Reinitialise(TAB_Parcours* p) {
  if (p->lNbEnr < 0) p->lNbEnr = 0;
  p->lPremier = 0;
  p->lPasses = 0;
  Barre(p);
}

// Mode 3's count: the whole file read, the range following every 20
// records, then the first record.
std::int16_t Compte(TAB_Parcours* p) {
  std::int32_t n = 0;
  win::HCURSOR old = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
  Lu r = Lit(p, H_PREMIER);
  for (; r == LU_OK; r = Lit(p, H_SUIVANT)) {
    if (++n % 20 == 0) {
      p->lNbEnr = n;
      Barre(p);
    }
  }
  win::SetCursor(old);
  if (r == LU_ERREUR) return ARRET;
  p->lNbEnr = n;
  Reinitialise(p);
  p->nRafraichit = 36;
  return Premier(p);
}

// TableMode's settings: the result, and the request that follows them (0
// none).
std::int32_t ModeFichier(TAB_Parcours* p, std::int16_t mode, const char* argument, std::int16_t* then) {
  *then = 0;
  switch (mode) {
    case 0:
      p->nModeCompte = 0;
      p->lNbEnr = 1;
      if (TAB_Tableau* t = Table(p); t && t->hVertical) {
        win::SetScrollRange(t->hVertical, win::SB_CTL, 0, 100, 0);
        win::SetScrollPos(t->hVertical, win::SB_CTL, 50, 1);
      }
      p->nRafraichit = 35;
      *then = TAB_RAFRAICHIT;
      return p->lNbEnr;
    case 1: case 2: {
      p->nModeCompte = mode;
      std::int32_t n = mode == 1 && argument ? std::atol(argument) : 0;
      p->lNbEnr = n > 0 ? n : CompteFichier(p);
      Reinitialise(p);
      *then = R_PREMIER_NOTIFIE;
      return p->lNbEnr;
    }
    case 3:
      p->nModeCompte = 3;
      *then = R_COMPTE;
      return p->lNbEnr;
    case 4: {
      std::int32_t n = argument ? std::atol(argument) : 0;
      if (p->nModeCompte == 0) return 0;
      if (n <= 0) return p->lPremier + Max<std::int16_t>(p->nLigneCourante, 0) + 1;
      std::int32_t at = Min<std::int32_t>(n, p->lNbEnr) - 1;
      std::int32_t delta = at - p->lPremier - Max<std::int16_t>(p->nLigneCourante, 0);
      if (delta) {
        p->nSens = delta < 0;
        p->lCompteur = delta < 0 ? -delta : delta;
        *then = TAB_DEPLACE;
      }
      return n;
    }
    default: return 0;
  }
}

}  // namespace

std::int16_t nTAB_TailleParcours() { return TAB_TAILLE_PARCOURS; }

void vTAB_InitParcours(TAB_Parcours* p, FEN_Objet* object, TAB_Tableau* t, LST_StockElements* store,
                       const char* name) {
  *p = TAB_Parcours{};
  p->pObjet = object;
  p->pTableau = t;
  p->pStock = store;
  std::snprintf(p->szNomTable, sizeof p->szNomTable, "%s", name ? name : "");
  if (t) {
    std::snprintf(p->szFichier, sizeof p->szFichier, "%s", t->szFichier);
    p->nLignesPage = t->nLignesPage;
    t->lpParcours = win::FarFromPtr(p);
    t->bFichier = 1;
  }
  p->nLigneCourante = -1;
  p->nCible = -1;
  p->nLigneRetour = -1;
  p->bVide = 1;
  p->dwReserve = Ref(p, p->nLignesPage);
}

// A table browses a file once it is marked so (by the flag word or by its
// maker) and its browse record is in place.
bool bTAB_EstFichier(const FEN_Objet* o) {
  if (!o || o->nType != O_TABLEAU) return false;
  const TAB_Tableau* t = pCHP_Description<TAB_Tableau>(o);
  return t && (t->bFichier || (t->wFlags & TAB_FICHIER)) && t->lpParcours;
}

TAB_Parcours* pstTAB_Parcours(const FEN_Objet* o) {
  if (!bTAB_EstFichier(o)) return nullptr;
  return static_cast<TAB_Parcours*>(win::PtrFromFar(pCHP_Description<TAB_Tableau>(o)->lpParcours, sizeof(TAB_Parcours)));
}

std::int16_t nTAB_Requete(TAB_Parcours* p, std::int16_t request) {
  std::int16_t res = Requete(p, request);
  p->nCible = -1;
  return res;
}

std::int16_t nBoucleTabFichier(FEN_Contexte*, RUN_Etape* step, std::int16_t) {
  Parametres params;
  std::memcpy(&params, step->parametres, sizeof params);
  if (TAB_Parcours* p = params.pParcours.get()) nTAB_Requete(p, step->nPhase);
  return 3;
}

std::int16_t nTAB_LanceParcours(FEN_Objet* table, std::int16_t request) {
  Parametres params{};
  params.pTable = table;
  if (TAB_Parcours* p = pstTAB_Parcours(table)) params.pParcours = p;
  return nRUN_PrepareEtape(nBoucleTabFichier, request, &params, sizeof params);
}

void vTAB_PlageFichier(const TAB_Parcours* p, std::int16_t* range, std::int16_t* position) {
  std::int64_t top = Max<std::int64_t>(std::int64_t{p->lNbEnr} + p->nLignesPage - 1, 0);
  std::int64_t at = std::int64_t{p->lPremier} + Max<std::int16_t>(p->nLigneCourante, 0);
  if (top <= TAB_PLAGE_MAX) {
    *range = static_cast<std::int16_t>(top);
    *position = static_cast<std::int16_t>(Min<std::int64_t>(at, top));
    return;
  }
  *range = TAB_PLAGE_MAX;
  *position = static_cast<std::int16_t>(Min<std::int64_t>((at * TAB_PLAGE_MAX + top / 2) / top, TAB_PLAGE_MAX));
}

std::int32_t lTAB_PositionPouce(const TAB_Parcours* p, std::int16_t position) {
  std::int64_t top = Max<std::int64_t>(std::int64_t{p->lNbEnr} + p->nLignesPage - 1, 0);
  if (top <= TAB_PLAGE_MAX) return position;
  return static_cast<std::int32_t>((std::int64_t{position} * top + TAB_PLAGE_MAX / 2) / TAB_PLAGE_MAX);
}

std::int16_t nTAB_RequeteDefilement(TAB_Parcours* p, std::uint16_t code, std::int16_t position, std::int16_t* row) {
  std::int16_t cur = Max<std::int16_t>(p->nLigneCourante, 0);
  std::int16_t request = 0;
  std::int16_t thumb = -1;
  std::int64_t target = cur + 1;
  switch (code) {
    case win::SB_LINEUP: request = TAB_PRECEDENTE; thumb = 48; target = cur - 1; break;
    case win::SB_LINEDOWN: request = TAB_SUIVANTE; thumb = 52; break;
    case win::SB_PAGEUP: request = TAB_PAGE_PRECEDENTE; thumb = 25; target = cur - p->nLignesPage; break;
    case win::SB_PAGEDOWN: request = TAB_PAGE_SUIVANTE; thumb = 75; target = cur + p->nLignesPage; break;
    case win::SB_TOP: request = TAB_PREMIER; thumb = 0; break;
    case win::SB_BOTTOM:
      if (p->nModeCompte == 2) {
        request = TAB_DERNIER;
        if (p->lNbEnr != cur) target = p->lNbEnr;
      }
      break;
    case win::SB_THUMBPOSITION: case win::SB_THUMBTRACK: {
      std::int64_t move;
      if (p->nModeCompte != 0) {
        move = std::int64_t{lTAB_PositionPouce(p, position)} - p->lPremier - cur;
      } else {
        move = position - 50;
      }
      if (move == 0) return 0;
      // A long move is counted in records, not rows: it may pass 32,767.
      p->lDefilement = static_cast<std::int32_t>(move);
      request = TAB_DEPLACE;
      thumb = 50;
      target = cur + move;
      break;
    }
    case win::SB_ENDSCROLL: Pouce(p, 50); return 0;
    default: return 0;
  }
  if (!request) return 0;
  if (thumb >= 0) Pouce(p, thumb);
  *row = static_cast<std::int16_t>(Borne<std::int64_t>(target, -32767, 32767));
  return request;
}

std::int16_t nTAB_DefilementFichier(TAB_Parcours* p, std::uint16_t code, std::int16_t position) {
  std::int16_t row = 0;
  std::int16_t request = nTAB_RequeteDefilement(p, code, position, &row);
  if (!request) return 0;
  FEN_Objet* table = p->pObjet.get();
  if (table && request == TAB_DEPLACE) {
    vTAB_ChangeLigneFichier(table, request, row);
    return 3;
  }
  return nTAB_Requete(p, request);
}

bool bTAB_RequeteMouvement(std::int16_t request) {
  switch (request) {
    case TAB_SUIVANTE: case TAB_PRECEDENTE: case TAB_PAGE_SUIVANTE: case TAB_PAGE_PRECEDENTE:
    case TAB_PREMIER: case TAB_DEPLACE: case TAB_DERNIER:
      return true;
    default:
      return false;
  }
}

void vTAB_ChangeLigneFichier(FEN_Objet* table, std::int16_t request, std::int16_t row) {
  TAB_Parcours* p = pstTAB_Parcours(table);
  if (!p) return;
  if (request == TAB_DEPLACE) {
    std::int32_t move = p->lDefilement;
    p->lDefilement = 0;
    if (!move) return;
    p->nCible = row;
    p->lCompteur = move < 0 ? -move : move;
    p->nSens = move < 0;
    nTAB_Requete(p, TAB_DEPLACE);
    return;
  }
  if (request == TAB_PREMIER || request == TAB_DERNIER) {
    nTAB_Requete(p, request);
    return;
  }
  std::int16_t thumb = request == TAB_PRECEDENTE        ? 48
                       : request == TAB_SUIVANTE        ? 52
                       : request == TAB_PAGE_PRECEDENTE ? 25
                       : request == TAB_PAGE_SUIVANTE   ? 75
                                                        : -1;
  if (thumb < 0) {
    CHP_Operation op{};
    op.nCode = CHP_SELECTION + 1;
    op.nIndice = row;
    nTAB_ManipFichier(table, &op, 1);
    return;
  }
  Pouce(p, thumb);
  nTAB_Requete(p, request);
}

std::int32_t lTAB_ModeFichier(TAB_Parcours* p, std::int16_t mode, const char* argument) {
  std::int16_t then = 0;
  std::int32_t n = ModeFichier(p, mode, argument, &then);
  if (then) nTAB_Requete(p, then);
  return mode == 3 ? p->lNbEnr : n;
}

namespace {

// An add or an insert: the spare row takes the new row's text; the request
// that places it (an insert needs a current row and no other new row, and
// an index of the page or -1, the current row).
std::int16_t Nouvelle(TAB_Parcours* p, bool insert, std::int16_t index, const char* value) {
  if (LST_RefElement spare = Ref(p, p->nLignesPage)) {
    lLST_VideAttributs(Stock(p), spare);
    TexteAvecCouleurs(p, spare, value);
  }
  insert = insert && !p->nNouvelle && p->nLigneCourante >= 0 && index >= -1 && index < p->nLignesPage;
  p->nCible = insert && index >= 0 ? index : p->nLigneCourante;
  return insert ? TAB_INSERE : TAB_AJOUTE;
}

}  // namespace

std::int16_t nTAB_ManipFichier(FEN_Objet* table, CHP_Operation* op, std::int16_t host) {
  TAB_Parcours* p = pstTAB_Parcours(table);
  if (!p) return 3;
  auto lance = [&](std::int16_t request) -> std::int16_t {
    if (!host) return nTAB_LanceParcours(table, request);
    nTAB_Requete(p, request);
    return 3;
  };
  switch (op->nCode) {
    case CHP_POSITION: return Resultat(p->bVide && !p->nNouvelle ? -1 : 1, host);
    case CHP_SELECTION + 0: return Resultat(p->nLigneCourante >= 0 ? p->nLigneCourante + 1 : -1, host);
    case CHP_SELECTION + 1: {
      std::int16_t target = op->nIndice, cur = p->nLigneCourante;
      p->nCible = target;
      if (target == cur + 1) return lance(TAB_SUIVANTE);
      if (target == cur - 1 && target >= 0) return lance(TAB_PRECEDENTE);
      if (target < 0) return lance(TAB_AVANT_PAGE);
      return lance(target < p->nLignesPage ? TAB_VA_LIGNE : TAB_APRES_PAGE);
    }
    case CHP_COMPTE:
      return Resultat(op->nIndice == 1   ? p->nLignesPage
                      : op->nIndice == 2 ? (Table(p) ? Table(p)->nColonnes : 0)
                                         : p->nRemplies,
                      host);
    case CHP_MODIFIE: {
      std::int16_t row = op->nIndice < 0 ? p->nLigneCourante : op->nIndice;
      const char* value = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 1));
      if (row >= p->nRemplies) {
        op->nCode = CHP_AJOUTE;
        return nTAB_ManipFichier(table, op, host);
      }
      if (LST_RefElement ref = Ref(p, row)) TexteAvecCouleurs(p, ref, value ? value : "");
      Redessine(p);
      return 3;
    }
    case 40:
      if (p->nModeCompte == 2) {
        p->lNbEnr = CompteFichier(p);
        Reinitialise(p);
      }
      return lance(TAB_PREMIER);
    case CHP_AJOUTE: case CHP_INSERE: {
      const char* value = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 1));
      return lance(Nouvelle(p, op->nCode == CHP_INSERE, op->nIndice, value ? value : ""));
    }
    case CHP_SUPPRIME:
      if (op->nIndice >= -1 && op->nIndice < p->nLignesPage) {
        p->nCible = op->nIndice;
        return lance(TAB_SUPPRIME);
      }
      return 3;
    case OP_COPIE:
      if (p->nLigneCourante >= 0 && p->nLigneCourante < p->nRemplies)
        vTAB_CopieTexte(pszTAB_TexteLigne(p, p->nLigneCourante));
      return 3;
    case OP_INSERE_COLLE: {
      // The clipboard's row inserted before the current one, new until written.
      std::string text;
      if (!bTAB_TextePressePapier(&text)) return 3;
      return lance(Nouvelle(p, true, -1, text.c_str()));
    }
    case 33: return lance(TAB_ECRIT);
    case 35: case 36:
      p->nRafraichit = op->nCode;
      return lance(TAB_RAFRAICHIT);
    case 39: return lance(TAB_PREMIER);
    case 84: {
      // Reading through the table's code waits for running code to let it
      // run: then the request is a step, and mode 3's result the count
      // known before it.
      const char* arg = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 1));
      std::int16_t mode = static_cast<std::int16_t>(op->wOptions), then = 0;
      std::int32_t n = ModeFichier(p, mode, arg ? arg : "", &then);
      if (then && !host && !ParInstructions(p)) {
        Resultat(n, host, true);
        return nTAB_LanceParcours(table, then);
      }
      if (then) nTAB_Requete(p, then);
      return Resultat(mode == 3 ? p->lNbEnr : n, host, true);
    }
    case OP_AFFICHE_LIGNE:
      p->nCible = op->nIndice < 0 ? p->nLigneCourante : op->nIndice;
      return lance(R_AFFICHE);
    case CHP_ETAT: case CHP_LIBELLE: return nTAB_ManipCommuneTable(table, op, host);
    case CHP_RAZ: case CHP_REMPLIT:
      if (TAB_Tableau* t = Table(p)) t->nLignes = t->nLignesPage;
      return 3;
    default: return 3;
  }
}

std::int32_t lTAB_LecturesParcours() { return g->lLectures; }
std::int32_t lTAB_InstructionsParcours() { return g->lInstructions; }

std::int32_t lTAB_NumEnrLigne(const TAB_Parcours* p, std::int16_t row) {
  std::uint16_t size = 0;
  LST_RefElement ref = Ref(p, row);
  const std::uint8_t* e = ref ? pLST_Element(Stock(p), ref, &size) : nullptr;
  std::int32_t n = 0;
  if (e && size >= TAB_ATTRIBUTS_FICHIER) std::memcpy(&n, e + 2, 4);
  return n;
}

const char* pszTAB_TexteLigne(const TAB_Parcours* p, std::int16_t row) {
  LST_RefElement ref = Ref(p, row);
  return ref ? pszLST_TexteElement(Stock(p), ref) : nullptr;
}

void vTAB_MarqueFichierParcours(TAB_Parcours* p) {
  p->bFin = 1;
  bQF_FixeEnDehors(p->szFichier, 1);
}

}  // namespace kv
