// The print windows: the preview of a job that goes to the screen, and the
// wait window of printer jobs, one class ("KV-EDITION-%04X") and one window
// procedure for both.
//
// The preview shows the page being made, or one made before, from a bitmap
// of the whole sheet at the preview's scale; the producing program waits at
// the end of each page until the person asks for the next one. Its buttons:
// "<" (3) and ">" (4) turn the pages, "Imprimer" (2) prints the pages made
// so far on the printer and lets the job go on there, "Abandon" (1)
// cancels. Enter and Space turn the page, Escape cancels; a zoomed page
// scrolls with its bars, the arrows, Page Up/Down, Home and End.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/msg.h"
#include "kv/segment.h"
#include "output/imp_etat.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_statique.h"
#include "win/bitmap.h"
#include "win/controls.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/mapping.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/rgn.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/task.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

#if KV_WIN32
using ProcMsg = win::w32::UINT;
using ProcWParam = win::WPARAM32;
win::LRESULT Defaut(win::HWND h, ProcMsg m, ProcWParam w, win::LPARAM l) { return win::w32::DefWindowProc(h, m, w, l); }
#else
using ProcMsg = win::UINT;
using ProcWParam = win::WPARAM;
win::LRESULT Defaut(win::HWND h, ProcMsg m, ProcWParam w, win::LPARAM l) { return win::DefWindowProc(h, m, w, l); }
#endif

constexpr int kBarre = 45;  // the button bar under the page

win::RECT Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return {static_cast<std::int16_t>(l), static_cast<std::int16_t>(t), static_cast<std::int16_t>(r),
          static_cast<std::int16_t>(b)};
}

// Borders, caption and scroll bars of a preview window of that style.
void Extras(win::DWORD style, std::int32_t* x, std::int32_t* y) {
  win::RECT rc{0, 0, 0, 0};
  win::AdjustWindowRect(&rc, style, win::FALSE);
  *x = rc.right - rc.left + ((style & win::WS_VSCROLL) ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0);
  *y = rc.bottom - rc.top + ((style & win::WS_HSCROLL) ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0) + kBarre;
}

win::HWND Bouton(win::HWND parent, const char* caption, int id, std::int32_t x, std::int32_t y, std::int32_t w,
                 bool isDefault) {
  return win::CreateWindow("BUTTON", caption,
                           win::WS_CHILD | win::WS_VISIBLE | (isDefault ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON), x,
                           y, w, 28, parent, static_cast<win::HMENU>(id), I().hInstance, nullptr);
}

// The bitmap's pixel shown at the window's left or top for a scroll position.
std::int32_t Decalage(std::int16_t pos, std::int16_t max, std::int32_t unit, std::int32_t bitmap, std::int32_t visible) {
  if (pos >= max) return std::max(0, bitmap - visible);
  return std::clamp((pos - 1) * unit, 0, std::max(0, bitmap - visible));
}

void AppliqueDefilement(int bar, std::int16_t pos) {
  IMP_Impression& s = I();
  const bool horz = bar == win::SB_HORZ;
  std::int16_t& cur = horz ? s.nPosX : s.nPosY;
  const std::int16_t max = horz ? s.nMaxX : s.nMaxY;
  pos = std::clamp<std::int16_t>(pos, 1, std::max<std::int16_t>(max, 1));
  if (pos == cur) return;
  cur = pos;
  if (horz) s.lDefilX = Decalage(pos, max, s.lUniteX, s.lLargeurBitmap, s.lVisibleX);
  else s.lDefilY = Decalage(pos, max, s.lUniteY, s.lHauteurBitmap, s.lVisibleY);
  win::SetScrollPos(s.hApercu, bar, pos, win::TRUE);
  const win::RECT page = Rect(0, 0, s.lVisibleX, s.lVisibleY);
  win::InvalidateRect(s.hApercu, &page, win::FALSE);
}

