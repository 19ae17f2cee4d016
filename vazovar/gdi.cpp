// The drawing-object cache: sorted caches of pens, brushes and fonts, the
// interned font descriptions, colour records, the default font, the null
// brush and the text measures on the screen.
#include "vazovar/gdi.h"

#include <algorithm>
#include <cstring>

#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/img_cache.h"
#include "vazovar/fen_boucle.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

// The message shown when an object of a cache cannot be deleted; the release then goes on with the
// next row.
constexpr std::uint16_t MSG_OBJET_GDI = 1739;
// Rows added at each growth, both for the object caches and for the interned descriptions: an
// eleventh pen takes the pen cache from 10 to 20 rows.
constexpr std::uint16_t CROISSANCE = 10;

// A cache: rows {description, handle} sorted by their description bytes.
struct GDI_Cache {
  // Rows in use, at the front of the block and in byte order; at most nCapacite.
  std::uint16_t nNombre;
  std::uint16_t nCapacite;
  // Fixed by bGDI_InitCaches and kept when the cache is emptied. A row takes two bytes more, for
  // the handle: 12 bytes for a 10-byte LOGPEN.
  std::uint16_t nTaille;       // description bytes
  // The cache owns this block; it stays 0 until the first object is recorded.
  win::FARPTR lpLignes;
};
// Interned font descriptions: rows {use count, description}.
struct GDI_Partages {
  // Counts the allocated rows, free ones included, unlike the nNombre of GDI_Cache: it is also the
  // size of the block.
  std::uint16_t nNombre;
  win::FARPTR lpLignes;
};
#pragma pack(push, 1)
// Packed, so a row is 2 + 98 = 100 bytes and ten more rows cost 1000.
struct LignePolice {
  // 0 marks a free row, which the next new description may take over.
  std::uint16_t nUtilisations;
  GDI_Police stPolice;
};
#pragma pack(pop)

struct GdiGlobals {
  GDI_Cache stCrayons;     // 10-byte LOGPEN
  GDI_Cache stBrosses;     // 8-byte LOGBRUSH
  GDI_Cache stPolices;     // 50-byte LOGFONT
  GDI_Partages stPartages; // 98-byte GDI_Police
  // Made outside stPolices, so it is deleted on its own and vGDI_RecreePolices does not test it.
  win::HFONT hDefaut;      // the default interface font
  // A stock object of the system: bGDI_SupprimeObjet compares against it and leaves it alone.
  win::HBRUSH hNulle;      // the shared null brush
};
win::PerClient<GdiGlobals> g(KvSegment());

// The built-in default descriptions: the new look and older systems.
const GDI_Police kPoliceNouvelle{-11, 0, 400, "MS Sans Serif", 0, 0, 0, 0, 0, 0, 0, 34};
// Differs from the description above in its weight only, 700 instead of 400.
const GDI_Police kPoliceAncienne{-11, 0, 700, "MS Sans Serif", 0, 0, 0, 0, 0, 0, 0, 34};

// The size given with the pointer covers the whole capacity, not just the rows in use. Callers
// test for null, the state before a first row exists.
std::uint8_t* Lignes(const GDI_Cache& c) {
  return static_cast<std::uint8_t*>(win::PtrFromFar(c.lpLignes, c.nCapacite * (c.nTaille + 2u)));
}

