// Window titles, message bars and the command line.
#include "vazovar/fen_titres.h"

#include <cstring>

#include "controls/chp_barres.h"
#include "output/img_cache.h"
#include "vazovar/chg_desc.h"
#include "core/ins.h"
#include "vazovar/fen_barres.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/syscolor.h"
#include "win/sysmetrics.h"
#include "win/profile.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

// Routes a title string by its first byte: to the formatted caption text, to the window's
// background, or to the plain window text. A formatted title is kept in the window context and
// painted over the caption bar by nFEN_DessineTitre, which does nothing unless bTitreFormate is
// set. The message-bar functions first climb from an MDI daughter to a window that has a bar, then
// keep the gauge state in stJauge, so the text and gauge calls both act on that window's record.
constexpr char TITRE_FORMATE = 4, ECHAPPEMENT = 27;
// Default handed to GetProfileString: getting it back means the entry is absent, and without the
// comparison the marker itself would be returned as a command line.
const char kSansLigne[] = "###NON###";

// The picture modes of a background given by a title, by their letter.
std::uint16_t ModeImage(char letter, bool* known) {
  // Mode 0 is also a valid result, so the letter's presence is reported through known and not
  // through the mode.
  static constexpr struct {
    char cLettre;
    std::uint16_t nMode;
  } kModes[] = {{':', 0}, {'N', 0}, {'M', 1}, {'C', 2}, {'E', 3}, {'S', 3}, {'H', 6}};
  for (const auto& m : kModes)
    if (m.cLettre == letter) {
      *known = true;
      return m.nMode;
    }
  *known = false;
  return 0;
}

// The window's background after a title beginning with ESC: "ESC D n ESC"
// may come first (the colour's kind becomes n + 1); then ESC F and a
// colour, or ESC, a picture mode letter and a picture file. The window is
// painted again.
std::int16_t Fond(FEN_Contexte* w, const char* text) {
  std::int16_t kind = -1;
  if (text[1] == 'D') {
    if (text[2] < '0' || text[2] > '9' || text[3] != ECHAPPEMENT) return 0;
    kind = static_cast<std::int16_t>(text[2] - '0');
    // Moves to the second ESC, so that text[1] is again the letter after an ESC. With ESC D 2 ESC
    // F, kind is 2, text[1] becomes F, and cCode ends up as 3.
    text += 3;
  }
  auto* block = static_cast<CHG_BlocFenetre*>(win::PtrFromFar(w->lpAspect, sizeof(CHG_BlocFenetre)));
  if (!block) return 0;
  auto* picture = static_cast<IMG_Image*>(win::PtrFromFar(w->lpImageFond, sizeof(IMG_Image)));
  if (text[1] == 'F') {
    std::int32_t colour = 0;
    std::int16_t used = 0;
    // The colour is read before anything is released, so an unreadable one leaves the present
    // background untouched.
    if (nGDI_LitCouleur(text + 2, &colour, &used) != 1) return 0;
    // The picture must be freed while lpImageFond still leads to it; the pointer and the flag are
    // cleared right after.
    if (picture) nIMG_LibereImage(picture);
    w->lpImageFond = 0;
    block->bImageFond = 0;
    GDI_Fond fond{};
    vFEN_CouleurTitre(&fond, colour);
    // Colour -1 means no background and keeps its code 0 whatever kind was given.
    if (kind >= 0 && colour != -1) fond.cCode = static_cast<std::uint8_t>(kind + 1);
    nGDI_FixeCouleurs(&w->stCouleurs, &fond, nullptr);
  } else {
    bool known = false;
    std::uint16_t mode = ModeImage(text[1], &known);
    // Without a known mode letter the file name starts directly after the ESC, and mode 0 applies.
    const char* file = text + (known ? 2 : 1);
    // When the file can't be changed, the mode and the picture pointer stay as they were; the
    // window is only invalidated and the call still returns 1.
    if (!bIMG_ChangeFichier(&block->stImage, file, 0)) {
      win::InvalidateRect(w->hFenetre, nullptr, 1);
      return 1;
    }
    block->stImage.nMode = mode;
    block->stImage.hFenetre = static_cast<IMG_Handle>(w->hFenetre);
    block->bImageFond = 1;
    // The far pointer leads into the aspect block itself, so it is valid only as long as that
    // block is.
    w->lpImageFond = win::FarFromPtr(&block->stImage);
  }
  win::RedrawWindow(w->hFenetre, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  return 1;
}

}  // namespace

