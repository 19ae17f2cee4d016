// The display-formatting switch of the mask layer: while it is set, fields
// and display texts show their values without their masks. One per client;
// the project context clears it when it starts.
#pragma once

namespace kv {

bool bMSQ_SansFormat();
void vMSQ_FixeSansFormat(bool on);

}  // namespace kv
