// The test program's data segment, standing in for a library's.
#include "kv/segment.h"

win::DataSegment& KvSegment() {
  static win::DataSegment segment("TEST");
  return segment;
}
