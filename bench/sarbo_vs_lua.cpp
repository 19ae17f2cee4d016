// Sarbo p-code against Lua 5.4 on the same four programs, in one process:
// an integer loop, recursive Fibonacci, a string built by concatenation and
// a real-arithmetic loop. Prints both times (processor time) and their ratio
// for each: the best of several runs, so that a busy machine disturbs the
// figures less.
//
//   sarbo_vs_lua [scale [program [runs]]]   (scale 1 = the full sizes;
//   program: 1 to 4 runs only that one, 0 all; runs: 3 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_args.h"
#include "core/dyn.h"
#include "lib/sbasm.h"
#include "lib/sbexemples.h"
#include "sb/sb.h"

namespace {

// The processor time of this thread: time lost to other programs of a busy
// machine is not counted.
double Secondes() {
  // Only the difference of two calls on the same thread has a meaning. Seconds and nanoseconds
  // join into one number: 1 s and 500,000,000 ns give 1.5.
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One piece of work written in both languages. main() compares the two results as text, so both
// sources must compute the same value and end with the same kind of number, integer or real.
struct Programme {
  const char* nom;
  std::string sarbo;  // p-code source; the first module runs
  std::string lua;    // the same work; returns its result
};

// Puts v in decimal wherever `from` stands: "i < @N" with 5 becomes "i < 5". Each search restarts
// at the beginning, so the loop ends only because digits can't form a new "@N"; an empty `from`
// would match for ever.
std::string Remplace(std::string s, const std::string& from, long v) {
  for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), std::to_string(v));
  return s;
}

std::vector<Programme> Programmes(double scale) {
  // The loops scale in proportion: 0.5 gives 5,000,000 integer turns and 2,500,000 real ones.
  // Fibonacci only switches between 27 and 18, since its work grows exponentially with its
  // argument.
  long boucle = static_cast<long>(10000000 * scale), fib = scale >= 1 ? 27 : 18,
       chaine = static_cast<long>(50000 * (scale >= 1 ? 1 : scale * 10)), reel = static_cast<long>(5000000 * scale);
  // The position in this list is the program number given on the command line, so a new program
  // belongs at the end. The Fibonacci source puts its own module before the appended text, because
  // Sarbo() runs the first module.
  return {
      {"integer loop (10M)",
       Remplace(R"(module BOUCLE
var I long
var S long
code
  PUSHREF I
  PUSHI32 0
  ASSIGN
  PUSHREF S
  PUSHI32 0
  ASSIGN
loop:
  PUSHVAL I
  PUSHI32 @N
  LT
  JF done
  PUSHREF S
  PUSHI32 3
  ADDTO
  PUSHREF I
  INC
  JMP loop
done:
  PUSHVAL S
  SETRES
  RET
end
)", "@N", boucle),
       Remplace("local s, i = 0, 0\nwhile i < @N do s = s + 3; i = i + 1 end\nreturn s", "@N", boucle)},
      {"recursive Fibonacci (27)",
       Remplace(R"(module FIBO
var FIB none flags=ext
code
  MARKNEW
  PUSHI16 @N
  CALL FIB 1
  SETRES
  RET
end
)", "@N", fib) + kvfix::kSbFibonacci,
       Remplace("local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
                "return fib(@N)", "@N", fib)},
      // A string holds at most 65,520 characters: two strings of 50,000.
      {"string concatenation (2 x 50,000)",
       Remplace(R"(module CONCAT
var S dyn
var K int
var I long
var T long
code
  PUSHREF T
  PUSHI32 0
  ASSIGN
  PUSHREF K
  PUSHI16 0
  ASSIGN_I
outer:
  PUSHVAL_I K
  PUSHI16 2
  LT_I
  JF fin
  PUSHREF S
  PUSHSTR ""
  ASSIGN
  PUSHREF I
  PUSHI32 0
  ASSIGN
loop:
  PUSHVAL I
  PUSHI32 @N
  LT
  JF next
  PUSHREF S
  PUSHVAL S
  PUSHSTR "x"
  ADD
  ASSIGN
  PUSHREF I
  INC
  JMP loop
next:
  PUSHREF T
  PUSHVAL I
  ADDTO
  PUSHREF_I K
  INC_I
  JMP outer
fin:
  PUSHVAL T
  SETRES
  RET
end
)", "@N", chaine),
       Remplace("local t = 0\nfor k = 1, 2 do local s = '' local i = 0\n"
                "while i < @N do s = s .. 'x'; i = i + 1 end t = t + #s end\nreturn t", "@N", chaine)},
      {"real arithmetic loop (5M)",
       Remplace(R"(module REEL
var X real8
var I long
code
  PUSHREF_R X
  PUSHR8 1
  ASSIGN_R
  PUSHREF I
  PUSHI32 0
  ASSIGN
loop:
  PUSHVAL I
  PUSHI32 @N
  LT
  JF done
  PUSHREF_R X
  PUSHVAL_R X
  PUSHR8 0.999999
  MUL_R
  PUSHR8 0.5
  ADD_R
  ASSIGN_R
  PUSHREF I
  INC
  JMP loop
done:
  PUSHVAL_R X
  SETRES
  RET
end
)", "@N", reel),
       Remplace("local x, i = 1.0, 0\nwhile i < @N do x = x * 0.999999 + 0.5; i = i + 1 end\nreturn x", "@N", reel)},
  };
}

