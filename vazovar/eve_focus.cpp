// The focus machine: leaving a control (checks, exit code), entering
// another (entry or click code), validation moves, the loop guard and the
// final giving of the focus.
#include "vazovar/eve_focus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/chp_procedures.h"
#include "controls/masque/msq.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "controls/tab_masque.h"
#include "core/mem.h"
#include "core/msg.h"
#include "sb/decimal.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_etape.h"
#include "win/format.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_OBLIGATOIRE = 2109;
constexpr std::uint16_t MSG_BORNE_MIN = 4051;
constexpr std::uint16_t MSG_BORNE_MAX = 4052;
constexpr std::uint16_t MSG_BOUCLE = 3944;
constexpr int LIGNES_BOUCLE = 20;

#pragma pack(push, 1)
struct ParamsFocus {
  std::int16_t nMode;          // EVE_FOCUS_NORMAL, CLIC or RESTE
  std::int16_t nParcours;      // browse request of a file table, -1 or 0 none
  std::int16_t nLigne;         // row argument
  std::uint16_t wBits;         // 0x1 exit code started, 0x2 validation
  win::FARPTR lpBoucles;       // the loop list (20 rows)
  std::int16_t nBoucles;       // rows in it
};
struct LigneBoucle {
  std::int16_t nPhase;
  std::int16_t bDemande;
  win::FARPTR lp[4];           // previous, current, requested, alternate
};
#pragma pack(pop)
static_assert(sizeof(ParamsFocus) == 14 && sizeof(LigneBoucle) == 20);

bool Pseudo(const FEN_Objet* o) { return o->wFlags2 & OBJ2_PSEUDO; }
std::uint8_t GenreBouton(const FEN_Objet* o) {
  return o->nType == O_BOUTON && !Pseudo(o) ? pCHP_Description<CHP_DescBouton>(o)->cGenre : 0;
}
bool BoutonSpecial(const FEN_Objet* o) {  // help, cancel and interruption buttons
  std::uint8_t k = GenreBouton(o);
  return o->nType == O_BOUTON && k >= CHP_BOUTON_AIDE && k <= CHP_BOUTON_INTERRUPTION;
}
bool Utilisable(const FEN_Objet* o) { return !(o->cEtat & OBJ_AFFICHAGE); }

// Tables: a column belongs to its table, a table to itself.
bool EstColonne(const FEN_Objet* o) { return o && o->bDansTableau; }
FEN_Objet* Table(FEN_Objet* o) { return pstRUN_TableDeColonne(o); }
bool MemeTable(FEN_Objet* a, FEN_Objet* b) {
  FEN_Objet* t = Table(a);
  return t && t == Table(b);
}
// Two columns of one table whose requested row is its current row.
bool MemeLigne(FEN_Objet* a, FEN_Objet* b) {
  if (!EstColonne(a) || !EstColonne(b) || !MemeTable(a, b)) return false;
  const TAB_Tableau* t = pstTAB_Description(Table(a));
  return t->nLigneDemandee == t->nLigneCourante;
}
bool EnBloc(const FEN_Objet* table) { return table->cEtat & OBJ_FOCUS_TABLE; }
std::int16_t Lignes(FEN_Objet* table) {
  const TAB_Parcours* file = pstTAB_Parcours(table);
  return file ? std::int16_t{file->nRemplies} : std::int16_t{pstTAB_Description(table)->nLignes};  // packed: by value
}
// The row a move asks of a table: its requested row, else its current
// one, else its first, within its rows.
std::int16_t LigneDemandee(FEN_Objet* table) {
  const TAB_Tableau* t = pstTAB_Description(table);
  std::int16_t row = t->nLigneDemandee >= 0 ? t->nLigneDemandee : t->nLigneCourante;
  return std::clamp<std::int16_t>(row, 0, static_cast<std::int16_t>(std::max(0, Lignes(table) - 1)));
}
FEN_Objet* ObjetColonne(FEN_Objet* table, std::int16_t n) {
  const TAB_Tableau* t = pstTAB_Description(table);
  const TAB_Colonne* c = n >= 0 && n < t->nColonnes ? pTAB_Colonne(t, n) : nullptr;
  FEN_Objet* o = c && c->nLargeur > 0 ? c->pObjet.get() : nullptr;
  return o && bCHP_PeutPrendreFocus(o) ? o : nullptr;
}
// The number of the column a move asks of a table: its requested column
// when usable, else its current one.
std::int16_t NumeroDemande(FEN_Objet* table) {
  const TAB_Tableau* t = pstTAB_Description(table);
  std::int16_t n = ObjetColonne(table, t->nColonneFocus) ? t->nColonneFocus : t->nColonneCourante;
  return std::max<std::int16_t>(n, 0);
}
// The column a move into the table reaches: its requested column, else
// its first usable one; the table itself when it has none.
FEN_Objet* ColonneDemandee(FEN_Objet* table) {
  const TAB_Tableau* t = pstTAB_Description(table);
  if (FEN_Objet* o = ObjetColonne(table, t->nColonneFocus)) return o;
  for (std::int16_t n = 0; n < t->nColonnes; ++n)
    if (FEN_Objet* o = ObjetColonne(table, n)) return o;
  return table;
}
// A move refused: the table's requested cell is its current one again.
void Realigne(FEN_Objet* o) {
  if (FEN_Objet* table = Table(o)) {
    TAB_Tableau* t = pstTAB_Description(table);
    t->nLigneDemandee = t->nLigneCourante;
    t->nColonneFocus = t->nColonneCourante;
  }
}

