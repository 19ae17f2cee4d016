// Message bars and icon bars: class procedures, painting, pane texts, the
// gauge, and their places in the window.
#include "vazovar/fen_barres.h"

#include <cstdio>
#include <cstring>

#include "controls/chp_barres.h"
#include "controls/chp_clavier.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "controls/des.h"
#include "output/img_affiche.h"
#include "kv/segment.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_titres.h"
#include "vazovar/gdi.h"
#include "vazovar/mnu.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

FEN_Objet* DeListe(win::FARPTR list, std::uint16_t count, std::int16_t index) {
  if (index < 0 || index >= count) return nullptr;
  auto* rows = static_cast<win::FARPTR*>(win::PtrFromFar(list, count * sizeof(win::FARPTR)));
  return rows ? Lien<FEN_Objet>{rows[index]}.get() : nullptr;
}

// A one-pixel edge: `light` along left and top, `dark` along right and
// bottom (sunken when the light is the shadow).
void Relief(win::HDC dc, const win::RECT& r, std::uint32_t light, std::uint32_t dark) {
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, light));
  lGDI_DeplaceVers(dc, r.left, r.bottom - 1);
  win::LineTo(dc, r.left, r.top);
  win::LineTo(dc, r.right - 1, r.top);
  win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, dark));
  win::LineTo(dc, r.right - 1, r.bottom - 1);
  win::LineTo(dc, r.left, r.bottom - 1);
  win::SelectObject(dc, old);
}

void PeintBarMess(win::HWND h, win::HDC dc, FEN_Objet* bar) {
  win::RECT all;
  win::GetClientRect(h, &all);
  win::FillRect(dc, &all, hGDI_BrosseUnie(win::GetSysColor(win::COLOR_BTNFACE)));
  // The newer look has no border but a raised edge one pixel inside.
  if (bFEN_Version4()) {
    win::RECT edge = all;
    win::InflateRect(&edge, -1, -1);
    Relief(dc, edge, win::GetSysColor(win::COLOR_BTNHIGHLIGHT), win::GetSysColor(win::COLOR_BTNSHADOW));
  }
  const FEN_Contexte* w = bar->pFenetre.get();
  if (w && w->stJauge.bAffichee && pstFEN_BarreCourante(w) == bar) {
    FEN_Jauge gauge = w->stJauge;
    win::RECT edge = gauge.rc;
    win::InflateRect(&edge, 1, 1);
    Relief(dc, edge, win::GetSysColor(win::COLOR_BTNSHADOW), win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    vGDI_DessineJauge(dc, &gauge);
    return;
  }
  const auto* b = pCHP_Description<CHP_DescBarMess>(bar);
  const CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  if (!panes) return;
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Police(b->pPolice.get()));
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
  for (std::int16_t i = 0; i < b->nNbVolets; ++i) {
    win::RECT r = panes[i].rc;
    if (r.right - r.left < 3) continue;
    Relief(dc, r, win::GetSysColor(win::COLOR_BTNSHADOW), win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    win::RECT text{static_cast<std::int16_t>(r.left + 2), static_cast<std::int16_t>(r.top + 1),
                   static_cast<std::int16_t>(r.right - 2), static_cast<std::int16_t>(r.bottom - 1)};
    win::DrawText(dc, panes[i].szTexte, -1, &text, win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
  }
  win::SelectObject(dc, old);
}

void PeintBarIcone(win::HWND h, win::HDC dc) {
  win::RECT all;
  win::GetClientRect(h, &all);
  win::FillRect(dc, &all, hGDI_BrosseUnie(win::GetSysColor(win::COLOR_BTNFACE)));
  // The bar stands out of the client area below the menu: a highlight on
  // top, a black line under it.
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT)));
  lGDI_DeplaceVers(dc, all.left, all.top);
  win::LineTo(dc, all.right, all.top);
  win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_WINDOWFRAME)));
  lGDI_DeplaceVers(dc, all.left, all.bottom - 1);
  win::LineTo(dc, all.right, all.bottom - 1);
  win::SelectObject(dc, old);
}

