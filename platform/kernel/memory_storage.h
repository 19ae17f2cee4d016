// Global blocks whose storage lies elsewhere (a mapping shared with other
// processes), for the kernel's own use.
#pragma once

#include "win/types.h"

namespace win {

using StorageRelease = void (*)(void* base, DWORD size);

// Makes `base` (at least the block's size, its bytes as they are) the
// storage of a live block in place of its own: GlobalFree hands it to
// `release`, GlobalReAlloc no longer resizes it. False for a dead block or
// one whose storage was replaced already.
bool GlobalReplaceStorage(HGLOBAL h, void* base, StorageRelease release);

}  // namespace win
