// A small library that the outside-call tests load and call.
#include <cstdint>
#include <cstring>
#include <initializer_list>

// C linkage leaves the entry names unmangled and default visibility exports them, so a caller can
// look up "sbt_somme16" by that exact text.
#define CIBLE extern "C" __attribute__((visibility("default")))

CIBLE std::int16_t sbt_somme16(std::int16_t a, std::uint16_t b) { return static_cast<std::int16_t>(a + b); }

// Each argument adds its own share to the sum: 2, 70000, 1.5, 0.25, "abcd" and 0x30000 give 2 +
// 70000 + 15 + 25 + 4 + 3 = 70049.
CIBLE std::int32_t sbt_mix(std::int16_t a, std::int32_t b, float f, double d, const char* s, std::uint32_t w) {
  return a + b + static_cast<std::int32_t>(f * 10) + static_cast<std::int32_t>(d * 100) +
         static_cast<std::int32_t>(std::strlen(s)) + static_cast<std::int32_t>(w >> 16);
}

// Writes exactly n bytes and no terminator, so the buffer must have room for n.
CIBLE std::int16_t sbt_remplit(char* buffer, std::int16_t n) {
  for (std::int16_t i = 0; i < n; ++i) buffer[i] = static_cast<char>('A' + i % 26);
  return n;
}

// The two halves differ, so a caller that keeps 16 bits sees 0x5678.
CIBLE std::int32_t sbt_grand(void) { return 0x12345678; }

CIBLE std::int16_t sbt_ext(std::int32_t a, const char* s, std::uint16_t w) {
  return static_cast<std::int16_t>((a >> 16) + static_cast<std::int32_t>(std::strlen(s)) + w);
}

// Twenty texts: the most a call by address can pass (40 words).
CIBLE std::int16_t sbt_vingt(const char* a, const char* b, const char* c, const char* d, const char* e,
                             const char* f, const char* g, const char* h, const char* i, const char* j,
                             const char* k, const char* l, const char* m, const char* n, const char* o,
                             const char* p, const char* q, const char* r, const char* s, const char* t) {
  std::size_t total = 0;
  for (const char* x : {a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t}) total += std::strlen(x);
  return static_cast<std::int16_t>(total);
}
