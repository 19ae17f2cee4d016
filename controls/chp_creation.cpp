// Control creation: the class table of the client, the input-field
// superclass, the Windows control of a record, and the creators of labels,
// input fields and push buttons.
#include "controls/chp_creation.h"

#include <strings.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "controls/chp_barres.h"
#include "controls/chp_combo.h"
#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_liste.h"
#include "controls/chp_onglet.h"
#include "controls/chp_onglet_ancien.h"
#include "controls/chp_procedures.h"
#include "controls/chp_selecteur.h"
#include "controls/masque/msq.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/fen_statique.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/format.h"
#include "win/gdiobj.h"
#include "win/localheap.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/syscolor.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CLASSE = 1028;
constexpr std::uint16_t MSG_CLASSE_DETRUITE = 1410;
constexpr std::uint16_t MSG_MEMOIRE = 1067;
constexpr std::uint16_t MSG_HEAP = 1075;
constexpr std::uint16_t MSG_TAILLE_SAISIE = 1368;
constexpr std::uint16_t MSG_TAS_LOCAL = 2788;
constexpr std::uint16_t NOM_LIBELLE = 2656, NOM_SAISIE = 2655, NOM_BOUTON = 2658, NOM_ASCENSEUR = 2660;
constexpr std::uint16_t TAS_SAISIE = 144;
constexpr std::int16_t EXTRA_CLASSE = 6, EXTRA_FENETRE = 2;
constexpr std::uint16_t LIMITE = 0x7FFF;

struct CreationGlobals {
  fen::WNDPROC pfnClasses[CHP_NB_CTRL];  // class procedures saved for the client (row 13 is row 2's)
  fen::WNDPROC pfnEditCombo;             // the class procedure of combos' edit parts
  char szSaisie[16];                     // "EDIT%04X"
  win::HINSTANCE hSaisie;                // the instance that registered it, 0 none
  std::int16_t nExtraEdit;               // EDIT's own window-extra bytes: the place of our word
};
win::PerClient<CreationGlobals> g(KvSegment());

const char* NomClasse(std::int16_t row) {
  switch (row) {
    case CHP_CTRL_SAISIE: return win::crack::kWin32 ? "EDIT" : g->szSaisie;
    case CHP_CTRL_STATIC: return "STATIC";
    case CHP_CTRL_ASCENSEUR: return "SCROLLBAR";
    case CHP_CTRL_LISTE: case CHP_CTRL_LISTE_TABLE: return "LISTBOX";
    case CHP_CTRL_COMBO: return "COMBOBOX";
    case CHP_CTRL_EDITEUR: return "EDIT";
    case CHP_CTRL_BARICON: return "BARICON";
    case CHP_CTRL_BARMESS: return pszFEN_ClasseBarMess();
    case CHP_CTRL_GROUPICON: return "GROUPICON";
    default: return "BUTTON";
  }
}

// The runtime's procedure of a row; null for the rows whose kinds come with
// their controls, and for the runtime's own classes.
fen::WNDPROC SousClasse(std::int16_t row) {
  switch (row) {
    case CHP_CTRL_SAISIE: return win::crack::kWin32 ? LRUN_TRAITEEDIT : nullptr;
    case CHP_CTRL_STATIC: return LRUN_TRAITESTATIC;
    case CHP_CTRL_BOUTON: return LRUN_TRAITEBOUTON;
    case CHP_CTRL_ASCENSEUR: return LRUN_TRAITEASCENSEUR;
    case CHP_CTRL_LISTE: return LRUN_TRAITELISTE;
    case CHP_CTRL_COMBO: return LRUN_TRAITECOMBO;
    case CHP_CTRL_EDITEUR: return LRUN_TRAITEEDITEUR;
    case CHP_CTRL_OPTION: return LRUN_TRAITESELECTEUR;
    default: return nullptr;
  }
}

std::int16_t Cellule(std::int16_t row) { return row == CHP_CTRL_BOUTON2 ? std::int16_t{CHP_CTRL_BOUTON} : row; }

