// Decimal numbers (80-bit two's-complement integers scaled by 10^6, five
// 16-bit words, least significant first), the shaping of a real's text, and
// the accent-folding upper case.
#pragma once

#include <cstdint>

namespace kv {

using WR_Decimal = std::uint16_t[5];

// a op= b; a, or null on overflow (the words then hold the wrapped value).
std::uint16_t* bWrAjouteDecimal(std::uint16_t* a, const std::uint16_t* b);
std::uint16_t* bWrSoustraitDecimal(std::uint16_t* a, const std::uint16_t* b);
void vWrNegDecimal(std::uint16_t* a);
std::uint16_t* pWrAbsDecimal(std::uint16_t* a);
// a = a * b / 10^6 rounded; null and a unchanged when it does not fit.
std::uint16_t* bWrMultiplieDecimal(std::uint16_t* a, const std::uint16_t* b);
// a = a * 10^6 / b rounded; null and a unchanged for b == 0.
std::uint16_t* bWrDiviseDecimal(std::uint16_t* a, const std::uint16_t* b);
void vWrDecimalDepuisLong(std::uint16_t* out, std::int32_t v);
std::int32_t lWrDecimalVersLong(const std::uint16_t* a);
std::uint16_t* bWrTexteVersDecimal(const char* text, std::uint16_t* out);
char* vWrDecimalVersTexte(char* buffer, const std::uint16_t* a);
std::uint16_t* bWrReelVersDecimal(std::uint16_t* out, double r);
double rWrDecimalVersReel(const std::uint16_t* a);
std::int16_t nWrCompareDecimal(const std::uint16_t* a, const std::uint16_t* b);
std::int16_t nWrCompareDecimalLong(const std::uint16_t* a, std::int32_t v);
void vWrPartieEntiereDecimal(std::uint16_t* a);
void vWrPartieDecimaleDecimal(std::uint16_t* a);
std::uint16_t* bWrArrondiDecimal(std::uint16_t* a, std::int16_t n);
bool bWrDecimalNul(const std::uint16_t* a);

// Shapes the text of a real in place (read on at most 99 characters, the
// result at most 255 in a buffer of 300); width and decimals -1 = free;
// alignment 1 pads on the right, 0 on the left.
char* nWrReelVersTexte(char* text, std::int16_t width, std::int16_t decimals, std::int16_t digits,
                       std::int16_t align, bool exponent);

unsigned char chWrMajuscule(unsigned char c);
void vWrMajuscules(char* text);

}  // namespace kv
