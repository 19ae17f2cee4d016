// The style layer of pictures.
#include "vazovar/sty_image.h"

#include <cstring>

#include "output/img_affiche.h"
#include "vazovar/gdi.h"
#include "vazovar/sty.h"
#include "vazovar/sty_format.h"

namespace kv {

void vSTY_DecritImage(std::uint16_t style, std::int16_t* width, std::int16_t* height, CHP_DescImage* b) {
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(sty::M_IMAGE, style, &n);
  std::int16_t frame = 0;
  if (r) {
    b->stCadre = stSTY_LitCadre(r, n, sty::image::CADRE);
    b->stCouleurs.stFond = stSTY_LitBrosse(r, n, sty::image::FOND);
    std::uint16_t mode = 0;
    if (sty::image::MODE + 2u <= n) std::memcpy(&mode, r + sty::image::MODE, 2);
    b->stImage.nMode = mode;
    if (b->stCadre.cGenre)
      frame = static_cast<std::int16_t>(nSTY_HauteurLigne(&b->stCadre.stExterieur) +
                                        nSTY_HauteurLigne(&b->stCadre.stInterieur));
  }
  std::int16_t cw = 0, ch = 0;
  if (b->bImage) bGDI_TailleCellule(&b->stImage, &cw, &ch);
  if (*width < 0) *width = static_cast<std::int16_t>(cw + 2 * frame);
  if (*height < 0) *height = static_cast<std::int16_t>(ch + 2 * frame);
  b->rcImage = win::RECT{frame, frame, static_cast<std::int16_t>(*width - frame), static_cast<std::int16_t>(*height - frame)};
}

void vSTY_PrepareBouton(CHP_DescBouton* b) {
  std::memset(b, 0, sizeof *b);
  b->stCadre.cGenre = DES_CADRE_BOUTON;
  b->stCouleurs.stTexte.cCode = 255;
  b->cAspect = CHP_ASPECT_BANDE;
}

}  // namespace kv
