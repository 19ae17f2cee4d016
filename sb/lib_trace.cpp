// The trace window: a yellow window, always on top, into which a program
// writes debugging lines (TraceDebut, Trace, TraceFin); each line scrolls
// the earlier ones up. One per client.
#include <cstdio>
#include <cstring>
#include <string>

#include "kv/segment.h"
#include "sb/lib_etat.h"
#include "sb/lib_trace.h"
#include "vazovar/fen_forme.h"
#include "vazovar/fen_statique.h"
#include "win/cursor.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/dc.h"
#include "win/font.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/resource.h"
#include "win/scroll.h"
#include "win/task.h"
#include "win/text.h"

namespace kv {
namespace {

// Limits on what Ligne builds: the whole line counts its blanks, and a number's text is cut before
// it is joined to the line.
constexpr std::size_t LIGNE = 399;  // longest line
constexpr std::size_t NOMBRE = 39;  // longest number's text

// State of one client's window. Ouvre fills the font, brush and line height just after creating
// the window; Ecrit relies on them, so it must run only after Ouvre has returned true.
struct TraceGlobals {
  win::HWND hFenetre;
  win::HFONT hPolice;
  win::HBRUSH hFond;
  std::int16_t nHauteurLigne;
  char szClasse[16];
};
win::PerClient<TraceGlobals> g(KvSegment());

// Zeroing the handles lets this run twice in a row, as it does when vLIB_FermeTrace destroys the
// window: once from WM_DESTROY, once directly.
void LibereOutils() {
  TraceGlobals& t = *g;
  if (t.hPolice) win::DeleteObject(t.hPolice);
  if (t.hFond) win::DeleteObject(t.hFond);
  t.hPolice = 0;
  t.hFond = 0;
}

win::LRESULT Procedure(win::HWND h, fen::UINT m, fen::WPARAM wp, win::LPARAM l) {
  switch (m) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      // The brush is made after the window is shown, so a paint can arrive while it is still 0.
      // Only the background is painted: lines are not stored, and a repainted area loses its text.
      if (g->hFond) win::FillRect(dc, &ps.rcPaint, g->hFond);
      win::EndPaint(h, &ps);
      return 0;
    }
    case win::WM_CLOSE:
      return 0;  // only TraceFin closes it
    case win::WM_DESTROY:
      // The program's loop goes on: the window is a tool of its own, so no
      // quit message is posted.
      LibereOutils();
      g->hFenetre = 0;
      return 0;
    default:
      return fen::Defaut(h, m, wp, l);
  }
}

bool Enregistre() {
  TraceGlobals& t = *g;
  win::HINSTANCE instance = hFEN_InstanceDLL();
  // The name is fetched before the class lookup because Ouvre needs szClasse even when the class
  // is already registered.
  pszFEN_NomClasse(instance, "TRACE", t.szClasse);
  fen::WNDCLASS existing{};
  if (fen::InfoClasse(instance, t.szClasse, &existing)) return true;
  fen::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = WNDPROCTRACE;
  wc.hInstance = instance;
  wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
  wc.lpszClassName = t.szClasse;
  return fen::EnregistreClasse(&wc) != 0;
}

