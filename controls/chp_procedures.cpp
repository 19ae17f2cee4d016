// The control procedures of input fields and push buttons, the input
// filter while the runtime is busy, the helpers the procedures share, and
// the frame timer of animated controls.
#include "controls/chp_procedures.h"

#include <algorithm>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_onglet.h"
#include "controls/chp_selecteur.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "vazovar/fen_statique.h"
#include "win/cursor.h"
#include "win/input.h"
#include "win/paint.h"

namespace kv {
namespace {

// Mouse and busy state that the procedures below hand to one another. A button-down sets pPresse,
// a double click also sets bPousse, and the release tests both before clearing them. bOccupe is
// read by lCHP_FiltreMessage ahead of the controls' own handling.
struct ProcGlobals {
  std::int16_t bOccupe;          // the runtime must take no input
  Lien<FEN_Objet> pAttente;      // the object waiting for the focus
  Lien<FEN_Objet> pPresse;       // the object pressed by the last button-down
  std::int16_t bPousse;          // the runtime put a button in the pushed state itself
};
win::PerClient<ProcGlobals> g(KvSegment());

// WM_DEADCHAR and WM_SYSDEADCHAR are not counted, so neither the busy filter nor the keyboard
// handling sees them as keys.
bool Clavier(fen::UINT m) {
  return m == win::WM_KEYDOWN || m == win::WM_KEYUP || m == win::WM_CHAR || m == win::WM_SYSKEYDOWN ||
         m == win::WM_SYSKEYUP || m == win::WM_SYSCHAR;
}
bool Souris(fen::UINT m) { return m >= win::WM_MOUSEFIRST && m <= win::WM_MOUSELAST; }
// The release is left out, so a right click acts once, on its press.
bool DroitBouton(fen::UINT m) { return m == win::WM_RBUTTONDOWN || m == win::WM_RBUTTONDBLCLK; }

// The two passes of the bindings: TRUE with the bound procedure's value.
bool Liaison(FEN_Objet* o, fen::UINT m, fen::WPARAM w, win::LPARAM l, std::int16_t after, win::LRESULT* out) {
  // `after` picks the pass: 0 before the control's own handling, 1 after it. On false *out is left
  // untouched and the message goes on its way.
  if (!o || !bEVE_ExisteEvenement(o, 0, m, after)) return false;
  if (!bEVE_AppelleEvenement(pszCHP_Nom(o), o->hObjet, m, static_cast<std::uint32_t>(w), l)) return false;
  *out = lEVE_ValeurRetour();
  return true;
}

// With no class procedure saved for this kind, the system's default handling takes the message.
win::LRESULT Suite(std::int16_t kind, win::HWND h, fen::UINT m, fen::WPARAM w, win::LPARAM l) {
  fen::WNDPROC proc = pfnCHP_ProcedureClasse(kind);
  return proc ? fen::Appelle(proc, h, m, w, l) : fen::Defaut(h, m, w, l);
}

// The record of an input field through its window word (the handle map in
// the Win32 build, where fields are subclassed EDIT controls), its client's
// data selected.
FEN_Objet* RecordSaisie(win::HWND h) {
  if constexpr (win::crack::kWin32) {
    return pstFEN_ObjetDeHandle(h);
  } else {
    win::SEL sel = win::GetWindowWord(h, nCHP_ExtraEdit());
    // The record starts at offset 0 of its block, so the selector alone is enough to reach it; a
    // zero word means no record is attached yet.
    auto* o = sel ? static_cast<FEN_Objet*>(win::PtrFromFar(win::MAKELP(sel, 0), sizeof(FEN_Objet))) : nullptr;
    if (o) KvSegment().Select(o->wSegment);
    return o;
  }
}

bool Dedans(win::HWND h, win::LPARAM l) {
  win::RECT r;
  win::GetClientRect(h, &r);
  // Coordinates are signed: while the mouse is captured it may be left of or above the window, and
  // 0xFFFB must read as -5. The right and bottom edges are excluded, so a client area 80 wide
  // accepts x from 0 to 79.
  auto x = static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l)));
  auto y = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

