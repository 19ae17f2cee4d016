// The rows of a memory table in its element store: filling a ring store
// and a fill-first store, sorting by one key and by three, finding the
// insertion point of a row, and replacing a cell of every row. Prints the
// time of each, best of a few runs.
//
// lignes [ROWS] (default 8,000, the capacity of a store).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_args.h"
#include "controls/lst.h"
#include "controls/tab_ligne.h"
#include "controls/tab_tri.h"
#include "core/dyn.h"

namespace {

using namespace kv;

const bench::Usage kUsage{"lignes", "[ROWS]",
                          "Fills element stores with ROWS table rows of five cells (default 8,000), sorts them by\n"
                          "one and by three keys, finds insertion points and replaces a cell of every row, and\n"
                          "prints the time of each."};

std::string Ligne(int i) {
  unsigned v = static_cast<unsigned>(i) * 2654435761u;
  return "client " + std::to_string(v % 997) + "\t" + std::to_string(v % 100000) + "\t" + std::to_string(v % 31) +
         "\t2026-" + std::to_string(1 + v % 12) + "\tnote";
}

std::vector<LST_RefElement> Remplit(LST_StockElements* s, std::int16_t kind, int rows) {
  bLST_InitStock(s, kind, 2);
  std::vector<LST_RefElement> refs;
  for (int i = 0; i < rows; ++i) refs.push_back(lLST_AjouteElement(s, Ligne(i).c_str()));
  return refs;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int rows = static_cast<int>(bench::Number(argc, argv, 1, 8000, 1, 8000, kUsage));
  vDynInit();
  LST_StockElements s{};
  double ring = bench::Best(3, [&] {
    vLST_RazNbStocks();
    Remplit(&s, LST_ANNEAU, rows);
    vLST_LibereStock(&s);
  });
  std::vector<LST_RefElement> refs;
  double fill = bench::Best(3, [&] {
    vLST_LibereStock(&s);
    refs = Remplit(&s, LST_REMPLISSAGE_ATTRIBUTS, rows);
  });
  auto n = static_cast<std::int32_t>(refs.size());
  TAB_Tri one{}, three{};
  bTAB_AjouteCleTri(&one, TAB_TRI_NUMERIQUE, 0, 1, 1, 0);
  vTAB_OrdonneClesTri(&one);
  bTAB_AjouteCleTri(&three, TAB_TRI_NUMERIQUE, 0, 2, 0, 0);
  bTAB_AjouteCleTri(&three, TAB_TRI_TEXTE, 0, 0, 1, 0);
  bTAB_AjouteCleTri(&three, TAB_TRI_DATE, 0, 3, 1, 0);
  vTAB_OrdonneClesTri(&three);
  std::vector<LST_RefElement> work;
  double sort1 = bench::Best(3, [&] {
    work = refs;
    bTAB_TrieLignes(&one, &s, work.data(), n, nullptr);
  });
  double sort3 = bench::Best(3, [&] {
    work = refs;
    bTAB_TrieLignes(&three, &s, work.data(), n, nullptr);
  });
  double find = bench::Best(3, [&] {
    for (int i = 0; i < 1000; ++i) nTAB_PositionTriee(&three, &s, work.data(), n, Ligne(i * 7).c_str());
  });
  double cells = bench::Best(3, [&] {
    for (LST_RefElement r : refs) nTAB_ModifieCellule(nullptr, &s, r, 4, 5, "une note un peu plus longue");
  });
  vLST_LibereStock(&s);
  vDynTermine();
  std::printf("lignes: %d rows of five cells\n", rows);
  std::printf("  fill a ring store          %8.2f ms\n", ring);
  std::printf("  fill a fill-first store    %8.2f ms\n", fill);
  std::printf("  sort by one numeric key    %8.2f ms\n", sort1);
  std::printf("  sort by three keys         %8.2f ms\n", sort3);
  std::printf("  insertion point            %8.2f us\n", find);  // 1,000 searches: ms / 1,000 = us
  std::printf("  replace a cell of each row %8.2f ms\n", cells);
  return 0;
}
