// The point length of the print module, kept per client.
#include "output/imp_point.h"

#include "kv/segment.h"

namespace kv {
namespace {

struct IMP_Point {
  double dTaillePoint = IMP_POINT_TYPO;  // millimetres per typographic point
};

win::PerClient<IMP_Point> g(KvSegment());

}  // namespace

double dIMP_TaillePoint(double length) {
  if (length > 0) g->dTaillePoint = length;
  return g->dTaillePoint;
}

}  // namespace kv
