// The engine's scrambling and its keys (obfuscation only, see scramble.h).
#include "qfdll/scramble.h"

namespace kv::qf {

namespace {

// The key stream: the one place where the scrambling key is derived.
std::uint8_t Cle(int i) { return static_cast<std::uint8_t>(0xA7 ^ (0x3D * (i + 1)) ^ (i << 5)); }

}  // namespace

// Once the terminator is met, or from the start for a null text, the remaining positions take
// blanks. A password and the same one with trailing blanks therefore store alike.
void vANA_BrouilleMotDePasse(const char* plain, std::uint8_t out[ANA_TAILLE_MOT_DE_PASSE]) {
  bool fin = !plain;
  for (int i = 0; i < ANA_TAILLE_MOT_DE_PASSE; ++i) {
    if (!fin && plain[i] == 0) fin = true;
    auto c = static_cast<std::uint8_t>(fin ? ' ' : plain[i]);
    // The addition wraps modulo 256 and the XOR uses the key of the mirrored position (0 with 7, 1
    // with 6), so the inverse must undo the XOR before it subtracts.
    out[i] = static_cast<std::uint8_t>((c + Cle(i)) ^ Cle(ANA_TAILLE_MOT_DE_PASSE - 1 - i));
  }
}

void vANA_DebrouilleMotDePasse(const std::uint8_t stored[ANA_TAILLE_MOT_DE_PASSE],
                               char out[ANA_TAILLE_MOT_DE_PASSE + 1]) {
  for (int i = 0; i < ANA_TAILLE_MOT_DE_PASSE; ++i)
    out[i] = static_cast<char>((stored[i] ^ Cle(ANA_TAILLE_MOT_DE_PASSE - 1 - i)) - Cle(i));
  out[ANA_TAILLE_MOT_DE_PASSE] = 0;
}

std::uint16_t wQFF_MotDePasse(const char* password) {
  if (!password || !*password) return 0;
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < 20 && password[i]; ++i) h = (h ^ std::uint8_t(password[i])) * 16777619u;
  std::uint16_t w = static_cast<std::uint16_t>(h ^ (h >> 16));
  // 0 stands for no password, so a text whose hash folds to 0 gets 1.
  return w ? w : 1;
}

// Takes bits 4 to 11, so the result lies in 0 to 255: 0x1234 gives 0x23.
std::uint16_t wQFF_Decalage(std::uint16_t word) { return static_cast<std::uint16_t>((word >> 4) & 0xFF); }

std::uint16_t wQFF_CleEnreg(std::uint16_t word, std::uint16_t offset, std::uint32_t n) {
  return static_cast<std::uint16_t>(word ^ ((n + offset) * 40503u));
}

// The added term depends on N, so unscrambling needs the length used to scramble. Length 5 gives N
// = 2: the words get 2 and 1, the fifth byte stays as it is.
void vQFF_Brouille(std::uint8_t* p, std::uint32_t length, std::uint16_t key, bool scramble) {
  std::uint32_t N = length / 2;
  for (std::uint32_t i = 0; i < N; ++i) {
    std::uint16_t w = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    std::uint16_t add = static_cast<std::uint16_t>(N - i);
    w = scramble ? static_cast<std::uint16_t>((w ^ key) + add) : static_cast<std::uint16_t>((w - add) ^ key);
    p[2 * i] = static_cast<std::uint8_t>(w & 0xFF);
    p[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
}

}  // namespace kv::qf
