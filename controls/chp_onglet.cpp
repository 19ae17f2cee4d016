// Tab controls: the panes read from their definitions, the tabs arranged in
// rows and painted in the grey 3-D of the system, the selection and the
// members of each pane, the tab's keys, clicks and field operations.
#include "controls/chp_onglet.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/chp_creation.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet_ancien.h"
#include "core/fic.h"
#include "core/mem.h"
#include "output/img_affiche.h"
#include "output/img_cache.h"
#include "vazovar/chg_image.h"
#include "vazovar/chg.h"
#include "vazovar/eve_focus.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/input.h"
#include "win/gdiobj.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/rect.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

// Runs tab controls from creation to release. The definitions text becomes a block of pane records
// with one extra record as ring head, and the layout then gives rows first, brings the selected
// row to the front and computes the rectangles that painting and hit testing read. Selection,
// request, colours and strip size are shared through the description behind the control record. A
// click or arrow key only records a request and posts a validation; applying the request changes
// the selection, the layout and the windows of the member controls. Members are attached by name,
// and their shown state is derived from their pane and the whole tab.
constexpr std::uint16_t NOM_ONGLET = 2656;
constexpr std::int16_t HORS_VUE = -1000;
constexpr std::int16_t RANGEE = 22;       // the least row height
constexpr std::int16_t MARGE_PANE = 20;   // the least pane area past the strip
constexpr std::int16_t IMAGE_MAX = 64, ECART_IMAGE = 4;  // a tab's picture: widest, and its gap to the caption
enum : std::uint16_t { HAUT = 0, BAS = 1, DROITE = 2, GAUCHE = 4 };

// No type test is made here: the object must be an O_ONGLET95. Public functions that may receive
// something else go through pstONG_Description.
ONG_Desc* Desc(const FEN_Objet* o) { return pCHP_Description<ONG_Desc>(o); }

ONG_Page* Pages(const ONG_Desc* d) {
  // The extra record past nPages is the ring head, so it belongs to the range asked for.
  return d->nPages > 0 ? static_cast<ONG_Page*>(win::PtrFromFar(d->lpPages, (d->nPages + 1u) * sizeof(ONG_Page)))
                       : nullptr;
}

std::uint16_t Cote(const ONG_Desc* d) {
  std::uint16_t s = d->wStyle & ONG_COTE;
  // The lowest side bit wins when several are set: 0x03 gives the bottom. No side bit means the
  // top.
  return s & 0x01 ? BAS : s & 0x02 ? DROITE : s & 0x04 ? GAUCHE : HAUT;
}
bool Lateral(const ONG_Desc* d) { return Cote(d) == DROITE || Cote(d) == GAUCHE; }
bool Egales(const ONG_Desc* d) { return d->wStyle & (ONG_SANS_ETIREMENT | ONG_PAR_RANGEE); }

bool Montree(const FEN_Objet* o, const ONG_Page& p) {
  // Greyed and inactive panes still have a tab. Only a hidden pane, or an invisible control as a
  // whole, takes no place.
  return !(p.wFlags & ONG_CACHE) && !(o->cEtat & OBJ_INVISIBLE);
}

win::HFONT Police(const ONG_Desc* d) {
  const auto* f = static_cast<const GDI_Police*>(win::PtrFromFar(d->lpPolice, sizeof(GDI_Police)));
  return f ? hGDI_Police(f) : hGDI_PoliceDefaut();
}

// The width of a caption without its mnemonic mark.
std::int16_t Mesure(win::HFONT font, const char* text) {
  win::HDC dc = win::GetDC(0);
  win::HGDIOBJ old = win::SelectObject(dc, font);
  win::RECT r{0, 0, 0, 0};
  // DT_CALCRECT only fills the rectangle and draws nothing. Prefix handling is left on, so the
  // ampersand is not counted in the width.
  win::DrawText(dc, text, -1, &r, win::DT_SINGLELINE | win::DT_CALCRECT);
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  return static_cast<std::int16_t>(r.right - r.left);
}

IMG_Image* Image(const ONG_Page& p) { return static_cast<IMG_Image*>(win::PtrFromFar(p.lpImage, sizeof(IMG_Image))); }

// A picture's width on its tab: at most 64 pixels.
std::int16_t LargeurImage(const IMG_Image* img) {
  std::int32_t w = 0;
  // Copied by bytes, as the field may be unaligned in the image record. A negative width counts as
  // 0.
  std::memcpy(&w, reinterpret_cast<const std::uint8_t*>(img) + offsetof(IMG_Image, lLargeur), sizeof w);
  return static_cast<std::int16_t>(w > IMAGE_MAX ? IMAGE_MAX : w < 0 ? 0 : w);
}

std::int16_t Largeur(const ONG_Desc* d, const ONG_Page& p) {
  // Caption, a margin on both sides, then the picture and its gap: a caption of 40 with a margin
  // of 3 gives 46, and 66 with a picture 16 wide. With equal tabs the result is raised to the
  // widest tab known so far.
  auto w = static_cast<std::int16_t>(p.nLargeurLegende + 2 * d->nMarge);
  if (const IMG_Image* img = Image(p)) w = static_cast<std::int16_t>(w + LargeurImage(img) + ECART_IMAGE);
  return Egales(d) && w < d->nLargeurMax ? d->nLargeurMax : w;
}
// A tab's extent along the strip.
std::int16_t Etendue(const ONG_Desc* d, const ONG_Page& p) { return Lateral(d) ? RANGEE : Largeur(d, p); }

// --- reading the definitions ---

// A pane's picture read through the image module, magenta transparent; 0
// when there is none or it cannot be read.
win::FARPTR ChargeImage(char* file) {
  // On success the pane owns the returned record, which vONG_LiberePages releases. If loading
  // fails the record is freed at once and the pane goes without a picture.
  std::int16_t found = 0;
  vCHG_CompleteNomFichier(file, &found);
  if (!found) return 0;
  auto* img = static_cast<IMG_Image*>(pMEM_Alloue(sizeof(IMG_Image)));
  if (!img) return 0;
  std::memset(img, 0, sizeof *img);
  if (!bIMG_InitEtCharge(img, file, FIC_AUCUN)) {
    bMEM_Libere(img);
    return 0;
  }
  img->nLignes = img->nColonnes = 1;
  nIMG_FixeTransparence(img, IMG_MAGENTA);
  return win::FarFromPtr(img);
}


// Field `k` (0-based) of a definition, its fields separated by line feeds.
void Champ(const char* def, std::size_t n, int k, char* out, std::size_t size) {
  // Skips `k` line feeds and copies up to the next one. In "A\nG\nD", field 1 is "G" and field 3
  // is empty, since the skip stops at the end of the definition. The copy is cut to the buffer,
  // then carriage returns and spaces at its end are dropped.
  const char* p = def;
  const char* end = def + n;
  for (int i = 0; i < k && p < end; ++i) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    p = lf ? lf + 1 : end;
  }
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
  std::size_t len = static_cast<std::size_t>((lf ? lf : end) - p);
  if (len > size - 1) len = size - 1;
  std::memcpy(out, p, len);
  out[len] = 0;
  while (len && (out[len - 1] == '\r' || out[len - 1] == ' ')) out[--len] = 0;
}

// Any other letter, or a missing field, gives a normal pane.
std::uint16_t Etat(char letter) {
  switch (letter) {
    case 'G': case 'g': return ONG_GRISE;
    case 'I': case 'i': return ONG_INACTIF;
    case 'V': case 'v': return ONG_CACHE;
    default: return 0;
  }
}

std::uint16_t Alignement(char letter) {
  if (letter == 'C' || letter == 'c') return ONG_ALIGNE_C;
  if (letter == 'D' || letter == 'd') return ONG_DROITE;
  return 0;
}

