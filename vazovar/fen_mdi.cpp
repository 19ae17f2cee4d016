// MDI mothers and daughters on the platform's MDICLIENT.
#include "vazovar/fen_mdi.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "controls/chp_objet.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "output/img_champ.h"
#include "output/img_gdi.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_proc.h"
#include "vazovar/mnu.h"
#include "vazovar/gdi.h"
#include "win/mdi.h"
#include "win/menu.h"
#include "win/message.h"
#include "win/draw.h"
#include "win/paint.h"
#include "win/syscolor.h"

namespace kv {
namespace {

// Passed to nMSG_Erreur: 4310 for a mother opened under a mother, 4311 when the client can't be
// created or registered, 4312 for a daughter opened modal, 4313 for a daughter without a parent,
// 4314 when the parent is no mother or has no client yet.
constexpr std::uint16_t MSG_MERE_FILLE = 4310, MSG_CLIENT = 4311, MSG_OUVRE_FILLE = 4312, MSG_SANS_MERE = 4313,
                        MSG_PAS_MERE = 4314;

struct MdiGlobals {
  fen::WNDPROC pfnProcClient;  // the class procedure of MDICLIENT, read from the first client
};
// Kept in the runtime's segment, which is why WNDMDICLIENT selects the home segment before it
// reads the saved procedure.
win::PerClient<MdiGlobals> g(KvSegment());

// The window of the current bar of a list of bars (message or icon bars).
win::HWND BarreCourante(win::FARPTR list, std::uint16_t count, std::int16_t current) {
  // A current number outside 0 to count - 1, such as -1, means no bar is shown; the result 0 then
  // counts as height 0 in HauteurFenetre.
  if (current < 0 || current >= count) return 0;
  auto* bars = static_cast<win::FARPTR*>(win::PtrFromFar(list, count * sizeof(win::FARPTR)));
  const FEN_Objet* bar = bars ? Lien<FEN_Objet>{bars[current]}.get() : nullptr;
  return bar ? bar->hObjet : 0;
}

std::int16_t HauteurFenetre(win::HWND h) {
  // Its own style: the bars are placed before the mother is shown.
  if (!h || !(static_cast<win::DWORD>(win::GetWindowLong(h, win::GWL_STYLE)) & win::WS_VISIBLE)) return 0;
  win::RECT r;
  win::GetWindowRect(h, &r);
  return static_cast<std::int16_t>(r.bottom - r.top);
}

// The children of the client, collected before any of them changes.
std::vector<win::HWND> Filles(win::HWND client) {
  // Closing a daughter destroys it, and a walk that asked a destroyed window for its next sibling
  // would stop early; callers therefore loop over this copy.
  std::vector<win::HWND> out;
  for (win::HWND h = win::GetWindow(client, win::GW_CHILD); h; h = win::GetWindow(h, win::GW_HWNDNEXT))
    out.push_back(h);
  return out;
}

// Posts to every daughter, letting pending messages through after every
// eighth so that a long list does not starve the queue.
void PosteFilles(win::HWND client, fen::UINT m) {
  std::size_t n = 0;
  for (win::HWND h : Filles(client)) {
    fen::Poste(h, m, 0, 0);
    // With 20 daughters the queue is served after the 8th and the 16th. A daughter may vanish
    // meanwhile, which the copied list allows for.
    if (++n % 8 == 0) bUTI_TraiteMessages();
  }
}

// The Window menu's daughters list and the frame's menu, in the message's
// form of each runtime.
void FixeMenu(win::HWND client, win::HMENU frame, win::HMENU windowMenu) {
  // The 32-bit message takes the frame menu in wParam and the Window submenu in lParam; the 16-bit
  // one packs both in lParam, frame menu in the low word, with wParam 0.
  if constexpr (win::crack::kWin32) fen::Envoie(client, win::WM_MDISETMENU, frame, windowMenu);
  else win::SendMessage(client, win::WM_MDISETMENU, 0, static_cast<win::LPARAM>(win::MAKELONG(frame, windowMenu)));
}

// The bar menu of a window's own menu records, 0 without one.
win::HMENU MenuPropre(win::HWND h) {
  // A bar record without a first option counts as no menu, so an empty bar never replaces the
  // frame's menu.
  const MNU_Barre* bar = pstMNU_Barre(pstMNU_MenuFenetre(h), 0);
  return bar && bar->premiere.get() ? bar->hMenu : 0;
}

}  // namespace

std::int16_t MDI_bMereMDI(const FEN_Contexte* w) { return w && w->wMDI == MDI_MERE; }

// The daughter kind alone is not enough: a modal window, or one whose parent is no mother, is
// treated as an ordinary window everywhere below, down to its default procedure in lMDI_Defaut.
std::int16_t bMDI_FilleMDI(const FEN_Contexte* w) {
  return w && w->wMDI == MDI_FILLE && !(w->wOuverture & FEN_MODALE) && MDI_bMereMDI(w->pMere.get());
}

win::HWND hMDI_Client(const FEN_Contexte* w) {
  if (MDI_bMereMDI(w)) return w->hClientMDI;
  if (bMDI_FilleMDI(w)) return w->pMere->hClientMDI;
  return 0;
}

// Gives 1 when the window may open, otherwise whatever nMSG_Erreur returns.
std::int16_t bMDI_VerifieOuverture(std::int16_t kind, const FEN_Contexte* parent, const char* name) {
  const char* shown = name && *name ? name : "<Inconnue>";
  if (kind == MDI_MERE) return MDI_bMereMDI(parent) ? nMSG_Erreur(MSG_MERE_FILLE, {shown}) : 1;
  if (kind != MDI_FILLE) return 1;
  if (!parent) return nMSG_Erreur(MSG_SANS_MERE, {shown});
  // The client is needed as well as the mother, since hMDI_CreeFille creates the daughter by a
  // message to it.
  if (!MDI_bMereMDI(parent) || !parent->hClientMDI) return nMSG_Erreur(MSG_PAS_MERE, {shown});
  return 1;
}

std::int16_t bMDI_VerifieDrapeaux(std::int16_t kind, std::uint16_t openFlags, const char* name) {
  // Opened as its caller's sibling, a daughter opened from a daughter finds
  // their mother: that is how one daughter opens another.
  if (kind != MDI_FILLE || !(openFlags & FEN_MODALE)) return 1;
  return nMSG_Erreur(MSG_OUVRE_FILLE, {name && *name ? name : "<Inconnue>"});
}

// Creates, registers, then subclasses the client. Registration comes first because WNDMDICLIENT
// finds the mother's record through the client's handle.
std::int16_t bMDI_CreeClient(win::HWND mother, FEN_Contexte* w) {
  win::CLIENTCREATESTRUCT ccs{hMDI_MenuFenetres(mother), MDI_PREMIER_ID};
  // The 1 by 1 size is only a start; vMDI_PlaceClient gives the real one once the bars' heights
  // count.
  win::HWND client = win::CreateWindow(
      "MDICLIENT", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPCHILDREN | win::WS_VSCROLL | win::WS_HSCROLL, 0,
      0, 1, 1, mother, 0, w->hInstance, &ccs);
  // A client that can't be registered is destroyed, so the mother never keeps one whose messages
  // lead to no record.
  if (!client || !bFEN_AjouteHandle(client, w->wSegment, w)) {
    if (client) win::DestroyWindow(client);
    return nMSG_Erreur(MSG_CLIENT);
  }
  w->hClientMDI = client;
  fen::WNDPROC old = fen::SousClasse(client, WNDMDICLIENT);
  // Every client shares the class procedure, so the first one read serves them all.
  if (!g->pfnProcClient) g->pfnProcClient = old;
  return 1;
}

win::HWND hMDI_CreeFille(const char* cls, FEN_Contexte* daughter, std::int16_t x, std::int16_t y, std::int16_t cx,
                         std::int16_t cy) {
  win::HWND client = daughter->pMere.get() ? daughter->pMere->hClientMDI : 0;
  if (!client) return 0;
  // The daughter's record travels in the structure's last field, where the new window can read it
  // during its creation messages.
  win::MDICREATESTRUCT mcs{cls, "", daughter->hInstance, x, y, cx, cy, 0, reinterpret_cast<win::LPARAM>(daughter)};
  return static_cast<win::HWND>(win::SendMessage(client, win::WM_MDICREATE, 0, reinterpret_cast<win::LPARAM>(&mcs)));
}

void vMDI_PlaceClient(FEN_Contexte* mother) {
  if (!MDI_bMereMDI(mother) || !mother->hClientMDI) return;
  win::RECT rc;
  win::GetClientRect(mother->hFenetre, &rc);
  // Icon bars take room at the top, message bars at the bottom; a hidden or missing bar takes
  // none.
  std::int16_t top = HauteurFenetre(BarreCourante(mother->lpBarIcones, mother->nNbBarIcones, mother->nBarIconeCourante));
  std::int16_t bottom = HauteurFenetre(BarreCourante(mother->lpBarres, mother->nNbBarres, mother->nBarreCourante));
  // A mother 400 high inside, with a 30 icon bar and a 20 message bar, gives 400 - 20 - 30 + 1 =
  // 351, placed from y = 30. A mother smaller than its bars would give a negative height, which
  // the move turns into 0.
  std::int16_t height = static_cast<std::int16_t>(rc.bottom - bottom - top + 1);
  win::MoveWindow(mother->hClientMDI, 0, top, rc.right, height > 0 ? height : 0, 1);
  win::UpdateWindow(mother->hFenetre);
}

void vMDI_Commande(FEN_Contexte* mother, const char* code) {
  if (!MDI_bMereMDI(mother) || !mother->hClientMDI) return;
  char c[4] = {};
  // Only three letters count, in either case: "Cascade" and "cas" both become CAS. A shorter code
  // leaves zeros and matches nothing.
  for (int i = 0; i < 3 && code[i]; ++i) c[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(code[i])));
  auto Is = [&](const char* word) { return c[0] == word[0] && c[1] == word[1] && c[2] == word[2]; };
  win::HWND client = mother->hClientMDI;
  // An unknown code does nothing. Closing is sent, so each daughter has answered before the next
  // is asked; iconising and restoring are posted and take effect later.
  if (Is("CAS")) win::SendMessage(client, win::WM_MDICASCADE, 0, 0);
  else if (Is("TIL") || Is("MOS")) win::SendMessage(client, win::WM_MDITILE, 0, 0);
  else if (Is("ARR")) win::SendMessage(client, win::WM_MDIICONARRANGE, 0, 0);
  else if (Is("CLO") || Is("FER")) nMDI_EnvoieFilles(client, win::WM_CLOSE, 0, 0);
  else if (Is("MIN") || Is("ICO")) PosteFilles(client, FEN_MSG_ICONISE);
  else if (Is("RES")) PosteFilles(client, FEN_MSG_MONTRE);
}

