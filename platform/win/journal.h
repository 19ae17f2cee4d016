// The session journal: events of the session's programs, one line each, in
// a file of the session root that every process of the session appends to
// and any can read, so that a test sees what another process did.
//
// Each event names its source (the service that writes it: "WinHelp", the
// sounds, ...) and carries a line of the source's own form (ANSI). The
// file, <root>/journal.log, holds "SOURCE<TAB>LINE" lines, each appended
// whole under an exclusive lock of the file and read under a shared one;
// a line end, carriage return or backslash of a source or line is written
// \n, \r or \\ (and a tab of a source \t), so that an event is always one
// line.
#pragma once

#include <string>
#include <vector>

namespace win::journal {

struct Event {
  std::string source;
  std::string line;
};

// Appends an event; false when the file cannot be written.
bool Append(const std::string& source, const std::string& line);
// The events in the order written, of one source (empty: all of them).
std::vector<Event> Read(const std::string& source = {});
// The journal's Linux path.
std::string Path();

}  // namespace win::journal