// Already there: the same control, and for a column the same row.
bool DejaLa(FEN_Objet* req, FEN_Objet* cur) { return req == cur && (!EstColonne(req) || MemeLigne(req, cur)); }
bool DevientCourant(const FEN_Objet* o, std::int16_t mode) {
  if (o->nType == O_ASCENSEUR || o->nType == O_BOUTONIMAGE) return false;
  if (o->nType == O_BOUTON) return !(BoutonSpecial(o) && mode == EVE_FOCUS_CLIC) && !Pseudo(o);
  return true;
}
bool GardePasFocus(const FEN_Objet* o, std::int16_t mode) {
  if (o->nType == O_ASCENSEUR || o->nType == O_BOUTONIMAGE) return true;
  return o->nType == O_BOUTON && ((BoutonSpecial(o) && mode == EVE_FOCUS_CLIC) || Pseudo(o));
}
bool QuitteDAbord(const FEN_Objet* o) { return o->nType != O_ASCENSEUR && !BoutonSpecial(o); }

LigneBoucle* Boucles(const ParamsFocus& p) {
  return static_cast<LigneBoucle*>(win::PtrFromFar(p.lpBoucles, LIGNES_BOUCLE * sizeof(LigneBoucle)));
}

void LibereBoucles(ParamsFocus* p) {
  if (LigneBoucle* rows = Boucles(*p)) bMEM_Libere(rows);
  p->lpBoucles = 0;
  p->nBoucles = 0;
}

// The loop guard of phase 2: false when the state came back or too many.
bool Garde(FEN_Contexte* w, ParamsFocus* p) {
  LigneBoucle row{2, static_cast<std::int16_t>(bFEN_FocusDemande(w)),
                  {w->pPrecedent.fp, w->pCourant.fp, w->pDemande.fp, w->pAlterne.fp}};
  LigneBoucle* rows = Boucles(*p);
  if (!rows) return true;
  bool seen = p->nBoucles >= LIGNES_BOUCLE;
  for (std::int16_t i = 0; i < p->nBoucles && !seen; ++i) seen = !std::memcmp(&rows[i], &row, sizeof row);
  if (seen) {
    const FEN_Objet* cur = w->pCourant.get();
    nMSG_Signale(1, MSG_BOUCLE, {cur ? pszCHP_Nom(cur) : ""});
    return false;
  }
  rows[p->nBoucles++] = row;
  return true;
}

std::int16_t Operation(FEN_Objet* o, std::int16_t code) {
  CHP_Operation op{};
  FEN_Objet* target = pstCHP_PrepareManip(code, -1, o, &op);
  return target ? nCHP_Manip(target, &op, 0) : 3;
}