FEN_Contexte* pstMDI_FilleActive(const FEN_Contexte* mother) {
  if (!MDI_bMereMDI(mother) || !mother->hClientMDI) return nullptr;
  // The 16-bit reply holds the active daughter in the low word and its maximised flag in the high
  // word, so the flag must be cut off before the value serves as a handle.
  auto active = static_cast<win::HWND>(win::LOWORD(
      static_cast<win::DWORD>(win::SendMessage(mother->hClientMDI, win::WM_MDIGETACTIVE, 0, 0))));
  return active ? pstFEN_ContexteDeHandle(active) : nullptr;
}

bool bMDI_Accelerateur(fen::MSG* msg) {
  if (msg->message != win::WM_KEYDOWN && msg->message != win::WM_SYSKEYDOWN) return false;
  // Follows the climb and ends as the outermost window reached, for the case where no client lies
  // above the focus.
  win::HWND top = msg->hwnd;
  for (win::HWND h = msg->hwnd; h; h = win::GetParent(h)) {
    char cls[16] = {};
    win::GetClassName(h, cls, sizeof cls);
    if (!std::strcmp(cls, "MDICLIENT")) return fen::api::TranslateMDISysAccel(h, msg) != 0;
    top = h;
  }
  // The focus on the mother itself or on one of its bars: its client's
  // daughters all the same.
  const FEN_Contexte* w = top ? pstFEN_ContexteDeHandle(top) : nullptr;
  return w && MDI_bMereMDI(w) && w->hClientMDI && fen::api::TranslateMDISysAccel(w->hClientMDI, msg) != 0;
}

