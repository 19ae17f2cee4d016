// The data segment of the library a module is linked into.
//
// Every deliverable (and every test program) defines this once; a module
// shared by several deliverables (the file layer is in the runtime and in the
// engine) thus keeps its globals in the segment of whichever library it is
// part of.
#pragma once

#include "win/dataseg.h"

win::DataSegment& KvSegment();