win::POINT Point(win::LPARAM l) {
  return win::POINT{static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l))),
                    static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)))};
}

// A push button's own handling; TRUE when it answered the message.
bool Bouton(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  ProcGlobals& c = *g;
  switch (m) {
    case win::WM_SETFOCUS:
      if (o->nType == O_ONGLET95) vONG_InvalideBandeau(o);
      // The result is ignored and false returned, so the class procedure still receives the focus
      // message.
      bCHP_TraitePriseFocus(w, o);
      return false;
    case win::WM_KILLFOCUS:
      if (o->nType == O_ONGLET95) vONG_InvalideBandeau(o);  // its focus rectangle goes
      return false;
    // Answered here, so the class procedure does not erase the background.
    case win::WM_ERASEBKGND:
      *out = 0;
      return true;
    case win::WM_PAINT: {
      // An image button paints itself; push buttons are drawn by their window.
      if (o->nType != O_BOUTONIMAGE) return false;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT, since the class procedure is not reached.
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      vRUN_DessineObjet(dc, o, &ps.rcPaint, 1);
      win::EndPaint(h, &ps);
      *out = 0;
      return true;
    }
    case win::WM_LBUTTONDOWN:
      if (bOLE_EstChampOle(o)) return false;
      vCHP_NoteClicSouris(w, Point(l));
      // Noted before the class procedure sees the press, so that the release can tell whether it
      // ends a click begun on this same object.
      c.pPresse = o;
      w->pBoutonCourant = o;
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    case win::WM_LBUTTONUP: {
      if (bOLE_EstChampOle(o)) return false;
      // Read before the ReleaseCapture below, which would make the test for a completed click
      // fail.
      bool held = win::GetCapture() == h;
      if (c.bPousse) {
        // A double click's press was taken here, not by the button, which
        // then would not give the mouse back on this release.
        fen::Envoie(h, fen::BM_SETSTATE_, 0, 0);
        c.bPousse = 0;
        if (held) win::ReleaseCapture();
      }
      // A click needs all three: the capture still held, the release inside the window, and the
      // press on this object. If another button became current in between, the release only makes
      // this one current again and posts nothing.
      if (held && Dedans(h, l) && c.pPresse == o) {
        o->stAnimation.wMode |= 0x40;
        if (w->pBoutonCourant == o) nEVE_PosteValidation(o, 1);
        else w->pBoutonCourant = o;
      } else if (held) {
        w->pBoutonCourant = nullptr;
      } else {
        w->pBoutonCourant = nullptr;
      }
      c.pPresse = nullptr;
      return false;
    }
    case win::WM_LBUTTONDBLCLK:
      // An OLE field opens its object in its server with the verb given.
      if (bOLE_EstChampOle(o)) {
        bOLE_Active(h, static_cast<win::UINT>(wp), pstOLE_ObjetDeChamp(o));
        *out = 0;
        return true;
      }
      w->pBoutonCourant = o;
      // The class procedure does not get this message, so the pushed look and the capture are set
      // here, and bPousse tells the release to undo them. A full double click therefore validates
      // twice: once on the first release, once on the second.
      fen::Envoie(h, fen::BM_SETSTATE_, 1, 0);
      win::SetCapture(h);
      c.pPresse = o;
      c.bPousse = 1;
      *out = 0;
      return true;
    case win::WM_MOUSEMOVE:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    default:
      // Posts the same validation as a completed click, with no mouse involved.
      if (m == win::WM_USER + 101) {
        nEVE_PosteValidation(o, 1);
        *out = 0;
        return true;
      }
      if (DroitBouton(m)) nCHP_PosteValidation(w, o, 1);
      // A key taken by the keyboard handling reaches neither the bindings of the second pass nor
      // the class procedure.
      if (Clavier(m) && bCHP_TraiteClavier(w, o, h, m, wp)) {
        *out = 0;
        return true;
      }
      (void)wp;
      return false;
  }
}

