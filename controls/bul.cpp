// Tooltips: the client's record, its popup window, the two timers and the
// search for the control under the pointer.
#include "controls/bul.h"

#include <cstdio>
#include <cstring>

#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/lst_couleur.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "kv/export.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "vazovar/fen_forme.h"
#include "vazovar/fen_info.h"
#include "vazovar/fen_proc.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/resource.h"
#include "win/sysmetrics.h"
#include "win/text.h"
#include "win/timer.h"
#include "win/window.h"
#if KV_WIN32
#include "win32/bulle32.h"
#endif

#if KV_WIN32
KV_EXPORT win::LRESULT lBUL_TraiteBulle(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam);
KV_EXPORT void wBUL_FuncSurvol(win::HWND hwnd, std::uint32_t, std::uintptr_t, win::DWORD);
KV_EXPORT void wBUL_FuncHorsZone(win::HWND hwnd, std::uint32_t, std::uintptr_t, win::DWORD);
#define TRAITEBULLE lBUL_TraiteBulle
#define WFUNCSURVOL wBUL_FuncSurvol
#define WFUNCHORSZONE wBUL_FuncHorsZone
#else
KV_EXPORT win::LRESULT TRAITEBULLE(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam, win::LPARAM lParam);
KV_EXPORT void WFUNCSURVOL(win::HWND hwnd, win::UINT, win::UINT, win::DWORD);
KV_EXPORT void WFUNCHORSZONE(win::HWND hwnd, win::UINT, win::UINT, win::DWORD);
#endif

