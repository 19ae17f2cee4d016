// The runtime window procedure LRUN_TRAITEWINDOW and its handlers.
#include "vazovar/fen_proc.h"

#include <cstring>
#include <strings.h>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_combo.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_liste.h"
#include "controls/chp_menuedition.h"
#include "controls/chp_fenetre.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "controls/chp_selecteur.h"
#include "controls/des.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "core/ins.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_elements.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen_barres.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_menus.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_titres.h"
#include "output/img_affiche.h"
#include "output/img_champ.h"
#include "output/img_gdi.h"
#include "sb/sb.h"
#include "vazovar/gdi.h"
#include "vazovar/run_timer.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/mdi.h"
#include "win/menuloop.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/task.h"

namespace kv {
namespace {

struct ProcGlobals {
  fen::UINT wTest;                  // the registered "##TEST##", 0 none
  win::HCURSOR hCurseurSauve;       // the mouse record: cursor to restore
  Lien<FEN_Objet> pTableSouris;     //   and the table under a captured mouse
  std::int16_t bArbre;              // a subtree is being minimised or restored
};
win::PerClient<ProcGlobals> g(KvSegment());

bool Liaison(FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, std::int16_t after, win::LRESULT* out) {
  if (!bEVE_ExisteEvenement(w, 1, m, after)) return false;
  if (!bEVE_AppelleEvenement(w->szNom, w->hFenetre, m, static_cast<std::uint32_t>(wp), l)) return false;
  *out = lEVE_ValeurRetour();
  return true;
}

// WM_CREATE: the record (from the creation parameter) takes its window.
bool Lie(win::HWND h, win::LPARAM l) {
  const auto* cs = reinterpret_cast<const win::CREATESTRUCT*>(l);
  void* param = cs ? cs->lpCreateParams : nullptr;
  // A daughter made by its mother's client finds its record in the MDI
  // creation block.
  if (param && bFEN_FilleCreee(h)) param = reinterpret_cast<void*>(static_cast<const win::MDICREATESTRUCT*>(param)->lParam);
  auto* w = static_cast<FEN_Contexte*>(param);
  if (!w) return false;
  vINS_ChangeDonnees(w->wSegment);
  w->hFenetre = h;
  vFEN_FixeHandle(w->nContexte, h);
  vFEN_NotePremierHandle(h);
  g->hCurseurSauve = 0;
  g->pTableSouris = nullptr;
  return bFEN_AjouteHandle(h, w->wSegment, w) != 0;
}

// A window minimised or restored takes its subtree along (not while that
// is under way: the subtree's own WM_SIZE).
void Arbre(FEN_Contexte* w, bool iconise) {
  if (g->bArbre || (w->wEtat & FEN_ETAT_IMPOSE)) return;
  g->bArbre = 1;
  vFEN_IconiseArbre(w, iconise ? 1 : 0);
  g->bArbre = 0;
}

// The record is packed: its rectangle is written through a copy.
void SauveRectangle(win::HWND h, FEN_Contexte* w) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  w->rcSauve = r;
}

void Peint(win::HWND h, FEN_Contexte* w) {
  win::PAINTSTRUCT ps;
  win::HDC dc = win::BeginPaint(h, &ps);
  win::HBRUSH brush = w->stCouleurs.hFond ? w->stCouleurs.hFond : hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
  win::FillRect(dc, &ps.rcPaint, brush);
  if (win::IsIconic(h) && w->hIcone) {
    win::DrawIcon(dc, 0, 0, w->hIcone);
    win::EndPaint(h, &ps);
    return;
  }
  // The background picture, in its display mode (tiled).
  if (auto* picture = static_cast<IMG_Image*>(win::PtrFromFar(w->lpImageFond, sizeof(IMG_Image)))) {
    IMG_Rect paint{static_cast<IMG_Coord>(ps.rcPaint.left), static_cast<IMG_Coord>(ps.rcPaint.top),
                   static_cast<IMG_Coord>(ps.rcPaint.right), static_cast<IMG_Coord>(ps.rcPaint.bottom)};
    IMG_Fond none{};
    bIMG_AfficheImage(dc, h, picture, nullptr, &paint, &none, 0, 0);
  }
  win::EndPaint(h, &ps);
}

// A colour record whose cells name system colours takes their values
// (and a brush of them) again.
void RefaitCouleurs(GDI_Couleurs* record) {
  GDI_Couleurs r = *record;
  GDI_Fond fond = r.stFond;
  GDI_Couleur texte = r.stTexte;
  bool f = (r.cFlags & GDI_COULEURS_FOND) && fond.cCode;
  bool t = (r.cFlags & GDI_COULEURS_TEXTE) && texte.cCode;
  if (!f && !t) return;
  nGDI_FixeCouleurs(&r, f ? &fond : nullptr, t ? &texte : nullptr);
  *record = r;
}

// The system colours changed: every object holding some, the columns of
// tables included, and the window itself, remade and redrawn.
void CouleursSysteme(win::HWND h, FEN_Contexte* w) {
  RefaitCouleurs(&w->stCouleurs);
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get()) {
    RefaitCouleurs(&o->stCouleurs);
    const TAB_Tableau* t = o->nType == O_TABLEAU ? pstTAB_Description(o) : nullptr;
    for (std::int16_t n = 0; t && n < t->nColonnes; ++n)
      if (const TAB_Colonne* c = pTAB_Colonne(t, n); c && c->pObjet.get()) RefaitCouleurs(&c->pObjet.get()->stCouleurs);
  }
  win::RedrawWindow(h, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN);
}