bool Enregistre(const fen::WNDCLASS& edit, win::HINSTANCE number) {
  fen::WNDCLASS wc = edit;
  wc.cbClsExtra = static_cast<std::int16_t>(edit.cbClsExtra + EXTRA_CLASSE);
  wc.cbWndExtra = static_cast<std::int16_t>(edit.cbWndExtra + EXTRA_FENETRE);
  wc.lpfnWndProc = LRUN_TRAITEEDIT;
  wc.lpszClassName = g->szSaisie;
  wc.hInstance = number;
  wc.style &= static_cast<win::UINT>(~win::CS_GLOBALCLASS);
  return fen::EnregistreClasse(&wc) != 0;
}

// Whether another live client holds the input-field class `name` of
// `number`: two clients of one task share it, and it is no leftover of a
// client that ended abnormally.
bool AutreUsager(const char* name, win::HINSTANCE number) {
  const std::uint16_t self = wINS_CleCourante();
  win::SegmentGuard guard(KvSegment());
  for (int i = 0; i < INS_NB_CLIENTS; ++i) {
    INS_Instance s = stINS_Slot(i);
    if (s.wCle == self || !bINS_ClientVivant(i) || !KvSegment().Select(s.wSegment)) continue;
    if (g->hSaisie == number && strcasecmp(g->szSaisie, name) == 0) return true;
  }
  return false;
}

// Registers "EDIT%04X", recovering a class a crashed client left: without
// the retry flag it is unregistered and registered again (a class another
// live client holds is shared instead), with it the following numbers are
// tried.
bool SuperClasse(win::HINSTANCE number, std::int16_t retry) {
  CreationGlobals& c = *g;
  if (c.hSaisie) return true;
  fen::WNDCLASS edit{};
  if (!fen::InfoClasse(0, "EDIT", &edit) || edit.cbClsExtra || (edit.cbWndExtra & 1)) return false;
  c.pfnClasses[CHP_CTRL_SAISIE] = edit.lpfnWndProc;
  c.nExtraEdit = edit.cbWndExtra;
  win::HINSTANCE n = number;
  do {
    win::wsprintf(c.szSaisie, sizeof c.szSaisie, "EDIT%04X", {n});
    if (Enregistre(edit, number)) {
      c.hSaisie = number;
      return true;
    }
    if (!retry) {
      if (AutreUsager(c.szSaisie, number)) {
        c.hSaisie = number;
        return true;
      }
      win::UnregisterClass(c.szSaisie, number);
      if (Enregistre(edit, number)) {
        c.hSaisie = number;
        return true;
      }
      return false;
    }
    ++n;
  } while (n != number);
  return false;
}

std::int32_t Echec(FEN_Objet* o, std::uint16_t kindName) {
  FEN_Contexte* w = o->pFenetre.get();
  if (w) vRUN_DetruitObjet(w, o);
  nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(kindName)});
  return -1;
}

// Colours of a description, the window's when the style gave none.
void Couleurs(FEN_Objet* o, const CHP_CouleursZone& z) {
  const FEN_Contexte* w = o->pFenetre.get();
  GDI_Fond fond = z.stFond;
  GDI_Couleur texte = z.stTexte;
  if (!fond.cPresent && !fond.cCode && !fond.dwRgb && w) fond = w->stCouleurs.stFond;
  if (!texte.cCode && !texte.dwRgb && w) texte = w->stCouleurs.stTexte;
  // Kept for the colour code D of a later change.
  o->stFondInitial = fond;
  o->stTexteInitial = texte;
  nGDI_FixeCouleurs(&o->stCouleurs, &fond, &texte);
}

// A background entry from a colour of a caption's codes: D the one the
// control was made with, T none, S the window's system colour.
GDI_Fond FondDeCouleur(const FEN_Objet* o, std::int32_t c) {
  if (c == GDI_COUL_D) return o->stFondInitial;
  if (c == GDI_COUL_TRANSPARENT) return GDI_Fond{0, 0, 0};
  if (c < 0) return GDI_Fond{0, static_cast<std::uint8_t>(win::COLOR_WINDOW + 1), 1};
  return GDI_Fond{static_cast<std::uint32_t>(c), 0, 1};
}
GDI_Couleur TexteDeCouleur(const FEN_Objet* o, std::int32_t c) {
  if (c == GDI_COUL_D) return o->stTexteInitial;
  if (c < 0) return GDI_Couleur{0, static_cast<std::uint8_t>(win::COLOR_WINDOWTEXT + 1)};
  return GDI_Couleur{static_cast<std::uint32_t>(c), 0};
}

