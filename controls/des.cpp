// Owner drawing: the frame record of a control, frames and reliefs, text in
// a rectangle, and push buttons for WM_DRAWITEM in the Windows 3.1 look.
#include "controls/des.h"

#include <algorithm>
#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_image.h"
#include "controls/chp_liste.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "controls/chp_selecteur.h"
#include "vazovar/eve_liaisons.h"
#include "vazovar/fen.h"
#include "vazovar/gdi_libelle.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

win::RECT Inset(win::RECT r, int d) {
  return {static_cast<std::int16_t>(r.left + d), static_cast<std::int16_t>(r.top + d),
          static_cast<std::int16_t>(r.right - d), static_cast<std::int16_t>(r.bottom - d)};
}

bool Plein(const win::RECT& r) { return r.left < r.right && r.top < r.bottom; }

// A raised (or sunken) relief of `width` pixels inside the rectangle: the
// light sides of every ring with one pen, then the dark ones with another
// (the rings' lines share no pixel, so the order does not show).
void Relief(win::HDC dc, win::RECT* r, int width, std::uint32_t light, std::uint32_t dark) {
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, light));
  for (int i = 0; i < width; ++i) {
    const win::POINT side[3] = {{static_cast<std::int16_t>(r->left + i), static_cast<std::int16_t>(r->bottom - 1 - i)},
                                {static_cast<std::int16_t>(r->left + i), static_cast<std::int16_t>(r->top + i)},
                                {static_cast<std::int16_t>(r->right - 1 - i), static_cast<std::int16_t>(r->top + i)}};
    win::Polyline(dc, side, 3);
  }
  win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, dark));
  for (int i = 0; i < width; ++i) {
    const win::POINT side[3] = {{static_cast<std::int16_t>(r->right - 1 - i), static_cast<std::int16_t>(r->top + i)},
                                {static_cast<std::int16_t>(r->right - 1 - i), static_cast<std::int16_t>(r->bottom - 1 - i)},
                                {static_cast<std::int16_t>(r->left + i), static_cast<std::int16_t>(r->bottom - 1 - i)}};
    win::Polyline(dc, side, 3);
  }
  win::SelectObject(dc, old);
  *r = Inset(*r, width);
}

// The push button's relief, two pixels wide inside `r` (at least six
// pixels each way): the same pixels as Relief's, in one line a colour. The
// light line runs on over three dark pixels, which the dark line, drawn
// after, covers; the dark line holds to its own pixels.
void ReliefBouton(win::HDC dc, const win::RECT& r, std::uint32_t light, std::uint32_t dark) {
  const auto p = [](int x, int y) { return win::POINT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; };
  const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
  const win::POINT lit[7] = {p(l, b - 1),      p(l, t),          p(rr - 1, t),    p(rr - 1, t + 1),
                             p(rr - 2, t + 1), p(l + 1, t + 1), p(l + 1, b - 1)};
  const win::POINT shade[7] = {p(l + 2, b - 2), p(rr - 2, b - 2), p(rr - 2, t + 1), p(rr - 1, t + 1),
                               p(rr - 1, t),    p(rr - 1, b - 1), p(l, b - 1)};
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, light));
  win::Polyline(dc, lit, 7);
  win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, dark));
  win::Polyline(dc, shade, 7);
  win::SelectObject(dc, old);
}

void Cote(win::HDC dc, const DES_Cote& s, win::RECT* r) {
  if (s.cStyle & DES_LIGNE) {
    win::FrameRect(dc, r, hGDI_BrosseUnie(lDES_CouleurSys(&s.stSombre)));
    *r = Inset(*r, 1);
  }
  std::uint32_t light = lDES_CouleurSys(&s.stClair), dark = lDES_CouleurSys(&s.stSombre);
  if (s.cStyle & DES_CREUX) std::swap(light, dark);
  if (s.cLargeur > 0) {
    Relief(dc, r, s.cLargeur, light, dark);
  } else if (s.cLargeur < 0) {
    Relief(dc, r, 1, dark, light);
    Relief(dc, r, 1, light, dark);
  }
}

