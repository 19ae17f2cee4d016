// The demonstration's database step: the QF engine bound by name, as any
// outside program binds it, a data file of clients created with its two
// keys, records inserted, then found by a name prefix and listed in order.
#include "engine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qfdll/exports.h"
#include "qfdll/qff_appels.h"
#include "qfdll/qff_exports.h"
#include "win/dos.h"
#include "win/task.h"

namespace {

// The fields end at byte 14, padding runs from 15 to 37, and CR LF takes 38 and 39.
constexpr std::uint16_t kTaille = 40;  // status byte, i32 id, 10-char name, padding, CR LF
constexpr const char* kDesc = "105!  0040ABCD";

// The cast is unchecked, so the name must match the function whose type is F. An absent name gives
// null, which Lie turns into a failure.
template <class F>
F Entree(win::HINSTANCE h, const char* name) {
  return reinterpret_cast<F>(win::GetProcAddress(h, name));
}

// The pointer types are taken from the declarations, so a changed signature shows up at the calls
// when compiling.
struct Moteur {
  decltype(&WDLLGUSI) gusi;
  decltype(&WDLLINIT) init;
  decltype(&WDLLQUIT) quit;
  decltype(&WSIPINIT) reset;
  decltype(&WSIPCREE) cree;
  decltype(&WSIPINS) ins;
  decltype(&WSIPRECH) rech;
  decltype(&WSIPSUITE) suite;
  decltype(&WSIPCLOSE) ferme;
  decltype(&WSIPCONVG) convg;
};

bool Lie(win::HINSTANCE h, Moteur* m) {
  m->gusi = Entree<decltype(m->gusi)>(h, "WDLLGUSI");
  m->init = Entree<decltype(m->init)>(h, "WDLLINIT");
  m->quit = Entree<decltype(m->quit)>(h, "WDLLQUIT");
  m->reset = Entree<decltype(m->reset)>(h, "WSIPINIT");
  m->cree = Entree<decltype(m->cree)>(h, "WSIPCREE");
  m->ins = Entree<decltype(m->ins)>(h, "WSIPINS");
  m->rech = Entree<decltype(m->rech)>(h, "WSIPRECH");
  m->suite = Entree<decltype(m->suite)>(h, "WSIPSUITE");
  m->ferme = Entree<decltype(m->ferme)>(h, "WSIPCLOSE");
  m->convg = Entree<decltype(m->convg)>(h, "WSIPCONVG");
  return m->gusi && m->init && m->quit && m->reset && m->cree && m->ins && m->rech && m->suite &&
         m->ferme && m->convg;
}

// Cuts or pads to exactly ten characters, so that the record and the key hold the same bytes:
// DUPONT gets four trailing spaces.
std::string Nom(const char* n) {
  std::string s = n;
  s.resize(10, ' ');
  return s;
}

// The filler goes in first and the fields over it; bytes 15 to 37 keep their dots.
void Remplit(std::uint8_t* rec, std::int32_t id, const char* nom) {
  std::memset(rec, '.', kTaille);
  rec[0] = ' ';
  std::memcpy(rec + 1, &id, 4);
  std::memcpy(rec + 5, Nom(nom).data(), 10);
  rec[kTaille - 2] = '\r';
  rec[kTaille - 1] = '\n';
}

}  // namespace

bool DemoEngine() {
  win::HINSTANCE h = win::LoadLibrary("KVQF416.DLL");
  Moteur m{};
  // LoadLibrary reports failure as a value below 32, so the binding is tried only with a real
  // handle.
  if (h < 32 || !Lie(h, &m)) {
    std::printf("  FAILED: the engine KVQF416 could not be loaded and bound (code %u)\n", h);
    return false;
  }
  std::uint16_t inst = 0, st = 0;
  m.gusi(&inst, &st);
  m.init(inst);
  m.reset(inst, 0, &st);
  win::dos::MakeDir("C:\\DEMO");
  std::uint8_t rec[kTaille] = {};
  std::int16_t file = -1;
  // The engine is given rec here and the later calls do not pass it again: inserts take the record
  // from it and searches leave the found record in it. It must therefore outlive the open file.
  m.cree(inst, 1, rec, "CLIENTS", "C:\\DEMO\\", "FIC", kDesc, "24,10", kTaille, 1, 5, 0, 0, &file, &st);
  std::printf("  engine instance %u: C:\\DEMO\\CLIENTS.FIC created with two keys (id, name), status %u\n", inst, st);
  bool ok = st == 0;
  const struct {
    std::int32_t id;
    const char* nom;
  } clients[] = {{3, "DURAND"}, {1, "MARTIN"}, {2, "DUPONT"}, {4, "BERNARD"}};
  for (const auto& c : clients) {
    Remplit(rec, c.id, c.nom);
    // Both keys travel in one string, each between backslashes: a backslash at 0, the id at 1 to
    // 4, a backslash at 5, the name at 6 to 15, a backslash at 16 and a closing zero at 17.
    std::uint8_t cles[18] = {'\\'};
    m.convg(cles + 1, &c.id);
    cles[5] = '\\';
    std::memcpy(cles + 6, Nom(c.nom).data(), 10);
    cles[16] = '\\';
    std::int32_t n = 0;
    m.ins(inst, cles, file, &st, &n, 0);
    ok = ok && st == 0;
  }
  std::int32_t n = 0;
  char prefixe[16] = "DU";
  int found = 0;
  std::printf("  names beginning with DU (search on the name key, then next):");
  // The search lands on the first match and suite steps to the next until the status is no longer
  // zero, here after DUPONT and DURAND. The argument after suite's operation code picks the key: 2
  // for names, 1 for ids.
  for (m.rech(inst, prefixe, 2, file, &st, &n, -1, 1); st == 0; m.suite(inst, 14, 2, file, &st, &n, -1, 1)) {
    std::printf(" %.10s", reinterpret_cast<const char*>(rec + 5));
    ++found;
  }
  std::printf("\n  by number (the id key in order):");
  int listed = 0;
  // Operation 16 starts at the beginning of the id key and 14 moves on, so the records come out as
  // 1, 2, 3, 4 although they were inserted as 3, 1, 2, 4.
  for (m.suite(inst, 16, 1, file, &st, &n, -1, 1); st == 0; m.suite(inst, 14, 1, file, &st, &n, -1, 1)) {
    std::int32_t id;
    std::memcpy(&id, rec + 1, 4);
    std::printf(" %d=%.10s", id, reinterpret_cast<const char*>(rec + 5));
    ++listed;
  }
  std::printf("\n");
  // The file closes before its instance ends, and the library is freed last because the pointers
  // in m lead into it.
  m.ferme(inst, file, &st);
  m.quit(inst);
  win::FreeLibrary(h);
  if (!ok || found != 2 || listed != 4) {
    std::printf("  FAILED: %d names found (2 expected), %d records listed (4 expected)\n", found, listed);
    return false;
  }
  return true;
}
