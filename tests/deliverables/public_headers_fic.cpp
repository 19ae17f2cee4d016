// Compiled, never run: the file service's public C header against its own
// declarations (see public_headers_exe.cpp).
#include "win32/wf.h"

using kv::DOS_DateHeure;
using kv::DOS_Recherche;
#define KORVAN_INTERNAL_TYPES 1

#include "korvan/kvfic.h"