// The end of the step: the loop list freed unless the step goes on.
std::int16_t Fin(RUN_Etape* step, ParamsFocus* p, std::int16_t result) {
  if (result != 2) LibereBoucles(p);
  vRUN_FixeParametres(step, *p);
  return result;
}

// The phase before a code runs, and the code's step when one was prepared.
bool Code(RUN_Etape* step, std::int16_t next, FEN_Objet* o, std::uint16_t event, std::int16_t* result) {
  step->nPhase = next;
  *result = nEVE_ChoisitTraitement(o, event);
  return *result == 2;
}

}  // namespace

std::int16_t nEVE_PrepareFocus(FEN_Contexte* w, std::int16_t kind, std::int16_t browse, std::int16_t row) {
  auto* rows = static_cast<LigneBoucle*>(pMEM_Alloue(LIGNES_BOUCLE * sizeof(LigneBoucle)));
  ParamsFocus p{EVE_FOCUS_NORMAL, browse, row, static_cast<std::uint16_t>(kind == EVE_FOCUS_VALIDATION ? 2 : 0),
                rows ? win::FarFromPtr(rows) : 0, 0};
  (void)w;
  return nRUN_PrepareEtape(nEVE_MachineFocus, kind, &p, sizeof p);
}

std::int16_t nEVE_LanceFocus(FEN_Contexte* w, std::int16_t kind) { return nEVE_PrepareFocus(w, kind, -1, 0); }

void vEVE_LibereEtapeFocus(RUN_Etape* step) {
  ParamsFocus p = stRUN_Parametres<ParamsFocus>(step);
  LibereBoucles(&p);
  vRUN_FixeParametres(step, p);
}

