// Help boxes of controls: the help key and the help buttons.
#include "vazovar/fen_aide.h"

#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "vazovar/fen_fonctions.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/fen_outils.h"
#include "win/input.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::size_t TITRE = 601;

bool BoutonAide(const FEN_Objet* o) {
  return o->nType == O_BOUTON && pCHP_Description<CHP_DescBouton>(o)->cGenre == CHP_BOUTON_AIDE;
}

// The control's help box, titled by its box title; FALSE when it has no
// help text.
bool MontreBoite(const FEN_Objet* o) {
  const char* text = pszFEN_TexteBoiteAide(o);
  if (!*text) return false;
  FEN_NumerosAide numbers;
  char title[TITRE];
  bFEN_TextesAide(o, &numbers, title, sizeof title);
  nFEN_InfoTitre(text, title);
  return true;
}

// The control the help key is for: the window's current field, else the
// one of the window that holds the focus (or whose edit part does).
FEN_Objet* ObjetAide(FEN_Contexte* w) {
  if (FEN_Objet* o = w->pCourant.get()) return o;
  win::HWND focus = win::GetFocus();
  if (!focus) return nullptr;
  if (FEN_Objet* o = pstFEN_ObjetDeHandle(focus, w)) return o;
  return pstFEN_ObjetDeHandle(win::GetParent(focus), w);
}

}  // namespace

std::int16_t bFEN_TextesAide(const FEN_Objet* o, FEN_NumerosAide* numbers, char* title, std::size_t size) {
  *numbers = FEN_NumerosAide{o->hAide[0], o->hAide[1], o->hAide[2]};
  const char* text = pszFEN_TexteNumero(o->pFenetre.get(), numbers->nTitre);
  std::size_t n = strnlen(text, size - 1);
  std::memcpy(title, text, n);
  title[n] = 0;
  return 1;
}

const char* pszFEN_TexteBoiteAide(const FEN_Objet* o) {
  const char* text = pszFEN_TexteNumero(o->pFenetre.get(), o->hAide[1]);
  return *text ? text : pszFEN_AideBarre(o);
}

std::int16_t nFEN_ToucheAide(FEN_Contexte* w) {
  FEN_Objet* o = ObjetAide(w);
  if (!o) return 1;
  if (!MontreBoite(o)) {
    FEN_Objet* head = w->pTete.get();
    for (FEN_Objet* b = o->pSuivant.get(); b && b != o; b = b->pSuivant.get()) {
      if (b == head || !BoutonAide(b) || !bCHP_PeutPrendreFocus(b)) continue;
      MontreBoite(b);
      break;
    }
  }
  nFEN_DonneFocus(w, hRUN_HandleObjet(o));
  return 1;
}

void vFEN_AfficheAide(FEN_Objet* button) {
  FEN_Contexte* w = button->pFenetre.get();
  FEN_Objet* current = w ? w->pCourant.get() : nullptr;
  if (current && current != w->pTete.get() && MontreBoite(current)) return;
  MontreBoite(button);
}

}  // namespace kv
