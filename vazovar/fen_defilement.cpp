// Scrollable windows: their bars, their objects moved as they scroll; the
// client's guard flag; scroll-bar fields.
#include "vazovar/fen_defilement.h"

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "kv/segment.h"
#include "vazovar/chg_desc.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/fen_barres.h"
#include "vazovar/gdi.h"
#include "vazovar/run_etape.h"
#include "win/draw.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace kv {
namespace {

struct DefilementGlobals {
  std::int16_t bAjustement;  // set while the scroll bars are adjusted
  std::int16_t bParCode;     // a scroll-bar position is being set by code
};
win::PerClient<DefilementGlobals> g(KvSegment());

constexpr int LIGNE = 10, PAGE = 200;

// Where a scroll code goes from `now`: by a line or a page, to the thumb's
// position or an end; `other` for any other code. Kept within the range.
int Destination(std::uint16_t code, int now, int line, int page, int position, int low, int high, int other) {
  int next = other;
  switch (code) {
    case win::SB_LINEUP: next = now - line; break;
    case win::SB_LINEDOWN: next = now + line; break;
    case win::SB_PAGEUP: next = now - page; break;
    case win::SB_PAGEDOWN: next = now + page; break;
    case win::SB_THUMBPOSITION: case win::SB_THUMBTRACK: next = position; break;
    case win::SB_TOP: next = low; break;
    case win::SB_BOTTOM: next = high; break;
    default: break;
  }
  return next < low ? low : next > high ? high : next;
}

const CHG_BlocFenetre* Bloc(const FEN_Contexte* w) {
  return w ? static_cast<const CHG_BlocFenetre*>(win::PtrFromFar(w->lpAspect, sizeof(CHG_BlocFenetre))) : nullptr;
}

std::uint32_t Style(win::HWND h) { return static_cast<std::uint32_t>(win::GetWindowLong(h, win::GWL_STYLE)); }

// The bars stay where they are: the message bars, the current icon bar
// and an MDI mother's client.
bool Barre(FEN_Contexte* w, win::HWND child) {
  if (child == w->hClientMDI) return true;
  if (const FEN_Objet* icons = pstFEN_BarIconeCourante(w); icons && icons->hObjet == child) return true;
  const FEN_Objet* o = pstFEN_ObjetDeHandle(child, w);
  return o && o->nType == O_BARMESS;
}

// The client area in screen co-ordinates.
win::RECT ClientEcran(win::HWND h) {
  win::RECT rc;
  win::GetClientRect(h, &rc);
  win::POINT p[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
  win::ClientToScreen(h, &p[0]);
  win::ClientToScreen(h, &p[1]);
  return win::RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

// One bar for a logical size against the visible one: true when it was
// shown or hidden (the client area changed).
bool AjusteBarre(FEN_Contexte* w, int bar, int logical, int visible) {
  win::HWND h = w->hFenetre;
  int range = logical - visible;
  bool shown = (Style(h) & (bar == win::SB_VERT ? win::WS_VSCROLL : win::WS_HSCROLL)) != 0;
  bool vertical = bar == win::SB_VERT;
  if (range > 0 && !shown) {
    win::SetScrollRange(h, bar, 0, range, 1);
    win::SetScrollPos(h, bar, 0, 1);
    win::ShowScrollBar(h, bar, 1);
    return true;
  }
  if (range > 0) {
    int pos = win::GetScrollPos(h, bar);
    if (pos > range) {
      auto back = static_cast<std::int16_t>(pos - range);
      vFEN_DeplaceObjets(w, vertical ? 0 : back, vertical ? back : 0);
    }
    win::SetScrollRange(h, bar, 0, range, 1);
    win::SetScrollPos(h, bar, pos > range ? range : pos, 1);
    return false;
  }
  if (!shown) return false;
  auto back = static_cast<std::int16_t>(win::GetScrollPos(h, bar));
  win::SetScrollPos(h, bar, 0, 0);
  win::SetScrollRange(h, bar, 0, 0, 1);
  win::ShowScrollBar(h, bar, 0);
  if (back) vFEN_DeplaceObjets(w, vertical ? 0 : back, vertical ? back : 0);
  return true;
}

// Scrolls to `next` along one bar: the objects and the client area's
// pixels move by the difference, the message bar kept still.
void Defile(FEN_Contexte* w, int bar, int next) {
  win::HWND h = w->hFenetre;
  int now = win::GetScrollPos(h, bar);
  if (next == now) return;
  win::SetScrollPos(h, bar, next, 1);
  auto d = static_cast<std::int16_t>(now - next);
  std::int16_t dx = bar == win::SB_VERT ? 0 : d, dy = bar == win::SB_VERT ? d : 0;
  FEN_Objet* message = pstFEN_BarreCourante(w);
  bool hide = message && message->hObjet && win::IsWindowVisible(message->hObjet);
  if (hide) win::ShowWindow(message->hObjet, win::SW_HIDE);
  vFEN_DeplaceObjets(w, dx, dy);
  win::RECT rc;
  win::GetClientRect(h, &rc);
  win::ScrollWindowEx(h, dx, dy, &rc, &rc, 0, nullptr, win::SW_INVALIDATE | win::SW_ERASE);
  if (hide) win::ShowWindow(message->hObjet, win::SW_SHOWNA);
}

}  // namespace

void vFEN_InitDefilement() { *g = DefilementGlobals{}; }

std::int16_t bFEN_AvecAscenseurs(const FEN_Contexte* w) {
  const CHG_BlocFenetre* b = Bloc(w);
  return b && (b->wStyle & CHG_STYLE_1772) ? 1 : 0;
}

std::uint32_t lFEN_StyleAscenseurs(const FEN_Contexte* w, std::uint32_t style) {
  return bFEN_AvecAscenseurs(w) ? style | win::WS_HSCROLL | win::WS_VSCROLL : style;
}

void vFEN_LimiteTailleEcran(FEN_Contexte* w) {
  const CHG_BlocFenetre* b = Bloc(w);
  if (!b || !w->hFenetre) return;
  w->nLargeurLogique = b->nLargeur;
  w->nHauteurLogique = b->nHauteur;
  std::int16_t old = g->bAjustement;
  g->bAjustement = 1;
  win::ShowScrollBar(w->hFenetre, win::SB_BOTH, 0);
  g->bAjustement = old;
  win::RECT r;
  win::GetWindowRect(w->hFenetre, &r);
  int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= sw && height <= sh) return;
  win::SetWindowPos(w->hFenetre, 0, 0, 0, width < sw ? width : sw, height < sh ? height : sh,
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void vFEN_AjusteAscenseurs(FEN_Contexte* w) {
  if (!w || !w->hFenetre || g->bAjustement || !bFEN_AvecAscenseurs(w)) return;
  g->bAjustement = 1;
  win::HWND h = w->hFenetre;
  auto x = static_cast<std::int16_t>(win::GetScrollPos(h, win::SB_HORZ));
  auto y = static_cast<std::int16_t>(win::GetScrollPos(h, win::SB_VERT));
  if (x || y) vFEN_DeplaceObjets(w, x, y);
  for (int bar : {win::SB_HORZ, win::SB_VERT}) {
    win::SetScrollPos(h, bar, 0, 0);
    win::SetScrollRange(h, bar, 0, 0, 0);
  }
  win::ShowScrollBar(h, win::SB_BOTH, 0);
  for (int pass = 0; pass < 3; ++pass) {
    win::RECT rc;
    win::GetClientRect(h, &rc);
    bool changed = AjusteBarre(w, win::SB_HORZ, w->nLargeurLogique, rc.right);
    if (!changed) changed = AjusteBarre(w, win::SB_VERT, w->nHauteurLogique, rc.bottom);
    if (!changed) break;
  }
  g->bAjustement = 0;
}

std::int16_t nFEN_DefileFenetre(FEN_Contexte* w, fen::UINT m, std::uint16_t code, std::int16_t position) {
  if (!w || !w->hFenetre) return 1;
  int bar = m == win::WM_VSCROLL ? win::SB_VERT : win::SB_HORZ;
  int low = 0, high = 0;
  win::GetScrollRange(w->hFenetre, bar, &low, &high);
  int now = win::GetScrollPos(w->hFenetre, bar);
  // The end of a scroll (or any other code) moves nothing.
  Defile(w, bar, Destination(code, now, LIGNE, PAGE, position, low, high, now));
  return 1;
}

void vFEN_DeplaceObjets(FEN_Contexte* w, std::int16_t dx, std::int16_t dy) {
  win::HWND h = w ? w->hFenetre : 0;
  if (!h || (!dx && !dy)) return;
  // The records keep where their objects now are (the cell editor and the
  // bars of a table are placed from them).
  if (FEN_Objet* head = w->pTete.get())
    for (FEN_Objet* o = head->pSuivant.get(); o && o != head; o = o->pSuivant.get()) {
      if (o->nType == O_BARMESS || (o->hObjet && (Barre(w, o->hObjet) || win::GetParent(o->hObjet) != h))) continue;
      o->nX = static_cast<std::int16_t>(o->nX + dx);
      o->nY = static_cast<std::int16_t>(o->nY + dy);
    }
  // Every window an object owns is a child of the window: its caption, its
  // options, a table's bars and editor.
  win::RECT client = ClientEcran(h);
  for (win::HWND c = win::GetWindow(h, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    if (Barre(w, c)) continue;
    win::RECT r;
    win::GetWindowRect(c, &r);
    win::POINT p{r.left, r.top};
    win::ScreenToClient(h, &p);
    win::RECT moved{static_cast<std::int16_t>(r.left + dx), static_cast<std::int16_t>(r.top + dy),
                    static_cast<std::int16_t>(r.right + dx), static_cast<std::int16_t>(r.bottom + dy)};
    win::RECT seen;
    bool outside = !win::IntersectRect(&seen, &moved, &client);
    win::SetWindowPos(c, 0, p.x + dx, p.y + dy, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | (outside ? win::SWP_NOREDRAW : 0));
  }
}

void vFEN_MontreObjet(FEN_Contexte* w, const FEN_Objet* o) {
  if (!w || !o || !w->hFenetre || !bFEN_AvecAscenseurs(w)) return;
  win::HWND h = w->hFenetre;
  win::RECT rc;
  win::GetClientRect(h, &rc);
  if (FEN_Objet* bar = pstFEN_BarreCourante(w); bar && bar->hObjet && win::IsWindowVisible(bar->hObjet))
    rc.bottom = static_cast<std::int16_t>(bar->nY > 0 ? bar->nY : rc.bottom);
  // The record holds where the object now is, in client co-ordinates.
  win::POINT p[2] = {{o->nX, o->nY}, {static_cast<std::int16_t>(o->nX + o->nLargeur),
                                      static_cast<std::int16_t>(o->nY + o->nHauteur)}};
  // How far each bar must go: forward when the object ends beyond the
  // area, back when it begins before it.
  auto Ecart = [](int begin, int end, int first, int last) {
    if (begin < first) return begin - first;
    if (end > last) return end - last < begin - first ? end - last : begin - first;
    return 0;
  };
  const struct {
    int bar, d;
  } moves[] = {{win::SB_HORZ, Ecart(p[0].x, p[1].x, rc.left, rc.right)},
               {win::SB_VERT, Ecart(p[0].y, p[1].y, rc.top, rc.bottom)}};
  for (const auto& m : moves) {
    if (!m.d || !(Style(h) & (m.bar == win::SB_VERT ? win::WS_VSCROLL : win::WS_HSCROLL))) continue;
    int low = 0, high = 0;
    win::GetScrollRange(h, m.bar, &low, &high);
    int next = win::GetScrollPos(h, m.bar) + m.d;
    Defile(w, m.bar, next < low ? low : next > high ? high : next);
  }
}

std::int16_t nFEN_DefileAscenseur(FEN_Objet* o, std::uint16_t code, std::int16_t position) {
  if (!o || o->nType != O_ASCENSEUR || !o->hControle) return 0;
  auto* d = pCHP_Description<CHP_DescAscenseur>(o);
  // The block is packed: its words are read and written by value.
  std::int32_t low = d->nMin, high = d->nMax, now = d->nPosition, line = d->nLigne, page = d->nPage;
  // Another code takes the control's own position.
  std::int32_t next = Destination(code, now, line, page, position, low, high,
                                  code > win::SB_BOTTOM ? win::GetScrollPos(o->hControle, win::SB_CTL) : now);
  if (next == now) return 0;
  d->nPosition = static_cast<std::int16_t>(next);
  win::SetScrollPos(o->hControle, win::SB_CTL, static_cast<int>(next), 1);
  if (g->bParCode) return 1;
  // An immediate field runs its modification code at each move, the thumb
  // dragged included, unless code is running already: then it is
  // signalled as any other.
  FEN_Contexte* w = o->pFenetre.get();
  if ((d->cGenre & CHP_ASCENSEUR_IMMEDIAT) && w && !bEVE_CodeEnCours()) {
    vCHP_MarqueModifie(o, 1);
    std::uint32_t shown = w->dwFlags & FEN_AFFICHAGE;
    w->dwFlags |= FEN_AFFICHAGE;
    if (nEVE_ChoisitTraitement(o, EVE_MODIFIE) == 2) bRUN_ExecuteEtape(w, 2, 1);
    if (bFEN_ContexteValide(w)) w->dwFlags = (w->dwFlags & ~FEN_AFFICHAGE) | shown;
    return 1;
  }
  nCHP_SignaleModif(o);
  return 1;
}

std::int16_t nFEN_FixeAscenseur(FEN_Objet* o, std::int16_t position) {
  std::int16_t old = g->bParCode;
  g->bParCode = 1;
  std::int16_t r = nFEN_DefileAscenseur(o, win::SB_THUMBPOSITION, position);
  g->bParCode = old;
  return r;
}

namespace {

// The line left of and above `r` (in `into`'s client co-ordinates).
void Equerre(win::HWND into, win::RECT r, std::uint32_t colour) {
  if (!into) return;
  win::HDC dc = win::GetDC(into);
  win::HBRUSH brush = hGDI_BrosseUnie(colour);
  const auto x = static_cast<std::int16_t>(r.left - 1), y = static_cast<std::int16_t>(r.top - 1);
  win::RECT left{x, y, r.left, r.bottom}, top{x, y, r.right, r.top};
  win::FillRect(dc, &left, brush);
  win::FillRect(dc, &top, brush);
  win::ReleaseDC(into, dc);
}

win::RECT RectDans(win::HWND into, win::HWND control) {
  win::RECT r;
  win::GetWindowRect(control, &r);
  win::POINT a{r.left, r.top}, b{r.right, r.bottom};
  win::ScreenToClient(into, &a);
  win::ScreenToClient(into, &b);
  return win::RECT{a.x, a.y, b.x, b.y};
}

}  // namespace

void vFEN_CadreControle(const FEN_Objet* o, win::HWND control, std::uint32_t colour) {
  if (!o || !control) return;
  // The edit's window and the frame window beside it each paint their part.
  for (win::HWND into : {win::GetParent(control), o->hObjet})
    if (into && into != control) Equerre(into, RectDans(into, control), colour);
}

}  // namespace kv
