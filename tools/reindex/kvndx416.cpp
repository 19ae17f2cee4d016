// KVNDX416: the reindex tool's program. It binds the engine, drives the
// runtime as a client program (bound on its first command) and runs its
// command line: the command of one file, or a batch list.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hote.h"
#include "tests/support/cli.h"
#include "tools/reindex/ndx.h"
#include "win/codepage.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace {

struct Runtime {
  kvhost::Entrees entrees;
  std::unique_ptr<kvhost::Client> client;
  bool lie = false, enregistre = false;
};

[[noreturn]] void Arret(const char* text) {
  win::MessageBox(0, win::Utf8ToAnsi(text).c_str(), "Erreur", win::MB_ICONSTOP);
  std::exit(0);
}

kv::ndx::Reponse Envoie(Runtime* r, const std::string& command) {
  if (!r->lie) {
    if (!kvhost::LieEntrees("KVEXE416.DLL", &r->entrees))
      Arret("La résolution des liens avec la DLL Korvan a échouée.\nProgramme arrêté!");
    r->client = std::make_unique<kvhost::Client>("KVNDX416", r->entrees);
    r->lie = true;
  }
  // A refused registration is tried again by every later command.
  if (!r->enregistre && !(r->enregistre = r->client->Register())) return {"*E*", 0, {}};
  kvhost::Reponse a = r->client->Send(command);
  return kv::ndx::stNDX_Reponse(a.key, a.text, a.contents, a.field);
}

}  // namespace

int main(int argc, char** argv) {
  if (kvtest::AnswersHelp(argc, argv, "A=ANALYSIS G=FILE [/N S|C|T] [/NCOK] [/M] [/LANG3] [/CLE=KEYS] | /D[=PATH] | /V | /$BATCH",
                          "Rebuilds the indexes of a QF data file from its records (A= the analysis, G= the\n"
                          "file's name in it), or of every file a batch list names; /D lists the file's\n"
                          "description, data files and indexes, /V checks the analysis's own files."))
    return 0;
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  Runtime runtime;
  kv::ndx::Outil outil;
  outil.envoi = [&](const std::string& c) { return Envoie(&runtime, c); };
  // A fatal engine error ends the client before the program stops.
  outil.fin = [&] { runtime.client.reset(); };
  if (kv::ndx::nNDX_LieMoteur(&outil.moteur)) {
    outil.Envoie("info,Unable to load DLL");
    return 0;
  }
  // The files the tool and the engine hold at once.
  if (win::SetHandleCount(100) < 100) {
    kv::ndx::vNDX_FinMoteur(&outil.moteur);
    return 0;
  }
  // The tool's project is opened only from its library: the runtime ends
  // the program on a project it cannot find.
  if (outil.Envoie("BIBLI,DISK,KVINDX.KVL/EXE").code != "*E*") outil.Envoie("Projet,KVINDX");
  kv::ndx::vNDX_LigneDeCommande(&outil, line);
  kv::ndx::vNDX_FinMoteur(&outil.moteur);
  return 0;
}
