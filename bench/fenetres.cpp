// Opening, painting and closing a window of 100 controls (labels, input
// fields and push buttons) again and again, as a host program does it
// through the runtime's command entry: OUVRE, every message dispatched
// until the window is painted, FERME. Prints the time per window and per
// control on the display in use (headless by default; KV_DISPLAY=x11 under
// an X server). Each figure is the best of a few runs.
//
// fenetres [WINDOWS] (default 1,000).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_args.h"
#include "hote.h"
#include "lib/project.h"
#include "lib/style.h"
#include "lib/window.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/session.h"
#include "win/task.h"

namespace {

constexpr int CONTROLS = 100;

const bench::Usage kUsage{"fenetres", "[WINDOWS]",
                          "Opens, paints and closes a window of 100 controls (34 labels, 33 input fields, 33 push\n"
                          "buttons) WINDOWS times (default 1,000) through the runtime's command entry, and prints\n"
                          "the time per window and per control on the display in use."};

// 100 controls on a grid of three columns: a label, a field, a button.
std::string Description() {
  std::string d = "window GRILLE\ntitle \"Grille\"\nsize 600 440\n";
  for (int i = 0; i < CONTROLS; ++i) {
    int row = i / 3, x = 10 + 200 * (i % 3), y = 8 + 13 * row;
    std::string n = std::to_string(i);
    switch (i % 3) {
      case 0: d += "label L" + n + " " + std::to_string(x) + " " + std::to_string(y) + " 90 12 \"Libell\xE9 " + n + "\"\n"; break;
      case 1: d += "field F" + n + " " + std::to_string(x) + " " + std::to_string(y) + " 90 12 \"\"\n"; break;
      default: d += "button B" + n + " " + std::to_string(x) + " " + std::to_string(y) + " 90 12 \"Bouton " + n + "\"\n"; break;
    }
  }
  return d;
}

// Every message of the client dispatched: the window and its controls painted.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  win::display::Flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int windows = static_cast<int>(bench::Number(argc, argv, 1, 1000, 1, 1e6, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  std::filesystem::create_directories(root + "/drive_c/APP");
  std::string err = kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "");
  if (err.empty()) err = kvfix::MakeWindowFile("C:\\APP\\GRILLE.KVW", Description());
  kvhost::Entrees e;
  if (err.empty() && !kvhost::LieEntrees("KVEXE416.DLL", &e)) err = "cannot bind the runtime KVEXE416";
  if (!err.empty()) {
    std::fprintf(stderr, "fenetres: %s\n", err.c_str());
    return 1;
  }
  kvhost::Client client("FENETRES", e);
  if (!client.Register()) {
    std::fprintf(stderr, "fenetres: the runtime refused the registration\n");
    return 1;
  }
  win::TaskSwitch(client.task());
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  bool ok = true;
  auto cycle = [&] {
    ok = client.Send("OUVRE,GRILLE.KVW").code == 3 && ok;
    Pump();
    ok = client.Send("FERME").code == 6 && ok;
    Pump();
  };
  cycle();  // the first load reads the style sheet
  int runs = windows >= 100 ? 3 : 1;
  double ms = bench::Best(runs, [&] {
    for (int i = 0; i < windows; ++i) cycle();
  });
  if (!ok) {
    std::fprintf(stderr, "fenetres: a window did not open or close\n");
    return 1;
  }
  const char* mode = win::display::CurrentMode() == win::display::Mode::x11 ? "x11" : "headless";
  std::printf("display %s, %d windows of %d controls: %.3f ms a window, %.2f us a control\n", mode, windows,
              CONTROLS, ms / windows, 1000.0 * ms / windows / CONTROLS);
  std::filesystem::remove_all(root);
  return 0;
}
