// Message bars and icon bars: their creation and the layout of panes.
#include "controls/chp_barres.h"

#include <cstddef>
#include <cstring>

#include "controls/chp_creation.h"
#include "core/mem.h"
#include "core/msg.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_statique.h"
#include "win/window.h"

namespace kv {
namespace {

// Builds message bars, icon bars and icon groups, places message panes, finds the icon under a
// point and releases what these objects hold. The three creators follow one order: register the
// window class, allocate the object, adjust the description reached through that object, create
// the control, then store its handle. The two bars are finally entered in their window's lists.
// From allocation on, the code works on the object's own description, not the caller's pointer.
constexpr std::uint16_t MSG_HEAP = 1075;
constexpr std::uint16_t NOM_ICONES = 2664, NOM_BARICONE = 2665, NOM_BARMESS = 2666;

// The client rectangle starts at 0,0, so its right edge is the width. Without a window the zeroed
// rectangle gives 0.
std::int16_t LargeurClient(const FEN_Contexte* w) {
  win::RECT rc{};
  if (w->hFenetre) win::GetClientRect(w->hFenetre, &rc);
  return rc.right;
}

std::int16_t HauteurClient(const FEN_Contexte* w) {
  win::RECT rc{};
  if (w->hFenetre) win::GetClientRect(w->hFenetre, &rc);
  return rc.bottom;
}

// Common way out once an object exists: it is destroyed before the message, and the null result
// lets a creator return the call directly.
FEN_Objet* Echec(FEN_Contexte* w, FEN_Objet* o, std::uint16_t kindName) {
  vRUN_DetruitObjet(w, o);
  nMSG_Erreur(MSG_HEAP, {pszMSG_Texte(kindName)});
  return nullptr;
}

}  // namespace

// The far pointer is resolved for all CHP_NB_VOLETS panes, however many the bar uses. Any other
// object type gives null.
CHP_VoletBarMess* pstCHP_VoletsBarMess(const FEN_Objet* bar) {
  if (!bar || bar->nType != O_BARMESS) return nullptr;
  const auto* b = pCHP_Description<CHP_DescBarMess>(bar);
  return static_cast<CHP_VoletBarMess*>(
      win::PtrFromFar(b->pVolets.fp, CHP_NB_VOLETS * sizeof(CHP_VoletBarMess)));
}

void vCHP_PlaceVoletBarMess(FEN_Objet* bar, std::int16_t pane) {
  CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar);
  auto* b = pCHP_Description<CHP_DescBarMess>(bar);
  if (!panes || pane < 0 || pane >= b->nNbVolets) return;
  // Panes stand side by side from the left margin; the last takes the rest
  // of the bar, and a pane beyond the bar's width is empty.
  std::int16_t left = b->nMarges[0];
  std::int16_t right = static_cast<std::int16_t>(bar->nLargeur - b->nMarges[2]);
  std::int16_t x = left;
  // The left margin also serves as the gap between panes. With left margin 4 and widths 100 and
  // 80, pane 1 starts at 4 + 100 + 4 = 108 and ends at 188.
  for (std::int16_t i = 0; i < pane; ++i) x = static_cast<std::int16_t>(x + b->nLargeurs[i] + b->nMarges[0]);
  std::int16_t end = pane == b->nNbVolets - 1 ? right : static_cast<std::int16_t>(x + b->nLargeurs[pane]);
  if (end > right) end = right;
  // Keeps a pane that starts past the right margin at zero width instead of letting its left edge
  // exceed its right.
  if (x > end) x = end;
  win::RECT r{x, b->nMarges[1], end, static_cast<std::int16_t>(b->nHauteur - b->nMarges[3])};
  std::memcpy(&panes[pane].rc, &r, sizeof r);
  panes[pane].pPolice = b->pPolice;
  b->nVoletCourant = pane;
}

