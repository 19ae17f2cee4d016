// A list control of the runtime against the platform's bare LISTBOX:
// ELEMENTS elements added one by one (the runtime's way is the add
// operation a ListeAjoute runs: the element store, its colour codes, the
// LISTBOX's text and item data), then the list scrolled down a line at a
// time to its end and painted after each line (the runtime's list draws
// its elements itself, cell by cell; the bare one draws its texts). The
// runtime's list is on a window a host program opened. Prints the time per
// element and per line of both and their ratio; each figure is the best of
// a few runs. A fill starts from an empty list; the emptying of the full
// list (the runtime's list tells its window of every element it drops) is
// timed apart. The bare LISTBOX is also filled alone with BARE elements,
// past what a list of the runtime holds (its element store takes 8,000).
// The fills and emptyings are named procedures, so that a profiler can
// count the instructions of each alone (callgrind --toggle-collect=
// kv_bench_liste_runtime, and likewise kv_bench_liste_nue and
// kv_bench_vide_*); SCROLL 0 leaves the scrolling out.
//
// listes [ELEMENTS] [BARE] [SCROLL] (default 8,000, the capacity of a list's
// element store, 30,000 and 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_args.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "fiche_hote.h"
#include "win/controls.h"
#include "win/display.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/scroll.h"
#include "win/window.h"

namespace {

const bench::Usage kUsage{"listes", "[ELEMENTS] [BARE] [SCROLL]",
                          "Adds ELEMENTS elements (default 8,000, at most 8,000: a list's capacity) to a list of\n"
                          "the runtime and to the platform's bare LISTBOX, scrolls each to its end a line at a\n"
                          "time, painting it, and prints the time per element and per line of each and the ratios;\n"
                          "then fills the bare LISTBOX alone with BARE elements (default 30,000, at most 32,767).\n"
                          "SCROLL 0 measures the fills only."};

const char kFenetre[] = R"(window FICHE
title "Liste"
size 260 340
list LST 10 10 220 -1 "" rows 20 scroll
)";

constexpr int kRangs = 20;

std::string Texte(int i) {
  char t[48];
  std::snprintf(t, sizeof t, "%sElement %05d\t%d", i % 7 == 0 ? "\x1bTR" : "", i, i * 3);
  return t;
}

void Pompe() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
}

// The list scrolled to its end, painted after every line.
void Defile(win::HWND list, int count) {
  win::SendMessage(list, win::LB_SETTOPINDEX, 0, 0);
  for (int i = 0; i + kRangs < count; ++i) {
    win::SendMessage(list, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    win::UpdateWindow(list);
  }
  win::display::Flush();
}

}  // namespace

// The runtime's list given `count` elements as ListeAjoute gives them.
extern "C" __attribute__((noinline)) void kv_bench_liste_runtime(kv::FEN_Objet* o, char* buffer, int count) {
  const win::FARPTR value = win::FarFromPtr(buffer);  // the buffer stays put
  for (int i = 0; i < count; ++i) {
    std::string t = Texte(i);
    std::memcpy(buffer, t.c_str(), t.size() + 1);
    kv::CHP_Operation op{};
    op.nCode = kv::CHP_AJOUTE;
    op.nIndice = -1;
    op.lpValeur = value;
    op.wOptions = kv::CHP_OPT_PROPRIETE;
    kv::nCHP_Manip(o, &op, 0);
  }
}

// The runtime's list emptied as ListeVide empties it.
extern "C" __attribute__((noinline)) void kv_bench_vide_runtime(kv::FEN_Objet* o) {
  kv::CHP_Operation op{};
  op.nCode = kv::CHP_VIDE;
  kv::nCHP_Manip(o, &op, 0);
}

// The bare LISTBOX given `count` texts.
extern "C" __attribute__((noinline)) void kv_bench_liste_nue(win::HWND bare, int count) {
  for (int i = 0; i < count; ++i) {
    std::string t = Texte(i);
    win::SendMessage(bare, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(t.c_str()));
  }
}

extern "C" __attribute__((noinline)) void kv_bench_vide_nue(win::HWND bare) {
  win::SendMessage(bare, win::LB_RESETCONTENT, 0, 0);
}

