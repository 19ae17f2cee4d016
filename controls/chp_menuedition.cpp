// The edit popup menu: its five entries, made at client start; the popup
// pending for an object, its entries enabled by what the object and the
// clipboard allow, shown, and a chosen entry sent to the object's control
// and posted as a runtime event.
#include "controls/chp_menuedition.h"

#include <cstring>
#include <string>

#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "core/fic.h"
#include "core/msg.h"
#include "kv/lien.h"
#include "kv/segment.h"
#include "output/img.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "win/clipboard.h"
#include "win/memory.h"
#include "win/menu.h"
#include "win/menuloop.h"
#include "win/message.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr int NB_ENTREES = 5;
constexpr int ENTREE_COLLER = 2, ENTREE_INSERER = 3, ENTREE_SUPPRIMER = 4;
const char* const kEntrees[NB_ENTREES] = {"Couper", "Copier", "Coller", "Ins\xE9rer", "Supprimer"};
const char kInsererColler[] = "Ins\xE9rer && coller";
// The runtime events of the entries, in their order.
const std::int16_t kEvenements[NB_ENTREES] = {EVE_COUPER, EVE_COPIER, EVE_COLLER, EVE_INSERER, EVE_SUPPRIMER};

struct MenuGlobals {
  win::HMENU hMenu;                  // the popup menu
  std::uint16_t wIds[NB_ENTREES];    // command ids of the entries
  CHP_MenuEdition stAttente;         // the popup pending, its object null when none
};
win::PerClient<MenuGlobals> g(KvSegment());

// The clipboard's text, empty when it holds none.
std::string TextePressePapiers() {
  std::string text;
  if (!win::IsClipboardFormatAvailable(win::CF_TEXT) || !win::OpenClipboard(0)) return text;
  if (win::HANDLE h = win::GetClipboardData(win::CF_TEXT))
    if (const char* p = static_cast<const char*>(win::GlobalLock(h))) {
      text = p;
      win::GlobalUnlock(h);
    }
  win::CloseClipboard();
  return text;
}

// An image pastes a bitmap, or a file of a known picture kind named by
// the clipboard's text.
bool ImageACollage() {
  if (win::IsClipboardFormatAvailable(win::CF_BITMAP)) return true;
  std::string name = TextePressePapiers();
  if (name.empty() || name.size() >= 260) return false;
  char path[260];
  std::memcpy(path, name.c_str(), name.size() + 1);
  std::int16_t kind = nIMG_TypeFichier(path, FIC_AUCUN);
  return kind != IMG_AUCUNE && kind != IMG_INCONNU;
}

}  // namespace

void vCHP_CreeMenuEdition() {
  MenuGlobals& c = *g;
  c.hMenu = win::CreatePopupMenu();
  c.stAttente = {};
  // The entries take ids from the runtime's dynamic command ids.
  std::uint16_t first = wMSG_PrendIds(NB_ENTREES);
  for (int i = 0; i < NB_ENTREES; ++i) {
    c.wIds[i] = static_cast<std::uint16_t>(first + i);
    if (!c.hMenu || !win::AppendMenu(c.hMenu, win::MF_STRING, c.wIds[i], kEntrees[i])) win::MessageBeep(0);
  }
}

std::int16_t nCHP_DetruitMenuEdition() {
  MenuGlobals& c = *g;
  std::int16_t ok = c.hMenu ? win::DestroyMenu(c.hMenu) : 1;
  c.hMenu = 0;
  c.stAttente = {};
  return ok;
}

win::HMENU hCHP_MenuEdition() { return g->hMenu; }

void vCHP_NoteMenuEdition(FEN_Objet* object, std::uint32_t value, std::int16_t x, std::int16_t y) {
  g->stAttente = CHP_MenuEdition{Lien<FEN_Objet>::De(object), value, x, y};
}

std::int16_t bCHP_LitMenuEdition(CHP_MenuEdition* out) {
  const CHP_MenuEdition& p = g->stAttente;
  if (!p.pObjet) return 0;
  *out = p;
  return 1;
}

