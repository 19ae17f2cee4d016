// The keys of the controls: field moves by Tab, Enter and the arrows,
// Escape and the space bar on buttons, and the edit notifications.
#include "controls/chp_clavier.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/chp_selecteur.h"
#include "controls/masque/msq.h"
#include "kv/segment.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen_aide.h"
#include "vazovar/fen_menus.h"
#include "vazovar/fen_forme.h"
#include "win/clipboard.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr fen::WPARAM TAB = 9, ENTREE = 13, ECHAP = 27, ESPACE = 32, CTRL_V = 22;
constexpr std::uint16_t LIMITE = 0x7FFF;
// F1's code: the help key.
constexpr std::uint16_t CODE_AIDE = 37;

struct ClavierGlobals {
  std::uint16_t wRaccourci;   // the key last taken as a shortcut
  std::int16_t bColonne;      // a key of a table column is down
  std::int16_t bInterne;      // the runtime changes a field's text itself
};
win::PerClient<ClavierGlobals> g(KvSegment());

bool Appuye(int vk) { return (win::GetKeyState(vk) & 0x8000) != 0; }

std::uint8_t Genre(const FEN_Objet* o) {
  return o && o->nType == O_BOUTON && !(o->wFlags2 & OBJ2_PSEUDO) ? pCHP_Description<CHP_DescBouton>(o)->cGenre : 0;
}

// Posts the move to the next or previous field for the object.
std::int16_t ChampSuivant(FEN_Contexte* w, FEN_Objet* o, bool backwards) {
  bEVE_PosteEvenement(w, backwards ? EVE_PRECEDENT : EVE_SUIVANT, o ? o : w->pCourant.get());
  return 1;
}

// The first push button of the tab order of a kind that may take the focus.
FEN_Objet* BoutonDuGenre(FEN_Contexte* w, std::uint8_t kind) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get())
    if (o->nType == O_BOUTON && Genre(o) == kind && bCHP_PeutPrendreFocus(o)) return o;
  return nullptr;
}

// Without a validation button, Enter presses the button marked default.
FEN_Objet* BoutonDefaut(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get())
    if (o->nType == O_BOUTON && pCHP_Description<CHP_DescBouton>(o)->bDefaut && bCHP_PeutPrendreFocus(o)) return o;
  return nullptr;
}

// Key codes of the keys without character: {virtual key, alone, Ctrl, Alt}.
struct CodeTouche {
  std::uint8_t vk, seul, ctrl, alt;
};
constexpr CodeTouche kTouches[] = {
    {0x08, 119, 0, 0}, {0x09, 120, 0, 0}, {0x21, 75, 77, 0}, {0x22, 76, 78, 0}, {0x23, 64, 70, 0},
    {0x24, 63, 69, 0}, {0x25, 68, 74, 0},  {0x26, 65, 71, 0}, {0x27, 67, 73, 0}, {0x28, 66, 72, 0},
    {0x2D, 118, 0, 0}, {0x2E, 117, 0, 0}, {0x6B, 105, 0, 0}, {0x6D, 106, 0, 0},  {0x70, 37, 0, 49},
    {0x71, 38, 0, 50}, {0x72, 39, 0, 51},  {0x73, 40, 0, 62}, {0x74, 41, 0, 52},  {0x75, 42, 0, 53},
    {0x76, 43, 0, 54}, {0x77, 44, 0, 55},  {0x78, 45, 0, 56}, {0x79, 46, 0, 57},  {0x7A, 47, 0, 58},
};
constexpr std::uint16_t MNEMONIQUE = 0x2000;
constexpr std::uint16_t F_ALT = 0x01, F_CTRL = 0x02, F_CARACTERE = 0x04, F_SEUL = 0x20;

// The runtime's code of a key, 0 when it has none.
std::uint16_t Code(fen::WPARAM key, std::uint16_t flags) {
  if (flags & F_CARACTERE) return static_cast<std::uint16_t>(MNEMONIQUE + key);
  if ((flags & F_CTRL) && key >= '0' && key <= '9') return static_cast<std::uint16_t>(107 + key - '0');
  if ((flags & F_CTRL) && key >= 'A' && key <= 'Z') return static_cast<std::uint16_t>(79 + key - 'A');
  for (const CodeTouche& t : kTouches)
    if (t.vk == key) return (flags & F_ALT) ? t.alt : (flags & F_CTRL) ? t.ctrl : t.seul;
  return 0;
}