std::int16_t nEVE_MachineFocus(FEN_Contexte* w, RUN_Etape* step, std::int16_t code) {
  ParamsFocus p = stRUN_Parametres<ParamsFocus>(step);
  if (code != 0) return Fin(step, &p, code);
  FEN_Objet* head = w->pTete.get();
  std::int16_t r = 0;
  for (int passes = 0; passes < 1000; ++passes) {
    if (bFEN_FermetureEnCours(w)) return Fin(step, &p, 3);
    FEN_Objet* cur = w->pCourant.get();
    FEN_Objet* req = w->pDemande.get();
    if (!cur) cur = head;
    if (!req) req = head;
    if (w->dwFlags & FEN_FOCUS_CODE) {
      w->dwFlags &= ~FEN_FOCUS_CODE;
      p.nMode = EVE_FOCUS_NORMAL;
    }
    vRUN_FixeParametres(step, p);
    // A refusal keeps the focus on the control left, and a table's
    // current cell where it was.
    auto refuse = [&] {
      Realigne(cur);
      if (req != cur) Realigne(req);
      w->pDemande = cur;
      return Fin(step, &p, nEVE_FinFocus(cur, p.wBits & 2));
    };
    // The row phases (4 to 7) act on the table of the control left; with
    // none, the machine starts over.
    FEN_Objet* rowTable = nullptr;
    if (step->nPhase >= 4 && step->nPhase <= 7 && !(rowTable = Table(cur))) {
      step->nPhase = 0;
      continue;
    }
    switch (step->nPhase) {
      case 0:
        if (DejaLa(req, cur)) return Fin(step, &p, nEVE_FinFocus(req, p.wBits & 2));
        if (bEVE_ControleObligatoire(cur) || bEVE_ControleBornes(cur)) return refuse();
        // A cell is put in its mask's form only when it was typed into: a
        // cell passed through keeps its stored text.
        if (!EstColonne(cur) || (cur->cEtat & OBJ_MODIFIE)) Operation(cur, CHP_REFORMATE);
        if (bEVE_ControleDate(cur)) {
          win::MessageBeep(0);
          return refuse();
        }
        if (cur->nType == O_TABLEAU && MemeTable(cur, req)) {
          step->nPhase = bTAB_EstFichier(cur) && EnBloc(cur) ? 4 : 6;
          break;
        }
        p.wBits |= 1;
        vRUN_FixeParametres(step, p);
        if (Code(step, 1, cur, EVE_SORTIE, &r)) return Fin(step, &p, 2);
        break;
      case 1:
        if (DejaLa(req, cur)) {
          if (bFEN_FocusDemande(w)) {
            vCHP_MarqueModifie(req, 0);
            return Fin(step, &p, nEVE_FinFocus(req, p.wBits & 2));
          }
          step->nPhase = 2;
          break;
        }
        // A column left for another row or outside its table leaves its row.
        if (EstColonne(cur) && !MemeLigne(cur, req)) {
          step->nPhase = 4;
          break;
        }
        if (!EstColonne(cur) && EstColonne(req)) w->pDemande = Table(req);
        step->nPhase = 2;
        break;
      case 2: {
        if (!Garde(w, &p)) return Fin(step, &p, 3);
        vEVE_FixeFocusAutreFenetre(0);
        if (req == head) {
          w->pCourant = head;
          nFEN_DonneFocus(w, w->hFenetre);
          return Fin(step, &p, 3);
        }
        bool imageButton = req->nType == O_BOUTONIMAGE && Utilisable(req);
        if (!bCHP_PeutPrendreFocus(req) && !imageButton) {
          FEN_Objet* prev = w->pPrecedent.get();
          FEN_Objet* from = EstColonne(req) ? Table(req) : prev ? prev : cur;
          FEN_Objet* next = pstFEN_ObjetSuivant(w, from, 1);
          w->pDemande = next;
          w->dwFlags |= FEN_FOCUS_CODE;
          if (!next || next == head) return Fin(step, &p, 3);
          break;
        }
        if (EstColonne(req)) {
          if (req == cur) {
            step->nPhase = 3;
            break;
          }
          FEN_Objet* table = Table(req);
          bool sameRow = MemeLigne(cur, req);
          if (sameRow && (p.wBits & 1)) {
            TAB_Tableau* t = pstTAB_Description(table);
            vTAB_RedessineLigne(table, t->nLigneCourante);
            t->nColonneCourante = req->nElement;
            p.wBits &= static_cast<std::uint16_t>(~1);
            vRUN_FixeParametres(step, p);
          } else if (!sameRow && cur != table) {
            w->pDemande = req = table;
          }
        }
        w->pPrecedent = cur;
        if (p.nMode != EVE_FOCUS_RESTE) vCHP_MarqueModifie(req, 0);
        std::uint16_t event = 0;
        if (p.nMode == EVE_FOCUS_CLIC) {
          if (DevientCourant(req, p.nMode)) w->pCourant = req;
          event = EVE_CLIC;
        } else {
          w->pCourant = req;
          if (p.nMode == EVE_FOCUS_RESTE && req->nType == O_TABLEAU && EnBloc(req)) return Fin(step, &p, 3);
          if (p.nMode == EVE_FOCUS_NORMAL) event = EVE_ENTREE;
        }
        if (p.nMode != EVE_FOCUS_CLIC && !EstColonne(w->pCourant.get())) Operation(w->pCourant.get(), CHP_VALIDE);
        step->nPhase = 3;
        if (event && Code(step, 3, req, event, &r)) return Fin(step, &p, 2);
        break;
      }
      case 3: {
        if (!w->pAlterne) w->pAlterne = req;
        FEN_Objet* alt = w->pAlterne.get();
        if (alt && !DevientCourant(alt, p.nMode)) cur = alt;
        if (cur->nType == O_TABLEAU) {
          // A table entered: on to its row and its column, or past it when
          // it holds no row.
          if (Lignes(cur) <= 0) {
            w->pCourant = req;
            p.nParcours = 0;
            bool forward = p.nMode == EVE_FOCUS_CLIC || (w->dwFlags & FEN_AVANT);
            FEN_Objet* next = pstFEN_ObjetSuivant(w, cur, forward);
            w->pDemande = !next || next == cur || GardePasFocus(next, p.nMode) ? head : next;
            step->nPhase = 0;
            break;
          }
          if (MemeTable(cur, req)) {
            if (req->nType == O_TABLEAU) w->pDemande = ColonneDemandee(req);
            step->nPhase = 6;
            break;
          }
          step->nPhase = bFEN_FocusDemande(w) ? 1 : 0;
          break;
        }
        if (cur != req) {
          w->pAlterne = req;
          w->pCourant = cur;
          if (EstColonne(cur)) vTAB_RedessineLigne(Table(cur), pstTAB_Description(Table(cur))->nLigneCourante);
          step->nPhase = bFEN_FocusDemande(w) ? 1 : 0;
          break;
        }
        if (!bCHP_PeutPrendreFocus(cur) && cur->nType != O_BOUTONIMAGE) {
          w->pCourant = head;
          FEN_Objet* prev = w->pPrecedent.get();
          if (!prev || prev == cur) return Fin(step, &p, nEVE_FinFocus(cur, p.wBits & 2));
          w->pDemande = w->pAlterne = prev;
          w->dwFlags |= FEN_FOCUS_CODE;
          step->nPhase = 2;
          break;
        }
        if (!GardePasFocus(cur, p.nMode)) return Fin(step, &p, nEVE_FinFocus(cur, p.wBits & 2));
        FEN_Objet* prev = w->pPrecedent.get();
        FEN_Objet* target = nullptr;
        if (!prev || GardePasFocus(prev, p.nMode) || !bCHP_PeutPrendreFocus(prev)) {
          FEN_Objet* next = pstFEN_ObjetSuivant(w, cur, 1);
          if (next && next != head && !GardePasFocus(next, p.nMode)) target = next;
        } else {
          target = prev;
        }
        if (!target) return Fin(step, &p, nEVE_FinFocus(cur, p.wBits & 2));
        w->pDemande = w->pAlterne = target;
        w->dwFlags |= FEN_FOCUS_CODE;
        step->nPhase = 2;
        break;
      }
      case 4: {
        // The row left: its table's row exit code.
        FEN_Objet* table = rowTable;
        if (Code(step, 5, table, EVE_SORTIE_LIGNE, &r)) return Fin(step, &p, 2);
        break;
      }
      case 5: {
        FEN_Objet* table = rowTable;
        w->pCourant = table;
        step->nPhase = !MemeTable(table, req) ? 0 : bFEN_FocusDemande(w) ? 7 : 6;
        break;
      }
      case 6: {
        // The row changes: the requested row becomes the current one, a
        // file table's through its browse machine (which writes the row
        // left when it was edited, and runs a row key's or the scroll
        // bar's own move), then its row entry code runs.
        FEN_Objet* table = rowTable;
        TAB_Tableau* t = pstTAB_Description(table);
        std::int16_t row = LigneDemandee(table);
        bool key = bTAB_RequeteMouvement(p.nParcours);
        if (bTAB_EstFichier(table) && (key || row != t->nLigneCourante)) {
          vTAB_ChangeLigneFichier(table, key ? p.nParcours : 0, row);
          p.nParcours = 0;
          t = pstTAB_Description(table);
          row = t->nLigneCourante;
          t->nLigneDemandee = row;
        }
        vTAB_ChoisitCellule(table, row, NumeroDemande(table), false);
        p.wBits &= static_cast<std::uint16_t>(~1);
        vRUN_FixeParametres(step, p);
        step->nPhase = 7;
        if (p.nMode != EVE_FOCUS_RESTE && Code(step, 7, table, EVE_ENTREE_LIGNE, &r)) return Fin(step, &p, 2);
        break;
      }
      case 7: {
        FEN_Objet* table = rowTable;
        TAB_Tableau* t = pstTAB_Description(table);
        auto last = static_cast<std::int16_t>(Lignes(table) - 1);
        if (t->nLigneDemandee > last) t->nLigneDemandee = last;
        if (!MemeTable(table, req)) {
          step->nPhase = bFEN_FocusDemande(w) ? 5 : 4;
          break;
        }
        // Code that sent the focus back to the table itself goes on to its
        // column.
        if (!EstColonne(req) && !EnBloc(table)) w->pDemande = req = ColonneDemandee(table);
        if (EnBloc(table) || !EstColonne(req)) {
          w->pCourant = w->pDemande = table;
          return Fin(step, &p, nEVE_FinFocus(table, p.wBits & 2));
        }
        step->nPhase = 2;
        break;
      }
      case 8: {
        FEN_Objet* alt = w->pAlterne.get();
        if (alt) req = alt;
        w->pDemande = req;
        w->pPrecedent = cur;
        bool clickable = req->nType == O_BOUTON || req->nType == O_BOUTONIMAGE || req->nType == O_ONGLET95;
        // The field left was validated: a tab shows the pane asked for.
        if (req->nType == O_ONGLET95) vONG_AppliqueDemande(req);
        if (DejaLa(req, cur)) {
          if (clickable) {
            if (Code(step, 9, req, EVE_CLIC, &r)) return Fin(step, &p, 2);
            break;
          }
          if (EstColonne(req)) return Fin(step, &p, nEVE_FinFocus(req, p.wBits & 2));
          return Fin(step, &p, 3);
        }
        if (MemeTable(cur, req)) {
          FEN_Objet* table = Table(cur);
          const TAB_Tableau* t = pstTAB_Description(table);
          if (!EnBloc(table)) step->nPhase = 0;
          else if (t->nLigneDemandee == t->nLigneCourante) return Fin(step, &p, nEVE_FinFocus(table, p.wBits & 2));
          else step->nPhase = 4;
          break;
        }
        if (clickable) p.nMode = EVE_FOCUS_CLIC;
        if (!QuitteDAbord(req)) {
          if (DevientCourant(req, p.nMode)) w->pCourant = req;
          p.wBits &= static_cast<std::uint16_t>(~2);
          vRUN_FixeParametres(step, p);
          if (Code(step, 9, req, EVE_CLIC, &r)) return Fin(step, &p, 2);
          break;
        }
        step->nPhase = cur->nType == O_TABLEAU ? 4 : 0;
        break;
      }
      case 9: {
        FEN_Objet* alt = w->pAlterne.get();
        FEN_Objet* prev = w->pPrecedent.get();
        if (alt == req) {
          if (alt == prev || !GardePasFocus(alt, p.nMode)) return Fin(step, &p, nEVE_FinFocus(alt, p.wBits & 2));
          w->pDemande = prev;
          req = prev;
        }
        if (alt && QuitteDAbord(alt)) {
          w->pDemande = alt;
          w->dwFlags |= FEN_FOCUS_CODE;
        } else if (cur == req) {
          p.nMode = EVE_FOCUS_RESTE;
          w->dwFlags &= ~FEN_CELLULE;
        } else if (alt) {
          w->pDemande = alt;
          w->dwFlags |= FEN_FOCUS_CODE;
        }
        step->nPhase = 2;
        break;
      }
      default:
        return Fin(step, &p, 3);
    }
  }
  return Fin(step, &p, 3);
}