// The colours of a child control: an input field on its own colours, any
// other edit but a combo box's in button colours, a table's own area on its
// own brush; the rest as the default gives them.
win::LRESULT Couleurs(fen::UINT m, fen::WPARAM wp, win::LPARAM l, FEN_Contexte* w, bool* handled) {
  win::crack::CtlColor cc = win::crack::GetCtlColor(static_cast<win::UINT>(m), wp, l);
  FEN_Objet* o = pstFEN_ObjetDeHandle(cc.control, w);
  *handled = false;
  if (!o) return 0;
  if (cc.kind == win::CTLCOLOR_EDIT && o->nType == O_TABLEAU && cc.control == pstTAB_Description(o)->hEditeur) {
    *handled = true;
    win::HBRUSH brush = hTAB_CouleursEditeur(o, cc.dc);
    // The focused editor is edged with its cell's colour.
    if (win::GetFocus() == cc.control) vFEN_CadreControle(o, cc.control, win::GetBkColor(cc.dc));
    return brush;
  }
  if (cc.kind == win::CTLCOLOR_EDIT && o->nType == O_SAISIE) {
    win::SetTextColor(cc.dc, (o->cEtat & OBJ_GRISE) ? win::GetSysColor(win::COLOR_GRAYTEXT) : o->stCouleurs.dwTexte);
    win::SetBkColor(cc.dc, o->stCouleurs.dwFond);
    if (!(o->wFlags & OBJ_CADRE_PROPRE) && !o->bDansTableau) vFEN_CadreControle(o, cc.control, o->stCouleurs.dwFond);
    *handled = o->stCouleurs.hFond != 0;
    return o->stCouleurs.hFond;
  }
  // A combo box colours the field around its edit as an edit of its own.
  if (cc.kind == win::CTLCOLOR_EDIT && o->nType != O_COMBO) {
    win::SetTextColor(cc.dc, win::GetSysColor(win::COLOR_BTNTEXT));
    win::SetBkColor(cc.dc, win::GetSysColor(win::COLOR_BTNFACE));
    *handled = true;
    return hGDI_BrosseUnie(win::GetSysColor(win::COLOR_BTNFACE));
  }
  if (cc.kind == win::CTLCOLOR_STATIC && o->nType == O_TABLEAU && o->stCouleurs.hFond) {
    *handled = true;
    return o->stCouleurs.hFond;
  }
  return 0;
}

// A control's bar scrolled: no messages pumped and no stepping through
// code meanwhile (the display code a table's scroll runs), and no cell
// left marked as hit.
void Defile(FEN_Contexte* w, FEN_Objet* o, bool vertical, const win::crack::Scroll& sc) {
  std::int16_t suspended = bUTI_PompeSuspendue();
  vUTI_SuspendPompe(1);
  bool debug = bWrFixeModeDebug(false);
  w->dwFlags &= ~FEN_CELLULE;
  if (o->nType == O_TABLEAU) vTAB_Defilement(o, vertical, sc.code, sc.pos);
  else nFEN_DefileAscenseur(o, sc.code, sc.pos);
  bWrFixeModeDebug(debug);
  vUTI_SuspendPompe(suspended);
}