// The object of a description, made on first request; 0 when it cannot be.
win::HGDIOBJ Objet(GDI_Cache& c, const void* desc, win::HGDIOBJ (*make)(const void*)) {
  // A row is the description followed by the two bytes of the handle.
  std::size_t row = c.nTaille + 2u;
  std::uint8_t* rows = Lignes(c);
  std::uint16_t lo = 0, hi = c.nNombre;
  // Binary search on the half-open range lo to hi. With 3 rows it looks at row 1 first, then at 0
  // or 2. On a miss lo is the place where the new row keeps the order.
  while (rows && lo < hi) {
    std::uint16_t mid = static_cast<std::uint16_t>((lo + hi) / 2);
    // The order is that of raw bytes, not of numeric values, and every byte counts: descriptions
    // must be filled completely, or equal ones would get two objects.
    int cmp = std::memcmp(rows + mid * row, desc, c.nTaille);
    if (cmp == 0) {
      win::HGDIOBJ h;
      std::memcpy(&h, rows + mid * row + c.nTaille, 2);
      return h;
    }
    if (cmp < 0) lo = static_cast<std::uint16_t>(mid + 1);
    else hi = mid;
  }
  // Made before the cache is touched, so a refused object leaves the rows as they were.
  win::HGDIOBJ h = make(desc);
  if (!h) return 0;
  if (c.nNombre >= c.nCapacite) {
    // Counted in 32 bits because the allocator takes 16: the first pen asks for (0 + 10) * 12 =
    // 120 bytes, the eleventh for 240.
    std::uint32_t bytes = (c.nCapacite + CROISSANCE) * row;
    void* grown = rows ? pMEM_RealloueSansErreur(rows, static_cast<std::uint16_t>(bytes))
                       : pMEM_AlloueSansErreur(static_cast<std::uint16_t>(bytes));
    if (!grown || bytes > MEM_TAILLE_MAX) {
      // Without a row to hold the handle nobody would delete the object later, so it goes now and
      // the caller gets 0.
      win::DeleteObject(h);
      return 0;
    }
    // Growing may move the block. The pointer and the capacity are both stored before Lignes is
    // called again, since it reads both.
    c.lpLignes = win::FarFromPtr(grown);
    c.nCapacite = static_cast<std::uint16_t>(c.nCapacite + CROISSANCE);
    rows = Lignes(c);
  }
  // Opens the gap at lo. The ranges overlap, hence memmove: with 3 rows and lo = 1, rows 1 and 2
  // move to 2 and 3.
  std::memmove(rows + (lo + 1) * row, rows + lo * row, (c.nNombre - lo) * row);
  std::memcpy(rows + lo * row, desc, c.nTaille);
  std::memcpy(rows + lo * row + c.nTaille, &h, 2);
  ++c.nNombre;
  return h;
}

// Deletes the objects row by row, then the block. The description size survives, so the emptied
// cache could be filled again. An empty cache passes through without effect.
void LibereCache(GDI_Cache& c) {
  std::uint8_t* rows = Lignes(c);
  for (std::uint16_t i = 0; rows && i < c.nNombre; ++i) {
    win::HGDIOBJ h;
    std::memcpy(&h, rows + i * (c.nTaille + 2u) + c.nTaille, 2);
    if (!win::DeleteObject(h)) nMSG_Erreur(MSG_OBJET_GDI, {h});
  }
  if (rows) bMEM_Libere(rows);
  c.lpLignes = 0;
  c.nNombre = c.nCapacite = 0;
}

LignePolice* Partages() {
  const GDI_Partages& p = g->stPartages;
  return static_cast<LignePolice*>(win::PtrFromFar(p.lpLignes, p.nNombre * sizeof(LignePolice)));
}

// The description as interned: the face name's tail zero-filled.
GDI_Police Normale(const GDI_Police& d) {
  // Works on a copy; the caller's description keeps its own bytes.
  GDI_Police n = d;
  // Stops one short of the 81 bytes, so the last byte is zeroed even for a name without a
  // terminator.
  std::size_t len = strnlen(n.szNom, sizeof n.szNom - 1);
  // Bytes left behind the terminator would make equal names differ in the memcmp of
  // pstGDI_PartagePolice. For "Helv" the 77 bytes from offset 4 are cleared.
  std::memset(n.szNom + len, 0, sizeof n.szNom - len);
  return n;
}

// A measure on the screen in a font.
template <class F>
auto Ecran(const GDI_Police* font, F f) {
  win::HDC dc = win::GetDC(0);
  // A null description measures in the system font, as hGDI_Police answers for it.
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Police(font));
  auto r = f(dc);
  // The font belongs to the cache and outlives this context, so the former one is selected back
  // before the context is released.
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  return r;
}

}  // namespace