namespace {

// The caption bar of a window in window coordinates, less its boxes; FALSE
// for a window without a caption.
bool BarreTitre(win::HWND h, win::RECT* out) {
  const std::uint32_t style = static_cast<std::uint32_t>(win::GetWindowLong(h, win::GWL_STYLE));
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME; testing for non-zero would accept a
  // window with just a border.
  if ((style & win::WS_CAPTION) != win::WS_CAPTION) return false;
  int fx, fy;
  if (static_cast<std::uint32_t>(win::GetWindowLong(h, win::GWL_EXSTYLE)) & win::WS_EX_DLGMODALFRAME) {
    fx = win::GetSystemMetrics(win::SM_CXDLGFRAME) + win::GetSystemMetrics(win::SM_CXBORDER) + 1;
    fy = win::GetSystemMetrics(win::SM_CYDLGFRAME) + win::GetSystemMetrics(win::SM_CYBORDER);
  } else if (style & win::WS_THICKFRAME) {
    fx = win::GetSystemMetrics(win::SM_CXFRAME);
    fy = win::GetSystemMetrics(win::SM_CYFRAME);
  } else {
    fx = win::GetSystemMetrics(win::SM_CXBORDER);
    fy = win::GetSystemMetrics(win::SM_CYBORDER);
  }
  win::RECT w;
  win::GetWindowRect(h, &w);
  // Width set aside for each box. With SM_CXSIZE 18 it is 19: a window 300 wide with a border of
  // 1, a system menu and both boxes gets left 20 and right 261.
  const int b = win::GetSystemMetrics(win::SM_CXSIZE) + 1;
  int left = fx, right = w.right - w.left - fx;
  if (style & win::WS_SYSMENU) left += b;
  if (style & win::WS_MAXIMIZEBOX) right -= b;
  if (style & win::WS_MINIMIZEBOX) right -= b;
  *out = win::RECT{static_cast<std::int16_t>(left), static_cast<std::int16_t>(fy), static_cast<std::int16_t>(right),
                   static_cast<std::int16_t>(fy + win::GetSystemMetrics(win::SM_CYSIZE))};
  // A window too narrow to leave room between its boxes counts as having no bar.
  return right > left;
}

// A caption context over the caption bar, on the window's whole DC.
GDI_ContexteLibelle ContexteTitre(win::HDC dc, const win::RECT& bar, bool active) {
  GDI_ContexteLibelle c{};
  const int text = active ? win::COLOR_CAPTIONTEXT : win::COLOR_INACTIVECAPTIONTEXT;
  c.lTexte = static_cast<std::int32_t>(win::GetSysColor(text));
  c.lFond = GDI_COUL_TRANSPARENT;
  c.hDC = dc;
  c.rcZone = bar;
  return c;
}

// A formatted title: kept when it can be drawn, an empty one cleared.
std::int16_t TitreFormate(FEN_Contexte* w, const char* rest) {
  char text[sizeof w->szTitreFormate];
  std::strncpy(text, rest, sizeof text - 1);
  text[sizeof text - 1] = 0;
  if (!text[0]) {
    w->bTitreFormate = 0;
    // Has the frame repainted, so the window's own text replaces the formatted title on screen.
    win::RedrawWindow(w->hFenetre, nullptr, 0, win::RDW_FRAME | win::RDW_INVALIDATE);
    return 1;
  }
  win::RECT bar;
  // A window without a usable bar still gets its title measured and stored, against this nominal
  // rectangle.
  if (!BarreTitre(w->hFenetre, &bar)) bar = win::RECT{0, 0, 600, 20};
  win::HDC dc = win::GetWindowDC(w->hFenetre);
  if (!dc) return 0;
  win::HGDIOBJ old = win::SelectObject(dc, win::GetStockObject(win::SYSTEM_FONT));
  GDI_ContexteLibelle c = ContexteTitre(dc, bar, true);
  char measured[sizeof text];
  // Measuring works on a copy, so the escape codes in text reach szTitreFormate as they were
  // given.
  std::memcpy(measured, text, sizeof text);
  const std::int32_t size = nGDI_DessineAvecImages(w, &c, measured, GDI_LIB_MESURE);
  win::SelectObject(dc, old);
  win::ReleaseDC(w->hFenetre, dc);
  // A title that can't be measured is refused here, before the stored one is overwritten.
  if (size < 0) return 0;
  // Must come before the GDI_LIB_EPURE call, which strips text in place down to its plain
  // characters.
  std::memcpy(w->szTitreFormate, text, sizeof text);
  w->bTitreFormate = 1;
  // The plain text stays the window's own (icon, task lists).
  nGDI_DessineLibelle(w, &c, text, GDI_LIB_EPURE);
  win::SetWindowText(w->hFenetre, text);
  nFEN_DessineTitre(w);
  return 1;
}

}  // namespace