// The panes of the definitions text, in a block of their own (the ring
// head behind them); the count, -1 over the limit.
std::int16_t LitPages(FEN_Objet* o, ONG_Page** out) {
  // Two passes over the text: the first counts the panes to size the block, the second fills it. A
  // failed allocation also gives 0, which the creation treats like an empty definition.
  ONG_Desc* d = Desc(o);
  const char* text = static_cast<const char*>(win::PtrFromFar(d->lpDefinitions));
  *out = nullptr;
  if (!text) return 0;
  std::int16_t count = 0;
  for (const char* p = text; *p;) {
    std::size_t n = std::strcspn(p, "\t");
    // An empty definition between two tab characters counts as a pane, but a tab character at the
    // end adds none: "A\t\tB" gives 3, "A\t" gives 1.
    if (n || p[n]) ++count;
    p += n + (p[n] ? 1 : 0);
  }
  if (!count || count > ONG_MAX_PAGES) return count ? -1 : 0;
  // One record more than the panes, for the ring head.
  auto* pages = static_cast<ONG_Page*>(pMEM_Alloue(static_cast<std::uint16_t>((count + 1) * sizeof(ONG_Page))));
  if (!pages) return 0;
  std::memset(pages, 0, (count + 1) * sizeof(ONG_Page));
  win::HFONT font = Police(d);
  std::int16_t i = 0;
  for (const char* p = text; *p && i < count; ++i) {
    std::size_t n = std::strcspn(p, "\t");
    ONG_Page& g = pages[i];
    char letter[2];
    Champ(p, n, 0, g.szNom, sizeof g.szNom);
    // The buffer of two bytes keeps just the first character of the field.
    Champ(p, n, 1, letter, sizeof letter);
    g.wFlags = Etat(letter[0]);
    Champ(p, n, 2, letter, sizeof letter);
    g.wFlags |= Alignement(letter[0]);
    char file[FEN_NOM];
    Champ(p, n, 3, file, sizeof file);
    g.lpImage = ChargeImage(file);
    Champ(p, n, 4, g.szLegende, sizeof g.szLegende);
    Champ(p, n, 5, g.szBulle, sizeof g.szBulle);
    g.nLargeurLegende = Mesure(font, g.szLegende);
    // The widest tab is gathered as the panes are read; equal tabs and side strips take their size
    // from it.
    std::int16_t w = Largeur(d, g);
    if (w > d->nLargeurMax) d->nLargeurMax = w;
    p += n + (p[n] ? 1 : 0);
  }
  *out = pages;
  return count;
}

// The ring of panes in index order, through the head at `count`.
void Anneau(ONG_Page* pages, std::int16_t count) {
  // With 3 panes the links run 0, 1, 2, 3 and back to 0. Record 3 is the head: a walk starts at
  // its nSuivant and ends on returning to it.
  for (std::int16_t i = 0; i <= count; ++i) {
    pages[i].nSuivant = static_cast<std::int16_t>(i == count ? 0 : i + 1);
    pages[i].nPrecedent = static_cast<std::int16_t>(i == 0 ? count : i - 1);
  }
}

// --- layout ---

std::int16_t Longueur(const FEN_Objet* o, const ONG_Desc* d) { return Lateral(d) ? o->nHauteur : o->nLargeur; }

// The shown panes in rows: a fixed count per row, or as many as the length
// holds (a tab longer than an empty row alone in it).
void Range(const FEN_Objet* o, ONG_Desc* d, ONG_Page* pages) {
  // Gives each shown pane a row number and derives the strip's thickness. Hidden panes are passed
  // over and keep an old row number, so later steps must test Montree too.
  std::int16_t row = 0, inRow = 0, used = 0, offset = 0;
  std::int16_t room = Longueur(o, d);
  bool any = false;
  for (std::int16_t i = 0; i < d->nPages; ++i) {
    ONG_Page& p = pages[i];
    if (!Montree(o, p)) continue;
    std::int16_t ext = Etendue(d, p);
    // With a length of 200 and no offset, 198 pixels can be used: two tabs of 90 fit and a third
    // opens a new row. The test on inRow keeps a tab wider than the strip from opening rows
    // without end.
    bool full = (d->wStyle & ONG_PAR_RANGEE) ? d->nParRangee > 0 && inRow >= d->nParRangee
                                             : inRow > 0 && used + ext > room - offset - 2;
    if (full) {
      ++row;
      inRow = used = 0;
      // Staggered rows start 2 pixels further on each time, so each new row has that much less
      // room.
      if (d->wStyle & ONG_DECALE) offset = static_cast<std::int16_t>(offset + 2);
    }
    p.nRangee = row;
    used = static_cast<std::int16_t>(used + ext);
    ++inRow;
    any = true;
  }
  std::int16_t rows = any ? static_cast<std::int16_t>(row + 1) : std::int16_t{0};
  // The strip: set anew when rows were lost, else it only grows.
  std::int16_t across = Lateral(d) ? d->nLargeurMax : RANGEE;
  if (Lateral(d)) {
    d->nEpaisseur = static_cast<std::int16_t>(rows * across + 2);
  } else if (rows < d->nRangees) {
    // Uses the present row height, so rows that had been made taller than 22 keep their height
    // when one disappears.
    d->nEpaisseur = static_cast<std::int16_t>(rows * d->nHauteurRangee + 2);
  } else if (d->nEpaisseur < rows * across + 2) {
    d->nEpaisseur = static_cast<std::int16_t>(rows * across + 2);
  }
  d->nRangees = rows;
  // The thickness is shared out among the rows: 32 pixels with one row give a height of 30.
  // Without a shown pane the division is avoided.
  d->nHauteurRangee = rows ? static_cast<std::int16_t>((d->nEpaisseur - 2) / rows) : across;
  // Place walks this ring, so it must be built before the rectangles are computed.
  Anneau(pages, d->nPages);
}

// A tab's rectangle from its place along the strip and its row.
win::RECT Rect(const FEN_Objet* o, const ONG_Desc* d, std::int16_t along, std::int16_t length, std::int16_t row) {
  // Row 0 touches the pane area and higher rows lie further out. At the top, with a thickness of
  // 46 and rows of 22, row 0 spans 24 to 46 and row 1 spans 2 to 24.
  std::int16_t t = d->nEpaisseur, h = d->nHauteurRangee;
  auto a0 = along, a1 = static_cast<std::int16_t>(along + length);
  switch (Cote(d)) {
    case BAS: {
      auto y = static_cast<std::int16_t>(o->nHauteur - t + row * h);
      return {a0, y, a1, static_cast<std::int16_t>(y + h)};
    }
    case GAUCHE: {
      auto x = static_cast<std::int16_t>(t - (row + 1) * h);
      return {x, a0, static_cast<std::int16_t>(x + h), a1};
    }
    case DROITE: {
      auto x = static_cast<std::int16_t>(o->nLargeur - t + row * h);
      return {x, a0, static_cast<std::int16_t>(x + h), a1};
    }
    default: {
      auto y = static_cast<std::int16_t>(t - (row + 1) * h);
      return {a0, y, a1, static_cast<std::int16_t>(y + h)};
    }
  }
}

