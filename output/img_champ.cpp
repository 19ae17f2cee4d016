// The pictures of the window engine's objects.
#include "output/img_champ.h"

#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_objet.h"
#include "core/fic.h"
#include "output/img_cache.h"
#include "output/img_gdi.h"
#include "vazovar/fen.h"
#include "vazovar/fen_statique.h"
#include "vazovar/gdi_bitmap.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/mapping.h"
#include "win/paint.h"
#include "win/syscolor.h"

namespace kv {
namespace {

// Connects window objects to the picture layer in four ways: changing a picture, refreshing the
// bitmap beneath it, finding a palette and saving to a file. Changing a picture calls the
// background painting before it asks for a repaint. That painting creates the memory device
// context on first use and leaves it in the object's description, where the save later finds it
// and briefly takes the bitmap out.
constexpr char ESC = 0x1B;

bool Palette(std::uint32_t p) { return p != 0 && p != IMG_HANDLE_ECHEC; }

// Folds no descriptor, no picture, no palette and the failure handle into 0, so callers can test
// the result directly.
std::uint32_t PaletteDe(const IMG_Image* d) {
  IMG_Cache* c = d ? pstIMG_Image(d) : nullptr;
  if (!c) return 0;
  std::uint32_t p = hIMG_PaletteImage(c);
  return Palette(p) ? p : 0;
}

}  // namespace

std::int16_t bIMG_ChangeImageChamp(FEN_Objet* o, const char* text, std::int16_t conteneur) {
  IMG_Image* d = pstRUN_ImageObjet(o);
  if (!d || !text) return 0;
  // Not a file: a caption drawn as the picture (the byte 4 dropped).
  if (text[0] == 4 || text[0] == ESC) return bRUN_FixeImage(o, text[0] == 4 ? text + 1 : text);
  // Read before the file changes, so that the same colour can be set again on the new picture.
  std::uint32_t transparency = d->dwTransparence;
  if (!bIMG_ChangeFichier(d, text, conteneur)) return 0;
  if (transparency != IMG_SANS_TRANSPARENCE) nIMG_FixeTransparence(d, transparency);
  win::HWND h = o->hControle ? o->hControle : o->hObjet;
  if (win::HDC dc = h ? win::GetDC(h) : 0) {
    nIMG_DessineFondChamp(dc, o);
    win::ReleaseDC(h, dc);
  }
  // Without a window there is nothing to repaint, but the picture has already changed, hence
  // success.
  if (!h) return 1;
  const FEN_Contexte* w = o->pFenetre.get();
  // The object's rectangle in the parent is invalidated too; it waits for the parent's own paint,
  // as UpdateWindow below acts on h.
  if (o->wFlags & OBJ_CADRE_PROPRE && w && w->hFenetre) {
    win::RECT r{o->nX, o->nY, static_cast<std::int16_t>(o->nX + o->nLargeur), static_cast<std::int16_t>(o->nY + o->nHauteur)};
    win::InvalidateRect(w->hFenetre, &r, 0);
  }
  win::InvalidateRect(h, nullptr, 0);
  win::UpdateWindow(h);
  return 1;
}

std::int16_t nIMG_DessineFondChamp(win::HDC dc, FEN_Objet* o) {
  // The type is tested first because the description is then read as a CHP_DescImage.
  if (!o || (o->nType != O_IMAGE && o->nType != O_BOUTONIMAGE)) return 0;
  auto* b = pCHP_Description<CHP_DescImage>(o);
  if (!b->hBitmap) return 0;
  if (!b->hDCMemoire) {
    win::HDC memory = win::CreateCompatibleDC(dc);
    if (!memory) return 0;
    b->hDCMemoire = memory;
    // The bitmap stays selected between calls; hAncien holds what it displaced, needed to take it
    // out again.
    b->hAncien = win::SelectObject(memory, b->hBitmap);
  }
  // The bitmap covers the control's part at rcCommun.
  const win::RECT at = b->rcCommun;
  int saved = win::SaveDC(b->hDCMemoire);
  // With rcCommun at (10, 4), what is drawn at (10, 4) lands on the bitmap's pixel (0, 0). The
  // save and restore around it keep the shifts of successive calls from adding up.
  win::OffsetViewportOrg(b->hDCMemoire, -at.left, -at.top);
  vCHP_DessineContenu(b->hDCMemoire, o);
  win::RestoreDC(b->hDCMemoire, saved);
  return 1;
}

std::uint32_t hIMG_PaletteFenetre(win::HWND window, const FEN_Contexte* w, win::HWND* found) {
  *found = 0;
  if (!w) return 0;
  const FEN_Objet* head = w->pTete.get();
  // The ring's head is not examined; coming back to it ends the walk.
  for (FEN_Objet* o = head ? head->pSuivant.get() : nullptr; o && o != head; o = o->pSuivant.get()) {
    if (std::uint32_t p = PaletteDe(pstRUN_ImageObjet(o))) {
      *found = o->hControle ? o->hControle : o->hObjet;
      return p;
    }
  }
  const auto* background = static_cast<const IMG_Image*>(win::PtrFromFar(w->lpImageFond, sizeof(IMG_Image)));
  if (std::uint32_t p = PaletteDe(background)) {
    *found = window;
    return p;
  }
  return 0;
}

std::int16_t bIMG_SauveImageChamp(win::HWND h, const char* file, std::int16_t test, std::int16_t keep,
                                  std::int16_t colours) {
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(h, &w);
  if (!o || (o->nType != O_IMAGE && o->nType != O_BOUTONIMAGE)) return 0;
  auto* b = pCHP_Description<CHP_DescImage>(o);
  // What code drew stays: its memory bitmap is saved as it is.
  if (b->hBitmap) {
    // GetDIBits requires a bitmap that is not selected in a device context, so it is taken out for
    // the save and selected again afterwards.
    win::HGDIOBJ drawing = b->hDCMemoire ? win::SelectObject(b->hDCMemoire, b->hAncien) : 0;
    std::int16_t ok = bIMG_SauveBitmap(h, b->hBitmap, file, test, keep == -1 ? 0 : keep,
                                       static_cast<std::uint16_t>(colours), FIC_AUCUN);
    if (drawing) win::SelectObject(b->hDCMemoire, drawing);
    return ok;
  }
  win::HDC screen = win::GetDC(h);
  if (!screen) return 0;
  // The object's own memory bitmap, or one made for this save.
  win::HBITMAP bitmap = b->hBitmap;
  bool own = !bitmap;
  // Made from the screen's context: a new memory context holds a monochrome bitmap, and a bitmap
  // compatible with it would be monochrome too.
  if (own) bitmap = win::CreateCompatibleBitmap(screen, o->nLargeur, o->nHauteur);
  win::HDC memory = bitmap ? win::CreateCompatibleDC(screen) : 0;
  std::int16_t ok = 0;
  if (memory) {
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    vCHP_DessineContenu(memory, o);
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
    ok = bIMG_SauveBitmap(h, bitmap, file, test, keep == -1 ? 0 : keep, static_cast<std::uint16_t>(colours),
                          FIC_AUCUN);
  }
  if (own && bitmap) win::DeleteObject(bitmap);
  win::ReleaseDC(h, screen);
  return ok;
}

}  // namespace kv