// Must run before any other function here: Objet needs the description sizes set below. It
// overwrites the globals without freeing, so earlier caches must have been released first. Answers
// FALSE when the default font cannot be made.
std::int16_t bGDI_InitCaches() {
  GdiGlobals& c = *g;
  c = {};
  c.stCrayons.nTaille = sizeof(win::LOGPEN);
  c.stBrosses.nTaille = sizeof(win::LOGBRUSH);
  c.stPolices.nTaille = sizeof(win::LOGFONT);
  c.hNulle = static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
  win::LOGFONT lf{};
  vGDI_DecritPolice(&lf, pstGDI_PoliceDefaut());
  c.hDefaut = win::CreateFontIndirect(&lf);
  return c.hDefaut != 0;
}

// Everything handed out from the caches ends here. No device context may still hold one of these
// objects, because GDI does not delete a selected object properly.
void vGDI_LibereCaches() {
  GdiGlobals& c = *g;
  LibereCache(c.stCrayons);
  LibereCache(c.stBrosses);
  LibereCache(c.stPolices);
  // The table goes as a whole whatever the use counts say, so the pointers given by
  // pstGDI_PartagePolice end with it.
  if (LignePolice* rows = Partages()) bMEM_Libere(rows);
  c.stPartages = {};
  if (c.hDefaut) win::DeleteObject(c.hDefaut);
  c.hDefaut = 0;
}

// Translates the runtime's description into the LOGFONT that is also the key of the font cache.
// All of the output is cleared first, so equal descriptions give equal bytes.
void vGDI_DecritPolice(win::LOGFONT* out, const GDI_Police* d) {
  *out = {};
  if (!d) d = pstGDI_PoliceDefaut();
  out->lfHeight = d->nHauteur;
  out->lfWidth = d->nLargeur;
  out->lfEscapement = d->nEchappement;
  out->lfOrientation = d->nOrientation;
  out->lfWeight = d->nGraisse;
  // Each style bit becomes a flag of 0 or 1: wStyle 5 gives italic and strike-out. GDI_AJUSTEE has
  // no counterpart and is dropped.
  out->lfItalic = (d->wStyle & GDI_ITALIQUE) ? 1 : 0;
  out->lfUnderline = (d->wStyle & GDI_SOULIGNE) ? 1 : 0;
  out->lfStrikeOut = (d->wStyle & GDI_BARRE) ? 1 : 0;
  out->lfCharSet = d->cJeu;
  out->lfOutPrecision = d->cPrecisionSortie;
  out->lfClipPrecision = d->cPrecisionClip;
  out->lfQuality = d->cQualite;
  out->lfPitchAndFamily = d->cFamille;
  // lfFaceName is shorter than szNom, so a long name is cut to fit; the terminator is left by the
  // clearing above.
  std::size_t n = strnlen(d->szNom, sizeof out->lfFaceName - 1);
  std::memcpy(out->lfFaceName, d->szNom, n);
}

// The answer belongs to the cache or to the system, so callers must not delete it. Null means the
// system font here, whereas vGDI_DecritPolice takes null as the default description.
win::HFONT hGDI_Police(const GDI_Police* d) {
  if (!d) return static_cast<win::HFONT>(win::GetStockObject(win::SYSTEM_FONT));
  win::LOGFONT lf;
  // The LOGFONT is the key, so two descriptions that differ only by GDI_AJUSTEE share one font.
  vGDI_DecritPolice(&lf, d);
  return static_cast<win::HFONT>(Objet(g->stPolices, &lf, [](const void* p) -> win::HGDIOBJ {
    return win::CreateFontIndirect(static_cast<const win::LOGFONT*>(p));
  }));
}

win::HFONT hGDI_PoliceDefaut() { return g->hDefaut; }

