// The environment a program of the session gives a program it starts.
#pragma once

#include <string>
#include <vector>

namespace win {

// The variables of the caller's environment that speak to one program only
// (its input script, its screenshot, its command tail, its show mode, its
// object link) are not passed on, or a started program would replay the
// caller's input or overwrite its screenshot; `set` then adds the child's own
// ("NAME=value", each replacing any variable of that name).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set);

// The null-terminated array posix_spawn takes, pointing into `env`.
std::vector<char*> EnvironmentPointers(std::vector<std::string>& env);

}  // namespace win
