// Field operations: the preparation, the dispatch by type, the handlers of
// labels, input fields, buttons and scroll bars, the common handler, and the
// results.
#include "controls/chp_manip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/chp_clavier.h"
#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_liste.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "controls/tab_masque.h"
#include "controls/masque/msq.h"
#include "controls/chp_selecteur.h"
#include "core/cmd.h"
#include "core/fic.h"
#include "core/mem.h"
#include "kv/segment.h"
#include "output/img_champ.h"
#include "sb/sb.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_forme.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t TEXTE_MAX = 32767;

struct ManipGlobals {
  std::int16_t nMode;          // option bits the host ORs into its operations
  std::int16_t bSansEspace;    // trailing blanks of assigned values removed
  // Where the running built-in's result goes (its caller's type byte and
  // value, set and cleared around the call): native, never kept longer.
  std::uint8_t* pType;
  void* pValeur;
};
win::PerClient<ManipGlobals> g(KvSegment());

char* Valeur(const CHP_Operation* op, std::uint32_t size = 1) {
  return static_cast<char*>(win::PtrFromFar(op->lpValeur, size));
}

// The window whose text is the control's value.
win::HWND Fenetre(const FEN_Objet* o) { return o->hControle ? o->hControle : o->hObjet; }

// The text of a control's window (`size` bytes).
void LitFenetre(const FEN_Objet* o, char* out, std::uint16_t size) {
  out[0] = 0;
  if (win::HWND h = Fenetre(o)) win::GetWindowText(h, out, size);
}

void Affiche(FEN_Objet* o, const char* text) {
  win::HWND h = Fenetre(o);
  if (!h) return;
  std::int16_t old = bCHP_ChangementInterne(1);
  win::SetWindowText(h, text ? text : "");
  bCHP_ChangementInterne(old);
  if (h != o->hObjet && o->hObjet) win::InvalidateRect(o->hObjet, nullptr, 0);
}

// A read: the text to the host's result block, to the buffer, or to the
// built-in's result.
std::int16_t Resultat(const CHP_Operation* op, const char* text, std::int16_t host) {
  if (op->nCode == CHP_TEXTE || op->nCode == CHP_BRUT) {
    if (char* out = Valeur(op)) {
      std::size_t n = strnlen(text, TEXTE_MAX);
      if (char* room = Valeur(op, static_cast<std::uint32_t>(n + 1))) {
        std::memcpy(room, text, n);
        room[n] = 0;
      } else {
        out[0] = 0;
      }
    }
    return 3;
  }
  if (host) {
    vINS_ResultatTexteLong(text, 0);
    return 3;
  }
  nCHP_ResultatTexte(text, static_cast<std::uint16_t>(strnlen(text, TEXTE_MAX)));
  return 3;
}

void SansBlancs(char* text) {
  if (g->bSansEspace) pszCHN_SupprimeBlancsFin(text);
}

// The text an assignment shows: empty for a delete (8, 9), else the value
// (its trailing blanks removed in that mode).
const char* TexteAffecte(const CHP_Operation* op) {
  char* v = Valeur(op);
  if (!v) return "";
  if (op->nCode == CHP_SUPPRIME || op->nCode == CHP_VIDE) v[0] = 0;
  SansBlancs(v);
  return v;
}

std::int16_t Commune(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_SUPPRIME: case CHP_VIDE: case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE:
      Affiche(o, TexteAffecte(op));
      return 3;
    case CHP_ETAT: {
      std::uint8_t bits = static_cast<std::uint8_t>(op->wOptions & 0xFF);
      std::uint8_t old = static_cast<std::uint8_t>(op->wOptions >> 8);
      if (bits == old && !o->pOnglet) return 3;
      if (op->wControle & 0x02)
        o->cEtat = static_cast<std::uint8_t>((bits & OBJ_AFFICHAGE) | (o->cEtat & (OBJ_MODIFIE | OBJ_FOCUS_TABLE | OBJ_HORS_TAB | 0x80)));
      if (!(op->wControle & (0x01 | 0x04))) return 3;
      win::HWND obj = o->hObjet, ctl = o->hControle ? o->hControle : o->hObjet;
      bool hide = (bits & OBJ_INVISIBLE) || (op->wControle & 0x04);
      for (win::HWND h : {obj, ctl}) {
        if (!h) continue;
        win::ShowWindow(h, hide ? win::SW_HIDE : win::SW_SHOWNA);
        bool same = obj == ctl;
        if (h == obj && !same) continue;  // the object's window is only shown
        bool enable = !hide && !(bits & OBJ_GRISE) && (!(bits & OBJ_INACTIF) || (h == ctl && (op->wControle & 0x08)));
        win::EnableWindow(h, enable);
      }
      return 3;
    }
    case CHP_LIBELLE: {
      char text[256];
      LitFenetre(o, text, sizeof text);
      return Resultat(op, text, host);
    }
    case CHP_CACHE:
      Affiche(o, "**********");
      return 3;
    default:
      return 3;
  }
}