// Tests each cached font by selecting it into a screen context and replaces only the handles, so
// the rows keep their order. A handle fetched before may differ from what the cache gives
// afterwards.
void vGDI_RecreePolices(win::HWND window) {
  GDI_Cache& c = g->stPolices;
  std::uint8_t* rows = Lignes(c);
  win::HDC dc = win::GetDC(0);
  for (std::uint16_t i = 0; rows && dc && i < c.nNombre; ++i) {
    std::uint8_t* row = rows + i * (c.nTaille + 2u);
    win::HGDIOBJ h;
    std::memcpy(&h, row + c.nTaille, 2);
    // SelectObject answers 0 for a handle that is no longer valid. A font that still works is
    // taken out again at once and kept.
    if (win::HGDIOBJ old = win::SelectObject(dc, h)) {
      win::SelectObject(dc, old);
      continue;
    }
    win::LOGFONT lf;
    std::memcpy(&lf, row, sizeof lf);
    h = win::CreateFontIndirect(&lf);
    std::memcpy(row + c.nTaille, &h, 2);
  }
  if (dc) win::ReleaseDC(0, dc);
  // Marks the window and its children for erasing and painting; the painting itself comes with
  // their next paint messages. A null window skips this.
  if (window) win::RedrawWindow(window, nullptr, 0, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN);
}

// Points to a constant, so the result may be kept and is not released.
const GDI_Police* pstGDI_PoliceDefaut() { return bFEN_Version4() ? &kPoliceNouvelle : &kPoliceAncienne; }

// Searches linearly, since the rows are in no order. A match gains a use; otherwise the first free
// row is taken, and the table grows only when there is none. Each answer needs one
// vGDI_LiberePolice.
const GDI_Police* pstGDI_PartagePolice(const GDI_Police* d) {
  GDI_Police n = Normale(d ? *d : *pstGDI_PoliceDefaut());
  GDI_Partages& p = g->stPartages;
  LignePolice* rows = Partages();
  LignePolice* free = nullptr;
  for (std::uint16_t i = 0; rows && i < p.nNombre; ++i) {
    // The whole description is compared, GDI_AJUSTEE included. A row without uses does not match
    // even if its old bytes are equal.
    if (rows[i].nUtilisations && !std::memcmp(&rows[i].stPolice, &n, sizeof n)) {
      ++rows[i].nUtilisations;
      return &rows[i].stPolice;
    }
    // Only the first free row is noted and the search goes on, since an equal description may
    // stand further down.
    if (!rows[i].nUtilisations && !free) free = &rows[i];
  }
  if (!free) {
    std::uint32_t bytes = (p.nNombre + CROISSANCE) * sizeof(LignePolice);
    // Tested before the size is narrowed to the 16 bits of the allocator; on this failure and the
    // next the old table stands unchanged.
    if (bytes > MEM_TAILLE_MAX) return nullptr;
    void* grown = rows ? pMEM_RealloueSansErreur(rows, static_cast<std::uint16_t>(bytes))
                       : pMEM_AlloueSansErreur(static_cast<std::uint16_t>(bytes));
    if (!grown) return nullptr;
    rows = static_cast<LignePolice*>(grown);
    // Zeroed rows have a use count of 0 and so read as free; the old nNombre is still needed here
    // and on the next line.
    std::memset(rows + p.nNombre, 0, CROISSANCE * sizeof(LignePolice));
    free = rows + p.nNombre;
    p.nNombre = static_cast<std::uint16_t>(p.nNombre + CROISSANCE);
    p.lpLignes = win::FarFromPtr(rows);
  }
  free->nUtilisations = 1;
  free->stPolice = n;
  return &free->stPolice;
}

// Finds the row by address, not by content, so only a pointer given by pstGDI_PartagePolice has an
// effect. A count already at 0 stays there instead of wrapping to 65535, and null is ignored.
void vGDI_LiberePolice(const GDI_Police* shared) {
  LignePolice* rows = Partages();
  for (std::uint16_t i = 0; shared && rows && i < g->stPartages.nNombre; ++i)
    if (&rows[i].stPolice == shared && rows[i].nUtilisations) --rows[i].nUtilisations;
}

win::HPEN hGDI_Crayon(std::int16_t style, std::int16_t width, std::uint32_t colour) {
  // Only x of the width point carries the width; y is always 0, so equal pens have equal keys.
  win::LOGPEN lp{static_cast<win::UINT>(style), {width, 0}, colour};
  return static_cast<win::HPEN>(Objet(g->stCrayons, &lp, [](const void* p) -> win::HGDIOBJ {
    return win::CreatePenIndirect(static_cast<const win::LOGPEN*>(p));
  }));
}