std::int16_t nEVE_PosteValidation(FEN_Objet* o, std::int16_t flag) {
  FEN_Contexte* w = o->pFenetre.get();
  if (!w) return 0;
  if (flag) o->wFlags2 &= static_cast<std::uint16_t>(~OBJ2_GARDE_FOCUS);
  else o->wFlags2 |= OBJ2_GARDE_FOCUS;
  return bEVE_PosteEvenement(w, EVE_VALIDATION, o);
}

namespace {

// The text a check reads: a field's own; a table column's, the cell
// editor's while it is the table's current column (false: none to check).
bool TexteChamp(FEN_Objet* o, char* out, std::uint16_t size) {
  out[0] = 0;
  FEN_Objet* table = o->bDansTableau ? pstTAB_TableDe(o) : nullptr;
  if (!table) return bCHP_LitTexte(o, out, size) != 0;
  const TAB_Tableau* t = pstTAB_Description(table);
  if (!t->hEditeur || o->nElement != t->nColonneCourante || t->nLigneCourante < 0) return false;
  win::GetWindowText(t->hEditeur, out, size);
  return true;
}

// Input fields and combo boxes with an edit part may be mandatory.
bool Obligatoire(const FEN_Objet* o) {
  if (o->nType == O_SAISIE) return pCHP_Description<CHP_DescSaisie>(o)->wFlags & CHP_SAISIE_OBLIGATOIRE;
  return o->nType == O_COMBO && (o->wFlags & OBJ_COMBO_SAISIE) &&
         (pCHP_Description<CHP_DescCombo>(o)->wFlags & CHP_COMBO_OBLIGATOIRE);
}

}  // namespace

