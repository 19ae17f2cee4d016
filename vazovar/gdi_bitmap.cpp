// The memory bitmaps of image controls.
#include "vazovar/gdi_bitmap.h"

#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "output/img_champ.h"
#include "vazovar/fen.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/text.h"

namespace kv {
namespace {

// Gives null for no object or one of another kind, so that only image descriptions are read as
// such; the functions below rely on this test.
CHP_DescImage* Image(FEN_Objet* o) {
  if (!o || (o->nType != O_IMAGE && o->nType != O_BOUTONIMAGE)) return nullptr;
  return pCHP_Description<CHP_DescImage>(o);
}

// The control's own window when it has one, otherwise the object's.
win::HWND Fenetre(const FEN_Objet* o) { return o->hControle ? o->hControle : o->hObjet; }

}  // namespace

// Meets three states: a context already open is returned, a kept bitmap gets a new context, and
// without a bitmap one is made and painted.
win::HDC hGDI_CreeBitmapCommun(FEN_Objet* o) {
  CHP_DescImage* b = Image(o);
  if (!b) return 0;
  if (b->hDCMemoire) return b->hDCMemoire;
  win::HWND h = Fenetre(o);
  win::HDC screen = win::GetDC(h);
  if (!screen) return 0;
  // A bitmap kept from an earlier drawing is selected again as it is.
  if (b->hBitmap) {
    win::HDC memory = win::CreateCompatibleDC(screen);
    win::ReleaseDC(h, screen);
    if (!memory) return 0;
    b->hDCMemoire = memory;
    // What was selected before is remembered, because bGDI_LibereBitmapCommun must put it back
    // before the context goes.
    b->hAncien = win::SelectObject(memory, b->hBitmap);
    return memory;
  }
  // The picture's area inside the frame; an empty one draws nothing.
  const win::RECT r = b->rcImage;
  const int width = r.right - r.left, height = r.bottom - r.top;
  win::HBITMAP bitmap = width > 0 && height > 0 ? win::CreateCompatibleBitmap(screen, width, height) : 0;
  if (bitmap) {
    // The bitmap and its area are stored before the call that paints, which receives only the
    // screen context and the object.
    b->hBitmap = bitmap;
    b->rcCommun = r;
    nIMG_DessineFondChamp(screen, o);
  }
  win::ReleaseDC(h, screen);
  // No line here sets hDCMemoire for a new bitmap: the answer is what the painting call left
  // there.
  return b->hDCMemoire;
}

win::HDC hGDI_BitmapDeHandle(win::HWND h) {
  FEN_Contexte* w = nullptr;
  return h ? hGDI_CreeBitmapCommun(pstFEN_ObjetDeHandleGlobal(h, &w)) : 0;
}

// Taking the bitmap out of the context first lets it outlive the context and be selected again by
// the next hGDI_CreeBitmapCommun. Without an open context there is nothing to do, and that counts
// as success.
std::int16_t bGDI_LibereBitmapCommun(CHP_DescImage* b) {
  if (!b || !b->hDCMemoire) return 1;
  win::SelectObject(b->hDCMemoire, b->hAncien);
  win::DeleteDC(b->hDCMemoire);
  b->hDCMemoire = 0;
  b->hAncien = 0;
  return 1;
}

std::int16_t bGDI_LibereBitmapDeHandle(win::HWND h) {
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = h ? pstFEN_ObjetDeHandleGlobal(h, &w) : nullptr;
  CHP_DescImage* b = Image(o);
  if (!b) return 0;
  bGDI_LibereBitmapCommun(b);
  win::InvalidateRect(h, nullptr, 0);
  win::UpdateWindow(h);
  return 1;
}

// Measures first, so that a faulty caption leaves the bitmap untouched, then repaints the
// background and draws over it.
std::int16_t bRUN_FixeImage(FEN_Objet* o, const char* text) {
  CHP_DescImage* b = Image(o);
  if (!b || !text) return 0;
  FEN_Contexte* w = o->pFenetre.get();
  // Forced, so a caption without named pictures gets a context too.
  const win::FARPTR own = lGDI_PrepareLibelle(o->lpLibelle, w, text, true);
  o->lpLibelle = own;
  GDI_ContexteLibelle* kept = pstGDI_ContexteLibelle(own);
  if (!kept) return 0;
  const win::RECT area = b->rcImage;
  // Work goes on in a copy, which keeps this drawing's area, colours and device context out of the
  // control's own context.
  GDI_ContexteLibelle c = *kept;
  c.lTexte = static_cast<std::int32_t>(o->stCouleurs.dwTexte);
  c.lFond = GDI_COUL_TRANSPARENT;
  // The area starts at 0, 0 because the memory bitmap holds just the picture's area.
  c.rcZone = win::RECT{0, 0, static_cast<std::int16_t>(area.right - area.left),
                       static_cast<std::int16_t>(area.bottom - area.top)};
  c.hDC = 0;
  c.nImbrication = 0;
  char copy[GDI_LIB_TAILLE_MAX + 1];
  std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
  copy[GDI_LIB_TAILLE_MAX] = 0;
  // A syntax error answers its message's answer: anything but a size (both
  // words set), nothing covered, a strip declared or an offset set.
  const std::int32_t size = nGDI_DessineLibelle(w, &c, copy, GDI_LIB_MESURE);
  // A size has its height in the high word: 64 by 13 is 13 * 65536 + 64 = 852032, while a
  // message's answer such as 1 has nothing there.
  const bool measured = size == 0 || size == -2 || size == -3 || (size > 0 && (size >> 16) != 0);
  if (measured) {
    // The measure's use given back: the context keeps its own.
    std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
    nGDI_DessineLibelle(w, &c, copy, GDI_LIB_LIBERE);
  }
  // The measure may have enlarged and moved the cache, so count, capacity and block go back
  // together, even after an error.
  kept->nCapacite = c.nCapacite;
  kept->nNombre = c.nNombre;
  kept->lpCache = c.lpCache;
  if (!measured) return 0;
  o->wFlags |= OBJ_ESCAPES;
  win::HDC dc = hGDI_CreeBitmapCommun(o);
  if (!dc) return 0;
  nIMG_DessineFondChamp(dc, o);
  // The same font as the measure, which had no device context and so used the default one.
  win::HGDIOBJ font = win::SelectObject(dc, hGDI_PoliceDefaut());
  c.hDC = dc;
  std::strncpy(copy, text, GDI_LIB_TAILLE_MAX);
  nGDI_DessineLibelle(w, &c, copy, GDI_LIB_DESSINE);
  win::SelectObject(dc, font);
  win::HWND h = Fenetre(o);
  if (h) win::InvalidateRect(h, nullptr, 0);
  return 1;
}

}  // namespace kv
