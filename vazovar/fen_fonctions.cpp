// The window the functions act on, and the value property of window
// objects.
#include "vazovar/fen_fonctions.h"

#include <cstdlib>
#include <cstring>

#include "controls/bul.h"
#include "controls/chp_creation.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/chp_onglet_ancien.h"
#include "controls/chp_selecteur.h"
#include "controls/lst_attribut.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "controls/tab_fichier.h"
#include "core/cmd.h"
#include "core/fic.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/dynapi.h"
#include "sb/etat.h"
#include "output/img_champ.h"
#include "sb/sb.h"
#include "vazovar/chg_desc.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen_couleurs.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_placement.h"
#include "vazovar/fen_titres.h"
#include "vazovar/gdi_bitmap.h"
#include "vazovar/run_programme.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kv {
namespace {

enum : std::uint8_t { PROPRIETE_VALEUR = 0, PROPRIETE_ETAT = 1, PROPRIETE_AIDE = 2, PROPRIETE_POS_V = 3,
                      PROPRIETE_POS_H = 4, PROPRIETE_NOM = 5, PROPRIETE_HAUTEUR = 7, PROPRIETE_LARGEUR = 8,
                      PROPRIETE_LIMITE = 9, PROPRIETE_MINIMUM = 10, PROPRIETE_MAXIMUM = 11, PROPRIETE_PAGE = 12,
                      PROPRIETE_MODIFIE = 14, PROPRIETE_LIGNE_MODIFIEE = 15, PROPRIETE_TABLE_VIDE = 16,
                      PROPRIETE_TEXTE = 17, PROPRIETE_COULEURS = 18, PROPRIETE_LIBELLE = 19,
                      PROPRIETE_CURSEUR = 20, PROPRIETE_FIN_SELECTION = 21, PROPRIETE_COULEURS_FOND = 22,
                      PROPRIETE_BULLE = 23,
                      PROPRIETE_DERNIERE = 23 };
// "L'onglet %s ne contient pas de champ."
constexpr std::uint16_t MSG_ONGLET_SANS_CHAMP = 4021;
// "Indice de colonne %d trop grand pour la table %s."
constexpr std::uint16_t MSG_COLONNE_HORS_TABLE = 3912;
// The table's modified word: its current row was modified.
constexpr std::uint16_t TAB_LIGNE_MODIFIEE = 0x01;
// A state change stores the bits and has the windows follow.
constexpr std::uint16_t ETAT_STOCKE_ET_SUIT = 0x03;
// ... stores them with the windows kept hidden (a control whose owner does not show it).
constexpr std::uint16_t ETAT_STOCKE_CACHE = 0x06;

// Sarbo's state bits (1 inactive, 2 invisible, 4 greyed) and the control's.
std::uint8_t EtatControle(std::int16_t sarbo) {
  return static_cast<std::uint8_t>((sarbo & 1 ? OBJ_INACTIF : 0) | (sarbo & 2 ? OBJ_INVISIBLE : 0) |
                                   (sarbo & 4 ? OBJ_GRISE : 0));
}
std::int16_t EtatSarbo(std::uint16_t bits) {
  return static_cast<std::int16_t>((bits & OBJ_INACTIF ? 1 : 0) | (bits & OBJ_INVISIBLE ? 2 : 0) |
                                   (bits & OBJ_GRISE ? 4 : 0));
}

// The help texts of a window's controls live in its texts' space (its
// LIBELLE member), read in the current language.
dyn::Espace Textes(const FEN_Contexte* w) {
  const auto* d = w ? static_cast<const CHG_DescFenetre*>(win::PtrFromFar(w->lpSource)) : nullptr;
  return d ? dyn::espDynReference(d->lpLibelles) : dyn::Espace{};
}

// The text of number h of the window's texts, "" none.
const char* TexteNumero(const FEN_Contexte* w, std::uint16_t h) {
  dyn::Espace space = Textes(w);
  if (!h || !dyn::bDynObjetValide(space, h)) return "";
  const char* text = pszPRJ_TexteLangueObjet(space, h);
  return text ? text : "";
}

// Text number h of the window's texts replaced (made when 0, freed when
// the text is empty); the number it now has.
std::uint16_t FixeTexteNumero(const FEN_Contexte* w, std::uint16_t h, const char* text) {
  dyn::Espace space = Textes(w);
  if (!space) return 0;
  bool live = h && dyn::bDynObjetValide(space, h);
  std::uint32_t n = std::strlen(text) + 1;
  if (n == 1) {
    if (live) dyn::bDynLibere(space, h);
    return 0;
  }
  if (!live) return dyn::hDynAjouteCopie(space, n, text);
  dyn::vDynRedimensionne(space, h, n);
  if (void* p = dyn::pDynObjet(space, h)) std::memcpy(p, text, n);
  return h;
}

// A scroll bar's range word of the property: minimum, maximum or page.
std::int16_t MotAscenseur(const CHP_DescAscenseur* d, std::uint8_t code) {
  return code == PROPRIETE_MINIMUM ? d->nMin : code == PROPRIETE_MAXIMUM ? d->nMax : d->nPage;
}

// A scroll bar's range with one of its words changed: refused when the
// minimum passes the maximum or the span passes 32,767; a page outside 1
// to the span becomes the span.
void FixeAscenseur(FEN_Objet* o, std::uint8_t code, std::int16_t n) {
  auto* d = pCHP_Description<CHP_DescAscenseur>(o);
  std::int16_t low = d->nMin, high = d->nMax, page = d->nPage;
  (code == PROPRIETE_MINIMUM ? low : code == PROPRIETE_MAXIMUM ? high : page) = n;
  std::int32_t span = static_cast<std::int32_t>(high) - low;
  if (span < 0 || span > 32767) return;
  if (page < 1 || page > span) page = static_cast<std::int16_t>(span);
  d->nMin = low, d->nMax = high, d->nPage = page;
  if (o->hControle) win::SetScrollRange(o->hControle, win::SB_CTL, low, high, 1);
}

// The text assigned to a control, "" none.
const char* TexteAffecte(const FEN_Objet* o) {
  if (o->lpTexteAffecte)
    if (const char* p = static_cast<const char*>(win::PtrFromFar(o->lpTexteAffecte))) return p;
  return TexteNumero(o->pFenetre.get(), o->hTexte);
}

// A new assigned text in a block of its own, the previous one (or the
// numbered text) freed once the new block is had; FALSE, the old text
// kept, when none could be had.
bool AffecteTexte(FEN_Objet* o, const char* text) {
  std::size_t n = std::strlen(text) + 1;
  void* block = n <= MEM_TAILLE_MAX ? pMEM_AlloueSansErreur(static_cast<std::uint16_t>(n)) : nullptr;
  if (!block) return false;
  if (o->lpTexteAffecte) {
    if (void* p = win::PtrFromFar(o->lpTexteAffecte)) bMEM_Libere(p);
    o->lpTexteAffecte = 0;
  } else if (o->hTexte) {
    o->hTexte = FixeTexteNumero(o->pFenetre.get(), o->hTexte, "");
  }
  std::memcpy(block, text, n);
  o->lpTexteAffecte = win::FarFromPtr(block);
  return true;
}

// A memory table holds no row; a file table's page holds no record.
bool SansLigne(const FEN_Objet* o, const TAB_Tableau* t) {
  if (!bTAB_EstFichier(o)) return t->nLignes == 0;
  const TAB_Parcours* p = pstTAB_Parcours(o);
  return !p || p->bVide;
}

// The edit window of an input field or of a combo box's edit part, for
// their selection; 0 for other kinds.
win::HWND Edition(const FEN_Objet* o) {
  if (o->nType == O_SAISIE) return o->hControle;
  if (o->nType == O_COMBO && !(pCHP_Description<CHP_DescCombo>(o)->wFlags & CHP_COMBO_LISTE)) return o->hPartie;
  return 0;
}

// The properties of a control read from its record and its windows.
void LitPropriete(std::uint8_t code, FEN_Objet* o) {
  const FEN_Contexte* w = o->pFenetre.get();
  switch (code) {
    case PROPRIETE_ETAT: nCHP_ResultatEntier(EtatSarbo(lCHP_EtatObjet(o, 0))); break;
    case PROPRIETE_POS_V: nCHP_ResultatEntier(static_cast<std::int16_t>(o->nY + (w ? w->nDefilV : 0))); break;
    case PROPRIETE_POS_H: nCHP_ResultatEntier(static_cast<std::int16_t>(o->nX + (w ? w->nDefilH : 0))); break;
    case PROPRIETE_NOM: nCHP_ResultatTexte(pszCHP_Nom(o), static_cast<std::uint16_t>(std::strlen(pszCHP_Nom(o)))); break;
    case PROPRIETE_HAUTEUR: nCHP_ResultatEntier(o->nHauteur); break;
    case PROPRIETE_LARGEUR: nCHP_ResultatEntier(o->nLargeur); break;
    case PROPRIETE_MODIFIE: nCHP_ResultatEntier(bCHP_EstModifie(o) ? 1 : 0); break;
    case PROPRIETE_AIDE:
    case PROPRIETE_TEXTE: {
      const char* text = code == PROPRIETE_AIDE ? TexteNumero(w, o->hAide[0]) : TexteAffecte(o);
      nCHP_ResultatTexte(text, static_cast<std::uint16_t>(std::strlen(text)));
      break;
    }
    case PROPRIETE_LIMITE: nCHP_ResultatEntier(nRUN_Limite(o)); break;
    case PROPRIETE_MINIMUM: case PROPRIETE_MAXIMUM: case PROPRIETE_PAGE:
      if (o->nType == O_ASCENSEUR) nCHP_ResultatEntier(MotAscenseur(pCHP_Description<CHP_DescAscenseur>(o), code));
      break;
    case PROPRIETE_LIGNE_MODIFIEE: case PROPRIETE_TABLE_VIDE:
      if (const TAB_Tableau* t = o->nType == O_TABLEAU ? pstTAB_Description(o) : nullptr)
        nCHP_ResultatEntier(code == PROPRIETE_LIGNE_MODIFIEE ? (t->wModifie & TAB_LIGNE_MODIFIEE ? 1 : 0)
                                                             : (SansLigne(o, t) ? 1 : 0));
      break;
    case PROPRIETE_CURSEUR:
    case PROPRIETE_FIN_SELECTION: {
      // A column's selection is its own: the table's one editor holds
      // whichever column is current.
      if (o->bDansTableau && o->nType == O_SAISIE) {
        nCHP_ResultatEntier(static_cast<std::int16_t>((code == PROPRIETE_CURSEUR ? o->nSelDebut : o->nSelFin) + 1));
        break;
      }
      win::HWND edit = Edition(o);
      if (!edit) {
        nCHP_ResultatEntier(-1);
        break;
      }
      auto sel = static_cast<std::uint32_t>(lRUN_LitSelection(edit, 0));
      std::uint16_t at = static_cast<std::uint16_t>(code == PROPRIETE_CURSEUR ? sel & 0xFFFF : sel >> 16);
      nCHP_ResultatEntier(static_cast<std::int16_t>(at + 1));
      break;
    }
    default: break;
  }
}

// The properties of a control assigned from a number; 0 when not handled.
std::int16_t AffectePropriete(std::uint8_t code, FEN_Objet* o, std::int16_t n, std::int16_t index) {
  switch (code) {
    case PROPRIETE_ETAT: {
      std::uint8_t old = static_cast<std::uint8_t>(o->cEtat & OBJ_AFFICHAGE);
      std::uint8_t bits = static_cast<std::uint8_t>((old & ~(OBJ_INACTIF | OBJ_INVISIBLE | OBJ_GRISE)) | EtatControle(n));
      // A tab control's state is its pane's (the index) or its own; a
      // member off the pane shown keeps its state hidden.
      if (o->nType == O_ONGLET95 && !o->pOnglet) {
        nONG_EtatPage(o, index, EtatControle(n));
        return 1;
      }
      const FEN_Objet* owner = o->pOnglet.get();
      bool away = owner && (owner->nType == O_ONGLET95 ? !bONG_MembreVisible(o) : (owner->cEtat & OBJ_AFFICHAGE) != 0);
      nCHP_ChangeEtat(o, old, bits, index, away ? ETAT_STOCKE_CACHE : ETAT_STOCKE_ET_SUIT);
      return 1;
    }
    case PROPRIETE_MODIFIE: vCHP_MarqueModifie(o, n != 0); return 1;
    case PROPRIETE_POS_V: case PROPRIETE_POS_H: {
      // The place read includes the window's scroll: the one given does too.
      const FEN_Contexte* w = o->pFenetre.get();
      if (code == PROPRIETE_POS_V) return bRUN_DeplaceObjet(o, o->nX, static_cast<std::int16_t>(n - (w ? w->nDefilV : 0)));
      return bRUN_DeplaceObjet(o, static_cast<std::int16_t>(n - (w ? w->nDefilH : 0)), o->nY);
    }
    case PROPRIETE_HAUTEUR: bRUN_FixeHauteur(o, n); return 1;
    case PROPRIETE_LARGEUR: bRUN_FixeLargeur(o, n); return 1;
    case PROPRIETE_LIMITE: return bRUN_FixeLimite(o, n);
    case PROPRIETE_MINIMUM: case PROPRIETE_MAXIMUM: case PROPRIETE_PAGE:
      if (o->nType == O_ASCENSEUR) FixeAscenseur(o, code, n);
      return 1;
    case PROPRIETE_LIGNE_MODIFIEE:
      if (TAB_Tableau* t = o->nType == O_TABLEAU ? pstTAB_Description(o) : nullptr)
        t->wModifie = static_cast<std::uint16_t>(n ? t->wModifie | TAB_LIGNE_MODIFIEE : t->wModifie & ~TAB_LIGNE_MODIFIEE);
      return 1;
    case PROPRIETE_CURSEUR:
    case PROPRIETE_FIN_SELECTION: {
      if (o->bDansTableau && o->nType == O_SAISIE) {
        o->nSelFin = static_cast<std::int16_t>(n - 1);
        if (code == PROPRIETE_CURSEUR) o->nSelDebut = o->nSelFin;
        // The editor takes it only while it edits this column.
        const TAB_Tableau* t = pstTAB_Description(o->pProprio.get());
        const TAB_Colonne* c = t ? pTAB_Colonne(t, t->nColonneCourante) : nullptr;
        if (c && c->pObjet.get() == o && t->hEditeur) lRUN_FixeSelection(t->hEditeur, 0, o->nSelDebut, o->nSelFin);
        return 1;
      }
      win::HWND edit = Edition(o);
      if (!edit) return 1;
      auto sel = static_cast<std::uint32_t>(lRUN_LitSelection(edit, 0));
      std::int16_t start = static_cast<std::int16_t>(sel & 0xFFFF);
      std::int16_t end = static_cast<std::int16_t>(n - 1);
      if (code == PROPRIETE_CURSEUR) start = end;
      lRUN_FixeSelection(edit, 0, start, end);
      return 1;
    }
    default: return 0;
  }
}

// The assigned value as text in the host work buffer.
const char* Texte(const WR_Valeur* v, std::uint8_t type, char* buf, std::size_t size) {
  buf[0] = 0;
  switch (type) {
    case TYP_DYN: {
      const char* s = v->w ? pWrTexteChaine(v->w) : "";
      std::size_t n = v->w ? wWrLongueurChaine(v->w) : 0;
      if (n > size - 1) n = size - 1;
      std::memcpy(buf, s, n);
      buf[n] = 0;
      return buf;
    }
    case TYP_CAR:
      buf[0] = static_cast<char>(v->b);
      buf[1] = 0;
      return buf;
    default:
      if (type >= TYP_OCTET && type <= TYP_DECIMAL) {
        char number[64];
        vWrTexteNombre(v, type, number);
        std::strncpy(buf, number, size - 1);
        buf[size - 1] = 0;
      }
      return buf;
  }
}

// The control a property acts on: a table's column named by the second
// index (3912 reported when the table has no such column: null), the
// instance of a control repeated in a table that the indices choose, else
// the control named.
FEN_Objet* CibleIndicee(const WR_RefObjet* ref) {
  FEN_Objet* o = ref->nGenre == FEN_CIBLE_OBJET ? Lien<FEN_Objet>{ref->pRec}.get() : nullptr;
  if (!o) return nullptr;
  std::int16_t indices[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 2; ++i)
    if (ref->wInd[i] != 0xFFFF) indices[i] = static_cast<std::int16_t>(ref->wInd[i] - 1);
  if (o->nType == O_TABLEAU && indices[1] >= 0) {
    const TAB_Tableau* t = pstTAB_Description(o);
    const TAB_Colonne* c = t && indices[1] < t->nColonnes ? pTAB_Colonne(t, indices[1]) : nullptr;
    if (!c || !c->pObjet) {
      nMSG_Signale(1, MSG_COLONNE_HORS_TABLE, {static_cast<std::int16_t>(ref->wInd[1]), pszCHP_Nom(o)});
      return nullptr;
    }
    return c->pObjet.get();
  }
  if (o->nType == O_SAISIE)
    if (FEN_Objet* chosen = pstFEN_ChoisitInstance(o, indices)) return chosen;
  return o;
}

// A control's tooltip text: a tab control's pane chosen by the index.
FEN_Objet* CibleBulle(const WR_RefObjet* ref) {
  FEN_Objet* o = ref->nGenre == FEN_CIBLE_OBJET ? Lien<FEN_Objet>{ref->pRec}.get() : nullptr;
  if (o) lONG_ChoisitPage(o, ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0] - 1));
  return o;
}