bool Defile(int bar, win::WORD code, std::int16_t thumb) {
  IMP_Impression& s = I();
  const bool horz = bar == win::SB_HORZ;
  std::int16_t& action = horz ? s.nActionX : s.nActionY;
  std::int16_t& track = horz ? s.nPouceX : s.nPouceY;
  const std::int16_t before = horz ? s.nPosX : s.nPosY;
  constexpr std::int16_t kPouce = 0x7FFF;
  switch (code) {
    case win::SB_LINEUP: action = -1; break;
    case win::SB_LINEDOWN: action = 1; break;
    case win::SB_PAGEUP: action = -2; break;
    case win::SB_PAGEDOWN: action = 2; break;
    case win::SB_THUMBTRACK: action = kPouce, track = thumb; break;
    case win::SB_THUMBPOSITION:
      if (thumb != 0) AppliqueDefilement(bar, thumb);
      action = 0;
      break;
    case win::SB_ENDSCROLL:
      if (action == kPouce) {
        if (track != 0) AppliqueDefilement(bar, track);
      } else if (action) {
        AppliqueDefilement(bar, static_cast<std::int16_t>(before + action));
      }
      action = 0;
      break;
    default: break;
  }
  return (horz ? s.nPosX : s.nPosY) != before;
}

void Commande(win::HWND hwnd, win::WORD id);

// Keys of a scrolling preview; the others (and every key of the standard
// mode) are the commands of their number.
void Touche(win::HWND hwnd, win::WORD vk) {
  IMP_Impression& s = I();
  bool changed = false;
  if (hwnd == s.hApercu && s.nModeApercu != 1) {
    const std::int16_t x = s.nPosX, y = s.nPosY;
    switch (vk) {
      case win::VK_PRIOR: AppliqueDefilement(win::SB_VERT, 1); break;
      case win::VK_NEXT: AppliqueDefilement(win::SB_VERT, s.nMaxY); break;
      case win::VK_HOME: AppliqueDefilement(win::SB_HORZ, 1); break;
      case win::VK_END: AppliqueDefilement(win::SB_HORZ, s.nMaxX); break;
      case win::VK_LEFT: case win::VK_RIGHT: {
        Defile(win::SB_HORZ, vk == win::VK_LEFT ? win::SB_LINEUP : win::SB_LINEDOWN, 0);
        Defile(win::SB_HORZ, win::SB_ENDSCROLL, 0);
        break;
      }
      case win::VK_UP: case win::VK_DOWN: {
        Defile(win::SB_VERT, vk == win::VK_UP ? win::SB_LINEUP : win::SB_LINEDOWN, 0);
        Defile(win::SB_VERT, win::SB_ENDSCROLL, 0);
        break;
      }
      default: break;
    }
    changed = x != s.nPosX || y != s.nPosY;
  }
  if (!changed) Commande(hwnd, vk);
}

// Prints the pages made so far on the printer, the preview's pixels mapped
// onto the printer's dots; the job goes on on the printer.
void ImprimeApercu() {
  IMP_Impression& s = I();
  if (!bIMP_ApercuSeul() || !s.hdcImprimante) return;
  const win::HDC dc = s.hdcImprimante;
  s.hdcSortie = dc;
  s.bImprimante = 1;
  s.bApercu = 0;
  const char* name = s.pszDocument ? s.pszDocument : "";
  if (nIMP_Escape(dc, IMP_STARTDOC, static_cast<std::int16_t>(std::strlen(name) + 1), name, nullptr, 0) >= 0) {
    const IMP_InfosPeripherique& p = s.infosImprimante;
    for (std::int16_t n = 1; n <= s.pages.nPages && !s.bAbandon; ++n) {
      win::SetMapMode(dc, win::MM_ANISOTROPIC);
      win::SetWindowOrg(dc, nIMP_Arrondi(p.dwDecalageX * s.dEchelleX), nIMP_Arrondi(p.dwDecalageY * s.dEchelleY));
      win::SetWindowExt(dc, s.lLargeurBitmap, s.lHauteurBitmap);
      win::SetViewportExt(dc, static_cast<int>(p.dwLargeurPhysique ? p.dwLargeurPhysique : p.dwHorzRes),
                          static_cast<int>(p.dwHauteurPhysique ? p.dwHauteurPhysique : p.dwVertRes));
      bIMP_JouePage(&s.pages, n, dc, true);
      win::SetMapMode(dc, win::MM_TEXT);
      win::SetWindowOrg(dc, 0, 0);
      s.bPageVide = s.pages.pPages[n - 1].nElements ? 0 : 1;
      nIMP_Escape(dc, IMP_NEWFRAME, 0, nullptr, nullptr, 0);
    }
  }
  vIMP_PolicesPourImprimante();
  s.bApercu = 1;
  s.bAttente = 0;
}