// WM_COMMAND: the notifications of the window's controls; a command from
// no control is a menu option's (an accelerator's goes to the shortcuts).
void Commande(fen::WPARAM wp, win::LPARAM l, FEN_Contexte* w) {
  win::crack::Command c = win::crack::GetCommand(wp, l);
  if (!w->pTete) return;
  CHP_MenuEdition popup{};
  if (bCHP_LitMenuEdition(&popup) &&
      nCHP_CommandeEdition(popup.pObjet.get(), popup.dwValeur, static_cast<std::uint16_t>(c.control), c.code, c.id))
    return;
  if (!c.control) {
    vFEN_AideMenu(w, c.id, 0);
    if (c.code != 1) bFEN_CommandeMenu(w, c.id);
    return;
  }
  FEN_Objet* o = pstFEN_ObjetDeHandle(c.control, w);
  // A table's cell editor speaks for the table's current column.
  if (o && o->nType == O_TABLEAU && c.control == pstTAB_Description(o)->hEditeur) {
    const TAB_Tableau* t = pstTAB_Description(o);
    const TAB_Colonne* column = pTAB_Colonne(t, t->nColonneCourante);
    o = column ? column->pObjet.get() : nullptr;
    if (o && o->nType == O_SAISIE) nCHP_NotifEdit(w, o, c.code);
    return;
  }
  if (o && o->nType == O_SAISIE) nCHP_NotifEdit(w, o, c.code);
  if (o && o->nType == O_LISTE) vCHP_NotifListe(w, o, c.code);
  if (o && o->nType == O_COMBO && o->bDansTableau) vTAB_NotifListeCombo(o, c.code);
  if (o && o->nType == O_COMBO) nCHP_NotifCombo(w, o, c.code);
  if (o && o->nType == O_MULTISELECT && c.code == win::BN_CLICKED) vCHP_ClicOption(o, c.control);
}

