#include "win/childenv.h"

#include <string_view>

extern char** environ;

namespace win {
namespace {

constexpr std::string_view kOwnVariables[] = {"KV_INPUT_SCRIPT", "KV_SCREENSHOT", "KV_CMDTAIL", "KV_SHOWCMD",
                                              "KV_OLE_LINK"};

std::string_view Name(std::string_view variable) { return variable.substr(0, variable.find('=')); }

bool Dropped(std::string_view name, const std::vector<std::string>& set) {
  for (std::string_view own : kOwnVariables)
    if (name == own) return true;
  for (const std::string& s : set)
    if (Name(s) == name) return true;
  return false;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!Dropped(Name(*e), set)) env.emplace_back(*e);
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

std::vector<char*> EnvironmentPointers(std::vector<std::string>& env) {
  std::vector<char*> p;
  for (std::string& e : env) p.push_back(e.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace win
