// Fuzz target of the style-file reader: any bytes, taken as the KV.STY of a
// registered client, are read when it next loads a window; every control
// of the window gets its rectangles and aspects from what was read, or the
// load is refused with the reader's message, never a crash or a read
// outside a block. The seeds are toolkit-built sheets, the default one and
// one with a style of every kind; the windows loaded name those styles.
//
// Built with -fsanitize=fuzzer (KV_LIBFUZZER, with clang) it is a libFuzzer
// target; otherwise main() reads the seeds and random edits of them for a
// bounded time: sty_fuzz [--seconds N] [--seed S].
#include <cstdio>
#include <cstdlib>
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
#include "vazovar/sty.h"
#include "win/dos.h"
#include "win/msgbox.h"

namespace {

const char* const kFeuilles[] = {
    "",
    "label 2 ROUGE\ntext 255 0 0\nalign centre\nframe sunken 2\nfield 2 ZONE\nplacement above\ncaption Arial 10 700\n"
    "margins 2 2 2 2\nbutton 2 BOUTON\nlook raised\nfont Courier_New 12\npicture 2 IMAGE\nfont Arial 10\n"
    "combo 2 COMBO\nback 255 255 0\nlist 2 LISTE\nplacement line\nscroll 2 BARRE\nimage 2 CADRE\n"
    "frame line 1\nback transparent\ncheck 2 CASES\nmargins 4 4 4 4\nselect 2 CHOIX\ntext system 8\n",
};

// A window with a control of every kind the sheets describe, those that can
// name one naming style 2.
const char kFenetre[] =
    "window A\ntitle \"Fiche\"\nsize 300 240\nlabel L 10 10 100 16 \"Nom\" style 2\nfield F 10 30 100 -1 \"Nom\" "
    "style 2\nbutton B 10 60 80 24 \"&Ok\" style 2\nscrollbar S 200 10 -1 100\n"
    "list LI 10 100 120 60 \"Villes\" rows 3 style 2\ncombo CO 140 100 100 -1 \"Pays\" items \"A,B\"\n"
    "selector SE 10 170 120 60 \"Choix\" options \"Un|Deux\" style 2\ncheckboxes CH 140 170 120 60 \"Cases\" "
    "options \"X|Y\" style 2\nimage I 220 10 60 60 \"\" style 2\n";

kvhost::Entrees gEntrees{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
std::vector<std::string> gGraines;
kvhost::Client* gClient = nullptr;
std::string gStyle;

std::string Lit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The window loaded with a sheet of these bytes (destroyed again); whether
// it loaded.
bool Charge(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(gStyle, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The next load reads the sheet again.
  kv::vSTY_LibereStyles();
  kv::CHG_Demande request{};
  request.nX = request.nY = -1;
  kv::nCHG_ChargeDescription("A", &request);
  const bool loaded = request.pContexte != nullptr;
  if (loaded) {
    // Closed as the close step does: its name free for the next input.
    const std::int16_t row = request.pContexte->nLigneRegistre;
    kv::bFEN_DetruitContexte(request.pContexte);
    kv::vFEN_RetireFenetre(row);
  }
  win::MsgBoxClearJournal();
  return loaded;
}

void Demarre() {
  const std::string root = std::getenv("KV_SESSION");
  std::filesystem::create_directories(root + "/drive_c/APP");
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  win::dos::LinuxPath("C:\\APP\\KV.STY", &gStyle);
  for (const char* f : kFeuilles) {
    if (!kvfix::MakeStyleSheet("C:\\APP\\KV.STY", f).empty()) std::abort();
    gGraines.push_back(Lit(gStyle));
  }
  if (!kvfix::MakeWindowFile("C:\\APP\\A.KVW", kFenetre).empty()) std::abort();
  // The client lives as long as the process: ending it at exit would run
  // after the platform's own ends.
  gClient = new kvhost::Client("STYFUZZ", gEntrees);
  if (!gClient->Register()) std::abort();
  // Each seed sheet styles the window.
  for (const std::string& g : gGraines)
    if (!Charge(reinterpret_cast<const std::uint8_t*>(g.data()), g.size())) std::abort();
}

const std::string& Root() { return kvtest::fuzz::Session("kvstyfuzz", Demarre); }

void RunOne(const std::uint8_t* data, std::size_t size) {
  Root();
  Charge(data, size);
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
  return kvtest::fuzz::Principal("sty_fuzz", argc, argv, kUsage, [] { Root(); }, gGraines, RunOne);
}
#endif
