// The demonstration's interpreter step (needs a registered client).
#pragma once

void DemoSarbo();