// Sent one after the other, with the replies dropped; the result is always 0.
std::int16_t nMDI_EnvoieFilles(win::HWND client, fen::UINT m, fen::WPARAM wp, win::LPARAM l) {
  for (win::HWND h : Filles(client)) fen::Envoie(h, m, wp, l);
  return 0;
}

win::HMENU hMDI_MenuFenetres(win::HWND h) {
  const MNU_Barre* bar = pstMNU_Barre(pstMNU_MenuFenetre(h), 0);
  // The submenu under the first marked option receives the daughters list. Without a bar the
  // position stays -1, so the bar is read only when there is one.
  std::int16_t at = bar ? nMNU_PremiereOptionMarquee(h) : -1;
  return at >= 0 ? win::GetSubMenu(bar->hMenu, at) : 0;
}

void vMDI_MenuPropre(FEN_Contexte* mother) {
  if (!MDI_bMereMDI(mother) || !mother->hClientMDI) return;
  win::HMENU own = MenuPropre(mother->hFenetre);
  // A mother without a menu of its own leaves the frame's menu as it stands.
  if (own) FixeMenu(mother->hClientMDI, own, hMDI_MenuFenetres(mother->hFenetre));
}

void vMDI_SuitMenu(FEN_Contexte* w) {
  if (MDI_bMereMDI(w)) {
    vMDI_MenuPropre(w);
    return;
  }
  // A daughter in the background must not change the frame, so only the active one goes further.
  if (!bMDI_FilleMDI(w) || pstMDI_FilleActive(w->pMere.get()) != w) return;
  // The frame shows the active daughter's menu, or its own when the
  // daughter has none.
  win::HMENU own = MenuPropre(w->hFenetre);
  if (own) FixeMenu(w->pMere->hClientMDI, own, hMDI_MenuFenetres(w->hFenetre));
  else vMDI_MenuPropre(w->pMere.get());
}

