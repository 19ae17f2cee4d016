// The demonstration application run as a person uses it.
#pragma once

// The application built from demo/app (build/kvdemo-app) copied into a
// session of its own inside the demonstration's (kvdemo-app), run by the
// host program under the input script demo/scenario.txt on the screen the
// environment names (headless, or X11 with KV_DISPLAY=x11) beside the
// accounting program, then its screenshots checked against the goldens of
// demo/golden and its invoice found in the session's spool. False (after
// saying why) when a step failed.
bool DemoApplication();
// Whether this tree has the application (a build tree; an installed one
// has not).
bool DemoApplicationBuilt();
// The accounting program the application asks through DDE (kvdemo
// --compta FILE): the session's Korvan program C:\KVDEMO\COMPTA.KVP hosted
// by this process, whose service is then KVDEMO; serves until it is ended,
// FILE written once its window is open.
int DemoCompta(const char* ready);
