// Window tool helpers: hourglass, heap figures, selections, boxes with the
// pending title, help texts, the stop code.
#include "vazovar/fen_outils.h"

#include <algorithm>
#include <cstring>

#include "controls/chp_objet.h"
#include "core/names.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_forme.h"
#include "vazovar/fen_titres.h"
#include "win/cursor.h"
#include "win/draw.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/input.h"
#include "win/msgbox.h"
#include "win/resource.h"
#include "win/system.h"
#include "win/task.h"
#include "win/window.h"

namespace kv {
namespace {

// These helpers share one block of per-client state: the hourglass nesting count with the cursor
// and mouse capture it must give back, a box title waiting for use, and the stop code.
// vFEN_InitOutils clears that block. The box functions all go through Boite, which settles the
// caption first, then shows the box; each function then lets waiting messages be handled before it
// turns the answer into its own result. The other helpers are stateless wrappers over the system
// that bound what they copy and pack pairs of 16-bit values into one 32-bit result.
constexpr std::int16_t NIVEAU_MAX = 32767;
constexpr std::size_t TITRE = 601;
const char kTitreDefaut[] = "Veltrax Korvan";

struct OutilsGlobals {
  std::int16_t nNiveau;        // hourglass levels
  win::HCURSOR hAvant;         // the cursor before the first level
  win::HWND hCapture;          // the window that holds the capture for the hourglass
  win::HWND hCaptureAvant;     // the window that held it before
  char szTitre[TITRE];         // the pending box title
  std::int16_t nCodeArret;     // the stop code
};
win::PerClient<OutilsGlobals> g(KvSegment());

// The caption buffer has the size of the stored title, so a pending title of up to 600 characters
// arrives whole. Settling the caption also uses up the pending title.
std::int16_t Boite(const char* text, win::UINT style, const char* title = "") {
  char caption[TITRE];
  vFEN_TitreBoite(caption, sizeof caption, title);
  return nUTI_BoiteMessage(text, caption, style);
}

// The free bytes of a module's local heap (the low word of what the kernel
// answers).
std::uint16_t TasLibre(win::HMODULE module) { return win::LOWORD(win::GetHeapSpaces(module)); }

}  // namespace

void vFEN_InitOutils() { *g = OutilsGlobals{}; }

std::int16_t nFEN_Sablier() {
  OutilsGlobals& c = *g;
  win::HCURSOR wait = win::LoadCursor(0, win::IDC_WAIT);
  if (c.nNiveau == 0) {
    // The level is counted whatever window is active (none at start-up or
    // before the first window shows), so that its end puts the cursor back:
    // nothing else would until the pointer moves. Only one of our windows
    // takes the mouse.
    win::HWND active = win::GetActiveWindow();
    // The cursor is saved on the first level only; a nested level would save the wait cursor
    // itself and the end would restore that.
    c.hAvant = win::SetCursor(wait);
    c.hCaptureAvant = win::GetCapture();
    c.hCapture = 0;
    // The capture is taken only when no window holds it and the active window is a runtime one.
    // Otherwise hCapture stays 0 and the end releases nothing.
    if (!c.hCaptureAvant && active && pstFEN_ContexteDeHandle(active)) {
      win::SetCapture(active);
      c.hCapture = active;
    }
  } else {
    win::SetCursor(wait);
  }
  // The count stops at 32767: one more would make it negative, which nFEN_FinSablier takes for no
  // level at all.
  if (c.nNiveau < NIVEAU_MAX) ++c.nNiveau;
  return c.nNiveau;
}

std::int16_t nFEN_FinSablier() {
  OutilsGlobals& c = *g;
  // An end without a matching start changes nothing, so the cursor is not restored twice.
  if (c.nNiveau <= 0) return 0;
  if (--c.nNiveau == 0) {
    // The capture may have passed to another window meanwhile; it is released only while ours
    // still holds it.
    if (c.hCapture && win::GetCapture() == c.hCapture) win::ReleaseCapture();
    c.hCapture = 0;
    win::SetCursor(c.hAvant ? c.hAvant : win::LoadCursor(0, win::IDC_ARROW));
  }
  return c.nNiveau;
}

std::int16_t nFEN_AnnuleSablier() {
  if (g->nNiveau <= 0) return 0;
  // Dropping to one level lets a single end run the normal restoring path: from level 5 the count
  // goes to 1, then to 0.
  g->nNiveau = 1;
  return nFEN_FinSablier();
}

std::int16_t nFEN_NiveauSablier() { return g->nNiveau; }

std::uint32_t dwFEN_TasLibres() {
  return win::MAKELONG(TasLibre(win::GetModuleHandle("USER")), TasLibre(win::GetModuleHandle("GDI")));
}
std::uint16_t nFEN_RessourcesLibres() {
  const std::uint32_t both = dwFEN_TasLibres();
  // With 40,000 bytes free in USER and 12,000 in GDI the answer is 12,000.
  return std::min(win::LOWORD(both), win::HIWORD(both));
}
std::uint32_t dwFEN_GetWinFlags() { return win::GetWinFlags(); }

std::int16_t nFEN_RepertoireModule(const char* module, char* out, std::uint16_t size) {
  win::HMODULE h = win::GetModuleHandle(module);
  // An unknown module or a zero size gives 0 and leaves `out` untouched.
  if (!h || !size) return 0;
  char path[261] = {};
  win::GetModuleFileName(h, path, sizeof path);
  const char* slash = std::strrchr(path, '\\');
  // The backslash is kept: for C:\APP\X.DLL it stands at index 6, so n is 7 and `out` receives
  // C:\APP\. Without a backslash the result is an empty string.
  std::size_t n = slash ? static_cast<std::size_t>(slash - path + 1) : 0;
  // One byte is kept for the terminator, so a short buffer gets a cut folder and the length
  // returned is the cut one.
  if (n >= size) n = size - 1u;
  std::memcpy(out, path, n);
  out[n] = 0;
  return static_cast<std::int16_t>(n);
}

void vFEN_PlaceBarreMessage(FEN_Contexte* w) {
  // The current bar's index may name no bar; it is checked before it indexes the table of far
  // pointers.
  if (w->nBarreCourante < 0 || w->nBarreCourante >= w->nNbBarres) return;
  auto* bars = static_cast<win::FARPTR*>(win::PtrFromFar(w->lpBarres, w->nNbBarres * sizeof(win::FARPTR)));
  const FEN_Objet* bar = bars ? Lien<FEN_Objet>{bars[w->nBarreCourante]}.get() : nullptr;
  if (bar && bar->hObjet)
    win::SetWindowPos(bar->hObjet, win::HWND_BOTTOM, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

std::int16_t nSTY_HauteurZone(std::int16_t h) {
  // The margin grows with the line height: 11 gives 14, 12 gives 16, 14 gives 19 and 17 gives 23.
  return static_cast<std::int16_t>(h + (h < 12 ? 3 : h <= 13 ? 4 : h <= 16 ? 5 : 6));
}

// The Win32 form takes the 32-bit messages (win32/enveloppes.cpp).
#if !KV_WIN32
std::int32_t lRUN_LitSelection(win::HWND hwnd, std::int16_t) {
  return static_cast<std::int32_t>(fen::Envoie(hwnd, fen::EM_GETSEL_, 0, 0));
}

std::int32_t lRUN_FixeSelection(win::HWND hwnd, std::int16_t combo, std::int16_t start, std::int16_t end) {
  if (!combo) return static_cast<std::int32_t>(fen::FixeSelection(hwnd, start, end));
  // A combo box takes both ends in one parameter, start in the low word and end in the high word.
  // The casts to WORD keep a negative end from spilling its sign into the other half.
  return static_cast<std::int32_t>(fen::Envoie(
      hwnd, fen::CB_SETEDITSEL_, 0,
      static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end)))));
}

