// The drawing functions of the general library: dDebutDessin names an image
// control, the figures after it draw into that control's memory bitmap
// (which the control shows), dFinDessin ends the drawing. Pens and brushes
// set by dStylo and dFond come from the shared caches; a figure given its
// own colours draws with objects made for it alone.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/msg.h"
#include "kv/segment.h"
#include "output/img_champ.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_bitmap.h"
#include "win/codepage.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/font.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_CHAMP_INCONNU = 2085;
// Special values of a colour argument: AUCUNE gives a null pen or a hollow brush, SYSTEME is
// replaced by a system colour in Systeme.
constexpr std::int32_t AUCUNE = -1, SYSTEME = -2;
// Longest text dTexte draws; with its closing zero it takes 80 bytes.
constexpr std::size_t TEXTE_MAX = 79;

// State the drawing calls share: dDebutDessin resets the pen, brush, colour and font choice,
// dStylo, dFond and dPolice change them, and a figure reads them where it has no setting of its
// own.
struct DessinGlobals {
  win::HWND hCible;            // the control drawn into, 0 none
  // Borrowed handles, either stock objects or results of hGDI_Crayon and hGDI_Brosse; nothing here
  // deletes them.
  win::HPEN hCrayon;           // current pen and brush
  win::HBRUSH hBrosse;
  std::uint32_t dwCouleur;     // points, flood borders and texts
  // Needed beside dwCouleur, which holds 0 (black) after dStylo -1 and so cannot itself say
  // "none".
  bool bSansCouleur;           // dStylo -1: no pen, no colour
  bool bPoliceDefaut;          // the built-in font rather than dPolice's
  win::LOGFONT stPolice;       // dPolice's font
};
win::PerClient<DessinGlobals> g(KvSegment());

// The drawing's device context, 0 while no drawing is in progress (or its
// control has gone).
win::HDC Cible() { return g->hCible ? hGDI_BitmapDeHandle(g->hCible) : 0; }

// Only SYSTEME is translated, with the index the caller picks: window text for pens, points, texts
// and flood borders, button face for brushes. Any other value passes through bit for bit, AUCUNE
// included.
std::uint32_t Systeme(std::int32_t colour, int index) {
  return colour == SYSTEME ? win::GetSysColor(index) : static_cast<std::uint32_t>(colour);
}

// Objects made for one figure, deleted after it.
struct Propres {
  std::vector<win::HGDIOBJ> objets;
  // Must run after Dessine has put the old pen and brush back, because GDI objects must not be
  // deleted while selected. Callers ensure this by keeping the object in their own scope around
  // the Dessine call.
  ~Propres() {
    for (win::HGDIOBJ o : objets) win::DeleteObject(o);
  }
  // AUCUNE makes a null pen, so a figure can be filled without an outline.
  win::HPEN Crayon(std::int32_t colour, int width = 1) {
    win::LOGPEN lp{static_cast<win::UINT>(colour == AUCUNE ? win::PS_NULL : win::PS_SOLID),
                   {static_cast<std::int16_t>(width), 0}, Systeme(colour, win::COLOR_WINDOWTEXT)};
    return Garde(win::CreatePenIndirect(&lp));
  }
  // AUCUNE makes a hollow brush, which leaves the inside of the figure untouched.
  win::HBRUSH Brosse(std::int32_t colour) {
    win::LOGBRUSH lb{colour == AUCUNE ? win::BS_HOLLOW : win::BS_SOLID, Systeme(colour, win::COLOR_BTNFACE), 0};
    return Garde(win::CreateBrushIndirect(&lb));
  }
  // Records a new handle for deletion and hands it back. A failed creation gives 0, which is not
  // recorded and makes Dessine fall back on the current pen or brush.
  template <class H>
  H Garde(H h) {
    if (h) objets.push_back(h);
    return h;
  }
};

enum Figure { LIGNE = 1, RECTANGLE, ELLIPSE, POINT, ARC, CORDE, PORTION, TEXTE, REMPLISSAGE, POLYGONE };

