// Tables on the screen: painting (header, row selectors, rows and grid),
// vertical and horizontal scrolling, the cell editor and its keys, the hit
// test and the mouse in the header and the rows, sorting by a header.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_menuedition.h"
#include "controls/bul.h"
#include "controls/chp_procedures.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "controls/tab_dessin.h"
#include "controls/tab_fichier.h"
#include "controls/tab_ligne.h"
#include "controls/tab_masque.h"
#include "controls/tab_style.h"
#include "core/mem.h"
#include "kv/segment.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/eve_focus.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "vazovar/gdi_libelle.h"
#include "vazovar/run_etape.h"
#include "win/controls.h"
#include "win/cursor.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/resource.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/scroll.h"
#include "win/sysmetrics.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::int16_t HORS_VUE = -1000;
constexpr std::int16_t BARRE_VERTICALE = 17;  // the vertical scroll bar's width
// The aspect description and its colour cells of relief lines.
constexpr win::DWORD TAILLE_ASPECT = 93;
constexpr std::size_t ASPECT_OMBRE = 55, ASPECT_CLAIR = 60;

// A column's DrawText alignment as the caption renderer takes it.
std::uint16_t AlignementLibelle(std::uint16_t format) {
  if (format & win::DT_CENTER) return GDI_ALIGNE_CENTRE;
  return (format & win::DT_RIGHT) ? GDI_ALIGNE_DROITE : 0;
}
constexpr std::int16_t LARGEUR_MIN = 4;      // a column resized by the mouse
constexpr std::int16_t BOITE_FIGE = 10;      // the fixing box of a header cell
constexpr std::uint16_t DT_UNE_LIGNE = 0x0020;
constexpr std::uint16_t FORMAT_ENTETE = 0x0825;  // centred on one line, no prefix

enum : std::int16_t { Z_DEHORS, Z_CELLULE, Z_SEPARATEUR, Z_ENTETE, Z_FIGE, Z_TRI, Z_SELECTEUR };

// The mouse held in a table: the zone pressed, its column, the mark drawn
// (its left edge and width; width 0: none).
struct SuiviGlobals {
  Lien<FEN_Objet> pTable;
  std::int16_t nZone;
  std::int16_t nColonne;
  std::int16_t nMarque, nLargeurMarque;
  win::HWND hPresse;  // the table last pressed, when and where
  win::LONG lPresse;
  std::int16_t nXPresse, nYPresse;
  win::HCURSOR hCurseur;    // the cursor shown before the press
  std::int16_t bBulles;     // tooltips were on before the press
  // The table whose click or key asked for a cell: once the focus reaches
  // it, the cell's text is selected and a clicked combo cell's drop-down
  // opens.
  Lien<FEN_Objet> pDemandeur;
  Lien<FEN_Objet> pBascule;
  std::int16_t nLigneBascule, nColonneBascule;
};
win::PerClient<SuiviGlobals> g(KvSegment());

TAB_Colonne* Tete(const TAB_Tableau* t) { return pTAB_Colonne(t, t->nColonnes); }
std::int16_t Numero(const TAB_Tableau* t, const TAB_Colonne* c) { return static_cast<std::int16_t>(c - pTAB_Colonne(t, 0)); }
std::int16_t Sep(const TAB_Colonne* c, std::int16_t separator) {
  return c->cFlags & TAB_COL_SEPARATEUR ? separator : std::int16_t{0};
}
bool Vue(const TAB_Colonne* c) { return !(c->cFlags & TAB_COL_HORS_VUE); }
// The left edge of the row selectors (and of the header's corner).
std::int16_t Gauche(const TAB_Tableau* t) {
  return static_cast<std::int16_t>(t->rcLignes.left - ((t->wFlags & TAB_SANS_ENTETE) ? 1 : t->cHauteurEntete));
}

// Row mode: the table has no usable cell; the current row is shown whole
// and no editor is shown.
bool ModeLigne(const FEN_Objet* o) { return (o->cEtat & (OBJ_FOCUS_TABLE | OBJ_AFFICHAGE)) != 0; }

bool ColonneUtilisable(const TAB_Colonne* c) {
  const FEN_Objet* o = c->pObjet.get();
  return Vue(c) && c->nLargeur > 0 && o && !(o->cEtat & OBJ_AFFICHAGE);
}

// The first row of the page in the row store: 0 for a file table, whose
// store holds the page only.
std::int16_t Origine(const TAB_Tableau* t) { return t->bFichier ? std::int16_t{0} : t->nPremiereLigne; }

std::int16_t LignePage(const TAB_Tableau* t, std::int16_t row) { return static_cast<std::int16_t>(row - t->nPremiereLigne); }

win::RECT Cellule(const TAB_Tableau* t, const TAB_Colonne* c, std::int16_t inPage) {
  win::RECT r = c->rcCellule;
  r.top = static_cast<std::int16_t>(t->rcLignes.top + 1 + inPage * t->nPas);
  r.bottom = static_cast<std::int16_t>(r.top + t->nPas - 1);
  return r;
}

void Remplit(win::HDC dc, win::RECT r, std::uint32_t colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  win::HBRUSH b = win::CreateSolidBrush(colour);
  win::FillRect(dc, &r, b);
  win::DeleteObject(b);
}

void Ligne(win::HDC dc, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::uint32_t colour) {
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
  win::HGDIOBJ old = win::SelectObject(dc, pen);
  win::MoveTo(dc, x0, y0);
  win::LineTo(dc, x1, y1);
  win::SelectObject(dc, old);
  win::DeleteObject(pen);
}

const GDI_Police* Police(win::FARPTR fp) { return static_cast<const GDI_Police*>(win::PtrFromFar(fp, sizeof(GDI_Police))); }

// A table of a built-in look: its margins on the button face, the frame
// of its aspect (a sunken edge, then a line in the window-frame colour)
// and its caption in the band above the header.
void Cadre(win::HDC dc, const FEN_Objet* o, const TAB_Tableau* t, const TAB_Aspect* aspect, win::RECT r) {
  Remplit(dc, r, win::GetSysColor(win::COLOR_BTNFACE));
  if (!aspect->cSansCadre) {
    std::uint32_t shadow = win::GetSysColor(win::COLOR_BTNSHADOW), light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
    for (std::int16_t k = 0; k < aspect->nBord && r.right - r.left > 2; ++k) {
      Ligne(dc, r.left, static_cast<std::int16_t>(r.bottom - 1), r.left, r.top, shadow);
      Ligne(dc, r.left, r.top, r.right, r.top, shadow);
      Ligne(dc, static_cast<std::int16_t>(r.right - 1), r.top, static_cast<std::int16_t>(r.right - 1), r.bottom, light);
      Ligne(dc, r.left, static_cast<std::int16_t>(r.bottom - 1), r.right, static_cast<std::int16_t>(r.bottom - 1), light);
      win::InflateRect(&r, -1, -1);
    }
    win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
    for (std::int16_t k = 0; k < aspect->nTrait && r.right - r.left > 2; ++k) {
      win::FrameRect(dc, &r, frame);
      win::InflateRect(&r, -1, -1);
    }
    win::DeleteObject(frame);
  }
  const char* caption = static_cast<const char*>(win::PtrFromFar(t->lpLibelle));
  if (!caption || !*caption || t->stLibelle.nHaut <= t->stEntete.nHaut) return;
  win::RECT band{t->stEntete.nGauche, t->stEntete.nHaut, static_cast<std::int16_t>(o->nLargeur - t->stEntete.nDroite),
                 t->stLibelle.nHaut};
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Police(Police(t->lpPoliceLibelle)));
  win::SetTextColor(dc, win::GetSysColor((o->cEtat & OBJ_GRISE) ? win::COLOR_GRAYTEXT : win::COLOR_BTNTEXT));
  win::DrawText(dc, caption, -1, &band, win::DT_LEFT | win::DT_VCENTER | DT_UNE_LIGNE | win::DT_NOPREFIX);
  win::SelectObject(dc, old);
}

// A 3-D header cell: outlined in the frame colour on the button face,
// raised (highlight left and top, shadow right and bottom; a cell cut at
// the row area's edge is left open at its right and keeps only its bottom
// shadow) or pressed (a shadow line down its left and along its top).
void CelluleRelief(win::HDC dc, win::RECT r, bool pressed, bool cut) {
  std::uint32_t frame = win::GetSysColor(win::COLOR_WINDOWFRAME), light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
  std::uint32_t shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
  Remplit(dc, r, win::GetSysColor(win::COLOR_BTNFACE));
  if (r.right - r.left < 3 || r.bottom - r.top < 3) return;
  const std::int16_t l = r.left, t = r.top, rr = static_cast<std::int16_t>(r.right - 1), b = static_cast<std::int16_t>(r.bottom - 1);
  const std::int16_t end = cut ? r.right : rr;
  Ligne(dc, end, t, l, t, frame);
  Ligne(dc, l, t, l, b, frame);
  Ligne(dc, l, b, static_cast<std::int16_t>(end + (cut ? 0 : 1)), b, frame);
  if (!cut) Ligne(dc, rr, t, rr, b, frame);
  const std::int16_t l1 = static_cast<std::int16_t>(l + 1), t1 = static_cast<std::int16_t>(t + 1);
  const std::int16_t b1 = static_cast<std::int16_t>(b - 1), r1 = static_cast<std::int16_t>(cut ? r.right : rr - 1);
  if (pressed) {
    Ligne(dc, l1, b, l1, t1, shadow);
    Ligne(dc, l1, t1, r1, t1, shadow);
    return;
  }
  Ligne(dc, l1, b1, l1, t1, light);
  Ligne(dc, l1, t1, r1, t1, light);
  if (!cut) Ligne(dc, r1, t1, r1, b, shadow);
  Ligne(dc, l1, b1, static_cast<std::int16_t>(r1 + 1), b1, shadow);
}

