// WinHelp over the session's help viewer, or into the session journal.
#include "win/help.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win/childenv.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/journal.h"
#include "win/session.h"


namespace win {
namespace {

const char* CommandWord(UINT command) {
  switch (command) {
    case HELP_CONTEXT: return "context";
    case HELP_QUIT: return "quit";
    case HELP_INDEX: return "index";
    case HELP_HELPONHELP: return "helponhelp";
    case HELP_SETINDEX: return "setindex";
    case HELP_CONTEXTPOPUP: return "contextpopup";
    case HELP_FORCEFILE: return "forcefile";
    case HELP_KEY: return "key";
    case HELP_COMMAND: return "command";
    case HELP_PARTIALKEY: return "partialkey";
    case HELP_MULTIKEY: return "multikey";
    case HELP_SETWINPOS: return "setwinpos";
    default: return nullptr;
  }
}

// The command's data as text; empty for the commands that take none.
std::string DataText(UINT command, std::uintptr_t data) {
  switch (command) {
    case HELP_CONTEXT:
    case HELP_SETINDEX:
    case HELP_CONTEXTPOPUP: return std::to_string(static_cast<DWORD>(data));
    case HELP_KEY:
    case HELP_COMMAND:
    case HELP_PARTIALKEY: return data ? reinterpret_cast<const char*>(data) : "";
    case HELP_MULTIKEY: {
      // The phrase no further than the structure's stated size.
      const auto* mk = reinterpret_cast<const MULTIKEYHELP*>(data);
      constexpr std::size_t at = offsetof(MULTIKEYHELP, szKeyphrase);
      if (!mk || mk->mkSize <= at) return "";
      return std::string(1, static_cast<char>(mk->mkKeylist)) + ":" +
             std::string(mk->szKeyphrase, strnlen(mk->szKeyphrase, mk->mkSize - at));
    }
    case HELP_SETWINPOS: {
      const auto* wi = reinterpret_cast<const HELPWININFO*>(data);
      if (!wi) return "";
      char text[64];
      std::snprintf(text, sizeof text, "%d %d %d %d %d", wi->x, wi->y, wi->dx, wi->dy, wi->wMax);
      return text;
    }
    default: return "";
  }
}

// The viewers started and not reaped yet.
std::vector<pid_t>& Viewers() {
  static std::vector<pid_t> v;
  return v;
}

void Reap() {
  std::erase_if(Viewers(), [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

void Quit() {
  for (pid_t p : Viewers()) kill(p, SIGTERM);
  for (pid_t p : Viewers()) waitpid(p, nullptr, 0);
  Viewers().clear();
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    std::size_t end = text.find_first_of(" \t", at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

BOOL Start(const std::string& viewer, LPCSTR file, const char* word, const std::string& data) {
  std::vector<std::string> args = Words(viewer);
  std::string linux;
  if (file && *file && dos::LinuxPath(file, &linux) != 0) linux = AnsiToUtf8(file);
  args.insert(args.end(), {"--", linux, word});
  if (!data.empty()) args.push_back(AnsiToUtf8(data));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment({});
  std::vector<char*> envp = EnvironmentPointers(env);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return FALSE;
  Viewers().push_back(pid);
  return TRUE;
}

}  // namespace

BOOL WinHelp(HWND, LPCSTR file, UINT command, std::uintptr_t data) {
  const char* word = CommandWord(command);
  if (!word) return FALSE;
  Reap();
  const std::string text = DataText(command, data);
  const std::string viewer = session::Setting("Help", "Viewer", "");
  if (viewer.find_first_not_of(" \t") == std::string::npos)
    return journal::Append("WinHelp", std::string(file ? file : "") + '\t' + word + '\t' + text) ? TRUE : FALSE;
  if (command == HELP_QUIT) {
    Quit();
    return TRUE;
  }
  return Start(viewer, file, word, text);
}

}  // namespace win
