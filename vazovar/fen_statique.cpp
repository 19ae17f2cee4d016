// The runtime's window classes, and the static painting of labels and of
// the frames and captions of input fields.
#include "vazovar/fen_statique.h"

#include <cstring>

#include "controls/bul.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/chp_selecteur.h"
#include "controls/des.h"
#include "controls/tab_controle.h"
#include "core/msg.h"
#include "core/names.h"
#include "kv/segment.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen_barres.h"
#include "vazovar/fen_defilement.h"
#include "vazovar/fen_proc.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/dc.h"
#include "win/format.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/rgn.h"
#include "win/syscolor.h"
#include "win/task.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CLASSE = 1028;
constexpr std::uint16_t MSG_CLASSE_DETRUITE = 1410;
constexpr std::int16_t EXTRA_FENETRE = 6;
constexpr int NB_CLASSES = 8;

// A class registered by the client itself, or by another client of its task.
constexpr std::uint8_t PROPRE = 1, PARTAGEE = 2;

struct StatiqueGlobals {
  win::HINSTANCE hInstance;        // instance of the runtime's classes and windows
  std::uint8_t bEnregistree[NB_CLASSES];  // 0, PROPRE or PARTAGEE
  char szFenetre[16];              // "KVRBF%04X"
  char szBarMess[16];              // "BARMESS%04X"
};
win::PerClient<StatiqueGlobals> g(KvSegment());

fen::WNDPROC ProcStatic() { return pfnCHP_ProcedureClasse(CHP_CTRL_STATIC); }

win::RECT Rect(const FEN_Objet* o) {
  return win::RECT{0, 0, o->nLargeur, o->nHauteur};
}

win::HBRUSH Fond(const FEN_Objet* o) {
  if (o->stCouleurs.hFond) return o->stCouleurs.hFond;
  return hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
}

void Libelle(win::HDC dc, FEN_Objet* o, const win::RECT* area, std::uint16_t align) {
  char text[600] = {};
  win::GetWindowText(o->hObjet, text, sizeof text);
  if (!text[0] || (o->wFlags & OBJ_SANS_LIBELLE)) return;
  const GDI_Police* font = nullptr;
  if (o->nType == O_LIBELLE) font = pCHP_Description<CHP_DescLibelle>(o)->pPolice.get();
  else if (o->nType == O_SAISIE) font = pCHP_Description<CHP_DescSaisie>(o)->pPoliceLibelle.get();
  else if (o->nType == O_LISTE) font = pCHP_Description<CHP_DescListe>(o)->pPoliceLibelle.get();
  else if (o->nType == O_COMBO) font = pCHP_Description<CHP_DescCombo>(o)->pPoliceLibelle.get();
  win::HGDIOBJ old = win::SelectObject(dc, font ? hGDI_Police(font) : hGDI_PoliceDefaut());
  std::uint16_t flags = align;
  if (o->cEtat & OBJ_GRISE) flags |= DES_GRISE;
  if (bGDI_LibelleRiche(text) && !(flags & DES_GRISE)) {
    std::uint16_t place = flags & DES_CENTRE ? GDI_ALIGNE_CENTRE : flags & DES_DROITE ? GDI_ALIGNE_DROITE : 0;
    if (flags & DES_HAUT) place |= GDI_ALIGNE_HAUT;
    else if (flags & DES_BAS) place |= GDI_ALIGNE_BAS;
    // Pictures the caption names stay in the control's own cache.
    const win::FARPTR own = lGDI_PrepareLibelle(o->lpLibelle, o->pFenetre.get(), text);
    o->lpLibelle = own;
    nGDI_DessineLibelleAligne(o->pFenetre.get(), dc, text, *area, static_cast<std::int32_t>(o->stCouleurs.dwTexte),
                              GDI_COUL_TRANSPARENT, place, GDI_LIB_DESSINE, pstGDI_ContexteLibelle(own));
  } else {
    // A greyed caption keeps only its text, embossed.
    if (bGDI_LibelleRiche(text)) {
      GDI_ContexteLibelle plain{};
      nGDI_DessineLibelle(nullptr, &plain, text, GDI_LIB_EPURE);
    }
    nDES_TexteRect(dc, text, o->stCouleurs.dwTexte, area, flags);
  }
  win::SelectObject(dc, old);
}

