// Compiled, never run: the runtime's and the exchange library's public C
// headers against their own declarations. Two declarations of one C
// function with different types are an error, so a public prototype that
// drifts from its export fails the build. The records are the libraries'
// own here.
#include "core/cmd.h"
#include "core/ins.h"
#include "core/msg.h"
#include "data/qf_exports.h"
#include "exchange/kvde.h"
#include "output/img_exports.h"

using kv::IMG_Handle;
using kv::IMG_Image;
using kv::IMG_Infos;
using kv::IMG_Rect;
using kv::INS_TableVersions;
struct IMG_Cache;
#define KORVAN_INTERNAL_TYPES 1

#include "korvan/kvde.h"
#include "korvan/kvexe.h"
#include "korvan/kvimage.h"
#include "korvan/kvwin.h"
