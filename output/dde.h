// DDE of the runtime: the statements through the message exchange library
// (KVDE, or KVDE32 in the Win32 form), DDEML conversations and the client's
// DDE service; their start and end with the client.
#pragma once

#include <cstdint>

#include "data/qf.h"
#include "kv/export.h"
#include "win/ddeml.h"
#include "win/types.h"

namespace kv {

struct LIB_Groupe;

// Client start and end (the runtime core's sequence).
std::int16_t bDDE_Init();
std::int16_t nDDE_Fin();
// TRUE when the handle is a task, or a task's instance handle, of this
// process (the sweep of the window-handle map keeps the rows of live ones).
std::int16_t bDDE_TacheExiste(win::HTASK task);
// The `_DDE` group (CHAINE, CR, EVENEMENT, EVENT, ITEM, STRING, SUJET,
// TOPIC, without case): 1 with the storage of the variable named, 0 for
// another group or name.
std::int16_t nDDE_ResoutVariable(const char* group, const char* name, WR_RefVariable* out);

// The family-1 rows of the DDE and DDEML statements.
extern const LIB_Groupe kDDE_Fonctions;

}  // namespace kv

// The DDEML callback of the client's conversations and service (exported).
KV_EXPORT win::HDDEDATA HDDECALLBACK(win::UINT type, win::UINT fmt, win::HCONV conv, win::HSZ hsz1, win::HSZ hsz2,
                                     win::HDDEDATA data, win::DWORD data1, win::DWORD data2);
