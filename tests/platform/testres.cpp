// KVTESTRS: a library that carries only resources (tests/platform/res/test.kvrc).
#include "kv/export.h"

extern "C" KV_EXPORT int KVTESTRS_VERSION() { return 1; }