// The window's own handling; true when it answered the message.
bool Traite(win::HWND h, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  switch (m) {
    case win::WM_CREATE:
      win::SetClassWord(h, win::GCW_HICON, 0);
      if (bFEN_AvecAscenseurs(w)) vFEN_LimiteTailleEcran(w);
      if (MDI_bMereMDI(w) && !bMDI_CreeClient(h, w)) {
        *out = -1;
        return true;
      }
      return false;
    case win::WM_MOVE:
      if (!win::IsZoomed(h) && !win::IsIconic(h) && win::IsWindowVisible(h)) SauveRectangle(h, w);
      if (!win::IsIconic(h)) vFEN_NoteEtat(w);
      return false;
    case win::WM_SIZE:
      Arbre(w, wp == win::SIZE_MINIMIZED);
      if (wp != win::SIZE_MINIMIZED) {
        vFEN_AjusteAscenseurs(w);
        if (!(w->dwFlags & FEN_CHARGEMENT)) bEVE_PosteEvenement(w, EVE_TAILLE, nullptr);
        if (wp == win::SIZE_RESTORED) SauveRectangle(h, w);
        vFEN_NoteEtat(w);
        vFEN_PlaceBarres(w);
        vMDI_PlaceClient(w);
        // A daughter's client keeps its maximised state through WM_SIZE.
        if (bMDI_FilleMDI(w)) return false;
        *out = 0;
        return true;
      }
      return false;
    case win::WM_ACTIVATE: {
      win::crack::Activate a = win::crack::GetActivate(wp, l);
      vFEN_Activation(w, static_cast<std::int16_t>(a.state), a.other);
      return false;
    }
    case win::WM_SETFOCUS:
      if (!(w->dwFlags & FEN_DONNE_FOCUS)) {
        FEN_Objet* req = w->pDemande.get();
        if (req && req != w->pTete.get()) nFEN_DonneFocus(w, hRUN_HandleObjet(req));
      }
      fen::Poste(h, FEN_MSG_FOCUS, wp, l);
      return false;
    case win::WM_QUERYDRAGICON:
      if (!w->hIcone) return false;
      *out = w->hIcone;
      return true;
    case win::WM_QUERYNEWPALETTE: case win::WM_PALETTECHANGED:
      return bMDI_Palette(h, w, m, wp, l, out);
    case win::WM_PAINT:
      Peint(h, w);
      *out = 0;
      return true;
    case win::WM_NCRBUTTONDOWN: case win::WM_NCRBUTTONDBLCLK:
      // Over the frame no control lies under the point.
      nCHP_PosteValidation(w, w->pTete.get(), 1);
      vCHP_FermeListesCombos(w);
      return false;
    case win::WM_NCLBUTTONDOWN: case win::WM_NCLBUTTONDBLCLK: case win::WM_NCMBUTTONDOWN: case win::WM_NCMBUTTONDBLCLK:
      vCHP_FermeListesCombos(w);
      return false;
    case FEN_MSG_COULEURS_BULLE:
      nBUL_LitCouleurs(pstBUL_Bulle());
      return false;
    case win::WM_CLOSE:
      vCHP_FermeListesCombos(w);
      w->dwFlags &= ~FEN_FERMEE;
      bEVE_PosteEvenement(w, EVE_FERMETURE, w);
      *out = 0;
      return true;
    case win::WM_ERASEBKGND:
      if (win::IsIconic(h)) {
        *out = 1;
        return true;
      }
      return false;
    case win::WM_SHOWWINDOW:
      if (w->dwFlags & FEN_MONTRE) return false;
      *out = 0;
      return true;
    case win::WM_DRAWITEM: {
      const void* item = reinterpret_cast<const void*>(l);
      if (nDES_TraiteDrawItem(item) || nCHP_DessineElementCombo(item)) {
        *out = 1;
        return true;
      }
      return false;
    }
    case win::WM_WININICHANGE: {
      const char* section = reinterpret_cast<const char*>(l);
      if (section && strcasecmp(section, "colors") == 0) CouleursSysteme(h, w);
      return false;
    }
    case win::WM_FONTCHANGE:
      vGDI_RecreePolices(h);
      return false;
    case win::WM_CHARTOITEM: {
      win::crack::CharToItem c = win::crack::GetCharToItem(wp, l);
      *out = lFEN_CaractereElement(w, c.control, c.character, c.current);
      return *out != FEN_ELEMENT_DEFAUT;
    }
    case win::WM_COMPAREITEM:
      *out = lFEN_CompareElements(w, reinterpret_cast<const win::COMPAREITEMSTRUCT*>(l));
      return *out != FEN_ELEMENT_DEFAUT;
    case win::WM_MEASUREITEM:
      nCHP_MesureElement(h, reinterpret_cast<void*>(l));
      return false;
    case win::WM_KEYDOWN: case win::WM_KEYUP: case win::WM_CHAR: case win::WM_SYSKEYDOWN: case win::WM_SYSKEYUP:
    case win::WM_SYSCHAR:
      if (bCHP_TraiteClavier(w, w->pCourant.get(), h, m, wp)) {
        *out = 0;
        return true;
      }
      return false;
    case win::WM_COMMAND:
      Commande(wp, l, w);
      return false;
    case win::WM_HSCROLL: case win::WM_VSCROLL: {
      win::crack::Scroll sc = win::crack::GetScroll(wp, l);
      // No control: the window's own bars.
      if (!sc.control) {
        nFEN_DefileFenetre(w, m, sc.code, sc.pos);
        *out = 0;
        return true;
      }
      FEN_Objet* o = pstFEN_ObjetDeHandle(sc.control, w);
      if (!o || (o->nType != O_TABLEAU && o->nType != O_ASCENSEUR)) return false;
      Defile(w, o, m == win::WM_VSCROLL, sc);
      *out = 0;
      return true;
    }
    case win::WM_LBUTTONUP:
      vCHP_RelacheBouton();
      return false;
    case win::WM_RBUTTONDOWN: case win::WM_RBUTTONDBLCLK: {
      // A greyed control takes no mouse input of its own: its click comes here.
      const win::POINT p{static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l))),
                         static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)))};
      if (FEN_Objet* o = pstEVE_ObjetSousPoint(w, p)) nCHP_PosteValidation(w, o, 1);
      return false;
    }
    case win::WM_SYSCOMMAND:
      // The close of the system menu is the key Alt+F4.
      if ((wp & 0xFFF0) != win::SC_CLOSE || !bCHP_TraiteClavier(w, w->pCourant.get(), h, win::WM_SYSKEYDOWN, win::VK_F4))
        return false;
      *out = 0;
      return true;
    case win::WM_MENUCHAR:
      // A control's mnemonic typed in an open menu closes it.
      if (!bCHP_TraiteClavier(w, w->pCourant.get(), h, m, wp)) return false;
      *out = static_cast<win::LRESULT>(win::MNC_CLOSE) << 16;
      return true;
    case win::WM_MENUSELECT: {
      vCHP_FermeListesCombos(w);
      win::crack::MenuSelect ms = win::crack::GetMenuSelect(wp, l);
      vFEN_AideMenu(w, ms.item, ms.flags);
      return false;
    }
    case win::WM_MDIACTIVATE:
      vMDI_Activation(h, w, wp, l);
      return false;
    case win::WM_DESTROY:
      vMDI_Detruite(w);
      return false;
    case win::WM_NCPAINT: case win::WM_NCACTIVATE:
      // The formatted title goes over the caption the default drew.
      if (!w->bTitreFormate) return false;
      *out = lFEN_TraitementDefaut(h, w, m, wp, l);
      nFEN_DessineTitre(w);
      return true;
    case win::WM_ENTERMENULOOP:
      vRUN_LanceTimerGestion(0);
      return false;
    case win::WM_EXITMENULOOP:
      vRUN_ArreteTimerGestion();
      return false;
    case FEN_MSG_ICONISE:
      win::ShowWindow(h, win::SW_MINIMIZE);
      return false;
    case FEN_MSG_MONTRE:
      win::ShowWindow(h, win::SW_SHOWNOACTIVATE);
      return false;
    default:
      if (win::crack::IsCtlColor(static_cast<win::UINT>(m))) {
        bool handled = false;
        win::LRESULT brush = Couleurs(m, wp, l, w, &handled);
        if (handled) {
          *out = brush;
          return true;
        }
      }
      return false;
  }
}

}  // namespace