// A column's header cell across: its width and its separator, cut at the
// row area's edge; in a 3-D header the cell after a separator (and the
// first one shown) starts a pixel to the left, so that neighbours share
// their outline.
win::RECT CelluleEntete(const TAB_Tableau* t, const TAB_Colonne* c, std::int16_t separator, bool* cut) {
  const TAB_Colonne* before = c->pPrecedent.get();
  const bool shared = bTAB_EnteteRelief(t) && (c == pTAB_Colonne(t, t->nPremiereColonne) || !before ||
                                               before == Tete(t) || (before->cFlags & TAB_COL_SEPARATEUR));
  const std::int32_t right = c->rcCellule.left + c->nLargeur + Sep(c, separator);
  *cut = right > t->rcLignes.right;
  return win::RECT{static_cast<std::int16_t>(c->rcCellule.left - (shared ? 1 : 0)), nTAB_HautEntete(t),
                   static_cast<std::int16_t>(std::min<std::int32_t>(right, t->rcLignes.right)),
                   static_cast<std::int16_t>(t->rcLignes.top + 1)};
}

// The header: one cell per column in view, an empty raised cell closing
// a 3-D header up to the row area's edge. A flat header (neither style 4 nor the 3-D flag) shows its
// captions on the button face alone.
void Entete(win::HDC dc, const FEN_Objet* o, const TAB_Tableau* t, std::int16_t separator) {
  if ((t->wFlags & TAB_SANS_ENTETE) || t->cSansBandeau) return;
  std::uint32_t frame = win::GetSysColor(win::COLOR_WINDOWFRAME);
  std::int16_t top = nTAB_HautEntete(t), bottom = nTAB_BasEntete(t), left = Gauche(t);
  const std::int16_t edge = t->rcLignes.right;
  const bool relief = bTAB_EnteteRelief(t);
  // 3-D cells share their bottom outline with the row area's top line.
  const std::int16_t under = static_cast<std::int16_t>(relief ? t->rcLignes.top + 1 : bottom + 1);
  if (relief) {
    CelluleRelief(dc, win::RECT{left, top, t->rcLignes.left, under}, false, false);
  } else {
    Remplit(dc, win::RECT{left, top, edge, bottom}, win::GetSysColor(win::COLOR_BTNFACE));
    Ligne(dc, left, bottom, edge, bottom, frame);
    Ligne(dc, static_cast<std::int16_t>(t->rcLignes.left - 1), top, static_cast<std::int16_t>(t->rcLignes.left - 1),
          bottom, frame);
  }
  win::SetTextColor(dc, (o->cEtat & OBJ_GRISE) ? win::GetSysColor(win::COLOR_GRAYTEXT) : win::GetSysColor(win::COLOR_BTNTEXT));
  std::int16_t end = t->rcLignes.left;
  const TAB_Colonne* head = Tete(t);
  const TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
  const TAB_Colonne* c = first;
  do {
    if (c != head && Vue(c)) {
      bool cut = false;
      win::RECT r = CelluleEntete(t, c, separator, &cut);
      r.bottom = under;
      if (r.right - r.left > LARGEUR_MIN) {
        if (relief) CelluleRelief(dc, r, c->bEnfonce != 0, cut);
        if (const char* caption = static_cast<const char*>(win::PtrFromFar(c->lpLibelle))) {
          win::RECT text{r.left, r.top, static_cast<std::int16_t>(r.right - 3), bottom};
          if (relief && c->bEnfonce) win::OffsetRect(&text, 2, 1);
          else if (relief) win::InflateRect(&text, -1, -1);
          win::DrawText(dc, caption, -1, &text, FORMAT_ENTETE);
        }
      }
      end = std::max<std::int16_t>(end, r.right);
      if (cut) break;
    }
    c = c->pSuivant.get();
  } while (c && c != first);
  if (relief && end < edge)
    CelluleRelief(dc, win::RECT{static_cast<std::int16_t>(end - 1), top, edge, under}, false, false);
}

// The selector arrow, pointing right: its base at x 0, its tip 4 pixels
// right of it, from the place given.
void Fleche(win::HDC dc, std::int16_t x, std::int16_t y) {
  static constexpr std::int8_t points[7][2] = {{0, -2}, {1, -2}, {4, 1}, {4, 2}, {1, 5}, {0, 5}, {0, 2}};
  win::POINT arrow[7];
  for (int k = 0; k < 7; ++k)
    arrow[k] = {static_cast<std::int16_t>(x + points[k][0]), static_cast<std::int16_t>(y + points[k][1])};
  win::HGDIOBJ oldBrush = win::SelectObject(dc, win::GetStockObject(win::BLACK_BRUSH));
  win::HGDIOBJ oldPen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  win::Polygon(dc, arrow, 7);
  win::SelectObject(dc, oldPen);
  win::SelectObject(dc, oldBrush);
}

// The row selectors: a cell per row of the page framed in the frame
// colour, stepping by the row pitch so that neighbours share their frame;
// the pressed row's sunken, the others raised; the arrow row's with an
// arrow. Without selectors, styles 1 and 3 mark the rows' left edge.
void Selecteurs(win::HDC dc, const FEN_Objet* o, const TAB_Tableau* t, std::int16_t pressed, std::int16_t arrow) {
  std::uint32_t frame = win::GetSysColor(win::COLOR_WINDOWFRAME);
  if (t->wFlags & TAB_SANS_ENTETE) {
    if (t->nStyle == 1 || t->nStyle == 3) {
      bool bar = t->hHorizontal && win::IsWindowVisible(t->hHorizontal) && (t->wFlags & TAB_DEBORDE);
      Ligne(dc, static_cast<std::int16_t>(t->rcLignes.left - 1), t->rcLignes.top,
            static_cast<std::int16_t>(t->rcLignes.left - 1), static_cast<std::int16_t>(t->rcLignes.bottom - (bar ? 0 : 1)), frame);
    }
    return;
  }
  if (arrow == -1) arrow = t->nLigneCourante >= 0 ? LignePage(t, t->nLigneCourante) : std::int16_t{-1};
  std::uint32_t light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT), shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
  win::HBRUSH border = win::CreateSolidBrush(frame);
  const std::int16_t left = Gauche(t), right = t->rcLignes.left;
  for (std::int16_t r = 0; r < t->nLignesPage; ++r) {
    std::int16_t top = static_cast<std::int16_t>(t->rcLignes.top + r * t->nPas);
    win::RECT cell{left, top, right, static_cast<std::int16_t>(top + t->cHauteurCellule)};
    win::FrameRect(dc, &cell, border);
    win::InflateRect(&cell, -1, -1);
    Remplit(dc, cell, win::GetSysColor(win::COLOR_BTNFACE));
    const std::int16_t l = cell.left, tp = cell.top, rr = static_cast<std::int16_t>(cell.right - 1),
                       b = static_cast<std::int16_t>(cell.bottom - 1);
    std::int16_t shift = 0;
    if (r == pressed) {
      Ligne(dc, l, static_cast<std::int16_t>(b + 1), l, tp, shadow);
      Ligne(dc, l, tp, static_cast<std::int16_t>(rr + 1), tp, shadow);
      shift = 2;
    } else {
      Ligne(dc, l, b, l, tp, light);
      Ligne(dc, l, tp, rr, tp, light);
      Ligne(dc, rr, tp, rr, b, shadow);
      Ligne(dc, l, b, static_cast<std::int16_t>(rr + 1), b, shadow);
    }
    if (r == arrow && !(o->cEtat & OBJ_GRISE))
      Fleche(dc, static_cast<std::int16_t>(left + t->cHauteurEntete / 2 - 3 + shift),
             static_cast<std::int16_t>(top + t->cHauteurCellule / 2 - 2 + shift));
  }
  win::DeleteObject(border);
  std::int16_t below = static_cast<std::int16_t>(t->rcLignes.top + t->nLignesPage * t->nPas + 1);
  Ligne(dc, static_cast<std::int16_t>(right - 1), t->rcLignes.top, static_cast<std::int16_t>(right - 1), t->rcLignes.bottom, frame);
  Remplit(dc, win::RECT{left, below, static_cast<std::int16_t>(right - 1), t->rcLignes.bottom}, win::GetSysColor(win::COLOR_BTNFACE));
}

// A colour cell of the table's aspect description, the system colour
// `system` without one.
std::uint32_t CouleurAspect(const TAB_Tableau* t, std::size_t at, int system) {
  const auto* aspect = static_cast<const std::uint8_t*>(win::PtrFromFar(t->lpAspect, TAILLE_ASPECT));
  if (!aspect) return win::GetSysColor(system);
  GDI_Couleur c;
  std::memcpy(&c, aspect + at, sizeof c);
  return lDES_CouleurSys(&c);
}

// The dotted and relief separators, from the row area's top to its
// bottom: black dots on every second pixel (mode 1); a highlight line then
// a shadow line of the aspect's colours (mode 3).
void Grille(win::HDC dc, const TAB_Tableau* t, std::int16_t separator) {
  if (t->cModeSeparateur != 1 && t->cModeSeparateur != 3) return;
  std::uint32_t light = CouleurAspect(t, ASPECT_CLAIR, win::COLOR_BTNHIGHLIGHT);
  std::uint32_t shadow = CouleurAspect(t, ASPECT_OMBRE, win::COLOR_BTNSHADOW);
  std::int16_t unit = static_cast<std::int16_t>(separator / 2);
  const TAB_Colonne* head = Tete(t);
  const TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
  const TAB_Colonne* c = first;
  do {
    std::int16_t x = c->rcCellule.right;
    if (c != head && Vue(c) && (c->cFlags & TAB_COL_SEPARATEUR) && x < t->rcLignes.right) {
      if (t->cModeSeparateur == 1) {
        for (std::int16_t y = t->rcLignes.top; y < t->rcLignes.bottom; y = static_cast<std::int16_t>(y + 2))
          win::SetPixel(dc, x, y, 0);
      } else {
        for (std::int16_t k = 0; k < 2 * unit && x + k < t->rcLignes.right; ++k)
          Ligne(dc, static_cast<std::int16_t>(x + k), t->rcLignes.top, static_cast<std::int16_t>(x + k), t->rcLignes.bottom,
                k < unit ? light : shadow);
      }
    }
    c = c->pSuivant.get();
  } while (c && c != first);
}

