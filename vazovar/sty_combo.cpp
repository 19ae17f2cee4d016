// The style of a combo box: its caption, frame and zone from its style
// record, and the rectangles of its caption, its frame and its window.
//
// The rectangles are computed as insets from the control's rectangle by
// caption placement (0 none, 1 left, 2 above, 3 inside the frame, 4 on the
// frame's top line, 5 a header). A combo with a drop-down button keeps the
// button's room on the right of its frame: 23 pixels beyond the
// placement's own right margin, where the button stands apart from the
// field.
#include <algorithm>

#include "vazovar/fen_outils.h"
#include "vazovar/sty.h"
#include "vazovar/sty_format.h"
#include "vazovar/sty_lecture.h"

namespace kv {
namespace {

constexpr std::int16_t BOUTON = 23;     // the drop-down button's room
constexpr std::int16_t LARGEUR_MIN = 20;

struct Marge {
  std::int16_t l, t, r, b;
};

win::RECT Dedans(std::int16_t width, std::int16_t height, Marge m) {
  return sty::Rect(m.l, m.t, static_cast<std::int16_t>(width - m.r), static_cast<std::int16_t>(height - m.b));
}

}  // namespace

void vSTY_DecritCombo(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                      CHP_DescCombo* b) {
  using namespace sty;
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(M_COMBO, style, &n);
  if (!r) return;
  std::uint16_t place = Placement(r, n, combo::PLACE);
  b->stCadre = Cadre(r, n, combo::CADRE, nullptr);
  std::int16_t out = b->stCadre.cGenre ? nSTY_HauteurLigne(&b->stCadre.stExterieur) : std::int16_t{0};
  std::int16_t in = b->stCadre.cGenre ? nSTY_HauteurLigne(&b->stCadre.stInterieur) : std::int16_t{0};
  GDI_Police capFont = Police(r, n, combo::POLICE_LIBELLE), zoneFont = Police(r, n, combo::POLICE_ZONE);
  std::int16_t cw, ch;
  Mesure(caption, capFont, &cw, &ch);
  if (place == 0) cw = ch = 0;
  std::int16_t zone = nSTY_HauteurZone(nGDI_HauteurLigne(&zoneFont));
  std::int16_t ew = nGDI_LargeurTexte(&zoneFont, "EW");
  std::int16_t button = (b->wFlags & CHP_COMBO_SIMPLE) ? std::int16_t{0} : BOUTON;
  if (*width < 0) {
    std::int16_t extra = place == 1 ? static_cast<std::int16_t>(cw + ew)
                         : place == 3 ? static_cast<std::int16_t>(4 * ew + cw)
                                      : std::max(cw, ew);
    *width = static_cast<std::int16_t>(2 * out + 2 * in + LARGEUR_MIN + button + extra);
  }
  if (*height < 0) *height = zone;
  std::int16_t sides = static_cast<std::int16_t>(2 * out + 2 * in);
  if (place == 2 || place == 3 || place == 4)
    *height = static_cast<std::int16_t>(sides + zone + ch + (place == 2 ? 2 : place == 3 ? 4 : 8));
  std::int16_t w = *width, h = *height;
  std::int16_t half = static_cast<std::int16_t>((ch - out + 1) / 2);
  Marge frame{}, cap{};
  switch (place) {
    case 1:
      frame = {static_cast<std::int16_t>(cw + 2), 0, button, static_cast<std::int16_t>(h - zone)};
      cap = {0, 0, static_cast<std::int16_t>(w - cw - 2), static_cast<std::int16_t>(h - zone)};
      break;
    case 2:
      frame = {2, ch, static_cast<std::int16_t>(2 + button), 2};
      cap = {out, out, out, static_cast<std::int16_t>(2 * in + zone + out + 2)};
      break;
    case 3:
      frame = {static_cast<std::int16_t>(cw + 2), 2, static_cast<std::int16_t>(4 + button), 4};
      cap = {out, out, static_cast<std::int16_t>(w - out - cw - 2), out};
      break;
    case 4:
      frame = {4, static_cast<std::int16_t>(half + 4), static_cast<std::int16_t>(4 + button), 4};
      cap = {static_cast<std::int16_t>(out + 4), static_cast<std::int16_t>(-half),
             static_cast<std::int16_t>(w - out - cw - 4), static_cast<std::int16_t>(2 * in + zone + out + 8)};
      break;
    case 5:
      frame = {0, ch, button, static_cast<std::int16_t>(h - ch - zone)};
      cap = {0, 0, 0, static_cast<std::int16_t>(h - ch)};
      break;
    default:
      frame = {0, 0, button, static_cast<std::int16_t>(h - zone)};
      cap = {0, 0, w, h};
      break;
  }
  b->rcCadre = Dedans(w, h, frame);
  b->rcLibelle = cw || ch ? Dedans(w, h, cap) : Rect(0, 0, 0, 0);
  // The combo's window: the frame and the button's room beside it.
  win::RECT z = b->rcCadre;
  z.right = static_cast<std::int16_t>(z.right + button);
  b->rcZone = z;
  b->pPoliceLibelle = Partage(capFont);
  b->pPoliceZone = Partage(zoneFont);
  // The caption line's own colour is never used: "none".
  b->stLigneLibelle = GDI_Couleur{0, GDI_COULEUR_AUCUNE};
  for (int i = 0; i < 3; ++i) {
    b->stCouleurs[i].stTexte = Couleur(r, n, static_cast<std::uint16_t>(combo::COULEURS + 14 * i));
    b->stCouleurs[i].stFond = Brosse(r, n, static_cast<std::uint16_t>(combo::COULEURS + 14 * i + 6));
  }
  b->wMotStyle = Lit<std::uint16_t>(r, n, combo::MOT);
}

}  // namespace kv