// Every shown tab placed along its row, stretched to the strip's length
// with a fixed count per row or several rows that may stretch; the
// selected tab raised to meet the pane area.
void Place(const FEN_Objet* o, ONG_Desc* d, ONG_Page* pages) {
  std::int16_t length = Longueur(o, d);
  // A single row stretches only with a fixed count per row; several rows stretch unless the style
  // forbids it.
  bool stretch = (d->wStyle & ONG_PAR_RANGEE) || (d->nRangees > 1 && !(d->wStyle & ONG_SANS_ETIREMENT));
  for (std::int16_t row = 0; row < d->nRangees; ++row) {
    std::int16_t shift = (d->wStyle & ONG_DECALE) ? static_cast<std::int16_t>(2 * row) : std::int16_t{0};
    std::int16_t start = static_cast<std::int16_t>(2 + shift), total = 0, count = 0;
    // First pass over the row: the total length and the number of tabs, both needed before the
    // spare room can be shared.
    for (std::int16_t i = pages[d->nPages].nSuivant; i != d->nPages; i = pages[i].nSuivant)
      if (Montree(o, pages[i]) && pages[i].nRangee == row) {
        total = static_cast<std::int16_t>(total + Etendue(d, pages[i]));
        ++count;
      }
    // Length 200, start 2 and tabs totalling 180 leave 16 pixels. Three tabs then get 6, 5 and 5
    // more, the remainder going to the first ones.
    std::int16_t spare = stretch && count ? static_cast<std::int16_t>(length - 2 - start - total) : std::int16_t{0};
    if (spare < 0) spare = 0;
    std::int16_t at = start, k = 0;
    for (std::int16_t i = pages[d->nPages].nSuivant; i != d->nPages; i = pages[i].nSuivant) {
      ONG_Page& p = pages[i];
      if (!Montree(o, p) || p.nRangee != row) continue;
      // Dividing by count is possible here because a tab that reaches this line was counted in the
      // first pass.
      auto ext = static_cast<std::int16_t>(Etendue(d, p) + spare / count + (k < spare % count ? 1 : 0));
      p.rc = Rect(o, d, at, ext, row);
      at = static_cast<std::int16_t>(at + ext);
      ++k;
    }
  }
  std::int16_t s = d->nSelection;
  if (s < 0 || s >= d->nPages || !Montree(o, pages[s])) return;
  // The pane records are packed: the rectangle is changed by value.
  win::RECT r = pages[s].rc;
  // The selected tab grows by 2 on three sides, and the edge on the pane area is put back below:
  // {50,24,100,46} at the top becomes {48,22,102,46}. The loop above recomputes each shown tab
  // first, so repeated calls do not add up.
  win::InflateRect(&r, 2, 2);
  switch (Cote(d)) {
    case BAS: r.top = static_cast<std::int16_t>(r.top + 2); break;
    case GAUCHE: r.right = static_cast<std::int16_t>(r.right - 2); break;
    case DROITE: r.left = static_cast<std::int16_t>(r.left + 2); break;
    default: r.bottom = static_cast<std::int16_t>(r.bottom - 2); break;
  }
  pages[s].rc = r;
}

// The selected pane's row brought next to the pane area.
bool RangeeDevant(ONG_Desc* d, ONG_Page* pages) {
  // Swaps two row numbers, the selected one and 0. With the selection in row 2 of three, rows 0
  // and 2 change places and row 1 stays. False when the selection is already in front or there is
  // none.
  std::int16_t s = d->nSelection;
  std::int16_t row = s >= 0 && s < d->nPages ? pages[s].nRangee : std::int16_t{0};
  if (row == 0) return false;
  for (std::int16_t i = 0; i < d->nPages; ++i) {
    if (pages[i].nRangee == row) pages[i].nRangee = 0;
    else if (pages[i].nRangee == 0) pages[i].nRangee = row;
  }
  return true;
}

void Dispose(FEN_Objet* o) {
  ONG_Desc* d = Desc(o);
  ONG_Page* pages = Pages(d);
  if (!pages) return;
  // The order is fixed: Range hands out the rows, RangeeDevant swaps them and Place reads them.
  Range(o, d, pages);
  RangeeDevant(d, pages);
  // The height is corrected before Place, as tabs at the bottom are measured from it. At creation
  // the window is then made with the corrected height as well.
  if (!Lateral(d) && o->nHauteur < d->nEpaisseur + MARGE_PANE)
    o->nHauteur = static_cast<std::int16_t>(d->nEpaisseur + MARGE_PANE);
  Place(o, d, pages);
}

// The object's client rectangle cut where the strip meets the pane area:
// the strip's part or the pane area's.
win::RECT Partie(const FEN_Objet* o, bool strip) {
  const ONG_Desc* d = Desc(o);
  win::RECT r{0, 0, o->nLargeur, o->nHauteur};
  std::int16_t t = d->nEpaisseur;
  // Both parts start as the whole rectangle and one edge moves to the common border, so strip and
  // pane area meet without gap or overlap. The coordinates are relative to the control.
  switch (Cote(d)) {
    case BAS: (strip ? r.top : r.bottom) = static_cast<std::int16_t>(o->nHauteur - t); break;
    case GAUCHE: (strip ? r.right : r.left) = t; break;
    case DROITE: (strip ? r.left : r.right) = static_cast<std::int16_t>(o->nLargeur - t); break;
    default: (strip ? r.bottom : r.top) = t; break;
  }
  return r;
}

// From the control's own coordinates to those of the window that holds it.
win::RECT Decale(const FEN_Objet* o, win::RECT r) {
  win::OffsetRect(&r, o->nX, o->nY);
  return r;
}

// --- painting ---

void Trait(win::HDC dc, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  win::RECT r{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1),
              static_cast<std::int16_t>(y1)};
  // The right and bottom ends are exclusive, and an empty or reversed area, as on a very small
  // tab, draws nothing.
  if (r.right > r.left && r.bottom > r.top) win::FillRect(dc, &r, hGDI_BrosseUnie(colour));
}

// Indices into the description's colour array; Couleurs must fill it in this order.
enum { CLAIR, OMBRE, SOMBRE, FACE, FACE_ONGLET };

// The system's 3-D colours into the description, and out of it (packed:
// copied by bytes).
void Couleurs(ONG_Desc* d) {
  std::uint32_t sys[5];
  vDES_CouleursRelief(sys);  // frame, shadow, highlight, face, face
  const std::uint32_t c[5] = {sys[2], sys[1], sys[0], sys[3], sys[4]};  // CLAIR OMBRE SOMBRE FACE FACE_ONGLET
  std::memcpy(d->dwCouleurs, c, sizeof c);
}
struct Teintes {
  std::uint32_t c[5];
};
Teintes TeintesDe(const ONG_Desc* d) {
  Teintes t;
  std::memcpy(t.c, d->dwCouleurs, sizeof t.c);
  return t;
}

// The pane area: highlight left and top, shadow and dark shadow right and
// bottom, the face inside.
void Cadre(win::HDC dc, const ONG_Desc* d, win::RECT r) {
  const Teintes t = TeintesDe(d);
  const std::uint32_t* c = t.c;
  // The ends of the strokes are chosen so that different colours do not overlap. At the top right
  // corner, for instance, the highlight stops one pixel short and the dark shadow takes the
  // corner.
  Trait(dc, r.left + 1, r.top + 1, r.right - 2, r.bottom - 2, c[FACE]);
  Trait(dc, r.left, r.top, r.right - 1, r.top + 1, c[CLAIR]);
  Trait(dc, r.left, r.top, r.left + 1, r.bottom - 1, c[CLAIR]);
  Trait(dc, r.right - 1, r.top, r.right, r.bottom, c[SOMBRE]);
  Trait(dc, r.left, r.bottom - 1, r.right, r.bottom, c[SOMBRE]);
  Trait(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, c[OMBRE]);
  Trait(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, c[OMBRE]);
}

