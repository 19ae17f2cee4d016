// The other side of the debugger link as a faulty debugger plays it: the
// runtime starts it in place of the debugger ("/XCH=..."), and it plays the
// part DBGPAIR names, writing each text it takes and what it saw at the end
// as lines of the file DBGPAIR_JOURNAL, after the block's name or handle.
//
//   muet     never answers the start (the pending word stays set)
//   fige     answers the start, then takes nothing
//   moitie   takes texts until the runtime waits, then begins a text of its
//            own and never finishes it
//   hostile  takes texts until the runtime waits, then posts blocks of
//            1,025 bytes without an end, with a huge sequence word, a line
//            and an index out of range and a command across the end of the
//            text; then answers ACT=TLIG
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/cli.h"
#include "win/memory.h"
#include "win/sharedmem.h"
#include "win/task.h"

namespace {

constexpr std::size_t kTexte = 1024;

std::uint8_t* g_base;
std::size_t g_mot = 2;
win::HGLOBAL g_bloc;
void* g_mapping;
std::FILE* g_journal;

std::uint32_t Lit(std::size_t at) {
  if (g_mot == 4) return __atomic_load_n(reinterpret_cast<std::uint32_t*>(g_base + at), __ATOMIC_ACQUIRE);
  return __atomic_load_n(reinterpret_cast<std::uint16_t*>(g_base + at), __ATOMIC_ACQUIRE);
}

void Ecrit(std::size_t at, std::uint32_t v) {
  if (g_mot == 4)
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(g_base + at), v, __ATOMIC_RELEASE);
  else
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(g_base + at), static_cast<std::uint16_t>(v), __ATOMIC_RELEASE);
}

std::size_t Pending() { return 0; }
std::size_t Pret() { return g_mot; }
std::size_t Sequence() { return 2 * g_mot; }
char* Texte() { return reinterpret_cast<char*>(g_base + 3 * g_mot); }

bool Ouvre(const std::string& argument) {
  if (argument.find_first_not_of("0123456789") == std::string::npos) {
    g_bloc = win::GlobalMapShared(static_cast<win::DWORD>(std::stoul(argument)));
    g_base = g_bloc ? static_cast<std::uint8_t*>(win::GlobalLock(g_bloc)) : nullptr;
  } else {
    g_mot = 4;
    g_mapping = win::w32::OpenFileMapping(win::w32::FILE_MAP_ALL_ACCESS, 0, argument.c_str());
    g_base = g_mapping ? static_cast<std::uint8_t*>(win::w32::MapViewOfFile(
                             g_mapping, win::w32::FILE_MAP_ALL_ACCESS, 0, 0, 3 * 4 + kTexte + 1))
                       : nullptr;
  }
  return g_base != nullptr;
}

bool RuntimePresent() { return g_mapping ? win::FileMappingShared(g_mapping) : win::GlobalSharedPeerAlive(g_bloc); }

void Repos(long ms) {
  struct timespec t{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&t, nullptr);
}

void Note(const std::string& line) {
  std::fprintf(g_journal, "%s\n", line.c_str());
  std::fflush(g_journal);
}

// The runtime's next text within `ms`; false when none came.
bool Prend(std::string* text, long ms) {
  for (long t = 0; t < ms; ++t) {
    if (Lit(Pending()) && Lit(Pret())) {
      text->assign(Texte(), strnlen(Texte(), kTexte));
      Ecrit(Pret(), 0);
      Ecrit(Pending(), 0);
      Note(*text);
      return true;
    }
    Repos(1);
  }
  return false;
}

// Takes texts until the runtime says it waits for a command.
bool AttendCommande() {
  std::string t;
  while (Prend(&t, 5000))
    if (t == "ACT=STATE+") return true;
  return false;
}

// Posts `text` (at most 1,025 bytes, no end added when it fills them) and
// waits for the runtime to take it.
void Poste(const std::string& text, std::uint32_t sequence) {
  if (g_mot == 2) sequence &= 0xFFFF;
  Ecrit(Sequence(), sequence);
  Ecrit(Pending(), 1);
  std::memcpy(Texte(), text.data(), text.size());
  if (text.size() <= kTexte) Texte()[text.size()] = 0;
  Ecrit(Pret(), 1);
  for (int t = 0; t < 3000 && Lit(Pending()) && Lit(Sequence()) == sequence; ++t) Repos(1);
}

// Takes and notes the runtime's texts until it is gone.
void JusquaLaFin(bool take) {
  std::string t;
  for (int i = 0; i < 60000 && RuntimePresent(); ++i) {
    if (!take || !Prend(&t, 10)) Repos(10);
  }
  Note("fin seq=" + std::to_string(Lit(Sequence())));
}

// Three hostile posts, each of 1,025 bytes without an end but the last: a
// line out of range and an expression that runs to the end of the text; a
// command whose last letter lies past the 1,024 characters; an index out
// of range. The runtime answers the two readings and takes no command: a
// runtime that read past the text would now be stepping over.
void Hostile() {
  if (!AttendCommande()) return Note("no wait");
  std::string ligne = "LIG=4294967299 WAT=\xAB";
  ligne.resize(kTexte + 1, 'N');
  std::string commande(kTexte - 7, ' ');
  commande += "ACT=TOVR";
  std::string t;
  Poste(ligne, g_mot == 4 ? 0xFFFFFFFFu : 0xFFFFu);
  Prend(&t, 5000);
  Poste(commande, Lit(Sequence()) + 1);
  if (Prend(&t, 300)) return JusquaLaFin(true);
  Poste("WAT=T[70000,1]", Lit(Sequence()) + 1);
  Prend(&t, 5000);
  if (Prend(&t, 300)) return JusquaLaFin(true);
  Poste("ACT=TLIG", Lit(Sequence()) + 1);
  JusquaLaFin(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "/XCH=BLOCK (part in DBGPAIR, journal in DBGPAIR_JOURNAL)",
                          "A faulty debugger the runtime starts in the link's tests."))
    return 0;
  const char* part = std::getenv("DBGPAIR");
  const char* journal = std::getenv("DBGPAIR_JOURNAL");
  if (argc < 2 || std::strncmp(argv[1], "/XCH=", 5) != 0 || !part || !journal) return 2;
  g_journal = std::fopen(journal, "a");
  if (!g_journal || !Ouvre(argv[1] + 5)) return 3;
  Note(std::string("xch=") + (argv[1] + 5));
  std::string p = part;
  if (p == "muet") {
    JusquaLaFin(false);
    return 0;
  }
  Ecrit(Pending(), 0);  // the start answered
  if (p == "fige") {
    JusquaLaFin(false);
  } else if (p == "moitie") {
    if (AttendCommande()) Ecrit(Pending(), 1);
    JusquaLaFin(false);
  } else if (p == "hostile") {
    Hostile();
  }
  return 0;
}