std::int32_t lRUN_SelectionTotale(win::HWND hwnd, std::int16_t combo) {
  if (!hwnd) return 0;
  // 32767 is the largest end the parameter can carry; the selection is then read back for the
  // result.
  lRUN_FixeSelection(hwnd, combo, 0, 32767);
  return lRUN_LitSelection(hwnd, combo);
}

std::int32_t lGDI_DeplaceVers(win::HDC dc, int x, int y) { return static_cast<std::int32_t>(win::MoveTo(dc, x, y)); }
std::int32_t lGDI_OrigineVue(win::HDC dc, int x, int y) { return static_cast<std::int32_t>(win::SetViewportOrg(dc, x, y)); }
std::int32_t lGDI_EtendueVue(win::HDC dc, int x, int y) { return static_cast<std::int32_t>(win::SetViewportExt(dc, x, y)); }
std::int32_t lGDI_EtendueFenetre(win::HDC dc, int x, int y) { return static_cast<std::int32_t>(win::SetWindowExt(dc, x, y)); }
void vGDI_OrigineFenetre(win::HDC dc, int x, int y) { win::SetWindowOrg(dc, x, y); }
std::int32_t lGDI_LitOrigineFenetre(win::HDC dc) { return static_cast<std::int32_t>(win::GetWindowOrg(dc)); }

