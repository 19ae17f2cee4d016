// A tooltip waits for its delay: the pointer resting on a field shows the
// field's tooltip no sooner than the delay the manager holds, the default
// one at first, then the longer one a click's code set.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/bul.h"
#include "controls/chp_objet.h"
#include "vazovar/fen.h"
#include "vz.h"
#include "win/inject.h"
#include "win/task.h"
#include "win/window.h"

namespace {

// LENT sets a show delay of 1.5 s (150 × 10 ms) and a track period of 0.4 s.
const char kFenetre[] = R"(window FICHE
title "Delai"
size 300 100
position 40 40
field NOM 60 10 150 -1 "" tip "Nom du client"
field VIDE 60 40 150 -1 ""
button LENT 10 70 60 20 "Lent"
sarbo
module LENT.SOR
code
  PUSHSTR "NOM"
  PUSHI16 34
  PUSHI16 150
  PUSHI16 40
  CALLBI 0x36D 4
  RET
end
endsarbo
)";

win::POINT Centre(win::HWND h) {
  win::RECT r;
  win::GetWindowRect(h, &r);
  return {static_cast<std::int16_t>((r.left + r.right) / 2), static_cast<std::int16_t>((r.top + r.bottom) / 2)};
}

bool Montree(win::HWND window) {
  const win::HWND h = vz::DansClient(window, [](void*) { return kv::pstBUL_Bulle()->hBulle; });
  return h && win::IsWindowVisible(h);
}

// Milliseconds from the pointer coming to rest on `target` to the tooltip
// showing; -1 when it has not shown after 5 s. The pointer starts on
// `away`, where no tooltip shows.
long Delai(win::HWND window, win::HWND away, win::HWND target) {
  const win::POINT a = Centre(away), t = Centre(target);
  win::inject::MouseMove(a.x, a.y);
  win::DWORD start = win::GetTickCount();
  while (Montree(window) && win::GetTickCount() - start < 5000) win::Yield();
  if (Montree(window)) return -1;
  win::inject::MouseMove(t.x, t.y);
  start = win::GetTickCount();
  while (!Montree(window)) {
    if (win::GetTickCount() - start > 5000) return -1;
    win::Yield();
  }
  return static_cast<long>(win::GetTickCount() - start);
}

TEST(BulleDelai, TheTooltipShowsOnlyOnceItsDelayHasPassed) {
  vz::Application(kFenetre);
  vz::Programme prog({"PROG,APP.KVP"});
  const win::HWND fiche = vz::Montre(prog, "FICHE");
  ASSERT_NE(fiche, 0);
  auto controle = [&](const char* name) {
    return vz::DansClient(vz::Handle(prog.Key(), name), [](void* o) { return static_cast<kv::FEN_Objet*>(o)->hControle; });
  };
  const win::HWND nom = controle("FICHE.NOM"), vide = controle("FICHE.VIDE");
  ASSERT_TRUE(nom && vide);

  // The default delay of 400 ms (a timer never fires early).
  const long d = Delai(fiche, vide, nom);
  EXPECT_GE(d, 400);

  // Set longer by code, run by a click on LENT.
  const win::HWND lent = vz::Handle(prog.Key(), "FICHE.LENT");
  const win::POINT l = Centre(lent);
  win::inject::Click(l.x, l.y);
  ASSERT_TRUE(vz::Attend([&] {
    return vz::DansClient(fiche, [](void*) { return kv::pstBUL_Bulle()->wDelaiMontre; }) == 1500;
  }));
  const long longer = Delai(fiche, vide, nom);
  EXPECT_GE(longer, 1500);
  EXPECT_TRUE(vz::FermeAuClavier(prog));
}

}  // namespace
