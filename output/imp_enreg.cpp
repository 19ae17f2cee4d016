// In-band print records: runs of bytes inside an ordinary zero-terminated
// text that switch colour, font or position in the middle of a printed
// text. They hold no zero byte:
//
//   offset   size  content
//   0        1     ESC (0x1B)
//   1        2     "KV"
//   3        5     kind word: "PRINT" (1) or "OTHER" (0)
//   8        1     n, the name's length (1 to 255)
//   9        n     name
//   9+n      2     -v (i16, low byte first), v the value's length (1 to 255)
//   11+n     v     value
//   11+n+v   1     ESC
//
// Names are a code byte and a letter: 0x01 "C" colour number, 0x02 "F"
// font number, 0x03 "H" and 0x04 "V" positions in millimetres x 10,000.
// The reader trusts no length: a record must end inside its text.
#include <cstdlib>
#include <cstring>

#include "output/imp_etat.h"

namespace kv {
namespace {

constexpr char kEsc = 0x1B;

const char* Mot(std::int16_t kind) { return kind == IMP_ENREG_PRINT ? "PRINT" : "OTHER"; }

}  // namespace

std::int16_t nIMP_EnregistrementInterne(char* buffer, std::int16_t kind, const char* name, const char* value) {
  const std::size_t n = std::strlen(name), v = std::strlen(value);
  if (n < 1 || n > 255 || v < 1 || v > 255) return 0;
  char* p = buffer + std::strlen(buffer);
  *p++ = kEsc;
  *p++ = 'K';
  *p++ = 'V';
  std::memcpy(p, Mot(kind), 5);
  p += 5;
  *p++ = static_cast<char>(n);
  std::memcpy(p, name, n);
  p += n;
  const auto len = static_cast<std::uint16_t>(-static_cast<std::int16_t>(v));
  *p++ = static_cast<char>(len & 0xFF);
  *p++ = static_cast<char>(len >> 8);
  std::memcpy(p, value, v);
  p += v;
  *p++ = kEsc;
  *p = 0;
  return static_cast<std::int16_t>(12 + n + v);
}

std::int16_t nIMP_LitEnregistrementInterne(const char* text, std::int16_t kind, char* name, char* value,
                                           std::int32_t* start) {
  *name = *value = 0;
  *start = 0;
  const char* at = std::strstr(text, "\x1BKV");
  if (!at) return 0;
  const std::size_t room = std::strlen(at);
  if (room < 12 || std::memcmp(at + 3, Mot(kind), 5) != 0) return 0;
  const std::size_t n = static_cast<std::uint8_t>(at[8]);
  if (n < 1 || 9 + n + 2 > room) return 0;
  const auto raw = static_cast<std::uint16_t>(static_cast<std::uint8_t>(at[9 + n]) | static_cast<std::uint8_t>(at[10 + n]) << 8);
  const std::int32_t v = -static_cast<std::int16_t>(raw);
  if (v < 1 || v > 255 || 12 + n + static_cast<std::size_t>(v) > room || at[11 + n + v] != kEsc) return 0;
  std::memcpy(name, at + 9, n);
  name[n] = 0;
  std::memcpy(value, at + 11 + n, static_cast<std::size_t>(v));
  value[v] = 0;
  *start = static_cast<std::int32_t>(at - text);
  return static_cast<std::int16_t>(12 + n + static_cast<std::size_t>(v));
}

void vIMP_AppliqueEnregistrement(const char* name, const char* value) {
  if (bIMP_Abandon()) return;
  switch (name[0]) {
    case 1: bIMP_SelectCouleur(static_cast<std::int16_t>(std::atol(value))); break;
    case 2: bIMP_SelectPolice(static_cast<std::int16_t>(std::atol(value))); break;
    case 3: dIMP_PositionH(std::atof(value) / 10000.0); break;
    case 4: dIMP_PositionV(std::atof(value) / 10000.0); break;
    default: break;
  }
}

}  // namespace kv