// Request for one figure, filled by a drawing function and used at once by Dessine. It owns
// nothing: the points, text and handles must outlive that call.
struct Trace {
  Figure figure;
  const win::POINT* points;    // the figure's points
  // Read only for POLYGONE; the other figures use a fixed number of points.
  int n;                       // their count
  win::HPEN crayon = 0;        // its own pen and brush (0: the current ones)
  win::HBRUSH brosse = 0;
  std::uint32_t couleur = 0;   // point, text, flood colour
  std::uint32_t bord = 0;      // flood border
  bool surface = true;         // flood the colour found rather than up to a border
  const char* texte = nullptr;
  bool aUnPoint = true;        // text at a point, else into its own rectangle
};

// Creates a new font at each call; the caller must deselect it and then delete it.
win::HFONT PoliceTexte() {
  win::LOGFONT lf{};
  if (g->bPoliceDefaut) {
    // A positive height is that of the whole character cell, while dPolice stores a negative one,
    // which GDI takes as the height of the characters alone.
    lf.lfHeight = 10;
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
  } else {
    lf = g->stPolice;
  }
  return win::CreateFontIndirect(&lf);
}

// The one renderer of the drawing functions: nothing while no drawing is
// in progress; the control is repainted (without erasing) after the figure.
void Dessine(const Trace& t) {
  win::HDC dc = Cible();
  if (!dc) return;
  // The previous objects are kept and put back at the end, because the context outlives the figure
  // while a pen or brush of its own does not.
  win::HGDIOBJ pen = win::SelectObject(dc, t.crayon ? t.crayon : g->hCrayon);
  win::HGDIOBJ brush = win::SelectObject(dc, t.brosse ? t.brosse : g->hBrosse);
  const win::POINT* p = t.points;
  switch (t.figure) {
    case LIGNE:
      win::MoveTo(dc, p[0].x, p[0].y);
      // GDI leaves out the end point: with a one-pixel pen, a line from (0,0) to (10,0) colours x
      // = 0 to 9.
      win::LineTo(dc, p[1].x, p[1].y);
      break;
    // The right and bottom edges are exclusive: with a one-pixel pen, corners (0,0) and (10,10)
    // cover pixels 0 to 9 each way.
    case RECTANGLE: win::Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y); break;
    case ELLIPSE: win::Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y); break;
    case POINT: win::SetPixel(dc, p[0].x, p[0].y, t.couleur); break;
    // For the arc, chord and pie, points 0 and 1 bound the ellipse; points 2 and 3 set the
    // directions from its centre where the curve starts and ends, and need not lie on it.
    case ARC: win::Arc(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y); break;
    case CORDE: win::Chord(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y); break;
    case PORTION: win::Pie(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y); break;
    case TEXTE: {
      win::HFONT font = PoliceTexte();
      win::HGDIOBJ old = win::SelectObject(dc, font);
      // In opaque mode each text would also paint a box in the background colour.
      int mode = win::SetBkMode(dc, win::TRANSPARENT);
      win::COLORREF colour = win::SetTextColor(dc, t.couleur);
      const int n = static_cast<int>(std::strlen(t.texte));
      if (t.aUnPoint) {
        win::TextOut(dc, p[0].x, p[0].y, t.texte, n);
      } else {
        // The rectangle starts empty at the point. The DT_CALCRECT call draws nothing but enlarges
        // it to fit the text, and the second call draws into it. Unlike TextOut, DrawText breaks
        // lines at line ends; DT_NOPREFIX keeps an ampersand as an ordinary character.
        win::RECT r{static_cast<std::int16_t>(p[0].x), static_cast<std::int16_t>(p[0].y),
                    static_cast<std::int16_t>(p[0].x), static_cast<std::int16_t>(p[0].y)};
        win::DrawText(dc, t.texte, n, &r, win::DT_CALCRECT | win::DT_NOPREFIX);
        win::DrawText(dc, t.texte, n, &r, win::DT_NOPREFIX);
      }
      win::SetTextColor(dc, colour);
      win::SetBkMode(dc, mode);
      // The font has to leave the context before it can be deleted.
      win::SelectObject(dc, old);
      win::DeleteObject(font);
      break;
    }
    case REMPLISSAGE:
      // Surface mode spreads over the connected area that has the colour now under the point;
      // border mode spreads until it meets t.bord. Both paint with the selected brush.
      if (t.surface) win::ExtFloodFill(dc, p[0].x, p[0].y, win::GetPixel(dc, p[0].x, p[0].y), win::FLOODFILLSURFACE);
      else win::ExtFloodFill(dc, p[0].x, p[0].y, t.bord, win::FLOODFILLBORDER);
      break;
    case POLYGONE: win::Polygon(dc, p, t.n); break;
  }
  win::SelectObject(dc, brush);
  win::SelectObject(dc, pen);
  win::InvalidateRect(g->hCible, nullptr, 0);
}