// The caption's part and the frame around the zone of a control whose zone
// is a window of its own (an input field's edit, a list's list box).
template <class D>
void Zone(win::HDC dc, FEN_Objet* o, const D* b) {
  win::HBRUSH window = hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
  const FEN_Contexte* w = o->pFenetre.get();
  win::HBRUSH parent = w && w->stCouleurs.hFond ? w->stCouleurs.hFond : window;
  // Outside the frame, the window's background: a window that clips its
  // children (an MDI daughter) paints none beneath the control, and the gap
  // between the caption's part and the frame would keep what the screen
  // last held there. The zone's window is inside the frame.
  win::RECT frame = b->rcCadre;
  int saved = win::SaveDC(dc);
  win::ExcludeClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
  vCHP_DessineDessous(dc, o);
  win::RestoreDC(dc, saved);
  win::RECT caption = b->rcLibelle;
  win::FillRect(dc, &caption, parent);
  vDES_DessineCadre(dc, &b->stCadre, &frame);
  nRUN_DessineLibelle(dc, o);
  // A field without a frame of its own keeps the line of its background
  // beside its edit when only this window is painted again.
  if (o->nType == O_SAISIE && !(o->wFlags & OBJ_CADRE_PROPRE) && !o->bDansTableau)
    vFEN_CadreControle(o, o->hControle, o->stCouleurs.dwFond);
}

}  // namespace

namespace {

// The name of a class number (in the client's data), null for the numbers
// without a class here.
const char* NomClasse(std::int16_t number, win::HINSTANCE instance) {
  StatiqueGlobals& c = *g;
  switch (number) {
    case FEN_CLASSE_FENETRE: return pszFEN_NomClasse(instance, "KVRBF", c.szFenetre);
    case FEN_CLASSE_GROUPICON: return "GROUPICON";
    case FEN_CLASSE_BARICON: return "BARICON";
    case FEN_CLASSE_BARMESS: return pszFEN_NomClasse(instance, "BARMESS", c.szBarMess);
    default: return nullptr;
  }
}

// The class of a number: procedure, style, window-extra bytes, icon.
bool Classe(std::int16_t number, win::HINSTANCE instance, fen::WNDCLASS* wc) {
  *wc = fen::WNDCLASS{};
  wc->lpszClassName = NomClasse(number, instance);
  if (!wc->lpszClassName) return false;
  wc->style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc->hInstance = instance;
  wc->hCursor = win::LoadCursor(0, win::IDC_ARROW);
  if (number == FEN_CLASSE_FENETRE) {
    wc->style |= win::CS_DBLCLKS;
    wc->lpfnWndProc = LRUN_TRAITEWINDOW;
    wc->cbWndExtra = EXTRA_FENETRE;
    wc->hIcon = win::LoadIcon(win::GetModuleHandle(pszINS_NomDll(DLL_EXE)), "TOPICONE");
  } else if (number == FEN_CLASSE_GROUPICON) {
    wc->lpfnWndProc = LRUN_TRAITEGROUPICON;
  } else {
    wc->style |= win::CS_OWNDC;
    wc->lpfnWndProc = number == FEN_CLASSE_BARICON ? LRUN_TRAITEBARICON : LRUN_TRAITEBARMESS;
  }
  return true;
}

}  // namespace

std::int16_t bFEN_EnregistreClasse(win::HINSTANCE instance, std::int16_t number) {
  StatiqueGlobals& c = *g;
  if (number < 0 || number >= NB_CLASSES) return 0;
  if (c.bEnregistree[number]) return 1;
  fen::WNDCLASS wc;
  if (!Classe(number, instance, &wc)) return 0;
  if (fen::EnregistreClasse(&wc)) {
    c.bEnregistree[number] = PROPRE;
    return 1;
  }
  // Another client of the same task registered it: used, not owned.
  fen::WNDCLASS existing{};
  if (!fen::InfoClasse(instance, wc.lpszClassName, &existing) || existing.lpfnWndProc != wc.lpfnWndProc)
    return nMSG_Erreur(MSG_CLASSE, {wc.lpszClassName});
  c.bEnregistree[number] = PARTAGEE;
  return 1;
}

void vFEN_LibereClasses() {
  StatiqueGlobals& c = *g;
  for (std::int16_t number = 0; number < NB_CLASSES; ++number) {
    const char* name = c.bEnregistree[number] == PROPRE ? NomClasse(number, c.hInstance) : nullptr;
    if (name && !win::UnregisterClass(name, c.hInstance)) nMSG_Erreur(MSG_CLASSE_DETRUITE, {name});
  }
  std::memset(c.bEnregistree, 0, sizeof c.bEnregistree);
}

// A client's start: a copied data area names the classes of another client.
void vFEN_FixeInstanceDLL(win::HINSTANCE instance) {
  *g = StatiqueGlobals{};
  g->hInstance = instance;
}
win::HINSTANCE hFEN_InstanceDLL() { return g->hInstance; }

