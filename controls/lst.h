// Element stores of lists, combo boxes and tables: the texts of their
// elements kept by the runtime. The stores come with those controls; the
// window layer clears the client's count of stores at its start.
#pragma once

namespace kv {

void vLST_RazNbStocks();

}  // namespace kv