// A tab at the top or bottom: the face, a highlight up its left side and
// along its far edge with bevelled corners, shadows down its right side;
// the selected one covers the pane area's frame below it.
void Onglet(win::HDC dc, const ONG_Desc* d, win::RECT r, bool selected, bool bottom) {
  const Teintes t = TeintesDe(d);
  const std::uint32_t* c = t.c;
  int near = bottom ? r.top : r.bottom;  // the edge on the pane area
  int far = bottom ? r.bottom - 1 : r.top;
  int dir = bottom ? -1 : 1;           // from the far edge toward the pane area
  // The selected tab reaches one pixel into the pane area and hides the frame line there, which
  // makes tab and pane look joined. The pane area must therefore be painted first.
  int y0 = bottom ? near - (selected ? 1 : 0) : far + 2, y1 = bottom ? far - 1 : near + (selected ? 1 : 0);
  Trait(dc, r.left + 1, bottom ? y0 : far + 1, r.right - 1, bottom ? far : y1, c[FACE_ONGLET]);
  Trait(dc, r.left, y0, r.left + 1, y1, c[CLAIR]);
  Trait(dc, r.left + 1, far + dir, r.left + 2, far + dir + 1, c[bottom ? OMBRE : CLAIR]);
  Trait(dc, r.left + 2, far, r.right - 2, far + 1, c[bottom ? SOMBRE : CLAIR]);
  Trait(dc, r.right - 2, far + dir, r.right - 1, far + dir + 1, c[SOMBRE]);
  Trait(dc, r.right - 1, y0, r.right, y1, c[SOMBRE]);
  Trait(dc, r.right - 2, y0, r.right - 1, y1, c[OMBRE]);
  if (bottom) Trait(dc, r.left + 2, far - 1, r.right - 2, far, c[OMBRE]);
}

void Legende(win::HDC dc, const FEN_Objet* o, const ONG_Desc* d, const ONG_Page& p, bool selected) {
  win::RECT r = p.rc;
  win::InflateRect(&r, -d->nMarge, 0);
  if (selected) {
    // Takes back the 2 pixels by which Place enlarged the selected tab, then shifts the caption 2
    // pixels outward. At the top {48,22,102,46} with a margin of 3 ends as {53,22,97,42}: the
    // caption rises but does not move sideways.
    win::InflateRect(&r, -2, -2);
    switch (Cote(d)) {
      case BAS: win::OffsetRect(&r, 0, 2); break;
      case GAUCHE: win::OffsetRect(&r, -2, 0); break;
      case DROITE: win::OffsetRect(&r, 2, 0); break;
      default: win::OffsetRect(&r, 0, -2); break;
    }
  }
  // A picture at the caption's left, centred across the tab.
  if (IMG_Image* img = Image(p)) {
    std::int32_t h = 0;
    // Read by bytes for the same alignment reason as the width.
    std::memcpy(&h, reinterpret_cast<const std::uint8_t*>(img) + offsetof(IMG_Image, lHauteur), sizeof h);
    std::int16_t w = LargeurImage(img);
    auto top = static_cast<IMG_Coord>((r.top + r.bottom - h) / 2);
    IMG_Rect area{static_cast<IMG_Coord>(r.left), top, static_cast<IMG_Coord>(r.left + w), static_cast<IMG_Coord>(top + h)};
    IMG_Fond none{};
    bIMG_AfficheImage(dc, o->hObjet, img, &area, &area, &none, 0, 0);
    // The caption is aligned in what is left beside the picture.
    r.left = static_cast<std::int16_t>(r.left + w + ECART_IMAGE);
  }
  bool grey = (o->cEtat & OBJ_GRISE) || (p.wFlags & ONG_GRISE);
  win::SetTextColor(dc, win::GetSysColor(grey ? win::COLOR_GRAYTEXT : win::COLOR_BTNTEXT));
  win::UINT align = (p.wFlags & ONG_DROITE) ? win::DT_RIGHT : win::DT_CENTER;
  win::DrawText(dc, p.szLegende, -1, &r, win::DT_SINGLELINE | win::DT_VCENTER | align);
  // The focus rectangle is drawn on the selected tab alone, while the hidden button holds the
  // keyboard focus, and an empty caption gets none.
  if (!selected || !d->hBouton || win::GetFocus() != d->hBouton || !p.szLegende[0]) return;
  std::int16_t mid = static_cast<std::int16_t>((r.top + r.bottom) / 2);
  std::int16_t half = static_cast<std::int16_t>((d->nHauteurLegende + 2) / 2);
  // Repeats the alignment of the text: between 53 and 97 a caption of 40 starts at 55, and the
  // rectangle runs from 54 to 96.
  std::int16_t left = (p.wFlags & ONG_DROITE) ? static_cast<std::int16_t>(r.right - p.nLargeurLegende)
                                              : static_cast<std::int16_t>((r.left + r.right - p.nLargeurLegende) / 2);
  win::RECT f{static_cast<std::int16_t>(left - 1), static_cast<std::int16_t>(mid - half),
              static_cast<std::int16_t>(left + p.nLargeurLegende + 1), static_cast<std::int16_t>(mid - half + d->nHauteurLegende + 2)};
  win::DrawFocusRect(dc, &f);
}

win::HBRUSH FondFenetre(const FEN_Objet* o) {
  const FEN_Contexte* w = o->pFenetre.get();
  // The strip takes the window's own background, so the space beside the tabs and behind their
  // corners blends in.
  if (w && w->stCouleurs.hFond) return w->stCouleurs.hFond;
  return hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
}

// --- members ---

void Insere(FEN_Objet* tab, FEN_Objet* m) {
  // Adds the member at the end of the ring headed by the tab. Its previous member links are
  // overwritten, so it must not still belong to another ring.
  FEN_Objet* last = tab->pMembrePrecedent.get();
  m->pMembreSuivant = tab;
  m->pMembrePrecedent = last;
  last->pMembreSuivant = m;
  tab->pMembrePrecedent = m;
}

// A pane's display state from its flags: greyed, hidden, inactive or
// normal, the first that applies.
std::uint8_t EtatPage(const ONG_Page& p) {
  if (p.wFlags & ONG_GRISE) return OBJ_GRISE;
  if (p.wFlags & ONG_CACHE) return OBJ_INVISIBLE;
  if (p.wFlags & ONG_INACTIF) return OBJ_INACTIF;
  return 0;
}

std::uint16_t Lettre(std::uint8_t state) {
  // Several state bits give a single flag, hidden before greyed before inactive: 0x03 becomes
  // ONG_CACHE. A normal state gives 0, so the caller has to clear the old flags itself.
  return state & OBJ_INVISIBLE ? ONG_CACHE : state & OBJ_GRISE ? ONG_GRISE : state & OBJ_INACTIF ? ONG_INACTIF : 0;
}

// What a member of the tab shows: invisible off the selected pane, else
// its pane's state or, on a normal pane, the tab's overall state when it is
// not normal and its own otherwise.
std::uint8_t EtatMembre(const FEN_Objet* tab, const FEN_Objet* m) {
  const ONG_Desc* d = Desc(tab);
  const ONG_Page* pages = Pages(d);
  std::int16_t pane = m->stEntete.nPage;
  std::uint8_t overall = lONG_CompteEtats(tab);
  // Comparing with the selection also keeps the index valid for the line below, since the
  // selection is a pane of this block.
  if (!pages || pane != d->nSelection || (overall & OBJ_INVISIBLE)) return OBJ_INVISIBLE;
  if (std::uint8_t s = EtatPage(pages[pane])) return s;
  if (overall) return overall;
  return static_cast<std::uint8_t>(m->cEtat & OBJ_AFFICHAGE);
}

