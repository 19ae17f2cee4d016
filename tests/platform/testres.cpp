// KVTESTRS: a library that carries only resources (tests/platform/res/test.kvrc).
#include "kv/export.h"

KV_EXPORT int KVTESTRS_VERSION() { return 1; }