void vMDI_Activation(win::HWND h, FEN_Contexte* w, fen::WPARAM wp, win::LPARAM l) {
  bool active = false;
  win::HWND other = 0;
  // The 32-bit message names the daughter losing activation in wParam and the one gaining it in
  // lParam. The 16-bit one has a flag in wParam, the gaining daughter in the low word and the
  // losing one in the high word. Either way, other ends up as the opposite window.
  if constexpr (win::crack::kWin32) {
    active = static_cast<win::HWND>(l) == h;
    other = static_cast<win::HWND>(active ? wp : l);
  } else {
    active = wp != 0;
    other = static_cast<win::HWND>(active ? win::HIWORD(static_cast<win::DWORD>(l)) : win::LOWORD(static_cast<win::DWORD>(l)));
  }
  if (!bMDI_FilleMDI(w)) {
    vMDI_MenuPropre(w);
    return;
  }
  if (active) vMDI_SuitMenu(w);
  vFEN_Activation(w, active ? 1 : 0, other);
  // Asked of the mother, because bMDI_Palette hands a mother's query on to the daughter now
  // active.
  if (active) fen::Envoie(w->pMere->hFenetre, win::WM_QUERYNEWPALETTE, 0, 0);
}

void vMDI_Detruite(FEN_Contexte* w) {
  if (!bMDI_FilleMDI(w)) return;
  FEN_Contexte* mother = w->pMere.get();
  // The daughter being destroyed may still be among the client's children, so a count of 1 already
  // means no other remains, and the mother's menu comes back.
  if (mother && mother->hClientMDI && Filles(mother->hClientMDI).size() <= 1) vMDI_MenuPropre(mother);
}

