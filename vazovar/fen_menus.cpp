// Menu option states and labels, by option text or number.
#include "vazovar/fen_menus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmd.h"
#include "win/menuloop.h"

namespace kv {
namespace {

MNU_Option* Cherche(MNU_Option* first, const char* name, std::uint16_t number) {
  for (MNU_Option* o = first; o; o = o->suivante.get()) {
    bool match = name ? std::strcmp(o->szLibelle, name) == 0 : o->wNumero == number;
    if (match && !(name && (o->wEtat & MNU_SEPARATEUR))) return o;
    if (o->wEtat & MNU_SOUS_MENU)
      if (MNU_Option* in = Cherche(o->premierFils.get(), name, number)) return in;
  }
  return nullptr;
}

MNU_Option* ParFenetre(win::HWND window, const char* name, std::uint16_t number) {
  MNU_Fenetre* m = pstMNU_MenuFenetre(window);
  for (MNU_Barre* b = m ? m->premiere.get() : nullptr; b; b = b->suivante.get())
    if (MNU_Option* o = Cherche(b->premiere.get(), name, number)) return o;
  return nullptr;
}

MNU_Option* Option(const FEN_Contexte* w, const char* text) {
  auto number = static_cast<std::uint16_t>(std::atoi(text));
  return pFEN_ChercheOption(w->hFenetre, text, number);
}

std::uint16_t NouvelEtat(std::uint16_t state, char letter) {
  bool separator = state & MNU_SEPARATEUR;
  switch (letter) {
    case '-': case 'G': return state | MNU_GRISE;
    case 'I': return state | MNU_INVISIBLE;
    case 'M': return separator ? state : state | MNU_MARQUE;
    case 'D': return separator ? state : state & ~MNU_MARQUE;
    case '+': return separator ? MNU_SEPARATEUR : state & MNU_MARQUE;
    default: return state;
  }
}

}  // namespace

MNU_Option* pFEN_ChercheOption(win::HWND window, const char* name, std::uint16_t number) {
  MNU_Option* o = name ? ParFenetre(window, name, 0) : nullptr;
  return o || !number ? o : ParFenetre(window, nullptr, number);
}

std::int16_t bFEN_EtatOptionMenu(FEN_Contexte* w, char letter, const char* option) {
  if (!w || !pstMNU_MenuFenetre(w->hFenetre)) return 0;
  if (option[0] == '*') {
    for (std::uint16_t n = 1;; ++n) {
      MNU_Option* o = pFEN_ChercheOption(w->hFenetre, nullptr, n);
      if (!o) break;
      nMNU_FixeEtat(o, NouvelEtat(o->wEtat, letter));
    }
  } else if (MNU_Option* o = Option(w, option)) {
    nMNU_FixeEtat(o, NouvelEtat(o->wEtat, letter));
  }
  win::DrawMenuBar(w->hFenetre);
  return 1;
}

std::int16_t nFEN_LitEtatOptionMenu(FEN_Contexte* w, std::int16_t mark, const char* option) {
  MNU_Option* o = w && pstMNU_MenuFenetre(w->hFenetre) ? Option(w, option) : nullptr;
  if (!o) return -1;
  if (mark) return o->wEtat & MNU_MARQUE;
  if (o->wEtat & MNU_GRISE) return 1;
  return o->wEtat & MNU_INVISIBLE ? 2 : 0;
}

std::int16_t nFEN_LibelleOptionMenu(FEN_Contexte* w, std::int16_t number, const char* label, char* out,
                                    std::int16_t max) {
  out[0] = 0;
  vINS_ResultatTexte("", 0);
  if (!w || !pstMNU_MenuFenetre(w->hFenetre)) return -2;
  MNU_Option* o = pFEN_ChercheOption(w->hFenetre, nullptr, static_cast<std::uint16_t>(number));
  if (!o) return number;
  std::snprintf(out, static_cast<std::size_t>(max) + 1, "%s", o->szLibelle);
  if (label && label[0]) {
    char help[MNU_LIBELLE];
    std::snprintf(help, sizeof help, "%s", o->szAide);
    std::int16_t answer = nMNU_FixeLibelle(w->hFenetre, o->wNumero, label, help);
    if (answer != number) vINS_ResultatEntier(static_cast<std::int16_t>(-answer));
  }
  return number;
}

}  // namespace kv
