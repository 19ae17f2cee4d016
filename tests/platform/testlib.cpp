// A small library loaded by name in the platform tests.
#include "kv/export.h"

KV_EXPORT int TESTADD(int a, int b) { return a + b; }
KV_EXPORT int MixedCase(int a) { return -a; }

struct Ordinal {
  unsigned short number;
  const char* name;
};
KV_EXPORT const Ordinal KV_ORDINALS[] = {{1, "TESTADD"}, {7, "MixedCase"}, {0, nullptr}};
