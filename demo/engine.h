// The demonstration's database step.
#pragma once

// Creates, fills and searches a data file through the engine bound by name;
// false (after saying why) when a step of it failed.
bool DemoEngine();
