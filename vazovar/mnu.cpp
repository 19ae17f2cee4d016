// Window menus: records built from the MENU description, kept in step with
// the platform's menus by position.
#include "vazovar/mnu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/dynapi.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen_info.h"
#include "win/menu.h"
#include "win/menuloop.h"
#include "win/window.h"

namespace kv {
namespace {

// Keeps, for each client, a linked list of window menus, their bars and pop-ups, and trees of
// options, and mirrors the shown options in platform menus. Loading goes from bMNU_ChargeOptions
// through nMNU_CreeMenu to nMNU_AjouteOption for each entry; later changes of state, access or
// text reach the platform through MetAJour. An option's place in its platform menu is not stored
// but counted from its shown siblings, so records and menus must change together. Code that can
// change visibility therefore takes the old visibility first, alters the record, then calls
// MetAJour. Bars and options share one range of identifiers, and both are freed with the platform
// menus they hold.
constexpr std::uint16_t MSG_ABSENT = 1036, MSG_AJOUT = 1037, MSG_DESTRUCTION = 1038, MSG_BARRE = 1047;
constexpr std::size_t ENTREE = 61, ENVELOPPE = 32;
constexpr std::uint16_t ENVELOPPE_GENRE = 4;
constexpr std::uint16_t PREMIER_ID = 0x0100, DERNIER_ID = 0x7FFF;
// Size of the table of current parents while loading; deeper entries are treated as level 15.
constexpr int NIVEAUX = 16;

struct MnuGlobals {
  Lien<MNU_Fenetre> premier, dernier;  // the client's window menus
  std::uint16_t wMarque;               // 100 once the list is made
  std::uint16_t wProchainId;           // the next command identifier tried
};
win::PerClient<MnuGlobals> g(KvSegment());

// Gives a zeroed record without running a constructor, so an all-zero link must read as empty.
// Null when memory is short.
template <class T>
T* Nouveau() {
  auto* p = static_cast<T*>(pMEM_Alloue(sizeof(T)));
  if (p) std::memset(p, 0, sizeof(T));
  return p;
}

// A null text is stored as an empty one, and a text too long for the field is cut with its
// terminator kept.
void Copie(char* out, std::size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// --- walking the option trees ---

template <class F>
MNU_Option* Parcourt(MNU_Option* first, const F& f) {
  // Depth first: an option, then its children, then its next sibling. The links are read after f
  // has run, so f must not free or unlink the option it is given. The walk stops at the first
  // option for which f answers true.
  for (MNU_Option* o = first; o; o = o->suivante.get()) {
    if (f(o)) return o;
    if (MNU_Option* in = Parcourt(o->premierFils.get(), f)) return in;
  }
  return nullptr;
}

// Goes through the bars in the order they were made; a null menu gives null. A callback that only
// answers false visits every option, which is how vMNU_AppliqueAcces uses it.
template <class F>
MNU_Option* ParcourtFenetre(MNU_Fenetre* m, const F& f) {
  for (MNU_Barre* b = m ? m->premiere.get() : nullptr; b; b = b->suivante.get())
    if (MNU_Option* o = Parcourt(b->premiere.get(), f)) return o;
  return nullptr;
}

// Pop-up numbers are tested along with option identifiers, over all the client's windows, because
// nMNU_Supprime takes either kind in the same parameter. The window bar's number 0 lies below the
// range and cannot clash.
bool IdPris(std::uint16_t id) {
  for (MNU_Fenetre* m = g->premier.get(); m; m = m->suivante.get()) {
    for (MNU_Barre* b = m->premiere.get(); b; b = b->suivante.get())
      if (b->wNumero == id) return true;
    if (ParcourtFenetre(m, [id](MNU_Option* o) { return o->wId == id; })) return true;
  }
  return false;
}

// The counter moves on even when the value tried is in use, and returns to 0x0100 once it leaves
// the range: after 0x7FFF it holds 0x8000, so the next try is 0x0100. Each value is tried at most
// once, 32512 in all; 0 means that none is free.
std::uint16_t NouvelId() {
  MnuGlobals& s = *g;
  for (int tries = 0; tries <= DERNIER_ID - PREMIER_ID; ++tries) {
    std::uint16_t id = s.wProchainId < PREMIER_ID || s.wProchainId > DERNIER_ID ? PREMIER_ID : s.wProchainId;
    s.wProchainId = static_cast<std::uint16_t>(id + 1);
    if (!IdPris(id)) return id;
  }
  return 0;
}

// Tells whether the option has an item in its platform menu. Positions are counted with this test,
// so an item must be added or removed whenever its answer changes.
bool Affichee(const MNU_Option* o) { return !(o->wEtat & MNU_INVISIBLE) && o->bPermise; }

MNU_Option* PremiereSoeur(const MNU_Option* o) {
  MNU_Option* first = const_cast<MNU_Option*>(o);
  while (MNU_Option* p = first->precedente.get()) first = p;
  return first;
}

win::UINT Drapeaux(const MNU_Option* o) {
  // These three bits have the values of the platform's grayed, checked and separator flags and
  // pass straight through. MNU_INVISIBLE is masked out, as it concerns only the records.
  win::UINT f = o->wEtat & (MNU_GRISE | MNU_MARQUE | MNU_SEPARATEUR);
  if (o->wEtat & MNU_SOUS_MENU) f |= win::MF_POPUP;
  return f;
}

// For an item that opens a sub-menu the platform expects the menu handle where a command has its
// identifier.
win::UINT Element(const MNU_Option* o) { return o->wEtat & MNU_SOUS_MENU ? o->hSousMenu : o->wId; }

void Barre(win::HWND window) {
  if (win::IsWindow(window)) win::DrawMenuBar(window);
}

bool AccesPermis(const char* list, const char* name) {
  // An empty list allows everyone, even without a name; a list that is not empty refuses an empty
  // name.
  if (!list[0]) return true;
  if (!name || !name[0]) return false;
  std::size_t n = std::strlen(name);
  for (const char* p = list; *p;) {
    const char* comma = std::strchr(p, ',');
    // Whole pieces are compared, with case and blanks counting. With the list "AB,CD" the name
    // "CD" fails on "AB", then matches after the comma, while "C" is refused because its length
    // differs.
    std::size_t len = comma ? static_cast<std::size_t>(comma - p) : std::strlen(p);
    if (len == n && std::strncmp(p, name, n) == 0) return true;
    if (!comma) break;
    p = comma + 1;
  }
  return false;
}

// Shows or hides the option by position after a change of its state or
// access; a shown option is modified in place.
void MetAJour(MNU_Option* o, bool wasShown) {
  bool shown = Affichee(o);
  // The position depends only on the siblings before the option, not on its own state, so the same
  // number serves to remove, insert or modify it.
  std::int16_t at = nMNU_PositionOption(o);
  char text[MNU_LIBELLE + 32];
  vMNU_TexteAvecRaccourci(o, text, sizeof text);
  const char* content = o->wEtat & MNU_SEPARATEUR ? nullptr : text;
  if (wasShown && !shown) {
    // RemoveMenu takes the item out without destroying its sub-menu, so the same handle can be
    // inserted again when the option is shown.
    win::RemoveMenu(o->hMenuParent, static_cast<win::UINT>(at), win::MF_BYPOSITION);
  } else if (!wasShown && shown) {
    win::InsertMenu(o->hMenuParent, static_cast<win::UINT>(at), win::MF_BYPOSITION | Drapeaux(o), Element(o), content);
  } else if (shown) {
    win::ModifyMenu(o->hMenuParent, static_cast<win::UINT>(at), win::MF_BYPOSITION | Drapeaux(o), Element(o), content);
  }
}

// Frees the option and everything below it, children first. Its siblings' links are left alone:
// the caller either has detached it or is dropping the whole list.
void LibereOption(MNU_Option* o) {
  for (MNU_Option* c = o->premierFils.get(); c;) {
    MNU_Option* next = c->suivante.get();
    LibereOption(c);
    c = next;
  }
  // The handle may already be gone, since the DeleteMenu in Detache destroys the sub-menu of the
  // item it deletes; hence the IsMenu test.
  if (o->hSousMenu && win::IsMenu(o->hSousMenu)) win::DestroyMenu(o->hSousMenu);
  bMEM_Libere(o);
}

// Does not unlink the bar from its window, which is left to DetacheBarre or to bMNU_DetruitMenu.
// The record is freed even when the platform refuses to destroy the menu.
bool LibereBarre(MNU_Fenetre* m, MNU_Barre* b) {
  for (MNU_Option* o = b->premiere.get(); o;) {
    MNU_Option* next = o->suivante.get();
    LibereOption(o);
    o = next;
  }
  bool ok = true;
  if (win::IsMenu(b->hMenu)) {
    // A menu still attached to a window must be taken off before it is destroyed. Only the bar
    // numbered 0 is ever attached, and only if the window still shows this very handle.
    if (b->wNumero == 0 && win::IsWindow(m->hFenetre) && win::GetMenu(m->hFenetre) == b->hMenu)
      win::SetMenu(m->hFenetre, 0);
    ok = win::DestroyMenu(b->hMenu) != 0;
  }
  if (!ok) nMSG_Erreur(MSG_DESTRUCTION, {static_cast<int>(b->wNumero), static_cast<int>(m->hFenetre)});
  bMEM_Libere(b);
  return ok;
}

// Takes an option out of its siblings' list and its menu.
void Detache(MNU_Fenetre* m, MNU_Option* o) {
  // Must come before the links change, because the position is counted through the siblings.
  if (Affichee(o))
    win::DeleteMenu(o->hMenuParent, static_cast<win::UINT>(nMNU_PositionOption(o)), win::MF_BYPOSITION);
  MNU_Option* before = o->precedente.get();
  MNU_Option* after = o->suivante.get();
  if (before) before->suivante = after;
  if (after) after->precedente = before;
  MNU_Option* parent = o->parent.get();
  MNU_Barre* bar = nullptr;
  // Only an option without a parent option hangs directly from a bar, and the bar is recognised by
  // its menu handle.
  for (MNU_Barre* b = m->premiere.get(); b && !parent && !bar; b = b->suivante.get())
    if (b->hMenu == o->hMenuParent) bar = b;
  if (parent) {
    if (parent->premierFils == o) parent->premierFils = after;
    if (parent->dernierFils == o) parent->dernierFils = before;
  } else if (bar) {
    if (bar->premiere == o) bar->premiere = after;
    if (bar->derniere == o) bar->derniere = before;
  }
}

// Only unlinks; LibereBarre must follow to free the record and its menu.
void DetacheBarre(MNU_Fenetre* m, MNU_Barre* b) {
  MNU_Barre* before = b->precedente.get();
  MNU_Barre* after = b->suivante.get();
  if (before) before->suivante = after;
  else m->premiere = after;
  if (after) after->precedente = before;
  else m->derniere = before;
}

MNU_Fenetre* CreeFenetre(win::HWND window) {
  MnuGlobals& s = *g;
  // After vMNU_Init the mark is 0, so the first menu made starts an empty list and sets the
  // identifier counter.
  if (s.wMarque != 100) s = MnuGlobals{{}, {}, 100, PREMIER_ID};
  // A window has one record, so asking again gives the existing one.
  if (MNU_Fenetre* m = pstMNU_MenuFenetre(window)) return m;
  auto* m = Nouveau<MNU_Fenetre>();
  if (!m) return nullptr;
  m->hFenetre = window;
  m->precedente = s.dernier.get();
  if (MNU_Fenetre* last = s.dernier.get()) last->suivante = m;
  else s.premier = m;
  s.dernier = m;
  return m;
}

}  // namespace

// Clearing the mark makes the next CreeFenetre start afresh. The records are not walked or freed
// here.
void vMNU_Init() { *g = MnuGlobals{}; }

void vMNU_EncapsuleEntree(dyn::Espace menu, DYN_HandleObjet* root) {
  if (!menu || !*root) return;
  std::uint8_t wrapper[ENVELOPPE] = {};
  // Bytes 0-1 hold the kind, 2-3 the old root handle, and the rest stay zero.
  std::memcpy(wrapper, &ENVELOPPE_GENRE, 2);
  std::memcpy(wrapper + 2, root, 2);
  DYN_HandleObjet h = dyn::hDynAjouteCopie(menu, sizeof wrapper, wrapper);
  // If the copy cannot be added the root stays unwrapped, which nMNU_EntreeReelle accepts as it
  // is.
  if (h) *root = h;
}

DYN_HandleObjet nMNU_EntreeReelle(dyn::Espace menu, DYN_HandleObjet root) {
  // The size is tested first: a list of whole 61-byte entries cannot be 32 bytes long. The kind is
  // then checked as well before the inner handle is used.
  if (!menu || !root || dyn::nDynTaille(menu, root) != ENVELOPPE) return root;
  const auto* w = static_cast<const std::uint8_t*>(dyn::pDynObjet(menu, root));
  std::uint16_t kind = 0, real = 0;
  std::memcpy(&kind, w, 2);
  std::memcpy(&real, w + 2, 2);
  return kind == ENVELOPPE_GENRE ? real : root;
}

std::int16_t bMNU_ChargeOptions(dyn::Espace menu, DYN_HandleObjet root, win::HWND window, std::int16_t skipLast) {
  // An existing bar is kept, so loading twice appends the options to it.
  if (!nMNU_CreeMenu(window, 0)) return 0;
  std::uint16_t size = dyn::nDynTaille(menu, root);
  // A remainder shorter than an entry is ignored: 200 bytes make 3 entries. A wrapper's 32 bytes
  // would make none, so the root must be the entry list itself.
  std::size_t count = size / ENTREE;
  if (skipLast && count) --count;
  // Holds the last option identifier seen at each level. With levels 0, 1, 1, 2 the fourth entry
  // takes parents[1], the identifier of the third.
  std::uint16_t parents[NIVEAUX] = {};
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t e[ENTREE];
    // The address is asked for again on each round and the entry copied out, so no pointer into
    // the space is held while the option is being added.
    const auto* all = static_cast<const std::uint8_t*>(dyn::pDynObjet(menu, root));
    if (!all) return 0;
    std::memcpy(e, all + i * ENTREE, ENTREE);
    auto w16 = [&e](std::size_t at) {
      std::uint16_t v;
      std::memcpy(&v, e + at, 2);
      return v;
    };
    int level = e[9] < NIVEAUX ? e[9] : NIVEAUX - 1;
    bool separator = w16(14) != 0;
    char text[MNU_LIBELLE] = {};
    std::uint16_t textHandle = w16(6);
    if (!separator && textHandle) {
      // "\t" and "\a" are written as two characters.
      const char* t = pszPRJ_TexteLangueObjet(menu, textHandle);
      std::size_t n = 0;
      for (const char* p = t ? t : ""; *p && n < sizeof text - 1; ++p) {
        if (p[0] == '\\' && (p[1] == 't' || p[1] == 'a')) {
          // The written \a becomes character 8, not C's own '\a', which is 7.
          text[n++] = p[1] == 't' ? '\t' : '\b';
          ++p;
        } else {
          text[n++] = *p;
        }
      }
    }
    // The first colon splits label and help: "Open:Opens a file" gives "Open" and "Opens a file".
    // Both share the one buffer, so together they are limited to 200 characters. The help points
    // into it, which is enough because nMNU_AjouteOption copies its texts.
    char* colon = std::strchr(text, ':');
    const char* help = "";
    if (colon) {
      *colon = 0;
      help = colon + 1;
    }
    // One byte more than the field, so a name filling all 20 bytes is still terminated.
    char name[21] = {};
    std::memcpy(name, e + 18, 20);
    std::uint16_t access = w16(41);
    const char* list = access ? pszPRJ_TexteLangueObjet(menu, access) : "";
    std::int16_t flag;
    std::memcpy(&flag, e + 43, 2);
    // Level 0 goes to the window's bar, number 0; a deeper entry goes under the latest option one
    // level up.
    MNU_Modele m{window, level ? parents[level - 1] : std::uint16_t{0}, level == 0, text, help, 0, "", name,
                 static_cast<std::uint16_t>(separator ? MNU_SEPARATEUR : 0), w16(4), w16(12), list ? list : "", flag};
    std::uint16_t id = nMNU_AjouteOption(m);
    // A separator cannot be a parent, since pstMNU_Option passes over it, so its identifier is not
    // kept.
    if (!id || separator) continue;
    parents[level] = id;
    // The new identifier is written back into bytes 2-3 of the entry, through an address taken
    // after the option was added.
    auto* out = static_cast<std::uint8_t*>(dyn::pDynObjet(menu, root));
    if (out) std::memcpy(out + i * ENTREE + 2, &id, 2);
  }
  return 1;
}

void vMNU_ActiveBarre(win::HWND window) {
  MNU_Barre* b = pstMNU_Barre(pstMNU_MenuFenetre(window), 0);
  if (!b) return;
  // Only the bar's own items are enabled. Hidden options have no item, and those grey by their own
  // state stay grey.
  for (MNU_Option* o = b->premiere.get(); o; o = o->suivante.get())
    if (Affichee(o) && !(o->wEtat & MNU_GRISE))
      win::EnableMenuItem(b->hMenu, static_cast<win::UINT>(nMNU_PositionOption(o)), win::MF_BYPOSITION | win::MF_ENABLED);
  Barre(window);
}

std::int16_t bMNU_DetruitMenu(win::HWND window) {
  MnuGlobals& s = *g;
  MNU_Fenetre* m = pstMNU_MenuFenetre(window);
  if (!m) return 1;
  // The bars go first, while the window record still exists, because LibereBarre reads the window
  // handle from it. They need no unlinking, as the whole list is dropped.
  for (MNU_Barre* b = m->premiere.get(); b;) {
    MNU_Barre* next = b->suivante.get();
    LibereBarre(m, b);
    b = next;
  }
  MNU_Fenetre* before = m->precedente.get();
  MNU_Fenetre* after = m->suivante.get();
  if (before) before->suivante = after;
  else s.premier = after;
  if (after) after->precedente = before;
  else s.dernier = before;
  bMEM_Libere(m);
  return 1;
}

std::uint16_t nMNU_CreeMenu(win::HWND window, std::uint16_t popup) {
  MNU_Fenetre* m = CreeFenetre(window);
  if (!m) return 0;
  // A second request for the bar succeeds without making anything; pop-ups are new each time.
  if (!popup && pstMNU_Barre(m, 0)) return 1;
  auto* b = Nouveau<MNU_Barre>();
  std::uint16_t number = popup ? NouvelId() : 0;
  // A pop-up for which no number is free gets no menu and takes the failure path below.
  win::HMENU h = b && (number || !popup) ? (popup ? win::CreatePopupMenu() : win::CreateMenu()) : 0;
  // A child window (an MDI daughter) keeps its bar for its mother's frame
  // to show while it is active.
  bool child = (static_cast<win::DWORD>(win::GetWindowLong(window, win::GWL_STYLE)) & win::WS_CHILD) != 0;
  // The menu is attached before the record is linked, so a failure only has to destroy the menu
  // and free the record.
  if (!h || (!popup && !child && !win::SetMenu(window, h))) {
    if (h) win::DestroyMenu(h);
    if (b) bMEM_Libere(b);
    return static_cast<std::uint16_t>(nMSG_Erreur(MSG_BARRE, {static_cast<int>(window)}));
  }
  b->wNumero = number;
  b->hMenu = h;
  b->precedente = m->derniere.get();
  if (MNU_Barre* last = m->derniere.get()) last->suivante = b;
  else m->premiere = b;
  m->derniere = b;
  return popup ? number : 1;
}

std::uint16_t nMNU_AjouteOption(const MNU_Modele& t) {
  MNU_Fenetre* m = pstMNU_MenuFenetre(t.hFenetre);
  auto* o = m ? Nouveau<MNU_Option>() : nullptr;
  std::uint16_t id = o ? NouvelId() : 0;
  auto fail = [&]() -> std::uint16_t {
    // The record must not be linked when this runs, or the lists would point to freed memory.
    if (o) bMEM_Libere(o);
    return static_cast<std::uint16_t>(
        nMSG_Erreur(MSG_AJOUT, {t.pszLibelle ? t.pszLibelle : "", static_cast<int>(t.wParent),
                                static_cast<int>(t.hFenetre)}) + 1);
  };
  if (!id) return fail();
  o->wId = id;
  o->hFenetre = t.hFenetre;
  Copie(o->szLibelle, sizeof o->szLibelle, t.pszLibelle);
  Copie(o->szAide, sizeof o->szAide, t.pszAide);
  o->wModificateur = t.wModificateur;
  Copie(o->szTouche, sizeof o->szTouche, t.pszTouche);
  Copie(o->szNom, sizeof o->szNom, t.pszNom);
  o->wEtat = t.wEtat;
  o->wNumero = t.wNumero;
  o->hCode = t.hCode;
  Copie(o->szAcces, sizeof o->szAcces, t.pszAcces);
  o->nFlag = t.nFlag;
  // An option with an access list starts hidden, until vMNU_AppliqueAcces brings a name the list
  // contains.
  o->bPermise = o->szAcces[0] == 0;

  MNU_Option* last = nullptr;
  if (MNU_Barre* b = t.bParentEstBarre ? pstMNU_Barre(m, t.wParent) : nullptr) {
    o->hMenuParent = b->hMenu;
    last = b->derniere.get();
    if (last) last->suivante = o;
    else b->premiere = o;
    b->derniere = o;
  } else {
    MNU_Option* parent = t.bParentEstBarre ? nullptr : pstMNU_Option(t.hFenetre, t.wParent, 1);
    if (!parent) return fail();
    // The first child turns a plain option into the head of a sub-menu. If the parent is shown,
    // MetAJour changes its item in place from a command to a pop-up; if hidden, it is inserted as
    // one when it is next shown.
    if (!(parent->wEtat & MNU_SOUS_MENU)) {
      bool shown = Affichee(parent);
      parent->hSousMenu = win::CreateMenu();
      if (!parent->hSousMenu) return fail();
      parent->wEtat |= MNU_SOUS_MENU;
      if (shown) MetAJour(parent, true);
    }
    o->hMenuParent = parent->hSousMenu;
    o->parent = parent;
    last = parent->dernierFils.get();
    if (last) last->suivante = o;
    else parent->premierFils = o;
    parent->dernierFils = o;
  }
  o->precedente = last;
  // Appending is correct because the new option is also last among its siblings. A hidden one gets
  // its item later from MetAJour.
  if (Affichee(o)) {
    char text[MNU_LIBELLE + 32];
    vMNU_TexteAvecRaccourci(o, text, sizeof text);
    bool separator = o->wEtat & MNU_SEPARATEUR;
    if (!win::AppendMenu(o->hMenuParent, Drapeaux(o), id, separator ? nullptr : text)) {
      // Unlinked again before it goes.
      if (last) last->suivante = Lien<MNU_Option>{};
      if (MNU_Option* p = o->parent.get()) {
        // With no earlier sibling the option was alone, so both ends of the list become empty;
        // otherwise only the last link goes back.
        if (!last) p->premierFils = Lien<MNU_Option>{};
        p->dernierFils = last;
      } else if (MNU_Barre* b = pstMNU_Barre(m, t.wParent)) {
        if (!last) b->premiere = Lien<MNU_Option>{};
        b->derniere = last;
      }
      return fail();
    }
  }
  return id;
}

std::int16_t nMNU_Supprime(win::HWND window, std::uint16_t id) {
  MNU_Fenetre* m = pstMNU_MenuFenetre(window);
  // Bars are looked up before options, and 0 matches the window's bar.
  if (MNU_Barre* b = pstMNU_Barre(m, id)) {
    DetacheBarre(m, b);
    LibereBarre(m, b);
    Barre(window);
    return 1;
  }
  // Without a bar, 0 is not searched as an option. Separators are not found either, so they go
  // only with the menu that holds them.
  MNU_Option* o = id ? pstMNU_Option(window, id, 1) : nullptr;
  if (!o) return nMSG_Erreur(MSG_DESTRUCTION, {static_cast<int>(id), static_cast<int>(window)});
  // Detaching needs the option's links and state, so it comes before the release.
  Detache(m, o);
  LibereOption(o);
  Barre(window);
  return 1;
}

std::uint16_t nMNU_FixeEtat(MNU_Option* o, std::uint16_t state) {
  bool wasShown = Affichee(o);
  // The sub-menu bit must agree with hSousMenu, so the caller can neither set nor clear it: state
  // 0x0001 on an option holding 0x0010 gives 0x0011. The bar is not redrawn here.
  o->wEtat = static_cast<std::uint16_t>((state & ~MNU_SOUS_MENU) | (o->wEtat & MNU_SOUS_MENU));
  MetAJour(o, wasShown);
  return o->wEtat;
}

void vMNU_FixeRaccourci(MNU_Option* o, std::uint16_t modifier, const char* key) {
  o->wModificateur = modifier;
  Copie(o->szTouche, sizeof o->szTouche, key);
  // The shortcut is part of the item's text, so a shown item has to be rewritten.
  if (Affichee(o)) MetAJour(o, true);
}

void vMNU_AppliqueAcces(win::HWND window, const char* name) {
  ParcourtFenetre(pstMNU_MenuFenetre(window), [name](MNU_Option* o) {
    // False keeps the walk going. Options without a list are allowed from the start and are left
    // alone.
    if (!o->szAcces[0]) return false;
    bool wasShown = Affichee(o);
    o->bPermise = AccesPermis(o->szAcces, name) ? 1 : 0;
    // Each option is updated at once, in sibling order, so the ones before it already match the
    // platform menu when its position is counted.
    MetAJour(o, wasShown);
    return false;
  });
  Barre(window);
}

std::int16_t nMNU_FixeLibelle(win::HWND window, std::uint16_t number, const char* label, const char* help) {
  MNU_Option* o = pstMNU_Option(window, number, 0);
  if (!o) return 0;
  Copie(o->szLibelle, sizeof o->szLibelle, label);
  Copie(o->szAide, sizeof o->szAide, help);
  if (Affichee(o)) MetAJour(o, true);
  // Only an option without a parent can appear on the bar itself.
  if (!o->parent) Barre(window);
  return static_cast<std::int16_t>(number);
}

std::int16_t nMNU_Affiche(win::HWND window, std::uint16_t popup, std::int16_t grey, std::int16_t x, std::int16_t y) {
  MNU_Barre* b = pstMNU_Barre(pstMNU_MenuFenetre(window), popup);
  if (!b) return nMSG_Erreur(MSG_ABSENT, {static_cast<int>(popup), static_cast<int>(window)});
  if (popup) {
    // The client point is recorded even when bit 1 then stops the pop-up from being shown; only a
    // converted copy goes to the platform, which wants screen coordinates.
    b->nX = x;
    b->nY = y;
    if (grey & 2) return 1;
    win::POINT p{x, y};
    win::ClientToScreen(window, &p);
    return win::TrackPopupMenu(b->hMenu, 0, p.x, p.y, 0, window, nullptr);
  }
  b->wGris = static_cast<std::int16_t>(grey & 2);
  for (MNU_Option* o = b->premiere.get(); o; o = o->suivante.get()) {
    // Options grey by their own state are skipped, so lifting the grey from the bar does not
    // enable them.
    if (!Affichee(o) || (o->wEtat & MNU_GRISE)) continue;
    win::UINT enable = b->wGris ? win::MF_GRAYED : win::MF_ENABLED;
    win::EnableMenuItem(b->hMenu, static_cast<win::UINT>(nMNU_PositionOption(o)), win::MF_BYPOSITION | enable);
  }
  Barre(window);
  return 1;
}

MNU_Fenetre* pstMNU_MenuFenetre(win::HWND window) {
  for (MNU_Fenetre* m = g->premier.get(); m; m = m->suivante.get())
    if (m->hFenetre == window) return m;
  return nullptr;
}

MNU_Barre* pstMNU_Barre(MNU_Fenetre* m, std::uint16_t number) {
  for (MNU_Barre* b = m ? m->premiere.get() : nullptr; b; b = b->suivante.get())
    if (b->wNumero == number) return b;
  return nullptr;
}

MNU_Option* pstMNU_Option(win::HWND window, std::uint16_t idOrNumber, std::int16_t byId) {
  return ParcourtFenetre(pstMNU_MenuFenetre(window), [=](MNU_Option* o) {
    // Separators are passed over whichever key is used. With a repeated option number the first in
    // walk order is taken.
    return (byId ? o->wId : o->wNumero) == idOrNumber && !(o->wEtat & MNU_SEPARATEUR);
  });
}

MNU_Option* pstMNU_OptionActive(win::HWND window, std::uint16_t id) {
  MNU_Option* o = pstMNU_Option(window, id, 1);
  // The parents are checked too: a shown option inside a hidden sub-menu may not run. The grey
  // state is tested on the option alone.
  for (MNU_Option* up = o; up; up = up->parent.get())
    if (!Affichee(up)) return nullptr;
  return o && !(o->wEtat & MNU_GRISE) ? o : nullptr;
}

std::uint16_t nMNU_OptionParRaccourci(win::HWND window, std::uint16_t modifier, const char* key) {
  // Modifier and key text must match exactly, case included. The first match decides: if it may
  // not run, the answer is 0.
  MNU_Option* o = ParcourtFenetre(pstMNU_MenuFenetre(window), [&](MNU_Option* x) {
    return x->wModificateur == modifier && x->szTouche[0] && key && std::strcmp(x->szTouche, key) == 0;
  });
  return o && pstMNU_OptionActive(window, o->wId) ? o->wId : 0;
}

std::uint16_t nMNU_CodeRaccourci(const MNU_Option* o) {
  // Shift and the mouse buttons make no key number of their own.
  std::uint16_t modifiers = o->wModificateur == MNU_ALT ? 1 : o->wModificateur == MNU_CTL ? 2 : 0;
  if (!o->szTouche[0] || o->wModificateur & (MNU_SHIFT | MNU_BOUTON_GAUCHE | MNU_BOUTON_DROIT)) return 0;
  char key[sizeof o->szTouche] = {};
  std::size_t n = 0;
  // Blanks and tabs are dropped and letters raised, so "f 2" becomes "F2". The cast is needed
  // because toupper is undefined for negative characters.
  for (const char* c = o->szTouche; *c && n + 1 < sizeof key; ++c)
    if (*c != ' ' && *c != '\t') key[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  std::int16_t code = nFEN_CodeRaccourci(key, modifiers);
  return code < 0 ? 0 : static_cast<std::uint16_t>(code);
}

std::uint16_t nMNU_OptionParCode(win::HWND window, std::uint16_t code) {
  // Code 0 is refused at once, as it is also what an option without a key number gives. Testing
  // inside the walk that the option may run lets a later one with the same key answer when an
  // earlier one is hidden or grey.
  MNU_Option* o = code ? ParcourtFenetre(pstMNU_MenuFenetre(window), [&](MNU_Option* x) {
    return !(x->wEtat & MNU_SEPARATEUR) && nMNU_CodeRaccourci(x) == code && pstMNU_OptionActive(window, x->wId);
  }) : nullptr;
  return o ? o->wId : 0;
}

std::uint16_t nMNU_OptionParSousMenu(win::HWND window, win::HMENU menu) {
  // The sub-menu bit is required so that a zero handle does not match plain options.
  MNU_Option* o = ParcourtFenetre(pstMNU_MenuFenetre(window),
                                  [menu](MNU_Option* x) { return (x->wEtat & MNU_SOUS_MENU) && x->hSousMenu == menu; });
  return o ? o->wId : 0;
}

std::int16_t nMNU_PremiereOptionMarquee(win::HWND window) {
  const MNU_Barre* bar = pstMNU_Barre(pstMNU_MenuFenetre(window), 0);
  for (const MNU_Option* o = bar ? bar->premiere.get() : nullptr; o; o = o->suivante.get())
    if (o->nFlag) return nMNU_PositionOption(o);
  return -1;
}

// The option itself is not counted: after a shown, a hidden and a shown sibling the answer is 2.
// For a hidden option this is the place where it would be inserted.
std::int16_t nMNU_PositionOption(const MNU_Option* o) {
  std::int16_t n = 0;
  for (const MNU_Option* s = PremiereSoeur(o); s && s != o; s = s->suivante.get())
    if (Affichee(s)) ++n;
  return n;
}

void vMNU_TexteAvecRaccourci(const MNU_Option* o, char* out, std::size_t size) {
  // Both parts are needed; a key without a modifier is not written in the label.
  if (!o->wModificateur || !o->szTouche[0]) {
    Copie(out, size, o->szLibelle);
    return;
  }
  const char* word = "";
  switch (o->wModificateur) {
    case MNU_SHIFT: word = "Shift+"; break;
    case MNU_CTL: word = "Ctl+"; break;
    case MNU_ALT: word = "Alt+"; break;
    case MNU_BOUTON_GAUCHE: word = "BtnGch+"; break;
    case MNU_BOUTON_DROIT: word = "BtnDrt+"; break;
    default: break;
  }
  // The longest result takes 200 + 3 + 7 + 15 + 1 characters and the terminator, 227 in all, which
  // fits the 233 bytes the callers here provide.
  std::snprintf(out, size, "%s \t(%s%s)", o->szLibelle, word, o->szTouche);
}

}  // namespace kv