win::LRESULT lFEN_TraitementDefaut(win::HWND h, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l) {
  if (!w && !win::IsWindow(h)) return 0;
  return lMDI_Defaut(h, w, m, wp, l);
}

std::int16_t bFEN_FilleCreee(win::HWND h) {
  char cls[16] = {};
  win::GetClassName(win::GetParent(h), cls, sizeof cls);
  return std::strcmp(cls, "MDICLIENT") == 0;
}

void vFEN_InitMessageTest() { g->wTest = static_cast<fen::UINT>(win::RegisterWindowMessage("##TEST##")); }
void vFEN_FinMessageTest() { g->wTest = 0; }
void vFEN_InitSouris() {
  g->hCurseurSauve = 0;
  g->pTableSouris = nullptr;
  g->bArbre = 0;
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITEWINDOW(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  if (m == win::WM_CREATE && !Lie(h, l)) return -1;
  void* record = pstFEN_RecordDeHandle(h);
  // A window entered without a record (the print windows') has none to read.
  auto* w = record == pstFEN_SansRecord() ? nullptr : static_cast<FEN_Contexte*>(record);
  win::LRESULT r = 0;
  if (w && Liaison(w, m, wp, l, 0, &r)) return r;
  if (m == win::WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<win::MINMAXINFO*>(l);
    std::int32_t size = lINS_TailleCreation();
    std::int16_t width = static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(size)));
    std::int16_t height = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(size)));
    if (w && w->hFenetre) {
      width = static_cast<std::int16_t>(w->rcSauve.right - w->rcSauve.left);
      height = static_cast<std::int16_t>(w->rcSauve.bottom - w->rcSauve.top);
      if (width <= 0) {
        width = w->nLargeurExt;
        height = w->nHauteurExt;
      }
    }
    if (width > 0) nCHP_TailleMaxFenetre(w, h, info, width, height);
    if (w && Liaison(w, m, wp, l, 1, &r)) return r;
    return lFEN_TraitementDefaut(h, w, m, wp, l);
  }
  if (!w) return lFEN_TraitementDefaut(h, w, m, wp, l);
  // The test message ends the client and its task only in test mode (any
  // program may broadcast a registered message), and never a task other
  // than the one running the window.
  if (g->wTest && m == g->wTest) {
    if (bINS_ModeTest() && win::GetWindowTask(h) == win::GetCurrentTask()) {
      vINS_Termine();
      win::TerminateApp(0, win::NO_UAE_BOX);
    }
    return 0;
  }
  if (lCHP_FiltreMessage(w, m, wp)) return 0;
  if (m == FEN_MSG_BULLE) return 1;
  // A close ends a tooltip as a press would.
  if (m == win::WM_MOUSEMOVE || m == win::WM_LBUTTONDOWN || m == win::WM_CLOSE)
    nBUL_TraiteSourisFenetre(m == win::WM_MOUSEMOVE ? m : win::WM_LBUTTONDOWN, h);
  if (Traite(h, w, m, wp, l, &r)) return r;
  if (Liaison(w, m, wp, l, 1, &r)) return r;
  return lFEN_TraitementDefaut(h, w, m, wp, l);
}