// May the object of a shortcut act now?
bool PeutAgir(const FEN_Objet* o) {
  if (!o) return false;
  if (o->nType == O_ONGLET95) return !(o->cEtat & OBJ_AFFICHAGE);
  if (o->nType == O_BOUTONIMAGE) {
    const FEN_Objet* owner = o->pOnglet.get();
    return !(o->cEtat & OBJ_AFFICHAGE) && !(owner && (owner->cEtat & OBJ_AFFICHAGE));
  }
  return bCHP_PeutPrendreFocus(o) != 0;
}

// Runs the first shortcut of `code` whose control may act; that row goes
// behind the others of the same code, so that the next press reaches the
// next control sharing the key.
bool ExecuteRaccourci(FEN_Contexte* w, std::uint16_t code) {
  std::uint16_t n = w->nNbRaccourcis;
  auto* rows = static_cast<FEN_Raccourci*>(win::PtrFromFar(w->pRaccourcis.fp, n * sizeof(FEN_Raccourci)));
  if (!rows || !code) return false;
  for (std::uint16_t i = 0; i < n; ++i) {
    if (rows[i].wTouche != code || !PeutAgir(rows[i].pObjet.get())) continue;
    FEN_Raccourci taken = rows[i];
    std::uint16_t last = i;
    for (std::uint16_t k = i + 1; k < n; ++k)
      if (rows[k].wTouche == code) last = k;
    for (std::uint16_t k = i; k < last; ++k) rows[k] = rows[k + 1];
    rows[last] = taken;
    FEN_Objet* o = taken.pObjet.get();
    if (o->nType == O_BOUTON || o->nType == O_BOUTONIMAGE) {
      fen::Envoie(o->hControle, win::WM_LBUTTONDOWN, 0, 0);
      fen::Envoie(o->hControle, win::WM_LBUTTONUP, 0, 0);
    } else if (o->nType == O_ONGLET95) {
      vONG_DemandePage(o, static_cast<std::int16_t>(taken.wMode));  // a pane's mnemonic
    } else {
      nEVE_PosteValidation(o, 1);
    }
    return true;
  }
  return false;
}

// A key offered to the window's shortcuts and menu, then its parents';
// TRUE when one took it.
bool OffreTouche(FEN_Contexte* w, fen::WPARAM key, std::uint16_t flags) {
  if ((flags & F_CTRL) && key >= 1 && key <= 26) key += 64;
  std::uint16_t code = Code(key, flags);
  if (!code) return false;
  // A modal window keeps its keys from the windows it was opened from.
  for (FEN_Contexte* c = w; c; c = (flags & F_SEUL) || (c->wOuverture & FEN_MODALE) ? nullptr : c->pParent.get()) {
    // The menu's shortcut after the controls': remembered too, so that the
    // menu bar does not open on an Alt key an option took.
    if (ExecuteRaccourci(c, code) || bFEN_CommandeMenu(c, 0, code)) {
      g->wRaccourci = code;
      return true;
    }
    if (code == CODE_AIDE) return nFEN_ToucheAide(c) != 0;
  }
  return false;
}

// Alt with a key: a letter or digit is a mnemonic, another key takes the
// Alt column.
std::int16_t ToucheSysteme(FEN_Contexte* w, fen::WPARAM key) {
  g->wRaccourci = 0;
  bool character = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  return OffreTouche(w, key, character ? F_ALT | F_CARACTERE : F_ALT);
}

// The mask of an input field that types through it, null for the others.
const CHP_DescSaisie* Masque(const FEN_Objet* o) {
  if (!o || o->nType != O_SAISIE) return nullptr;
  const auto* d = pCHP_Description<CHP_DescSaisie>(o);
  bool mask = d->lpMasque && static_cast<const char*>(win::PtrFromFar(d->lpMasque))[0];
  return d->bGereMasque && (mask || d->nFiltre) ? d : nullptr;
}

