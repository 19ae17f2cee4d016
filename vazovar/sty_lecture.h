// What the kind routines of the style layer share: a style record's fields
// read in their stored encodings (vazovar/sty_format.h) into the forms of
// memory, and the caption measures. Every read stays inside the record.
#pragma once

#include <cstdint>
#include <cstring>

#include "controls/des.h"
#include "vazovar/gdi.h"
#include "win/types.h"

namespace kv::sty {

template <class T>
T Lit(const std::uint8_t* r, std::uint16_t size, std::uint16_t off) {
  T v{};
  if (off + sizeof v <= size) std::memcpy(&v, r + off, sizeof v);
  return v;
}

GDI_Couleur Couleur(const std::uint8_t* r, std::uint16_t n, std::uint16_t off);
GDI_Fond Brosse(const std::uint8_t* r, std::uint16_t n, std::uint16_t off);
GDI_Police Police(const std::uint8_t* r, std::uint16_t n, std::uint16_t off);
DES_Cote Cote(const std::uint8_t* r, std::uint16_t n, std::uint16_t off);
// A frame (outer side, brush, inner side); with `margins` those four.
DES_DescCadre Cadre(const std::uint8_t* r, std::uint16_t n, std::uint16_t off, const std::int16_t* margins);
// Four margin words into a block's field (at any offset of a packed block).
void Marges(const std::uint8_t* r, std::uint16_t n, std::uint16_t off, void* out);
// Both sides of a frame; 0 without a frame.
std::int16_t Epaisseur(const DES_DescCadre& f);
// The caption placement of a placement field: 1 in column mode.
std::uint16_t Placement(const std::uint8_t* r, std::uint16_t n, std::uint16_t off);
// The caption's width (with a blank either side) and line height in its
// font; 0 and 0 for a blank caption.
void Mesure(const char* caption, const GDI_Police& font, std::int16_t* width, std::int16_t* height);
// The font interned for a description block.
const GDI_Police* Partage(const GDI_Police& p);
win::RECT Rect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b);

}  // namespace kv::sty