// The hatch is part of the key even for styles that do not use it, so callers should pass the same
// value for the same brush.
win::HBRUSH hGDI_Brosse(std::int16_t style, std::uint32_t colour, std::int16_t hatch) {
  win::LOGBRUSH lb{static_cast<win::UINT>(style), colour, hatch};
  return static_cast<win::HBRUSH>(Objet(g->stBrosses, &lb, [](const void* p) -> win::HGDIOBJ {
    return win::CreateBrushIndirect(static_cast<const win::LOGBRUSH*>(p));
  }));
}

// The hatch fixed at 0 gives one cached brush per colour.
win::HBRUSH hGDI_BrosseUnie(std::uint32_t colour) { return hGDI_Brosse(win::BS_SOLID, colour, 0); }

win::HBRUSH hGDI_BrosseNulle() { return g->hNulle; }

// Does not use hGDI_BrosseUnie: the holder of a colour record deletes its brush, which would leave
// a dead handle in the cache.
win::HBRUSH hGDI_BrosseCouleur(const GDI_Fond* cell) {
  if (!cell || !cell->cPresent) return g->hNulle;
  return win::CreateSolidBrush(lDES_CouleurSys2(cell));
}

// 0 and the null brush count as done. An object from one of the caches must not come here, as its
// row would keep the deleted handle.
std::int16_t bGDI_SupprimeObjet(win::HGDIOBJ object) {
  if (!object || object == g->hNulle) return 1;
  return win::DeleteObject(object);
}

// The code is the system index plus one, so index 0 can be told from a stored RGB value: code 1
// asks for system colour 0.
std::uint32_t lDES_CouleurSys(const GDI_Couleur* cell) {
  return cell->cCode ? win::GetSysColor(cell->cCode - 1) : cell->dwRgb;
}

// Reads the colour whatever cPresent says; transparency is decided by hGDI_BrosseCouleur.
std::uint32_t lDES_CouleurSys2(const GDI_Fond* cell) {
  return cell->cCode ? win::GetSysColor(cell->cCode - 1) : cell->dwRgb;
}

// The record must have been zeroed or filled before, since its flags decide whether an old brush
// is deleted. System colours are resolved now, so a later change shows only when the cells are set
// again.
std::uint32_t nGDI_FixeCouleurs(GDI_Couleurs* r, const GDI_Fond* fond, const GDI_Couleur* texte) {
  if (fond) {
    // Deletes the former brush while its handle is still known, before hFond is overwritten.
    vGDI_LibereCouleurs(r, 1);
    r->stFond = *fond;
    r->dwFond = lDES_CouleurSys2(fond);
    r->hFond = hGDI_BrosseCouleur(fond);
    r->cFlags |= GDI_COULEURS_FOND;
  }
  if (texte) {
    r->stTexte = *texte;
    r->dwTexte = lDES_CouleurSys(texte);
    r->cFlags |= GDI_COULEURS_TEXTE;
  }
  // With a null text cell this is the colour of an earlier call.
  return r->dwTexte;
}

// Clears flags and brush but leaves the cells and RGB values. A second call does nothing more,
// since the flag is already down.
void vGDI_LibereCouleurs(GDI_Couleurs* r, std::int16_t which) {
  if ((which & 1) && (r->cFlags & GDI_COULEURS_FOND)) {
    bGDI_SupprimeObjet(r->hFond);
    r->hFond = 0;
    r->cFlags &= static_cast<std::uint8_t>(~GDI_COULEURS_FOND);
  }
  if (which & 2) r->cFlags &= static_cast<std::uint8_t>(~GDI_COULEURS_TEXTE);
}

void vGDI_FondGris(GDI_Couleurs* r) {
  // Code 0 selects the stored RGB value, and present 1 asks for a real brush.
  GDI_Fond grey{win::RGB(192, 192, 192), 0, 1};
  nGDI_FixeCouleurs(r, &grey, nullptr);
}