// The rows of the page: each cell in its colours, the grid between the
// columns and under every row, light grey right of the last cell.
void Lignes(win::HDC dc, FEN_Objet* o, const TAB_Tableau* t, std::int16_t separator) {
  const LST_StockElements* store = pstTAB_Stock(t);
  std::uint32_t grid = lDES_CouleurSys(&t->stGrille);
  std::uint32_t grey = win::GetSysColor(win::COLOR_BTNFACE);
  bool rowMode = ModeLigne(o);
  bool focus = t->hEditeur && win::GetFocus() == t->hEditeur;
  std::int16_t rows = t->bFichier ? t->nLignesPage : t->nLignes;
  const TAB_Colonne* head = Tete(t);
  const TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
  std::int16_t end = t->rcLignes.left;
  Ligne(dc, t->rcLignes.left, t->rcLignes.top, t->rcLignes.right, t->rcLignes.top, grid);
  for (std::int16_t r = 0; r < t->nLignesPage; ++r) {
    std::int16_t row = static_cast<std::int16_t>(Origine(t) + r);
    std::int16_t table = static_cast<std::int16_t>(t->nPremiereLigne + r);
    bool exists = row < rows;
    LST_RefElement ref = exists ? lTAB_RefLigneTable(t, row) : 0;
    const char* text = exists ? pszTAB_Ligne(t, row) : "";
    const TAB_Colonne* c = first;
    do {
      if (c != head && Vue(c)) {
        win::RECT cell = Cellule(t, c, r);
        bool current = exists && table == t->nLigneCourante;
        const FEN_Objet* column = c->pObjet.get();
        bool combo = bTAB_EstColonneCombo(column);
        // The current combo cell, which has no editor, shows the selection.
        bool comboCurrent = combo && current && !rowMode && Numero(t, c) == t->nColonneCourante &&
                            (focus || bTAB_ListeComboOuverte(o));
        bool highlighted = (current && rowMode) || comboCurrent;
        TAB_CouleursCellule colours =
            stTAB_CouleursCellule(t, highlighted, t->bFichier ? r : table, store, ref, Numero(t, c),
                                  column ? &column->stCouleurs : nullptr);
        Remplit(dc, cell, colours.dwFond);
        bool edited = current && !rowMode && Numero(t, c) == t->nColonneCourante && focus && !combo;
        bool button = combo && exists && !rowMode && bTAB_BoutonCombo(column, current, static_cast<std::int16_t>(cell.right - cell.left));
        if (!edited) {
          char value[TAB_CELLULE_MAX + 1], buffer[TAB_CELLULE_MAX + 1] = {};
          pszTAB_TexteCellule(value, text, Numero(t, c));
          if (exists && combo) vTAB_TexteCombo(o, column, value, buffer, sizeof buffer);
          else if (exists) vTAB_TexteCellule(column, value, buffer);
          win::RECT inner{static_cast<std::int16_t>(cell.left + 2), cell.top,
                          static_cast<std::int16_t>(cell.right - ((c->wFormat & 0x3) == 2 ? 4 : 1) -
                                                    (button ? TAB_LARGEUR_BOUTON_COMBO : 0)),
                          cell.bottom};
          bool greyed = (o->cEtat & OBJ_GRISE) || (column && (column->cEtat & OBJ_GRISE));
          const std::uint32_t fore = greyed ? win::GetSysColor(win::COLOR_GRAYTEXT) : colours.dwTexte;
          win::SetTextColor(dc, fore);
          if (bGDI_LibelleRiche(buffer, 0))
            nGDI_DessineLibelleAligne(o->pFenetre.get(), dc, buffer, inner, static_cast<std::int32_t>(fore),
                                      GDI_COUL_TRANSPARENT, AlignementLibelle(c->wFormat), GDI_LIB_DESSINE,
                                      pstTAB_ListeImages(o));
          else
            win::DrawText(dc, buffer, -1, &inner, static_cast<win::UINT>(c->wFormat | DT_UNE_LIGNE));
        }
        if (button) vTAB_DessineBoutonCombo(dc, cell);
        std::int16_t sep = Sep(c, separator);
        // Solid separators are drawn row by row; the others lie over the
        // whole row area once the rows are drawn.
        if (sep && c->rcCellule.right < t->rcLignes.right)
          Remplit(dc, win::RECT{c->rcCellule.right, static_cast<std::int16_t>(cell.top - 1),
                                static_cast<std::int16_t>(std::min<int>(c->rcCellule.right + sep, t->rcLignes.right)),
                                static_cast<std::int16_t>(cell.bottom + 1)},
                  t->cModeSeparateur == 2 ? grid : win::GetSysColor(win::COLOR_WINDOW));
        end = std::max<std::int16_t>(end, static_cast<std::int16_t>(c->rcCellule.right + sep));
      }
      c = c->pSuivant.get();
    } while (c && c != first);
    std::int16_t line = static_cast<std::int16_t>(t->rcLignes.top + (r + 1) * t->nPas);
    bool solid = (t->wFlags & TAB_LIGNES_PLEINES) || r == t->nLignesPage - 1;
    if (solid) {
      Ligne(dc, t->rcLignes.left, line, end, line, grid);
    } else if (t->wFlags & TAB_LIGNES_POINTS) {
      for (std::int16_t x = t->rcLignes.left; x < end; x = static_cast<std::int16_t>(x + 3))
        win::SetPixel(dc, x, line, grid);
    } else {
      Remplit(dc, win::RECT{t->rcLignes.left, line, end, static_cast<std::int16_t>(line + 1)},
              win::GetSysColor(win::COLOR_WINDOW));
    }
  }
  std::int16_t below = static_cast<std::int16_t>(t->rcLignes.top + t->nLignesPage * t->nPas + 1);
  Remplit(dc, win::RECT{end, t->rcLignes.top, t->rcLignes.right, t->rcLignes.bottom}, grey);
  Remplit(dc, win::RECT{t->rcLignes.left, below, end, t->rcLignes.bottom}, grey);
  Grille(dc, t, separator);
}

void Poste(const TAB_Tableau* t, std::uint16_t message, std::int16_t w, std::int32_t l) {
  if (t->hEditeur) fen::Poste(t->hEditeur, message, static_cast<fen::WPARAM>(w), l);
}
win::LRESULT Envoie(const TAB_Tableau* t, std::uint16_t message, std::int16_t w, std::int32_t l) {
  return t->hEditeur ? fen::Envoie(t->hEditeur, message, static_cast<fen::WPARAM>(w), l) : 1;
}