// The members' windows follow the selection (their own state bits kept);
// the shown ones first, so that the focus leaving a hidden one finds them.
// The tab moves the focus itself: a hidden member that held it does not
// send it on to the next control.
void AppliqueMembres(FEN_Objet* tab) {
  FEN_Contexte* w = tab->pFenetre.get();
  // The flag may already be set by a caller. Its earlier value is kept and only this bit is
  // restored at the end, so other window flags changed meanwhile survive.
  std::uint32_t had = w ? (w->dwFlags & FEN_FOCUS_CODE) : 0;
  if (w) w->dwFlags |= FEN_FOCUS_CODE;
  for (int pass = 0; pass < 2; ++pass)
    for (FEN_Objet* m = tab->pMembreSuivant.get(); m && m != tab; m = m->pMembreSuivant.get()) {
      std::uint8_t shown = EtatMembre(tab, m);
      // Pass 0 handles the members to be shown, pass 1 those to be hidden.
      if ((shown == OBJ_INVISIBLE) != (pass == 1)) continue;
      nCHP_ChangeEtat(m, static_cast<std::uint8_t>(m->cEtat & OBJ_AFFICHAGE), shown, -1, 0x01);
    }
  if (w) w->dwFlags = (w->dwFlags & ~FEN_FOCUS_CODE) | had;
}

FEN_Objet* Onglet(FEN_Objet* o) { return o && o->nType == O_ONGLET95 ? o : nullptr; }

// The next usable pane after `from` in the direction given, -1 none.
std::int16_t Voisine(const FEN_Objet* tab, std::int16_t from, int dir) {
  const ONG_Desc* d = Desc(tab);
  for (std::int16_t k = 1; k < d->nPages; ++k) {
    // Wraps round at both ends: with 4 panes, one step back from 0 gives (-1 + 4) % 4 = 3. The
    // starting pane is not tried, so a tab with a single pane gives -1.
    auto i = static_cast<std::int16_t>(((from + dir * k) % d->nPages + d->nPages) % d->nPages);
    if (bONG_PageActive(tab, i)) return i;
  }
  return -1;
}

// Each caption's letter a shortcut of the tab, its mode the pane.
bool Raccourcis(FEN_Objet* o) {
  const ONG_Desc* d = Desc(o);
  const ONG_Page* pages = Pages(d);
  for (std::int16_t i = 0; pages && i < d->nPages; ++i)
    if (std::uint16_t key = wPRJ_CodeRaccourci(0, pages[i].szLegende, ""); key >= 0x2000)
      if (!bCHP_AjouteRaccourci(o, key, static_cast<std::uint16_t>(i))) return false;
  return true;
}

// The first pane in index order whose state is `state` (0: usable), -1.
std::int16_t Premiere(const FEN_Objet* tab, std::uint8_t state) {
  const ONG_Desc* d = Desc(tab);
  const ONG_Page* pages = Pages(d);
  for (std::int16_t i = 0; pages && i < d->nPages; ++i)
    if (EtatPage(pages[i]) == state) return i;
  return -1;
}

// The tab's windows follow its overall state: hidden when invisible, the
// strip redrawn, the selected pane's members in their new state.
void AppliqueEtat(FEN_Objet* tab, std::uint8_t old, std::uint8_t now) {
  // The window is shown or hidden only when the invisible bit changes, and SW_SHOWNA shows it
  // without activating it.
  if ((now & OBJ_INVISIBLE) != (old & OBJ_INVISIBLE) && tab->hObjet)
    win::ShowWindow(tab->hObjet, (now & OBJ_INVISIBLE) ? win::SW_HIDE : win::SW_SHOWNA);
  AppliqueMembres(tab);
  if (tab->hObjet) win::InvalidateRect(tab->hObjet, nullptr, 0);
}

}  // namespace

// One normal pane is enough for the tab to have its own display state. Otherwise the most usable
// pane decides: greyed, inactive and hidden panes together give inactive, and hidden ones alone,
// or no panes, give invisible.
std::uint8_t lONG_CompteEtats(const FEN_Objet* o) {
  const ONG_Desc* d = Desc(o);
  const ONG_Page* pages = Pages(d);
  bool inactive = false, greyed = false;
  for (std::int16_t i = 0; pages && i < d->nPages; ++i) {
    std::uint8_t s = EtatPage(pages[i]);
    if (!s) return static_cast<std::uint8_t>(o->cEtat & OBJ_AFFICHAGE);
    inactive |= s == OBJ_INACTIF;
    greyed |= s == OBJ_GRISE;
  }
  if (inactive) return OBJ_INACTIF;
  return greyed ? std::uint8_t{OBJ_GRISE} : std::uint8_t{OBJ_INVISIBLE};
}

// Moves the selection to the best pane there is: usable first, then inactive, then greyed. A
// selection already in the class being tried is kept. The answer is the state reached, 0 usable, 4
// inactive, 2 greyed; 1 means that no pane can be shown and the selection stays.
std::int16_t nONG_ActiveSelonEtat(FEN_Objet* o) {
  ONG_Desc* d = Desc(o);
  ONG_Page* pages = Pages(d);
  if (!pages) return 1;
  // A selection that stays usable is kept.
  std::int16_t s = d->nSelection;
  std::uint8_t current = s >= 0 && s < d->nPages ? EtatPage(pages[s]) : std::uint8_t{OBJ_INVISIBLE};
  if (current == 0) return 0;
  auto pick = [&](std::int16_t pane, std::int16_t answer) {
    nONG_SelectionnePage(o, pane);
    return answer;
  };
  if (std::int16_t next = Premiere(o, 0); next >= 0) return pick(next, 0);
  if (current == OBJ_INACTIF) return 4;
  if (std::int16_t next = Premiere(o, OBJ_INACTIF); next >= 0) return pick(next, 4);
  if (current == OBJ_GRISE) return 2;
  if (std::int16_t next = Premiere(o, OBJ_GRISE); next >= 0) return pick(next, 2);
  return 1;
}

// A negative pane addresses the tab as a whole, any other a single pane. The result is 3 in each
// case, also when nothing was done.
std::int16_t nONG_EtatPage(FEN_Objet* o, std::int16_t pane, std::uint8_t state) {
  ONG_Desc* d = pstONG_Description(o);
  ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages) return 3;
  // Taken before any flag changes, so that AppliqueEtat can see whether the tab appears or
  // disappears.
  std::uint8_t old = lONG_CompteEtats(o);
  if (pane < 0) {
    std::uint8_t now = static_cast<std::uint8_t>(state & (OBJ_INVISIBLE | OBJ_GRISE | OBJ_INACTIF));
    if (now == old) return 3;
    // The mask 0xB8 clears the display bits (0x47) and keeps the others, such as the modified bit.
    o->cEtat = static_cast<std::uint8_t>((o->cEtat & 0xB8) | now);
    AppliqueEtat(o, old, lONG_CompteEtats(o));
    return 3;
  }
  if (pane >= d->nPages) return 3;
  pages[pane].wFlags = static_cast<std::uint16_t>((pages[pane].wFlags & ~(ONG_GRISE | ONG_CACHE | ONG_INACTIF)) | Lettre(state));
  // A pane hidden or shown again changes the rows.
  Dispose(o);
  // The pane just changed may be the selected one. The selection has to settle before the members
  // get their states below.
  nONG_ActiveSelonEtat(o);
  AppliqueEtat(o, old, lONG_CompteEtats(o));
  return 3;
}

std::int16_t nONG_FixeTextePage(FEN_Objet* o, std::int16_t pane, const char* text) {
  ONG_Desc* d = pstONG_Description(o);
  ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || pane < 0 || pane >= d->nPages || !text) return 0;
  ONG_Page& p = pages[pane];
  std::snprintf(p.szLegende, sizeof p.szLegende, "%s", text);
  p.nLargeurLegende = Mesure(Police(d), p.szLegende);
  // Starts again from 0 so that the widest tab can also become narrower. Keeping the old maximum
  // would hold equal tabs at the former width.
  d->nLargeurMax = 0;
  for (std::int16_t i = 0; i < d->nPages; ++i)
    if (std::int16_t w = Largeur(d, pages[i]); w > d->nLargeurMax) d->nLargeurMax = w;
  // Its letter changes with it.
  if (FEN_Contexte* w = o->pFenetre.get()) vCHP_RetireRaccourcis(w, o);
  Raccourcis(o);
  Dispose(o);
  if (o->hObjet) win::InvalidateRect(o->hObjet, nullptr, 0);
  return 1;
}

