// The analysis password's scrambling (obfuscation only, see scramble.h).
#include "qfdll/scramble.h"

namespace kv::qf {

namespace {

// The key stream: the one place where the scrambling key is derived.
std::uint8_t Cle(int i) { return static_cast<std::uint8_t>(0xA7 ^ (0x3D * (i + 1)) ^ (i << 5)); }

}  // namespace

void vANA_BrouilleMotDePasse(const char* plain, std::uint8_t out[ANA_TAILLE_MOT_DE_PASSE]) {
  bool fin = !plain;
  for (int i = 0; i < ANA_TAILLE_MOT_DE_PASSE; ++i) {
    if (!fin && plain[i] == 0) fin = true;
    auto c = static_cast<std::uint8_t>(fin ? ' ' : plain[i]);
    out[i] = static_cast<std::uint8_t>((c + Cle(i)) ^ Cle(ANA_TAILLE_MOT_DE_PASSE - 1 - i));
  }
}

void vANA_DebrouilleMotDePasse(const std::uint8_t stored[ANA_TAILLE_MOT_DE_PASSE],
                               char out[ANA_TAILLE_MOT_DE_PASSE + 1]) {
  for (int i = 0; i < ANA_TAILLE_MOT_DE_PASSE; ++i)
    out[i] = static_cast<char>((stored[i] ^ Cle(ANA_TAILLE_MOT_DE_PASSE - 1 - i)) - Cle(i));
  out[ANA_TAILLE_MOT_DE_PASSE] = 0;
}

}  // namespace kv::qf