void Commande(win::HWND hwnd, win::WORD id) {
  IMP_Impression& s = I();
  switch (id) {
    case 1:
    case win::VK_ESCAPE:
      s.bAbandon = 1;
      s.bAttente = 0;
      break;
    case 3: vIMP_AllerPage(&s.pages, static_cast<std::int16_t>(s.pages.nAffichee - 1)); break;
    case 4:
    case win::VK_RETURN:
    case win::VK_SPACE:
      if (s.pages.nAffichee == s.pages.nPages) s.bAttente = 0;
      vIMP_AllerPage(&s.pages, static_cast<std::int16_t>(s.pages.nAffichee + 1));
      break;
    case 2: ImprimeApercu(); break;
    default: return;
  }
  // A button clicked keeps no focus: the keys stay the preview's.
  if (s.hApercu && hwnd == s.hApercu && win::IsWindow(s.hApercu)) win::SetFocus(s.hApercu);
}

// `rect` held to `bounds`; false when nothing of it is inside.
bool bIMP_IntersecteRect(win::RECT* out, const win::RECT& bounds, const win::RECT& rect) {
  *out = {std::max(bounds.left, rect.left), std::max(bounds.top, rect.top), std::min(bounds.right, rect.right),
          std::min(bounds.bottom, rect.bottom)};
  return out->left < out->right && out->top < out->bottom;
}

void DessinePage(win::HDC hdc, const win::RECT& paint) {
  IMP_Impression& s = I();
  const win::RECT page = Rect(0, 0, s.lVisibleX, s.lVisibleY);
  win::RECT r;
  if (!bIMP_IntersecteRect(&r, page, paint)) return;
  win::SelectClipRgn(hdc, s.hrgnPage);
  win::BitBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, s.hdcMemoire, r.left + s.lDefilX,
              r.top + s.lDefilY, win::SRCCOPY);
  win::SelectClipRgn(hdc, 0);
}

win::LRESULT Procedure(win::HWND hwnd, ProcMsg msg, ProcWParam w, win::LPARAM l) {
  win::SegmentGuard guard(KvSegment());
  if (!pstFEN_RecordDeHandle(hwnd)) return Defaut(hwnd, msg, w, l);
  IMP_Impression& s = I();
  const bool apercu = hwnd == s.hApercu;
  if (s.bCreation || (apercu && !s.bFenetrePrete) || (!apercu && hwnd != s.hAttente)) return Defaut(hwnd, msg, w, l);
  switch (msg) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      const win::HDC hdc = win::BeginPaint(hwnd, &ps);
      if (apercu) DessinePage(hdc, ps.rcPaint);
      else vIMP_DessineAttente(hdc);
      win::EndPaint(hwnd, &ps);
      return 0;
    }
    case win::WM_CLOSE: return 0;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL: {
      if (!apercu) break;
      const win::crack::Scroll sc = win::crack::GetScroll(w, l);
      Defile(msg == win::WM_HSCROLL ? win::SB_HORZ : win::SB_VERT, sc.code, sc.pos);
      return 0;
    }
    case win::WM_KEYDOWN: Touche(hwnd, static_cast<win::WORD>(w)); return 0;
    case win::WM_COMMAND: {
      const win::crack::Command c = win::crack::GetCommand(w, l);
      switch (c.id) {
        case 1: case 2: case 3: case 4: case 13: case 27: case 32: Commande(hwnd, c.id); return 0;
        default: break;
      }
      break;
    }
    default: break;
  }
  return Defaut(hwnd, msg, w, l);
}

}  // namespace