void vCHP_PrepareMenuEdition(const FEN_Objet* o) {
  MenuGlobals& c = *g;
  if (!c.hMenu) return;
  win::UINT flags[NB_ENTREES];
  for (win::UINT& f : flags) f = win::MF_DISABLED | win::MF_GRAYED;
  flags[0] = flags[1] = win::MF_ENABLED;
  if (o->nType == O_IMAGE) {
    if (ImageACollage()) flags[ENTREE_COLLER] = win::MF_ENABLED;
  } else {
    bool text = win::IsClipboardFormatAvailable(win::CF_TEXT) != 0;
    if (text) flags[ENTREE_COLLER] = win::MF_ENABLED;
    if (!win::ModifyMenu(c.hMenu, c.wIds[ENTREE_INSERER], win::MF_BYCOMMAND | win::MF_STRING, c.wIds[ENTREE_INSERER],
                         text ? kInsererColler : kEntrees[ENTREE_INSERER]))
      win::MessageBeep(0);
  }
  // A table inserts and deletes rows; it takes no paste.
  if (o->nType == O_TABLEAU) {
    flags[ENTREE_INSERER] = flags[ENTREE_SUPPRIMER] = win::MF_ENABLED;
    flags[ENTREE_COLLER] = win::MF_DISABLED | win::MF_GRAYED;
  }
  for (int i = 0; i < NB_ENTREES; ++i)
    if (win::EnableMenuItem(c.hMenu, c.wIds[i], win::MF_BYCOMMAND | flags[i]) < 0) win::MessageBeep(0);
}

void vCHP_AfficheMenuEdition(const FEN_Objet* o, win::HWND window, std::int16_t x, std::int16_t y) {
  vCHP_PrepareMenuEdition(o);
  if (g->hMenu) win::TrackPopupMenu(g->hMenu, win::TPM_LEFTBUTTON, x, y, 0, window, nullptr);
}

std::int16_t nCHP_CommandeEdition(FEN_Objet* o, std::uint32_t value, std::uint16_t control, std::uint16_t code,
                                  std::uint16_t id) {
  if (control || code || !o) return 0;
  for (int i = 0; i < NB_ENTREES; ++i) {
    if (g->wIds[i] != id) continue;
    g->stAttente = {};
    win::HWND target = o->nType == O_TABLEAU ? pCHP_Description<TAB_Tableau>(o)->hEditeur
                       : o->hControle                ? o->hControle
                                                     : o->hObjet;
    if (target && win::SendMessage(target, CHP_MSG_EDITION, static_cast<win::WPARAM>(i + 1),
                                   static_cast<win::LPARAM>(value)))
      bEVE_PosteEvenement(o->pFenetre.get(), kEvenements[i], o);
    return 1;
  }
  return 0;
}

FEN_Objet* pstEVE_ObjetSousPoint(FEN_Contexte* w, win::POINT client) {
  vCHP_NoteMenuEdition(nullptr, 0, 0, 0);
  FEN_Objet* head = w->pTete.get();
  constexpr std::int16_t CELLULE = 1, SELECTEURS = 6;
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get()) {
    if (o->nType != O_TABLEAU || !o->hObjet || !bCHP_PeutPrendreFocus(o)) continue;
    win::POINT p = client;
    win::MapWindowPoints(w->hFenetre, o->hObjet, &p, 1);
    TAB_Colonne* c = nullptr;
    std::int16_t row = -1;
    const std::int16_t zone = nFEN_ZoneTableau(o, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), &c, &row);
    if (zone == CELLULE && c && c->pObjet) return c->pObjet.get();
    const std::uint16_t flags = pstTAB_Description(o)->wFlags;  // packed: by value
    if (zone == SELECTEURS && (flags & TAB_MENU_EDITION)) {
      win::POINT screen = client;
      win::ClientToScreen(w->hFenetre, &screen);
      vCHP_NoteMenuEdition(o, 1, static_cast<std::int16_t>(screen.x), static_cast<std::int16_t>(screen.y));
      bEVE_PosteEvenement(w, EVE_MENU_EDITION, o);
      return nullptr;
    }
  }
  win::HWND child = win::ChildWindowFromPoint(w->hFenetre, client);
  FEN_Objet* o = child && child != w->hFenetre ? pstFEN_ObjetDeHandle(child, w) : nullptr;
  return o ? o : head;
}

}  // namespace kv
