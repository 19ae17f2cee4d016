// Fuzz target of the window loader: any bytes, taken as a window file by a
// registered client, must be refused with the loader's answer or loaded
// into a window with its controls (then destroyed), never crash or read
// outside their blocks. The seeds are toolkit-built windows of every kind
// of control the loader makes.
//
// Built with -fsanitize=fuzzer (KV_LIBFUZZER, with clang) it is a libFuzzer
// target; otherwise main() loads the seeds and random edits of them for a
// bounded time: chg_fuzz [--seconds N] [--seed S].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/ins.h"
#include "hote.h"
#include "lib/style.h"
#include "lib/window.h"
#include "tests/support/fuzz.h"
#include "vazovar/chg.h"
#include "win/dos.h"
#include "win/msgbox.h"

namespace {

// Seeds: a window of each kind the control pass makes.
const char* const kSeeds[] = {
    "window A\ntitle \"Fiche\"\nsize 300 200\nlabel L 10 10 100 16 \"\\x1bTRNom\"\nfield F 10 30 100 -1 \"Nom\" "
    "mask \"999\"\nbutton B 10 60 80 24 \"&Ok\" role validation\nscrollbar S 200 10 -1 100\n",
    "window B\nlist LI 10 10 120 80 \"Villes\" rows 4\ncombo CO 140 10 100 -1 \"Pays\" items \"A,B,C\"\n"
    "selector SE 10 100 120 60 \"Choix\" options \"Un|Deux\"\ncheckboxes CH 140 100 120 60 \"Cases\" options "
    "\"X|Y\" columns 2\nmenu 1 \"&Fichier\"\nmenu 2 \"&Quitter:fin\" access \"A\"\n",
    "window C\ntable T 10 10 200 100\ncolumn C1 80 \"Un\"\ncolumn C2 80 \"Deux\" kind numeric\n"
    "tabs O 10 120 200 60 panes \"A;;;;&Un|B;G;;;Deux\"\nimage I 220 10 60 60 \"\"\nmessagebar\n",
};

kvhost::Entrees gEntrees{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
std::vector<std::string> gGraines;
kvhost::Client* gClient = nullptr;

std::string Lit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Demarre() {
  const std::string root = std::getenv("KV_SESSION");
  std::filesystem::create_directories(root + "/drive_c/APP");
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  if (!kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "").empty()) std::abort();
  int n = 0;
  for (const char* s : kSeeds) {
    const std::string name = "C:\\APP\\G" + std::to_string(n++) + ".KVW";
    if (!kvfix::MakeWindowFile(name, s).empty()) std::abort();
    std::string linux;
    win::dos::LinuxPath(name.c_str(), &linux);
    gGraines.push_back(Lit(linux));
  }
  // The client lives as long as the process: ending it at exit would run
  // after the platform's own ends.
  gClient = new kvhost::Client("CHGFUZZ", gEntrees);
  if (!gClient->Register()) std::abort();
}

const std::string& Root() { return kvtest::fuzz::Session("kvchgfuzz", Demarre); }

void RunOne(const std::uint8_t* data, std::size_t size) {
  const std::string root = Root();
  {
    std::ofstream out(root + "/drive_c/APP/FUZZ.KVW", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kv::CHG_Demande request{};
  request.nX = request.nY = -1;
  kv::nCHG_ChargeDescription("FUZZ", &request);
  if (request.pContexte) {
    // Closed as the close step does: its name free for the next input.
    const std::int16_t row = request.pContexte->nLigneRegistre;
    kv::bFEN_DetruitContexte(request.pContexte);
    kv::vFEN_RetireFenetre(row);
  }
  win::MsgBoxClearJournal();
}

}  // namespace

constexpr char kUsage[] = "[--seconds S (5)] [--seed N]";

#if KV_LIBFUZZER
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return kvtest::fuzz::InitialiseAvecGraines(argc, argv, kUsage, Root, gGraines);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunOne(data, size);
  return 0;
}

#ifndef KV_LIBFUZZER
int main(int argc, char** argv) {
  return kvtest::fuzz::Principal("chg_fuzz", argc, argv, kUsage, [] { Root(); }, gGraines, RunOne);
}
#endif
