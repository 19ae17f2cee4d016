// The demonstration's OLE step.
#pragma once

// The object server KVDESSIN registered in the session and started by an
// OLE field of a toolkit-built window that a client opens: a person's
// drawing in it (an input script) comes back into the field, which is saved
// to an object file and loaded into a second field; the window saved as PNG beside the session. False (after
// saying why) when the picture did not come back.
bool DemoOle();