FEN_Objet* pstCHP_CreeBarMess(FEN_Contexte* w, const win::RECT*, void* description, const void*) {
  auto* d = static_cast<CHP_DescBarMess*>(description);
  if (!bFEN_EnregistreClasse(w->hInstance, FEN_CLASSE_BARMESS)) return nullptr;
  std::int16_t height = d->nHauteur;
  std::int16_t width = static_cast<std::int16_t>(LargeurClient(w) + 2);
  // For a client area of 300 x 200 and a height of 20 this gives -1, 181, 301, 201.
  win::RECT rc{-1, static_cast<std::int16_t>(HauteurClient(w) - height + 1), static_cast<std::int16_t>(width - 1),
               static_cast<std::int16_t>(HauteurClient(w) + 1)};
  FEN_Objet* o = pstCHP_AlloueObjet(O_BARMESS, &rc, d, sizeof *d, w, -1, nullptr);
  if (!o) return nullptr;
  auto* b = pCHP_Description<CHP_DescBarMess>(o);
  o->cEtat = static_cast<std::uint8_t>(b->cEtat | OBJ_HORS_TAB);
  o->cTaille = b->cTaille;
  // Cleared first, so that a failed allocation leaves no pointer carried over from the description
  // when Echec destroys the object.
  b->pVolets = nullptr;
  auto* panes = static_cast<CHP_VoletBarMess*>(pMEM_AlloueSansErreur(CHP_NB_VOLETS * sizeof(CHP_VoletBarMess)));
  if (!panes) return Echec(w, o, NOM_BARMESS);
  b->pVolets = panes;
  nGDI_FixeCouleurs(&o->stCouleurs, &b->stCouleurs.stFond, &b->stCouleurs.stTexte);
  std::uint32_t style = dwCHP_StyleControle(o) | win::WS_CLIPSIBLINGS;
  if (!bFEN_Version4()) style |= win::WS_BORDER;
  CHP_CreeCtrl p{CHP_CTRL_BARMESS, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur, style, NOM_BARMESS, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hObjet = o->hControle = static_cast<win::HWND>(h);
  if (!bFEN_AjouteObjetListe(w, o)) return Echec(w, o, NOM_BARMESS);
  // Only the first bar becomes current; a later one leaves the choice alone.
  if (w->nBarreCourante < 0) w->nBarreCourante = 0;
  // Only pane 0 gets its rectangle and font here; each other pane needs its own call.
  vCHP_PlaceVoletBarMess(o, 0);
  return o;
}

FEN_Objet* pstCHP_CreeBarIcone(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescLibelle*>(description);
  if (!bFEN_EnregistreClasse(w->hInstance, FEN_CLASSE_BARICON)) return nullptr;
  // Only the height of the given rectangle counts: top 10 and bottom 40 in a client area 300 wide
  // give -1, 0, 301, 30.
  win::RECT rc{-1, 0, static_cast<std::int16_t>(LargeurClient(w) + 1), static_cast<std::int16_t>(rect->bottom - rect->top)};
  FEN_Objet* o = pstCHP_AlloueObjet(O_LIBELLE, &rc, d, sizeof *d, w, offsetof(CHP_DescLibelle, lpTexte), &d->stCadre);
  if (!o) return nullptr;
  auto* b = pCHP_Description<CHP_DescLibelle>(o);
  o->cEtat = static_cast<std::uint8_t>(b->cEtat | OBJ_HORS_TAB);
  o->cTaille = b->cTaille;
  nGDI_FixeCouleurs(&o->stCouleurs, &b->stCouleurs.stFond, &b->stCouleurs.stTexte);
  // WS_CLIPCHILDREN keeps the bar's painting off the buttons that are its children.
  CHP_CreeCtrl p{CHP_CTRL_BARICON, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::WS_CLIPCHILDREN, NOM_BARICONE, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hObjet = o->hControle = static_cast<win::HWND>(h);
  if (!bFEN_AjouteBarIcone(w, o)) return Echec(w, o, NOM_BARICONE);
  return o;
}

FEN_Objet* pstCHP_CreeIcones(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  auto* d = static_cast<CHP_DescIcones*>(description);
  if (!bFEN_EnregistreClasse(w->hInstance, FEN_CLASSE_GROUPICON)) return nullptr;
  FEN_Objet* o = pstCHP_AlloueObjet(O_ICONES, rect, d, sizeof *d, w, -1, &d->stCadre);
  if (!o) return nullptr;
  auto* b = pCHP_Description<CHP_DescIcones>(o);
  o->cEtat = b->cEtat;
  o->cTaille = b->cTaille;
  // nCHP_IconeDuPoint divides by the column count, so it must be at least 1.
  if (b->nColonnes < 1) b->nColonnes = 1;
  // A current icon past the last one becomes none.
  if (b->nCourante >= b->nNombre) b->nCourante = -1;
  CHP_CreeCtrl p{CHP_CTRL_GROUPICON, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::WS_TABSTOP, NOM_ICONES, 0};
  std::int32_t h = nCHP_CreeControle(o, &p);
  if (h < 0) return nullptr;
  o->hObjet = o->hControle = static_cast<win::HWND>(h);
  // The image record needs the control's window, so this can only follow its creation.
  b->stImages.hFenetre = static_cast<IMG_Handle>(h);
  return o;
}

// With 10 icons in 4 columns of 32 x 32 cells and a frame of 2, point 130, 40 becomes 128, 38.
// Column 4 is exactly on the edge and drops to 3, row is 1, so the answer is icon 7.
std::int16_t nCHP_IconeDuPoint(const FEN_Objet* o, int x, int y) {
  const auto* b = pCHP_Description<CHP_DescIcones>(o);
  // The grid starts inside the frame.
  x -= o->stCadre.cEpaisseur;
  y -= o->stCadre.cEpaisseur;
  if (x < 0 || y < 0 || b->nLargeur <= 0 || b->nHauteur <= 0) return -1;
  // The line just past the grid's last row or column counts with it.
  const int rows = (b->nNombre + b->nColonnes - 1) / b->nColonnes;
  int column = x / b->nLargeur, row = y / b->nHauteur;
  if (column == b->nColonnes && x % b->nLargeur == 0) --column;
  if (row == rows && y % b->nHauteur == 0) --row;
  const int cell = row * b->nColonnes + column;
  // The second test rejects the unused cells of an incomplete last row.
  return column < b->nColonnes && cell < b->nNombre ? static_cast<std::int16_t>(cell) : -1;
}

// The flag is cleared after the release, so a second call frees nothing.
void vCHP_LibereIcones(FEN_Objet* o) {
  auto* b = pCHP_Description<CHP_DescIcones>(o);
  if (b->bImages) nIMG_LibereImage(&b->stImages);
  b->bImages = 0;
}

// The panes share the bar's font pointer, so the font is released once, through the bar. The block
// must be fetched before pVolets is cleared, since that field is the way to it.
void vCHP_LibereBarMess(FEN_Objet* bar) {
  auto* b = pCHP_Description<CHP_DescBarMess>(bar);
  vGDI_LiberePolice(b->pPolice.get());
  b->pPolice = nullptr;
  if (CHP_VoletBarMess* panes = pstCHP_VoletsBarMess(bar)) bMEM_Libere(panes);
  b->pVolets = nullptr;
}

}  // namespace kv