namespace {

using Horloge = std::chrono::steady_clock;

double Ms(Horloge::time_point a, Horloge::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The best of three emptyings of a full list and of three fills of the
// empty list, in milliseconds (the list is full at the end).
void Mesure(const std::function<void()>& empty, const std::function<void()>& fill, double* emptied, double* filled) {
  fill();
  *emptied = *filled = 1e30;
  for (int run = 0; run < 3; ++run) {
    auto t0 = Horloge::now();
    empty();
    auto t1 = Horloge::now();
    fill();
    auto t2 = Horloge::now();
    *emptied = std::min(*emptied, Ms(t0, t1));
    *filled = std::min(*filled, Ms(t1, t2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int count = static_cast<int>(bench::Number(argc, argv, 1, 8000, 1, 8000, kUsage));
  int alone = static_cast<int>(bench::Number(argc, argv, 2, 30000, 1, 32767, kUsage));
  bool scroll = bench::Number(argc, argv, 3, 1, 0, 1, kUsage) != 0;
  std::string root = bench::WorkFolder(kUsage);
  win::SegmentGuard guard(KvSegment());
  bench::Fiche fiche = bench::OuvreFiche("listes", root, kFenetre);
  kv::FEN_Contexte* w = fiche.fenetre;
  if (!w) return 1;
  kv::FEN_Objet* o = w ? kv::pstFEN_ChercheObjet(w, "LST", nullptr) : nullptr;
  char* buffer = kv::pszINS_Tampon();
  if (!o || !o->hControle || !buffer) {
    std::fprintf(stderr, "listes: the window has no list\n");
    return 1;
  }
  win::HWND list = o->hControle;
  win::RECT r;
  win::GetWindowRect(list, &r);
  win::HWND parent = win::CreateWindow("STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 300, 0, r.right - r.left + 8,
                                       r.bottom - r.top + 8, 0, 0, 0, nullptr);
  win::HWND bare = win::CreateWindow("LISTBOX", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_VSCROLL | win::LBS_NOTIFY |
                                                        win::LBS_NOINTEGRALHEIGHT,
                                     4, 4, r.right - r.left, r.bottom - r.top, parent, 1, 0, nullptr);
  win::SendMessage(bare, win::WM_SETFONT, win::SendMessage(list, win::WM_GETFONT, 0, 0), 0);
  Pompe();

  double emptyAlone, fillAlone, emptyB, fillB, emptyR, fillR;
  Mesure([&] { kv_bench_vide_nue(bare); }, [&] { kv_bench_liste_nue(bare, alone); }, &emptyAlone, &fillAlone);
  if (win::SendMessage(bare, win::LB_GETCOUNT, 0, 0) != alone) {
    std::fprintf(stderr, "listes: the bare list does not hold %d elements\n", alone);
    return 1;
  }
  Mesure([&] { kv_bench_vide_nue(bare); }, [&] { kv_bench_liste_nue(bare, count); }, &emptyB, &fillB);
  Mesure([&] { kv_bench_vide_runtime(o); }, [&] { kv_bench_liste_runtime(o, buffer, count); }, &emptyR, &fillR);
  if (win::SendMessage(list, win::LB_GETCOUNT, 0, 0) != count || win::SendMessage(bare, win::LB_GETCOUNT, 0, 0) != count) {
    std::fprintf(stderr, "listes: the lists do not hold %d elements\n", count);
    return 1;
  }
  int lines = count > kRangs ? count - kRangs : 1;
  double scrollB = scroll ? bench::Best(3, [&] { Defile(bare, count); }) : 0;
  double scrollR = scroll ? bench::Best(3, [&] { Defile(list, count); }) : 0;
  const char* mode = win::display::CurrentMode() == win::display::Mode::x11 ? "x11" : "headless";
  std::printf("display %s, %d elements, %d rows shown\n", mode, count, kRangs);
  std::printf("  fill    bare LISTBOX %.2f us, runtime list %.2f us an element (%.2fx)\n", 1000.0 * fillB / count,
              1000.0 * fillR / count, fillR / fillB);
  std::printf("  empty   bare LISTBOX %.2f us, runtime list %.2f us an element (%.2fx)\n", 1000.0 * emptyB / count,
              1000.0 * emptyR / count, emptyR / emptyB);
  if (scroll)
    std::printf("  scroll  bare LISTBOX %.2f us, runtime list %.2f us a line (%.2fx)\n", 1000.0 * scrollB / lines,
                1000.0 * scrollR / lines, scrollR / scrollB);
  std::printf("  fill    bare LISTBOX alone, %d elements: %.2f us an element (emptied %.2f us an element)\n", alone,
              1000.0 * fillAlone / alone, 1000.0 * emptyAlone / alone);
  win::DestroyWindow(parent);
  fiche.client->Send("FERME");
  std::filesystem::remove_all(root);
  return 0;
}
