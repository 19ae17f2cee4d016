// The readers of a style record's stored encodings (vazovar/sty_format.h),
// for the kind routines of the style layer that live in files of their
// own. A field past the record's `n` bytes reads as zero.
#pragma once

#include <cstdint>

#include "controls/des.h"
#include "vazovar/gdi.h"

namespace kv::sty {

GDI_Couleur LitCouleur(const std::uint8_t* record, std::uint16_t n, std::uint16_t offset);
GDI_Fond LitBrosse(const std::uint8_t* record, std::uint16_t n, std::uint16_t offset);
GDI_Police LitPolice(const std::uint8_t* record, std::uint16_t n, std::uint16_t offset);
// A frame; with `margins` (four words) they become its own.
DES_DescCadre LitCadre(const std::uint8_t* record, std::uint16_t n, std::uint16_t offset, const std::int16_t* margins);
// The caption placement of a placement field (1 in column mode).
std::uint16_t LitPlacement(const std::uint8_t* record, std::uint16_t n, std::uint16_t offset);
// Outer and inner sides' thickness (0 without a frame).
std::int16_t EpaisseurCadre(const DES_DescCadre& frame);
// The caption's width with a blank on each side and its line height; 0
// and 0 for a blank caption.
void MesureLibelle(const char* caption, const GDI_Police& font, std::int16_t* width, std::int16_t* height);

}  // namespace kv::sty