// The state of one pane, counted from 0. An invisible tab hides it, the pane's own state comes
// next, and a normal pane takes that of the tab.
std::uint8_t lONG_EtatMembre(const FEN_Objet* o, std::int16_t pane) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || pane < 0 || pane >= d->nPages) return OBJ_INVISIBLE;
  std::uint8_t overall = lONG_CompteEtats(o);
  if (overall & OBJ_INVISIBLE) return OBJ_INVISIBLE;
  std::uint8_t s = EtatPage(pages[pane]);
  return s ? s : overall;
}

// A member of a tab control gets the state derived from its pane; an object without such an owner
// gets its own display bits.
std::uint8_t lONG_EtatOnglet(const FEN_Objet* m) {
  const FEN_Objet* tab = m->pOnglet.get();
  return tab && tab->nType == O_ONGLET95 ? EtatMembre(tab, m) : static_cast<std::uint8_t>(m->cEtat & OBJ_AFFICHAGE);
}

void lONG_DescDefaut(ONG_Desc* d) {
  std::memset(d, 0, sizeof *d);
  d->nMarge = 3;
  d->cOctet25 = 255;
  // -1 stands for no pane, in the selection, the request and the bubble alike.
  d->nSelection = d->nDemande = -1;
  d->nBulle = -1;
  Couleurs(d);
}

ONG_Desc* pstONG_Description(const FEN_Objet* o) { return o && o->nType == O_ONGLET95 ? Desc(o) : nullptr; }
ONG_Page* pstONG_Pages(const FEN_Objet* o) { return o && o->nType == O_ONGLET95 ? Pages(Desc(o)) : nullptr; }

FEN_Objet* pstONG_CreeOnglet(FEN_Contexte* w, const win::RECT* rect, void* description, const void* frame) {
  auto* given = static_cast<ONG_Desc*>(description);
  std::uint16_t s = given->wStyle & ONG_COTE;
  given->cCote = static_cast<std::uint8_t>(s & 0x01 ? 16 : s & 0x02 ? 4 : s & 0x04 ? 64 : 1);
  // Cleared in the caller's description before it is copied: the new record must not refer to a
  // pane block until it has built its own.
  given->nPages = 0;
  given->lpPages = 0;
  FEN_Objet* o = pstCHP_AlloueObjet(O_ONGLET95, rect, given, sizeof *given, w,
                                    offsetof(ONG_Desc, lpDefinitions), frame);
  if (!o) return nullptr;
  ONG_Desc* d = Desc(o);
  o->cEtat = static_cast<std::uint8_t>((o->cEtat & ~OBJ_AFFICHAGE) | (d->cEtat & OBJ_AFFICHAGE));
  win::HFONT font = Police(d);
  win::GetObject(font, sizeof d->cLogFont, d->cLogFont);
  {
    win::HDC dc = win::GetDC(0);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::SIZE size{};
    // Only the height is used; the letters are a sample.
    win::GetTextExtentPoint(dc, "Ep\xE9", 3, &size);
    win::SelectObject(dc, old);
    win::ReleaseDC(0, dc);
    d->nHauteurLegende = static_cast<std::int16_t>(size.cy);
  }
  ONG_Page* pages = nullptr;
  std::int16_t count = LitPages(o, &pages);
  // No pane, too many panes and lack of memory end the same way: the control is removed and the
  // caller gets null.
  if (count <= 0) {
    vRUN_DetruitObjet(w, o);
    return nullptr;
  }
  d = Desc(o);
  // From here on the control owns the block. Both fields must be set before the shortcuts, which
  // reach the panes through the description.
  d->lpPages = win::FarFromPtr(pages);
  d->nPages = count;
  if (!Raccourcis(o)) {
    vRUN_DetruitObjet(w, o);
    return nullptr;
  }
  std::int16_t first = 0;
  while (first < count && !Montree(o, pages[first])) ++first;
  // The first pane that is shown; when all are hidden, pane 0, so that the index stays valid.
  d->nSelection = d->nDemande = first < count ? first : std::int16_t{0};
  pages[d->nSelection].wFlags |= ONG_SELECTIONNE;
  // Comes before the window is created, because it may raise the height passed below.
  Dispose(o);
  CHP_CreeCtrl p{CHP_CTRL_STATIC, nCHP_NouvelId(w), o->nX, o->nY, o->nLargeur, o->nHauteur,
                 dwCHP_StyleControle(o) | win::WS_CLIPSIBLINGS, NOM_ONGLET, 0};
  if (nCHP_CreeControle(o, &p) < 0) return nullptr;
  // The second creation works on the same record, so the handle of the visible window is kept
  // aside and put back in hObjet afterwards.
  win::HWND shown = o->hObjet;
  // A tiny button placed outside the view: it can hold the keyboard focus for the tab without
  // being seen, and the painted focus rectangle stands for it.
  CHP_CreeCtrl b{CHP_CTRL_BOUTON_ONGLET, nCHP_NouvelId(w), HORS_VUE, HORS_VUE, 2, 2,
                 win::WS_CHILD | win::WS_VISIBLE, NOM_ONGLET, 0};
  std::int32_t button = nCHP_CreeControle(o, &b);
  if (button < 0) return nullptr;
  o->hObjet = shown;
  o->hControle = static_cast<win::HWND>(button);
  Desc(o)->hBouton = o->hControle;
  return o;
}

// Frees the pictures, then the block that refers to them. Objects of other types are left alone.
void vONG_LiberePages(FEN_Objet* o) {
  if (!Onglet(o)) return;
  ONG_Desc* d = Desc(o);
  ONG_Page* pages = Pages(d);
  for (std::int16_t i = 0; pages && i < d->nPages; ++i)
    if (IMG_Image* img = Image(pages[i])) {
      nIMG_LibereImage(img);
      bMEM_Libere(img);
    }
  if (void* p = win::PtrFromFar(d->lpPages)) bMEM_Libere(p);
  // With pointer and count at 0, a second call finds nothing to free. Pages then returns null,
  // which the other functions treat as a tab without panes.
  d->lpPages = 0;
  d->nPages = 0;
  // Its members outlive it while the window is destroyed.
  for (FEN_Objet* m = o->pMembreSuivant.get(); m && m != o; m = m->pMembreSuivant.get()) m->pOnglet = nullptr;
}

void vONG_InvalideBandeau(const FEN_Objet* o) {
  if (!o->hObjet) return;
  win::RECT r;
  vONG_RectBandeau(o, &r);
  // One pixel wider than the strip, as the selected tab is painted over the frame line of the pane
  // area.
  win::InflateRect(&r, 1, 1);
  win::InvalidateRect(o->hObjet, &r, 0);
}

void vONG_RectOnglet(const FEN_Objet* o, win::RECT* out) { *out = Partie(o, false); }
void vONG_RectBandeau(const FEN_Objet* o, win::RECT* out) { *out = Partie(o, true); }

// The point is relative to the control's window. Greyed and inactive tabs are found too; whether
// the pane may be chosen is tested by vONG_DemandePage. -1 when no tab is hit.
std::int16_t nONG_PageSousPoint(const FEN_Objet* o, std::int16_t x, std::int16_t y) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages) return -1;
  win::POINT pt{x, y};
  // The selected tab lies over its neighbours.
  std::int16_t s = d->nSelection;
  auto hit = [&](std::int16_t i) {
    win::RECT r = pages[i].rc;  // packed: by value
    return Montree(o, pages[i]) && win::PtInRect(&r, pt);
  };
  // Tested first because its enlarged rectangle covers 2 pixels of the tabs beside it.
  if (s >= 0 && s < d->nPages && hit(s)) return s;
  for (std::int16_t i = 0; i < d->nPages; ++i)
    if (hit(i)) return i;
  return -1;
}