// An input field's own handling; TRUE when it answered the message.
bool Saisie(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  if (m == win::WM_LBUTTONDOWN) vCHP_NoteClicSouris(w, Point(l));
  if (m == win::WM_SETCURSOR || Clavier(m) || Souris(m)) {
    // A non-zero state stops keys and mouse here. WM_SETCURSOR is answered too, so the class
    // cursor has to be set by hand. Focus messages are outside this group and still go through.
    if (lCHP_EtatObjet(o, 0)) {
      if (m == win::WM_SETCURSOR) win::SetCursor(static_cast<win::HCURSOR>(win::GetClassWord(h, win::GCW_HCURSOR)));
      *out = 0;
      return true;
    }
  }
  if (m == win::WM_SETFOCUS) bCHP_TraitePriseFocus(w, o);
  if (DroitBouton(m)) nCHP_PosteValidation(w, o, 1);
  if (Clavier(m) && bCHP_TraiteClavier(w, o, h, m, wp)) {
    *out = 0;
    return true;
  }
  if (m == win::WM_MOUSEMOVE || m == win::WM_LBUTTONDOWN) nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
  return false;
}

}  // namespace

std::int16_t lCHP_FiltreMessage(const FEN_Contexte* w, fen::UINT m, fen::WPARAM wp) {
  // Either lock is enough: the client's busy flag, or the window's own. With a null window only
  // the busy flag counts.
  bool locked = g->bOccupe || (w && (w->dwFlags & FEN_ATTENTE2));
  if (!locked) return 0;
  if (m == win::WM_SYSKEYDOWN && (wp == 0x12 || wp == 0x09)) return 0;  // Alt and Tab always pass
  if (m == win::WM_SYSCOMMAND) {
    // Windows uses the low four bits of a system command internally, so they are masked before
    // comparing: 0xF013 is tested as 0xF010 and passes.
    auto cmd = static_cast<win::UINT>(wp & 0xFFF0);
    return cmd != 0xF010 && cmd != win::SC_PREVWINDOW && cmd != win::SC_TASKLIST && (wp & 0xFFFF) != 0xF012;
  }
  // Whatever is not input, such as painting and focus changes, still passes, so a locked window
  // goes on drawing itself.
  return Clavier(m) || Souris(m) || m == win::WM_COMMAND || m == win::WM_MENUSELECT || m == win::WM_MENUCHAR;
}

void vCHP_InitProcedures() { *g = ProcGlobals{}; }

// Returning the old value lets calls nest: an inner caller that sets 1 gets 1 back, and restoring
// it leaves the outer lock in place.
std::int16_t nCHP_FixeOccupe(std::int16_t flag) {
  std::int16_t old = g->bOccupe;
  g->bOccupe = flag;
  return old;
}

void vCHP_FixeObjetEnAttente(FEN_Objet* o) { g->pAttente = o; }
FEN_Objet* pstCHP_ObjetEnAttente() { return g->pAttente.get(); }

std::int16_t bCHP_TraitePriseFocus(FEN_Contexte* w, FEN_Objet* o) {
  // While the window carries FEN_DONNE_FOCUS, a focus change neither changes the current button
  // nor posts a validation.
  if (!w || !o || (w->dwFlags & FEN_DONNE_FOCUS)) return 0;
  // Push and image buttons only become the current button here; their validation comes from the
  // click. Other types post theirs on taking the focus.
  if (o->nType == O_BOUTON || o->nType == O_BOUTONIMAGE) {
    w->pBoutonCourant = o;
    return 1;
  }
  return nEVE_PosteValidation(o, 1);
}