void Parque(const TAB_Tableau* t) {
  if (t->hEditeur)
    win::SetWindowPos(t->hEditeur, 0, HORS_VUE, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// The horizontal bar's range and position from the scrolled offset.
void PlageHorizontale(const TAB_Tableau* t, std::int16_t separator) {
  if (!t->hHorizontal) return;
  std::int32_t total = 0;
  std::int32_t offset = lTAB_DecalageHoriz(t, separator, &total);
  std::int16_t range = 0, position = 0;
  vTAB_PlageHorizontale(total, t->nLargeurLignes - t->lLargeurFixes, offset, &range, &position);
  win::SetScrollRange(t->hHorizontal, win::SB_CTL, 0, range, 0);
  win::SetScrollPos(t->hHorizontal, win::SB_CTL, position, 1);
}

void Horizontal(FEN_Objet* o, std::uint16_t code, std::int32_t offset) {
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t separator = nTAB_Separateur(o);
  if (!bTAB_DefilementHoriz(t, code, offset, separator)) return;
  PlageHorizontale(t, separator);
  vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
  Poste(t, TAB_MSG_HORIZ, static_cast<std::int16_t>(t->nPremiereColonne + 1), 0);
}

// Scrolls until the column is wholly in view (fixed columns always are).
void MontreColonne(FEN_Objet* o, std::int16_t number) {
  TAB_Tableau* t = pstTAB_Description(o);
  TAB_Colonne* c = pTAB_Colonne(t, number);
  if (!c || (c->cFlags & TAB_COL_FIXE) || c->nLargeur <= 0) return;
  auto whole = [&] { return Vue(c) && c->rcCellule.right - c->rcCellule.left == c->nLargeur; };
  bool left = c->lPosition < pTAB_Colonne(t, t->nPremiereColonne)->lPosition;
  for (std::int16_t i = 0; i < t->nColonnes && !whole(); ++i) {
    std::int16_t before = t->nPremiereNonFixe;
    Horizontal(o, left ? win::SB_LINEUP : win::SB_LINEDOWN, 0);
    t = pstTAB_Description(o);
    if (t->nPremiereNonFixe == before) break;
  }
}

// A cell asked of the focus machine: the move to it is validated from the
// control that has the focus, through the codes of the column left, of the
// rows and of the column reached. A file table's row key gives the browse
// machine's request that makes its move once the row is left.
void Demande(FEN_Objet* o, std::int16_t row, std::int16_t column, std::int16_t request = 0) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (TAB_Parcours* file = pstTAB_Parcours(o)) file->nRequeteTouche = request;
  t->nLigneDemandee = row;
  t->nColonneFocus = column;
  g->pDemandeur = o;
  const TAB_Colonne* c = column >= 0 && column < t->nColonnes ? pTAB_Colonne(t, column) : nullptr;
  FEN_Objet* target = c ? c->pObjet.get() : nullptr;
  nEVE_PosteValidation(target ? target : o, 1);
}

// A file table's scroll bar moves its current row as its row keys do, but
// at once, while the bar is held: the move is validated from the control
// that has the focus, so that the codes of the column and the row left and
// of the row and the column reached run around the browse machine's
// request, and a row exit code that keeps the row keeps it where it was.
void DefileParFocus(FEN_Objet* o, std::int16_t request, std::int16_t row) {
  FEN_Contexte* w = o->pFenetre.get();
  if (FEN_Objet* cur = w->pCourant.get(); cur && pstRUN_TableDeColonne(cur) == o) vTAB_ValeurColonneCourante(o);
  TAB_Tableau* t = pstTAB_Description(o);
  const TAB_Colonne* c = t->nColonneCourante >= 0 && t->nColonneCourante < t->nColonnes
                             ? pTAB_Colonne(t, t->nColonneCourante)
                             : nullptr;
  FEN_Objet* target = c && c->pObjet.get() ? c->pObjet.get() : o;
  t->nLigneDemandee = row;
  t->nColonneFocus = t->nColonneCourante;
  g->pDemandeur = o;
  target->wFlags2 &= static_cast<std::uint16_t>(~OBJ2_GARDE_FOCUS);
  w->pDemande = w->pAlterne = target;
  if (nEVE_PrepareFocus(w, EVE_FOCUS_VALIDATION, request, row) == 2) bRUN_ExecuteEtape(w, 2, 1);
}

// The next (or previous) usable cell in ring order from the current one,
// wrapping to the next (previous) row; past the last (first) cell the focus
// goes on to the next (previous) field.
void Suivante(FEN_Objet* o, bool forward) {
  TAB_Tableau* t = pstTAB_Description(o);
  TAB_Colonne* head = Tete(t);
  TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  if (!c) return;
  std::int16_t row = t->nLigneCourante;
  std::int16_t request = 0;
  for (std::int16_t i = 0; i <= t->nColonnes; ++i) {
    c = forward ? c->pSuivant.get() : c->pPrecedent.get();
    if (c == head) {
      std::int16_t next = static_cast<std::int16_t>(row + (forward ? 1 : -1));
      // A file table always has a next and a previous row: its browse
      // machine moves there, or stays when the file ends.
      if (t->bFichier) {
        request = forward ? TAB_SUIVANTE : TAB_PRECEDENTE;
        row = next;
        continue;
      }
      if (next < 0 || next >= t->nLignes) {
        if (FEN_Contexte* w = o->pFenetre.get()) bEVE_PosteEvenement(w, forward ? EVE_SUIVANT : EVE_PRECEDENT, o);
        return;
      }
      row = next;
      continue;
    }
    if (c->nLargeur > 0 && c->pObjet.get() && !(c->pObjet->cEtat & OBJ_AFFICHAGE)) {
      Demande(o, row, Numero(t, c), request);
      return;
    }
  }
}

// The row keys of a file table are the browse machine's moves, as its
// scroll bar's, made once the focus machine has left the row.
bool ClavierFichier(FEN_Objet* o, fen::WPARAM key) {
  const TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t row = t->nLigneCourante, page = t->nLignesPage;
  std::int16_t request = 0;
  switch (key) {
    case win::VK_UP: request = TAB_PRECEDENTE; row = static_cast<std::int16_t>(row - 1); break;
    case win::VK_DOWN: request = TAB_SUIVANTE; row = static_cast<std::int16_t>(row + 1); break;
    case win::VK_PRIOR: request = TAB_PAGE_PRECEDENTE; row = static_cast<std::int16_t>(row - page); break;
    case win::VK_NEXT: request = TAB_PAGE_SUIVANTE; row = static_cast<std::int16_t>(row + page); break;
    default: return false;
  }
  vTAB_ValeurColonneCourante(o);
  Demande(o, row, pstTAB_Description(o)->nColonneCourante, request);
  return true;
}

bool Clavier(FEN_Objet* o, fen::WPARAM key) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (t->nLigneCourante < 0) return false;
  bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
  std::int16_t row = t->nLigneCourante, column = t->nColonneCourante;
  if (t->bFichier && key != win::VK_RETURN && key != win::VK_TAB) return ClavierFichier(o, key);
  switch (key) {
    case win::VK_RETURN: case win::VK_TAB:
      if (ModeLigne(o)) return false;
      vTAB_ValeurColonneCourante(o);
      Suivante(o, key == win::VK_RETURN || !shift);
      return true;
    case win::VK_UP: row = static_cast<std::int16_t>(row - 1); break;
    case win::VK_DOWN: row = static_cast<std::int16_t>(row + 1); break;
    // A page keeps one row of the page left in view.
    case win::VK_PRIOR: row = static_cast<std::int16_t>(row - t->nLignesPage + 1); break;
    case win::VK_NEXT: row = static_cast<std::int16_t>(row + t->nLignesPage - 1); break;
    default: return false;
  }
  row = std::clamp<std::int16_t>(row, 0, static_cast<std::int16_t>(std::max(0, t->nLignes - 1)));
  vTAB_ValeurColonneCourante(o);
  if (row != pstTAB_Description(o)->nLigneCourante) Demande(o, row, column);
  return true;
}

// A key typed into the cell editor through the current column's mask.
bool TapeMasque(FEN_Objet* o, FEN_Contexte* w, win::HWND h, fen::UINT m, fen::WPARAM key) {
  const TAB_Tableau* t = pstTAB_Description(o);
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  FEN_Objet* column = c && !ModeLigne(o) ? c->pObjet.get() : nullptr;
  if (!column || column->nType != O_SAISIE) return false;
  const auto* d = pCHP_Description<CHP_DescSaisie>(column);
  if (!pstTAB_MasqueColonne(column) && !d->nFiltre) return false;
  return bCHP_ClavierMasque(w, o, d, h, m, key) != 0;
}

// A click on a header that sorts: the application is asked first; the keys
// are cleared keeping the mode, so that a second click on the same column
// sorts the other way.
void TriEntete(FEN_Objet* o, TAB_Colonne* c) {
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t number = Numero(t, c);
  if (!Envoie(t, TAB_MSG_TRI, static_cast<std::int16_t>(number + 1), 0)) return;
  vTAB_ValeurColonneCourante(o);
  t = pstTAB_Description(o);
  nTAB_RazClesTri(&t->stTri, false);
  if (!bTAB_AjouteCleColonne(o, c->pObjet.get(), 1)) return;
  if (bTAB_Trie(o)) Poste(pstTAB_Description(o), TAB_MSG_TRI, static_cast<std::int16_t>(number + 1), 1);
}

std::int16_t X(win::LPARAM l) { return static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l))); }
std::int16_t Y(win::LPARAM l) { return static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l))); }

void Presse(TAB_Colonne* c, bool pressed) {
  if (!c || (c->bEnfonce != 0) == pressed) return;
  c->bEnfonce = pressed;
  vTAB_InvalideColonne(c->pObjet.get(), TAB_INV_ENTETE);
}

// The mark of a drag, from the header's top to the rows' bottom: drawn
// by inversion, so that drawing it again takes it away.
void Marque(FEN_Objet* o, std::int16_t x, std::int16_t width) {
  const TAB_Tableau* t = pstTAB_Description(o);
  win::HDC dc = win::GetDC(o->hObjet);
  win::RECT r{x, nTAB_HautEntete(t), static_cast<std::int16_t>(x + width), t->rcLignes.bottom};
  win::DrawFocusRect(dc, &r);
  win::ReleaseDC(o->hObjet, dc);
}

void EffaceMarque(FEN_Objet* o) {
  if (g->nLargeurMarque) Marque(o, g->nMarque, g->nLargeurMarque);
  g->nLargeurMarque = 0;
}

void PoseMarque(FEN_Objet* o, std::int16_t x, std::int16_t width) {
  EffaceMarque(o);
  g->nMarque = x;
  g->nLargeurMarque = width;
  Marque(o, x, width);
}

// Where a dragged column would go: the left half of a column drops before
// it, the right half after it; the boundary's x.
std::int16_t Frontiere(const TAB_Colonne* under, std::int16_t x) {
  return x >= (under->rcCellule.left + under->rcCellule.right) / 2 ? under->rcCellule.right
                                                                   : static_cast<std::int16_t>(under->rcCellule.left - 1);
}

// What a press in a header zone would do, once the application was asked:
// a separator whose column may not be resized, or refused, is nothing; a
// fixing box refused, or of a table that fixes no columns, is a header
// press, which moves its column when the application lets it, else sorts
// when the header sorts, else is nothing.
std::int16_t nZoneReglee(FEN_Objet* o, std::int16_t zone, const TAB_Colonne* c) {
  const TAB_Tableau* t = pstTAB_Description(o);
  std::uint16_t flags = t->wFlags;  // packed: by value
  auto number = static_cast<std::int16_t>(Numero(t, c) + 1);
  if (zone == Z_SEPARATEUR)
    return (c->wOptions & TAB_OPT_NON_REDIMENSIONNABLE) ||
                   !Envoie(t, TAB_MSG_LARGEUR, number, 0x10000 | static_cast<std::uint16_t>(c->nLargeur))
               ? Z_DEHORS
               : Z_SEPARATEUR;
  if (zone == Z_FIGE && (flags & TAB_FIGE) && !(c->wOptions & TAB_OPT_NON_FIGEABLE) &&
      Envoie(t, TAB_MSG_FIGE, number, 0x10000 | !(c->cFlags & TAB_COL_FIXE)))
    return Z_FIGE;
  bool move = (flags & TAB_DEPLACEMENT) && !(c->wOptions & TAB_OPT_NON_DEPLACABLE) &&
              Envoie(pstTAB_Description(o), TAB_MSG_DEPLACE, number, 0x10000);
  bool sort = (flags & TAB_TRI_ENTETE) && !(c->wOptions & TAB_OPT_SANS_TRI);
  return move ? Z_ENTETE : sort ? Z_TRI : Z_DEHORS;
}

