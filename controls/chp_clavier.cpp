// The keys of the controls: field moves by Tab, Enter and the arrows,
// Escape and the space bar on buttons, and the edit notifications.
#include "controls/chp_clavier.h"

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "kv/segment.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr fen::WPARAM TAB = 9, ENTREE = 13, ECHAP = 27, ESPACE = 32;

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

std::int16_t Caractere(FEN_Contexte* w, FEN_Objet* o, fen::WPARAM key) {
  switch (key) {
    case TAB:
      return ChampSuivant(w, o, Appuye(win::VK_SHIFT));
    case ENTREE: {
      if (o && o->nType == O_SAISIE && (pCHP_Description<CHP_DescSaisie>(o)->wFlags & CHP_SAISIE_RETOUR)) return 0;
      if (o && o->nType == O_BOUTON) return Appuye(win::VK_CONTROL) ? 0 : nEVE_PosteValidation(o, 1);
      FEN_Objet* button = pstFEN_BoutonValidation(w);
      if (button && button != w->pTete.get()) return nEVE_PosteValidation(button, 1);
      return ChampSuivant(w, o, false);
    }
    case ESPACE:
      if (o && o->nType == O_BOUTON) return nEVE_PosteValidation(o, 1);
      return 0;
    default:
      return 0;
  }
}

std::int16_t Touche(FEN_Contexte* w, FEN_Objet* o, fen::WPARAM key) {
  if (key == ECHAP || key == win::VK_ESCAPE) {
    FEN_Objet* cancel = BoutonDuGenre(w, CHP_BOUTON_ANNULATION);
    return cancel ? nEVE_PosteValidation(cancel, 1) : 0;
  }
  if (key != win::VK_UP && key != win::VK_DOWN) return 0;
  if (!o || (o->nType != O_SAISIE && o->nType != O_BOUTON)) return 0;
  if (o->nType == O_SAISIE && (pCHP_Description<CHP_DescSaisie>(o)->wStyle & CHP_SAISIE_AUTOV)) return 0;
  return ChampSuivant(w, o, key == win::VK_UP);
}

}  // namespace

std::int16_t bCHP_TraiteClavier(FEN_Contexte* w, FEN_Objet* o, win::HWND, fen::UINT message, fen::WPARAM key) {
  if (!w) return 0;
  switch (message) {
    case win::WM_CHAR: return Caractere(w, o, key);
    case win::WM_KEYDOWN: return Touche(w, o, key);
    case win::WM_KEYUP:
      g->bColonne = 0;
      return 0;
    case win::WM_SYSKEYDOWN:
      g->wRaccourci = 0;
      return 0;
    default:
      return 0;
  }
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