std::int16_t nGDI_HauteurLigne(const GDI_Police* font) {
  return Ecran(font, [](win::HDC dc) {
    win::TEXTMETRIC tm{};
    if (!dc || !win::GetTextMetrics(dc, &tm)) return std::int16_t{0};
    // Two pixels are added to the font's own line spacing: height 13 with no external leading
    // gives 15.
    return static_cast<std::int16_t>(tm.tmHeight + tm.tmExternalLeading + 2);
  });
}

// The width is the low word of the extent; the text must not be null.
std::int16_t nGDI_LargeurTexte(const GDI_Police* font, const char* text) {
  return Ecran(font, [&](win::HDC dc) {
    return static_cast<std::int16_t>(win::LOWORD(win::GetTextExtent(dc, text, static_cast<int>(std::strlen(text)))));
  });
}

void vGDI_TailleTexte(win::HDC dc, const char* text, std::int16_t length, std::int16_t* width, std::int16_t* height) {
  // A negative length means up to the terminator; 0 measures no character.
  int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
  win::DWORD e = win::GetTextExtent(dc, text, n);
  *width = static_cast<std::int16_t>(win::LOWORD(e));
  *height = static_cast<std::int16_t>(win::HIWORD(e));
}

// Answers the total for the eight letters, not divided by eight. The font is made and deleted
// here, outside the cache.
std::int16_t nGDI_LargeurMoyenne(const win::LOGFONT* font) {
  const win::HFONT f = win::CreateFontIndirect(font);
  if (!f) return 0;
  win::HDC dc = win::GetDC(0);
  win::HGDIOBJ old = win::SelectObject(dc, f);
  const auto width = static_cast<std::int16_t>(win::LOWORD(win::GetTextExtent(dc, "EEEEWIwi", 8)));
  // The font must leave the context before it can be deleted.
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  win::DeleteObject(f);
  return width;
}

std::int16_t bGDI_TailleCellule(const IMG_Image* d, std::int16_t* width, std::int16_t* height) {
  if (!d) return 0;
  // Counting 0 as 1 also avoids a division by zero.
  const std::int32_t rows = d->nLignes ? d->nLignes : 1, cols = d->nColonnes ? d->nColonnes : 1;
  // A framed strip of 64 by 16 with 4 columns and 1 row gives cells of 64 / 4 - 2 = 14 by 16 - 2 =
  // 14.
  const std::int32_t frame = d->bCadre & 1 ? 2 : 0;
  *width = static_cast<std::int16_t>(d->lLargeur / cols - frame);
  *height = static_cast<std::int16_t>(d->lHauteur / rows - frame);
  return 1;
}

std::int16_t bGDI_PolicesBarre(GDI_Police* large, GDI_Police* small) {
  *large = GDI_Police{};
  // A positive height is that of the character cell; the negative one of the built-in descriptions
  // above is that of the characters.
  large->nHauteur = 18;
  large->nLargeur = 7;
  large->nGraisse = 700;
  std::strcpy(large->szNom, "MS Sans Serif");
  large->cPrecisionSortie = 1;
  large->cPrecisionClip = 2;
  large->cQualite = 1;
  large->cFamille = 34;
  *small = *large;
  small->nHauteur = 14;
  small->nLargeur = 6;
  // Copying "Helv" over "MS Sans Serif" alone would leave "ns Serif" behind the terminator.
  std::memset(small->szNom, 0, sizeof small->szNom);
  std::strcpy(small->szNom, "Helv");
  return 1;
}

// A hidden or missing window is left alone and answers 0; a null rectangle stands for the whole
// client area.
std::int16_t bGDI_Invalide(win::HWND hwnd, const win::RECT* rect, std::int16_t erase) {
  if (!hwnd || !win::IsWindowVisible(hwnd)) return 0;
  win::InvalidateRect(hwnd, rect, erase);
  return 1;
}

// UpdateWindow paints at once instead of waiting for the paint message, and is called only when
// something was invalidated.
void vGDI_Redessine(win::HWND hwnd, const win::RECT* rect, std::int16_t erase) {
  if (bGDI_Invalide(hwnd, rect, erase)) win::UpdateWindow(hwnd);
}

}  // namespace kv