// Unlike the rectangles kept in the panes, the result is in the coordinates of the window that
// holds the tab. For an invalid pane `out` is not written.
std::int16_t nONG_RectPage(const FEN_Objet* o, std::int16_t pane, win::RECT* out) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || pane < 0 || pane >= d->nPages) return 0;
  *out = Decale(o, pages[pane].rc);
  return 1;
}

// Only records the pane in nBulle, or -1 when the index is out of range; the selection does not
// change.
void lONG_ChoisitPage(FEN_Objet* o, std::int16_t pane) {
  ONG_Desc* d = o && o->nType == O_ONGLET95 ? pstONG_Description(o) : nullptr;
  if (d) d->nBulle = pane >= 0 && pane < d->nPages ? pane : -1;
}

std::int16_t nONG_DessineBord(win::HDC dc, FEN_Objet* o) {
  ONG_Desc* d = pstONG_Description(o);
  ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages) return 0;
  // Read again at each painting, so a change of system colours shows the next time the tab is
  // drawn.
  Couleurs(d);
  win::RECT strip, pane;
  vONG_RectBandeau(o, &strip);
  vONG_RectOnglet(o, &pane);
  win::FillRect(dc, &strip, FondFenetre(o));
  // Painted before the tabs, since the selected one has to cover part of this frame.
  Cadre(dc, d, pane);
  win::HGDIOBJ old = win::SelectObject(dc, Police(d));
  win::SetBkMode(dc, win::TRANSPARENT);
  bool vertical = Lateral(d), bottom = Cote(d) == BAS;
  auto paint = [&](std::int16_t i) {
    const ONG_Page& p = pages[i];
    bool selected = i == d->nSelection;
    if (vertical) {
      win::RECT r = p.rc;
      Trait(dc, r.left, r.top, r.right, r.bottom, TeintesDe(d).c[FACE_ONGLET]);
    } else {
      Onglet(dc, d, p.rc, selected, bottom);
    }
    Legende(dc, o, d, p, selected);
  };
  // From the outermost row to the one at the pane area, with the selected tab left for last
  // because it overlaps its neighbours.
  for (std::int16_t row = static_cast<std::int16_t>(d->nRangees - 1); row >= 0; --row)
    for (std::int16_t i = 0; i < d->nPages; ++i)
      if (i != d->nSelection && Montree(o, pages[i]) && pages[i].nRangee == row) paint(i);
  if (d->nSelection >= 0 && d->nSelection < d->nPages && Montree(o, pages[d->nSelection])) paint(d->nSelection);
  // The font is taken out of the device context before the context goes back to the caller.
  win::SelectObject(dc, old);
  return 1;
}

namespace {

bool MemeNom(const char* a, const char* b) {
  while (*a && *b && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b))) ++a, ++b;
  // Both names must end together, so "AB" matches "ab" but not "ABC".
  return !*a && !*b;
}

// The selected pane's name into `out` (11 bytes); false without a valid
// selection.
bool NomSelection(const FEN_Objet* o, char* out) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || d->nSelection < 0 || d->nSelection >= d->nPages) return false;
  std::memcpy(out, pages[d->nSelection].szNom, sizeof pages->szNom);
  out[sizeof pages->szNom - 1] = 0;
  return true;
}

}  // namespace

std::int16_t nONG_ChercheNom(const char* name, const FEN_Objet* o) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || !name) return -1;
  // With duplicate names the lowest index wins.
  for (std::int16_t i = 0; i < d->nPages; ++i)
    if (MemeNom(pages[i].szNom, name)) return i;
  return -1;
}

std::int16_t nONG_SelectionneNom(FEN_Objet* o, const char* name) {
  std::int16_t pane = nONG_ChercheNom(name, o);
  // A pane that is missing or not usable gives 0 and leaves the selection alone.
  return pane >= 0 && bONG_PageActive(o, pane) ? nONG_SelectionnePage(o, pane) : std::int16_t{0};
}

// The answer grades the match: 0 without an object name, 1 when that object is not a tab with
// panes, 2 when it is, and 3 when the pane name is also that of its first pane. A null pane name
// is compared as an empty one.
std::int16_t nONG_NomEstOnglet(FEN_Contexte* w, const char* object, const char* pane) {
  if (!object || !object[0]) return 0;
  const FEN_Objet* o = w ? pstFEN_ChercheObjet(w, object, nullptr) : nullptr;
  const ONG_Page* pages = pstONG_Pages(o);
  if (!pages) return 1;
  return MemeNom(pages[0].szNom, pane ? pane : "") ? 3 : 2;
}

std::int16_t nONG_NomPageSelectionnee(const FEN_Objet* o, char* out) {
  // The name is empty when there is no valid selection.
  out[0] = 0;
  return NomSelection(o, out) ? 1 : 0;
}

std::int16_t nONG_OngletSousPoint(FEN_Contexte* w, win::POINT point, FEN_Objet** object, char* pane) {
  // On entry `object` names a control to pass over, and null passes over none. It changes only
  // when a tab is found. The pane area is tested, not the strip, with the point in the window's
  // coordinates.
  FEN_Objet* skip = *object;
  FEN_Objet* head = w ? w->pTete.get() : nullptr;
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get()) {
    if (o == skip || !Onglet(o) || (o->cEtat & OBJ_INVISIBLE)) continue;
    win::RECT r;
    vONG_RectOnglet(o, &r);
    r = Decale(o, r);
    if (win::PtInRect(&r, point) && NomSelection(o, pane)) {
      *object = o;
      return 1;
    }
  }
  return 0;
}

// Looks for the first member of the requested pane that can take the focus, in the order the
// members were attached. The focus test itself requires the selected pane, so a member is found
// only once the request has been applied. Without one the tab itself is returned.
FEN_Objet* pstONG_ObjetSuivant(FEN_Objet* o) {
  const ONG_Desc* d = pstONG_Description(o);
  if (!d || d->nDemande < 0 || d->nDemande >= d->nPages) return o;
  for (FEN_Objet* m = o->pMembreSuivant.get(); m && m != o; m = m->pMembreSuivant.get())
    if (m->stEntete.nPage == d->nDemande && !(m->cEtat & OBJ_HORS_TAB) && bCHP_PeutPrendreFocus(m)) return m;
  return o;
}

void vONG_DonneFocus(FEN_Objet* o) {
  const ONG_Desc* d = pstONG_Description(o);
  if (!d || !d->hBouton) return;
  win::SetFocus(d->hBouton);
  // The strip is redrawn because the focus rectangle depends on which window has the focus.
  vONG_InvalideBandeau(o);
}

std::int16_t bONG_FocusSurMembre(const FEN_Objet* o) {
  win::HWND focus = win::GetFocus();
  const auto* m = focus ? static_cast<const FEN_Objet*>(pstFEN_RecordDeHandle(focus)) : nullptr;
  return m && m != o && m->pOnglet == o;
}

std::int16_t bONG_PageActive(const FEN_Objet* o, std::int16_t pane) {
  const ONG_Desc* d = pstONG_Description(o);
  const ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || pane < 0 || pane >= d->nPages || (o->cEtat & OBJ_AFFICHAGE)) return 0;
  return EtatPage(pages[pane]) == 0;
}

