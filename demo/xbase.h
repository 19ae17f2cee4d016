// The demonstration's xBase step.
#pragma once

// A .DBF with a memo field and two indexes created by the database
// statements of a client's code, filled, searched by a name prefix and
// browsed in name order; false (after saying why) when a step of it failed.
bool DemoXBase();