// An input field whose mask converts between its text and its value
// (dates, times, numbers; not a table's column, whose cells hold the
// values), else null.
const CHP_DescSaisie* MasqueConverti(const FEN_Objet* o) {
  const CHP_DescSaisie* d = o->bDansTableau ? nullptr : pstTAB_MasqueColonne(o);
  if (!d) return nullptr;
  const std::uint8_t kind = d->cGenreMasque;
  return kind == MSQ_DATE || kind == MSQ_HEURE || kind == MSQ_NUMERIQUE ? d : nullptr;
}

// A value shown through the field's mask: at most its first 30 characters
// are formatted. A numeric field given a text that is not a number in the
// value's form (a sign, digits, a point, an exponent) shows it as it
// stands: callers hand over texts already in the screen's form.
void AfficheValeur(FEN_Objet* o, const char* value) {
  const CHP_DescSaisie* d = MasqueConverti(o);
  if (!d || (d->cGenreMasque == MSQ_NUMERIQUE && value[std::strspn(value, " +-.0123456789Ee")]))
    return Affiche(o, value);
  char head[31], shown[TAB_CELLULE_MAX + 1];
  std::snprintf(head, sizeof head, "%s", value);
  vTAB_TexteCellule(o, head, shown);
  Affiche(o, shown);
}

std::int16_t Saisie(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_SUPPRIME: case CHP_VIDE: case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE:
      AfficheValeur(o, TexteAffecte(op));
      return 3;
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      char text[TEXTE_MAX + 1];
      LitFenetre(o, text, sizeof text);
      return Resultat(op, text, host);
    }
    case CHP_ETAT:
      op->wControle |= 0x08;
      return Commune(o, op, host);
    case CHP_REFORMATE: case CHP_VALIDE: {
      // The text taken back to its value and shown again in the mask's
      // form: a date typed in part is completed, a number takes its
      // decimals and groups. An empty field stays empty; a number too wide
      // for the mask keeps what was typed rather than "+++"; a text already
      // in that form is left alone.
      if (!MasqueConverti(o)) return 3;
      char text[TAB_CELLULE_MAX + 1], value[TAB_CELLULE_MAX + 1], shown[TAB_CELLULE_MAX + 1];
      LitFenetre(o, text, sizeof text);
      if (!text[std::strspn(text, " ")]) return 3;
      vTAB_ValeurCellule(o, text, value);
      vTAB_TexteCellule(o, value, shown);
      if (std::strcmp(shown, "+++") != 0 && std::strcmp(shown, text) != 0) Affiche(o, shown);
      return 3;
    }
    case CHP_LIBELLE: {
      // The caption is its static's; a field's own window holds its value.
      char caption[256] = {};
      if (o->hObjet && o->hObjet != o->hControle) win::GetWindowText(o->hObjet, caption, sizeof caption);
      return Resultat(op, caption, host);
    }
    case CHP_RAZ: {
      std::uint16_t type = o->stEntete.wTypeEntree;
      AfficheValeur(o, type == 9 || type == 20 ? "0" : "");
      return 3;
    }
    case CHP_REMPLIT:
      return 3;
    default:
      return Commune(o, op, host);
  }
}

std::int16_t Libelle(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: case CHP_LIBELLE: {
      char text[256];
      LitFenetre(o, text, sizeof text);
      return Resultat(op, text, host);
    }
    case CHP_ETAT: {
      std::int16_t r = Commune(o, op, host);
      if (FEN_Contexte* w = o->pFenetre.get()) {
        win::RECT rc{o->nX, o->nY, static_cast<std::int16_t>(o->nX + o->nLargeur), static_cast<std::int16_t>(o->nY + o->nHauteur)};
        win::InvalidateRect(w->hFenetre, &rc, 1);
      }
      return r;
    }
    case CHP_RAZ: {
      // Back to the caption the window file gave it.
      const auto* d = pCHP_Description<CHP_DescLibelle>(o);
      const char* initial = d ? static_cast<const char*>(win::PtrFromFar(d->lpTexte)) : nullptr;
      Affiche(o, initial ? initial : "");
      return 3;
    }
    case CHP_REMPLIT:
      return 3;
    default:
      return Commune(o, op, host);
  }
}