// The cursor over a point of the table: the resize arrows on a separator
// that may be dragged, over a fixing box one arrow that fixes and a cross
// that frees, the arrow elsewhere.
win::HCURSOR hCurseurZone(FEN_Objet* o, std::int16_t x, std::int16_t y) {
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, x, y, &c, &row);
  if (c && zone >= Z_SEPARATEUR && zone <= Z_TRI) zone = nZoneReglee(o, zone, c);
  if (zone == Z_SEPARATEUR) return win::LoadCursor(0, win::IDC_SIZEWE);
  if (zone == Z_FIGE) return win::LoadCursor(0, (c->cFlags & TAB_COL_FIXE) ? win::IDC_CROSS : win::IDC_UPARROW);
  return win::LoadCursor(0, win::IDC_ARROW);
}

// A press; true when it reached a row of the table (a cell or its selector).
bool Enfonce(FEN_Objet* o, win::LPARAM l) {
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, X(l), Y(l), &c, &row);
  TAB_Tableau* t = pstTAB_Description(o);
  switch (zone) {
    case Z_CELLULE: case Z_SELECTEUR: {
      const TAB_Parcours* file = pstTAB_Parcours(o);
      // Packed fields, read by value.
      std::int16_t rows = file ? std::int16_t{file->nRemplies} : std::int16_t{t->nLignes};
      if (row < 0 || row >= rows) return false;
      std::int16_t column = zone == Z_CELLULE ? Numero(t, c) : t->nColonneCourante;
      vTAB_ValeurColonneCourante(o);
      bool open = bTAB_ListeComboOuverte(o);
      if (FEN_Contexte* w = o->pFenetre.get()) w->dwFlags |= FEN_CELLULE;
      // A click on a combo cell opens its drop-down once the cell is
      // reached, or closes the open one.
      vTAB_FermeListeCombo(o);
      g->pBascule = zone == Z_CELLULE && !open ? o : nullptr;
      g->nLigneBascule = row;
      g->nColonneBascule = column;
      Demande(o, row, column);
      return true;
    }
    case Z_SEPARATEUR: case Z_FIGE: case Z_ENTETE: case Z_TRI:
      zone = nZoneReglee(o, zone, c);
      if (!zone) return false;
      break;
    default:
      return false;
  }
  t = pstTAB_Description(o);
  if (zone != Z_SEPARATEUR) Presse(c, true);
  g->pTable = o;
  g->nZone = zone;
  g->nColonne = Numero(t, c);
  g->nLargeurMarque = 0;
  // The tooltips stay away while the header is held.
  g->bBulles = pstBUL_Bulle() ? nBUL_Active(pstBUL_Bulle(), 0) : 0;
  g->hCurseur = win::GetCursor();
  if (zone == Z_SEPARATEUR || zone == Z_ENTETE) win::SetCursor(win::LoadCursor(0, win::IDC_SIZEWE));
  if (zone == Z_SEPARATEUR) PoseMarque(o, X(l), 2);
  win::SetCapture(o->hObjet);
  return false;
}

// The end of a press held in the header: the capture, the cursor, the
// tooltips and the pressed look given back, the marks taken away.
void FinSuivi(FEN_Objet* o) {
  EffaceMarque(o);
  g->pTable = nullptr;
  g->nZone = Z_DEHORS;
  if (win::GetCapture() == o->hObjet) win::ReleaseCapture();
  if (g->hCurseur) win::SetCursor(g->hCurseur);
  g->hCurseur = 0;
  if (g->bBulles && pstBUL_Bulle()) nBUL_Active(pstBUL_Bulle(), 1);
  g->bBulles = 0;
  const TAB_Tableau* t = pstTAB_Description(o);
  Presse(pTAB_Colonne(t, g->nColonne), false);
}

void Relache(FEN_Objet* o, win::LPARAM l) {
  std::int16_t zone = g->nZone;
  FinSuivi(o);
  TAB_Tableau* t = pstTAB_Description(o);
  TAB_Colonne* c = pTAB_Colonne(t, g->nColonne);
  if (!c) return;
  std::int16_t separator = nTAB_Separateur(o);
  TAB_Colonne* under = nullptr;
  std::int16_t row = -1;
  std::int16_t at = nFEN_ZoneTableau(o, X(l), Y(l), &under, &row);
  bool header = at == Z_ENTETE || at == Z_TRI || at == Z_FIGE || (at == Z_SEPARATEUR && Y(l) < t->rcLignes.top);
  switch (zone) {
    case Z_SEPARATEUR: {
      std::int16_t width = std::max<std::int16_t>(LARGEUR_MIN, static_cast<std::int16_t>(X(l) - c->rcCellule.left));
      c->nLargeur = width;
      if (FEN_Objet* column = c->pObjet.get()) column->nLargeur = width;
      vTAB_CalculePositions(t, separator);
      PlageHorizontale(t, separator);
      Envoie(t, TAB_MSG_LARGEUR, static_cast<std::int16_t>(g->nColonne + 1), width);
      vTAB_PlaceEditeur(o);
      vTAB_InvalideTableau(o);
      return;
    }
    case Z_FIGE:
      if (header && under == c) {
        std::int16_t fixed = nTAB_FigeColonne(t, c, 0, separator);
        nTAB_FigeColonne(t, c, fixed ? 2 : 1, separator);
        PlageHorizontale(t, separator);
        vTAB_PlaceEditeur(o);
        vTAB_InvalideTableau(o);
        Poste(t, TAB_MSG_FIGE, static_cast<std::int16_t>(g->nColonne + 1), !fixed);
      }
      return;
    case Z_ENTETE:
      if (header && under && under != c) {
        bool after = Frontiere(under, X(l)) == under->rcCellule.right;
        TAB_Colonne* target = after ? under : under->pPrecedent.get();
        // Dropped among the columns of the other fixed state: the front of
        // its own group.
        if (target == Tete(t) || ((target->cFlags ^ c->cFlags) & TAB_COL_FIXE)) target = nullptr;
        if (target != c && nTAB_DeplaceColonne(t, c, target, 1, separator) > 0) {
          PlageHorizontale(t, separator);
          vTAB_PlaceEditeur(o);
          vTAB_InvalideTableau(o);
          Poste(t, TAB_MSG_DEPLACE, static_cast<std::int16_t>(g->nColonne + 1),
                target ? Numero(t, target) + 1 : 0);
          return;
        }
      }
      if (!(t->wFlags & TAB_TRI_ENTETE) || (c->wOptions & TAB_OPT_SANS_TRI)) return;
      [[fallthrough]];
    case Z_TRI:
      if (header && under == c) TriEntete(o, c);
      return;
    default:
      return;
  }
}

// A dragged header taken past the row area's left or right edge: the
// table scrolls one column that way and the pointer goes to the middle of
// the column now at that edge, where the drag goes on.
void DefileGlisse(FEN_Objet* o, bool right, std::int16_t y) {
  EffaceMarque(o);
  std::int16_t before = pstTAB_Description(o)->nPremiereNonFixe;
  Horizontal(o, right ? win::SB_LINEDOWN : win::SB_LINEUP, 0);
  const TAB_Tableau* t = pstTAB_Description(o);
  if (t->nPremiereNonFixe == before) return;
  const TAB_Colonne* edge = nullptr;
  const TAB_Colonne* head = Tete(t);
  const TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
  const TAB_Colonne* c = first;
  do {
    bool shown = c != head && Vue(c) && c->rcCellule.right > c->rcCellule.left;
    if (shown && (right || !(c->cFlags & TAB_COL_FIXE))) {
      edge = c;
      if (!right) break;
    }
    c = c->pSuivant.get();
  } while (c && c != first);
  if (!edge) return;
  // Packed records: read by value.
  std::int16_t cellRight = edge->rcCellule.right, limit = t->rcLignes.right;
  std::int16_t end = std::min(cellRight, limit);
  win::POINT p{static_cast<std::int16_t>((edge->rcCellule.left + end) / 2), y};
  win::ClientToScreen(o->hObjet, &p);
  win::SetCursorPos(p.x, p.y);
}

// The mouse moved while held: the resize bar follows it (at least 4
// pixels right of the column's left edge, inside the rows), a dragged
// header marks the boundary it would drop on, a pressed header shows
// pressed while the mouse is over it.
void Glisse(FEN_Objet* o, win::LPARAM l) {
  const TAB_Tableau* t = pstTAB_Description(o);
  TAB_Colonne* c = pTAB_Colonne(t, g->nColonne);
  if (!c) return;
  if (g->nZone == Z_SEPARATEUR) {
    std::int16_t x = std::clamp<std::int16_t>(X(l), static_cast<std::int16_t>(c->rcCellule.left + LARGEUR_MIN),
                                              static_cast<std::int16_t>(t->rcLignes.right - 2));
    PoseMarque(o, x, 2);
    return;
  }
  if (g->nZone == Z_ENTETE && (X(l) < t->rcLignes.left || X(l) >= t->rcLignes.right)) {
    DefileGlisse(o, X(l) >= t->rcLignes.right, Y(l));
    return;
  }
  TAB_Colonne* under = nullptr;
  std::int16_t row;
  nFEN_ZoneTableau(o, X(l), Y(l), &under, &row);
  Presse(c, under == c && Y(l) < t->rcLignes.top);
  if (g->nZone != Z_ENTETE) return;
  if (under && under != c) PoseMarque(o, static_cast<std::int16_t>(Frontiere(under, X(l)) - 2), 6);
  else EffaceMarque(o);
}

}  // namespace