std::int16_t nFEN_FixeTitre(FEN_Contexte* w, const char* text) {
  if (!w || !w->hFenetre || !text) return 0;
  if (text[0] == TITRE_FORMATE) return TitreFormate(w, text + 1);
  if (text[0] == ECHAPPEMENT) return Fond(w, text);
  // Lowered before the text is set, so nFEN_DessineTitre no longer paints the old formatted title
  // over the new plain one.
  w->bTitreFormate = 0;
  win::SetWindowText(w->hFenetre, text);
  return 1;
}

void vFEN_CouleurTitre(GDI_Fond* out, std::int32_t colour) {
  if (colour == -1) *out = GDI_Fond{0, 0, 0};
  else if (colour == -2) *out = GDI_Fond{0, 6, 1};
  else *out = GDI_Fond{static_cast<std::uint32_t>(colour), 0, 1};
}

std::int16_t nFEN_DessineTitre(FEN_Contexte* w) {
  win::RECT bar;
  if (!w || !w->bTitreFormate || !BarreTitre(w->hFenetre, &bar)) return 0;
  // The window DC has its origin at the window's corner, caption included, which matches the
  // coordinates from BarreTitre.
  win::HDC dc = win::GetWindowDC(w->hFenetre);
  if (!dc) return 0;
  const bool active = win::GetActiveWindow() == w->hFenetre;
  // The bar's own text is covered: the formatted title takes its place.
  const int caption = active ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION;
  win::FillRect(dc, &bar, hGDI_BrosseUnie(win::GetSysColor(caption)));
  win::HGDIOBJ old = win::SelectObject(dc, win::GetStockObject(win::SYSTEM_FONT));
  GDI_ContexteLibelle c = ContexteTitre(dc, bar, active);
  char text[sizeof w->szTitreFormate];
  std::memcpy(text, w->szTitreFormate, sizeof text);
  // Publishes the DC and bar for the duration of the drawing call only; it is reset before the DC
  // is released, so no dead handle stays in the context.
  w->stDessinTitre = FEN_DessinTitre{dc, bar};
  const std::int32_t drawn = nGDI_DessineAvecImages(w, &c, text, GDI_LIB_DESSINE);
  w->stDessinTitre = FEN_DessinTitre{};
  win::SelectObject(dc, old);
  win::ReleaseDC(w->hFenetre, dc);
  return drawn >= 0;
}

namespace {

// A daughter without such a bar hands the call to its mother.
FEN_Contexte* FenetreDeLaBarre(FEN_Contexte* w, std::int16_t bar) {
  if (!w) return nullptr;
  // A negative number matches no window, so the climb ends at null or at the first window that is
  // not an MDI daughter.
  if (bar >= 0 && bar < static_cast<std::int16_t>(w->nNbBarres)) return w;
  return bMDI_FilleMDI(w) ? FenetreDeLaBarre(w->pMere.get(), bar) : nullptr;
}

// Same climb as FenetreDeLaBarre, but stops at the first window with a current bar.
FEN_Contexte* FenetreDeLaJauge(FEN_Contexte* w) {
  if (!w) return nullptr;
  if (pstFEN_BarreCourante(w)) return w;
  return bMDI_FilleMDI(w) ? FenetreDeLaJauge(w->pMere.get()) : nullptr;
}

}  // namespace