std::int16_t bEVE_ControleObligatoire(FEN_Objet* o) {
  if (!o || Pseudo(o) || (o->cEtat & OBJ_AFFICHAGE) || !Obligatoire(o) || !bCHP_PeutPrendreFocus(o)) return 0;
  char text[256];
  if (!TexteChamp(o, text, sizeof text) || pszCHN_SupprimeBlancs(text)[0]) return 0;
  char box[51] = {};
  std::strncpy(box, pszMSG_Texte(MSG_OBLIGATOIRE), 50);
  win::MessageBeep(0);
  bCHP_FixeTexte(o, "");
  nFEN_Info(box);
  return 1;
}

namespace {

// A number as the field's number kind holds it: a 16-bit whole number for
// kinds below 4 and above 7, a 32-bit one for 4, a decimal or a real for 5
// to 7 (the decimal's six places are within a double's precision here).
double SelonGenre(std::uint16_t kind, double v) {
  if (kind == 4) return std::trunc(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
  if (kind < 4 || kind > 7) return std::trunc(std::clamp(v, double{INT16_MIN}, double{INT16_MAX}));
  return v;
}

// A bound as the field shows a number: written by its number kind, then
// through its input mask.
std::string TexteBorne(const FEN_Objet* o, std::uint16_t kind, double v) {
  char value[64];
  v = SelonGenre(kind, v);
  if (kind == 7) {
    std::uint16_t decimal[5] = {};
    bWrReelVersDecimal(decimal, v);
    vWrDecimalVersTexte(value, decimal);
  } else if (kind == 5 || kind == 6) {
    std::snprintf(value, sizeof value, "%f", v);
  } else {
    std::snprintf(value, sizeof value, "%ld", static_cast<long>(v));
  }
  char shown[TAB_CELLULE_MAX + 1];
  vTAB_TexteCellule(o, value, shown);
  return shown;
}

}  // namespace

std::int16_t bEVE_ControleBornes(FEN_Objet* o) {
  if (!o || Pseudo(o) || (o->cEtat & OBJ_AFFICHAGE) || o->nType != O_SAISIE) return 0;
  const CHG_DescSource& s = o->stEntete;
  if (!s.bMin && !s.bMax) return 0;
  const auto* d = pCHP_Description<CHP_DescSaisie>(o);
  const std::uint16_t kind = d ? d->wTypeValeur : 0;
  char text[TAB_CELLULE_MAX + 1], value[TAB_CELLULE_MAX + 1];
  if (!TexteChamp(o, text, sizeof text)) return 0;
  pszCHN_SupprimeBlancs(text);
  vTAB_ValeurCellule(o, text, value);
  // Bounds are held as 8-byte reals by window loading for every number kind.
  double v = SelonGenre(kind, std::atof(value)), lo = 0, hi = 0;
  std::memcpy(&lo, s.vMin, sizeof lo);
  std::memcpy(&hi, s.vMax, sizeof hi);
  bool low = s.bMin && v < SelonGenre(kind, lo), high = s.bMax && v > SelonGenre(kind, hi);
  if (!low && !high) return 0;
  char bounds[2 * (TAB_CELLULE_MAX + 1) + 4];
  if (s.bMin && s.bMax) {
    win::wsprintf(bounds, sizeof bounds, "[%s,%s]", {TexteBorne(o, kind, lo).c_str(), TexteBorne(o, kind, hi).c_str()});
  } else {
    win::wsprintf(bounds, sizeof bounds, "%s", {TexteBorne(o, kind, s.bMin ? lo : hi).c_str()});
  }
  win::MessageBeep(0);
  bCHP_FixeTexte(o, text);
  nFEN_Info(pszMSG_Texte(high ? MSG_BORNE_MAX : MSG_BORNE_MIN, {pszCHP_Nom(o), bounds}));
  return 1;
}

std::int16_t bEVE_ControleDate(FEN_Objet* o) {
  // A table's cells hold their dates as values, checked as they are typed.
  if (!o || Pseudo(o) || (o->cEtat & OBJ_AFFICHAGE) || o->nType != O_SAISIE || o->bDansTableau ||
      !bCHP_PeutPrendreFocus(o))
    return 0;
  const CHP_DescSaisie* d = pstTAB_MasqueColonne(o);
  if (!d || d->cGenreMasque != MSQ_DATE) return 0;
  char text[TAB_CELLULE_MAX + 1];
  bCHP_LitTexte(o, text, sizeof text);
  return bMSQ_DateIncorrecte(text, static_cast<const char*>(win::PtrFromFar(d->lpMasque)));
}

std::int16_t bEVE_ValideChamps(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get()) {
    if (!bEVE_ControleObligatoire(o) && !bEVE_ControleBornes(o) && !bEVE_ControleDate(o)) continue;
    w->pDemande = o;
    w->dwFlags |= FEN_FOCUS_CODE;
    return 1;
  }
  return 0;
}