// One character typed through a mask into `control`: the text set again,
// the caret placed, the change signalled or a beep; TRUE when it was
// handled. An input field full with option 0x40 hands the focus on.
bool FrappeMasque(FEN_Contexte* w, FEN_Objet* o, const CHP_DescSaisie* d, win::HWND control, char c, bool pasting) {
  if (!d || !control) return false;
  const char* mask = static_cast<const char*>(win::PtrFromFar(d->lpMasque));
  std::int16_t maximum = static_cast<std::int16_t>(d->nLongueurMax ? d->nLongueurMax : LIMITE);
  int length = win::GetWindowTextLength(control);
  std::size_t room = static_cast<std::size_t>(std::max<int>({length, maximum, mask ? int(std::strlen(mask)) : 0})) + 10;
  std::string text(room, '\0');
  win::GetWindowText(control, text.data(), static_cast<int>(room));
  auto sel = static_cast<win::DWORD>(fen::Envoie(control, fen::EM_GETSEL_, 0, 0));
  auto caret = static_cast<std::int16_t>(win::LOWORD(sel));
  auto end = static_cast<std::int16_t>(win::HIWORD(sel));
  std::int16_t full = 0;
  std::int16_t taken = nMSQ_AppliqueTouche(mask, text.data(), c, &caret, end, &full, maximum, d->nFiltre,
                                           d->cGenreMasque);
  std::int16_t before = bCHP_ChangementInterne(1);
  win::SetWindowText(control, text.c_str());
  bCHP_ChangementInterne(before);
  fen::FixeSelection(control, caret, caret);
  if (taken) nCHP_NotifEdit(w, o, win::EN_CHANGE);
  else win::MessageBeep(0);
  if (full && !pasting && o && o->nType == O_SAISIE && (d->wOptionsMasque & CHP_MASQUE_SUIVANT)) ChampSuivant(w, o, false);
  return true;
}

bool Frappe(FEN_Contexte* w, FEN_Objet* o, win::HWND control, char c, bool pasting) {
  return FrappeMasque(w, o, Masque(o), control, c, pasting);
}

// The clipboard's text typed through the mask, one character after the
// other; TRUE when there is a mask.
bool CollePar(FEN_Contexte* w, FEN_Objet* o, const CHP_DescSaisie* d, win::HWND control) {
  if (!d) return false;
  if (!win::IsClipboardFormatAvailable(win::CF_TEXT) || !win::OpenClipboard(control)) return true;
  std::string text;
  if (win::HANDLE h = win::GetClipboardData(win::CF_TEXT)) {
    if (const char* p = static_cast<const char*>(win::GlobalLock(h))) text.assign(p, strnlen(p, win::GlobalSize(h)));
    win::GlobalUnlock(h);
  }
  win::CloseClipboard();
  for (char c : text) FrappeMasque(w, o, d, control, c, true);
  return true;
}

bool Colle(FEN_Contexte* w, FEN_Objet* o, win::HWND control) { return CollePar(w, o, Masque(o), control); }

std::int16_t Caractere(FEN_Contexte* w, FEN_Objet* o, win::HWND control, fen::WPARAM key) {
  switch (key) {
    case TAB:
      // Check boxes are left after their last box.
      if (o && o->nType == O_MULTISELECT && bCHP_TabSelecteur(w, o, Appuye(win::VK_SHIFT))) return 1;
      return ChampSuivant(w, o, Appuye(win::VK_SHIFT));
    case ENTREE: {
      if (o && o->nType == O_SAISIE && (pCHP_Description<CHP_DescSaisie>(o)->wFlags & CHP_SAISIE_RETOUR)) return 0;
      if (o && o->nType == O_BOUTON) return Appuye(win::VK_CONTROL) ? 0 : nEVE_PosteValidation(o, 1);
      FEN_Objet* button = pstFEN_BoutonValidation(w);
      if (!button || button == w->pTete.get()) button = BoutonDefaut(w);
      if (button) return nEVE_PosteValidation(button, 1);
      return ChampSuivant(w, o, false);
    }
    case ESPACE:
      if (o && o->nType == O_BOUTON) return nEVE_PosteValidation(o, 1);
      if (o && o->nType == O_MULTISELECT) return bCHP_EspaceSelecteur(o);
      return Frappe(w, o, control, ' ', false);
    case CTRL_V:
      return Colle(w, o, control);
    default:
      if (key > 255 || (key < 32 && key != MSQ_RETOUR)) return 0;
      return Frappe(w, o, control, static_cast<char>(key), false);
  }
}