// Whether a plain caption's focus frame stays inside the face, the caption
// at rest or pushed two pixels right and down: the frame around the face is
// then never inverted under it.
bool DansLaFace(win::HDC dc, const char* text, std::int16_t n, const win::RECT& face) {
  const win::DWORD size = win::GetTextExtent(dc, text, n);
  return win::LOWORD(size) + 4 <= face.right - face.left && win::HIWORD(size) + 2 <= face.bottom - face.top;
}

// The push button of Windows 3.1: a black frame with rounded corners (two
// pixels for the default button), a face raised two pixels, pushed flat.
// Without `frame`, the frame already on the screen stays where nothing
// drawn on the face reaches it.
void Bouton(win::HDC dc, win::RECT r, bool frame, bool pushed, bool isDefault, bool focus, bool disabled,
            const char* text, win::HFONT font, std::uint32_t face, std::uint32_t ink, FEN_Contexte* owner,
            GDI_ContexteLibelle* own) {
  win::HGDIOBJ old = font ? win::SelectObject(dc, font) : 0;
  const std::int16_t n = static_cast<std::int16_t>(std::strlen(text));
  const bool rich = bGDI_LibelleRiche(text, 0);
  win::RECT in = Inset(r, isDefault ? 2 : 1);
  if (frame || rich || !DansLaFace(dc, text, n, in)) {
    win::FillRect(dc, &r, hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOWFRAME)));
    std::uint32_t behind = win::GetSysColor(win::COLOR_WINDOW);
    for (auto [x, y] :
         {std::pair{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}})
      win::SetPixel(dc, x, y, behind);
  }
  win::FillRect(dc, &in, hGDI_BrosseUnie(face));
  win::RECT t = in;
  if (pushed) {
    // The shadow along the top and down the left side: one line from the
    // bottom left, or (a face of no pixels) the two lines from the corner.
    win::HGDIOBJ pen = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNSHADOW)));
    const std::int16_t below = static_cast<std::int16_t>(in.bottom - 1);
    const win::POINT shadow[3] = {{in.left, below}, {in.left, in.top}, {in.right, in.top}};
    if (Plein(in)) {
      win::Polyline(dc, shadow, 3);
    } else {
      const win::POINT top[2] = {{in.left, in.top}, {in.right, in.top}}, left[2] = {{in.left, in.top}, {in.left, in.bottom}};
      win::Polyline(dc, top, 2);
      win::Polyline(dc, left, 2);
    }
    win::SelectObject(dc, pen);
    t.left = static_cast<std::int16_t>(t.left + 2);
    t.top = static_cast<std::int16_t>(t.top + 2);
  } else {
    const std::uint32_t light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT), dark = win::GetSysColor(win::COLOR_BTNSHADOW);
    if (in.right - in.left >= 6 && in.bottom - in.top >= 6) {
      ReliefBouton(dc, in, light, dark);
    } else {
      win::RECT e = in;
      Relief(dc, &e, 2, light, dark);
    }
  }
  win::SetBkMode(dc, win::TRANSPARENT);
  const std::uint32_t colour = disabled ? win::GetSysColor(win::COLOR_GRAYTEXT) : ink;
  win::SetTextColor(dc, colour);
  // Where the text went, for the focus frame around it.
  win::RECT s{};
  if (rich) {
    // A caption with codes: drawn by the caption renderer, centred on the
    // face (DrawText underlines a mnemonic alone as the renderer does).
    std::int32_t size = nGDI_DessineLibelleAligne(owner, dc, text, t, static_cast<std::int32_t>(colour),
                                                  GDI_COUL_TRANSPARENT, GDI_ALIGNE_CENTRE, GDI_LIB_DESSINE, own);
    int w = 0, h = 0;
    if (size > 0) w = static_cast<std::uint16_t>(size), h = static_cast<std::uint16_t>(size >> 16);
    int x = t.left + (t.right - t.left - w) / 2, y = t.top + (t.bottom - t.top - h) / 2;
    s = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x + w),
         static_cast<std::int16_t>(y + h)};
  } else {
    win::DrawTextPlaced(dc, text, n, &t, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP, &s);
  }
  if (focus && n) {
    win::RECT f{static_cast<std::int16_t>(s.left - 1), s.top, static_cast<std::int16_t>(s.right + 1), s.bottom};
    win::DrawFocusRect(dc, &f);
  }
  if (old) win::SelectObject(dc, old);
}

}  // namespace