std::int16_t nFEN_ZoneTableau(FEN_Objet* o, std::int16_t x, std::int16_t y, TAB_Colonne** column, std::int16_t* row) {
  const TAB_Tableau* t = pstTAB_Description(o);
  *column = nullptr;
  *row = -1;
  win::RECT rows = t->rcLignes;
  bool inRows = y >= rows.top && y < rows.bottom;
  bool inHeader = !(t->wFlags & TAB_SANS_ENTETE) && y >= nTAB_HautEntete(t) && y < rows.top;
  if (inRows && x >= Gauche(t) && x < rows.left) {
    *row = static_cast<std::int16_t>(Origine(t) + (y - rows.top) / t->nPas);
    return Z_SELECTEUR;
  }
  if ((!inRows && !inHeader) || x < rows.left || x >= rows.right) return Z_DEHORS;
  std::int16_t separator = nTAB_Separateur(o);
  bool resize = t->wFlags & TAB_REDIMENSION;
  TAB_Colonne* head = Tete(t);
  TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
  TAB_Colonne* c = first;
  do {
    if (c != head && Vue(c)) {
      std::int16_t sep = std::max<std::int16_t>(Sep(c, separator), 2);
      if (x >= c->rcCellule.left && x < c->rcCellule.right + sep) {
        *column = c;
        bool edge = resize && x >= c->rcCellule.right - 1 && x <= c->rcCellule.right + sep;
        if (inHeader) {
          if (edge) return Z_SEPARATEUR;
          std::int16_t width = static_cast<std::int16_t>(c->rcCellule.right - c->rcCellule.left);
          std::int16_t box = width < 2 * BOITE_FIGE ? static_cast<std::int16_t>(width / 2) : BOITE_FIGE;
          if ((t->wFlags & TAB_FIGE) && x < c->rcCellule.left + box) return Z_FIGE;
          return (t->wFlags & TAB_TRI_ENTETE) && !(c->wOptions & TAB_OPT_SANS_TRI) ? Z_TRI : Z_ENTETE;
        }
        *row = static_cast<std::int16_t>(Origine(t) + (y - rows.top) / t->nPas);
        return edge ? Z_SEPARATEUR : Z_CELLULE;
      }
    }
    c = c->pSuivant.get();
  } while (c && c != first);
  return Z_DEHORS;
}

bool bTAB_ColonneBulle(FEN_Objet* o, win::POINT screen, FEN_Objet** column, win::RECT* header) {
  *column = nullptr;
  if (!o->hObjet || !pstTAB_Description(o)->lpColonnes) return false;
  const TAB_Tableau* t = pstTAB_Description(o);
  win::POINT p = screen;
  win::ScreenToClient(o->hObjet, &p);
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y), &c, &row);
  if (!c || !c->pObjet.get() || zone == Z_DEHORS || zone == Z_SELECTEUR) return false;
  FEN_Objet* col = c->pObjet.get();
  if (zone == Z_CELLULE && bTAB_EstColonneCombo(col) && !ModeLigne(o)) {
    // Over the drop-down button the button is what the user looks at.
    std::int16_t rows = t->bFichier ? t->nLignesPage : t->nLignes;
    std::int16_t inPage = static_cast<std::int16_t>((p.y - t->rcLignes.top) / t->nPas);
    bool current = row < rows && t->nPremiereLigne + inPage == t->nLigneCourante;
    win::RECT cell = Cellule(t, c, inPage);
    if (row < rows && bTAB_BoutonCombo(col, current, static_cast<std::int16_t>(cell.right - cell.left)) &&
        p.x >= cell.right - TAB_LARGEUR_BOUTON_COMBO)
      return false;
  }
  win::POINT a{c->rcCellule.left, nTAB_HautEntete(t)}, b{c->rcCellule.right, nTAB_BasEntete(t)};
  win::ClientToScreen(o->hObjet, &a);
  win::ClientToScreen(o->hObjet, &b);
  *header = {a.x, a.y, b.x, b.y};
  *column = col;
  return true;
}

void vTAB_Dessine(win::HDC dc, FEN_Objet* o) {
  const TAB_Tableau* t = pstTAB_Description(o);
  if (!t->lpColonnes) return;
  int saved = win::SaveDC(dc);
  std::int16_t separator = nTAB_Separateur(o);
  win::RECT all{0, 0, o->nLargeur, o->nHauteur};
  win::SetBkMode(dc, win::TRANSPARENT);
  if (const TAB_Aspect* aspect = pstTAB_Aspect(t)) {
    Cadre(dc, o, t, aspect, all);
  } else {
    win::FrameRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
  }
  win::SelectObject(dc, hGDI_Police(Police(t->lpPoliceEntete)));
  Entete(dc, o, t, separator);
  win::SelectObject(dc, hGDI_Police(Police(t->lpPoliceCellule)));
  Selecteurs(dc, o, t, -1, -1);
  Lignes(dc, o, t, separator);
  win::RestoreDC(dc, saved);
}

void vTAB_InvalideTableau(FEN_Objet* o) {
  if (o->hObjet) win::InvalidateRect(o->hObjet, nullptr, 0);
}

void vTAB_InvalideTableau(FEN_Objet* o, bool withHeader) {
  const TAB_Tableau* t = pstTAB_Description(o);
  if (!o->hObjet || !t->lpColonnes) return;
  win::RECT r = t->rcLignes;
  if (withHeader) r.top = bTAB_EnteteRelief(t) ? std::int16_t{0} : nTAB_HautEntete(t);
  win::InvalidateRect(o->hObjet, &r, 0);
  if (t->hEditeur) win::InvalidateRect(t->hEditeur, nullptr, 1);
}

void vTAB_InvalideEntete(FEN_Objet* o) {
  const TAB_Tableau* t = pstTAB_Description(o);
  if (!o->hObjet) return;
  win::RECT r;
  win::GetClientRect(o->hObjet, &r);
  if (bTAB_EnteteRelief(t)) r.right = static_cast<std::int16_t>(std::max<int>(r.left, r.right - BARRE_VERTICALE));
  win::InvalidateRect(o->hObjet, &r, 0);
  if (t->hEditeur) win::InvalidateRect(t->hEditeur, nullptr, 1);
}

void vTAB_RedessineLigne(FEN_Objet* o, std::int16_t row) {
  const TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t r = LignePage(t, row);
  if (r < 0 || r >= t->nLignesPage || !o->hObjet) return;
  win::RECT rc{0, static_cast<std::int16_t>(t->rcLignes.top + r * t->nPas), t->rcLignes.right,
               static_cast<std::int16_t>(t->rcLignes.top + (r + 1) * t->nPas + 1)};
  win::InvalidateRect(o->hObjet, &rc, 0);
}

void vTAB_InvalideColonne(FEN_Objet* column, std::uint16_t flags) {
  FEN_Objet* o = column ? pstTAB_TableDe(column) : nullptr;
  const TAB_Tableau* t = o ? pstTAB_Description(o) : nullptr;
  if (!t || !t->lpColonnes || !o->hObjet || column->nElement < 0 || column->nElement >= t->nColonnes) return;
  if ((flags & TAB_INV_COMBO) && bTAB_ListeComboOuverte(o)) {
    vTAB_FermeListeCombo(o);
    t = pstTAB_Description(o);
  }
  const TAB_Colonne* c = pTAB_Colonne(t, column->nElement);
  if (!Vue(c)) return;
  win::RECT r{std::max(c->rcCellule.left, t->rcLignes.left), t->rcLignes.top,
              (flags & TAB_INV_A_DROITE) ? t->rcLignes.right : std::min(c->rcCellule.right, t->rcLignes.right),
              t->rcLignes.bottom};
  if (r.right <= r.left) return;
  if (flags & TAB_INV_ENTETE) {
    bool cut = false;
    win::RECT cell = CelluleEntete(t, c, nTAB_Separateur(o), &cut);
    r.left = std::min(r.left, cell.left);
    r.right = std::max(r.right, cell.right);
    r.top = bTAB_EnteteRelief(t) ? std::int16_t{0} : nTAB_HautEntete(t);
    if (!(flags & TAB_INV_BANDE)) r.bottom = cell.bottom;
  }
  win::InvalidateRect(o->hObjet, &r, 0);
}

std::int16_t nTAB_RedessineSelecteurs(FEN_Objet* o, std::int16_t pressed) {
  const TAB_Tableau* t = pstTAB_Description(o);
  if (!t || !t->lpColonnes || !o->hObjet || (t->wFlags & TAB_SANS_ENTETE)) return 1;
  win::HDC dc = win::GetDC(o->hObjet);
  Selecteurs(dc, o, t, pressed, -1);
  win::ReleaseDC(o->hObjet, dc);
  return 1;
}

void vTAB_PlaceEditeur(FEN_Objet* o) {
  const TAB_Tableau* t = pstTAB_Description(o);
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  std::int16_t r = t->nLigneCourante >= 0 ? LignePage(t, t->nLigneCourante) : std::int16_t{-1};
  if (!t->hEditeur) return;
  // A combo cell has no editor: its drop-down does the choosing.
  if (ModeLigne(o) || !c || !ColonneUtilisable(c) || r < 0 || r >= t->nLignesPage ||
      c->rcCellule.right - c->rcCellule.left < 5 || bTAB_EstColonneCombo(c->pObjet.get())) {
    Parque(t);
    vTAB_RedessineLigne(o, t->nLigneCourante);
    return;
  }
  // One pixel inside the cell on the left and at the top: the frame of the
  // cell's colour round the focused editor lies there, inside the grid.
  win::RECT cell = Cellule(t, c, r);
  win::SetWindowPos(t->hEditeur, win::HWND_TOP, static_cast<std::int16_t>(o->nX + cell.left + 1),
                    static_cast<std::int16_t>(o->nY + cell.top + 1), static_cast<std::int16_t>(cell.right - cell.left - 1),
                    static_cast<std::int16_t>(cell.bottom - cell.top - 1), win::SWP_NOACTIVATE);
  win::InvalidateRect(t->hEditeur, nullptr, 1);
}