std::uint32_t AlignementStatic(std::uint16_t align) {
  return (align & DES_CENTRE) ? win::SS_CENTER : (align & DES_DROITE) ? win::SS_RIGHT : win::SS_LEFT;
}

// The caption's STATIC over the object's rectangle.
std::int32_t Libelle(FEN_Objet* o, std::uint16_t align) {
  CHP_CreeCtrl p{CHP_CTRL_STATIC, nCHP_NouvelId(o->pFenetre.get()), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | AlignementStatic(align) | win::SS_NOPREFIX, NOM_LIBELLE, 0};
  return nCHP_CreeControle(o, &p);
}

}  // namespace

std::int16_t nCHP_InitClasses(win::HINSTANCE number, std::int16_t retry) {
  CreationGlobals& c = *g;
  c = {};
  if (win::crack::kWin32) return 1;
  if (SuperClasse(number, retry)) return 1;
  char name[16];
  win::wsprintf(name, sizeof name, "EDIT%04X", {number});
  nMSG_Erreur(MSG_CLASSE, {name});
  return 0;
}

void vCHP_LibereClasseEdit(std::int16_t quiet) {
  CreationGlobals& c = *g;
  if (!c.hSaisie) return;
  // The last of the clients sharing the class unregisters it.
  if (!AutreUsager(c.szSaisie, c.hSaisie) && !win::UnregisterClass(c.szSaisie, c.hSaisie) && !quiet)
    nMSG_Erreur(MSG_CLASSE_DETRUITE, {c.szSaisie});
  c.hSaisie = 0;
}

const char* pszCHP_ClasseSaisie() { return NomClasse(CHP_CTRL_SAISIE); }

std::int16_t nCHP_ExtraEdit() { return g->nExtraEdit; }

std::uint16_t nCHP_NouvelId(FEN_Contexte* w) { return w ? ++w->nIdSuivant : 0; }

fen::WNDPROC pfnCHP_ProcedureClasse(std::int16_t kind) {
  if (kind == CHP_CTRL_EDIT_COMBO) return g->pfnEditCombo;
  if (kind < 0 || kind >= CHP_NB_CTRL) return nullptr;
  return g->pfnClasses[Cellule(kind)];
}

std::uint32_t dwCHP_StyleControle(const FEN_Objet* o) {
  std::uint32_t style = win::WS_CHILD;
  if (!(o->cEtat & OBJ_INVISIBLE)) style |= win::WS_VISIBLE;
  if (o->cEtat & (OBJ_GRISE | OBJ_INACTIF)) style |= win::WS_DISABLED;
  const FEN_Contexte* w = o->pFenetre.get();
  if (w && (w->dwFlags & FEN_CACHEE)) style &= ~win::WS_VISIBLE;
  return style;
}

std::int32_t nCHP_CreeControle(FEN_Objet* o, const CHP_CreeCtrl* p) {
  FEN_Contexte* w = o->pFenetre.get();
  if (!w) return -1;
  CHP_CreationSaisie creation{};
  void* data = nullptr;
  win::HINSTANCE instance = w->hInstance;
  if (p->nGenre == CHP_CTRL_SAISIE) {
    // The field's own shared block with a local heap in it, handed to the
    // EDIT as its instance: the field's text lives there, not in the
    // runtime's data segment. The superclass is still found, the block
    // belonging to the module that registered it.
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT | win::GMEM_DDESHARE, TAS_SAISIE);
    if (!h || !win::GlobalLock(h)) {
      if (h) win::GlobalFree(h);
      return nMSG_ErreurMoinsUn(MSG_MEMOIRE);
    }
    const bool heap = win::LocalInit(h, 0, TAS_SAISIE - 16);
    win::GlobalUnlock(h);
    if (!heap) {
      win::GlobalFree(h);
      return nMSG_ErreurMoinsUn(MSG_TAS_LOCAL);
    }
    o->hTas = h;
    o->wSegment = KvSegment().CurrentSelector();
    creation.wRecord = win::SelectorOf(o);
    data = &creation;
    instance = h;
  }
  if (o->bDansTableau && p->nGenre == CHP_CTRL_STATIC) {
    const FEN_Objet* table = o->pProprio.get();
    return table ? table->hObjet : -1;
  }
  std::int16_t row = p->nGenre == CHP_CTRL_BOUTON_ONGLET ? std::int16_t{CHP_CTRL_BOUTON} : p->nGenre;
  win::HWND parent = p->hParent ? p->hParent : w->hFenetre;
  win::HWND h = win::CreateWindow(NomClasse(row), "", p->dwStyle, p->nX, p->nY, p->nLargeur, p->nHauteur, parent,
                                  p->wId, instance, data);
  if (!h) return Echec(o, p->wNomGenre);
  if (row == CHP_CTRL_STATIC || row == CHP_CTRL_BOUTON) o->hObjet = h;
  if (!bRUN_EnregistreHandle(h, o)) return Echec(o, p->wNomGenre);
  if (fen::WNDPROC sub = SousClasse(row)) {
    fen::WNDPROC& cell = g->pfnClasses[Cellule(row)];
    fen::WNDPROC own = fen::SousClasse(h, sub);
    if (!cell) cell = own;
  }
  return h;
}