win::HWND Fenetre(const FEN_Objet* o) {
  const FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  return w ? w->hFenetre : 0;
}

// Icon `i` of a group in its cell: the window's background, then its normal
// image, or its selected one when it is the current icon.
void PeintIcone(win::HDC dc, FEN_Objet* o, std::int16_t i) {
  auto* b = pCHP_Description<CHP_DescIcones>(o);
  if (i < 0 || i >= b->nNombre) return;
  const int e = o->stCadre.cEpaisseur;
  const int left = e + (i % b->nColonnes) * b->nLargeur, top = e + (i / b->nColonnes) * b->nHauteur;
  win::RECT cell{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                 static_cast<std::int16_t>(left + b->nLargeur), static_cast<std::int16_t>(top + b->nHauteur)};
  const FEN_Contexte* w = o->pFenetre.get();
  win::FillRect(dc, &cell, w && w->stCouleurs.hFond ? w->stCouleurs.hFond
                                                    : hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW)));
  if (!b->bImages) return;
  IMG_Image* list = &b->stImages;
  list->nCellule = static_cast<std::uint16_t>(b->nPremiere + 2 * i + (i == b->nCourante ? 1 : 0));
  list->nMode = 2;
  const IMG_Rect area{cell.left, cell.top, cell.right, cell.bottom};
  const IMG_Fond none{};
  bIMG_AfficheImage(dc, o->hObjet, list, &area, &area, &none, 0, 0);
}

void PeintIcones(win::HDC dc, FEN_Objet* o) {
  const auto* b = pCHP_Description<CHP_DescIcones>(o);
  win::RECT all{0, 0, o->nLargeur, o->nHauteur};
  DES_DescCadre frame = b->stCadre;
  vDES_DessineCadre(dc, &frame, &all);
  for (std::int16_t i = 0; i < b->nNombre; ++i) PeintIcone(dc, o, i);
}

// A click: the icon under the point becomes the current one.
win::LRESULT ChoisitIcone(FEN_Objet* o, win::LPARAM l) {
  auto* b = pCHP_Description<CHP_DescIcones>(o);
  if (!b->bImages) return -1;
  const std::int16_t old = b->nCourante;
  const std::int16_t chosen = nCHP_IconeDuPoint(o, static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l))),
                                                static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l))));
  b->nCourante = chosen;
  if (old == chosen) return 0;
  win::HDC dc = win::GetDC(o->hObjet);
  PeintIcone(dc, o, old);
  PeintIcone(dc, o, chosen);
  win::ReleaseDC(o->hObjet, dc);
  return 0;
}

}  // namespace

FEN_Objet* pstFEN_BarreMessage(const FEN_Contexte* w, std::int16_t bar) {
  return w ? DeListe(w->lpBarres, w->nNbBarres, bar) : nullptr;
}
FEN_Objet* pstFEN_BarreCourante(const FEN_Contexte* w) { return w ? pstFEN_BarreMessage(w, w->nBarreCourante) : nullptr; }
FEN_Objet* pstFEN_BarIconeCourante(const FEN_Contexte* w) {
  return w ? DeListe(w->lpBarIcones, w->nNbBarIcones, w->nBarIconeCourante) : nullptr;
}

void vFEN_PlaceBarres(FEN_Contexte* w) {
  win::RECT rc;
  win::GetClientRect(w->hFenetre, &rc);
  if (FEN_Objet* bar = pstFEN_BarreCourante(w); bar && bar->hObjet) {
    std::int16_t h = bar->nHauteur;
    bar->nX = -1;
    bar->nY = static_cast<std::int16_t>(rc.bottom - h + 1);
    bar->nLargeur = static_cast<std::int16_t>(rc.right + 2);
    win::MoveWindow(bar->hObjet, bar->nX, bar->nY, bar->nLargeur, h, 1);
    auto* b = pCHP_Description<CHP_DescBarMess>(bar);
    std::int16_t current = b->nVoletCourant;
    for (std::int16_t i = 0; i < b->nNbVolets; ++i) vCHP_PlaceVoletBarMess(bar, i);
    pCHP_Description<CHP_DescBarMess>(bar)->nVoletCourant = current;
    if (w->stJauge.bAffichee) {
      win::RECT g;
      vFEN_RectJauge(bar, &g);
      w->stJauge.rc = g;
    }
  }
  if (FEN_Objet* icons = pstFEN_BarIconeCourante(w); icons && icons->hObjet) {
    icons->nLargeur = static_cast<std::int16_t>(rc.right + 2);
    win::MoveWindow(icons->hObjet, -1, 0, icons->nLargeur, icons->nHauteur, 1);
  }
}