namespace kv {
namespace {

constexpr win::UINT TIMER_MONTRE = 200, TIMER_SUIVI = 201;
constexpr std::uint32_t FOND_DEFAUT = 0x00E8FFFF;  // RGB(255, 255, 232)
constexpr std::uint32_t OMBRE = 0x00808080;
constexpr win::BYTE CLIP_STROKE_PRECIS = 2;
constexpr std::uint16_t FW_LEGER = 300;

struct BulleGlobals {
  BUL_Bulle r;
  win::HFONT hPolice;
};
win::PerClient<BulleGlobals> g(KvSegment());

// The control under a screen point of a window, its pane and its rectangle.
struct Cible {
  FEN_Objet* o = nullptr;
  std::int16_t page = -1;
  win::HWND sous = 0;
  win::RECT rc{};
};

// The text of a control, or of one of a tab control's panes.
char* Texte(FEN_Objet* o, std::int16_t page) {
  if (o->nType == O_ONGLET95 && page >= 0)
    if (ONG_Page* p = pstONG_Pages(o); p && page < pstONG_Description(o)->nPages) return p[page].szBulle;
  return o->stEntete.szBulle;
}

// The pane a tab control's tooltip calls address (-1 the control's own).
std::int16_t PageChoisie(const FEN_Objet* o) {
  if (o->nType != O_ONGLET95) return -1;
  const ONG_Desc* d = pstONG_Description(o);
  return d ? d->nBulle : -1;
}

bool Cherche(win::HWND window, win::POINT screen, Cible* out) {
  *out = {};
  if (!window || !win::IsWindow(window)) return false;
  win::POINT pt = screen;
  win::ScreenToClient(window, &pt);
  win::HWND child = win::ChildWindowFromPoint(window, pt);
  if (!child || child == window || !win::IsWindowVisible(child)) return false;
  FEN_Objet* found = pstFEN_ObjetDeHandleGlobal(child, nullptr);
  FEN_Objet* o = pstFEN_ObjetSousPoint(found, screen);
  if (!o || (o->wFlags2 & OBJ2_DETRUIT)) return false;
  // A combo column's open drop-down is a window of its own.
  if (bTAB_EstColonneCombo(o)) return false;
  win::RECT rc;
  win::GetWindowRect(o != found && o->hObjet ? o->hObjet : child, &rc);
  std::int16_t page = -1;
  switch (o->nType) {
    case O_COMBO:
      // Over an open list the list itself is what the user looks at.
      if (fen::Envoie(o->hControle, win::CB_GETDROPPEDSTATE, 0, 0)) return false;
      break;
    case O_TABLEAU:
      if (!bTAB_ColonneBulle(o, screen, &o, &rc)) return false;
      break;
    case O_ONGLET95: {
      win::POINT in = screen;
      win::ScreenToClient(child, &in);
      page = nONG_PageSousPoint(o, static_cast<std::int16_t>(in.x), static_cast<std::int16_t>(in.y));
      if (page < 0 || !nONG_RectPage(o, page, &rc)) return false;
      win::POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
      win::ClientToScreen(window, &a);
      win::ClientToScreen(window, &b);
      rc = {a.x, a.y, b.x, b.y};
      break;
    }
    default: break;
  }
  if (!Texte(o, page)[0]) return false;
  *out = {o, page, window, rc};
  return true;
}

bool Visible(const BUL_Bulle& r) { return r.hBulle && win::IsWindowVisible(r.hBulle); }

bool Meme(const BUL_Bulle& r, const Cible& c) {
  return r.pObjet.get() == c.o && r.hSous == c.sous && r.nPage == c.page;
}

void Prend(BUL_Bulle& r, const Cible& c) {
  r.pObjet = c.o;
  r.nPage = c.page;
  r.hSous = c.sous;
  r.nGauche = static_cast<std::int16_t>(c.rc.left);
  r.nHaut = static_cast<std::int16_t>(c.rc.top);
  r.nDroite = static_cast<std::int16_t>(c.rc.right);
  r.nBas = static_cast<std::int16_t>(c.rc.bottom);
  const FEN_Contexte* w = c.o->pFenetre.get();
  r.hProprio = w && w->hFenetre ? w->hFenetre : c.sous;
}

win::POINT Curseur() {
  win::POINT p;
  win::GetCursorPos(&p);
  return p;
}

void Note(BUL_Bulle& r, win::POINT p) {
  r.nCurseurX = static_cast<std::int16_t>(p.x);
  r.nCurseurY = static_cast<std::int16_t>(p.y);
}

void Lance(win::HWND h, win::UINT id, std::uint16_t delay) {
#if KV_WIN32
  win::w32::SetTimer(h, id, delay, id == TIMER_MONTRE ? WFUNCSURVOL : WFUNCHORSZONE);
#else
  win::SetTimer(h, id, delay, id == TIMER_MONTRE ? WFUNCSURVOL : WFUNCHORSZONE);
#endif
}

void LanceMontre(BUL_Bulle& r) {
  Lance(r.hBulle, TIMER_MONTRE, r.wDelaiMontre);
  r.wTimerMontre = TIMER_MONTRE;
}
void LanceSuivi(BUL_Bulle& r) {
  Lance(r.hBulle, TIMER_SUIVI, r.wDelaiSuivi);
  r.wTimerSuivi = TIMER_SUIVI;
}
void ArreteMontre(BUL_Bulle& r) {
  if (r.wTimerMontre) win::KillTimer(r.hBulle, r.wTimerMontre);
  r.wTimerMontre = 0;
}
void ArreteSuivi(BUL_Bulle& r) {
  if (r.wTimerSuivi) win::KillTimer(r.hBulle, r.wTimerSuivi);
  r.wTimerSuivi = 0;
}

// The owner window's say: show (1) or hide (0).
bool Demande(const BUL_Bulle& r, fen::WPARAM show) {
  const FEN_Objet* o = r.pObjet.get();
  if (!r.hProprio || !o) return true;
  return fen::Envoie(r.hProprio, FEN_MSG_BULLE, show, static_cast<win::LPARAM>(win::FarFromPtr(pszCHP_Nom(o)))) != 0;
}

// The tooltip's screen rectangle for the pending control.
win::RECT Boite(const BUL_Bulle& r, const char* text) {
  win::HDC dc = win::GetDC(r.hBulle);
  win::HGDIOBJ old = win::SelectObject(dc, g->hPolice);
  win::DWORD size = win::GetTextExtent(dc, text, static_cast<int>(std::strlen(text)));
  win::SelectObject(dc, old);
  win::ReleaseDC(r.hBulle, dc);
  const int w = win::LOWORD(size), h = win::HIWORD(size);
  const int cx = win::GetSystemMetrics(win::SM_CXSCREEN), cy = win::GetSystemMetrics(win::SM_CYSCREEN);
  win::RECT b;
  b.left = r.nGauche + 10;
  b.right = b.left + w + 26;
  b.top = r.nCurseurY + 18 > r.nBas + 8 ? r.nCurseurY + 18 : r.nBas + 8;
  b.bottom = b.top + h + (r.bEncadree ? 8 : 6);
  if (r.bEncadree) b.right += 2;
  if (b.right > cx) {
    b.left -= b.right - cx;
    b.right = cx;
  }
  if (b.left < 0) {
    b.right -= b.left;
    b.left = 0;
  }
  if (b.bottom > cy) {
    b.bottom = r.nHaut - 8;
    b.top = r.nHaut - h - 14 - (r.bEncadree ? 2 : 0);
  }
  if (b.top < 0) {
    b.bottom -= b.top;
    b.top = 0;
  }
  return b;
}

void Place(const BUL_Bulle& r) {
  const FEN_Objet* o = r.pObjet.get();
  win::RECT b = Boite(r, Texte(const_cast<FEN_Objet*>(o), r.nPage));
  win::SetWindowPos(r.hBulle, win::HWND_TOPMOST, b.left, b.top, b.right - b.left, b.bottom - b.top,
                    win::SWP_NOACTIVATE);
  win::InvalidateRect(r.hBulle, nullptr, 0);
}

void Montre(BUL_Bulle& r) {
  if (Visible(r) || !r.pObjet.get() || !r.hBulle) return;
  if (!Demande(r, 1)) return;
  Place(r);
  win::ShowWindow(r.hBulle, win::SW_SHOWNOACTIVATE);
}

void Cache(BUL_Bulle& r) {
  if (!Visible(r) || !Demande(r, 0)) return;
  win::ShowWindow(r.hBulle, win::SW_HIDE);
}

// "R G B" of WIN.INI's [COLOR] section.
std::uint32_t CouleurProfil(const char* key, const char* def) {
  char text[32];
  win::GetProfileString("COLOR", key, def, text, sizeof text);
  int red = 0, green = 0, blue = 0;
  if (std::sscanf(text, "%d %d %d", &red, &green, &blue) != 3) std::sscanf(def, "%d %d %d", &red, &green, &blue);
  return static_cast<std::uint32_t>(red & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
         static_cast<std::uint32_t>(blue & 0xFF) << 16;
}

win::LOGFONT PoliceDefaut() {
  win::LOGFONT lf{};
  lf.lfHeight = 8;
  lf.lfWidth = 6;
  lf.lfWeight = FW_LEGER;
  lf.lfCharSet = win::ANSI_CHARSET;
  lf.lfOutPrecision = win::OUT_STRING_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = win::DRAFT_QUALITY;
  lf.lfPitchAndFamily = win::VARIABLE_PITCH | win::FF_SWISS;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

win::RECT Rect(int left, int top, int right, int bottom) {
  return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
          static_cast<std::int16_t>(bottom)};
}

void Peint(win::HWND h) {
  BUL_Bulle& r = g->r;
  win::PAINTSTRUCT ps;
  win::HDC dc = win::BeginPaint(h, &ps);
  win::RECT c;
  win::GetClientRect(h, &c);
  const int edge = r.bEncadree ? 2 : 0;
  win::HBRUSH fond = win::CreateSolidBrush(r.dwFond);
  win::HGDIOBJ oldBrush = win::SelectObject(dc, fond);
  win::Rectangle(dc, 0, 0, c.right - edge, c.bottom - edge);
  win::SelectObject(dc, oldBrush);
  win::DeleteObject(fond);
  if (edge) {
    win::HBRUSH ombre = win::CreateSolidBrush(OMBRE);
    win::RECT right = Rect(c.right - edge, edge, c.right, c.bottom), bottom = Rect(edge, c.bottom - edge, c.right, c.bottom);
    win::FillRect(dc, &right, ombre);
    win::FillRect(dc, &bottom, ombre);
    win::DeleteObject(ombre);
  }
  if (FEN_Objet* o = r.pObjet.get()) {
    win::HGDIOBJ oldFont = win::SelectObject(dc, g->hPolice);
    win::SetTextColor(dc, r.dwTexte);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::RECT t = Rect(0, 0, c.right - edge, c.bottom - edge);
    win::DrawText(dc, Texte(o, r.nPage), -1, &t, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
    win::SelectObject(dc, oldFont);
  }
  win::EndPaint(h, &ps);
}

// The client whose tooltip window it is.
void Selectionne(win::HWND h) { KvSegment().Select(static_cast<win::SEL>(win::GetWindowWord(h, 0))); }

// The window a control's mouse message is searched in.
win::HWND FenetreDe(const FEN_Objet* o) {
  win::HWND h = o->hObjet ? o->hObjet : o->hControle;
  return h ? win::GetParent(h) : 0;
}

void vBUL_Survol(win::HWND h) {
  win::SegmentGuard guard(KvSegment());
  Selectionne(h);
  BUL_Bulle& r = g->r;
  ArreteMontre(r);
  Cible c;
  if (!Cherche(r.hSous, Curseur(), &c) || !Meme(r, c)) return;
  Montre(r);
  LanceSuivi(r);
}

void vBUL_HorsZone(win::HWND h) {
  win::SegmentGuard guard(KvSegment());
  Selectionne(h);
  BUL_Bulle& r = g->r;
  const win::POINT p = Curseur();
  Cible c;
  if (Cherche(r.hSous, p, &c)) {
    if (Meme(r, c)) return;
    // Another control: a press over the last one no longer holds it back.
    r.bSupprimee = 0;
    Cache(r);
    Prend(r, c);
    Montre(r);
    return;
  }
  r.bSupprimee = 0;
  Cache(r);
  r.pObjet = nullptr;
  if (win::WindowFromPoint(p) != r.hSous) ArreteSuivi(r);
}

win::LRESULT lBUL_Procedure(win::HWND h, fen::UINT m, fen::WPARAM wp, win::LPARAM l) {
  switch (m) {
    case win::WM_CREATE:
      win::SetWindowWord(h, 0, KvSegment().CurrentSelector());
      return 0;
    case win::WM_PAINT: {
      win::SegmentGuard guard(KvSegment());
      Selectionne(h);
      Peint(h);
      return 0;
    }
    case win::WM_ERASEBKGND:
      return 1;
    default:
      return fen::Defaut(h, m, wp, l);
  }
}

}  // namespace

std::int16_t nBUL_InitBulle(win::HINSTANCE instance, std::uint16_t showDelay, std::uint16_t trackDelay) {
  BulleGlobals& c = *g;
  c = {};
  BUL_Bulle& r = c.r;
  r.wDelaiMontre = showDelay;
  r.wDelaiSuivi = trackDelay;
  r.dwFond = FOND_DEFAUT;
  r.bActive = 1;
  r.nPage = -1;
  r.hInstance = instance;
  r.wSegment = KvSegment().CurrentSelector();
  std::snprintf(r.szClasse, sizeof r.szClasse, "BULLE%04X", static_cast<unsigned>(instance & 0xFFFF));
  fen::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW | win::CS_SAVEBITS;
  wc.lpfnWndProc = TRAITEBULLE;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
  wc.lpszClassName = r.szClasse;
  if (!fen::EnregistreClasse(&wc)) return 0;
  r.hBulle = win::CreateWindow(r.szClasse, "", win::WS_POPUP | win::WS_DISABLED, -10, -10, 10, 10, 0, 0, instance, &r);
  if (!r.hBulle) {
    vBUL_FinBulle();
    return 0;
  }
  r.nCurseurX = r.nCurseurY = -1;
  win::LOGFONT lf = PoliceDefaut();
#if KV_WIN32
  bBUL_LitPoliceRegistre(&lf);
#endif
  std::memcpy(&r.stPolice, &lf, sizeof lf);
  c.hPolice = win::CreateFontIndirect(&lf);
  nBUL_LitCouleurs(&r);
  return 1;
}

void vBUL_FinBulle() {
  BulleGlobals& c = *g;
  BUL_Bulle& r = c.r;
  ArreteMontre(r);
  ArreteSuivi(r);
  if (r.hBulle) win::DestroyWindow(r.hBulle);
  if (r.szClasse[0]) win::UnregisterClass(r.szClasse, r.hInstance);
  if (c.hPolice) win::DeleteObject(c.hPolice);
  c = {};
}

BUL_Bulle* pstBUL_Bulle() { return &g->r; }

std::int16_t bBUL_EstVisible(const BUL_Bulle* record) { return record && Visible(*record) ? 1 : 0; }

std::int16_t nBUL_LitCouleurs(BUL_Bulle* record) {
  std::uint32_t fond = CouleurProfil("INFOWINDOW", "255 255 232"), texte = CouleurProfil("INFOTEXT", "0 0 0");
#if KV_WIN32
  nBUL_LitCouleursRegistre(&fond, &texte);
#endif
  record->dwFond = fond;
  record->dwTexte = texte;
  if (record->hBulle) win::InvalidateRect(record->hBulle, nullptr, 0);
  return 1;
}

std::int16_t nBUL_Active(BUL_Bulle* record, std::int16_t on) {
  BUL_Bulle& r = *record;
  const std::int16_t before = r.bActive;
  if (!on) {
    ArreteMontre(r);
    ArreteSuivi(r);
    Cache(r);
    r.bActive = 0;
    return before;
  }
  r.bActive = 1;
  if (!before) {
    // A resting pointer gets its tooltip back.
    ++r.nCurseurX;
    win::HWND h = win::WindowFromPoint(Curseur());
    if (h && pstFEN_ObjetDeHandleGlobal(h, nullptr)) h = win::GetParent(h);
    nBUL_TraiteSourisFenetre(win::WM_MOUSEMOVE, h);
  }
  return before;
}

std::int16_t nBUL_ParametreBulle(BUL_Bulle* record, FEN_Objet* object, char* buffer, std::int16_t length,
                                 std::int16_t second, std::int16_t kind) {
  BUL_Bulle& r = *record;
  switch (kind) {
    case 1: {
      LST_Couleur e{};
      if (!buffer || !bLST_ParseCouleurs(buffer, &e)) return 0;
      const std::uint32_t fond = e.dwFond, texte = e.dwTexte;
      if ((e.cFlags & LST_COUL_FOND) && fond != LST_COULEUR_T && fond != LST_COULEUR_S) r.dwFond = fond;
      if ((e.cFlags & LST_COUL_TEXTE) && texte != LST_COULEUR_T && texte != LST_COULEUR_S) r.dwTexte = texte;
      if (r.hBulle) win::InvalidateRect(r.hBulle, nullptr, 0);
      return 1;
    }
    case 2: {
      if (!object || !buffer) return 0;
      char* text = Texte(object, PageChoisie(object));
      std::strncpy(text, buffer, BUL_TEXTE);
      text[BUL_TEXTE] = 0;
      // A longer or shorter text needs a box of its own size.
      if (Visible(r) && r.pObjet.get() == object) Place(r);
      return 1;
    }
    case 4:
      r.wDelaiMontre = static_cast<std::uint16_t>(length * 10);
      return 1;
    case 8:
      r.wDelaiMontre = static_cast<std::uint16_t>(length * 10);
      r.wDelaiSuivi = static_cast<std::uint16_t>(second * 10);
      return 1;
    case 16: {
      const std::int16_t before = r.bEncadree;
      r.bEncadree = length ? 1 : 0;
      return before;
    }
    default: {
      if (!object || !buffer || length < 0) return 0;
      const char* text = Texte(object, PageChoisie(object));
      std::size_t n = std::strlen(text);
      if (n > static_cast<std::size_t>(length)) n = static_cast<std::size_t>(length);
      std::memcpy(buffer, text, n);
      buffer[n] = 0;
      return static_cast<std::int16_t>(n);
    }
  }
}

void vBUL_OublieObjet(const FEN_Objet* object) {
  BUL_Bulle& r = g->r;
  if (!object || r.pObjet.get() != object) return;
  if (r.hBulle) win::ShowWindow(r.hBulle, win::SW_HIDE);
  ArreteMontre(r);
  r.pObjet = nullptr;
}

std::int16_t nBUL_TraiteSourisFenetre(win::UINT message, win::HWND window) {
  BUL_Bulle& r = g->r;
  if (!r.bActive || !r.hBulle) return 0;
  const win::POINT p = Curseur();
  if (message == win::WM_LBUTTONDOWN) {
    ArreteMontre(r);
    ArreteSuivi(r);
    if (Visible(r)) r.bSupprimee = 1;
    LanceSuivi(r);
    Note(r, p);
    Cache(r);
    return 1;
  }
  if (message != win::WM_MOUSEMOVE) return 0;
  if (p.x == r.nCurseurX && p.y == r.nCurseurY) return 1;
  Note(r, p);
  ArreteMontre(r);
  Cible c;
  if (Cherche(window, p, &c)) {
    if (Visible(r) && Meme(r, c)) return 1;
    if (Visible(r)) {
      Cache(r);
      Prend(r, c);
      Montre(r);
    } else if (r.bSupprimee && Meme(r, c)) {
      // Held back until the pointer has left the control it was pressed on.
    } else {
      r.bSupprimee = 0;
      Prend(r, c);
      LanceMontre(r);
      return 1;
    }
  } else if (Visible(r)) {
    Cache(r);
    r.pObjet = nullptr;
  }
  LanceSuivi(r);
  return 1;
}

std::int16_t nBUL_TraiteSouris(win::UINT message, FEN_Objet* object) {
  return object ? nBUL_TraiteSourisFenetre(message, FenetreDe(object)) : 0;
}

}  // namespace kv

#if KV_WIN32
KV_EXPORT win::LRESULT lBUL_TraiteBulle(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam,
                                        win::LPARAM lParam) {
  return kv::lBUL_Procedure(hwnd, message, wParam, lParam);
}
KV_EXPORT void wBUL_FuncSurvol(win::HWND hwnd, std::uint32_t, std::uintptr_t, win::DWORD) { kv::vBUL_Survol(hwnd); }
KV_EXPORT void wBUL_FuncHorsZone(win::HWND hwnd, std::uint32_t, std::uintptr_t, win::DWORD) {
  kv::vBUL_HorsZone(hwnd);
}
#else
KV_EXPORT win::LRESULT TRAITEBULLE(win::HWND hwnd, kv::fen::UINT message, kv::fen::WPARAM wParam, win::LPARAM lParam) {
  return kv::lBUL_Procedure(hwnd, message, wParam, lParam);
}
KV_EXPORT void WFUNCSURVOL(win::HWND hwnd, win::UINT, win::UINT, win::DWORD) { kv::vBUL_Survol(hwnd); }
KV_EXPORT void WFUNCHORSZONE(win::HWND hwnd, win::UINT, win::UINT, win::DWORD) { kv::vBUL_HorsZone(hwnd); }
#endif