// The record of a kind with its description behind it, its state and size
// bytes and its colours; with `shortcut` its shortcut. Null when any fails.
template <class D>
D* Commence(std::int16_t type, FEN_Contexte* w, const win::RECT* rect, D* d, bool shortcut, FEN_Objet** out) {
  FEN_Objet* o = *out = pstCHP_AlloueObjet(type, rect, d, sizeof *d, w, offsetof(D, lpTexte), &d->stCadre);
  if (!o) return nullptr;
  auto* b = pCHP_Description<D>(o);
  o->cEtat = b->cEtat;
  o->cTaille = b->cTaille;
  if constexpr (std::is_same_v<D, CHP_DescSaisie>) Couleurs(o, b->stCouleurs[0]);
  else Couleurs(o, b->stCouleurs);
  return !shortcut || bCHP_AjouteRaccourci(o, b->wRaccourci, 0) ? b : nullptr;
}

FEN_Objet* pstCHP_CreeLibelle(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  FEN_Objet* o = nullptr;
  auto* b = Commence(O_LIBELLE, w, rect, static_cast<CHP_DescLibelle*>(description), false, &o);
  if (!b) return nullptr;
  if (!bCHP_CadreSysteme(&b->stCadre)) o->wFlags |= OBJ_CADRE_PROPRE;
  o->cEtat |= OBJ_HORS_TAB;
  const char* text = static_cast<const char*>(win::PtrFromFar(b->lpTexte));
  b->nLongueur = static_cast<std::uint16_t>(text ? std::strlen(text) : 0);
  if (Libelle(o, b->wAlignement) < 0) return nullptr;
  if (text) win::SetWindowText(o->hObjet, text);
  if (b->cCadre & 0x02) {
    bFEN_AjouteObjetListe(w, o);
    o->cCadre = b->stCadre.cGenre;
    for (int i = 0; i < 4; ++i) o->nMargesCadre[i] = (b->cCadre & 0x10) ? b->nMarges[i] : std::int16_t{-1};
  }
  return o;
}

// An input field's mask text goes behind its caption, in the record's own
// block (which may move); its description is re-pointed at the copy.
bool bCHP_CopieMasque(FEN_Contexte* w, FEN_Objet** object) {
  auto* b = pCHP_Description<CHP_DescSaisie>(*object);
  const char* mask = static_cast<const char*>(win::PtrFromFar(b->lpMasque));
  if (!mask) return true;
  std::string copy(mask, strnlen(mask, MSQ_TAILLE - 1));
  const char* caption = static_cast<const char*>(win::PtrFromFar(b->lpTexte));
  std::size_t at = sizeof(CHP_DescSaisie) + (caption ? std::strlen(caption) + 1 : 1);
  if (!lCHP_AgranditObjet(object, static_cast<std::uint16_t>(at + copy.size() + 1))) {
    vRUN_DetruitObjet(w, *object);
    nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(NOM_SAISIE)});
    return false;
  }
  char* tail = reinterpret_cast<char*>((*object)->pDesc.get()) + at;
  std::memcpy(tail, copy.c_str(), copy.size() + 1);
  pCHP_Description<CHP_DescSaisie>(*object)->lpMasque = win::FarFromPtr(tail);
  return true;
}

