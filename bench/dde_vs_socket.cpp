// DDEML between two processes of a session against the physical floor: a
// request round trip to the DDEML server process of the tests (ddemlsrv),
// a hot link's update (a poke whose advise comes back), and a plain round
// trip of 16 bytes over a Unix socket pair between two processes, all in
// the same run. Prints each per second and the ratio to the floor.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_args.h"
#include "win/ddeml.h"
#include "win/message.h"
#include "win/session.h"

extern char** environ;

namespace {

using namespace win;

const bench::Usage kUsage{"dde_vs_socket", "[ROUNDS]",
                          "Request round trips and hot-link updates per second between two processes by\n"
                          "DDEML, and 16-byte round trips over a Unix socket pair (default 2,000 rounds)."};

DWORD g_inst = 0;
int g_avis = 0;

HDDEDATA Rappel(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
  if (type != XTYP_ADVDATA) return 0;
  ++g_avis;
  return DDE_FACK;
}

void Pompe() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

std::string Voisin(const char* program) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  return dir.substr(0, dir.rfind('/') + 1) + program;
}

double Socket(int rounds) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    close(sv[0]);
    char b[16];
    while (read(sv[1], b, sizeof b) == static_cast<ssize_t>(sizeof b)) {
      if (write(sv[1], b, sizeof b) != static_cast<ssize_t>(sizeof b)) break;
    }
    _exit(0);
  }
  close(sv[1]);
  char b[16] = "ping";
  double ms = bench::Best(3, [&] {
    for (int i = 0; i < rounds; ++i) {
      if (write(sv[0], b, sizeof b) != static_cast<ssize_t>(sizeof b) ||
          read(sv[0], b, sizeof b) != static_cast<ssize_t>(sizeof b))
        std::exit(1);
    }
  });
  close(sv[0]);
  waitpid(pid, nullptr, 0);
  return rounds * 1000.0 / ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int rounds = static_cast<int>(bench::Number(argc, argv, 1, 2000, 10, 1e7, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  setenv("KV_SESSION", root.c_str(), 1);
  session::Open(root.c_str());
  if (DdeInitialize(&g_inst, Rappel, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 1;
  // The server starts once this process is in the session.
  std::string serveur = Voisin("ddemlsrv");
  char* sargv[] = {serveur.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, serveur.c_str(), nullptr, nullptr, sargv, environ) != 0) return 1;
  HSZ service = DdeCreateStringHandle(g_inst, "KVSERV", CP_WINANSI);
  HSZ sujet = DdeCreateStringHandle(g_inst, "DATA", CP_WINANSI);
  HSZ valeur = DdeCreateStringHandle(g_inst, "Value", CP_WINANSI);
  HCONV c = 0;
  // A loaded machine may take a while to start the server.
  for (int i = 0; i < 3000 && !(c = DdeConnect(g_inst, service, sujet, nullptr)); ++i) {
    Pompe();
    usleep(10000);
  }
  if (!c) {
    std::fprintf(stderr, "dde_vs_socket: no conversation with the server\n");
    return 1;
  }
  double requetes = rounds * 1000.0 / bench::Best(3, [&] {
    for (int i = 0; i < rounds; ++i) {
      HDDEDATA d = DdeClientTransaction(nullptr, 0, c, valeur, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
      if (!d) std::exit(1);
      DdeFreeDataHandle(d);
    }
  });
  if (!DdeClientTransaction(nullptr, 0, c, valeur, CF_TEXT, XTYP_ADVSTART, 5000, nullptr)) return 1;
  double avis = rounds * 1000.0 / bench::Best(3, [&] {
    for (int i = 0; i < rounds; ++i) {
      int avant = g_avis;
      std::string t = std::to_string(i);
      DWORD r = 0;
      if (!DdeClientTransaction(t.data(), static_cast<DWORD>(t.size() + 1), c, valeur, CF_TEXT, XTYP_POKE, 5000, &r))
        std::exit(1);
      while (g_avis == avant) Pompe();
    }
  });
  DdeDisconnect(c);
  DdeUninitialize(g_inst);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  double plancher = Socket(rounds);
  std::printf("DDEML requests per second     %10.0f  (%.1fx the floor's time)\n", requetes, plancher / requetes);
  std::printf("hot link updates per second   %10.0f  (%.1fx the floor's time)\n", avis, plancher / avis);
  std::printf("Unix socket round trips/s     %10.0f  (the floor)\n", plancher);
  return 0;
}
