// The window-handle map, shared by every client of the process: rows
// {handle, client data segment, record} sorted by handle, row 0 the header
// {capacity, count}, in one block of at most 64 KB (8,191 rows). A handle
// registered again always takes the new segment and record; rows go when
// their windows are destroyed.
#include <cstring>

#include "core/ins.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"
#include "win/memory.h"
#include "win/task.h"
#include "win/window.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_HANDLE_INVALIDE = 1066;
constexpr std::uint16_t MSG_TABLE_PLEINE = 1813;
constexpr std::uint16_t CAPACITE = 1000;
constexpr std::uint16_t CROISSANCE = 1000;
constexpr std::uint16_t LIGNES_MAX = 8191;  // one 64 KB block with its header row

// Process state: the map's block, shared by the clients.
FEN_Table* gTable = nullptr;
char gSansRecord;

std::uint16_t& Capacite() { return gTable->hwnd; }
std::uint16_t& Nombre() { return gTable->wSegment; }

// Lower bound of a handle among rows 1..count.
std::uint16_t Place(win::HWND hwnd) {
  std::uint16_t lo = 1, hi = static_cast<std::uint16_t>(Nombre() + 1);
  while (lo < hi) {
    std::uint16_t mid = static_cast<std::uint16_t>((lo + hi) / 2);
    if (gTable[mid].hwnd < hwnd) lo = static_cast<std::uint16_t>(mid + 1);
    else hi = mid;
  }
  return lo;
}

bool Trouve(std::uint16_t i, win::HWND hwnd) { return i <= Nombre() && gTable[i].hwnd == hwnd; }

// The row the last look-up found: a control's procedure looks its own
// handle up at every message. Handles are unique in the map, so a row still
// holding the handle is its row whatever changed since; any other row is
// searched for.
std::uint16_t gDerniere = 0;

std::uint16_t Ligne(win::HWND hwnd) {
  std::uint16_t i = gDerniere;
  if (i >= 1 && Trouve(i, hwnd)) return i;
  i = Place(hwnd);
  if (Trouve(i, hwnd)) gDerniere = i;
  return i;
}

// Grows the block by 1,000 rows within its 64 KB; false at the limit.
bool Agrandit() {
  std::uint32_t rows = Capacite() + CROISSANCE;
  if (rows > LIGNES_MAX) rows = LIGNES_MAX;
  if (rows <= Capacite()) return false;
  win::FARPTR fp = win::FarFromPtr(gTable);
  win::HGLOBAL h = win::LOWORD(win::GlobalHandle(win::SELECTOROF(fp)));
  win::GlobalUnlock(h);
  win::HGLOBAL grown = win::GlobalReAlloc(h, (rows + 1) * sizeof(FEN_EntreeHandle),
                                          win::GMEM_MOVEABLE | win::GMEM_ZEROINIT);
  gTable = static_cast<FEN_Table*>(win::GlobalLock(grown ? grown : h));
  if (!grown) return false;
  Capacite() = static_cast<std::uint16_t>(rows);
  return true;
}

void Retire(std::uint16_t i) {
  std::memmove(gTable + i, gTable + i + 1, (Nombre() - i) * sizeof(FEN_EntreeHandle));
  --Nombre();
}

}  // namespace

FEN_Table* pstFEN_CreeTableHandles() {
  if (gTable) return gTable;
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_DDESHARE | win::GMEM_MOVEABLE | win::GMEM_ZEROINIT,
                                    (CAPACITE + 1u) * sizeof(FEN_EntreeHandle));
  gTable = h ? static_cast<FEN_Table*>(win::GlobalLock(h)) : nullptr;
  if (gTable) Capacite() = CAPACITE;
  return gTable;
}

// The map may have moved when it grew: the one the module holds stays the
// map; a client's start only hands it over when there is none.
void vFEN_FixeTableHandles(FEN_Table* table) {
  if (!gTable) gTable = table;
}

std::int16_t bFEN_LibereTableHandles(FEN_Table* table) {
  if (!table || !gTable) return 0;
  bool empty = Nombre() == 0;
  win::FARPTR fp = win::FarFromPtr(gTable);
  win::HGLOBAL h = win::LOWORD(win::GlobalHandle(win::SELECTOROF(fp)));
  win::GlobalUnlock(h);
  win::GlobalFree(h);
  gTable = nullptr;
  return empty;
}

void* pstFEN_SansRecord() { return &gSansRecord; }

std::int16_t bFEN_AjouteHandle(win::HWND hwnd, win::SEL segment, const void* record) {
  if (!gTable || !hwnd) return 0;
  win::FARPTR fp = record == &gSansRecord ? FEN_SANS_RECORD : record ? win::FarFromPtr(record) : 0;
  std::uint16_t i = Place(hwnd);
  if (Trouve(i, hwnd)) {
    // A handle value used again names the new window, whatever the client.
    gTable[i].wSegment = segment;
    gTable[i].lpRecord = fp;
    return 1;
  }
  if (Nombre() >= Capacite() && !Agrandit()) return nMSG_Erreur(MSG_TABLE_PLEINE);
  std::memmove(gTable + i + 1, gTable + i, (Nombre() + 1u - i) * sizeof(FEN_EntreeHandle));
  gTable[i] = FEN_EntreeHandle{hwnd, segment, fp};
  ++Nombre();
  return 1;
}

std::int16_t bFEN_RetireHandle(win::HWND hwnd) {
  if (!gTable) return 0;
  std::uint16_t i = Place(hwnd);
  if (!Trouve(i, hwnd)) return 0;
  Retire(i);
  return 1;
}

void* pstFEN_RecordDeHandle(win::HWND hwnd) {
  if (!gTable || !hwnd) return nullptr;
  std::uint16_t i = Ligne(hwnd);
  if (!Trouve(i, hwnd)) return nullptr;
  const FEN_EntreeHandle& row = gTable[i];
  vINS_ChangeDonnees(row.wSegment);
  if (row.lpRecord == FEN_SANS_RECORD) return &gSansRecord;
  void* record = win::PtrFromFar(row.lpRecord);
  if (!record) nMSG_Erreur(MSG_HANDLE_INVALIDE, {hwnd});
  return record;
}

void vFEN_NettoieTableHandles() {
  if (!gTable) return;
  for (std::uint16_t i = Nombre(); i >= 1; --i) {
    win::HWND h = gTable[i].hwnd;
    if (!win::IsWindow(h) && !win::IsTask(h)) Retire(i);
  }
}

std::uint16_t nFEN_NbHandles() { return gTable ? Nombre() : 0; }

}  // namespace kv
