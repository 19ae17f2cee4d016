// Key images and their conversion exports.
//
// Image of a value (source little-endian, image compared as unsigned bytes):
//   letter  source                     image
//   E U G C c  integer of 2, 2, 4, 1, 1  big-endian; top bit of byte 0 inverted for E, G, C
//   M       signed 80-bit integer      10 bytes big-endian, top bit of byte 0 inverted
//   R D     IEEE single, double        bytes reversed; positive: top bit set, negative: all inverted
//   4 r d   exponent in a byte (6-byte real: byte 0; r, d: the last byte), sign in
//           the top bit of the byte before the high mantissa:
//           exponent 0 -> 80 00 ...; else W = sign<<15 | exp<<7 | low 7 bits of
//           that byte, top bit set (positive) or all inverted (negative), W
//           big-endian, then the other mantissa bytes high to low (inverted if negative)
// Key buffer: '\', then per key the images of its parts and '\', then one byte.
#include "qfdll/keyimage.h"

#include <cstring>

#include "kv/export.h"
#include "qfdll/exports.h"

namespace kv::qf {

namespace {

void Entier(std::uint8_t* out, const std::uint8_t* in, int n, bool sign) {
  for (int i = 0; i < n; ++i) out[i] = in[n - 1 - i];
  if (sign) out[0] ^= 0x80;
}

void Reel(std::uint8_t* out, const std::uint8_t* in, int n) {
  bool negative = in[n - 1] & 0x80;
  for (int i = 0; i < n; ++i) out[i] = negative ? static_cast<std::uint8_t>(~in[n - 1 - i]) : in[n - 1 - i];
  if (!negative) out[0] |= 0x80;
}

// Reals with the exponent in a byte of their own: e the exponent byte, s the
// byte holding the sign, then the other mantissa bytes, most significant first.
void ReelExposant(std::uint8_t* out, const std::uint8_t* in, int n, int e, int s,
                  const int* rest) {
  if (in[e] == 0) {
    out[0] = 0x80;
    std::memset(out + 1, 0, static_cast<std::size_t>(n - 1));
    return;
  }
  bool negative = in[s] & 0x80;
  auto w = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (in[e] << 7) | (in[s] & 0x7F));
  w = negative ? static_cast<std::uint16_t>(~w) : static_cast<std::uint16_t>(w | 0x8000);
  out[0] = static_cast<std::uint8_t>(w >> 8);
  out[1] = static_cast<std::uint8_t>(w);
  for (int i = 0; i < n - 2; ++i)
    out[2 + i] = negative ? static_cast<std::uint8_t>(~in[rest[i]]) : in[rest[i]];
}

}  // namespace

int nCLE_Taille(char letter) {
  switch (letter) {
    case 'C': case 'c': return 1;
    case 'E': case 'U': return 2;
    case 'G': case 'R': case 'r': return 4;
    case '4': return 6;
    case 'D': case 'd': return 8;
    case 'M': return 10;
    default: return 0;
  }
}

int nCLE_Convertit(std::uint8_t* image, const std::uint8_t* value, char letter) {
  static const int rest4[] = {4, 3, 2, 1};
  static const int restr[] = {1, 0};
  static const int restd[] = {5, 4, 3, 2, 1, 0};
  switch (letter) {
    case 'E': Entier(image, value, 2, true); break;
    case 'U': Entier(image, value, 2, false); break;
    case 'C': Entier(image, value, 1, true); break;
    case 'c': Entier(image, value, 1, false); break;
    case 'G': Entier(image, value, 4, true); break;
    case 'M': Entier(image, value, 10, true); break;
    case 'R': Reel(image, value, 4); break;
    case 'D': Reel(image, value, 8); break;
    case '4': ReelExposant(image, value, 6, 0, 5, rest4); break;
    case 'r': ReelExposant(image, value, 4, 3, 2, restr); break;
    case 'd': ReelExposant(image, value, 8, 7, 6, restd); break;
    default: return 0;
  }
  return nCLE_Taille(letter);
}

