// The demonstration's OLE step: an object made in a field, drawn in the
// object server (a process of its own), saved and loaded again.
#include "ole.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/cmd.h"
#include "core/ins.h"
#include "hote.h"
#include "kv/segment.h"
#include "lib/style.h"
#include "lib/window.h"
#include "output/ole.h"
#include "vazovar/fen_boucle.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/session.h"
#include "win/task.h"
#include "win/window.h"

extern char** environ;

using namespace win;

namespace {

// kvdessin beside this program enters itself in the session's registry.
bool RegisterServer() {
  char self[144];
  GetModuleFileName(0, self, sizeof self);  // maps this program's folder on a drive, as the server will
  std::string exe = ModuleLinuxPath(GetModuleHandle("KVDEMO"));
  exe = exe.substr(0, exe.rfind('/') + 1) + "kvdessin";
  std::string arg = "-Register";
  char* argv[] = {exe.data(), arg.data(), nullptr};
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the server's sheet point (x, y) is on the screen.
std::string At(int x, int y) {
  RECT r{0, 0, 320, 200};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
  return std::to_string(40 - r.left + 2 * x) + " " + std::to_string(30 - r.top + 2 * y);
}

}  // namespace

bool DemoOle() {
  if (!RegisterServer()) {
    std::printf("  FAILED: kvdessin, beside kvdemo, could not register itself\n");
    return false;
  }
  std::printf("  kvdessin -Register: the class KvDessin, its verbs and its program in REG.DAT\n");
  // A window of two OLE fields, built by the toolkit and opened by a client
  // as a host opens it: the loader makes its document and its fields.
  std::filesystem::create_directories(session::Root() + "/drive_c/DEMOOLE");
  std::string why = kvfix::MakeStyleSheet("C:\\DEMOOLE\\KV.STY", "");
  if (why.empty())
    why = kvfix::MakeWindowFile("C:\\DEMOOLE\\DESSINS.KVW",
                                "window DESSINS\ntitle \"Champs OLE\"\nposition 300 250\nsize 360 120\n"
                                "ole CHAMP1 10 10 160 100 \"\"\nole CHAMP2 190 10 160 100 \"\"\n");
  if (!why.empty()) {
    std::printf("  FAILED: the window of OLE fields could not be built: %s\n", why.c_str());
    return false;
  }
  win::SegmentGuard home(KvSegment());  // the client's data selected only while the step runs
  kvhost::Client client("KVDEMOOLE", kvhost::Entrees{&KVINITINSTANCE, &FININSTANCE, &KVCALLC});
  bool opened = client.Register();
  if (opened) {
    // The client runs in its application's folder, where KV.STY is.
    dos::SetCurrentDrive(2);
    dos::ChangeDir("C:\\DEMOOLE");
    opened = client.Send("OUVRE,DESSINS.KVW").code == 3;
  }
  if (!opened) {
    std::printf("  FAILED: a client could not open C:\\DEMOOLE\\DESSINS.KVW\n");
    return false;
  }
  const std::uint16_t key = SelectorOf(client.data());
  HWND form = HEXE_GETHANDLEFROMKORVANNAME(key, "DESSINS");
  HWND fields[2] = {HEXE_GETHANDLEFROMKORVANNAME(key, "DESSINS.CHAMP1"),
                    HEXE_GETHANDLEFROMKORVANNAME(key, "DESSINS.CHAMP2")};
  kv::bINS_SelectionneClient(key);
  kv::OLE_Document* doc = fields[0] ? kv::pstOLE_DocumentDuChamp(fields[0]) : nullptr;
  bool ok = doc != nullptr && fields[1];
  if (ok) {
    std::printf("  the window DESSINS.KVW (two OLE fields, built by kvfix) opened by a client: its OLE document\n");
    // A person draws two lines and a word in the server, then "Quitter et revenir".
    std::string script = session::Root() + "/demo-dessin.txt";
    std::ofstream(script) << "wait 200\nmove " << At(10, 10) << "\ndown\nmove " << At(150, 90) << "\nup\nmove "
                          << At(10, 90) << "\ndown\nmove " << At(150, 10)
                          << "\nup\nkey VK_MENU+O\nkey X\nclick " << At(40, 40)
                          << "\ntype Bonjour\nkey VK_RETURN\nkey VK_MENU+F\nkey Q\n";
    setenv("KVDESSIN_SCRIPT", script.c_str(), 1);
    std::int16_t slot = kv::nOLE_NouvelObjet(fields[0], doc, "KvDessin", "CHAMP1", nullptr);
    ok = slot != kv::OLE_AUCUN && kv::bOLE_CreeObjet(doc->pstObjets[slot], nullptr);
    while (ok && !kv::bOLE_ChampLibre(fields[0])) {
      kv::bRUN_BoucleMessages();
      if (!kv::bOLE_ChampLibre(fields[0])) WaitMessage();
    }
    unsetenv("KVDESSIN_SCRIPT");
  }
  if (ok) std::printf("  an empty KvDessin object made in CHAMP1; drawn in the server, it came back to the field\n");
  ok = ok && kv::bOLE_SauveFichier(kv::pstOLE_ObjetDuChamp(fields[0]), "C:\\DEMOOLE\\DESSIN.OLE") &&
       kv::nOLE_ChargeObjet(fields[1], doc, "C:\\DEMOOLE\\DESSIN.OLE");
  if (ok) std::printf("  saved to C:\\DEMOOLE\\DESSIN.OLE and loaded into CHAMP2\n");
  kv::bRUN_BoucleMessages();
  std::string png = session::Root() + "/demo-ole.png";
  if (ok && display::SaveWindow(form, png.c_str())) std::printf("  the window saved as %s\n", png.c_str());
  if (IsWindow(form)) client.Send("FERME");
  if (!ok) std::printf("  FAILED: the object did not come back from the server, or was not saved and loaded\n");
  return ok;
}