win::HMETAFILE hGDI_MetaFichier(const void* bits) {
  const win::SEL sel = bits ? win::SelectorOf(bits) : 0;
  const auto block = sel ? static_cast<win::HGLOBAL>(win::GlobalHandle(sel)) : win::HGLOBAL{0};
  if (!block) return 0;
  void* base = win::GlobalLock(block);
  win::GlobalUnlock(block);
  // The lock served only to learn where the block starts. A pointer further inside the block
  // differs from that base and is refused, since the whole block would become the metafile.
  return base == bits ? win::SetMetaFileBits(block) : 0;
}

void vFEN_FixePageAscenseur(win::HWND, int, int, win::BOOL) {}
#endif

std::int16_t nFEN_Info(const char* text) {
  Boite(text, win::MB_OK | win::MB_ICONINFORMATION);
  bUTI_TraiteMessages();
  return 3;
}

std::int16_t nFEN_Erreur(const char* text) {
  Boite(text, win::MB_OK | win::MB_ICONSTOP);
  bUTI_TraiteMessages();
  return 3;
}

std::int16_t bFEN_OuiNon(const char* text, std::int16_t secondDefault) {
  // A nonzero secondDefault puts the default on No, so that Enter alone does not accept.
  win::UINT style = win::MB_YESNO | win::MB_ICONQUESTION | (secondDefault ? win::MB_DEFBUTTON2 : win::MB_DEFBUTTON1);
  std::int16_t answer = Boite(text, style);
  bUTI_TraiteMessages();
  return answer == win::IDYES;
}

std::int16_t nFEN_Confirmer(const char* text, std::int16_t mode) {
  // Mode 0 makes No the default, mode 1 Yes, and other values Cancel.
  win::UINT button = mode == 0 ? win::MB_DEFBUTTON2 : mode == 1 ? win::MB_DEFBUTTON1 : win::MB_DEFBUTTON3;
  std::int16_t answer = Boite(text, win::MB_YESNOCANCEL | win::MB_ICONEXCLAMATION | button);
  bUTI_TraiteMessages();
  // An answer that is neither Yes nor No counts as cancel.
  return answer == win::IDYES ? 1 : answer == win::IDNO ? 0 : 2;
}

void vFEN_FixeTitreBoite(const char* title) {
  // At most 600 characters are kept. An empty title is the same as none pending, since the first
  // byte is the mark.
  std::size_t n = strnlen(title, TITRE - 1);
  std::memcpy(g->szTitre, title, n);
  g->szTitre[n] = 0;
}

void vFEN_RazTitreBoite() { g->szTitre[0] = 0; }

std::int16_t bFEN_PrendTitreBoite(char* out, std::size_t size) {
  OutilsGlobals& c = *g;
  if (!c.szTitre[0]) return 0;
  // `size` must be at least 1, because one byte goes to the terminator.
  std::size_t n = strnlen(c.szTitre, size - 1);
  std::memcpy(out, c.szTitre, n);
  out[n] = 0;
  // Emptying the title here is what limits it to one box.
  c.szTitre[0] = 0;
  return 1;
}

// An untitled box outside every runtime window keeps the product's name
// rather than an empty caption bar.
void vFEN_TitreBoite(char* out, std::size_t size, const char* title) {
  // The pending title wins even over a title given by the caller.
  if (bFEN_PrendTitreBoite(out, size)) return;
  const char* from = title && *title ? title : nullptr;
  char caption[TITRE] = {};
  if (!from) {
    FEN_Contexte* w = pstFEN_ContexteCourantValide();
    if (w && w->hFenetre) win::GetWindowText(w->hFenetre, caption, sizeof caption);
    from = caption[0] ? caption : kTitreDefaut;
  }
  std::size_t n = strnlen(from, size - 1);
  std::memcpy(out, from, n);
  out[n] = 0;
}

std::int16_t nFEN_InfoTitre(const char* text, const char* title) {
  Boite(text, win::MB_OK | win::MB_ICONINFORMATION, title);
  bUTI_TraiteMessages();
  return 3;
}

void vFEN_AfficheAideChamp(FEN_Objet* o) {
  const char* text = pszFEN_AideBarre(o);
  // A control without help leaves the bar's present text alone.
  if (*text) nFEN_TexteBarreMessage(o->pFenetre.get(), 0, 0, text);
}

void vFEN_FixeCodeArret(std::int16_t code) { g->nCodeArret = code; }
std::int16_t nFEN_CodeArret() { return g->nCodeArret; }

}  // namespace kv