// Assembles the source, declares its modules, runs the first in a new context and returns the
// seconds spent. Only nWrExecuteTraitement lies between the two clock readings; assembly,
// declaration and cleaning up are not counted. A source that does not assemble ends the program.
double Sarbo(const Programme& p, std::string* result) {
  std::string err;
  auto mods = kvfix::SbAssemble(p.sarbo, &err);
  if (!err.empty()) {
    std::fprintf(stderr, "%s: %s\n", p.nom, err.c_str());
    std::exit(1);
  }
  // All the modules are declared, not just the one that runs: FIBO calls FIB, an external name
  // that its own module does not define.
  for (auto& m : mods) kv::bWrDeclareModule(m.image.data(), static_cast<std::uint32_t>(m.image.size()));
  kv::pstWrCreeContexte(nullptr, false);
  std::uint16_t st;
  std::int16_t none = 0;
  kv::PilEmpiler(&none, kv::TYP_ENTIER);
  double t0 = Secondes();
  std::uint16_t e = kv::nWrExecuteTraitement(mods[0].image.data(), 1, 1, false, &st);
  double s = Secondes() - t0;
  // The low five bits of the type choose the format, which has to agree with Lua() because the
  // texts are compared: six decimals for a real, plain decimal for integers. A failed run gives
  // "error N", which matches no number, so main() reports it as a disagreement.
  kv::WR_EntreePile* r = kv::pWrResultat();
  char buf[64];
  if (e) std::snprintf(buf, sizeof buf, "error %u", e);
  else if ((r->t.cType & 0x1F) == kv::TYP_REEL8) std::snprintf(buf, sizeof buf, "%.6f", r->v.r8);
  else if ((r->t.cType & 0x1F) == kv::TYP_ENTIER) std::snprintf(buf, sizeof buf, "%d", r->v.n);
  else std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(r->v.l));
  *result = buf;
  r->t = {};
  kv::vWrLibereContexte();
  // The modules are withdrawn by the address of their image, so `mods` has to live until here. The
  // next run of the same program assembles and declares them anew.
  for (auto& m : mods) kv::vWrRetireModule(m.image.data());
  return s;
}

// Compiles the chunk before the clock starts, as Sarbo() does with its assembly, so that both
// times cover execution alone. The state L is shared by all programs and runs; a load or run error
// ends the benchmark with Lua's message.
double Lua(lua_State* L, const Programme& p, std::string* result) {
  if (luaL_loadstring(L, p.lua.c_str()) != LUA_OK) {
    std::fprintf(stderr, "%s: %s\n", p.nom, lua_tostring(L, -1));
    std::exit(1);
  }
  double t0 = Secondes();
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
    std::fprintf(stderr, "%s: %s\n", p.nom, lua_tostring(L, -1));
    std::exit(1);
  }
  double s = Secondes() - t0;
  char buf[64];
  // Lua 5.4 keeps integers and floats apart: 3 prints as "3" but 3.0 as "3.000000". The real loop
  // starts from 1.0 so that its result takes the second form, like Sarbo's real8.
  if (lua_isinteger(L, -1)) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(lua_tointeger(L, -1)));
  else std::snprintf(buf, sizeof buf, "%.6f", lua_tonumber(L, -1));
  *result = buf;
  // Takes the result off again, so that the stack of the shared state does not grow from run to
  // run.
  lua_pop(L, 1);
  return s;
}

}  // namespace

constexpr bench::Usage kUsage{
    "sarbo_vs_lua", "[SCALE] [PROGRAM] [RUNS]",
    "The Sarbo interpreter against Lua 5.4 on the same programs, in one process:\n"
    "each time is the best of RUNS runs (default 3) in the thread's processor time.\n"
    "SCALE (default 1) multiplies every program's size; PROGRAM (1 to 4, default\n"
    "all) runs one. Prints each time and the ratio Sarbo / Lua; exits 1 when the\n"
    "two disagree on a result."};

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  double scale = bench::Number(argc, argv, 1, 1.0, 1e-6, 1000, kUsage);
  int only = static_cast<int>(bench::Number(argc, argv, 2, 0, 0, 4, kUsage));
  int runs = static_cast<int>(bench::Number(argc, argv, 3, 3, 1, 1000, kUsage));
  kv::vDynInit();
  // Run the first checks of the interpreter's start (classes, first run)
  // outside the timings.
  if (!kv::bWrDemarre()) {
    std::fprintf(stderr, "sarbo_vs_lua: the interpreter did not start\n");
    return 1;
  }
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::printf("%-36s %12s %12s %8s   %s\n", "program", "Sarbo (s)", "Lua (s)", "ratio", "results");
  int status = 0, n = 0;
  for (const auto& p : Programmes(scale)) {
    // Counted before the filter, so that n stays the program's place in the list even when others
    // are skipped; `only` at 0 lets them all through.
    ++n;
    if (only && n != only) continue;
    std::string rs, rl;
    // The first run gives the minimum its starting value, so the loop below adds runs - 1 more.
    // The two interpreters take turns, which lets a slow spell of the machine touch both. rs and
    // rl hold the answers of the last run.
    double ts = Sarbo(p, &rs), tl = Lua(L, p, &rl);
    for (int i = 1; i < runs; ++i) {
      ts = std::min(ts, Sarbo(p, &rs));
      tl = std::min(tl, Lua(L, p, &rl));
    }
    // A ratio above 1 means that Sarbo was slower: 0.6 s against 0.2 s prints 3.00. A Lua time of
    // zero prints 0.00 instead of dividing by it.
    std::printf("%-36s %12.4f %12.4f %8.2f   %s / %s\n", p.nom, ts, tl, tl > 0 ? ts / tl : 0.0, rs.c_str(),
                rl.c_str());
    // A disagreement only sets the exit status; the remaining programs are still measured.
    if (rs != rl) {
      std::fprintf(stderr, "sarbo_vs_lua: %s: Sarbo answered %s, Lua %s\n", p.nom, rs.c_str(), rl.c_str());
      status = 1;
    }
  }
  lua_close(L);
  kv::nWrArrete();
  return status;
}
