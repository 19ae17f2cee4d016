// The style of selectors and check boxes.
#include "vazovar/sty_selecteur.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/chp_selecteur.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "vazovar/sty.h"
#include "vazovar/sty_format.h"
#include "vazovar/sty_lecture.h"

namespace kv {
namespace {

// The marks of Windows 3.1 are 13 pixels; the options sit 8 pixels inside
// the frame's sides and 4 above its bottom.
constexpr std::int16_t MARQUE = 13, ECART = 4, ECART_COLONNES = 12, ECART_LIGNES = 0;
constexpr std::int16_t MARGES[4] = {8, 2, 8, 4};

template <class T>
T Lit(const std::uint8_t* r, std::uint16_t n, std::uint16_t off) {
  T v{};
  if (r && off + sizeof v <= n) std::memcpy(&v, r + off, sizeof v);
  return v;
}

std::int16_t Ou(std::int16_t v, std::int16_t otherwise) { return v > 0 ? v : otherwise; }

}  // namespace

void vSTY_DecritOptions(const char* caption, std::uint16_t style, std::int16_t* width, std::int16_t* height,
                        CHP_DescSelecteur* b) {
  namespace s = sty::options;
  std::uint16_t n = 0;
  const std::uint8_t* r = pSTY_Style(b->byType == CHP_INTERRUPTEURS ? sty::M_INTER : sty::M_SELECT, style, &n);
  GDI_Police capFont = sty::Police(r, r ? n : 0, s::POLICE_LIBELLE), font = sty::Police(r, r ? n : 0, s::POLICE);
  std::int16_t margins[4];
  for (int i = 0; i < 4; ++i)
    margins[i] = r ? Lit<std::int16_t>(r, n, static_cast<std::uint16_t>(s::MARGES + 2 * i)) : MARGES[i];
  b->wPlacement = r ? sty::Placement(r, n, s::PLACE) : 4;
  b->nMarque = Ou(Lit<std::int16_t>(r, n, s::MARQUE), MARQUE);
  b->nEcart = Ou(Lit<std::int16_t>(r, n, s::ECART), ECART);
  b->nEcartColonnes = r ? Lit<std::int16_t>(r, n, s::ECART_COLONNES) : ECART_COLONNES;
  b->nEcartLignes = r ? Lit<std::int16_t>(r, n, s::ECART_LIGNES) : ECART_LIGNES;
  if (r) {
    b->stCadre = sty::Cadre(r, n, s::CADRE, margins);
    b->stCouleurs.stTexte = sty::Couleur(r, n, s::TEXTE);
    b->stCouleurs.stFond = sty::Brosse(r, n, s::FOND);
    b->stGrise = sty::Couleur(r, n, s::GRISE);
    b->pPoliceLibelle = pstGDI_PartagePolice(&capFont);
    b->pPoliceOptions = pstGDI_PartagePolice(&font);
  }
  std::uint16_t place = b->wPlacement;
  std::int16_t cw = 0, ch = 0;
  sty::Mesure(caption, capFont, &cw, &ch);
  if (place != 2 && place != 4) cw = ch = 0;
  std::int16_t frame = sty::Epaisseur(b->stCadre);

  // The labels measured in their font, laid out in their columns.
  std::vector<std::int16_t> widths;
  const char* labels = static_cast<const char*>(win::PtrFromFar(b->lpOptions));
  for (const char* p = labels; p && *p;) {
    std::size_t k = std::strcspn(p, "\n");
    std::string label(p, k);
    if (!label.empty() && label.back() == '\r') label.pop_back();
    widths.push_back(nGDI_LargeurLibelle(&font, label.c_str()));
    p += k + (p[k] ? 1 : 0);
  }
  b->nOptions = static_cast<std::int16_t>(widths.size());
  std::int16_t line = nGDI_HauteurLigne(&font);
  b->nSurplus = 0;
  std::int16_t areaW = 0, areaH = 0;
  vCHP_DisposeOptions(b, widths.data(), b->nOptions, line, nullptr, &areaW, &areaH);

  // The frame's top: the caption's middle when the caption sits on its
  // line, below it when above.
  std::int16_t frameTop = place == 4 ? static_cast<std::int16_t>(ch / 2) : ch;
  b->nXOptions = static_cast<std::int16_t>(frame + margins[0]);
  b->nYOptions = static_cast<std::int16_t>(std::max<int>(frameTop + frame, ch) + margins[1]);
  std::int16_t needW = static_cast<std::int16_t>(b->nXOptions + areaW + margins[2] + frame);
  if (place == 4) needW = std::max<std::int16_t>(needW, static_cast<std::int16_t>(cw + 16 + 2 * frame));
  else needW = std::max(needW, cw);
  std::int16_t needH = static_cast<std::int16_t>(b->nYOptions + areaH + margins[3] + frame);
  if (*width <= 0 || *width < needW) *width = needW;
  else b->nSurplus = static_cast<std::int16_t>(*width - needW);
  if (*height <= 0 || *height < needH) *height = needH;
  b->rcCadre = win::RECT{0, frameTop, *width, *height};
  b->rcLibelle = place == 4 ? win::RECT{8, 0, static_cast<std::int16_t>(8 + cw), ch}
                            : win::RECT{0, 0, cw, ch};
}

}  // namespace kv