void vTAB_ChargeEditeur(FEN_Objet* o) {
  const TAB_Tableau* t = pstTAB_Description(o);
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  if (!t->hEditeur || !c || t->nLigneCourante < 0 || bTAB_EstColonneCombo(c->pObjet.get())) return;
  char value[TAB_CELLULE_MAX + 1], cell[TAB_CELLULE_MAX + 1], shown[TAB_CELLULE_MAX + 1] = {};
  pszTAB_TexteCellule(value, pszTAB_Ligne(t, static_cast<std::int16_t>(t->nLigneCourante - (t->bFichier ? t->nPremiereLigne : 0))),
                      t->nColonneCourante);
  const FEN_Objet* column = c->pObjet.get();
  vTAB_TexteEditeur(column, value, cell);
  // The column's limit first: the text must not be cut to the one before.
  if (column) {
    std::uint16_t limit = pCHP_Description<CHP_DescSaisie>(column)->nLongueurMax;
    std::uint16_t room = static_cast<std::uint16_t>(std::strlen(cell));
    fen::Envoie(t->hEditeur, fen::EM_LIMITTEXT_, limit ? std::max(limit, room) : TAB_CELLULE_MAX, 0);
  }
  // The editor's text stands where the column's cells put theirs.
  win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(t->hEditeur, win::GWL_STYLE));
  win::DWORD align = (c->wFormat & 0x3) == 2 ? win::ES_RIGHT : (c->wFormat & 0x3) == 1 ? win::ES_CENTER : 0;
  if ((style & (win::ES_RIGHT | win::ES_CENTER)) != align) {
    win::SetWindowLong(t->hEditeur, win::GWL_STYLE, static_cast<win::LONG>((style & ~(win::ES_RIGHT | win::ES_CENTER)) | align));
    win::InvalidateRect(t->hEditeur, nullptr, 1);
  }
  win::GetWindowText(t->hEditeur, shown, sizeof shown);
  if (std::strcmp(cell, shown)) {
    std::int16_t old = bCHP_ChangementInterne(1);
    win::SetWindowText(t->hEditeur, cell);
    bCHP_ChangementInterne(old);
  }
}

void vTAB_ValeurColonneCourante(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (ModeLigne(o) || t->nLigneCourante < 0 || !t->hEditeur) return;
  std::int16_t row = static_cast<std::int16_t>(t->nLigneCourante - (t->bFichier ? t->nPremiereLigne : 0));
  LST_RefElement ref = lTAB_RefLigneTable(t, row);
  LST_StockElements* store = pstTAB_Stock(t);
  if (!ref || !store) return;
  char shown[TAB_CELLULE_MAX + 1] = {}, text[TAB_CELLULE_MAX + 1], cell[TAB_CELLULE_MAX + 1];
  win::GetWindowText(t->hEditeur, shown, sizeof shown);
  const TAB_Colonne* current = pTAB_Colonne(t, t->nColonneCourante);
  const FEN_Objet* column = current ? current->pObjet.get() : nullptr;
  // A combo cell takes its number from its drop-down, not the editor.
  if (bTAB_EstColonneCombo(column)) return;
  pszTAB_TexteCellule(text, pszTAB_Ligne(t, row), t->nColonneCourante);
  // A cell shown as it was is left in its own form.
  vTAB_TexteEditeur(column, text, cell);
  if (!std::strcmp(shown, cell)) return;
  char old[TAB_CELLULE_MAX + 1];
  std::memcpy(old, text, sizeof old);
  vTAB_ValeurEditeur(column, old, shown, text);
  if (nCHP_SansEspace()) pszCHN_SupprimeBlancsFin(text);
  nTAB_ModifieCellule(&t->stTri, store, ref, t->nColonneCourante, t->nColonnes, text);
  t = pstTAB_Description(o);
  t->wModifie |= 0x05;
  // The column's modification code runs as an input field's does.
  if (const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante))
    if (FEN_Objet* column = c->pObjet.get()) nCHP_SignaleModif(column);
  vTAB_RedessineLigne(o, t->nLigneCourante);
}

void vTAB_ChoisitCellule(FEN_Objet* o, std::int16_t row, std::int16_t column, bool focus) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (row < 0 || !pTAB_Colonne(t, column) || column >= t->nColonnes) return;
  vTAB_FermeListeCombo(o);
  t = pstTAB_Description(o);
  std::int16_t old = t->nLigneCourante;
  t->nLigneCourante = t->nLigneOperation = t->nLigneDemandee = row;
  t->nColonneCourante = t->nColonneFocus = column;
  std::int16_t first = t->nPremiereLigne;
  if (!t->bFichier && row < first) vTAB_DefileVers(o, row);
  else if (!t->bFichier && row >= first + t->nLignesPage) vTAB_DefileVers(o, static_cast<std::int16_t>(row - t->nLignesPage + 1));
  vTAB_RedessineLigne(o, old);
  vTAB_RedessineLigne(o, row);
  if (!ModeLigne(o)) MontreColonne(o, column);
  t = pstTAB_Description(o);
  if (!t->hEditeur) return;
  Parque(t);
  // In row mode the editor, parked, still takes the keys.
  if (!ModeLigne(o)) {
    vTAB_ChargeEditeur(o);
    vTAB_PlaceEditeur(o);
  }
  if (!focus) return;
  win::SetFocus(t->hEditeur);
  bool asked = g->pDemandeur == o;
  g->pDemandeur = nullptr;
  if (asked && !ModeLigne(o)) fen::FixeSelection(t->hEditeur, 0, -1);
  bool clicked = g->pBascule == o && g->nLigneBascule == row && g->nColonneBascule == column;
  g->pBascule = nullptr;
  if (clicked) vTAB_BasculeListeCombo(o);
}

void vTAB_DefileVers(FEN_Objet* o, std::int16_t first) {
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t last = static_cast<std::int16_t>(std::max(0, t->nLignes - t->nLignesPage));
  first = std::clamp<std::int16_t>(first, 0, last);
  if (first == t->nPremiereLigne) return;
  t->nPremiereLigne = first;
  if (t->hVertical) win::SetScrollPos(t->hVertical, win::SB_CTL, first, 1);
  vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
  Poste(pstTAB_Description(o), TAB_MSG_VERT, static_cast<std::int16_t>(first + 1), first + 1);
}

win::HBRUSH hTAB_CouleursEditeur(FEN_Objet* o, win::HDC dc) {
  const TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t inPage = static_cast<std::int16_t>(t->nLigneCourante - t->nPremiereLigne);
  std::int16_t stored = t->bFichier ? inPage : t->nLigneCourante;
  const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
  const FEN_Objet* column = c ? c->pObjet.get() : nullptr;
  LST_RefElement ref = stored >= 0 ? lTAB_RefLigneTable(t, stored) : 0;
  TAB_CouleursCellule colours = stTAB_CouleursCellule(t, false, t->bFichier ? inPage : t->nLigneCourante, pstTAB_Stock(t),
                                                      ref, t->nColonneCourante, column ? &column->stCouleurs : nullptr);
  bool greyed = (o->cEtat & OBJ_GRISE) || (column && (column->cEtat & OBJ_GRISE));
  win::SetTextColor(dc, greyed ? win::GetSysColor(win::COLOR_GRAYTEXT) : colours.dwTexte);
  win::SetBkColor(dc, colours.dwFond);
  return hGDI_BrosseUnie(colours.dwFond);
}

void vTAB_PlagesBarres(FEN_Objet* o) {
  PlageHorizontale(pstTAB_Description(o), nTAB_Separateur(o));
  vTAB_PlageVerticale(o);
}

void vTAB_PlageVerticale(FEN_Objet* o) {
  TAB_Tableau* t = pstTAB_Description(o);
  if (!t->hVertical || t->bFichier) return;
  std::int16_t last = static_cast<std::int16_t>(std::max(0, t->nLignes - t->nLignesPage));
  if (t->nPremiereLigne > last) vTAB_DefileVers(o, last);
  t = pstTAB_Description(o);
  win::SetScrollRange(t->hVertical, win::SB_CTL, 0, last, 0);
  win::SetScrollPos(t->hVertical, win::SB_CTL, t->nPremiereLigne, 1);
  win::EnableWindow(t->hVertical, last > 0 && !(o->cEtat & (OBJ_GRISE | OBJ_INACTIF)));
}

void vTAB_Defilement(FEN_Objet* o, bool vertical, std::uint16_t code, std::int16_t position) {
  TAB_Tableau* t = pstTAB_Description(o);
  // A file table's relative thumb goes back to the middle at the end.
  if (code == win::SB_ENDSCROLL && !(vertical && t->bFichier)) return;
  if (!vertical) {
    std::int32_t offset = position;
    if (code == win::SB_THUMBPOSITION || code == win::SB_THUMBTRACK) {
      // A thumb scaled to 0..32,767 is brought back to pixels.
      std::int32_t total = 0;
      lTAB_DecalageHoriz(t, nTAB_Separateur(o), &total);
      std::int32_t range = std::max<std::int32_t>(0, total - (t->nLargeurLignes - t->lLargeurFixes));
      if (range > 32767) offset = static_cast<std::int32_t>(static_cast<std::int64_t>(position) * range / 32767);
    }
    Horizontal(o, code, offset);
    return;
  }
  if (t->bFichier) {
    // Code cannot start inside running code, and an empty page has no row
    // to leave: the browse machine then moves alone.
    TAB_Parcours* p = pstTAB_Parcours(o);
    if (p && !p->bVide && o->pFenetre.get() && !bEVE_CodeEnCours()) {
      std::int16_t row = 0;
      if (std::int16_t request = nTAB_RequeteDefilement(p, code, position, &row)) DefileParFocus(o, request, row);
      return;
    }
    if (const TAB_SourceFichier* s = pstTAB_SourceFichier(); s && s->pfnDefile) s->pfnDefile(o, code, position);
    return;
  }
  vTAB_DefileVers(o, nTAB_PremiereLigneApres(t, code, position));
}

std::int16_t bTAB_AjouteCleColonne(FEN_Objet* o, FEN_Objet* column, std::int16_t ascending) {
  if (!column || pstTAB_TableDe(column) != o) return 0;
  TAB_Tableau* t = pstTAB_Description(o);
  std::int16_t kind = static_cast<std::int16_t>(column->stEntete.wTypeEntree);
  std::int16_t sub = 0;
  if (column->nType == O_COMBO) {
    kind = TAB_TRI_COMBO;
    sub = TAB_TRI_SOUS_COMBO;
  } else if (kind == TAB_TRI_NUMERIQUE || kind == TAB_TRI_NUMERIQUE2) {
    sub = static_cast<std::int16_t>(pCHP_Description<CHP_DescSaisie>(column)->wTypeValeur);
  } else if (kind != TAB_TRI_DATE && kind != TAB_TRI_HEURE) {
    kind = TAB_TRI_TEXTE;
  }
  return bTAB_AjouteCleTri(&t->stTri, kind, sub, column->nElement, ascending, win::FarFromPtr(column));
}