std::int16_t bIMP_ClasseImpression() {
  IMP_Impression& s = I();
  if (s.atomClasse) return 1;
#if KV_WIN32
  win::w32::WNDCLASS wc{};
  wc.lpfnWndProc = lVisuEcranRuntime;
#else
  win::WNDCLASS wc{};
  wc.lpfnWndProc = LVISUECRANRUNTIME;
#endif
  wc.hInstance = s.hInstance;
  wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
  wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
  wc.lpszClassName = s.szClasse;
#if KV_WIN32
  s.atomClasse = win::w32::RegisterClass(&wc);
#else
  s.atomClasse = win::RegisterClass(&wc);
#endif
  return s.atomClasse ? 1 : 0;
}

void vIMP_SupprimeClasse() {
  IMP_Impression& s = I();
  if (s.atomClasse) win::UnregisterClass(s.szClasse, s.hInstance);
  s.atomClasse = 0;
}

void vIMP_DetruitFenetre(win::HWND* hwnd) {
  if (!*hwnd) return;
  const win::HWND h = *hwnd;
  *hwnd = 0;
  bFEN_RetireHandle(h);
  win::DestroyWindow(h);
}

void vIMP_DetruitApercu() {
  IMP_Impression& s = I();
  for (win::HRGN* r : {&s.hrgnClient, &s.hrgnPage}) {
    if (*r) win::DeleteObject(*r);
    *r = 0;
  }
  s.bFenetrePrete = 0;
  vIMP_DetruitFenetre(&s.hApercu);
  s.hPrecedent = s.hSuivant = 0;
  s.bApercu = 0;
}

