// kvdbg: the debugger of Korvan programs (KVDBG416 for the 16-bit runtime,
// KVDBG432 for the Win32 one), started by the runtime with "/XCH=..." when
// a program under test stops. A window (fenetre.cpp), or in line mode
// commands on the standard input and answers on the standard output, one a
// line.
//
//   run | trace | over | return | line N      go on, step into, step over,
//                                             run to the caller, run to line N
//   watch EXPR | set EXPR=VALUE               a variable's value (name,
//                                             name[i,j,k], object:member), an assignment
//   stack | where                             the call stack, the location again
//   interrupt                                 the program's run ends (error 2778)
//   quit                                      the debugger ends, the program goes on
//
// At each stop: "stop LINE ELEMENT" then the source of the line, each line
// indented by two blanks; "stack A < B" innermost first; "= VALUE" for a
// watch; "end" when the program ends, "lost" when it vanished.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dyn.h"
#include "echange.h"
#include "etat.h"
#include "fenetre.h"
#include "source.h"
#include "tests/support/cli.h"
#include "win/codepage.h"
#include "win/task.h"

namespace {

using kvdbg::Etat;

void Sortie(const std::string& ansi) {
  std::printf("%s\n", win::AnsiToUtf8(ansi).c_str());
  std::fflush(stdout);
}

void Montre(const Etat& e) {
  std::string element = e.Element();
  Sortie("stop " + std::to_string(e.ligne) + " " + element);
  for (const std::string& l : kvdbg::LignesSource(e.source, element, e.ligne)) Sortie("  " + l);
}

void MontrePile(const Etat& e) {
  std::string s = "stack";
  for (std::size_t i = 0; i < e.pile.size(); ++i) s += (i ? " < " : " ") + e.pile[i];
  Sortie(s);
}

std::string Commande(std::string line, std::string* arg) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = line.find_first_of(" \t", b);
  std::string word = line.substr(b, e == std::string::npos ? e : e - b);
  std::size_t a = e == std::string::npos ? e : line.find_first_not_of(" \t", e);
  *arg = a == std::string::npos ? std::string() : line.substr(a);
  while (!arg->empty() && arg->back() == ' ') arg->pop_back();
  return word;
}

enum class Suite { Attend, Reprend, Fin };

// One command of the person at a stop.
Suite Obeit(kvdbg::Echange& x, Etat& e, const std::string& line) {
  std::string arg, word = Commande(line, &arg);
  auto post = [&](const std::string& t) { return x.Poste(t) ? Suite::Reprend : Suite::Fin; };
  if (word == "run") return post("ACT=TRUN");
  if (word == "trace") return post("ACT=TINT");
  if (word == "over") return post("ACT=TOVR");
  if (word == "return") return post("ACT=OUT");
  if (word == "line") return post("LIG=" + std::to_string(std::strtoul(arg.c_str(), nullptr, 10)) + " ACT=TLIG");
  if (word == "interrupt") return x.Poste("ACT=QUIT"), Suite::Fin;
  if (word == "quit") return x.Poste("ACT=TRUN"), Suite::Fin;
  // A text the block cannot hold whole is refused: cut, an assignment would
  // give the variable another value than the one typed.
  if ((word == "watch" || word == "set") && 4 + 2 + arg.size() > kvdbg::kTexteMax) {
    Sortie("? too long");
    return Suite::Attend;
  }
  // A text holding '=' is an assignment, which the runtime answers nothing.
  if (word == "watch" && !arg.empty() && arg.find('=') == std::string::npos) {
    std::string value;
    if (!x.Poste("WAT=" + kvdbg::Surveillance(win::Utf8ToAnsi(arg))) || !x.Prend(&value))
      return Suite::Fin;
    Sortie("= " + value);
    return Suite::Attend;
  }
  if (word == "set" && arg.find('=') != std::string::npos) return x.Poste("WAT=" + win::Utf8ToAnsi(arg)) ? Suite::Attend : Suite::Fin;
  if (word == "stack") {
    MontrePile(e);
  } else if (word == "where") {
    Montre(e);
  } else if (!word.empty()) {
    Sortie("? " + word);
  }
  return Suite::Attend;
}

// The next line typed, however long; "quit" once the input has ended.
std::string LigneLue() {
  std::string line;
  char part[512];
  while (std::fgets(part, sizeof part, stdin)) {
    line += part;
    if (line.back() == '\n') return line;
  }
  return line.empty() ? "quit" : line;
}

// The line form: the person's commands at each stop.
int Ligne(kvdbg::Echange& x) {
  Etat e;
  std::string t;
  for (;;) {
    if (!x.Prend(&t)) {
      Sortie("lost");
      return 1;
    }
    switch (kvdbg::Note(e, t)) {
      case kvdbg::Texte::arret: {
        Montre(e);
        Suite s = Suite::Attend;
        while (s == Suite::Attend) s = Obeit(x, e, LigneLue());
        if (s == Suite::Fin) return 0;
        break;
      }
      case kvdbg::Texte::repos:
        Sortie("idle");  // the program waits for its user again
        break;
      case kvdbg::Texte::fin:
        Sortie("end");
        return 0;
      case kvdbg::Texte::note:
        break;
    }
  }
}

// The window form unless asked for the line, or when no one types: a
// standard input that is neither a terminal, a pipe nor a file (closed, or
// the null device of a program started from the desktop).
bool FormeFenetre(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcasecmp(argv[i], "/FENETRE") == 0) return true;
    if (strcasecmp(argv[i], "/LIGNE") == 0) return false;
  }
  if (const char* f = std::getenv("KVDBG_FORME")) return strcasecmp(f, "fenetre") == 0;
  struct stat st;
  if (fstat(0, &st) != 0) return true;
  return !isatty(0) && !S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISSOCK(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "/XCH=HANDLE|NAME [/FENETRE|/LIGNE]",
                          "The debugger of Korvan programs, started by the runtime; a window, or in line mode commands "
                          "on the standard input: run, trace, over, return, line N, watch EXPR, set EXPR=VALUE, stack, "
                          "where, interrupt, quit. KVDBG_FORME=fenetre|ligne chooses the form when the runtime starts it."))
    return 0;
  std::string argument;
  for (int i = 1; i < argc; ++i)
    if (strncasecmp(argv[i], "/XCH=", 5) == 0) argument = argv[i] + 5;
  kv::vDynInit();
  kvdbg::Echange x;
  if (argument.empty() || !x.Ouvre(argument)) {
    std::fprintf(stderr, "kvdbg: no exchange block %s\n", argument.c_str());
    return 2;
  }
  x.Repond();
  return FormeFenetre(argc, argv) ? kvdbg::Fenetre(x) : Ligne(x);
}
