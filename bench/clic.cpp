// The click-to-code path: a click on a push button posted as input, its
// event code run and the field it changes painted, again and again, on a
// window a host program opened. Each click goes through the stages a person's
// click goes through, timed one by one:
//   queue      the button press and release posted and taken from the queue;
//   procedure  those messages dispatched: the button's procedure, the focus
//              leaving the field, the runtime event posted;
//   event      the message-loop step once, taking the runtime events: the
//              focus machine and the code step, less the interpreter's share;
//   interpreter the same code run alone as a code step after each click;
//   paint      what is left to paint once the field's text is set (a field
//              may repaint as its text is set, inside the event step) and the
//              display brought up to date.
// Prints the time a click and the share of each stage.
//
// clic [CLICKS] (default 10,000).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_args.h"
#include "fiche_hote.h"
#include "controls/chp_objet.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "hote.h"
#include "kv/segment.h"
#include "lib/project.h"
#include "lib/style.h"
#include "lib/window.h"
#include "vazovar/eve_code.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/run_etape.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/session.h"
#include "win/task.h"
#include "win/window.h"

namespace {

const bench::Usage kUsage{"clic", "[CLICKS]",
                          "Clicks a push button CLICKS times (default 10,000) on a window opened through the\n"
                          "runtime's command entry; its event code changes an input field, which is painted.\n"
                          "Prints the time a click and the share of each stage (queue, procedure, event step,\n"
                          "interpreter, paint) on the display in use."};

const char kFenetre[] = R"(window FICHE
title "Fiche"
size 280 120
field NOM 60 10 150 -1 ""
button OK 60 80 70 24 "OK"
sarbo
module OK.SOR
var NOM none flags=ext
const T "Bonjour"
code
  PUSHREF NOM
  PUSHSTR T
  ASSIGN
  RET
end
endsarbo
)";

using Horloge = std::chrono::steady_clock;
double Us(Horloge::time_point a, Horloge::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

enum Etape { QUEUE, PROCEDURE, EVENEMENT, INTERPRETEUR, PEINTURE, ETAPES };
const char* const kNoms[ETAPES] = {"queue", "procedure", "event step", "interpreter", "paint"};

// The procedure stage, in a function of its own so that a profiler can
// collect it alone (valgrind --toggle-collect='*Distribue*').
__attribute__((noinline)) void Distribue(win::MSG* q, int n) {
  for (int k = 0; k < n; ++k) {
    win::TranslateMessage(&q[k]);
    win::DispatchMessage(&q[k]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int clicks = static_cast<int>(bench::Number(argc, argv, 1, 10000, 1, 1e7, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::SegmentGuard guard(KvSegment());
  bench::Fiche fiche = bench::OuvreFiche("clic", root, kFenetre);
  kv::FEN_Contexte* w = fiche.fenetre;
  if (!w) return 1;
  kv::FEN_Objet* ok = w ? kv::pstFEN_ChercheObjet(w, "OK", nullptr) : nullptr;
  kv::FEN_Objet* nom = w ? kv::pstFEN_ChercheObjet(w, "NOM", nullptr) : nullptr;
  if (!ok || !nom) {
    std::fprintf(stderr, "clic: the window has no button or field\n");
    return 1;
  }
  win::HWND button = ok->hControle ? ok->hControle : ok->hObjet, field = nom->hControle;
  win::RECT r;
  win::GetWindowRect(button, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  bench::Pompe();
  bench::UnePasse(w);
  double t[ETAPES] = {};
  int changed = 0;
  win::MSG queued[16];
  // The interpreter's share: the click code alone, as a code step run at once
  // after each click, so that every stage is timed under the same load.
  const win::FARPTR code = kv::lpEVE_CodeFenetre(w, ok->nCodes[kv::CHG_CLI]);
  for (int i = 0; i < clicks; ++i) {
    win::SetWindowText(field, "");
    bench::Pompe();
    auto t0 = Horloge::now();
    win::inject::Click(x, y);
    int n = 0;
    while (n < 16 && win::PeekMessage(&queued[n], 0, 0, 0, win::PM_REMOVE)) ++n;
    auto t1 = Horloge::now();
    Distribue(queued, n);
    auto t2 = Horloge::now();
    bench::UnePasse(w);
    auto t3 = Horloge::now();
    win::UpdateWindow(field);
    win::display::Flush();
    auto t4 = Horloge::now();
    char text[16] = {};
    win::GetWindowText(field, text, sizeof text);
    changed += std::string(text) == "Bonjour";
    auto c0 = Horloge::now();
    if (kv::nEVE_PrepareTraitement(w, code, 0, kv::EVE_CLIC, ok) == 2) kv::bRUN_ExecuteEtape(w, 2, 1);
    t[INTERPRETEUR] += Us(c0, Horloge::now());
    t[QUEUE] += Us(t0, t1);
    t[PROCEDURE] += Us(t1, t2);
    t[EVENEMENT] += Us(t2, t3);
    t[PEINTURE] += Us(t3, t4);
  }
  t[EVENEMENT] = t[EVENEMENT] > t[INTERPRETEUR] ? t[EVENEMENT] - t[INTERPRETEUR] : 0;
  if (changed != clicks) {
    std::fprintf(stderr, "clic: %d of %d clicks changed the field\n", changed, clicks);
    return 1;
  }
  double total = 0;
  for (double v : t) total += v;
  const char* mode = win::display::CurrentMode() == win::display::Mode::x11 ? "x11" : "headless";
  std::printf("display %s, %d clicks: %.2f us a click (goal 50)\n", mode, clicks, total / clicks);
  for (int s = 0; s < ETAPES; ++s)
    std::printf("  %-12s %8.2f us  %5.1f %%\n", kNoms[s], t[s] / clicks, total > 0 ? 100.0 * t[s] / total : 0.0);
  fiche.client->Send("FERME");
  std::filesystem::remove_all(root);
  return 0;
}
