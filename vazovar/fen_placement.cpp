// Controls moved, sized and limited by code.
#include "vazovar/fen_placement.h"

#include <algorithm>
#include <string>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_desc.h"
#include "vazovar/fen_forme.h"
#include "vazovar/fen_outils.h"
#include "win/scroll.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::int16_t LIMITE_MAX = 32767;
// Size options: the first byte lets the height (0x11) or the width (0x44)
// change, the second (0x0F) both.
constexpr std::uint8_t TAILLE_HAUTEUR = 0x11, TAILLE_LARGEUR = 0x44, TAILLE_LIBRE = 0x0F;

// A window's place in its parent's client area.
win::RECT PlaceDansParent(win::HWND child, win::HWND parent) {
  win::RECT r;
  win::GetWindowRect(child, &r);
  win::POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  win::ScreenToClient(parent, &p[0]);
  win::ScreenToClient(parent, &p[1]);
  return {p[0].x, p[0].y, p[1].x, p[1].y};
}

// A combo box with an edit part of its own (not a table's column).
const CHP_DescCombo* EditionCombo(const FEN_Objet* o) {
  if (!o || o->nType != O_COMBO || o->bDansTableau) return nullptr;
  const auto* d = pCHP_Description<CHP_DescCombo>(o);
  return d->wFlags & CHP_COMBO_LISTE ? nullptr : d;
}

bool TailleModifiable(const FEN_Objet* o, bool height) {
  switch (o->nType) {
    case O_LIBELLE: case O_BOUTON: case O_ASCENSEUR: case O_LISTE: case O_BOUTONIMAGE: case O_IMAGE: break;
    default: return false;
  }
  std::uint8_t first = o->cTaille, second = o->cOptionsTaille[1];
  return (first & (height ? TAILLE_HAUTEUR : TAILLE_LARGEUR)) || (second & TAILLE_LIBRE);
}

}  // namespace

std::int16_t bRUN_DeplaceObjet(FEN_Objet* o, std::int16_t x, std::int16_t y) {
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  win::HWND parent = w ? w->hFenetre : 0;
  if (!parent) return 0;
  auto dx = static_cast<std::int16_t>(x - o->nX), dy = static_cast<std::int16_t>(y - o->nY);
  o->nX = x;
  o->nY = y;
  if (!dx && !dy) return 1;
  // The windows of the control are the window's children it registered.
  for (win::HWND c = win::GetWindow(parent, win::GW_CHILD); c;) {
    win::HWND next = win::GetWindow(c, win::GW_HWNDNEXT);
    if (pstFEN_ObjetDeHandle(c, w) == o) {
      win::RECT r = PlaceDansParent(c, parent);
      win::SetWindowPos(c, 0, r.left + dx, r.top + dy, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
    c = next;
  }
  return 1;
}

std::int16_t bRUN_PlaceControle(FEN_Contexte* w, FEN_Objet* o, std::int16_t x, std::int16_t y, std::int16_t width,
                                std::int16_t height) {
  win::HWND h = o->hObjet;
  bool shown = h && win::IsWindowVisible(h);
  if (shown) win::ShowWindow(h, win::SW_HIDE);
  if (h) win::MoveWindow(h, x, y, width, height, 0);
  if (shown) win::ShowWindow(h, win::SW_SHOWNA);
  if (w && w->hFenetre) {
    win::RECT r{x, y, static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
    win::RedrawWindow(w->hFenetre, &r, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  }
  o->nX = x, o->nY = y, o->nLargeur = width, o->nHauteur = height;
  return 1;
}

std::int16_t bRUN_FixeTaille(FEN_Objet* o, std::int16_t size, std::int16_t height) {
  if (!o) return 0;
  size = std::max<std::int16_t>(size, 0);
  // A column's width is its table's column width; its height is the rows'.
  if (o->bDansTableau) {
    FEN_Objet* table = pstTAB_TableDe(o);
    if (height || !table) return 0;
    TAB_Ajustement column{nullptr, size, -1, 0};
    nTAB_AjusteColonnes(table, &column, 1, o->nElement, true);
    return 1;
  }
  if (!TailleModifiable(o, height != 0)) return 0;
  std::int16_t width = height ? o->nLargeur : size, tall = height ? size : o->nHauteur;
  auto grow = static_cast<std::int16_t>(height ? tall - o->nHauteur : width - o->nLargeur);
  FEN_Contexte* w = o->pFenetre.get();
  // The inner window of a list or a scroll bar keeps its margins.
  if ((o->nType == O_LISTE || o->nType == O_ASCENSEUR) && o->hControle && o->hControle != o->hObjet && w) {
    win::RECT r = PlaceDansParent(o->hControle, win::GetParent(o->hControle));
    win::MoveWindow(o->hControle, r.left, r.top, r.right - r.left + (height ? 0 : grow),
                    r.bottom - r.top + (height ? grow : 0), 1);
  }
  return bRUN_PlaceControle(w, o, o->nX, o->nY, width, tall);
}

std::int16_t bRUN_FixeHauteur(FEN_Objet* o, std::int16_t height) { return bRUN_FixeTaille(o, height, 1); }
std::int16_t bRUN_FixeLargeur(FEN_Objet* o, std::int16_t width) { return bRUN_FixeTaille(o, width, 0); }

std::int16_t bRUN_FixeLimite(FEN_Objet* o, std::int16_t limit) {
  if (o && o->nType == O_ASCENSEUR) {
    vFEN_FixePageAscenseur(o->hControle, win::SB_CTL, limit, 1);
    return 1;
  }
  // A combo box's edit part keeps the limit in the description: the
  // edit control has no way to give it back.
  if (EditionCombo(o)) {
    if (limit <= 0) limit = LIMITE_MAX;
    pCHP_Description<CHP_DescCombo>(o)->nLongueurMax = static_cast<std::uint16_t>(limit);
    if (o->hControle) fen::Envoie(o->hControle, fen::CB_LIMITTEXT_, static_cast<fen::WPARAM>(limit), 0);
    return 1;
  }
  if (!o || o->nType != O_SAISIE) return 1;
  if (limit <= 0) limit = LIMITE_MAX;
  pCHP_Description<CHP_DescSaisie>(o)->nLongueurMax = static_cast<std::uint16_t>(limit);
  if (win::HWND edit = o->hControle) {
    fen::Envoie(edit, fen::EM_LIMITTEXT_, static_cast<fen::WPARAM>(limit), 0);
    int n = win::GetWindowTextLength(edit);
    if (n > limit) {
      std::string text(static_cast<std::size_t>(n) + 1, '\0');
      win::GetWindowText(edit, text.data(), n + 1);
      text.resize(static_cast<std::size_t>(limit));
      win::SetWindowText(edit, text.c_str());
    }
  }
  return 1;
}

std::int16_t nRUN_Limite(const FEN_Objet* o) {
  switch (o ? o->nType : 0) {
    case O_SAISIE: {
      std::uint16_t n = pCHP_Description<CHP_DescSaisie>(o)->nLongueurMax;
      return static_cast<std::int16_t>(n ? n : LIMITE_MAX);
    }
    case O_TABLEAU:
      if (const TAB_Tableau* t = pstTAB_Description(o)) return t->nColonnes;
      return 0;
    case O_COMBO:
      if (const CHP_DescCombo* d = EditionCombo(o)) return static_cast<std::int16_t>(d->nLongueurMax ? d->nLongueurMax : LIMITE_MAX);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kv