// The pixels a side's style bits take besides its relief width: the line
// (bit 1) and the first relief bit (2) one each.
std::uint16_t lDES_EpaisseurRelief(std::uint8_t flags) {
  std::uint16_t t = static_cast<std::uint16_t>((flags & 1) + ((flags >> 1) & 1));
  return static_cast<std::uint16_t>(t | (t << 8));
}

std::int16_t bCHP_CadreSysteme(const DES_DescCadre* f) {
  if (!f || f->cGenre == DES_CADRE_SYSTEME) return 1;
  return !f->stExterieur.cStyle && !f->stExterieur.cLargeur && !f->stInterieur.cStyle && !f->stInterieur.cLargeur;
}

std::int16_t bDES_PrepareCadre(DES_Cadre* out, const DES_DescCadre* f, std::int16_t width, std::int16_t height) {
  *out = {};
  out->nLargeur = width;
  out->nHauteur = height;
  out->rcControle = win::RECT{0, 0, width, height};
  if (!f) return 1;
  if (f->cGenre > DES_CADRE_MAX && f->cGenre != DES_CADRE_ONGLET) return 0;
  out->cGenre = f->cGenre;
  std::memcpy(out->nMarges, f->nMarges, sizeof out->nMarges);
  auto side = [](const DES_Cote& s) {
    return (s.cStyle & DES_LIGNE ? 1 : 0) + (s.cLargeur < 0 ? 2 : s.cLargeur);
  };
  out->cEpaisseur = static_cast<std::uint8_t>(side(f->stExterieur) + side(f->stInterieur));
  out->rcControle = Inset(out->rcControle, out->cEpaisseur);
  return 1;
}

namespace {

// A push button's caption. While the window keeps the runtime's button
// procedure and no code is bound to WM_GETTEXT, the message would end in
// the platform's button, which answers it with the window's own text: that
// text is read at once.
void Libelle(win::HWND h, const FEN_Objet* o, char* out, int size) {
  const bool plain = fen::Procedure(h) == LRUN_TRAITEBOUTON && !bEVE_ExisteEvenement(o, 0, win::WM_GETTEXT, 0) &&
                     !bEVE_ExisteEvenement(o, 0, win::WM_GETTEXT, 1);
  if (plain) win::InternalGetWindowText(h, out, size);
  else win::GetWindowText(h, out, size);
}

}  // namespace

void vDES_DessineCadre(win::HDC dc, const DES_DescCadre* f, win::RECT* rect) {
  if (!f || !f->cGenre) return;
  Cote(dc, f->stExterieur, rect);
  Cote(dc, f->stInterieur, rect);
}

std::int16_t nDES_TexteRect(win::HDC dc, const char* text, std::uint32_t colour, const win::RECT* rect,
                            std::uint16_t flags) {
  win::RECT r = *rect;
  win::UINT format = win::DT_NOPREFIX;
  if (flags & DES_CENTRE) format |= win::DT_CENTER;
  else if (flags & DES_DROITE) format |= win::DT_RIGHT;
  if (flags & DES_LIGNES) format |= win::DT_WORDBREAK;
  else format |= win::DT_SINGLELINE | (flags & DES_HAUT ? 0 : flags & DES_BAS ? win::DT_BOTTOM : win::DT_VCENTER);
  win::SetBkMode(dc, win::TRANSPARENT);
  int n = static_cast<int>(std::strlen(text));
  if (flags & DES_GRISE) {
    win::RECT shifted = Inset(r, 0);
    shifted.left = static_cast<std::int16_t>(shifted.left + 1);
    shifted.top = static_cast<std::int16_t>(shifted.top + 1);
    shifted.right = static_cast<std::int16_t>(shifted.right + 1);
    shifted.bottom = static_cast<std::int16_t>(shifted.bottom + 1);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    win::DrawText(dc, text, n, &shifted, format);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNSHADOW));
  } else {
    win::SetTextColor(dc, colour);
  }
  win::DrawText(dc, text, n, &r, format);
  return 1;
}

