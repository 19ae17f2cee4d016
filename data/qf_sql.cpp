// The SQL functions' end after a fault: they come with their own issue and
// hold nothing yet.
#include "data/qf.h"

namespace kv {

void vSQL_FinSurFaute() {}

}  // namespace kv