std::int16_t bONG_MembreVisible(const FEN_Objet* m) {
  const FEN_Objet* tab = m->pOnglet.get();
  // An object outside a tab control is not restricted by this test.
  if (!tab || tab->nType != O_ONGLET95) return 1;
  return m->stEntete.nPage == Desc(tab)->nSelection && bONG_PageActive(tab, m->stEntete.nPage);
}

// Does not ask whether the pane is usable: nONG_ActiveSelonEtat relies on that to select an
// inactive or greyed one. Callers that act for the user test bONG_PageActive first.
std::int16_t nONG_SelectionnePage(FEN_Objet* o, std::int16_t pane) {
  ONG_Desc* d = pstONG_Description(o);
  ONG_Page* pages = d ? Pages(d) : nullptr;
  if (!pages || pane < 0 || pane >= d->nPages) return 0;
  // Request and selection are brought together even when nothing else changes; a stale request
  // would otherwise be carried out by a later vONG_AppliqueDemande.
  d->nDemande = pane;
  if (pane == d->nSelection) return 1;
  if (d->nSelection >= 0 && d->nSelection < d->nPages)
    pages[d->nSelection].wFlags &= static_cast<std::uint16_t>(~ONG_SELECTIONNE);
  pages[pane].wFlags |= ONG_SELECTIONNE;
  d->nSelection = pane;
  // The rows are swapped before Place, which computes the rectangles from them and raises the new
  // tab.
  RangeeDevant(d, pages);
  Place(o, d, pages);
  vONG_InvalideBandeau(o);
  AppliqueMembres(o);
  return 1;
}

// Records the wish and posts a validation; the selection stays as it is until vONG_AppliqueDemande
// runs. The -1 of a click beside the tabs is refused by the same test as an unusable pane.
void vONG_DemandePage(FEN_Objet* o, std::int16_t pane) {
  ONG_Desc* d = pstONG_Description(o);
  if (!d || !bONG_PageActive(o, pane)) return;
  d->nDemande = pane;
  nEVE_PosteValidation(o, 1);
}

void vONG_AppliqueDemande(FEN_Objet* o) {
  ONG_Desc* d = pstONG_Description(o);
  if (!d) return;
  // When the pane asked for is already selected, only the strip is redrawn.
  if (d->nDemande != d->nSelection) {
    nONG_SelectionnePage(o, d->nDemande);
    // A window that builds its panes when first shown makes this one's
    // controls now; they take the pane's state.
    FEN_Contexte* w = o->pFenetre.get();
    if (w && (w->wOuverture & FEN_VOLETS) && nCHG_CreeObjetsDecrits(w, 0)) AppliqueMembres(o);
  }
  // The focus rectangle follows the focus button.
  vONG_InvalideBandeau(o);
}

void vONG_LieMembres(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  for (FEN_Objet* m = head ? head->pSuivant.get() : nullptr; m && m != head; m = m->pSuivant.get()) {
    // Objects that already have an owner are passed over, so a further call attaches just the new
    // ones. The tabs themselves are not taken as members.
    if (m->pOnglet || !m->stEntete.szOnglet[0] || m->nType == O_ONGLET95 || m->nType == O_ONGLET) continue;
    if (!std::strncmp(m->stEntete.szOnglet, "_ONGLET", 7)) {
      // A page of the older tabs: its pane object owns it.
      if (FEN_Objet* pane = pstONG_Volet(w, m->stEntete.szOnglet)) {
        m->pOnglet = pane;
        Insere(pane, m);
      }
      continue;
    }
    FEN_Objet* tab = Onglet(pstFEN_ChercheObjet(w, m->stEntete.szOnglet, nullptr));
    std::int16_t pane = tab ? nONG_ChercheNom(m->stEntete.szPage, tab) : std::int16_t{-1};
    // An object that names an unknown tab or pane stays without an owner and shows its own state.
    if (pane < 0) continue;
    m->pOnglet = tab;
    // The page name is turned into an index once; the later visibility tests compare this number
    // with the selection.
    m->stEntete.nPage = pane;
    Insere(tab, m);
  }
  // A tab whose every pane is hidden shows nothing.
  for (FEN_Objet* t = head ? head->pSuivant.get() : nullptr; t && t != head; t = t->pSuivant.get())
    if (Onglet(t)) AppliqueEtat(t, static_cast<std::uint8_t>(t->cEtat & OBJ_AFFICHAGE), lONG_CompteEtats(t));
}

std::int16_t bONG_Touche(FEN_Objet* o, std::uint16_t key) {
  ONG_Desc* d = pstONG_Description(o);
  if (!d || (key != win::VK_LEFT && key != win::VK_RIGHT && key != win::VK_UP && key != win::VK_DOWN)) return 0;
  // Left and up go back, right and down go forward, passing over panes that are not usable.
  std::int16_t next = Voisine(o, d->nSelection, key == win::VK_LEFT || key == win::VK_UP ? -1 : 1);
  if (next >= 0) vONG_DemandePage(o, next);
  // The arrow key counts as handled even when there is no other pane to go to.
  return 1;
}

bool bONG_TraiteMessage(FEN_Objet* o, win::HWND h, fen::UINT m, win::LPARAM l, win::LRESULT* out) {
  *out = 0;
  switch (m) {
    // A static control may report itself as transparent to the mouse; answering HTCLIENT makes the
    // clicks arrive here.
    case win::WM_NCHITTEST:
      *out = win::HTCLIENT;
      return true;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps;
      win::HDC dc = win::BeginPaint(h, &ps);
      nONG_DessineBord(dc, o);
      win::EndPaint(h, &ps);
      return true;
    }
    // Reported as done, because the painting fills both strip and pane area; erasing first would
    // only flicker.
    case win::WM_ERASEBKGND:
      *out = 1;
      return true;
    case win::WM_LBUTTONDOWN: {
      // Through a signed type, as coordinates can be negative.
      auto x = static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l)));
      auto y = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)));
      vONG_DemandePage(o, nONG_PageSousPoint(o, x, y));
      return true;
    }
    default:
      return false;
  }
}

std::int16_t nONG_Manip(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  ONG_Desc* d = Desc(o);
  const ONG_Page* pages = Pages(d);
  char text[96];
  switch (op->nCode) {
    case CHP_AFFECTE: {
      const char* v = pszCHP_ValeurOperation(op);
      // Panes count from 1 in the value: "3" selects index 2. A text that is no number gives 0 and
      // is refused like a pane out of range.
      int n = v ? std::atoi(v) : 0;
      // A pane that does not exist is refused; a hidden one is not chosen.
      if (n < 1 || n > d->nPages) op->wControle |= CHP_REFUSE;
      else if (Montree(o, pages[n - 1])) nONG_SelectionnePage(o, static_cast<std::int16_t>(n - 1));
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: case CHP_COMPTE: {
      // The selection is reported from 1 as well, so 0 means none.
      std::int16_t n = op->nCode == CHP_COMPTE ? d->nPages : static_cast<std::int16_t>(d->nSelection + 1);
      // Sarbo reads a number; the host and the text reads a decimal text.
      if (!host && (op->nCode == CHP_LIT || op->nCode == CHP_COMPTE)) {
        nCHP_ResultatEntier(n);
        return 3;
      }
      std::snprintf(text, sizeof text, "%d", n);
      return nCHP_ResultatOperation(op, text, host);
    }
    case CHP_LIBELLE: {
      // A negative index asks for the selected pane's caption. This index counts from 0, unlike
      // the value above, and one out of range yields an empty text.
      std::int16_t i = op->nIndice < 0 ? d->nSelection : op->nIndice;
      return nCHP_ResultatOperation(op, pages && i >= 0 && i < d->nPages ? pages[i].szLegende : "", host);
    }
    default:
      return 3;
  }
}

}  // namespace kv
