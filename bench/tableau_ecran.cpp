// A file table on a window, reading a QF file through its own code (the
// first, next and previous records read by its events, a column computed
// by its display code), paged down and up by keys posted to its cell
// editor. Each move is timed from the posted key to the painted table: the
// key taken from the queue and dispatched, the browse machine, the table
// and its editor painted and the display brought up to date. Prints the
// milliseconds of a page down and of a page up, the worst of each, and the
// reads and database statements a page; then, the runtime reading the file
// itself (TableMode "TOUS"), the thumb dragged to the end, back to the top
// and to the middle by posted mouse moves, each timed to the painted table.
// Run with a record count (default 100,000) and a number of pages each way
// (default 200).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "articles.h"
#include "bench_args.h"
#include "fiche_hote.h"
#include "controls/chp_objet.h"
#include "controls/tab_controle.h"
#include "controls/tab_fichier.h"
#include "core/cmd.h"
#include "core/ins.h"
#include "data/qf.h"
#include "hote.h"
#include "kv/segment.h"
#include "lib/kvd.h"
#include "lib/style.h"
#include "lib/window.h"
#include "sb/sbtypes.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/run_etape.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/session.h"
#include "win/window.h"

namespace {

const bench::Usage kUsage{"tableau_ecran", "[RECORDS [PAGES]]",
                          "A file table of a window over a QF file of RECORDS records (default 100,000),\n"
                          "reading through its own event code, paged PAGES times down then up (default\n"
                          "200) by keys posted to its cell editor. Prints the milliseconds of a page move\n"
                          "from the posted key to the painted table (goal 16), the worst move, and the\n"
                          "reads and database statements a page; then the thumb dragged to the end, back\n"
                          "and to the middle, the runtime reading the file (TableMode \"TOUS\")."};

[[noreturn]] void Echec(const char* what) {
  std::fprintf(stderr, "tableau_ecran: %s\n", what);
  std::exit(1);
}

// A database statement on the file alone (its name the one argument, in
// global memory as the statements take it; entry 0 the result block).
bool SurFichier(std::uint8_t index) {
  static std::uint8_t* block = static_cast<std::uint8_t*>(
      win::GlobalLock(win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 64)));
  std::memcpy(block + 16, "ARTICLE", 8);
  win::FARPTR values[2] = {win::FarFromPtr(block), win::FarFromPtr(block + 16)};
  std::uint8_t types[2] = {0, kv::TYP_CHZ};
  std::uint16_t sizes[2] = {16, 8};
  char flags[2] = {'N', 'N'};
  std::uint16_t status = 0;
  return kv::nQF_AppelFonction(1, values, types, sizes, flags, index, &status) == 0 && status == 0;
}

