// Compiled, never run: the engine's public C header against its own
// declarations (see public_headers_exe.cpp).
#include "qfdll/exports.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"

using kv::qf::ANA_InfoRubrique;
using kv::qf::ANA_Reference;
using kv::qf::QF_Fichier;
#define KORVAN_INTERNAL_TYPES 1

#include "korvan/kvqf.h"