// A query for a new palette realises it as foreground, any other message as background; 0 when the
// window has no palette.
std::int16_t nMDI_RealisePalette(win::HWND h, const FEN_Contexte* w, fen::UINT m) {
  win::HWND found = 0;
  const std::uint32_t palette = hIMG_PaletteFenetre(h, w, &found);
  if (!palette) return 0;
  return static_cast<std::int16_t>(m == win::WM_QUERYNEWPALETTE ? nIMG_RealisePalette(h, palette, found)
                                                                 : nIMG_RealisePaletteFond(h, palette, found));
}

// True means the message is answered and out holds the reply; false leaves it to the caller, with
// out untouched.
bool bMDI_Palette(win::HWND h, const FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l, win::LRESULT* out) {
  const auto changer = static_cast<win::HWND>(wp);
  if (MDI_bMereMDI(w)) {
    if (m == win::WM_PALETTECHANGED) {
      if (w->hClientMDI) nMDI_EnvoieFilles(w->hClientMDI, m, wp, l);
      return false;
    }
    // The active daughter realises its palette first. Only if that changed something are the
    // daughters told, with the active one named as the changer so that it skips its own change
    // below.
    const FEN_Contexte* active = pstMDI_FilleActive(w);
    win::LRESULT r = active && active->hFenetre ? fen::Envoie(active->hFenetre, win::WM_QUERYNEWPALETTE, 0, 0) : 0;
    if (r) nMDI_EnvoieFilles(w->hClientMDI, win::WM_PALETTECHANGED, static_cast<fen::WPARAM>(active->hFenetre), 0);
    *out = r;
    return true;
  }
  if (bMDI_FilleMDI(w)) {
    // Answering its own change would make the daughter realise its palette again for nothing.
    if (m == win::WM_PALETTECHANGED && changer == h) return false;
    *out = nMDI_RealisePalette(h, w, m);
    return true;
  }
  win::HWND found = 0;
  const std::uint32_t palette = hIMG_PaletteFenetre(h, w, &found);
  if (!palette) return false;
  if (m == win::WM_PALETTECHANGED) {
    vIMG_PaletteChangee(h, palette, found, changer);
    return false;
  }
  *out = nIMG_RealisePalette(h, palette, found);
  return true;
}

// Frame and daughter each need their own default procedure for the platform's MDI handling; a null
// record falls through to the ordinary one.
win::LRESULT lMDI_Defaut(win::HWND h, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l) {
  if (MDI_bMereMDI(w)) return fen::api::DefFrameProc(h, w->hClientMDI, m, wp, l);
  if (bMDI_FilleMDI(w)) return fen::api::DefMDIChildProc(h, m, wp, l);
  return fen::Defaut(h, m, wp, l);
}

}  // namespace kv

KV_EXPORT win::LRESULT WNDMDICLIENT(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  KvSegment().Select(KvSegment().Home());
  // The client is registered under its mother's record, so w is the mother here.
  auto* w = static_cast<FEN_Contexte*>(pstFEN_RecordDeHandle(h));
  if (!w || !g->pfnProcClient) return fen::Defaut(h, m, wp, l);
  if (m == win::WM_PAINT) {
    // The client shows the mother's own background, not the workspace colour.
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(h, &ps);
    // Without a background brush of its own the mother lends the system's window colour. Returning
    // 0 afterwards keeps the class procedure from painting over it.
    win::HBRUSH brush = w->stCouleurs.hFond ? w->stCouleurs.hFond : hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
    win::FillRect(dc, &ps.rcPaint, brush);
    win::EndPaint(h, &ps);
    return 0;
  }
  fen::WNDPROC proc = g->pfnProcClient;
  // The client's last message: its handle leaves the table and the mother forgets it, so later
  // calls that test hClientMDI do nothing. The class procedure still receives the message for its
  // own cleanup.
  if (m == win::WM_NCDESTROY) {
    bFEN_RetireHandle(h);
    if (w->hClientMDI == h) w->hClientMDI = 0;
  }
  return fen::Appelle(proc, h, m, wp, l);
}
