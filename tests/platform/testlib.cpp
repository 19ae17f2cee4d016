// A small library loaded by name in the platform tests.
#include "kv/export.h"
#include "win/task.h"

KV_EXPORT int TESTADD(int a, int b) { return a + b; }
KV_EXPORT int MixedCase(int a) { return -a; }

namespace {

const win::OrdinalEntry kOrdinals[] = {{1, "TESTADD"}, {7, "MixedCase"}, {0, nullptr}};

[[gnu::constructor]] void EnterOrdinals() {
  win::RegisterOrdinals(reinterpret_cast<const void*>(&EnterOrdinals), kOrdinals);
}

}  // namespace
