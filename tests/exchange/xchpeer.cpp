// The other running program of the exchange tests: loads KVDE by name, as
// the runtime does, and plays one part chosen by its first argument.
//
//   echo       answers the client hand-shake, then answers each message with
//              "ECHO:" and its data (topic MODE: the show mode it was started
//              with; topic QUEUE: its command tail), until a message with
//              topic FIN; then TERM.
//   refuse     answers the server hand-shake with "?".
//   abandonne  NAME: sends PRET (its pid) to NAME and ends 300 ms later
//              without TERM, as a program that crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/cli.h"
#include "win/memory.h"
#include "win/task.h"

namespace {

using InitFn = std::int16_t (*)(std::uint16_t*, char*, char*, char*, char*, char**, char**, char**,
                                char**);
using ExecFn = std::int16_t (*)(const char*, std::uint16_t*, char*, char*, char*, char*);

ExecFn g_exec;
std::uint16_t g_handle;
char g_emet[9], g_nom[9], g_sujet[31], g_donnees[101];
char *g_vEmet, *g_vNom, *g_vSujet, *g_vDonnees;

std::int16_t Cmd(const std::string& c) { return g_exec(c.c_str(), &g_handle, nullptr, nullptr, nullptr, nullptr); }

// The command tail of the program's segment prefix.
std::string Queue() {
  const auto* psp = static_cast<const char*>(win::PtrFromFar(win::MAKELP(win::GetCurrentPDB(), 0), 256));
  return psp ? std::string(psp + 0x81, static_cast<unsigned char>(psp[0x80])) : "";
}

int Echo() {
  if (Cmd("CLIENT,10") != 0) return 2;
  for (;;) {
    if (Cmd("RECUP,*,*,20") != 0) return 3;
    std::string sujet = g_vSujet, de = g_vEmet, donnees = g_vDonnees;
    if (sujet == "FIN") return Cmd("TERMINE");
    const char* mode = std::getenv("KV_SHOWCMD");
    std::string reponse = sujet == "MODE" ? std::string(mode ? mode : "") : sujet == "QUEUE" ? Queue() : "ECHO:" + donnees;
    if (Cmd("ENVOI," + de + "," + sujet + "," + reponse) != 0) return 4;
  }
}

int Refuse() {
  if (Cmd("RECUP,*,INIT,10") != 0) return 2;
  Cmd("ENVOI," + std::string(g_vEmet) + ",INIT,?");
  Cmd("RECUP,*,FIN,10");
  return Cmd("TERMINE");
}

int Abandonne(const char* vers) {
  Cmd("ENVOI," + std::string(vers) + ",PRET," + std::to_string(getpid()));
  usleep(300000);
  _exit(0);  // no TERM, no unload
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "echo | refuse | abandonne NAME",
                          "The other program of the message-exchange tests (see its source)."))
    return 0;
  if (argc < 2) return 1;
  win::HINSTANCE lib = win::LoadLibrary("KVDE");
  if (lib < 32) return 10;
  auto init = reinterpret_cast<InitFn>(win::GetProcAddress(lib, "InitDDE"));
  g_exec = reinterpret_cast<ExecFn>(win::GetProcAddress(lib, "EXECCOMMANDEDDE"));
  if (!init || !g_exec) return 11;
  if (init(&g_handle, g_emet, g_nom, g_sujet, g_donnees, &g_vEmet, &g_vNom, &g_vSujet, &g_vDonnees) != 0)
    return 12;
  std::string mode = argv[1];
  if (mode == "echo") return Echo();
  if (mode == "refuse") return Refuse();
  if (mode == "abandonne" && argc > 2) return Abandonne(argv[2]);
  return 1;
}