namespace {

// The keyboard stays with the active MDI daughter: a daughter whose own code
// brought another to the front, and a mother finishing a move (a menu option,
// a bar's button) while a daughter holds the focus, leave it there. A move the
// code asked for is kept.
bool FocusALaFilleActive(FEN_Contexte* w) {
  win::HWND client = hMDI_Client(w);
  if (!client || bFEN_FocusDemande(w)) return false;
  if (bMDI_FilleMDI(w)) {
    FEN_Contexte* active = pstMDI_FilleActive(w->pMere.get());
    if (!active || active == w) return false;
    nFEN_DonneFocus(w, client);
    return true;
  }
  win::HWND f = win::GetFocus();
  return f && win::IsChild(client, f);
}

}  // namespace

std::int16_t nEVE_FinFocus(FEN_Objet* o, std::int16_t) {
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!w) return 3;
  // A button of the window pressed meanwhile keeps the focus it took: a
  // focus move ending late (the code of a window reactivated by that very
  // press) would end the press and lose the click.
  FEN_Objet* pressed = pstCHP_BoutonEnfonce();
  bool keep = pressed && pressed != o && pressed->pFenetre.get() == w;
  bool give = o != w->pTete.get() && !keep && !(o->wFlags2 & (OBJ2_GARDE_FOCUS | OBJ2_GARDE_FOCUS2)) &&
              !FocusALaFilleActive(w);
  FEN_Objet* table = Table(o);
  if (give && !table) nFEN_DonneFocus(w, hRUN_HandleObjet(o));
  o->wFlags2 &= static_cast<std::uint16_t>(~(OBJ2_GARDE_FOCUS | OBJ2_GARDE_FOCUS2));
  if (table) {
    // A table's requested cell becomes current, its editor taking the keys.
    TAB_Tableau* t = pstTAB_Description(table);
    bool given = give && nFEN_DonneFocus(w, t->hEditeur ? t->hEditeur : hRUN_HandleObjet(table));
    if (Lignes(table) > 0) vTAB_ChoisitCellule(table, LigneDemandee(table), NumeroDemande(table), given);
  } else if (o->nType == O_SAISIE && (pCHP_Description<CHP_DescSaisie>(o)->wFlags & CHP_SAISIE_TOUT)) {
    lRUN_SelectionTotale(o->hControle, 0);
  }
  vFEN_MarqueFocusDemande(w, 0);
  vFEN_AfficheAideChamp(o);
  return 3;
}

FEN_Objet* pstRUN_TableDeColonne(FEN_Objet* o) {
  if (!o) return nullptr;
  if (o->nType == O_TABLEAU) return o;
  return o->bDansTableau ? o->pProprio.get() : nullptr;
}

void vFEN_MarqueFocusForce(FEN_Contexte* w) { w->dwFlags |= FEN_FOCUS_CODE; }

}  // namespace kv
