// Device services of pictures until the drawing layer comes.
#include "output/img_attente.h"

#include "output/img_tramage.h"

namespace kv {

std::int16_t bIMG_SupprimeObjet(std::uint32_t) { return 0; }
std::int16_t bIMG_RectangleClient(std::uint32_t, IMG_Rect*) { return 0; }
std::int16_t bIMG_PeintFond(std::uint32_t, const IMG_Fond*, const IMG_Rect*, const IMG_Rect*) { return 0; }
std::int16_t bIMG_DessineCellule(std::uint32_t, const IMG_Image*, const IMG_Cache*, const IMG_Placement&,
                                 const IMG_Fond*) {
  return 0;
}

IMG_Ecran stIMG_EcranCourant() { return IMG_Ecran{0, 0, 0, 0}; }

// Each component is placed between the levels 0, 128 and 255 by the cell's
// threshold of an 8 x 8 ordered-dither matrix, and the nearest standard
// colour of the result fills the cell.
void vIMG_MotifBrosse(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t out[64]) {
  static const std::uint8_t kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
      {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  static const std::uint8_t kNiveaux[3] = {0, 128, 255};
  auto niveau = [](std::uint8_t v, int t) {
    int lo = v < 128 ? 0 : 1;
    int span = lo ? 127 : 128, base = lo ? 128 : 0;
    int frac = (v - base) * 64 / span;  // 0..64
    return kNiveaux[lo + (frac > t ? 1 : 0)];
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int t = kBayer[y][x];
      out[y * 8 + x] = static_cast<std::uint8_t>(
          nIMG_CouleurProche(niveau(red, t), niveau(green, t), niveau(blue, t)));
    }
}

}  // namespace kv