// Reads x from argument i and y from the next one; arguments are numbered from 1.
win::POINT Point(std::int16_t i) { return win::POINT{nLIB_Entier(i), nLIB_Entier(static_cast<std::int16_t>(i + 1))}; }

// Colours of a closed figure from argument `first` on: one colour fills
// and outlines, two fill then outline.
void Couleurs(Trace* t, Propres* own, std::int16_t first) {
  const std::int16_t n = nLIB_NbParam();
  // Without colour arguments both handles stay 0, so Dessine uses the current pen and brush.
  if (n < first) return;
  const std::int32_t fill = lLIB_Long(first);
  const std::int32_t outline = n > first ? lLIB_Long(static_cast<std::int16_t>(first + 1)) : fill;
  t->brosse = own->Brosse(fill);
  t->crayon = own->Crayon(outline);
}

// Arguments are the point coordinates, then up to `colours` colours. For dArc, 4 points and 2
// colours allow 8 to 10 arguments, with the colours starting at argument 9.
std::int16_t Ferme(Figure figure, std::int16_t points, std::int16_t colours) {
  vLIB_VerifNbParamEntre(static_cast<std::int16_t>(2 * points), static_cast<std::int16_t>(2 * points + colours));
  win::POINT p[4];
  for (std::int16_t i = 0; i < points; ++i) p[i] = Point(static_cast<std::int16_t>(2 * i + 1));
  Trace t{figure, p, points};
  Propres own;
  Couleurs(&t, &own, static_cast<std::int16_t>(2 * points + 1));
  Dessine(t);
  return 0;
}

std::int16_t dRectangle() { return Ferme(RECTANGLE, 2, 2); }
std::int16_t dCercle() { return Ferme(ELLIPSE, 2, 2); }
// An arc has no inside to fill, so only the outline colour shows.
std::int16_t dArc() { return Ferme(ARC, 4, 2); }
std::int16_t dCorde() { return Ferme(CORDE, 4, 2); }
std::int16_t dPortion() { return Ferme(PORTION, 4, 2); }

std::int16_t dLigne() {
  vLIB_VerifNbParamEntre(4, 6);
  win::POINT p[2] = {Point(1), Point(3)};
  Trace t{LIGNE, p, 2};
  Propres own;
  // Argument 5 gives the line its own pen and argument 6 the width of that pen, 1 by default; with
  // four arguments the current pen draws.
  if (nLIB_NbParam() >= 5) t.crayon = own.Crayon(lLIB_Long(5), nLIB_NbParam() >= 6 ? nLIB_Entier(6) : 1);
  Dessine(t);
  return 0;
}

std::int16_t dPoint() {
  vLIB_VerifNbParamEntre(2, 3);
  win::POINT p = Point(1);
  Trace t{POINT, &p, 1};
  const std::int32_t colour = nLIB_NbParam() >= 3 ? lLIB_Long(3) : static_cast<std::int32_t>(g->dwCouleur);
  // The dStylo -1 flag counts only when the colour argument is missing, so an explicit colour
  // still draws a point.
  if (colour == AUCUNE || (nLIB_NbParam() < 3 && g->bSansCouleur)) return 0;
  t.couleur = Systeme(colour, win::COLOR_WINDOWTEXT);
  Dessine(t);
  return 0;
}

std::int16_t dRemplissage() {
  vLIB_VerifNbParamEntre(2, 4);
  win::POINT p = Point(1);
  Trace t{REMPLISSAGE, &p, 1};
  Propres own;
  const std::int16_t n = nLIB_NbParam();
  // Argument 3 replaces the current brush; a fourth one also switches from surface to border
  // filling.
  if (n >= 3) t.brosse = own.Brosse(lLIB_Long(3));
  if (n == 4) {
    t.surface = false;
    t.bord = Systeme(lLIB_Long(4), win::COLOR_WINDOWTEXT);
  }
  Dessine(t);
  return 0;
}