// A window that holds pages of the older tabs: opened for them, or
// showing one (the first page's is made with the window).
bool AvecOnglets(FEN_Contexte* w) {
  if (w->wOuverture & FEN_FILLE_MDI) return true;
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get())
    if (o->nType == O_ONGLET) return true;
  return false;
}

}  // namespace

FEN_Contexte* pstFEN_ChercheOnglet(FEN_Contexte* window, const char* name, std::int16_t* page) {
  char upper[FEN_NOM] = {};
  std::strncpy(upper, name, FEN_NOM - 1);
  for (char* c = upper; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  char* dot = std::strrchr(upper, '.');
  const char* control = dot ? dot + 1 : upper;
  if (std::strncmp(control, "_ONGLET", 7)) return nullptr;
  *page = static_cast<std::int16_t>(std::atoi(control + 7));
  if (dot) *dot = 0;
  FEN_Contexte* w = window ? window : dot ? pstFEN_ChercheFenetre(upper) : pstFEN_ContexteCourantValide();
  return w && w->hFenetre && AvecOnglets(w) ? w : nullptr;
}

const char* pszFEN_AideBarre(const FEN_Objet* o) { return o ? TexteNumero(o->pFenetre.get(), o->hAide[0]) : ""; }
const char* pszFEN_TexteNumero(const FEN_Contexte* w, std::uint16_t h) { return TexteNumero(w, h); }

FEN_Contexte* pstFEN_FenetreDesFonctions() {
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (w && w->hFenetre) return w;
  return pstFEN_Focus();
}

FEN_Contexte* pstFEN_FenetreArgument(const char* name) {
  char key[FEN_NOM] = {};
  std::strncpy(key, name ? name : "", FEN_NOM - 1);
  for (char* c = key; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  FEN_Contexte* w = pstFEN_ChercheFenetre(key);
  if (w && !w->hFenetre && pstFEN_Focus()) return pstFEN_Focus();
  return w;
}

std::int16_t bFEN_AnalyseCible(const char* name, WR_RefObjet* out) {
  *out = WR_RefObjet{0, 0, FEN_PROPRIETE_AUCUNE, {0xFFFF, 0xFFFF}};
  if (!std::strcmp(name, "KVTOUCHE") || !std::strcmp(name, "KVKEY")) {
    out->pRec = 0xFFFFFFFFu;
    out->nGenre = FEN_CIBLE_TOUCHE;
    return 1;
  }
  char upper[FEN_NOM] = {};
  std::strncpy(upper, name, FEN_NOM - 1);
  for (char* c = upper; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  if (!std::strcmp(upper, "OUVERTURE") || !std::strcmp(upper, "OPENING")) {
    FEN_Contexte* w = pstFEN_ContexteCourantValide();
    if (!w) return 0;
    out->pRec = win::FarFromPtr(w);
    out->nGenre = FEN_CIBLE_OUVERTURE;
    return 1;
  }
  // A page of the older tabs, made or not yet: its window and number; a
  // name no such window holds is reported and read as "#ONGLET".
  char* dot = std::strrchr(upper, '.');
  const char* control = dot ? dot + 1 : upper;
  if (!std::strncmp(control, "_ONGLET", 7)) {
    std::int16_t page = 0;
    if (FEN_Contexte* w = pstFEN_ChercheOnglet(nullptr, upper, &page)) {
      out->pRec = win::FarFromPtr(w);
      out->nGenre = FEN_CIBLE_ONGLET;
      out->wInd[0] = static_cast<std::uint16_t>(page);
      return 1;
    }
    nMSG_Erreur(MSG_ONGLET_SANS_CHAMP, {name});
    return bFEN_AnalyseCible("#ONGLET", out);
  }
  FEN_Contexte* window = nullptr;
  if (FEN_Objet* o = pstFEN_ResoudNom(upper, &window)) {
    out->pRec = win::FarFromPtr(o);
    out->nGenre = o->nType == O_GROUPE ? FEN_CIBLE_GROUPE : FEN_CIBLE_OBJET;
    if (o->nIndices[0] >= 0) out->wInd[0] = static_cast<std::uint16_t>(o->nIndices[0] + 1);
    if (o->nIndices[1] >= 0) out->wInd[1] = static_cast<std::uint16_t>(o->nIndices[1] + 1);
    return 1;
  }
  if (FEN_Contexte* w = pstFEN_ChercheFenetre(upper)) {
    out->pRec = win::FarFromPtr(w);
    out->nGenre = FEN_CIBLE_FENETRE;
    return 1;
  }
  return 0;
}

void vFEN_DonnePropriete(std::uint8_t* type, WR_Valeur* value, const WR_RefObjet* ref) {
  if (ref->nProp > PROPRIETE_DERNIERE) return;
  *type = TYP_ENTIER;
  std::memset(value, 0, sizeof *value);
  lCHP_FixeResultat(type, value, 0);
  if (ref->nProp == PROPRIETE_BULLE) {
    char text[BUL_TEXTE + 1];
    if (FEN_Objet* o = CibleBulle(ref)) {
      std::int16_t n = nBUL_ParametreBulle(pstBUL_Bulle(), o, text, BUL_TEXTE, 0, 0);
      nCHP_ResultatTexte(text, static_cast<std::uint16_t>(n));
    }
  } else if (ref->nProp != PROPRIETE_VALEUR) {
    if (FEN_Objet* o = CibleIndicee(ref)) LitPropriete(ref->nProp, o);
  } else if (ref->nGenre == FEN_CIBLE_OUVERTURE) {
    const auto* w = Lien<FEN_Contexte>{ref->pRec}.get();
    nCHP_ResultatEntier(w && (w->dwFlags & FEN_OUVERTURE) ? 1 : 0);
  } else if (ref->nGenre == FEN_CIBLE_OBJET) {
    FEN_Objet* o = Lien<FEN_Objet>{ref->pRec}.get();
    CHP_Operation op{};
    std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0]);
    if (FEN_Objet* target = o ? pstCHP_PrepareManip(CHP_LIT, index, o, &op) : nullptr) nCHP_Manip(target, &op, 0);
  }
  lCHP_FixeResultat(nullptr, nullptr, 0);
}

std::int16_t nFEN_AffectePropriete(const WR_RefObjet* ref, const WR_Valeur* value, std::uint8_t type,
                                   std::uint16_t* status) {
  if (ref->nProp > PROPRIETE_DERNIERE) return 0;
  lCHP_FixeResultat(nullptr, nullptr, 0);
  if (ref->nProp == PROPRIETE_LIBELLE) {
    FEN_Objet* o = ref->nGenre == FEN_CIBLE_OBJET ? Lien<FEN_Objet>{ref->pRec}.get() : nullptr;
    char* buf = pszINS_Tampon();
    if (!o || !buf) return 0;
    // A tab control's caption is its pane's (the index).
    if (o->nType == O_ONGLET95) {
      std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0] - 1);
      nONG_FixeTextePage(o, index, Texte(value, type, buf, 96));
      return 1;
    }
    bRUN_FixeLibelle(o, Texte(value, type, buf, 32768));
    return 1;
  }
  if (ref->nProp == PROPRIETE_AIDE || ref->nProp == PROPRIETE_TEXTE) {
    FEN_Objet* o = ref->nGenre == FEN_CIBLE_OBJET ? Lien<FEN_Objet>{ref->pRec}.get() : nullptr;
    char* buf = pszINS_Tampon();
    if (!o || !buf) return 0;
    if (ref->nProp == PROPRIETE_AIDE) {
      o->hAide[0] = FixeTexteNumero(o->pFenetre.get(), o->hAide[0], Texte(value, type, buf, 257));
    } else if (!AffecteTexte(o, Texte(value, type, buf, 32768))) {
      *status = 32;
    }
    return 1;
  }
  if (ref->nProp == PROPRIETE_BULLE) {
    FEN_Objet* o = CibleBulle(ref);
    char text[BUL_TEXTE + 1];
    if (!o) return 0;
    Texte(value, type, text, sizeof text);
    nBUL_ParametreBulle(pstBUL_Bulle(), o, text, 0, 0, 2);
    return 1;
  }
  if (ref->nProp == PROPRIETE_COULEURS || ref->nProp == PROPRIETE_COULEURS_FOND) {
    bool member = ref->nGenre == FEN_CIBLE_OBJET || ref->nGenre == FEN_CIBLE_GROUPE;
    FEN_Objet* o = member ? Lien<FEN_Objet>{ref->pRec}.get() : nullptr;
    char text[201];
    if (!o) return 0;
    Texte(value, type, text, sizeof text);
    std::int16_t row = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0]);
    nLST_AttributElement(ref->nGenre, o, row, text, ref->nProp == PROPRIETE_COULEURS);
    return 1;
  }
  if (ref->nProp != PROPRIETE_VALEUR) {
    char number[64];
    std::int16_t n = static_cast<std::int16_t>(std::atoi(Texte(value, type, number, sizeof number)));
    if (ref->nGenre == FEN_CIBLE_ONGLET) {
      // A pane of the older tabs shows (or hides) its page.
      if (ref->nProp != PROPRIETE_ETAT) return 0;
      auto page = static_cast<std::int16_t>(ref->wInd[0]);
      // The change is a step of its own: the code goes on after it.
      if (nONG_LanceChangement(Lien<FEN_Contexte>{ref->pRec}.get(), page, EtatControle(n), 0) == 2) *status = 2;
      return 1;
    }
    FEN_Objet* o = CibleIndicee(ref);
    if (!o) return 0;
    std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0] - 1);
    return AffectePropriete(ref->nProp, o, n, index);
  }
  char* buf = pszINS_Tampon();
  if (!buf) {
    *status = 32;
    return 0;
  }
  const char* text = Texte(value, type, buf, 32768);
  switch (ref->nGenre) {
    case FEN_CIBLE_TOUCHE:
      vEVE_DemandeRetourHote(1);
      vINS_ResultatTouche(text);
      return 1;
    case FEN_CIBLE_FENETRE:
      nFEN_FixeTitre(Lien<FEN_Contexte>{ref->pRec}.get(), text);
      return 1;
    case FEN_CIBLE_OBJET: {
      FEN_Objet* o = Lien<FEN_Objet>{ref->pRec}.get();
      if (!o) return 0;
      CHP_Operation op{};
      std::int16_t index = ref->wInd[0] == 0xFFFF ? -1 : static_cast<std::int16_t>(ref->wInd[0]);
      FEN_Objet* target = pstCHP_PrepareManip(CHP_AFFECTE, index, o, &op);
      op.wOptions |= CHP_OPT_PROPRIETE;
      op.lpValeur = win::FarFromPtr(buf);
      if (target && nCHP_Manip(target, &op, 0) != 3) *status = 2;
      return 1;
    }
    default:
      return 0;
  }
}

std::int16_t bRUN_FixeLibelle(FEN_Objet* o, const char* text) {
  // Controls take their colours from a caption of codes.
  const bool colours = text && text[0] == 0x1F && text[1] == 'C';
  if (colours && o && o->nType != O_MULTISELECT) return bCHP_CouleursControle(o, text + 2) ? 1 : 0;
  switch (o ? o->nType : 0) {
    case O_MULTISELECT: return bRUN_FixeLibelleSelecteur(&o, text);
    case O_LIBELLE: case O_BOUTON: return bCHP_FixeTexte(o, text);
    case O_IMAGE: case O_BOUTONIMAGE:
      if (bFIC_ExisteFic(text)) return bIMG_ChangeImageChamp(o, text, FIC_AUCUN);
      return bRUN_FixeImage(o, text);
    default: return 0;
  }
}

}  // namespace kv
