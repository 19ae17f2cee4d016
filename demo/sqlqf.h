// The demonstration's SQL step.
#pragma once

// A QF file of an analysis filled by a client's statements, then queried
// through the SQL library bound by name; false (after saying why) when a
// step of it failed.
bool DemoSqlQf();