std::int16_t nDES_TraiteDrawItem(const void* item) {
  const auto* d = static_cast<const win::DRAWITEMSTRUCT*>(item);
  if (d && d->CtlType == win::ODT_LISTBOX) return nCHP_DessineListe(d);
  if (!d || d->CtlType != win::ODT_BUTTON) return 0;
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(d->hwndItem, &w);
  if (o && o->nType == O_MULTISELECT) return nCHP_DessineOption(o, d);
  if (!o || o->nType != O_BOUTON) return 0;
  if (bDES_DessineBandeBouton(d, o)) return 1;
  auto* b = pCHP_Description<CHP_DescBouton>(o);
  char text[256] = {};
  Libelle(d->hwndItem, o, text, sizeof text);
  // The validation button shows the default frame while no other push
  // button has the focus.
  win::HWND focus = win::GetFocus();
  FEN_Objet* fo = focus ? pstFEN_ObjetDeHandle(focus, w) : nullptr;
  bool otherButton = fo && fo != o && fo->nType == O_BOUTON;
  bool isDefault = (b->cGenre == CHP_BOUTON_VALIDATION || b->bDefaut) ? !otherButton : (d->itemState & 0x10) != 0;
  const GDI_Police* font = b->pPolice.get();
  std::uint32_t face = lDES_CouleurSys2(&b->stCouleurs.stFond);
  if (!b->stCouleurs.stFond.cPresent && !b->stCouleurs.stFond.cCode) face = win::GetSysColor(win::COLOR_BTNFACE);
  // The text in the button's own colour when its style or a colour caption
  // gave one, else the system's button text.
  const GDI_Couleur texte = b->stCouleurs.stTexte;
  const std::uint32_t ink = texte.cCode || texte.dwRgb ? lDES_CouleurSys(&texte) : win::GetSysColor(win::COLOR_BTNTEXT);
  // Pictures the caption names stay in the button's own cache.
  const win::FARPTR own = lGDI_PrepareLibelle(o->lpLibelle, w, text);
  o->lpLibelle = own;
  // A change of the pressed state draws that state over the frame the last
  // drawing left while it is the one to show; a picture, which may reach the
  // frame, has it drawn again.
  const std::uint16_t cadre = isDefault ? CHP_BOUTON_CADRE_DEFAUT : CHP_BOUTON_CADRE;
  const bool frame = d->itemAction != win::ODA_SELECT || b->bImage || (b->wFlags & CHP_BOUTON_CADRES) != cadre;
  b->wFlags = static_cast<std::uint16_t>((b->wFlags & ~CHP_BOUTON_CADRES) | cadre);
  Bouton(d->hDC, d->rcItem, frame, d->itemState & win::ODS_SELECTED, isDefault, (d->itemState & 0x10) != 0,
         (d->itemState & win::ODS_DISABLED) != 0, text, font ? hGDI_Police(font) : hGDI_PoliceDefaut(), face, ink, w,
         pstGDI_ContexteLibelle(own));
  vDES_ImageBouton(d, o);
  return 1;
}

void vDES_CouleursRelief(std::uint32_t out[5]) {
  out[0] = win::GetSysColor(win::COLOR_WINDOWFRAME);
  out[1] = win::GetSysColor(win::COLOR_BTNSHADOW);
  out[2] = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
  out[3] = out[4] = win::GetSysColor(win::COLOR_BTNFACE);
}

}  // namespace kv