void vFEN_AdopteBoutonsBarIcone(FEN_Contexte* w) {
  FEN_Objet* bar = pstFEN_BarIconeCourante(w);
  FEN_Objet* head = w->pTete.get();
  if (!bar || !bar->hObjet || !head) return;
  for (FEN_Objet* o = head->pSuivant.get(); o && o != head; o = o->pSuivant.get()) {
    if ((o->nType != O_BOUTON && o->nType != O_BOUTONIMAGE) || !o->hObjet) continue;
    if (o->nY < bar->nY || o->nY + o->nHauteur > bar->nY + bar->nHauteur) continue;
    win::SetParent(o->hObjet, bar->hObjet);
    win::MoveWindow(o->hObjet, o->nX - bar->nX, o->nY - bar->nY, o->nLargeur, o->nHauteur, 0);
  }
}

void vFEN_AideMenu(FEN_Contexte* w, std::uint16_t item, std::uint16_t flags) {
  if (!item || flags == 0xFFFF || (flags & win::MF_SYSMENU)) return;
  // The frame may show its active daughter's menu.
  FEN_Contexte* daughter = pstMDI_FilleActive(w);
  for (const FEN_Contexte* owner : {static_cast<const FEN_Contexte*>(w), static_cast<const FEN_Contexte*>(daughter)}) {
    if (!owner) continue;
    std::uint16_t id = (flags & win::MF_POPUP) ? nMNU_OptionParSousMenu(owner->hFenetre, static_cast<win::HMENU>(item)) : item;
    if (const MNU_Option* o = id ? pstMNU_Option(owner->hFenetre, id, 1) : nullptr) {
      nFEN_TexteBarreMessage(w, 0, 0, o->szAide);
      return;
    }
  }
}

std::int16_t nFEN_TexteVolet(FEN_Contexte* w, std::int16_t pane, const char* text) {
  FEN_Objet* bar = pstFEN_BarreCourante(w);
  if (!bar || pane < 0) return 0;
  auto* b = pCHP_Description<CHP_DescBarMess>(bar);
  CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  if (!panes || pane >= b->nNbVolets) return 0;
  if (pane != b->nVoletCourant) vCHP_PlaceVoletBarMess(bar, pane);
  // A blank stands before the text, off the pane's edge.
  char wanted[CHP_TEXTE_VOLET] = " ";
  std::strncat(wanted, text ? text : "", CHP_TEXTE_VOLET - 2);
  if (std::strcmp(wanted, panes[pane].szTexte) != 0) std::memcpy(panes[pane].szTexte, wanted, sizeof wanted);
  vGDI_Redessine(bar->hObjet, nullptr, 1);
  return 1;
}

void vFEN_RectJauge(const FEN_Objet* bar, win::RECT* out) {
  *out = win::RECT{};
  const CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  if (!panes) return;
  win::RECT r = panes[0].rc;
  win::InflateRect(&r, -1, -1);
  *out = r;
}

