// Sizes and parts of a picture record, and the two standard colour tables:
// what the runtime and the outside image library share.
#include "output/img.h"

#include "win/memory.h"

namespace kv {

const std::uint8_t kIMG_CouleursPc[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
const std::uint8_t kIMG_CouleursWindows[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

std::uint16_t wIMG_TailleDescripteur(std::uint16_t bits) {
  return static_cast<std::uint16_t>(IMG_TAILLE_CACHE + 4 * nIMG_NbCouleurs(bits));
}

std::uint16_t nIMG_NbCouleurs(std::uint16_t bits) {
  return bits < 16 ? static_cast<std::uint16_t>(1u << bits) : 0;
}

std::int32_t lIMG_TailleLigne(std::int32_t width, std::uint16_t bits, std::uint16_t planes) {
  if (width < 0) return 0;
  std::uint32_t depth = bits > 8 && bits != 16 && bits != 32 ? 24 : bits;
  std::uint64_t bytes = (static_cast<std::uint64_t>(width) * depth * planes + 7) / 8;
  return static_cast<std::int32_t>((bytes + 3) & ~std::uint64_t{3});
}

std::uint8_t* pIMG_Bits(const IMG_Cache* c) {
  return c && c->lpBits ? static_cast<std::uint8_t*>(win::PtrFromFar(c->lpBits)) : nullptr;
}

std::uint8_t* pIMG_BitsMasque(const IMG_Cache* c) {
  return c && c->lpMasque ? static_cast<std::uint8_t*>(win::PtrFromFar(c->lpMasque)) : nullptr;
}

std::uint32_t dwIMG_TailleBits(const IMG_Cache* c) {
  const IMG_EnteteBitmap& e = c->entete;
  return static_cast<std::uint32_t>(lIMG_TailleLigne(e.biWidth, e.biBitCount, 1)) *
         static_cast<std::uint32_t>(e.biHeight < 0 ? 0 : e.biHeight);
}

}  // namespace kv
