// The demonstration's database step.
#pragma once

void DemoEngine();