// A key down offered to the shortcuts: the moving keys to this window's
// only, the function keys up the parent chain too, and a character key
// with Ctrl.
bool OffreToucheBas(FEN_Contexte* w, fen::WPARAM key) {
  std::uint16_t ctrl = Appuye(win::VK_CONTROL) ? F_CTRL : 0;
  bool moving = key == win::VK_CANCEL || (key >= win::VK_PRIOR && key <= win::VK_DOWN) || key == win::VK_INSERT ||
                key == win::VK_DELETE;
  if (moving) return OffreTouche(w, key, static_cast<std::uint16_t>(ctrl | F_SEUL));
  if (key >= win::VK_F1 && key <= win::VK_F11) return OffreTouche(w, key, ctrl);
  bool character = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  return character && ctrl && OffreTouche(w, key, F_CTRL);
}

std::int16_t Touche(FEN_Contexte* w, FEN_Objet* o, win::HWND control, fen::WPARAM key) {
  if (key == ECHAP || key == win::VK_ESCAPE) {
    FEN_Objet* cancel = BoutonDuGenre(w, CHP_BOUTON_ANNULATION);
    return cancel ? nEVE_PosteValidation(cancel, 1) : 0;
  }
  if (OffreToucheBas(w, key)) return 1;
  if (key == win::VK_DELETE) return Frappe(w, o, control, MSQ_SUPPR, false);
  if (key == win::VK_INSERT && Appuye(win::VK_SHIFT)) return Colle(w, o, control);
  if (o && o->nType == O_MULTISELECT) return bCHP_DirectionSelecteur(w, o, key);
  if (o && o->nType == O_ONGLET95) return bONG_Touche(o, static_cast<std::uint16_t>(key));
  if (key != win::VK_UP && key != win::VK_DOWN) return 0;
  if (!o || (o->nType != O_SAISIE && o->nType != O_BOUTON)) return 0;
  if (o->nType == O_SAISIE && (pCHP_Description<CHP_DescSaisie>(o)->wStyle & CHP_SAISIE_AUTOV)) return 0;
  return ChampSuivant(w, o, key == win::VK_UP);
}

}  // namespace

std::int16_t bCHP_TraiteClavier(FEN_Contexte* w, FEN_Objet* o, win::HWND control, fen::UINT message,
                                fen::WPARAM key) {
  if (!w) return 0;
  switch (message) {
    case win::WM_CHAR: return Caractere(w, o, control, key);
    case win::WM_KEYDOWN: return Touche(w, o, control, key);
    case win::WM_KEYUP:
      g->bColonne = 0;
      return 0;
    case win::WM_SYSKEYDOWN:
      return ToucheSysteme(w, key);
    case win::WM_SYSCHAR:
      // The menus do not hear a key a shortcut took.
      return g->wRaccourci != 0;
    case win::WM_MENUCHAR: {
      // A letter or digit no option of the open menu takes may be a
      // control's mnemonic.
      auto c = static_cast<unsigned char>(key & 0xFF);
      return ToucheSysteme(w, static_cast<fen::WPARAM>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    default:
      return 0;
  }
}

std::int16_t bCHP_ClavierMasque(FEN_Contexte* w, FEN_Objet* o, const CHP_DescSaisie* d, win::HWND control,
                                fen::UINT message, fen::WPARAM key) {
  if (!w || !d || !d->bGereMasque) return 0;
  if (message == win::WM_CHAR) {
    if (key == CTRL_V) return CollePar(w, o, d, control);
    if (key > 255 || (key < 32 && key != MSQ_RETOUR)) return 0;
    return FrappeMasque(w, o, d, control, static_cast<char>(key), false);
  }
  if (message != win::WM_KEYDOWN) return 0;
  if (key == win::VK_DELETE) return FrappeMasque(w, o, d, control, MSQ_SUPPR, false);
  if (key == win::VK_INSERT && Appuye(win::VK_SHIFT)) return CollePar(w, o, d, control);
  return 0;
}

void vCHP_InitClavier() { *g = {}; }

std::int16_t nCHP_NotifEdit(FEN_Contexte*, FEN_Objet* o, std::uint16_t notification) {
  if (!o) return 0;
  if (notification == win::EN_CHANGE) {
    if (g->bInterne) return 1;
    vCHP_MarqueModifie(o, 1);
    return 1;
  }
  if (notification == win::EN_MAXTEXT) {
    win::MessageBeep(0);
    return 1;
  }
  return 0;
}

std::int16_t bCHP_ChangementInterne(std::int16_t on) {
  std::int16_t old = g->bInterne;
  g->bInterne = on;
  return old;
}

}  // namespace kv
