// The demonstration's window step.
#pragma once

// A window with a menu bar, an edit and a button on the headless screen,
// typed into and clicked through the platform's input path as a person
// would; the window saved as PNG beside the session. False (after saying
// why) when what the window received is not what was typed and clicked.
bool DemoWindows();
