// What the file tables on screen share, in their tests and benchmark: the
// articles analysis, the opening code that writes articles 1 to N named
// "Article N", and a window whose table reads them through its own code
// (first, next and previous records) and computes a column in its display
// code; the thumb of a table's bar dragged as a person drags it.
#pragma once

#include <string>

#include "lib/kvd.h"
#include "win/dos.h"
#include "win/inject.h"
#include "win/scroll.h"
#include "win/window.h"

namespace kvart {

inline const char* kAnalyse = R"(
analysis GESTION language 2 ident AB12
file ARTICLE prefix AR
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
)";

// The analysis written as C:\APP\GESTION.KVD: "" or what failed.
inline std::string EcritAnalyse() {
  kvfix::KvdAnalysis a;
  std::string why = kvfix::ParseKvd(kAnalyse, &a), linux;
  if (why.empty() && win::dos::LinuxPath("C:\\APP\\GESTION.KVD", &linux)) why = "no Linux path";
  return why.empty() ? kvfix::WriteKvd(linux, a) : why;
}

// The window's opening code (module FENETRE.INF with `vars` declared
// before the articles'): it makes the file, writes `count` articles, then
// runs `after`.
inline std::string Remplissage(int count, const std::string& vars, const std::string& after) {
  return "module FENETRE.INF\n" + vars + R"(var AR.CODE long flags=ext
var AR.NOM chz len=21 flags=ext
code
  PUSHSTR "ARTICLE"
  CALLBI 0x203 1
  PUSHREF AR.CODE
  PUSHI32 0
  ASSIGN
suivant:
  PUSHREF AR.CODE
  PUSHVAL AR.CODE
  PUSHI32 1
  ADD
  ASSIGN
  PUSHREF AR.NOM
  PUSHSTR "Article "
  PUSHVAL AR.CODE
  ADD
  ASSIGN
  PUSHSTR "ARTICLE"
  CALLBI 0x201 1
  PUSHVAL AR.CODE
  PUSHI32 )" + std::to_string(count) + R"(
  LT
  JF fin
  JMP suivant
fin:
)" + after + R"(  RET
end
)";
}

// A read of the articles in the order of their code (a database statement
// of two arguments, by its index).
inline std::string Lecture(const char* module, int statement) {
  return std::string("module ") + module + R"(
code
  PUSHSTR "ARTICLE"
  PUSHSTR "CODE"
  CALLBI )" + std::to_string(0x200 + statement) + R"( 2
  RET
end
)";
}

// The window FICHE of `height` pixels: codes, names and the column CALC
// ("#" and the code) that the display code computes.
inline std::string FicheLue(int height) {
  return "window FICHE\ntitle \"Articles\"\nsize 340 " + std::to_string(height + 20) +
         "\ntable TAB 10 10 320 " + std::to_string(height) + R"( flags 0602 file ARTICLE key CODE
column CODE 70 "Code" item CODE kind numeric align right
column NOM 150 "Nom" item NOM length 20
column CALC 70 "Calcul" item "#CALC"
sarbo
)" + Lecture("TAB.INI", 15) + Lecture("TAB.LAC", 19) + Lecture("TAB.LIA", 13) + R"(module TAB.VIS
var CALC none flags=ext
var AR.CODE long flags=ext
code
  PUSHREF CALC
  PUSHSTR "#"
  PUSHVAL AR.CODE
  ADD
  ASSIGN
  RET
end
endsarbo
)";
}

// The thumb of the vertical scroll bar `bar` dragged from where it stands
// to `y` on the screen, in four moves.
inline void GlissePouce(win::HWND bar, int y) {
  win::RECT r;
  win::GetWindowRect(bar, &r);
  int x = (r.left + r.right) / 2, arrow = r.right - r.left;
  int lo = 0, hi = 0;
  win::GetScrollRange(bar, win::SB_CTL, &lo, &hi);
  int track = r.bottom - r.top - 3 * arrow;  // less the thumb
  int at = r.top + arrow + arrow / 2 + (hi > lo ? track * (win::GetScrollPos(bar, win::SB_CTL) - lo) / (hi - lo) : 0);
  win::inject::MouseMove(x, at);
  win::inject::MouseButton(win::inject::Button::left, true);
  for (int step = 1; step <= 4; ++step) win::inject::MouseMove(x, at + (y - at) * step / 4);
  win::inject::MouseButton(win::inject::Button::left, false);
}

}  // namespace kvart
