// Prints what a program finds in its program segment prefix: the command
// tail's length, the tail between brackets, whether a carriage return ends
// it, and whether the variable that carried it is still set.
#include <cstdio>
#include <cstdlib>

#include "win/memory.h"
#include "win/task.h"

int main() {
  const auto* psp = static_cast<const unsigned char*>(win::PtrFromFar(win::MAKELP(win::GetCurrentPDB(), 0), 256));
  if (!psp || psp[0] != 0xCD || psp[1] != 0x20) return 1;
  const int n = psp[0x80];
  std::printf("%d [%.*s] %s %s\n", n, n, reinterpret_cast<const char*>(psp + 0x81), psp[0x81 + n] == '\r' ? "CR" : "-",
              std::getenv(win::kCommandTailVariable) ? "set" : "unset");
  return 0;
}
