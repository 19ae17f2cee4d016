// The demonstration's OLE step: an object made in a field, drawn in the
// object server (a process of its own), saved and loaded again.
#include "ole.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/mtf.h"
#include "output/ole.h"
#include "output/ole_attente.h"
#include "win/controls.h"
#include "win/display.h"
#include "win/message.h"
#include "win/session.h"
#include "win/syscolor.h"
#include "win/task.h"
#include "win/window.h"

extern char** environ;

using namespace win;

namespace {

LRESULT FormProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(hwnd, msg, w, l); }

void Pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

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
  kv::bMTF_InitFichiers("KVEXE416.DLL");
  kv::bOLE_Init();
  HINSTANCE inst = TaskInstance(GetCurrentTask());
  WNDCLASS wc{};
  wc.lpfnWndProc = FormProc;
  wc.hInstance = inst;
  wc.hbrBackground = COLOR_BTNFACE + 1;
  wc.lpszClassName = "KVDEMOOLE";
  RegisterClass(&wc);
  HWND form = CreateWindow("KVDEMOOLE", "Champs OLE", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 300, 250, 380, 160, 0,
                           0, inst, nullptr);
  HWND fields[2];
  kv::attente::FEN_Contexte* fen = kv::attente::pstFEN_OuvreFenetre(form, inst);
  for (int i = 0; i < 2; ++i) {
    fields[i] = CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10 + 190 * i, 10, 160, 100, form,
                             static_cast<HMENU>(100 + i), inst, nullptr);
    kv::attente::pstFEN_AjouteChamp(fen, fields[i], i ? "Champ2" : "Champ1", 1, nullptr);
  }
  kv::attente::vFEN_ChargeChampsOle(fen);
  kv::OLE_Document* doc = fen->pstDocumentOle;
  bool ok = doc != nullptr;
  if (ok) {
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
      Pump();
      if (!kv::bOLE_ChampLibre(fields[0])) WaitMessage();
    }
    unsetenv("KVDESSIN_SCRIPT");
  }
  if (ok) std::printf("  an empty KvDessin object made in Champ1; drawn in the server, it came back to the field\n");
  ok = ok && kv::bOLE_SauveFichier(kv::pstOLE_ObjetDuChamp(fields[0]), "C:\\DESSIN.OLE") &&
       kv::nOLE_ChargeObjet(fields[1], doc, "C:\\DESSIN.OLE");
  if (ok) std::printf("  saved to C:\\DESSIN.OLE and loaded into Champ2\n");
  Pump();
  std::string png = session::Root() + "/demo-ole.png";
  if (ok && display::SaveWindow(form, png.c_str())) std::printf("  the window saved as %s\n", png.c_str());
  kv::attente::vFEN_FermeFenetre(fen);
  DestroyWindow(form);
  Pump();
  kv::vMTF_FinFichiers();
  if (!ok) std::printf("  FAILED: the object did not come back from the server, or was not saved and loaded\n");
  return ok;
}