std::int16_t bIMP_FenetreApercu(const char* title) {
  IMP_Impression& s = I();
  const std::int16_t mode = s.nModeApercu;
  win::DWORD style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | (mode != 1 ? win::WS_HSCROLL | win::WS_VSCROLL : 0);
  s.bDCPropre = 0;
  const std::int32_t sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
  const win::HDC screen = win::GetDC(0);
  vIMP_InfosPeripherique(screen, &s.infosEcran, false);
  win::ReleaseDC(0, screen);
  const IMP_InfosPeripherique& p = s.infosImprimante;
  const double pw = p.dwLargeurPhysique ? p.dwLargeurPhysique : p.dwHorzRes;
  const double ph = p.dwHauteurPhysique ? p.dwHauteurPhysique : p.dwVertRes;
  const double aspect = (ph / p.dwLogPixelsY) / (pw / p.dwLogPixelsX);
  Extras(style, &s.lExtraX, &s.lExtraY);
  const double availX = 0.95 * sw - s.lExtraX, availY = 0.95 * sh - s.lExtraY;
  double sx = 1, sy = 1;
  if (mode == 1) {
    double w, h;
    if (aspect < 1) w = 0.7125 * sw - s.lExtraX, h = w * aspect;
    else h = 0.95 * sh - s.lExtraY, w = h / aspect;
    sx = w / pw;
    sy = h / ph;
  } else if (mode == 2 || mode == 4) {
    sx = s.nZoom / 100.0 * s.infosEcran.dwLogPixelsX / p.dwLogPixelsX;
    sy = s.nZoom / 100.0 * s.infosEcran.dwLogPixelsY / p.dwLogPixelsY;
    if (mode == 4) {
      const double ratio = aspect >= 1 ? pw * sx / availX : ph * sy / availY;
      sx /= ratio;
      sy /= ratio;
    }
  }
  s.dEchelleX = sx;
  s.dEchelleY = sy;
  s.lLargeurBitmap = std::max(1L, std::lround(pw * sx));
  s.lHauteurBitmap = std::max(1L, std::lround(ph * sy));
  // Scrolling: a bar only on an axis the page does not fit.
  if (mode != 1) {
    if (s.lLargeurBitmap <= availX) style &= ~win::WS_HSCROLL;
    if (s.lHauteurBitmap <= availY) style &= ~win::WS_VSCROLL;
    Extras(style, &s.lExtraX, &s.lExtraY);
  }
  const std::int32_t fitX = static_cast<std::int32_t>(0.95 * sw) - s.lExtraX, fitY = static_cast<std::int32_t>(0.95 * sh) - s.lExtraY;
  s.lVisibleX = mode == 1 ? s.lLargeurBitmap : std::min(s.lLargeurBitmap, fitX);
  s.lVisibleY = mode == 1 ? s.lHauteurBitmap : std::min(s.lHauteurBitmap, fitY);
  s.lUniteX = std::max(1, s.lLargeurBitmap > s.lVisibleX ? s.lVisibleX / 2 : s.lVisibleX);
  s.lUniteY = std::max(1, s.lHauteurBitmap > s.lVisibleY ? s.lVisibleY / 2 : s.lVisibleY);
  s.nMaxX = static_cast<std::int16_t>(std::max(1, s.lLargeurBitmap / s.lUniteX));
  s.nMaxY = static_cast<std::int16_t>(std::max(1, s.lHauteurBitmap / s.lUniteY));
  s.nPosX = s.nPosY = 1;
  s.lDefilX = s.lDefilY = 0;
  s.nActionX = s.nActionY = 0;
  const std::int32_t ww = s.lVisibleX + s.lExtraX, wh = s.lVisibleY + s.lExtraY;
  s.bCreation = 1;
  s.hApercu = win::CreateWindow(s.szClasse, title, style, (sw - ww) / 2, (sh - wh) / 2 - 10, ww, wh,
                                hIMP_FenetreProprietaire(), 0, s.hInstance, nullptr);
  s.bCreation = 0;
  if (!s.hApercu) return 0;
  bFEN_AjouteHandle(s.hApercu, KvSegment().CurrentSelector(), pstFEN_SansRecord());
  const win::HDC wdc = win::GetDC(s.hApercu);
  s.hdcMemoire = win::CreateCompatibleDC(wdc);
  s.hbmPage = win::CreateCompatibleBitmap(wdc, s.lLargeurBitmap, s.lHauteurBitmap);
  win::ReleaseDC(s.hApercu, wdc);
  if (!s.hdcMemoire || !s.hbmPage) {
    vIMP_DetruitApercu();
    return 0;
  }
  s.hbmAvant = win::SelectObject(s.hdcMemoire, s.hbmPage);
  win::SetMapMode(s.hdcMemoire, win::MM_TEXT);
  win::SetStretchBltMode(s.hdcMemoire, win::COLORONCOLOR);
  win::PatBlt(s.hdcMemoire, 0, 0, s.lLargeurBitmap, s.lHauteurBitmap, win::WHITENESS);
  s.hdcSortie = s.hdcMemoire;
  if (style & win::WS_HSCROLL) win::SetScrollRange(s.hApercu, win::SB_HORZ, 1, s.nMaxX, win::FALSE), win::SetScrollPos(s.hApercu, win::SB_HORZ, 1, win::FALSE);
  if (style & win::WS_VSCROLL) win::SetScrollRange(s.hApercu, win::SB_VERT, 1, s.nMaxY, win::FALSE), win::SetScrollPos(s.hApercu, win::SB_VERT, 1, win::FALSE);
  // The buttons under the page.
  const std::int32_t inner = ww - s.lExtraX;
  double u = 128, g = (inner - 640) / 6.0;
  if (g < 0) g = 5, u = (inner - 30) / 5.0;
  const std::int32_t by = s.lVisibleY + 9;
  const auto at = [](double v) { return static_cast<std::int32_t>(v); };
  s.hPrecedent = Bouton(s.hApercu, "<", 3, at(g), by, at(0.4 * u), false);
  s.hSuivant = Bouton(s.hApercu, ">", 4, at(0.4 * u + 2 * g), by, at(0.4 * u), true);
  Bouton(s.hApercu, "Imprimer", 2, at(0.8 * u + 3 * g), by, at(1.4 * u), false);
  Bouton(s.hApercu, pszMSG_Texte(2693), 1, at(3.6 * u + 5 * g), by, at(1.4 * u), false);
  win::RECT client;
  win::GetClientRect(s.hApercu, &client);
  s.hrgnClient = win::CreateRectRgnIndirect(&client);
  s.hrgnPage = win::CreateRectRgn(0, 0, s.lVisibleX, s.lVisibleY);
  s.bFenetrePrete = 1;
  s.bHorsVue = 0;
  win::EnableWindow(s.hPrecedent, win::FALSE);
  win::ShowWindow(s.hApercu, win::SW_SHOWNORMAL);
  win::UpdateWindow(s.hApercu);
  win::SetFocus(s.hApercu);
  return 1;
}

