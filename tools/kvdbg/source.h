// The text the debugger shows for a line: the line of the module's source
// where the project holds one, else the module's p-code at that line,
// disassembled.
#pragma once

#include <string>
#include <vector>

namespace kvdbg {

struct LigneSource {
  unsigned ligne;     // the line's number in the element
  std::string texte;  // a source line, or one instruction of that line
};

// The whole text of the element: its source lines, numbered from 1, when
// they hold `line`, else its disassembled instructions, each with the line
// it belongs to.
std::vector<LigneSource> SourceEntiere(const std::string& reference, const std::string& element, unsigned line);

// `reference` is the runtime's "path,member,handle"; `element` the
// procedure's name in its code list. The lines shown for `line`, none when
// neither the source nor the code can be read.
std::vector<std::string> LignesSource(const std::string& reference, const std::string& element, unsigned line);

}  // namespace kvdbg