std::int16_t Bouton(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE:
      // A button with pictures takes the picture a value names.
      if (pstRUN_ImageObjet(o) && Valeur(op) && bIMG_ChangeImageChamp(o, Valeur(op), FIC_AUCUN)) return 3;
      return Commune(o, op, host);
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      char text[256];
      LitFenetre(o, text, sizeof text);
      return Resultat(op, text, host);
    }
    case CHP_REMPLIT: case CHP_RAZ:
      return 3;
    default:
      return Commune(o, op, host);
  }
}

// A scroll bar's value is its position.
std::int16_t Ascenseur(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE: case CHP_CACHE: case CHP_RAZ: {
      const char* text = op->nCode == CHP_CACHE || op->nCode == CHP_RAZ ? "0" : Valeur(op);
      nFEN_FixeAscenseur(o, static_cast<std::int16_t>(std::atoi(text ? text : "0")));
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: {
      std::int16_t at = o->hControle ? pCHP_Description<CHP_DescAscenseur>(o)->nPosition : std::int16_t{-1};
      if (op->nCode == CHP_LIT && !host) {
        nCHP_ResultatEntier(at);
        return 3;
      }
      char text[8];
      std::snprintf(text, sizeof text, "%d", at);
      return Resultat(op, text, host);
    }
    case CHP_REMPLIT:
      return 3;
    default:
      return Commune(o, op, host);
  }
}

}  // namespace

FEN_Objet* pstCHP_PrepareManip(std::int16_t code, std::int16_t index, FEN_Objet* o, CHP_Operation* op) {
  op->nCode = code;
  op->nIndice = index > 0 ? static_cast<std::int16_t>(index - 1) : index;
  op->wControle = 0;
  if (!o) return nullptr;
  if (o->nType == O_SAISIE && !o->bDansTableau && op->nIndice >= 0) return pstFEN_ElementObjet(o, op->nIndice);
  // A value without index is the current option's (a radio selector's, its
  // choice).
  if (o->nType == O_MULTISELECT && op->nIndice < 0 && code >= CHP_AFFECTE && code <= CHP_SUPPRIME)
    op->nIndice = nCHP_OptionCourante(o);
  return o;
}

std::int16_t nCHP_Manip(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  op->wControle &= static_cast<std::uint16_t>(~CHP_REFUSE);
  if (!o || (o->wFlags2 & OBJ2_PSEUDO)) return 3;
  if (bTAB_EstFichier(o)) return nTAB_ManipFichier(o, op, host);
  if (o->bDansTableau)
    return o->nType == O_COMBO ? nTAB_ManipColonneCombo(o, op, host) : nTAB_ManipColonneSaisie(o, op, host);
  switch (o->nType) {
    case O_LIBELLE: return Libelle(o, op, host);
    case O_SAISIE: return Saisie(o, op, host);
    case O_BOUTON: return Bouton(o, op, host);
    case O_ASCENSEUR: return Ascenseur(o, op, host);
    case O_IMAGE: case O_BOUTONIMAGE: return nCHP_ManipImage(o, op, host);
    case O_LISTE: return nCHP_ManipListe(o, op, host) ? std::int16_t{3} : Commune(o, op, host);
    case O_COMBO: return nCHP_ManipCombo(o, op, host);
    case O_TABLEAU: return nTAB_Manip(o, op, host);
    case O_MULTISELECT: return nCHP_ManipSelecteur(o, op, host);
    case O_ONGLET95: return nONG_Manip(o, op, host);
    default: return 3;
  }
}

char* pszCHP_ValeurOperation(const CHP_Operation* op, std::uint32_t size) { return Valeur(op, size); }
std::int16_t nCHP_ResultatOperation(const CHP_Operation* op, const char* text, std::int16_t host) {
  return Resultat(op, text, host);
}
std::int16_t nCHP_ManipCommune(FEN_Objet* o, CHP_Operation* op, std::int16_t host) { return Commune(o, op, host); }

void vFEN_OperationTousChamps(FEN_Objet* head) {
  if (!head) return;
  for (FEN_Objet* o = head->pTabSuivant.get(); o && o != head; o = o->pTabSuivant.get()) {
    CHP_Operation op{};
    op.wOptions = CHP_OPT_RAZ;
    if (FEN_Objet* target = pstCHP_PrepareManip(CHP_REMPLIT, -1, o, &op)) nCHP_Manip(target, &op, 0);
    if (o->nType != O_TABLEAU) continue;
    vTAB_Reinitialise(o);
    // Its combo columns' lists take their initial contents.
    const TAB_Tableau* t = pstTAB_Description(o);
    for (std::int16_t i = 0; i < t->nColonnes; ++i) {
      FEN_Objet* column = pTAB_Colonne(t, i)->pObjet.get();
      if (!bTAB_EstColonneCombo(column)) continue;
      CHP_Operation fill{};
      fill.wOptions = CHP_OPT_RAZ;
      if (FEN_Objet* target = pstCHP_PrepareManip(CHP_REMPLIT, -1, column, &fill)) nCHP_Manip(target, &fill, 0);
    }
  }
}