const char* pszFEN_NomClasse(win::HINSTANCE instance, const char* stem, char* out) {
  win::wsprintf(out, 16, "%s%04X", {stem, instance});
  return out;
}

const char* pszFEN_ClasseRuntime() { return g->szFenetre; }
const char* pszFEN_ClasseBarMess() { return g->szBarMess; }

void vRUN_DessineObjet(win::HDC dc, FEN_Objet* o, const win::RECT*, std::int16_t) {
  int saved = win::SaveDC(dc);
  win::RECT all = Rect(o);
  switch (o->nType) {
    case O_LIBELLE: {
      const auto* b = pCHP_Description<CHP_DescLibelle>(o);
      win::FillRect(dc, &all, Fond(o));
      win::RECT r = all;
      vDES_DessineCadre(dc, &b->stCadre, &r);
      nRUN_DessineLibelle(dc, o);
      break;
    }
    case O_SAISIE:
      Zone(dc, o, pCHP_Description<CHP_DescSaisie>(o));
      break;
    case O_LISTE:
      Zone(dc, o, pCHP_Description<CHP_DescListe>(o));
      break;
    case O_IMAGE: case O_BOUTONIMAGE:
      vCHP_DessineImage(dc, o);
      break;
    case O_COMBO: {
      // The caption's part only: the combo window draws its field and button.
      const FEN_Contexte* w = o->pFenetre.get();
      win::RECT caption = pCHP_Description<CHP_DescCombo>(o)->rcLibelle;
      win::FillRect(dc, &caption, w && w->stCouleurs.hFond ? w->stCouleurs.hFond : Fond(o));
      nRUN_DessineLibelle(dc, o);
      break;
    }
    case O_MULTISELECT:
      vCHP_DessineSelecteur(dc, o);
      break;
    default:
      break;
  }
  win::RestoreDC(dc, saved);
}

std::int16_t nRUN_DessineLibelle(win::HDC dc, FEN_Objet* o) {
  if (o->wFlags & OBJ_SANS_LIBELLE) return 1;
  if (o->nType == O_LIBELLE) {
    const auto* b = pCHP_Description<CHP_DescLibelle>(o);
    win::RECT r = b->rcLibelle;
    if (r.right <= r.left) r = Rect(o);
    std::uint16_t align = b->wAlignement;
    if (!(b->wGenre & 0x100)) align &= static_cast<std::uint16_t>(~DES_LIGNES);
    else align |= DES_LIGNES;
    Libelle(dc, o, &r, align);
    return 1;
  }
  if (o->nType == O_SAISIE) {
    const auto* b = pCHP_Description<CHP_DescSaisie>(o);
    win::RECT r = b->rcLibelle;
    Libelle(dc, o, &r, 0);
    return 1;
  }
  if (o->nType == O_LISTE) {
    win::RECT r = pCHP_Description<CHP_DescListe>(o)->rcLibelle;
    Libelle(dc, o, &r, 0);
    return 1;
  }
  if (o->nType == O_COMBO) {
    win::RECT r = pCHP_Description<CHP_DescCombo>(o)->rcLibelle;
    Libelle(dc, o, &r, 0);
    return 1;
  }
  return 0;
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITESTATIC(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  auto* o = pstFEN_ObjetDeHandle(h);
  auto next = [&]() {
    fen::WNDPROC p = ProcStatic();
    return p ? fen::Appelle(p, h, m, wp, l) : fen::Defaut(h, m, wp, l);
  };
  if (!o) return next();
  if (bEVE_ExisteEvenement(o, 0, m, 0) && bEVE_AppelleEvenement(pszCHP_Nom(o), h, m, static_cast<std::uint32_t>(wp), l))
    return lEVE_ValeurRetour();
  if (m == win::WM_MOUSEMOVE || m == win::WM_LBUTTONDOWN) nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
  if (o->nType == O_TABLEAU) {
    win::LRESULT r = 0;
    if (bTAB_TraiteMessage(o, h, m, wp, l, &r)) return r;
  }
  if (o->nType == O_ONGLET95) {
    win::LRESULT r = 0;
    if (bONG_TraiteMessage(o, h, m, l, &r)) return r;
  }
  switch (m) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      vRUN_DessineObjet(dc, o, &ps.rcPaint, 1);
      win::EndPaint(h, &ps);
      return 0;
    }
    case win::WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  if (bEVE_ExisteEvenement(o, 0, m, 1) && bEVE_AppelleEvenement(pszCHP_Nom(o), h, m, static_cast<std::uint32_t>(wp), l))
    return lEVE_ValeurRetour();
  return next();
}