// Opens the window when it is not open.
bool Ouvre() {
  TraceGlobals& t = *g;
  if (t.hFenetre && win::IsWindow(t.hFenetre)) return true;
  if (!Enregistre()) return false;
  t.hFenetre = win::CreateWindow(t.szClasse, "Trace",
                                 win::WS_CAPTION | win::WS_THICKFRAME | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX, 0, 0,
                                 400, 100, 0, 0, hFEN_InstanceDLL(), nullptr);
  if (!t.hFenetre) return false;
  // Shown and raised without activation, so the program's own window keeps the focus.
  win::ShowWindow(t.hFenetre, win::SW_SHOWNOACTIVATE);
  win::SetWindowPos(t.hFenetre, win::HWND_TOPMOST, 0, 0, 0, 0,
                    win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  t.hPolice = win::CreateFont(16, 8, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, win::FIXED_PITCH | win::FF_MODERN, "Courrier");
  t.hFond = win::CreateSolidBrush(win::RGB(255, 255, 0));
  win::HDC dc = win::GetDC(t.hFenetre);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  t.nHauteurLigne = static_cast<std::int16_t>(tm.tmHeight + tm.tmExternalLeading);
  win::RECT rc;
  win::GetClientRect(t.hFenetre, &rc);
  win::FillRect(dc, &rc, t.hFond);
  win::ReleaseDC(t.hFenetre, dc);
  return true;
}

// The line of the call's arguments, each followed by a blank.
std::string Ligne() {
  std::string line;
  for (std::int16_t i = 1; i <= nLIB_NbParam(); ++i) {
    if (bLIB_TypeTexte(cLIB_Type(i))) {
      const char* text = static_cast<const char*>(pLIB_Valeur(i));
      std::size_t n = std::strlen(text);
      // A text that fits is followed by a blank; otherwise it is cut to bring the line to 399 and
      // the loop ends. With 390 characters present, a text of 20 gives 390 + 21 = 411, above 398,
      // so 9 are taken.
      if (line.size() + n + 1 <= LIGNE - 1) line.append(text).push_back(' ');
      else line.append(text, LIGNE - line.size());
      if (line.size() >= LIGNE) break;
      continue;
    }
    char buffer[80];
    std::string number = pszLIB_ParamTexte(i, buffer);
    if (number.size() > NOMBRE) number.resize(NOMBRE);
    // A number is never split by the line's end: if it does not fit it is left out, and later
    // arguments are still tried. At 390 characters, 8 more fit (398, then the blank), 9 do not.
    if (line.size() + number.size() < LIGNE) line.append(number).push_back(' ');
  }
  if (line.size() > LIGNE) line.resize(LIGNE);
  return line;
}

void Ecrit(const std::string& line) {
  TraceGlobals& t = *g;
  win::ScrollWindow(t.hFenetre, 0, -t.nHauteurLigne, nullptr, nullptr);
  // Paints the strip uncovered by the scroll at once. Left pending, that paint would come after
  // DrawText and wipe the new line.
  win::UpdateWindow(t.hFenetre);
  win::RECT rc;
  win::GetClientRect(t.hFenetre, &rc);
  // The new line takes the bottom strip, as high as the scroll step: with a client height of 80
  // and lines of 16, from 64 to 80.
  rc.top = static_cast<std::int16_t>(rc.bottom - t.nHauteurLigne);
  win::HDC dc = win::GetDC(t.hFenetre);
  win::FillRect(dc, &rc, t.hFond);
  win::HGDIOBJ old = win::SelectObject(dc, t.hPolice);
  win::SetTextColor(dc, win::RGB(0, 0, 0));
  win::SetBkMode(dc, win::TRANSPARENT);
  win::DrawText(dc, line.c_str(), static_cast<int>(line.size()), &rc, win::DT_SINGLELINE | win::DT_VCENTER);
  // Takes the font out of the device context, since LibereOutils deletes it later.
  win::SelectObject(dc, old);
  win::ReleaseDC(t.hFenetre, dc);
}

std::int16_t TraceDebut() {
  vLIB_VerifNbParam(0);
  Ouvre();
  return 0;
}

// Accepts any number of arguments and opens the window itself, so TraceDebut is not required
// first. If the window cannot be opened, the line is dropped without an error.
std::int16_t Trace() {
  std::string line = Ligne();
  if (Ouvre()) Ecrit(line);
  return 0;
}

std::int16_t TraceFin() {
  vLIB_VerifNbParam(0);
  vLIB_FermeTrace();
  return 0;
}

constexpr LIB_Entree kEntrees[] = {{0x15E, TraceDebut}, {0x15F, Trace}, {0x160, TraceFin}};

}  // namespace

const LIB_Groupe kLIB_Trace{kEntrees, std::size(kEntrees)};

void vLIB_FermeTrace() {
  TraceGlobals& t = *g;
  // DestroyWindow runs WM_DESTROY in Procedure before returning; the lines below also cover a
  // window that no longer exists.
  if (t.hFenetre && win::IsWindow(t.hFenetre)) win::DestroyWindow(t.hFenetre);
  LibereOutils();
  t.hFenetre = 0;
}

win::HWND hLIB_FenetreTrace() { return g->hFenetre; }

}  // namespace kv

KV_EXPORT win::LRESULT WNDPROCTRACE(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  win::SegmentGuard guard(KvSegment());
  // Must precede Procedure, which reads the per-client globals tied to this segment.
  KvSegment().Select(KvSegment().Home());
  return kv::Procedure(h, m, wp, l);
}