std::int16_t nCHP_SignaleModif(FEN_Objet* o) {
  // Marked first, so the change is recorded even when the object has no window and no event can be
  // posted.
  vCHP_MarqueModifie(o, 1);
  FEN_Contexte* w = o->pFenetre.get();
  return w ? bEVE_PosteEvenement(w, EVE_MODIFICATION, o) : 0;
}

void vCHP_NoteClicSouris(FEN_Contexte* w, win::POINT point) {
  if (w) w->ptClic = point;
}

void vCHP_RelacheBouton() {
  FEN_Objet* o = g->pPresse.get();
  win::HWND h = o ? (o->hControle ? o->hControle : o->hObjet) : win::HWND{0};
  // An ordinary press is left to the button's class procedure; only a push made by the
  // double-click handling is undone here.
  if (!g->bPousse || !h) return;
  fen::Envoie(h, fen::BM_SETSTATE_, 0, 0);
  g->bPousse = 0;
  // With the press forgotten, a later release on that button no longer counts as a click.
  g->pPresse = nullptr;
}

FEN_Objet* pstCHP_BoutonEnfonce() {
  FEN_Objet* o = g->pPresse.get();
  win::HWND h = hRUN_HandleObjet(o);
  return h && win::GetCapture() == h ? o : nullptr;
}

std::int16_t nCHP_PosteValidation(FEN_Contexte* w, FEN_Objet* o, std::int16_t remember) {
  // Remembered before the window is tested, so the waiting object is set even when nothing is
  // posted.
  if (remember) vCHP_FixeObjetEnAttente(o);
  return w ? bEVE_PosteEvenement(w, EVE_LIEN1, o) : 0;
}

void vCHP_ImageSuivante(FEN_Objet* o) {
  CHP_Animation& a = o->stAnimation;
  if ((o->cEtat & OBJ_AFFICHAGE) || a.nImages < 1) return;
  const bool once = a.wMode & CHP_ANIME_UNE_FOIS;
  // A play-once animation advances only while CHP_ANIME_JOUE is set; the modes below clear it at
  // the end of their run.
  if (once && !(a.wMode & CHP_ANIME_JOUE)) return;
  const auto last = static_cast<std::int16_t>(a.nImages - 1);
  switch (a.wMode & CHP_ANIME_MODE) {
    case CHP_ANIME_BOUCLE:
      // With 3 images the frames go 0, 1, 2, 0. A play-once run stops at that wrap, and image 0 is
      // still drawn below.
      if (++a.nImage > last) {
        a.nImage = 0;
        if (once) a.wMode &= static_cast<std::uint16_t>(~CHP_ANIME_JOUE);
      }
      break;
    case CHP_ANIME_VA_VIENT:
      if (!(a.wMode & CHP_ANIME_RETOUR)) {
        // With 3 images the frames go 0, 1, 2, 1, 0, each end being shown once. The clamps keep a
        // single image at 0, and a play-once run ends only when it is back at 0.
        a.nImage = std::min(static_cast<std::int16_t>(a.nImage + 1), last);
        if (a.nImage == last) a.wMode |= CHP_ANIME_RETOUR;
      } else {
        a.nImage = std::max(static_cast<std::int16_t>(a.nImage - 1), std::int16_t{0});
        if (a.nImage == 0) {
          a.wMode &= static_cast<std::uint16_t>(~CHP_ANIME_RETOUR);
          if (once) a.wMode &= static_cast<std::uint16_t>(~CHP_ANIME_JOUE);
        }
      }
      break;
    default:
      // Other modes leave without repainting.
      return;
  }
  if (IMG_Image* picture = pstRUN_ImageObjet(o)) picture->nCellule = static_cast<std::uint16_t>(a.nImage);
  win::HWND h = o->hObjet;
  // The background is erased first unless the object has OBJ_CADRE_PROPRE. UpdateWindow then
  // paints at once instead of waiting for the message queue to empty.
  win::InvalidateRect(h, nullptr, (o->wFlags & OBJ_CADRE_PROPRE) ? 0 : 1);
  win::UpdateWindow(h);
}

}  // namespace kv