void vIMP_EtatBoutons(IMP_ListePages* list) {
  IMP_Impression& s = I();
  if (!s.hApercu) return;
  win::EnableWindow(s.hSuivant, bIMP_DernierePageAffichee(list) ? win::FALSE : win::TRUE);
  win::EnableWindow(s.hPrecedent, list->nAffichee > 1 ? win::TRUE : win::FALSE);
}

void vIMP_AllerPage(IMP_ListePages* list, std::int16_t n) {
  IMP_Impression& s = I();
  if (n < 1 || n > list->nPages || n == list->nAffichee || list->bRejoue) return;
  win::PatBlt(s.hdcMemoire, 0, 0, s.lLargeurBitmap, s.lHauteurBitmap, win::WHITENESS);
  bIMP_JouePage(list, n, s.hdcMemoire, false);
  // Turned while a page is being made: that page shows once it is done.
  if (!s.bEnAttente) s.bHorsVue = 1;
  s.bApercuSale = 1;
  vIMP_RedessineApercu(true);
  vIMP_EtatBoutons(list);
}

void vIMP_RedessineApercu(bool now) {
  IMP_Impression& s = I();
  if (!s.hApercu || !s.bApercuSale) return;
  // While a page is being made, it shows a few times a second: painting
  // the page costs more than most of what is drawn on it.
  const win::DWORD tick = win::GetTickCount();
  if (!now && tick - s.dwDessine < 250) return;
  s.dwDessine = tick;
  s.bApercuSale = 0;
  const win::RECT page = Rect(0, 0, s.lVisibleX, s.lVisibleY);
  win::InvalidateRect(s.hApercu, &page, win::FALSE);
}

// Each font made again from its size for the printer, now the output.
void vIMP_PolicesPourImprimante() {
  IMP_Impression& s = I();
  for (IMP_Police* f = s.polices; f; f = f->pSuivant) {
    win::LOGFONT lf = f->lf;
    vIMP_TaillePolice(&lf, f->dTaille, f->lAttributs, f->bPoints);
    const win::HFONT font = win::CreateFontIndirect(&lf);
    if (!font) continue;
    if (s.hPoliceCourante == f->hPolice) s.hPoliceCourante = font;
    for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant)
      if (p->hPolice == f->hPolice) p->hPolice = font;
    win::DeleteObject(f->hPolice);
    f->hPolice = font;
    f->lf = lf;
    f->bLargeurs = 0;
  }
  vIMP_OublieSelections();
  s.lHauteurMax = s.lDescenteMax = 0;
  for (IMP_Morceau* p = s.morceaux; p; p = p->pSuivant) {
    hIMP_SelectFonte(p->hPolice);
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(s.hdcSortie, &tm);
    p->lHauteur = tm.tmHeight;
    p->lDescente = tm.tmDescent;
    s.lHauteurMax = std::max(s.lHauteurMax, p->lHauteur);
    s.lDescenteMax = std::max(s.lDescenteMax, p->lDescente);
  }
  if (s.hPoliceCourante) hIMP_SelectFonte(s.hPoliceCourante);
}

}  // namespace kv

#if KV_WIN32
win::LRESULT lVisuEcranRuntime(win::HWND hwnd, std::uint32_t msg, win::WPARAM32 w, win::LPARAM l) {
  return kv::Procedure(hwnd, msg, w, l);
}
#else
win::LRESULT LVISUECRANRUNTIME(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
  return kv::Procedure(hwnd, msg, w, l);
}
#endif