using Horloge = std::chrono::steady_clock;
double Ms(Horloge::time_point a, Horloge::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int n = static_cast<int>(bench::Number(argc, argv, 1, 100000, 100, 10000000, kUsage));
  const int pages = static_cast<int>(bench::Number(argc, argv, 2, 200, 1, 100000, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::SegmentGuard guard(KvSegment());
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  std::filesystem::create_directories(root + "/drive_c/APP");
  if (!kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "").empty() ||
      !kvfix::MakeWindowFile("C:\\APP\\FICHE.KVW", kvart::FicheLue(380)).empty())
    Echec("the window file was not made");
  kvfix::KvdAnalysis a;
  std::string linux;
  if (!kvfix::ParseKvd(kvart::kAnalyse, &a).empty() || win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux) ||
      !kvfix::WriteKvd(linux, a).empty())
    Echec("the analysis was not made");
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  kvhost::Entrees e{&KVINITINSTANCE, &FININSTANCE, &KVCALLC};
  kvhost::Client client("TABECRAN", e);
  if (!client.Register()) Echec("the client did not register");
  kv::bINS_SelectionneClient(win::SelectorOf(client.data()));
  if (kv::nQF_OuvreAnalyse("GESTION", nullptr)) Echec("the analysis did not open");

  // The file written through the database statements.
  auto t0 = Horloge::now();
  if (!SurFichier(3)) Echec("HCreation");
  kv::WR_RefVariable code{}, nom{};
  kv::nQF_ResoutRubrique("AR", "CODE", &code);
  kv::nQF_ResoutRubrique("AR", "NOM", &nom);
  for (std::int32_t i = 1; i <= n; ++i) {
    std::memcpy(win::PtrFromFar(code.pAdresse, 4), &i, 4);
    std::snprintf(static_cast<char*>(win::PtrFromFar(nom.pAdresse, 21)), 21, "Article %d", i);
    if (!SurFichier(1)) Echec("HAjoute");
  }
  std::printf("tableau_ecran: %d records written in %.0f ms\n", n, Ms(t0, Horloge::now()));

  if (client.Send("OUVRE,FICHE.KVW").code != 3) Echec("the window did not open");
  kv::FEN_Contexte* w = kv::pstFEN_ChercheFenetre("FICHE");
  kv::FEN_Objet* table = w ? kv::pstFEN_ChercheObjet(w, "TAB", nullptr) : nullptr;
  kv::TAB_Parcours* p = table ? kv::pstTAB_Parcours(table) : nullptr;
  if (!p) Echec("the window has no file table");
  const kv::TAB_Tableau* t = kv::pstTAB_Description(table);
  const int rows = t->nLignesPage;
  bench::Pompe();
  bench::UnePasse(w);
  win::SetFocus(t->hEditeur);
  bench::Pompe();
  if (std::string(kv::pszTAB_Ligne(t, 1)) != "2\tArticle 2\t#2") Echec("the first page is not the file's");

  // One move: the key posted, taken and dispatched, the table painted.
  auto move = [&](win::UINT vk, double* worst) {
    auto a0 = Horloge::now();
    win::inject::Key(vk, 0, true);
    win::inject::Key(vk, 0, false);
    bench::Pompe();
    bench::UnePasse(w);
    win::UpdateWindow(table->hObjet);
    win::UpdateWindow(t->hEditeur);
    win::display::Flush();
    double ms = Ms(a0, Horloge::now());
    if (ms > *worst) *worst = ms;
    return ms;
  };
  std::int32_t reads = kv::lTAB_LecturesParcours(), statements = kv::lTAB_InstructionsParcours();
  int down = std::min(pages, n / rows - 1);
  double worstDown = 0, worstUp = 0, sumDown = 0, sumUp = 0;
  for (int k = 0; k < down; ++k) sumDown += move(win::VK_NEXT, &worstDown);
  double readsDown = double(kv::lTAB_LecturesParcours() - reads) / down;
  double statementsDown = double(kv::lTAB_InstructionsParcours() - statements) / down;
  std::string expected = std::to_string(down * rows + 1) + "\t";
  if (std::string(kv::pszTAB_Ligne(t, 0)).rfind(expected, 0) != 0) Echec("a page down did not reach its records");
  for (int k = 0; k < down; ++k) sumUp += move(win::VK_PRIOR, &worstUp);
  if (std::string(kv::pszTAB_Ligne(t, 0)).rfind("1\t", 0) != 0) Echec("the pages up did not come back");

  // The runtime reading the file itself, its count the file's (TableMode
  // "TOUS"): the thumb dragged to the end, back to the top and to the
  // middle, each from the posted mouse moves to the painted table.
  kv::lTAB_ModeFichier(p, 2, "");
  bench::Pompe();
  bench::UnePasse(w);
  win::RECT bar;
  win::GetWindowRect(t->hVertical, &bar);
  auto drag = [&](int y) {
    auto a0 = Horloge::now();
    kvart::GlissePouce(t->hVertical, y);
    bench::Pompe();
    bench::UnePasse(w);
    win::UpdateWindow(table->hObjet);
    win::UpdateWindow(t->hEditeur);
    win::display::Flush();
    return Ms(a0, Horloge::now());
  };
  double thumbEnd = drag(bar.bottom + 20);
  if (std::string(kv::pszTAB_Ligne(t, 0)).rfind(std::to_string(n) + "\t", 0) != 0) Echec("the thumb did not reach the end");
  double thumbTop = drag(bar.top - 20);
  if (std::string(kv::pszTAB_Ligne(t, 0)).rfind("1\t", 0) != 0) Echec("the thumb did not come back");
  double thumbMiddle = drag((bar.top + bar.bottom) / 2);
  std::int32_t middle = p->lPremier;
  if (middle < n / 4 || middle > 3 * n / 4) Echec("the thumb did not reach the middle");

  const char* display = win::display::CurrentMode() == win::display::Mode::x11 ? "x11" : "headless";
  std::printf("tableau_ecran: display %s, %d records, %d rows a page, %d pages each way\n", display, n, rows, down);
  std::printf("  page down %7.3f ms (worst %.3f)  page up %7.3f ms (worst %.3f)  goal 16 ms\n", sumDown / down,
              worstDown, sumUp / down, worstUp);
  std::printf("  %.1f reads by the table's code and %.1f other database statements a page down\n", readsDown,
              statementsDown);
  std::printf("  runtime reading (TableMode \"TOUS\"): thumb to the end %.3f ms, back to the top %.3f ms,\n"
              "  to the middle (record %d) %.3f ms, from the posted mouse moves to the painted table\n",
              thumbEnd, thumbTop, middle + 1, thumbMiddle);
  client.Send("FERME");
  std::filesystem::remove_all(root);
  return 0;
}