char cCLE_Lettre(std::uint16_t typeCode) {
  static const char kTable[] = "??ECGRDGU??U4?M";
  if (typeCode == 2 || typeCode == 10 || typeCode == 11 || typeCode == 14) return 'T';
  if (typeCode < 1 || typeCode > 15 || kTable[typeCode - 1] == '?') return 0;
  return kTable[typeCode - 1];
}

std::string sCLE_TamponCles(const std::uint8_t* record, std::size_t recordSize,
                            const std::vector<std::vector<CLE_Partie>>& keys, int language) {
  std::string out(1, '\\');
  for (const auto& key : keys) {
    for (const CLE_Partie& p : key) {
      if (p.wPosition < 1 || p.wPosition > recordSize) return {};
      const std::uint8_t* at = record + p.wPosition - 1;
      std::size_t avail = recordSize - (p.wPosition - 1);
      if (p.cLettre != 'T') {
        std::uint8_t image[10];
        std::size_t n = static_cast<std::size_t>(nCLE_Taille(p.cLettre));
        if (n == 0 || n > avail) return {};
        nCLE_Convertit(image, at, p.cLettre);
        out.append(reinterpret_cast<const char*>(image), n);
        continue;
      }
      std::string text;
      if (language == 2 || language == 3) {
        std::size_t n = 0;
        while (n < p.wTaille && n < avail && at[n]) ++n;
        text.assign(reinterpret_cast<const char*>(at), n);
      } else if (language == 6 || language == 7) {
        std::size_t n = at[0];
        if (n > p.wTaille) n = p.wTaille;
        if (n > avail - 1) n = avail - 1;
        text.assign(reinterpret_cast<const char*>(at + 1), n);
      } else {
        if (p.wTaille > avail) return {};
        text.assign(reinterpret_cast<const char*>(at), p.wTaille);
      }
      text.resize(p.wTaille, ' ');
      out += text;
    }
    out += '\\';
  }
  out += '\0';
  return out;
}

std::uint16_t wCLE_LongueurTampon(const char* layout) {
  std::uint32_t length = 2;
  if (!layout || layout[0] <= '0') return 2;
  int n = layout[0] - '0';
  const char* p = layout + 1;
  for (int k = 0; k < n && *p; ++k) {
    if (*p == '-') ++p;
    std::uint32_t v = 0;
    while (*p >= '0' && *p <= '9' && v < 100000) v = v * 10 + static_cast<std::uint32_t>(*p++ - '0');
    length += v + 1;
    if (*p == ',') ++p;
  }
  return static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}

}  // namespace kv::qf

using namespace kv::qf;

namespace {
void Conv(void* image, const void* value, char letter) {
  if (image && value)
    nCLE_Convertit(static_cast<std::uint8_t*>(image), static_cast<const std::uint8_t*>(value), letter);
}
}  // namespace

KV_EXPORT void WSIPCONVE(void* image, const void* value) { Conv(image, value, 'E'); }
KV_EXPORT void WSIPCONVU(void* image, const void* value) { Conv(image, value, 'U'); }
KV_EXPORT void WSIPCONVC(void* image, const void* value) { Conv(image, value, 'C'); }
KV_EXPORT void WSIPCONVV(void* image, const void* value) { Conv(image, value, 'c'); }
KV_EXPORT void WSIPCONVG(void* image, const void* value) { Conv(image, value, 'G'); }
KV_EXPORT void WSIPCONVR(void* image, const void* value) { Conv(image, value, 'R'); }
KV_EXPORT void WSIPCONVD(void* image, const void* value) { Conv(image, value, 'D'); }
KV_EXPORT void WSIPCONVP(void* image, const void* value) { Conv(image, value, '4'); }
KV_EXPORT void WSIPCONVM(void* image, const void* value) { Conv(image, value, 'M'); }

KV_EXPORT void WSIPLGCLE(const char* layout, std::uint16_t* length) {
  if (length) *length = wCLE_LongueurTampon(layout);
}