namespace {

void TimerImage(win::HWND h) {
  win::SegmentGuard guard(KvSegment());
  // A timer message for a window that no longer has a record does nothing.
  if (kv::FEN_Objet* o = kv::pstFEN_ObjetDeHandle(h)) kv::vCHP_ImageSuivante(o);
}

}  // namespace

#if KV_WIN32
KV_EXPORT void wRUN_TimerImage(win::HWND h, std::uint32_t, std::uintptr_t, win::DWORD) { TimerImage(h); }
#else
KV_EXPORT void WRUN_TIMERIMAGE(win::HWND h, win::UINT, win::UINT, win::DWORD) { TimerImage(h); }
#endif

KV_EXPORT win::LRESULT LRUN_TRAITEEDIT(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  if constexpr (!win::crack::kWin32) {
    // The record's selector is stored in the window word here, before which RecordSaisie finds
    // nothing; messages arriving earlier go straight to the class procedure.
    if (m == win::WM_NCCREATE) {
      const auto* cs = reinterpret_cast<const win::CREATESTRUCT*>(l);
      const auto* data = cs ? static_cast<const CHP_CreationSaisie*>(cs->lpCreateParams) : nullptr;
      if (data) win::SetWindowWord(h, nCHP_ExtraEdit(), data->wRecord);
      return Suite(CHP_CTRL_SAISIE, h, m, wp, l);
    }
  }
  FEN_Objet* o = RecordSaisie(h);
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!o || !w) return Suite(CHP_CTRL_SAISIE, h, m, wp, l);
  // The filter runs before the bindings here, so a busy runtime hides input from them too;
  // lCHP_TraiteParLaTable does it the other way round.
  if (lCHP_FiltreMessage(w, m, wp)) return 0;
  win::LRESULT r = 0;
  if (Liaison(o, m, wp, l, 0, &r)) return r;
  if (Saisie(h, o, w, m, wp, l, &r)) return r;
  if (Liaison(o, m, wp, l, 1, &r)) return r;
  return Suite(CHP_CTRL_SAISIE, h, m, wp, l);
}

namespace kv {
namespace {

// Scroll bars: the right button; the scrolling itself is the window's
// (WM_HSCROLL, WM_VSCROLL).
bool Ascenseur(win::HWND, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM, win::LPARAM, win::LRESULT*) {
  // The message is not consumed, so the later bindings and the class procedure still get it.
  if (DroitBouton(m)) nCHP_PosteValidation(w, o, 1);
  return false;
}

}  // namespace

win::LRESULT lCHP_TraiteParLaTable(std::int16_t kind, CHP_TraitePropre own, win::HWND h, fen::UINT m, fen::WPARAM wp,
                                   win::LPARAM l) {
  win::SegmentGuard guard(KvSegment());
  auto* o = pstFEN_ObjetDeHandle(h);
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!o || !w) return Suite(kind, h, m, wp, l);
  win::LRESULT r = 0;
  // Bindings of the first pass come before the busy filter, so a message they answer is handled
  // even while input is locked.
  if (Liaison(o, m, wp, l, 0, &r)) return r;
  if (lCHP_FiltreMessage(w, m, wp)) return 0;
  if (own(h, o, w, m, wp, l, &r)) return r;
  if (Liaison(o, m, wp, l, 1, &r)) return r;
  return Suite(kind, h, m, wp, l);
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITEBOUTON(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_BOUTON, kv::Bouton, h, m, wp, l);
}

KV_EXPORT win::LRESULT LRUN_TRAITEASCENSEUR(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_ASCENSEUR, kv::Ascenseur, h, m, wp, l);
}

KV_EXPORT win::LRESULT LRUN_TRAITESELECTEUR(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  return kv::lCHP_TraiteParLaTable(kv::CHP_CTRL_OPTION, kv::bCHP_ProcSelecteur, h, m, wp, l);
}
