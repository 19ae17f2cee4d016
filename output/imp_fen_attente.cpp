// The window engine's handle map, message-loop step and class instance for
// printing while the window engine is not built.
#include "output/imp_fen_attente.h"

#include <algorithm>
#include <vector>

#include "core/ins.h"
#include "kv/segment.h"
#include "win/message.h"

namespace kv {
namespace {

struct Ligne {
  win::HWND hwnd;
  win::SEL segment;
  FEN_Contexte* record;
};

// Shared by every client of the process, sorted by window handle.
std::vector<Ligne>& Table() {
  static std::vector<Ligne> t;
  return t;
}

std::vector<Ligne>::iterator Cherche(win::HWND hwnd) {
  auto& t = Table();
  return std::lower_bound(t.begin(), t.end(), hwnd, [](const Ligne& l, win::HWND h) { return l.hwnd < h; });
}

char gSansRecord;

}  // namespace

FEN_Contexte* pstFEN_SansRecord() { return reinterpret_cast<FEN_Contexte*>(&gSansRecord); }

std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, FEN_Contexte* record) {
  auto it = Cherche(hwnd);
  if (it != Table().end() && it->hwnd == hwnd) *it = {hwnd, segment, record};
  else Table().insert(it, {hwnd, segment, record});
  return 1;
}

std::int16_t bFEN_RetireHandle(win::HWND hwnd) {
  auto it = Cherche(hwnd);
  if (it == Table().end() || it->hwnd != hwnd) return 0;
  Table().erase(it);
  return 1;
}

FEN_Contexte* pstFEN_RecordDeHandle(win::HWND hwnd) {
  auto it = Cherche(hwnd);
  if (it == Table().end() || it->hwnd != hwnd) return nullptr;
  KvSegment().Select(it->segment);
  return it->record;
}

std::int16_t bRUN_BoucleMessages() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return 1;
}

win::HINSTANCE hFEN_InstanceDLL() { return hFEN_InstanceTache(); }

}  // namespace kv