std::int16_t bTAB_Trie(FEN_Objet* o) {
  if (!o || o->nType != O_TABLEAU || bTAB_EstFichier(o)) return 0;
  TAB_Tableau* t = pstTAB_Description(o);
  LST_StockElements* store = pstTAB_Stock(t);
  if (!store || !t->hListe) return 0;
  vTAB_OrdonneClesTri(&t->stTri);
  win::HCURSOR old = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
  std::int16_t current = t->nLigneCourante;
  std::int16_t done = bTAB_TrieListe(&t->stTri, store, t->hListe, &current, pszTAB_TexteTriCombo, o);
  win::SetCursor(old);
  t = pstTAB_Description(o);
  t->nLigneCourante = t->nLigneOperation = current;
  vTAB_ChargeEditeur(o);
  vTAB_PlaceEditeur(o);
  vTAB_InvalideTableau(o);
  return done;
}

namespace {

// A table's window is a static control, whose class does not tell double
// clicks: a press soon after one near the same point of the same table is
// the second press of a double click.
bool SecondePression(win::HWND h, win::LPARAM l) {
  win::LONG now = win::GetMessageTime();
  bool second = g->hPresse == h && static_cast<win::DWORD>(now - g->lPresse) <= win::GetDoubleClickTime() &&
                std::abs(X(l) - g->nXPresse) <= win::GetSystemMetrics(win::SM_CXDOUBLECLK) / 2 &&
                std::abs(Y(l) - g->nYPresse) <= win::GetSystemMetrics(win::SM_CYDOUBLECLK) / 2;
  g->hPresse = second ? win::HWND{0} : h;
  g->lPresse = now;
  g->nXPresse = X(l);
  g->nYPresse = Y(l);
  return second;
}

// The second press of a double click; on a row it is the table's double
// click, which clicks its linked button.
void DoubleClic(FEN_Objet* o, win::HWND h, win::LPARAM l) {
  if (win::GetCapture() == h) return;
  if (Enfonce(o, l)) bEVE_PosteEvenement(o->pFenetre.get(), EVE_LIEN2, o);
}

// A right click on the rows of a table that offers the edit menu notes the
// popup pending for the table at its screen point and posts the event
// that shows it; false for any other right click (the popup that was
// pending is forgotten either way).
bool MenuEdition(FEN_Objet* o, win::HWND h, win::LPARAM l) {
  vCHP_NoteMenuEdition(nullptr, 0, 0, 0);
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, X(l), Y(l), &c, &row);
  std::uint16_t flags = pstTAB_Description(o)->wFlags;  // packed: by value
  if (!(flags & TAB_MENU_EDITION) || (zone != Z_CELLULE && zone != Z_SELECTEUR)) return false;
  win::POINT p{X(l), Y(l)};
  win::ClientToScreen(h, &p);
  vCHP_NoteMenuEdition(o, 1, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
  bEVE_PosteEvenement(o->pFenetre.get(), EVE_MENU_EDITION, o);
  return true;
}

// A right click on the table: the edit menu where the table offers it,
// else the validation of the column under the point (the table's own off
// its cells).
void ClicDroit(FEN_Objet* o, win::HWND h, win::LPARAM l) {
  if (MenuEdition(o, h, l)) return;
  TAB_Colonne* c = nullptr;
  std::int16_t row = -1;
  std::int16_t zone = nFEN_ZoneTableau(o, X(l), Y(l), &c, &row);
  FEN_Objet* column = zone == Z_CELLULE && c ? c->pObjet.get() : nullptr;
  nCHP_PosteValidation(o->pFenetre.get(), column ? column : o, 1);
}

// The table's own windows: its cell editor and its combo columns'
// drop-down lists and buttons.
bool FenetrePropre(FEN_Objet* o, win::HWND h) {
  if (!h) return false;
  const TAB_Tableau* t = pstTAB_Description(o);
  if (h == t->hEditeur) return true;
  for (std::int16_t n = 0; n < t->nColonnes; ++n) {
    const FEN_Objet* c = pTAB_Colonne(t, n)->pObjet.get();
    if (c && c->nType == O_COMBO && (h == c->hControle || h == c->hObjet || h == c->hPartie)) return true;
  }
  return false;
}

}  // namespace

bool bTAB_TraiteMessage(FEN_Objet* o, win::HWND h, fen::UINT m, fen::WPARAM, win::LPARAM l, win::LRESULT* out) {
  *out = 0;
  switch (m) {
    case win::WM_NCHITTEST:
      *out = win::HTCLIENT;
      return true;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      vTAB_Dessine(dc, o);
      win::EndPaint(h, &ps);
      return true;
    }
    case win::WM_ERASEBKGND:
      *out = 1;
      return true;
    case win::WM_LBUTTONDOWN:
      if (SecondePression(h, l)) DoubleClic(o, h, l);
      else Enfonce(o, l);
      return true;
    case win::WM_MOUSEMOVE:
      if (g->pTable == o) Glisse(o, l);
      return g->pTable == o;
    case win::WM_LBUTTONUP:
      if (g->pTable == o) Relache(o, l);
      return true;
    case win::WM_LBUTTONDBLCLK:
      DoubleClic(o, h, l);
      return true;
    case win::WM_RBUTTONDOWN:
      // The right button ends a press held in the header without effect.
      if (g->pTable == o) FinSuivi(o);
      else ClicDroit(o, h, l);
      return true;
    case win::WM_SETCURSOR: {
      if (win::LOWORD(static_cast<win::DWORD>(l)) != win::HTCLIENT) return false;
      win::POINT p;
      win::GetCursorPos(&p);
      win::ScreenToClient(h, &p);
      win::SetCursor(hCurseurZone(o, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)));
      *out = 1;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kv

win::LRESULT LRUN_TRAITEEDITEUR(win::HWND h, kv::fen::UINT m, kv::fen::WPARAM wp, win::LPARAM l) {
  using namespace kv;
  win::SegmentGuard guard(KvSegment());
  auto next = [&] {
    fen::WNDPROC p = pfnCHP_ProcedureClasse(CHP_CTRL_EDITEUR);
    return p ? fen::Appelle(p, h, m, wp, l) : fen::Defaut(h, m, wp, l);
  };
  auto* o = pstFEN_ObjetDeHandle(h);
  FEN_Contexte* w = o ? o->pFenetre.get() : nullptr;
  if (!o || !w || o->nType != O_TABLEAU) return next();
  if (bEVE_ExisteEvenement(o, 0, m, 0) && bEVE_AppelleEvenement(pszCHP_Nom(o), h, m, static_cast<std::uint32_t>(wp), l))
    return lEVE_ValeurRetour();
  if (lCHP_FiltreMessage(w, m, wp)) return 0;
  switch (m) {
    case win::WM_KEYDOWN:
      if (Clavier(o, wp) || TapeMasque(o, w, h, m, wp)) return 0;
      break;
    case win::WM_CHAR:
      if (wp == '\r' || wp == '\t') return 0;
      if (TapeMasque(o, w, h, m, wp)) return 0;
      break;
    case win::WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up on a combo cell open or close its drop-down.
      if (wp == win::VK_DOWN || wp == win::VK_UP) {
        const TAB_Tableau* t = pstTAB_Description(o);
        const TAB_Colonne* c = pTAB_Colonne(t, t->nColonneCourante);
        // The key still goes on: the Alt key's release must not open the menu.
        if (c && bTAB_EstColonneCombo(c->pObjet.get()) && t->nLigneCourante >= 0) vTAB_BasculeListeCombo(o);
      }
      break;
    case win::WM_SETFOCUS:
      // The focus coming from outside the table goes through the focus
      // machine, to the current cell.
      if (!FenetrePropre(o, static_cast<win::HWND>(wp))) {
        TAB_Tableau* t = pstTAB_Description(o);
        t->nLigneDemandee = t->nLigneCourante;
        const TAB_Colonne* c = t->nColonneCourante >= 0 && t->nColonneCourante < t->nColonnes
                                   ? pTAB_Colonne(t, t->nColonneCourante)
                                   : nullptr;
        FEN_Objet* column = c ? c->pObjet.get() : nullptr;
        if (column) t->nColonneFocus = t->nColonneCourante;
        bCHP_TraitePriseFocus(w, column ? column : o);
      }
      break;
    case win::WM_KILLFOCUS:
      vTAB_ValeurColonneCourante(o);
      break;
    case win::WM_LBUTTONDBLCLK:
      bEVE_PosteEvenement(w, EVE_LIEN2, o);
      break;
    case win::WM_RBUTTONDOWN: {
      // The editor stands over a cell: the click is the table's.
      win::POINT p{X(l), Y(l)};
      win::ClientToScreen(h, &p);
      win::ScreenToClient(o->hObjet, &p);
      auto at = static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(p.x), static_cast<win::WORD>(p.y)));
      ClicDroit(o, o->hObjet, at);
      return 0;
    }
    default:
      // The table's questions and the edit menu's command: taken unless a
      // Sarbo binding answers otherwise.
      if ((m >= TAB_MSG_LARGEUR && m <= TAB_MSG_TRI) || m == CHP_MSG_EDITION) {
        if (bEVE_ExisteEvenement(o, 0, m, 1) &&
            bEVE_AppelleEvenement(pszCHP_Nom(o), h, m, static_cast<std::uint32_t>(wp), l))
          return lEVE_ValeurRetour();
        return 1;
      }
      break;
  }
  if (bEVE_ExisteEvenement(o, 0, m, 1) && bEVE_AppelleEvenement(pszCHP_Nom(o), h, m, static_cast<std::uint32_t>(wp), l))
    return lEVE_ValeurRetour();
  return next();
}