std::int16_t nCHP_FixeModeManip(std::int16_t flags) {
  std::int16_t old = g->nMode;
  g->nMode = flags;
  return old;
}

std::int16_t nCHP_ModeManip() { return g->nMode; }

void lCHP_FixeResultat(std::uint8_t* type, void* value, std::uint16_t) {
  g->pType = type;
  g->pValeur = value;
}

// The result's value may lie unaligned in a packed record: written by bytes.
std::int16_t nCHP_ResultatTexte(const char* text, std::uint16_t length) {
  auto* type = g->pType;
  void* value = g->pValeur;
  if (!type || !value) return 0;
  *type = TYP_DYN;
  std::uint16_t h = text && length ? hWrNouvelleChaine(text, length, 0) : 0;
  std::memcpy(value, &h, sizeof h);
  return 1;
}

std::int16_t nCHP_ResultatEntier(std::int16_t v) {
  auto* type = g->pType;
  void* value = g->pValeur;
  if (!type || !value) return 0;
  *type = TYP_ENTIER;
  std::memcpy(value, &v, sizeof v);  // the value lies in a packed record
  return 1;
}

std::int16_t nCHP_ResultatLong(std::int32_t v) {
  auto* type = g->pType;
  void* value = g->pValeur;
  if (!type || !value) return 0;
  *type = TYP_LONG;
  std::memcpy(value, &v, 4);
  return 1;
}

std::int16_t nCHP_FixeSansEspace(std::int16_t mode) {
  std::int16_t old = g->bSansEspace;
  g->bSansEspace = mode;
  return old;
}

std::int16_t nCHP_SansEspace() { return g->bSansEspace; }

bool bCHP_AffectationParValeur(const FEN_Objet* o, const CHP_Operation* op) {
  // The resolved item's type, else the header's; packed: by value.
  std::uint16_t type = o->stLien.lpStockage ? o->stLien.cType : o->stEntete.wTypeLie;
  return (op->wOptions & CHP_OPT_VALEUR) && (o->wFlags & OBJ_LIEN_RESOLU) && type >= TYP_DYN && type <= TYP_CHZ;
}

std::int16_t nCHP_ChangeEtat(FEN_Objet* o, std::uint8_t old, std::uint8_t bits, std::int16_t index, std::uint16_t control) {
  CHP_Operation op{};
  FEN_Objet* target = pstCHP_PrepareManip(CHP_ETAT, index, o, &op);
  op.wOptions = static_cast<std::uint16_t>(bits | (old << 8));
  op.wControle = control ? control : 0x03;
  // A control made unusable while it holds the focus (disabled, its window
  // loses it) sends it on to the next control, unless the window is moving
  // the focus already.
  win::HWND focus = win::GetFocus();
  bool holds = focus && (focus == o->hObjet || focus == o->hControle || focus == o->hPartie);
  std::int16_t r = target ? nCHP_Manip(target, &op, 0) : std::int16_t{3};
  FEN_Contexte* w = o->pFenetre.get();
  if (w && index < 0 && !(old & OBJ_AFFICHAGE) && (bits & OBJ_AFFICHAGE) && w->pCourant == o && holds &&
      !(w->dwFlags & FEN_FOCUS_CODE))
    bEVE_PosteEvenement(w, EVE_SUIVANT, o);
  return r;
}

CHP_Valeur::CHP_Valeur(const char* text) {
  if (!text) return;
  lp_ = win::FarFromPtr(text);
  // An address inside a block must also have the whole text in it.
  const std::size_t n = std::strlen(text) + 1;
  if (lp_ && win::PtrFromFar(lp_, static_cast<win::DWORD>(n))) return;
  lp_ = 0;
  copy_ = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(n));
  if (auto* p = copy_ ? static_cast<char*>(win::GlobalLock(copy_)) : nullptr) {
    std::memcpy(p, text, n);
    lp_ = win::FarFromPtr(p);
  }
}

CHP_Valeur::~CHP_Valeur() {
  if (!copy_) return;
  win::GlobalUnlock(copy_);
  win::GlobalFree(copy_);
}

std::int16_t bCHP_LitTexte(FEN_Objet* o, char* out, std::uint16_t size) {
  out[0] = 0;
  if (!o) return 0;
  LitFenetre(o, out, size);
  return 1;
}

std::int16_t bCHP_FixeTexte(FEN_Objet* o, const char* text) {
  if (!o) return 0;
  Affiche(o, text);
  return 1;
}

}  // namespace kv