// n, then n points, then one or two colours: 2n + 1 to 2n + 3 arguments.
std::int16_t dPolygone() {
  const std::int16_t args = nLIB_NbParam();
  if (args < 1) vLIB_ErreurPeuDeParam();
  const std::int16_t n = nLIB_Entier(1);
  // For a triangle n is 3: the points take arguments 2 to 7, the colours start at 8, and 7 to 9
  // arguments are accepted.
  if (n < 1 || args < 2 * n + 1) vLIB_ErreurPeuDeParam();
  if (args > 2 * n + 3) vLIB_ErreurTropDeParam();
  std::vector<win::POINT> p(static_cast<std::size_t>(n));
  for (std::int16_t i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = Point(static_cast<std::int16_t>(2 * i + 2));
  Trace t{POLYGONE, p.data(), n};
  Propres own;
  Couleurs(&t, &own, static_cast<std::int16_t>(2 * n + 2));
  Dessine(t);
  return 0;
}

std::int16_t dTexte() {
  vLIB_VerifNbParamEntre(3, 5);
  win::POINT p = Point(1);
  char buffer[80];
  std::string text = pszLIB_ParamTexte(3, buffer);
  if (text.size() > TEXTE_MAX) text.resize(TEXTE_MAX);
  Trace t{TEXTE, &p, 1};
  // Points into `text`, which must stay alive and unchanged until Dessine returns.
  t.texte = text.c_str();
  const std::int32_t colour = nLIB_NbParam() >= 4 ? lLIB_Long(4) : static_cast<std::int32_t>(g->dwCouleur);
  t.couleur = Systeme(colour, win::COLOR_WINDOWTEXT);
  // Only a fifth argument equal to 0 selects the rectangle form.
  t.aUnPoint = nLIB_NbParam() < 5 || nLIB_Entier(5) != 0;
  Dessine(t);
  return 0;
}

std::int16_t dStylo() {
  vLIB_VerifNbParamEntre(1, 3);
  const std::int32_t colour = lLIB_Long(1);
  // Without a colour the style argument is ignored; otherwise a missing style means 0, the solid
  // pen.
  const std::int16_t style = colour == AUCUNE ? static_cast<std::int16_t>(win::PS_NULL) : nLIB_ParamEntierOptionnel(2, 0);
  const std::int16_t width = nLIB_NbParam() >= 3 ? nLIB_Entier(3) : 1;
  // Stored already translated, so dPoint and dTexte can use it later as it stands.
  g->dwCouleur = Systeme(colour == AUCUNE ? 0 : colour, win::COLOR_WINDOWTEXT);
  g->bSansCouleur = colour == AUCUNE;
  g->hCrayon = hGDI_Crayon(style, width, g->dwCouleur);
  return 0;
}

std::int16_t dFond() {
  vLIB_VerifNbParamEntre(1, 3);
  const std::int32_t colour = lLIB_Long(1);
  const std::int16_t style = colour == AUCUNE ? static_cast<std::int16_t>(win::BS_HOLLOW) : nLIB_ParamEntierOptionnel(2, 0);
  const std::int16_t hatch = nLIB_NbParam() >= 3 ? nLIB_Entier(3) : 4;
  g->hBrosse = hGDI_Brosse(style, Systeme(colour == AUCUNE ? 0 : colour, win::COLOR_BTNFACE), hatch);
  return 0;
}

std::int16_t dPolice() {
  vLIB_VerifNbParamEntre(1, 4);
  if (!bLIB_TypeTexte(cLIB_Type(1))) vLIB_ErreurTypeParam(1);
  win::LOGFONT lf{};
  // Copies at most one byte less than the field holds; since lf starts zeroed, a cut name still
  // ends in a zero.
  std::strncpy(lf.lfFaceName, pszLIB_Texte(1), sizeof lf.lfFaceName - 1);
  const std::int32_t size = nLIB_NbParam() >= 2 ? lLIB_Long(2) : 12;
  const std::int32_t attributes = nLIB_NbParam() >= 3 ? lLIB_Long(3) : 0;
  // Points to pixels at 96 per inch, the fraction dropped: 12 gives 12 * 96 / 72 = 16, stored as
  // -16, and 10 gives 13.
  lf.lfHeight = static_cast<std::int16_t>(-(size * 96 / 72));
  // The attributes are bits that add up: 12 (8 + 4) is bold italic.
  lf.lfWeight = (attributes & 8) ? 700 : 500;
  lf.lfItalic = (attributes & 4) ? 1 : 0;
  lf.lfUnderline = (attributes & 2) ? 1 : 0;
  lf.lfStrikeOut = (attributes & 0x10) ? 1 : 0;
  // The argument is in degrees and GDI counts tenths, so 90 becomes 900.
  lf.lfEscapement = static_cast<std::int16_t>((nLIB_NbParam() >= 4 ? lLIB_Long(4) : 0) * 10);
  lf.lfCharSet = win::DEFAULT_CHARSET;
  g->stPolice = lf;
  // Lasts until the next dDebutDessin, which returns to the built-in font; dPolice therefore
  // belongs after it.
  g->bPoliceDefaut = false;
  return 0;
}

// The control named by argument 1 (upper-cased); 0 after message 2085.
win::HWND Controle() {
  // A copy, so that upper-casing leaves the argument itself unchanged.
  std::string name = pszLIB_Texte(1);
  win::AnsiUpper(name.data());
  return hFEN_HandleDeNom(name.c_str());
}

std::int16_t dDebutDessin() {
  vLIB_VerifNbParam(1);
  win::HWND h = Controle();
  win::HDC dc = h ? hGDI_BitmapDeHandle(h) : 0;
  if (!dc) {
    // Only for a control that exists but has no bitmap; Controle has already reported an unknown
    // name.
    if (h) nMSG_Signale(1, MSG_CHAMP_INCONNU, {pszLIB_Texte(1)});
    return nLIB_ResultatEntier(0);
  }
  // Nothing is changed before this point, so a failed start leaves an earlier drawing in progress.
  DessinGlobals& s = *g;
  s.hCible = h;
  s.hCrayon = static_cast<win::HPEN>(win::GetStockObject(win::BLACK_PEN));
  s.hBrosse = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
  s.dwCouleur = 0;
  s.bSansCouleur = false;
  s.bPoliceDefaut = true;
  return nLIB_ResultatEntier(static_cast<std::int16_t>(dc));
}

std::int16_t dFinDessin() {
  vLIB_VerifNbParam(0);
  if (g->hCible) bGDI_LibereBitmapDeHandle(g->hCible);
  // From here Cible returns 0 and figures draw nothing until the next dDebutDessin.
  g->hCible = 0;
  return 0;
}

// Names its control itself, so it needs no drawing in progress.
std::int16_t dSauveImage() {
  vLIB_VerifNbParamEntre(2, 3);
  win::HWND h = Controle();
  const std::int32_t value = nLIB_NbParam() >= 3 ? lLIB_Long(3) : -1;
  const std::int16_t ok = h ? bIMG_SauveImageChamp(h, pszLIB_Texte(2), 0, 0, static_cast<std::int16_t>(value)) : 0;
  return nLIB_ResultatEntier(ok ? 1 : 0);
}

constexpr LIB_Entree kEntrees[] = {
    {0x169, dFond},     {0x16A, dStylo},      {0x16B, dCercle},      {0x16C, dRectangle}, {0x16D, dLigne},
    {0x16E, dPoint},    {0x16F, dDebutDessin}, {0x170, dFinDessin}, {0x171, dArc},       {0x172, dCorde},
    {0x173, dPortion},  {0x174, dTexte},      {0x199, dRemplissage}, {0x19A, dPolygone},  {0x19D, dSauveImage},
    {0x1BD, dPolice},
};

}  // namespace

const LIB_Groupe kLIB_Dessin{kEntrees, std::size(kEntrees)};

void vLIB_InitDessin() {
  *g = DessinGlobals{};
  // The zeroed state would select the empty stPolice.
  g->bPoliceDefaut = true;
}

}  // namespace kv