FEN_Objet* pstCHP_CreeSaisie(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  FEN_Objet* o = nullptr;
  auto* b = Commence(O_SAISIE, w, rect, static_cast<CHP_DescSaisie*>(description), true, &o);
  if (!b) return nullptr;
  if (!bCHP_CopieMasque(w, &o)) return nullptr;
  b = pCHP_Description<CHP_DescSaisie>(o);
  if (!bCHP_CadreSysteme(&b->stCadre)) o->wFlags |= OBJ_CADRE_PROPRE;
  if (Libelle(o, 0) < 0) return nullptr;
  b = pCHP_Description<CHP_DescSaisie>(o);
  // The caption's static paints the caption from its own text (a column's
  // static is its table's window: the table draws its headers).
  const char* caption = static_cast<const char*>(win::PtrFromFar(b->lpTexte));
  if (caption && !o->bDansTableau) win::SetWindowText(o->hObjet, caption);
  std::int16_t zw = static_cast<std::int16_t>(b->rcZone.right - b->rcZone.left);
  std::int16_t zh = static_cast<std::int16_t>(b->rcZone.bottom - b->rcZone.top);
  const GDI_Police* font = b->pPoliceZone.get();
  std::int16_t lineHeight = font ? nGDI_HauteurLigne(font) : 0;
  if (zw < 0 || zh < lineHeight / 2) {
    std::int16_t width = o->nLargeur, height = o->nHauteur;
    vRUN_DetruitObjet(w, o);
    nMSG_Erreur(MSG_TAILLE_SAISIE, {width, height});
    return nullptr;
  }
  std::uint32_t style = (dwCHP_StyleControle(o) & ~win::WS_DISABLED);
  if (b->nLignes > 1) style |= win::ES_MULTILINE | win::ES_WANTRETURN;
  if (b->wAlignement & DES_CENTRE) style |= win::ES_CENTER;
  else if (b->wAlignement & DES_DROITE) style |= win::ES_RIGHT;
  if (b->wStyle & CHP_SAISIE_VSCROLL) style |= win::WS_VSCROLL;
  if (b->wStyle & CHP_SAISIE_HSCROLL) style |= win::WS_HSCROLL;
  if (b->wStyle & CHP_SAISIE_AUTOH) style |= win::ES_AUTOHSCROLL;
  if (b->wStyle & CHP_SAISIE_AUTOV) style |= win::ES_AUTOVSCROLL | win::ES_WANTRETURN;
  if (b->wStyle & CHP_SAISIE_CACHEE) style |= win::ES_PASSWORD;
  if (b->wStyle & CHP_SAISIE_MAJUSCULES) style |= win::ES_UPPERCASE;
  else if (b->wStyle & CHP_SAISIE_MINUSCULES) style |= win::ES_LOWERCASE;
  if ((b->wStyle & (CHP_SAISIE_VSCROLL | CHP_SAISIE_AUTOV)) || b->nLignes > 1) b->wFlags |= CHP_SAISIE_RETOUR;
  CHP_CreeCtrl p{CHP_CTRL_SAISIE, nCHP_NouvelId(w), static_cast<std::int16_t>(o->nX + b->rcZone.left),
                 static_cast<std::int16_t>(o->nY + b->rcZone.top), zw, zh, style, NOM_SAISIE, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  // The zone is reached above its caption's static.
  win::SetWindowPos(o->hControle, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  if (font) fen::Envoie(o->hControle, win::WM_SETFONT, hGDI_Police(font), 0);
  std::uint16_t limit = b->nLongueurMax ? b->nLongueurMax : LIMITE;
  if (!(b->wStyle & CHP_SAISIE_AUTOV) || limit >= 64) fen::Envoie(o->hControle, fen::EM_LIMITTEXT_, limit, 0);
  char pw = b->cMotDePasse;
  if (pw && pw != ' ' && pw != '*') fen::Envoie(o->hControle, fen::EM_SETPASSWORDCHAR_, static_cast<unsigned char>(pw), 0);
  return o;
}

FEN_Objet* pstCHP_CreeBouton(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  FEN_Objet* o = nullptr;
  auto* b = Commence(O_BOUTON, w, rect, static_cast<CHP_DescBouton*>(description), true, &o);
  if (!b) return nullptr;
  if (!b->stCadre.cGenre) o->wFlags |= OBJ_CADRE_PROPRE;
  CHP_CreeCtrl p{CHP_CTRL_BOUTON, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::BS_OWNERDRAW, NOM_BOUTON, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  b = pCHP_Description<CHP_DescBouton>(o);
  // Its picture is this window's.
  if (b->bImage) b->stImage.hFenetre = static_cast<IMG_Handle>(h);
  if (const char* text = static_cast<const char*>(win::PtrFromFar(b->lpTexte))) win::SetWindowText(o->hControle, text);
  return o;
}

// A scroll bar: its caption's STATIC over the rectangle, the SCROLLBAR on
// top of it, outside the tab order.
FEN_Objet* pstCHP_CreeAscenseur(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescAscenseur*>(description);
  FEN_Objet* o = pstCHP_AlloueObjet(O_ASCENSEUR, rect, d, sizeof *d, w, offsetof(CHP_DescAscenseur, lpTexte), nullptr);
  if (!o) return nullptr;
  auto* b = pCHP_Description<CHP_DescAscenseur>(o);
  o->cEtat = static_cast<std::uint8_t>(b->cEtat | OBJ_HORS_TAB);
  o->cTaille = b->cTaille;
  if (Libelle(o, 0) < 0) return nullptr;
  b = pCHP_Description<CHP_DescAscenseur>(o);
  std::uint32_t style = dwCHP_StyleControle(o) | ((b->cGenre & CHP_ASCENSEUR_HORIZONTAL) ? win::SBS_HORZ : win::SBS_VERT);
  CHP_CreeCtrl p{CHP_CTRL_ASCENSEUR, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur, style, NOM_ASCENSEUR, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hControle = static_cast<win::HWND>(h);
  win::SetWindowPos(o->hControle, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  b = pCHP_Description<CHP_DescAscenseur>(o);
  win::SetScrollRange(o->hControle, win::SB_CTL, b->nMin, b->nMax, 0);
  win::SetScrollPos(o->hControle, win::SB_CTL, b->nPosition, 1);
  return o;
}

std::int16_t bCHP_AjouteRaccourci(FEN_Objet* o, std::uint16_t key, std::uint16_t mode) {
  FEN_Contexte* w = o->pFenetre.get();
  if (!key || !w) return 1;
  std::uint32_t bytes = (w->nNbRaccourcis + 1u) * sizeof(FEN_Raccourci);
  FEN_Raccourci* rows = w->pRaccourcis.get();
  void* grown = rows ? pMEM_RealloueSansErreur(rows, static_cast<std::uint16_t>(bytes))
                     : pMEM_AlloueSansErreur(static_cast<std::uint16_t>(bytes));
  if (!grown || bytes > MEM_TAILLE_MAX) return 0;
  w->pRaccourcis = static_cast<FEN_Raccourci*>(grown);
  rows = static_cast<FEN_Raccourci*>(grown);
  rows[w->nNbRaccourcis++] = FEN_Raccourci{key, mode, Lien<FEN_Objet>::De(o)};
  return 1;
}

std::int16_t bRUN_RaccourciLibelle(FEN_Objet* o, std::uint16_t mode, const char* caption) {
  const char* p = caption;
  while (p && (p = std::strchr(p, '&')) && p[1] == '&') p += 2;
  if (!p || !p[1]) return 1;
  auto c = static_cast<unsigned char>(p[1]);
  auto key = static_cast<std::uint16_t>(0x2000 | (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  FEN_Contexte* w = o->pFenetre.get();
  FEN_Raccourci* rows = w ? w->pRaccourcis.get() : nullptr;
  for (std::uint16_t i = 0; rows && i < w->nNbRaccourcis; ++i)
    if (rows[i].pObjet == o && rows[i].wMode == mode) {
      rows[i].wTouche = key;
      return 1;
    }
  return bCHP_AjouteRaccourci(o, key, mode);
}

void vCHP_RetireRaccourcis(FEN_Contexte* w, const FEN_Objet* o) {
  auto* rows = static_cast<FEN_Raccourci*>(win::PtrFromFar(w->pRaccourcis.fp, w->nNbRaccourcis * sizeof(FEN_Raccourci)));
  for (std::uint16_t i = 0; rows && i < w->nNbRaccourcis;) {
    if (rows[i].pObjet == o) {
      std::memmove(rows + i, rows + i + 1, (w->nNbRaccourcis - i - 1u) * sizeof(FEN_Raccourci));
      --w->nNbRaccourcis;
    } else {
      ++i;
    }
  }
}

void vCHP_LibereDescription(FEN_Objet* o) {
  switch (o->nType) {
    case O_LIBELLE: vGDI_LiberePolice(pCHP_Description<CHP_DescLibelle>(o)->pPolice.get()); break;
    case O_SAISIE: {
      auto* b = pCHP_Description<CHP_DescSaisie>(o);
      vGDI_LiberePolice(b->pPoliceLibelle.get());
      vGDI_LiberePolice(b->pPoliceZone.get());
      break;
    }
    case O_BOUTON:
      vGDI_LiberePolice(pCHP_Description<CHP_DescBouton>(o)->pPolice.get());
      vCHP_LibereImage(o);
      break;
    case O_IMAGE: case O_BOUTONIMAGE: vCHP_LibereImage(o); break;
    case O_LISTE: vCHP_LibereListe(o); break;
    case O_BARMESS: vCHP_LibereBarMess(o); break;
    case O_ICONES: vCHP_LibereIcones(o); break;
    case O_COMBO: vCHP_LibereCombo(o); break;
    case O_TABLEAU: vTAB_LibereTableau(o); break;
    case O_ONGLET95: vONG_LiberePages(o); break;
    case O_ONGLET: vONG_LibereVolet(o); break;
    case O_MULTISELECT: {
      auto* b = pCHP_Description<CHP_DescSelecteur>(o);
      vGDI_LiberePolice(b->pPoliceLibelle.get());
      vGDI_LiberePolice(b->pPoliceOptions.get());
      break;
    }
    default: break;
  }
}

std::int16_t nCHP_MesureElement(win::HWND parent, void* measure) {
  auto* m = static_cast<win::MEASUREITEMSTRUCT*>(measure);
  if (!m || (m->CtlType != win::ODT_LISTBOX && m->CtlType != win::ODT_COMBOBOX)) return 0;
  win::HWND h = win::GetDlgItem(parent, static_cast<int>(m->CtlID));
  if (!h) return 0;
  FEN_Contexte* w = nullptr;
  const FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(h, &w);
  // While the control is being made it has no record yet.
  std::int16_t height = o ? o->nHauteurElement : std::int16_t{14};
  if (height <= 0) return 0;
  m->itemHeight = static_cast<win::UINT>(height);
  return 1;
}

std::int32_t nCHP_CreeLegende(FEN_Objet* o, std::uint16_t align) { return Libelle(o, align); }

namespace {

// The codes of a colour caption over `count` colour records: the k-th
// background code goes to record k, the k-th text code too; codes beyond
// the count are read and dropped. Whether any background and any text
// colour was set.
template <class Record>
bool AppliqueCouleurs(const char* codes, std::int16_t count, Record record, bool* fore) {
  const char* p = *codes ? codes : "\x1B" "FD\x1B" "TD";
  std::int16_t backs = 0, fores = 0;
  while (p[0] == 0x1B && (p[1] == 'F' || p[1] == 'T')) {
    std::int32_t c = 0;
    std::int16_t used = 0;
    if (nGDI_LitCouleur(p + 2, &c, &used) != 1) break;
    std::int16_t& k = p[1] == 'F' ? backs : fores;
    if (FEN_Objet* o = k < count ? record(k) : nullptr) {
      if (c == GDI_COUL_D && o->bDansTableau) {
        // A column is made with no colours of its own: its cells go back
        // to the row's and the table's.
        vGDI_LibereCouleurs(&o->stCouleurs, p[1] == 'F' ? 1 : 2);
      } else if (p[1] == 'F') {
        GDI_Fond fond = FondDeCouleur(o, c);
        nGDI_FixeCouleurs(&o->stCouleurs, &fond, nullptr);
      } else {
        GDI_Couleur texte = TexteDeCouleur(o, c);
        nGDI_FixeCouleurs(&o->stCouleurs, nullptr, &texte);
      }
    }
    ++k;
    p += 2 + used;
  }
  *fore = fores > 0 && count > 0;
  return (backs > 0 && count > 0) || *fore;
}

// A table's caption colours its columns, the k-th code the k-th column.
bool CouleursColonnes(FEN_Objet* o, const char* codes) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (!t) return false;
  bool fore = false;
  auto column = [t](std::int16_t k) -> FEN_Objet* {
    TAB_Colonne* c = pTAB_Colonne(t, k);
    return c ? c->pObjet.get() : nullptr;
  };
  if (!AppliqueCouleurs(codes, t->nColonnes, column, &fore)) return false;
  vTAB_InvalideTableau(o);
  // The cell editor over the current cell draws in its column's colours.
  if (t->hEditeur) win::InvalidateRect(t->hEditeur, nullptr, 1);
  return true;
}

}  // namespace

bool bCHP_CouleursLibelle(FEN_Objet* o, const char* codes, bool* fore) {
  return AppliqueCouleurs(codes, 1, [o](std::int16_t) { return o; }, fore);
}

void vRUN_ReafficheCouleurs(FEN_Objet* o) {
  // A column has no window: its cells are the table's to draw again.
  if (o->bDansTableau) return vTAB_InvalideColonne(o, TAB_INV_COMBO | TAB_INV_BANDE);
  if (o->nType == O_TABLEAU) {
    if (FEN_Objet* table = pstTAB_TableDe(o)) vTAB_InvalideTableau(table);
    return;
  }
  for (win::HWND h : {o->hObjet, o->hControle, o->hPartie})
    if (h) win::InvalidateRect(h, nullptr, o->nType == O_BOUTONIMAGE ? 0 : 1);
  if (o->nType != O_MULTISELECT) return;
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  for (std::int16_t i = 0; rows && i < n; ++i)
    if (win::HWND h = rows[i].hBouton) win::InvalidateRect(h, nullptr, 1);
}

bool bCHP_CouleursControle(FEN_Objet* o, const char* codes) {
  CHP_CouleursZone* zone = nullptr;
  switch (o ? o->nType : 0) {
    case O_LIBELLE: case O_SAISIE: break;
    case O_BOUTON: zone = &pCHP_Description<CHP_DescBouton>(o)->stCouleurs; break;
    case O_LISTE: zone = &pCHP_Description<CHP_DescListe>(o)->stCouleurs[0]; break;
    case O_COMBO: zone = &pCHP_Description<CHP_DescCombo>(o)->stCouleurs[0]; break;
    case O_IMAGE: case O_BOUTONIMAGE: zone = &pCHP_Description<CHP_DescImage>(o)->stCouleurs; break;
    case O_TABLEAU: return CouleursColonnes(o, codes);
    default: return false;
  }
  bool fore = false;
  if (!bCHP_CouleursLibelle(o, codes, &fore)) return false;
  if (zone) {
    // The record is packed: the cells are copied by bytes.
    const GDI_Fond fond = o->stCouleurs.stFond;
    const GDI_Couleur texte = o->stCouleurs.stTexte;
    std::memcpy(reinterpret_cast<char*>(zone) + offsetof(CHP_CouleursZone, stFond), &fond, sizeof fond);
    std::memcpy(reinterpret_cast<char*>(zone) + offsetof(CHP_CouleursZone, stTexte), &texte, sizeof texte);
  }
  vRUN_ReafficheCouleurs(o);
  return true;
}

void vCHP_CouleursZone(FEN_Objet* o, const CHP_CouleursZone& zone) { Couleurs(o, zone); }

void vCHP_SousClasseListeCombo(win::HWND list) {
  fen::WNDPROC own = fen::SousClasse(list, LRUN_TRAITECBNTABLE);
  if (!g->pfnClasses[CHP_CTRL_LISTE_TABLE]) g->pfnClasses[CHP_CTRL_LISTE_TABLE] = own;
}

void vCHP_SousClasseEditCombo(win::HWND edit) {
  fen::WNDPROC own = fen::SousClasse(edit, LRUN_TRAITEEDITCOMBO);
  if (!g->pfnEditCombo) g->pfnEditCombo = own;
}

}  // namespace kv