void vGDI_DessineJauge(win::HDC dc, const FEN_Jauge* gauge) {
  win::RECT r = gauge->rc;
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  char text[160];
  if (gauge->bTexte) std::snprintf(text, sizeof text, "%s", gauge->szTexte);
  else std::snprintf(text, sizeof text, "%d%%", gauge->nPourcent);
  win::HDC mem = win::CreateCompatibleDC(dc);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, width, height);
  win::HGDIOBJ oldBitmap = win::SelectObject(mem, bitmap);
  win::HGDIOBJ oldFont = win::SelectObject(mem, hGDI_Police(gauge->pPolice.get()));
  win::SIZE size{};
  win::GetTextExtentPoint(mem, text, static_cast<int>(std::strlen(text)), &size);
  int x = (width - size.cx) / 2 + 1, y = (height - size.cy) / 2 - 1;
  int done = gauge->nPourcent * width / 100;
  win::RECT left{0, 0, static_cast<std::int16_t>(done), static_cast<std::int16_t>(height)};
  win::RECT right{static_cast<std::int16_t>(done), 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
  win::SetBkMode(mem, win::OPAQUE);
  auto Part = [&](const win::RECT& part, std::uint32_t back, std::uint32_t fore) {
    win::SetBkColor(mem, back);
    win::SetTextColor(mem, fore);
    win::ExtTextOut(mem, x, y, win::ETO_OPAQUE | win::ETO_CLIPPED, &part, text, static_cast<win::UINT>(std::strlen(text)),
                    nullptr);
  };
  Part(left, gauge->dwCouleur1, gauge->dwCouleur2);
  Part(right, gauge->dwCouleur2, gauge->dwCouleur1);
  win::BitBlt(dc, r.left, r.top, width, height, mem, 0, 0, win::SRCCOPY);
  win::SelectObject(mem, oldFont);
  win::SelectObject(mem, oldBitmap);
  win::DeleteObject(bitmap);
  win::DeleteDC(mem);
}

}  // namespace kv

KV_EXPORT win::LRESULT LRUN_TRAITEBARMESS(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  auto* bar = pstFEN_ObjetDeHandle(h);
  if (m != win::WM_PAINT || !bar) return fen::Defaut(h, m, wp, l);
  win::PAINTSTRUCT ps;
  win::HDC dc = win::BeginPaint(h, &ps);
  PeintBarMess(h, dc, bar);
  win::EndPaint(h, &ps);
  return 0;
}

KV_EXPORT win::LRESULT LRUN_TRAITEBARICON(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  auto* bar = pstFEN_ObjetDeHandle(h);
  switch (m) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      PeintBarIcone(h, dc);
      win::EndPaint(h, &ps);
      return 0;
    }
    case win::WM_ERASEBKGND:
      return 1;
    case win::WM_DRAWITEM:
      // The buttons over the bar are its children: what they tell their
      // parent goes on to the window.
      if (nDES_TraiteDrawItem(reinterpret_cast<const void*>(l))) return 1;
      break;
    case win::WM_COMMAND: case win::WM_MEASUREITEM:
      if (win::HWND owner = Fenetre(bar)) return fen::Envoie(owner, m, wp, l);
      break;
    default:
      if (win::crack::IsCtlColor(static_cast<win::UINT>(m)))
        if (win::HWND owner = Fenetre(bar)) return fen::Envoie(owner, m, wp, l);
      break;
  }
  return fen::Defaut(h, m, wp, l);
}

KV_EXPORT win::LRESULT LRUN_TRAITEGROUPICON(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  auto* o = pstFEN_ObjetDeHandle(h);
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!w) return fen::Defaut(h, m, wp, l);
  switch (m) {
    case win::WM_SETFOCUS:
      bCHP_TraitePriseFocus(w, o);
      break;
    case win::WM_KEYDOWN: case win::WM_KEYUP: case win::WM_CHAR:
    case win::WM_SYSKEYDOWN: case win::WM_SYSKEYUP: case win::WM_SYSCHAR:
      if (bCHP_TraiteClavier(w, o, h, m, wp)) return 0;
      break;
    case win::WM_LBUTTONDOWN:
      if (ChoisitIcone(o, l) < 0) return -1;
      break;
    case win::WM_RBUTTONDOWN:
      nCHP_PosteValidation(w, o, 1);
      break;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      PeintIcones(dc, o);
      win::EndPaint(h, &ps);
      return 0;
    }
    default:
      break;
  }
  return fen::Defaut(h, m, wp, l);
}
