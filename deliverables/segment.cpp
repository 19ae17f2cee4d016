// This library's data segment.
#include "kv/segment.h"

win::DataSegment& KvSegment() {
  static win::DataSegment segment(KV_LIBRARY_NAME);
  return segment;
}