std::int16_t nFEN_TexteBarreMessage(FEN_Contexte* window, std::int16_t bar, std::int16_t, const char* text) {
  FEN_Contexte* w = FenetreDeLaBarre(window, bar);
  if (!w) return 0;
  // The bars are laid out again only when the current one really changes.
  if (bar != w->nBarreCourante) {
    w->nBarreCourante = bar;
    vFEN_PlaceBarres(w);
  }
  // With the flag down, the next bFEN_AfficheJauge can't take its early return and draws again,
  // even with identical values.
  w->stJauge.bAffichee = 0;
  return nFEN_TexteVolet(w, 0, text);
}

std::int16_t bFEN_AfficheJauge(FEN_Contexte* window, std::int16_t percent, const char* text, std::uint32_t first,
                               std::uint32_t second) {
  FEN_Contexte* w = FenetreDeLaJauge(window);
  if (!w) return 0;
  FEN_Objet* bar = pstFEN_BarreCourante(w);
  const char* t = text ? text : "";
  FEN_Jauge& g = w->stJauge;
  // Compares only as many characters as are stored, so a longer text that was cut still counts as
  // unchanged. When no text is stored, only an empty one matches.
  bool sameText = g.bTexte ? std::strncmp(g.szTexte, t, sizeof g.szTexte - 1) == 0 : !*t;
  if (g.bAffichee && g.nPourcent == percent && g.dwCouleur1 == first && g.dwCouleur2 == second && sameText) return 1;
  g.bAffichee = 1;
  g.nPourcent = percent;
  g.bTexte = *t ? 1 : 0;
  std::memset(g.szTexte, 0, sizeof g.szTexte);
  std::strncpy(g.szTexte, t, sizeof g.szTexte - 1);
  g.dwCouleur1 = first;
  g.dwCouleur2 = second;
  g.pPolice = pCHP_Description<CHP_DescBarMess>(bar)->pPolice;
  win::RECT r;
  vFEN_RectJauge(bar, &r);
  g.rc = r;
  // The drawing routine gets a copy, so whatever it changes stays out of the window's gauge state.
  FEN_Jauge copy = g;
  if (win::HDC dc = win::GetDC(bar->hObjet)) {
    vGDI_DessineJauge(dc, &copy);
    win::ReleaseDC(bar->hObjet, dc);
  }
  return 1;
}

std::int16_t vFEN_EffaceJauge(FEN_Contexte* window) {
  FEN_Contexte* w = FenetreDeLaJauge(window);
  if (!w) return 0;
  w->stJauge = FEN_Jauge{};
  FEN_Objet* bar = pstFEN_BarreCourante(w);
  const CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  // A bar without panes is treated as having an empty text.
  const char* own = panes ? panes[0].szTexte : "";
  // The pane keeps its own text (its leading blank taken off).
  char text[CHP_TEXTE_VOLET];
  std::strncpy(text, *own == ' ' ? own + 1 : own, sizeof text - 1);
  text[sizeof text - 1] = 0;
  // An empty pane is sent as one blank instead of an empty string.
  return nFEN_TexteVolet(w, 0, text[0] ? text : " ");
}

std::int16_t nFEN_LigneCommande(char* buffer, std::int16_t n) {
  // Written before the checks, so the buffer needs at least one byte even when n is zero or
  // negative.
  buffer[0] = 0;
  if (!bINS_ModeTest() || n <= 0) return 0;
  char line[261];
  win::GetProfileString("Korvan", "LigneDeCommande", kSansLigne, line, sizeof line);
  if (!std::strcmp(line, kSansLigne)) return 0;
  // Stops at n, which puts the terminator at buffer[n] at the latest: with n = 4, "abcdef" gives
  // "abcd", a zero in buffer[4] and the result 4.
  std::size_t len = strnlen(line, static_cast<std::size_t>(n));
  std::memcpy(buffer, line, len);
  buffer[len] = 0;
  return static_cast<std::int16_t>(len);
}

}  // namespace kv
